/*
 * Checks the header-column helpers: copying and freeing lists of owned HeaderColumn pointers,
 * writing a list as an XML document, reading that XML back with a defaults list as the fallback,
 * and storing the XML in QSettings. Columns are compared as "title|content|alignment|size" text
 * rows, so a failure shows every field at once. Each test builds its lists with new and frees them
 * with clearHeaderColumns, because the lists hold raw pointers and nothing else deletes them.
 * Reading is expected to succeed on every input and to report problems only through the error
 * string.
 */
#include "LayoutsTests.h"

#include <layouts/HeaderColumnsXml.h>

#include <QSettings>
#include <QtTest>

namespace {

// On a file that cannot be opened this returns an empty QString, and the reader treats that input
// as empty text.
QString readFixture(const QString &name)
{
    QFile file(layoutsTestData(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Columns as comparable text rows: "title|content|alignment|size".
QStringList rows(const HeaderColumnList &columns)
{
    QStringList result;
    for (const HeaderColumn *c : columns)
        result << QStringLiteral("%1|%2|%3|%4").arg(c->title(), c->content()).arg(c->alignment()).arg(c->size());
    return result;
}

// Each call allocates two new columns that the caller owns and must free with clearHeaderColumns.
HeaderColumnList sampleDefaults()
{
    return {new HeaderColumn(QStringLiteral("Name"), QStringLiteral("_builtin_name"), 1, 120),
            new HeaderColumn(QStringLiteral("Status"), QStringLiteral("_builtin_status"), 132, 60)};
}

// Matches sampleDefaults row for row, and is the expected result whenever reading falls back to
// the defaults.
const QStringList defaultRows{"Name|_builtin_name|1|120", "Status|_builtin_status|132|60"};

} // namespace

class HeaderColumnsTest : public QObject
{
    Q_OBJECT

private slots:
    void copyAndClearOwnTheirColumns()
    {
        HeaderColumnList source = sampleDefaults();
        HeaderColumnList target{new HeaderColumn(QStringLiteral("Old"), QString(), 1, 1)};
        // The stale "Old" entry is replaced by new copies; the pointer check below shows target
        // does not share objects with source, so target survives source being cleared.
        copyHeaderColumns(source, target);
        QCOMPARE(rows(target), defaultRows);
        QVERIFY(target.first() != source.first());
        // The copy must read its entries before freeing them, because source and target are the
        // same list here.
        copyHeaderColumns(target, target); // copying onto itself keeps the list
        QCOMPARE(rows(target), defaultRows);
        clearHeaderColumns(source);
        QVERIFY(source.isEmpty());
        QCOMPARE(rows(target), defaultRows);
        clearHeaderColumns(target);
    }

    void documentEnvelope()
    {
        HeaderColumnList columns = sampleDefaults();
        // The XML is taken before the columns are freed, since the returned string no longer
        // depends on them.
        const QString xml = headerColumnsToXml(columns);
        clearHeaderColumns(columns);
        const QStringList lines = xml.split(QLatin1Char('\n'));
        QVERIFY(lines.size() > 5);
        QCOMPARE(lines.at(0), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        QCOMPARE(lines.at(1), QStringLiteral("<!DOCTYPE Rovane>"));
        QCOMPARE(lines.at(2), QStringLiteral("<RovaneHeaders version=\"8.0\">"));
        QCOMPARE(lines.at(3), QStringLiteral("    <Header>"));
        QCOMPARE(lines.at(4), QStringLiteral("        <title>Name</title>"));
        QCOMPARE(lines.at(5), QStringLiteral("        <content>_builtin_name</content>"));
        QCOMPARE(lines.at(6), QStringLiteral("        <alignment>1</alignment>"));
        QCOMPARE(lines.at(7), QStringLiteral("        <size>120</size>"));
    }

    void roundTripKeepsEveryField()
    {
        // The first title needs escaping for its non-ASCII and markup characters, the second
        // column has empty strings and size 0, and the third has surrounding spaces and a negative
        // size, all of which must come back unchanged.
        HeaderColumnList columns{
            new HeaderColumn(QStringLiteral("Zeitplan \u00e9t\u00e9 \u4efb\u52a1 <&>\""), QStringLiteral("custom key"), 2, -5),
            new HeaderColumn(QString(), QString(), 132, 0),
            new HeaderColumn(QStringLiteral("  spaced  "), QStringLiteral("_builtin_owner"), 1, 300)};
        const QStringList expected = rows(columns);
        HeaderColumnList defaults = sampleDefaults();
        HeaderColumnList read;
        // Pass 0 writes the original columns and passes 1 and 2 write what was just read, so the
        // output must stay stable over repeated round trips; read is reused as the target each
        // time and is replaced, not appended to.
        for (int pass = 0; pass < 3; ++pass) {
            QString error;
            const QString xml = headerColumnsToXml(pass == 0 ? columns : read);
            QVERIFY(headerColumnsFromXml(read, defaults, xml, &error));
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(rows(read), expected);
        }
        clearHeaderColumns(columns);
        clearHeaderColumns(read);
        clearHeaderColumns(defaults);
    }

    // Each row gives input text, the rows expected in the target, and whether an error message is
    // expected. Empty text falls back silently; a wrong version, wrong root, different case of the
    // root name, "8.00", a missing version or plain text fall back with an error; a valid root
    // with no headers yields an empty list without error.
    void readingFallsBackToDefaults_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("reportsError");

        QTest::newRow("empty text") << QString() << defaultRows << false;
        QTest::newRow("version 7.0") << readFixture("headers_v7.xml") << defaultRows << true;
        QTest::newRow("cut off after one header") << readFixture("headers_truncated.xml") << defaultRows << true;
        QTest::newRow("other root")
            << "<Rovane version=\"8.0\"><Header><title>X</title></Header></Rovane>" << defaultRows << true;
        QTest::newRow("root in other case") << "<roVaneHeaders version=\"8.0\"/>" << defaultRows << true;
        QTest::newRow("version 8.00") << "<RovaneHeaders version=\"8.00\"/>" << defaultRows << true;
        QTest::newRow("no version") << "<RovaneHeaders/>" << defaultRows << true;
        QTest::newRow("not xml") << "headers" << defaultRows << true;
        QTest::newRow("no columns") << "<RovaneHeaders version=\"8.0\"/>" << QStringList() << false;
        QTest::newRow("missing fields, unknown elements, bad size")
            << readFixture("headers_lenient.xml")
            << QStringList{"Only title||1|0", "|priority|132|45"} << false;
    }

    void readingFallsBackToDefaults()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(bool, reportsError);

        HeaderColumnList defaults = sampleDefaults();
        HeaderColumnList target{new HeaderColumn(QStringLiteral("Stale"), QString(), 1, 1)};
        QString error;
        // The call returns true for every row, including the broken ones.
        QVERIFY(headerColumnsFromXml(target, defaults, text, &error));
        QCOMPARE(rows(target), expected);
        QCOMPARE(!error.isEmpty(), reportsError);
        // The defaults must be left as they were, and the target must hold its own copies rather
        // than the default pointers, since both lists are freed separately below.
        QCOMPARE(rows(defaults), defaultRows);
        for (const HeaderColumn *column : target)
            QVERIFY(!defaults.contains(const_cast<HeaderColumn *>(column)));
        clearHeaderColumns(target);
        clearHeaderColumns(defaults);
    }

    void defaultsMayBeTheTarget()
    {
        HeaderColumnList list = sampleDefaults();
        // With the same list as target and defaults, the function cannot clear the target before
        // copying from the defaults, or the expected default rows would be gone.
        QVERIFY(headerColumnsFromXml(list, list, QStringLiteral("<broken")));
        QCOMPARE(rows(list), defaultRows);
        clearHeaderColumns(list);
    }

    void storeWritesTheSettings()
    {
        HeaderColumnList columns = sampleDefaults();
        // The value is expected under "<given key>/encodedContent" and must equal the XML that
        // headerColumnsToXml produces for the same columns.
        QVERIFY(storeHeaderColumns(columns, QStringLiteral("logsViewHeaders")));
        const QString stored =
            QSettings().value(QStringLiteral("logsViewHeaders/encodedContent")).toString();
        QCOMPARE(stored, headerColumnsToXml(columns));
        clearHeaderColumns(columns);
    }
};

// The object is created without a parent and then reparented, so the caller's parent deletes it.
QObject *createHeaderColumnsTest(QObject *parent)
{
    auto *test = new HeaderColumnsTest;
    test->setParent(parent);
    return test;
}

#include "tst_headercolumns.moc"
