/*
 * Tests the client library's record types and their text codec. Each record type that
 * RCLIENTLIB_TEST_RECORDS lists becomes a row of recordTypes, holding pointers into the Checks
 * template for that type. The data-driven slots of tst_RClientLib index that table by row, and run
 * round trips, refusal of mutated texts and a seeded fuzz for every type. The other slots check
 * exact lines from RFieldWriter and RFieldReader, shared texts, job attributes, copying and
 * clearing, path translation, node virtuals, statistics totals and frame number text. The main
 * macro runs this class together with runAdminRecordsTests.
 */
#include "RecordChecks.h"
#include "RecordTypes.h"
#include "TestMain.h"

#include <rclientlib/RFrameNumber.h>
#include <rclientlib/RPathTranslator.h>
#include <rframework/RStringHelper.h>

#include <QApplication>
#include <QRandomGenerator>
#include <QtTest>

#include <climits>
#include <limits>

using namespace RClientLib;
using namespace RecordChecks;

// Variant 0 is empty. Variant 1 holds newline, carriage return, literal backslash sequences, a NUL
// and a trailing backslash, which are the bytes the text encoding has to escape. Any other variant
// is a multibyte UTF-8 text repeated 40 times.
QByteArray RecordChecks::edgeText(int variant)
{
    switch (variant) {
    case 0:
        return QByteArray();
    case 1:
        // The NUL is appended as its own QByteArray because a C string literal would end at it.
        return QByteArray("a\nb\rc\\d\\n\\\\e") + QByteArray(1, '\0') + "f\\";
    default:
        return QString::fromUtf8("Ünïcødé – 日本語 ✓ ").toUtf8().repeated(40);
    }
}

namespace {

// Splits a marshalled text into its lines, so that tests can feed the line-list overload of
// Unmarshall the same content as the whole text.
QList<QByteArray> cut(const QByteArray &text)
{
    return RFramework::RStringHelper::TokenizeString(text, '\n');
}

QByteArray join(const QList<QByteArray> &lines)
{
    // The inverse of cut: lines are joined with '\n' and no newline is added after the last one.
    return lines.join('\n');
}

// One mutated text and what was done to it.
struct Mutation
{
    // The mutated input, which the record must refuse.
    QByteArray text;
    // Label passed as the failure message, naming the mutation and the line it changed.
    QByteArray what;
};

// One instantiation per record type; the macro below takes the addresses of its static functions,
// so the test slots can stay untemplated.
template <class R>
struct Checks
{
    static void roundTrip(int variant)
    {
        // filledRecord gives the expected record; the text must be free of CR and NUL, and must
        // have exactly one line per entry of lineKinds.
        const R record = filledRecord<R>(variant);
        const QByteArray text = record.Marshall();
        QVERIFY(!text.contains('\r'));
        QVERIFY(!text.contains('\0'));
        // Lines are one more than newlines: "a\nb" has one '\n' and two lines, so the text carries
        // no trailing newline.
        QCOMPARE(size_t(text.count('\n') + 1), lineKinds(record).size());

        R fromText;
        QVERIFY(fromText.Unmarshall(text));
        QVERIFY(fromText == record);
        // Marshalling the parsed record must give byte-identical text, not just an equal record.
        QCOMPARE(fromText.Marshall(), text);

        // Starting from another filled variant (0→2, 2→0; 1 stays 1) means the parse passes only
        // if it overwrites every field it reads.
        R fromLines = filledRecord<R>(2 - variant);
        QVERIFY(fromLines.Unmarshall(cut(text)));
        QVERIFY(fromLines == record);

        // Copies are deep and whole.
        R copy(record);
        QVERIFY(copy == record);
        R assigned;
        assigned = record;
        QVERIFY(assigned == record);
        // Resetting assigned to a default record must make it differ from record while copy stays
        // equal, so the copy and the assignment hold no state in common. Variant 0 is left out of
        // this check.
        if (variant != 0) {
            assigned = R();
            QVERIFY(!(assigned == record));
            QVERIFY(copy == record);
        }
    }

    // Builds invalid texts for one family from the marshalled variant-1 record; an unknown family
    // name yields an empty list.
    static QList<Mutation> mutations(const QByteArray &family)
    {
        const R record = filledRecord<R>(1);
        const QList<QByteArray> lines = cut(record.Marshall());
        const std::vector<LineKind> kinds = lineKinds(record);
        QList<Mutation> out;
        auto replaced = [&](int index, const QByteArray &line) {
            QList<QByteArray> copy = lines;
            copy[index] = line;
            return join(copy);
        };
        // An empty text is one empty line: a record of one text field reads it.
        const bool emptyIsValid = kinds.size() == 1 && kinds[0] == TextLine;
        if (family == "truncated") {
            // Keeps no lines, half the lines, or all but the last; with 7 lines that is 0, 3 and
            // 6.
            for (int keep : {0, int(lines.size()) / 2, int(lines.size()) - 1})
                if (keep > 0 || !emptyIsValid)
                    out.append(Mutation{join(lines.mid(0, keep)), "first " + QByteArray::number(keep) + " lines"});
        } else if (family == "padded") {
            // A trailing '\n' adds an empty extra line, so the record must refuse any line past
            // its last field.
            out.append(Mutation{join(lines) + "\n", "final newline"});
            out.append(Mutation{join(lines) + "\nx", "extra line"});
            out.append(Mutation{join(lines) + "\n\n", "two empty lines"});
        } else if (family == "bad escape") {
            // Every line is tried, number lines included, so escapes are checked wherever the
            // reader decodes text.
            for (int i = 0; i < lines.size(); ++i) {
                out.append(Mutation{replaced(i, "x\\q"), "line " + QByteArray::number(i) + " unknown escape"});
                out.append(Mutation{replaced(i, "x\\"), "line " + QByteArray::number(i) + " lone backslash"});
            }
        } else if (family == "bad number") {
            for (int i = 0; i < lines.size(); ++i) {
                const QByteArray where = "line " + QByteArray::number(i) + " ";
                // kinds and lines are indexed together; lineKinds is assumed to list one kind per
                // marshalled line, as roundTrip checks.
                switch (kinds[size_t(i)]) {
                case IntLine:
                    out.append(Mutation{replaced(i, "12x"), where + "12x"});
                    out.append(Mutation{replaced(i, ""), where + "empty"});
                    // Leading blanks and a plus sign are refused, so the whole line must be bare
                    // digits with an optional minus.
                    out.append(Mutation{replaced(i, " 1"), where + "blank"});
                    out.append(Mutation{replaced(i, "+1"), where + "plus"});
                    out.append(Mutation{replaced(i, "1.5"), where + "fraction"});
                    // Twenty nines exceed even the 64-bit range.
                    out.append(Mutation{replaced(i, "99999999999999999999"), where + "overflow"});
                    break;
                case FloatLine:
                    out.append(Mutation{replaced(i, "1.5x"), where + "1.5x"});
                    out.append(Mutation{replaced(i, ""), where + "empty"});
                    out.append(Mutation{replaced(i, "1,5"), where + "comma"});
                    break;
                case BoolLine:
                    out.append(Mutation{replaced(i, "2"), where + "2"});
                    out.append(Mutation{replaced(i, "true"), where + "true"});
                    out.append(Mutation{replaced(i, ""), where + "empty"});
                    break;
                // Count lines announce how many lines follow, so a wrong count shifts every later
                // field or runs past the end.
                case CountLine:
                    out.append(Mutation{replaced(i, "-1"), where + "negative count"});
                    out.append(Mutation{replaced(i, "x"), where + "count x"});
                    // INT_MAX items cannot possibly follow in the text.
                    out.append(Mutation{replaced(i, "2147483647"), where + "huge count"});
                    out.append(Mutation{replaced(i, QByteArray::number(lines[i].toInt() + 1)), where + "count + 1"});
                    // Lowering the count is only tried when it stays non-negative, since a
                    // negative count is covered above.
                    if (lines[i].toInt() > 0)
                        out.append(Mutation{replaced(i, QByteArray::number(lines[i].toInt() - 1)), where + "count - 1"});
                    break;
                case TextLine:
                    break;
                }
            }
        } else if (family == "garbage") {
            out.append(Mutation{"\\q", "escape only"});
            // Three more lines than the record has, each an unknown escape.
            out.append(Mutation{QByteArray("\\q\n").repeated(kinds.size() + 3), "escape lines"});
            if (!emptyIsValid)
                out.append(Mutation{QByteArray(1, '\0') + join(lines), "NUL first"});
        }
        return out;
    }

    static void refuse(const QByteArray &text, const QByteArray &what)
    {
        // Starts from a different filled variant so that a failed parse that still wrote some
        // fields shows up as a changed record.
        R record = filledRecord<R>(2);
        const R before = record;
        QVERIFY2(!record.Unmarshall(text), what.constData());
        // A refused text must leave every field as it was before the call.
        QVERIFY2(record == before, what.constData());
        if (!text.contains('\0')) {
            // The line-list overload must refuse the same texts; it is only tried when the text
            // has no NUL.
            QVERIFY2(!record.Unmarshall(cut(text)), what.constData());
            QVERIFY2(record == before, what.constData());
        }
    }

    // Random texts built from the characters that matter; whatever they
    // give must not crash, and what is accepted must round-trip.
    static void fuzz()
    {
        // Fixed seed, so the 3000 rounds are the same on every run and a failure can be
        // reproduced.
        QRandomGenerator random(4711);
        // The length is given explicitly; the newline repeated three times makes line breaks more
        // frequent among the picked bytes.
        const QByteArray alphabet("0123456789-.\n\n\n\\nrx e1", 22);
        const QByteArray valid = filledRecord<R>(1).Marshall();
        for (int round = 0; round < 3000; ++round) {
            QByteArray text;
            // Odd rounds edit a valid text, so most inputs get past the first lines; even rounds
            // build a text from scratch.
            if (round % 2) {
                // A valid text with a few bytes changed, dropped or added.
                text = valid;
                // One to three edits; the loop stops early when the text is empty, as no position
                // is left to pick.
                for (int edits = 1 + int(random.bounded(3)); edits > 0 && !text.isEmpty(); --edits) {
                    const int at = int(random.bounded(text.size()));
                    const char c = alphabet.at(int(random.bounded(alphabet.size())));
                    switch (random.bounded(3)) {
                    case 0:
                        text[at] = c;
                        break;
                    case 1:
                        text.remove(at, 1);
                        break;
                    default:
                        text.insert(at, c);
                    }
                }
            } else {
                // Up to 199 bytes; about one byte in 8 is any value from 0 to 255, the rest come
                // from the alphabet.
                const int size = int(random.bounded(200));
                for (int i = 0; i < size; ++i)
                    text.append(random.bounded(8) == 0 ? char(random.bounded(256))
                                                       : alphabet.at(int(random.bounded(alphabet.size()))));
            }
            R record;
            // Anything accepted must marshal to a text that parses back to an equal record.
            if (record.Unmarshall(text)) {
                R again;
                QVERIFY(again.Unmarshall(record.Marshall()));
                QVERIFY(again == record);
            }
            R fromLines;
            if (!text.contains('\0'))
                QCOMPARE(fromLines.Unmarshall(cut(text)), record.Unmarshall(text));
        }
    }
};

// One table row per record type: the name labels data rows, and the pointers reach that type's
// Checks functions.
struct RecordType
{
    const char *name;
    void (*roundTrip)(int);
    QList<Mutation> (*mutations)(const QByteArray &);
    void (*refuse)(const QByteArray &, const QByteArray &);
    void (*fuzz)();
};

// Expands to one initializer with a trailing comma, so RCLIENTLIB_TEST_RECORDS can apply it to
// each type in turn and build the array.
#define RCLIENTLIB_TEST_ENTRY(Type) \
    {#Type, &Checks<Type>::roundTrip, &Checks<Type>::mutations, &Checks<Type>::refuse, &Checks<Type>::fuzz},
// Data rows store an index into this array in their "type" column.
const RecordType recordTypes[] = {RCLIENTLIB_TEST_RECORDS(RCLIENTLIB_TEST_ENTRY)};

} // namespace

// QtTest runs each slot once per row its _data slot adds, with the columns read back through
// QFETCH.
class tst_RClientLib : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void refuse_data();
    void refuse();
    void fuzz_data();
    void fuzz();
    void codecValues_data();
    void codecValues();
    void integerLines_data();
    void integerLines();
    void sharedTexts_data();
    void sharedTexts();
    void sharedTextsStayIntact();
    void identityLines();
    void jobClearAndCopy_data();
    void jobClearAndCopy();
    void jobAttributes();
    void attributeOrder_data();
    void attributeOrder();
    void jobPathTranslator();
    void nodeFieldsThroughVirtuals();
    void statisticsTotals();
    void frameNumbers_data();
    void frameNumbers();
    void framesComputedFromGivenText_data();
    void framesComputedFromGivenText();
};

// One row per record type and variant 0 to 2, named "type/variant".
void tst_RClientLib::roundTrip_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("variant");
    for (int t = 0; t < int(std::size(recordTypes)); ++t)
        for (int variant = 0; variant < 3; ++variant)
            QTest::addRow("%s/%d", recordTypes[t].name, variant) << t << variant;
}

void tst_RClientLib::roundTrip()
{
    QFETCH(int, type);
    QFETCH(int, variant);
    recordTypes[type].roundTrip(variant);
}

// One row per record type and mutation family; each row tests every mutation of that family.
void tst_RClientLib::refuse_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("family");
    for (int t = 0; t < int(std::size(recordTypes)); ++t)
        for (const char *family : {"truncated", "padded", "bad escape", "bad number", "garbage"})
            QTest::addRow("%s/%s", recordTypes[t].name, family) << t << QByteArray(family);
}

void tst_RClientLib::refuse()
{
    QFETCH(int, type);
    QFETCH(QByteArray, family);
    // Mutations are built inside the test function, so the data table only names the family.
    const QList<Mutation> mutations = recordTypes[type].mutations(family);
    for (const Mutation &m : mutations) {
        recordTypes[type].refuse(m.text, m.what);
        // QVERIFY2 inside refuse only returns from that helper, so the failure is checked here to
        // stop at the first refused mutation instead of piling up more.
        if (QTest::currentTestFailed())
            return;
    }
}

// One fuzz row per record type.
void tst_RClientLib::fuzz_data()
{
    QTest::addColumn<int>("type");
    for (int t = 0; t < int(std::size(recordTypes)); ++t)
        QTest::addRow("%s", recordTypes[t].name) << t;
}

void tst_RClientLib::fuzz()
{
    QFETCH(int, type);
    recordTypes[type].fuzz();
}

// The number and text encodings, checked on their exact lines.
void tst_RClientLib::codecValues_data()
{
    // Each row is the exact line the writer must produce for the value, and the line the reader
    // must take back.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<double>("value");
    QTest::newRow("integral double") << QByteArray("1234567") << 1234567.0;
    QTest::newRow("frame rate") << QByteArray("23.976") << 23.976;
    // Small values keep an exponent with two digits, not a long fixed-point form.
    QTest::newRow("small") << QByteArray("1e-05") << 0.00001;
    QTest::newRow("negative") << QByteArray("-0.1") << -0.1;
    // The largest finite double, written with the digits needed to read it back exactly.
    QTest::newRow("huge") << QByteArray("1.7976931348623157e+308") << 1.7976931348623157e308;
}

void tst_RClientLib::codecValues()
{
    QFETCH(QByteArray, line);
    QFETCH(double, value);
    RFieldWriter writer;
    writer.writeDouble(value);
    // take() returns the written bytes; the text lines below show it also empties the writer,
    // since written does not start with this double.
    QCOMPARE(writer.take(), line);

    RFieldReader reader(line);
    double back = 0;
    QVERIFY(reader.readDouble(back));
    QCOMPARE(back, value);
    // The reader consumed the single line, with nothing left over.
    QVERIFY(reader.atEnd());

    // Texts keep every byte and never split a line.
    const QByteArray text = RecordChecks::edgeText(1);
    writer.writeText(text);
    writer.writeText(QByteArray());
    writer.writeFloat(23.976f);
    const QByteArray written = writer.take();
    // Each newline becomes "\\n", CR "\\r", NUL "\\0", and every backslash is doubled; the empty
    // text is an empty line between the two newlines.
    QCOMPARE(written, QByteArray("a\\nb\\rc\\\\d\\\\n\\\\\\\\e\\0f\\\\\n\n23.976"));
    RFieldReader lines(written);
    QByteArray first, second;
    float frames = 0;
    QVERIFY(lines.readText(first));
    QVERIFY(lines.readText(second));
    QVERIFY(lines.readFloat(frames));
    QVERIFY(lines.atEnd());
    QCOMPARE(first, text);
    QVERIFY(second.isEmpty());
    QCOMPARE(frames, 23.976f);
    // Reading past the last line fails.
    QVERIFY(!lines.readText(first));
}

// Integers at the edges of their types, short ones and those past 18
// digits, each read as the whole line or refused with the value untouched.
void tst_RClientLib::integerLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("value");
    QTest::newRow("int zero") << QByteArray("0") << QByteArray("int") << true << qint64(0);
    QTest::newRow("int minus zero") << QByteArray("-0") << QByteArray("int") << true << qint64(0);
    QTest::newRow("int leading zeros") << QByteArray("007") << QByteArray("int") << true << qint64(7);
    QTest::newRow("int highest") << QByteArray("2147483647") << QByteArray("int") << true << qint64(INT_MAX);
    QTest::newRow("int lowest") << QByteArray("-2147483648") << QByteArray("int") << true << qint64(INT_MIN);
    QTest::newRow("int past highest") << QByteArray("2147483648") << QByteArray("int") << false << qint64(0);
    QTest::newRow("int past lowest") << QByteArray("-2147483649") << QByteArray("int") << false << qint64(0);
    // Twenty characters are accepted when the value is small, so the limit is on the value, not on
    // the digit count.
    QTest::newRow("int 20 digits of zeros") << QByteArray("00000000000000000012") << QByteArray("int") << true
                                            << qint64(12);
    QTest::newRow("int minus only") << QByteArray("-") << QByteArray("int") << false << qint64(0);
    QTest::newRow("int two minus") << QByteArray("--1") << QByteArray("int") << false << qint64(0);
    QTest::newRow("int inner minus") << QByteArray("1-1") << QByteArray("int") << false << qint64(0);
    // A byte above 127 right after a digit must not pass as part of a number.
    QTest::newRow("int high byte") << QByteArray("1\xb1") << QByteArray("int") << false << qint64(0);
    // '/' and ':' are the bytes just below and above the digits, testing the range bounds.
    QTest::newRow("int slash") << QByteArray("1/") << QByteArray("int") << false << qint64(0);
    QTest::newRow("int colon") << QByteArray(":1") << QByteArray("int") << false << qint64(0);
    QTest::newRow("int64 18 digits") << QByteArray("-999999999999999999") << QByteArray("int64") << true
                                     << qint64(-999999999999999999LL);
    QTest::newRow("int64 highest") << QByteArray("9223372036854775807") << QByteArray("int64") << true
                                   << std::numeric_limits<qint64>::max();
    QTest::newRow("int64 lowest") << QByteArray("-9223372036854775808") << QByteArray("int64") << true
                                  << std::numeric_limits<qint64>::min();
    QTest::newRow("int64 past highest") << QByteArray("9223372036854775808") << QByteArray("int64") << false
                                        << qint64(0);
    QTest::newRow("uint64 18 digits") << QByteArray("999999999999999999") << QByteArray("uint64") << true
                                      << qint64(999999999999999999LL);
    // Unsigned reads refuse any minus sign, even in "-0".
    QTest::newRow("uint64 minus") << QByteArray("-1") << QByteArray("uint64") << false << qint64(0);
    QTest::newRow("uint64 minus zero") << QByteArray("-0") << QByteArray("uint64") << false << qint64(0);
}

void tst_RClientLib::integerLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, kind);
    QFETCH(bool, accepted);
    QFETCH(qint64, value);
    // The line is followed by another, as in a record.
    const QByteArray text = line + "\n5";
    RFieldReader reader(text);
    // Preset to 42 so that a refused read can be seen to leave the target unchanged.
    qint64 read = 42;
    bool ok = false;
    if (kind == "int") {
        int number = 42;
        ok = reader.readInt(number);
        read = number;
    } else if (kind == "int64") {
        ok = reader.readInt64(read);
    } else {
        quint64 number = 42;
        ok = reader.readUInt64(number);
        // Every accepted uint64 row fits into qint64, so the cast keeps its value.
        read = qint64(number);
    }
    QCOMPARE(ok, accepted);
    QCOMPARE(read, accepted ? value : qint64(42));
    if (accepted) {
        int next = 0;
        QVERIFY(reader.readInt(next));
        QCOMPARE(next, 5);
        QVERIFY(reader.atEnd());
    }
}

// A text that recurs from record to record is held once: two reads of the
// same value share their bytes, whatever else was read in between, and
// every value reads back exactly.
void tst_RClientLib::sharedTexts_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("shared");
    QTest::newRow("owner") << QByteArray("render") << QByteArray("render") << true;
    QTest::newRow("pool list") << QByteArray("pool_1,pool_2") << QByteArray("pool_1,pool_2") << true;
    QTest::newRow("empty") << QByteArray() << QByteArray() << true;
    // Decoding turns "\\n" into a newline and "\\\\" into one backslash; escaped values are not
    // expected to be shared.
    QTest::newRow("escaped") << QByteArray("a\\nb\\\\c") << QByteArray("a\nb\\c") << false;
    // A 5000-byte value reads back exactly but is not expected to be shared.
    QTest::newRow("long") << QByteArray(5000, 'x') << QByteArray(5000, 'x') << false;
}

void tst_RClientLib::sharedTexts()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, value);
    QFETCH(bool, shared);
    // A different value is read between the two equal ones, so sharing cannot depend on
    // consecutive reads.
    const QByteArray lines = line + "\nother\n" + line;
    RFieldReader reader(lines);
    QByteArray first, other, second;
    QVERIFY(reader.readSharedText(first));
    QVERIFY(reader.readSharedText(other));
    QVERIFY(reader.readSharedText(second));
    QVERIFY(reader.atEnd());
    QCOMPARE(first, value);
    QCOMPARE(second, value);
    QCOMPARE(other, QByteArray("other"));
    if (shared)
        QVERIFY(first.isSharedWith(second));

    // Jobs read from one text share their recurring texts, attribute names
    // and values included.
    RJob job(1);
    job.setOwner(value);
    job.setProject("project");
    job.attributeSetString("output_folder", value, true, true);
    const QByteArray text = job.Marshall();
    RJob a, b;
    QVERIFY(a.Unmarshall(text));
    QVERIFY(b.Unmarshall(text));
    QVERIFY(a == job && b == job);
    // The project and the first attribute name are shared in every row; the owner and the
    // attribute value only when the row's value is.
    QVERIFY(a.getProject().isSharedWith(b.getProject()));
    QVERIFY(a.getAttributesMap().firstKey().isSharedWith(b.getAttributesMap().firstKey()));
    if (shared) {
        QVERIFY(a.getOwner().isSharedWith(b.getOwner()));
        QVERIFY(a.getAttributesMap().first().value.isSharedWith(
            b.getAttributesMap().first().value));
    }
}

// Texts read earlier keep their values however many others are read after
// them, and a value changed in place leaves every other holder as it was.
void tst_RClientLib::sharedTextsStayIntact()
{
    // 5000 distinct texts, enough that any pool of earlier reads must keep them or drop them
    // without changing the values already handed out.
    QList<QByteArray> lines;
    for (int i = 0; i < 5000; ++i)
        lines << "text " + QByteArray::number(i);
    QList<QByteArray> read;
    RFieldReader reader(lines);
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray value;
        QVERIFY(reader.readSharedText(value));
        read << value;
    }
    QCOMPARE(read, lines);

    RFieldReader again(QByteArray("text 4999\ntext 4999"));
    QByteArray first, second;
    QVERIFY(again.readSharedText(first) && again.readSharedText(second));
    // Non-const data() detaches first, so the write lands in a private copy and the other holders
    // keep "text 4999".
    first.data()[0] = 'T';
    QCOMPARE(first, QByteArray("Text 4999"));
    QCOMPARE(second, QByteArray("text 4999"));
    QCOMPARE(read.last(), QByteArray("text 4999"));
}

// The dispatch finds a record's owner from fixed lines of its text.
void tst_RClientLib::identityLines()
{
    RJob job(42);
    // Job and chunk records carry the owning job id on their first line.
    QCOMPARE(cut(job.Marshall()).value(0), QByteArray("42"));

    RChunk chunk;
    chunk.setJobId(7);
    chunk.setChunkId(3);
    QCOMPARE(cut(chunk.Marshall()).value(0), QByteArray("7"));

    RHistoryChunk history;
    history.setJobId(9);
    history.setId(1);
    // History chunks also start with the job id.
    QCOMPARE(cut(history.Marshall()).value(0), QByteArray("9"));

    RNode node;
    node.setNodeId(12);
    node.setHostIP("10.0.0.1");
    // Node records carry the node id on their second line, not their first.
    QCOMPARE(cut(node.Marshall()).value(1), QByteArray("12"));
}

void tst_RClientLib::jobClearAndCopy_data()
{
    QTest::addColumn<bool>("withAttributes");
    QTest::addColumn<bool>("withIdentity");
    QTest::newRow("record only") << false << false;
    QTest::newRow("attributes") << true << false;
    QTest::newRow("identity") << false << true;
    QTest::newRow("whole") << true << true;
}

void tst_RClientLib::jobClearAndCopy()
{
    QFETCH(bool, withAttributes);
    QFETCH(bool, withIdentity);
    // The target starts with its own id 5, parent 3 and one attribute, so the test can see which
    // of them copyFromJob keeps.
    const RJob source = filledRecord<RJob>(2);
    RJob target(5);
    target.setParentId(3);
    target.attributeSetString("mine", "1", true, false);
    const RAttributesMap ownAttributes = target.getAttributesMap();

    target.copyFromJob(source, withAttributes, withIdentity);
    QCOMPARE(target.getName(), source.getName());
    QCOMPARE(target.getProgress(), source.getProgress());
    // Without withIdentity the job id and parent id stay the target's; the other fields shown are
    // always copied.
    QCOMPARE(target.getJobId(), withIdentity ? source.getJobId() : 5);
    QCOMPARE(target.getParentId(), withIdentity ? source.getParentId() : 3);
    QVERIFY(target.getAttributesMap() == (withAttributes ? source.getAttributesMap() : ownAttributes));
    if (withAttributes && withIdentity)
        QVERIFY(target == source);

    target.clearJob();
    // clearJob keeps the current job id, whichever one the copy left.
    QCOMPARE(target.getJobId(), withIdentity ? source.getJobId() : 5);
    RJob fresh(target.getJobId());
    // Apart from the id, a cleared job equals a freshly built one.
    QVERIFY(target == fresh);
    QVERIFY(target.getAttributesMap().isEmpty());
}

void tst_RClientLib::jobAttributes()
{
    RJob job;
    QByteArray value = "untouched";
    bool state = true;
    bool substitution = true;
    // A missing name returns false and leaves value untouched.
    QVERIFY(!job.attributeGetString("memo", value, &state, &substitution));
    QCOMPARE(value, QByteArray("untouched"));

    job.attributeSetString("memo", "note", true, false);
    // The third argument is read back as state and the fourth as substitution, as the getter below
    // shows.
    job.attributeSetString("environmental_variables", "PATH=/x", false, true);
    job.attributeSetBool("frame_check", true, true);
    QVERIFY(job.attributeGetString("environmental_variables", value, &state, &substitution));
    QCOMPARE(value, QByteArray("PATH=/x"));
    QVERIFY(!state);
    QVERIFY(substitution);
    // Keys come back in ascending order, not in the order they were set.
    QCOMPARE(job.getAttributesMap().keys(),
             QList<QByteArray>({"environmental_variables", "frame_check", "memo"}));

    bool flag = false;
    QVERIFY(job.attributeGetBool("frame_check", flag, &state));
    QVERIFY(flag);
    QVERIFY(state);
    // A bool attribute read from a string "0" gives false, so bool attributes are read from their
    // text value.
    job.attributeSetString("frame_check", "0", true, false);
    QVERIFY(job.attributeGetBool("frame_check", flag));
    QVERIFY(!flag);

    // Replacing keeps one entry; removing and clearing drop them.
    job.attributeSetString("memo", "other", false, false);
    // Setting memo again replaced its entry, so there are still three.
    QCOMPARE(job.getAttributesMap().size(), 3);
    QVERIFY(job.attributeRemove("memo"));
    // Removing a name that is already gone returns false.
    QVERIFY(!job.attributeRemove("memo"));
    job.attributesClear();
    QVERIFY(job.getAttributesMap().isEmpty());
}

// Whatever order names are set, removed or read in, the map holds each
// name once, in ascending byte order, and finds every one of them; a copy
// changed afterwards leaves the original as it was.
void tst_RClientLib::attributeOrder_data()
{
    // A step with a leading '-' removes the name after the dash; any other step sets that name.
    QTest::addColumn<QList<QByteArray>>("steps"); // "-name" removes
    QTest::addColumn<QList<QByteArray>>("names");
    using L = QList<QByteArray>;
    QTest::newRow("in order") << L{"a", "b", "c"} << L{"a", "b", "c"};
    QTest::newRow("reversed") << L{"c", "b", "a"} << L{"a", "b", "c"};
    QTest::newRow("middle last") << L{"a", "c", "b"} << L{"a", "b", "c"};
    QTest::newRow("set twice") << L{"b", "a", "b", "a"} << L{"a", "b"};
    // Shorter prefixes and the empty name sort before longer names.
    QTest::newRow("prefixes") << L{"memo2", "memo", "", "mem"} << L{"", "mem", "memo", "memo2"};
    // Bytes compare unsigned: 'Z' (0x5A) before 'z' (0x7A) before 0xE9.
    QTest::newRow("bytes above 127") << L{"\xe9t\xe9", "zone", "Zone"} << L{"Zone", "zone", "\xe9t\xe9"};
    // Removing the absent "x" must change nothing.
    QTest::newRow("removed first, middle, last") << L{"a", "b", "c", "d", "-a", "-c", "-d", "-x"} << L{"b"};
    QTest::newRow("removed and set again") << L{"b", "a", "-b", "c", "b"} << L{"a", "b", "c"};
}

void tst_RClientLib::attributeOrder()
{
    QFETCH(QList<QByteArray>, steps);
    QFETCH(QList<QByteArray>, names);
    RJob job;
    int next = 0;
    for (const QByteArray &step : steps) {
        if (step.startsWith('-'))
            job.attributeRemove(step.mid(1));
        else
            job.attributeSetString(step, step + QByteArray::number(next), next % 2 == 0, false);
        ++next;
    }
    const RAttributesMap held = job.getAttributesMap();
    QCOMPARE(held.keys(), names);
    for (const QByteArray &name : names) {
        QByteArray value;
        QVERIFY(job.attributeGetString(name, value));
        QVERIFY(value.startsWith(name));
    }
    QByteArray missing = "untouched";
    QVERIFY(!job.attributeGetString("absent", missing));
    // The empty name is found only in rows that set it.
    QVERIFY(!job.attributeGetString("", missing) || names.contains(QByteArray()));

    // Read back from the text form, in the same order.
    RJob read;
    QVERIFY(read.Unmarshall(job.Marshall()));
    QCOMPARE(read.getAttributesMap().keys(), names);
    QVERIFY(read == job);

    // Copies of the map are changed in two ways: every state flipped, and one entry added.
    RAttributesMap flipped = held;
    for (auto &entry : flipped)
        entry.state = !entry.state;
    RAttributesMap added = held;
    // operator[] inserts the missing "added" entry before setting its value.
    added["added"].value = "x";
    // Changes to the copies must not reach the job's map or held.
    QVERIFY(held == job.getAttributesMap());
    QCOMPARE(held.keys(), names);
    QCOMPARE(flipped.keys(), names);
    // Flipping states makes the maps differ unless there is no entry to flip.
    QVERIFY(flipped != held || names.isEmpty());
    QCOMPARE(added.size(), names.size() + 1);
}

namespace {
class UpperTranslator : public RPathTranslator
{
public:
    // Upper-casing makes translated values easy to tell from untranslated ones.
    QByteArray translatePath(const QByteArray &path) const override { return path.toUpper(); }
};
} // namespace

// Only the values marked for substitution are translated, both ways; no
// translator leaves every value as it is.
void tst_RClientLib::jobPathTranslator()
{
    RJob job(1);
    job.setName("name");
    job.attributeSetString("output_folder", "c:/out", true, true);
    job.attributeSetString("memo", "c:/memo", true, false);
    const UpperTranslator upper;

    RJob plain;
    // Translation happens on writing here: output_folder, marked for substitution, comes out in
    // upper case, while memo and the name do not.
    QVERIFY(plain.Unmarshall(job.Marshall(&upper)));
    QByteArray value;
    QVERIFY(plain.attributeGetString("output_folder", value));
    QCOMPARE(value, QByteArray("C:/OUT"));
    QVERIFY(plain.attributeGetString("memo", value));
    QCOMPARE(value, QByteArray("c:/memo"));
    QCOMPARE(plain.getName(), QByteArray("name"));

    RJob translated;
    // The same translation applied while reading from lines instead.
    QVERIFY(translated.Unmarshall(cut(job.Marshall()), &upper));
    QVERIFY(translated.attributeGetString("output_folder", value));
    QCOMPARE(value, QByteArray("C:/OUT"));

    RJob untouched;
    QVERIFY(untouched.Unmarshall(job.Marshall()));
    // Without a translator the text parses back to an equal job.
    QVERIFY(untouched == job);
}

namespace {
// Keeps the realtime-log flag outside the record, as the console's instance
// does; the text form must still carry it.
class OwnFlagNode : public RNode
{
public:
    // The flag lives in m_flag, so the base record's stored field is bypassed by these overrides.
    bool getRealtimeLogEnabled() const override { return m_flag; }
    void setRealtimeLogEnabled(const bool &value) override { m_flag = value; }
    // Reads the base class's stored field, which these overrides never write.
    bool storedFlag() const { return m_fields.realtimeLogEnabled; }
    bool m_flag = false;
};
} // namespace

void tst_RClientLib::nodeFieldsThroughVirtuals()
{
    OwnFlagNode source;
    source.setNodeId(4);
    source.setRealtimeLogEnabled(true);
    RNode plain;
    // Marshall must get the flag through the virtual getter, or the plain node would read back
    // false.
    QVERIFY(plain.Unmarshall(source.Marshall()));
    QVERIFY(plain.getRealtimeLogEnabled());
    QCOMPARE(plain.getNodeId(), 4);

    OwnFlagNode target;
    QVERIFY(target.Unmarshall(cut(plain.Marshall())));
    QVERIFY(target.m_flag);
    // Unmarshall sets the flag through the virtual setter, so the base field stays false.
    QVERIFY(!target.storedFlag());

    target.Clear();
    // Clear resets the node id to -1 and empties the physical disks.
    QCOMPARE(target.getNodeId(), -1);
    QVERIFY(target.getPhysicalDisks().isEmpty());
}

void tst_RClientLib::statisticsTotals()
{
    RStatisticsSample sample;
    sample.setManagementInKbs(1.5);
    sample.setNodesInKbs(2);
    sample.setNotificatorsInKbs(0.25);
    sample.setWebInKbs(4);
    sample.setWebOutKbs(3);
    // 1.5 + 2 + 0.25 + 4 = 7.75; every term is exact in binary, so an exact compare is sound.
    QCOMPARE(sample.getTotalInKbs(), 7.75);
    // Of the values set here, only the web output counts toward the out total.
    QCOMPARE(sample.getTotalOutKbs(), 3.0);
}

// The administration records have their own test class (tst_adminrecords.cpp).
int runAdminRecordsTests(int argc, char **argv);

void tst_RClientLib::frameNumbers_data()
{
    // Each row is a frame and the exact text expected for it.
    QTest::addColumn<double>("frame");
    QTest::addColumn<QString>("text");
    QTest::newRow("one") << 1.0 << "1";
    // More than six digits still print whole, with no exponent.
    QTest::newRow("past six digits") << 1234567.0 << "1234567";
    QTest::newRow("half") << 2.5 << "2.5";
    QTest::newRow("eighth") << 0.125 << "0.125";
    QTest::newRow("a billion") << 1e9 << "1000000000";
    QTest::newRow("negative") << -12.0 << "-12";
    QTest::newRow("negative fraction") << -0.75 << "-0.75";
    QTest::newRow("small fraction") << 0.00001 << "0.00001";
    QTest::newRow("many digits") << 1234567.5 << "1234567.5";
    // Negative zero prints without a sign.
    QTest::newRow("negative zero") << -0.0 << "0";
}

// Whole frames as integers, fractions with the digits they hold, never an
// exponent; a single-precision frame with the digits of the float.
void tst_RClientLib::frameNumbers()
{
    QFETCH(double, frame);
    QFETCH(QString, text);
    QCOMPARE(RClientLib::FrameNumber::text(frame), text);
    const float single = float(frame);
    // The float overload is checked only when the frame is exact as a float: 1234567.5 is, 0.00001
    // is not.
    if (double(single) == frame)
        QCOMPARE(RClientLib::FrameNumber::text(single), text);
    // A float prints with the float's own short digits, not those of its double widening.
    QCOMPARE(RClientLib::FrameNumber::text(0.1f), QStringLiteral("0.1"));
}

void tst_RClientLib::framesComputedFromGivenText_data()
{
    // The start and step are given as text, as a job would hold them, with the expected frame text
    // after the steps.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("by");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << "1234567" << "1" << 2 << "1234569";
    QTest::newRow("tenths") << "1" << "0.1" << 2 << "1.2";
    // "1.50" and "0.25" both give 2 decimals; 1.5 + 3 × 0.25 = 2.25.
    QTest::newRow("given with trailing zeros") << "1.50" << "0.25" << 3 << "2.25";
    QTest::newRow("exponent given") << "1e3" << "5e-1" << 3 << "1001.5";
    // 3 decimals; 0.001 + 7 × 0.003 = 0.022.
    QTest::newRow("thousandths") << "0.001" << "0.003" << 7 << "0.022";
    QTest::newRow("negative start") << "-10" << "0.2" << 3 << "-9.4";
    // Each computes to just below the frame (1.15 is 1.1499999999999999
    // hundredths short): only rounding to the nearest gives it back.
    QTest::newRow("twentieths to 1.15") << "1" << "0.05" << 3 << "1.15";
    QTest::newRow("twentieths to 2.05") << "1" << "0.05" << 21 << "2.05";
    QTest::newRow("twentieths to 2.3") << "1" << "0.05" << 26 << "2.3";
    QTest::newRow("negative, just above") << "-1" << "-0.05" << 3 << "-1.15";
}

// A frame of a run is the start plus whole by-frames; written after rounding
// to the decimals the two were given with, double arithmetic adds no digits.
void tst_RClientLib::framesComputedFromGivenText()
{
    QFETCH(QString, start);
    QFETCH(QString, by);
    QFETCH(int, steps);
    QFETCH(QString, text);
    using namespace RClientLib::FrameNumber;
    // The result is rounded to the larger number of decimals of the two given texts.
    const int decimals = qMax(decimalsOf(start), decimalsOf(by));
    const double frame = start.toDouble() + steps * by.toDouble();
    QCOMPARE(RClientLib::FrameNumber::text(rounded(frame, decimals)), text);
}

// Runs this test class and the admin records tests from one executable.
ROVANE_TEST_MAIN_MULTI(runTestClass<tst_RClientLib>, runAdminRecordsTests)
#include "tst_rclientlib.moc"
