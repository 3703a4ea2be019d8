/*
 * Exercises rframework helpers through Qt Test: shownText cutting with an ellipsis and its byte
 * and QVariant forms, tokenizing, time formatting, Base64 round trips and refusals, folder
 * enumeration, reference counting and the library context registry. Each data-driven slot pairs a
 * _data function, which adds columns and named rows, with a slot that reads the current row
 * through QFETCH. Counted reports its destruction through a counter the test owns, so
 * referenceCounting can tell which Release deletes it. The slots share no state, and
 * libraryContext initializes and shuts down the library within itself.
 */
#include "TestProfile.h"

#include <rframework/CRObject.h>
#include <rframework/RBase64.h>
#include <rframework/RFileSystem.h>
#include <rframework/RFramework.h>
#include <rframework/RStringHelper.h>
#include <rframework/ShownText.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include <QtTest>

using namespace RFramework;

namespace {
// Raises the caller's counter in its destructor, so a test sees exactly when the last reference
// goes.
class Counted : public CRRefCountedObject
{
public:
    explicit Counted(int *destroyed) : m_destroyed(destroyed) {}
    ~Counted() override { ++*m_destroyed; }

private:
    // Points at a counter that must outlive the object; the test passes the address of a local.
    int *m_destroyed;
};
} // namespace

class tst_RFramework : public QObject
{
    Q_OBJECT
private slots:
    void tokenize_data();
    void tokenize();
    void formatTime_data();
    void formatTime();
    void shownText_data();
    void shownText();
    void base64RoundTrip();
    void base64RefusesGarbage_data();
    void base64RefusesGarbage();
    void enumerateFolder();
    void referenceCounting();
    void libraryContext();
};

void tst_RFramework::shownText_data()
{
    using RFramework::MostShownChars;
    // The ellipsis (U+2026) takes one of the MostShownChars places, so a cut keeps MostShownChars
    // - 1 characters before it.
    const QString ellipsis(QChar(0x2026));
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString fits(MostShownChars, QLatin1Char('a'));
    QTest::newRow("short") << QStringLiteral("render") << QStringLiteral("render");
    QTest::newRow("as long as a line shows") << fits << fits;
    // MostShownChars + 1 characters come back as MostShownChars - 1 of them plus the ellipsis,
    // exactly MostShownChars in all.
    QTest::newRow("one more") << fits + QLatin1Char('b') << fits.left(MostShownChars - 1) + ellipsis;
    QTest::newRow("a megabyte") << QString(900000, QLatin1Char('n'))
                                << QString(MostShownChars - 1, QLatin1Char('n')) + ellipsis;
    // A character outside the basic plane is never cut in two.
    const QString clef = QString::fromUtf8("\xf0\x9d\x84\x9e");
    // The pair sits at units MostShownChars - 2 and MostShownChars - 1. Keeping MostShownChars - 1
    // units would split it, so the expected text drops the whole pair and ends one unit short of
    // the limit.
    QString pairs = QString(MostShownChars - 2, QLatin1Char('a')) + clef + QString(10, QLatin1Char('a'));
    QTest::newRow("pair at the cut") << pairs << QString(MostShownChars - 2, QLatin1Char('a')) + ellipsis;
    QString wide;
    for (int i = 0; i < MostShownChars * 2; ++i)
        wide += clef;
    QTest::newRow("wide characters") << wide << wide.left(MostShownChars - 2) + ellipsis;
}

void tst_RFramework::shownText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(RFramework::shownText(text), shown);
    // The bound is checked on its own, apart from the expected text.
    QVERIFY(RFramework::shownText(text).size() <= RFramework::MostShownChars);
    // Bytes give what their text gives, decoding only their start.
    const QString fromBytes = RFramework::shownText(text.toUtf8());
    // Only a prefix of the bytes is decoded, so the cut may fall earlier; an ellipsis-ended prefix
    // of the expected text is accepted too, and a failure prints its first 40 characters.
    QVERIFY2(fromBytes == shown || (fromBytes.endsWith(QChar(0x2026)) && shown.startsWith(fromBytes.chopped(1))),
             qPrintable(fromBytes.left(40)));
    QCOMPARE(RFramework::shownValue(text).toString(), shown);
    QCOMPARE(RFramework::shownValue(42).toInt(), 42);
}

void tst_RFramework::tokenize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separators");
    QTest::addColumn<QStringList>("parts");
    // Empty parts are kept: "a\n" splits into "a" and "", and empty text gives one empty part
    // rather than none.
    QTest::newRow("trailing separator keeps empty part")
        << "a\n" << "\n" << QStringList{"a", ""};
    QTest::newRow("empty text") << "" << "\n" << QStringList{""};
    QTest::newRow("inner empties") << "1,,3" << "," << QStringList{"1", "", "3"};
    QTest::newRow("several separators") << "a b,c" << " ," << QStringList{"a", "b", "c"};
    QTest::newRow("non-ascii") << QString::fromUtf8("é\nß") << "\n"
                               << QStringList{QString::fromUtf8("é"), QString::fromUtf8("ß")};
}

void tst_RFramework::tokenize()
{
    QFETCH(QString, text);
    QFETCH(QString, separators);
    QFETCH(QStringList, parts);
    QCOMPARE(RStringHelper::TokenizeString(text, separators), parts);
    // The byte overload takes one separator character, so only single-separator rows run it, and
    // only the count of parts is compared.
    if (separators.size() == 1) {
        QList<QByteArray> raw = RStringHelper::TokenizeString(text.toUtf8(), separators.at(0).toLatin1());
        QCOMPARE(raw.size(), parts.size());
    }
}

void tst_RFramework::formatTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00:00";
    // 3*3600 + 61 = 10861 seconds is 03:01:01; fields are padded to two digits, and whole days go
    // before them as "2d ".
    QTest::newRow("hours") << qint64(3 * 3600 + 61) << "03:01:01";
    QTest::newRow("days") << qint64(2 * 86400 + 5) << "2d 00:00:05";
}

void tst_RFramework::formatTime()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(RStringHelper::FormatTime(seconds), text);
}

void tst_RFramework::base64RoundTrip()
{
    QByteArray data;
    // All 256 byte values, so every value passes through the encoder and back.
    for (int i = 0; i < 256; ++i)
        data.append(char(i));
    char *encoded = nullptr;
    // EncodeAlloc allocates the output and returns its length; both buffers go back through
    // DeleteBuffer at the end.
    const size_t length = RBase64::EncodeAlloc(data.constData(), size_t(data.size()), &encoded);
    QVERIFY(length > 0);
    unsigned char *decoded = nullptr;
    size_t decodedLength = 0;
    QVERIFY(RBase64::DecodeAlloc(encoded, length, &decoded, &decodedLength));
    QCOMPARE(QByteArray(reinterpret_cast<char *>(decoded), int(decodedLength)), data);
    RBase64::DeleteBuffer(encoded);
    RBase64::DeleteBuffer(decoded);
}

void tst_RFramework::base64RefusesGarbage_data()
{
    QTest::addColumn<QByteArray>("text");
    // Three characters is not a whole group of four, '$' is outside the alphabet, and '=' appears
    // before the end.
    QTest::newRow("bad length") << QByteArray("abc");
    QTest::newRow("bad character") << QByteArray("ab$d");
    QTest::newRow("padding inside") << QByteArray("a=bc");
}

void tst_RFramework::base64RefusesGarbage()
{
    QFETCH(QByteArray, text);
    QByteArray out;
    QVERIFY(!RBase64::Decode(text, &out));
    unsigned char *decoded = nullptr;
    size_t length = 0;
    QVERIFY(!RBase64::DecodeAlloc(text.constData(), size_t(text.size()), &decoded, &length));
    // A failed DecodeAlloc leaves the output pointer null, so there is nothing to free.
    QVERIFY(!decoded);
}

void tst_RFramework::enumerateFolder()
{
    QTemporaryDir dir;
    // Made as b then a, while the expected list is a, b, sub: enumeration must yield sorted names,
    // list the subfolder beside the files and give no "." or "..".
    for (const char *name : {"b.txt", "a.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    RDirectory directory(dir.path());
    QStringList seen;
    QString name;
    for (bool ok = RFileSystem::EnumDirFirstFile(directory, name); ok;
         ok = RFileSystem::EnumDirNextFile(directory, name))
        seen << name;
    RFileSystem::EnumDirClose(directory);
    QCOMPARE(seen, (QStringList{"a.txt", "b.txt", "sub"}));
    RDirectory missing(dir.filePath(QStringLiteral("nope")));
    QVERIFY(!RFileSystem::EnumDirFirstFile(missing, name));
}

void tst_RFramework::referenceCounting()
{
    int destroyed = 0;
    auto *object = new Counted(&destroyed);
    // A new object starts at one reference, so after Retain the count is 2.
    object->Retain();
    QCOMPARE(object->referenceCount(), 2);
    // Release returns true only when it deleted the object; here the count drops from 2 to 1.
    QVERIFY(!object->Release());
    {
        // retained adds a reference (2) and the copy another (3); leaving the scope releases both,
        // back to 1.
        CRRef<Counted> holder = CRRef<Counted>::retained(object);
        CRRef<Counted> copy = holder;
        QCOMPARE(object->referenceCount(), 3);
    }
    QCOMPARE(destroyed, 0);
    // The last Release, from 1, deletes the object and reports it.
    QVERIFY(object->Release());
    QCOMPARE(destroyed, 1);
}

void tst_RFramework::libraryContext()
{
    QVERIFY(InitializeLibrary(QCoreApplication::applicationFilePath()));
    int record = 0;
    SetLibraryContext(QStringLiteral("console"), &record);
    QCOMPARE(GetLibraryContext(QStringLiteral("console")), static_cast<void *>(&record));
    QString host;
    GetHostName(host);
    QVERIFY(!host.isEmpty());
    QVERIFY(!GetModuleBasePath().endsWith(QLatin1Char('/')));
    ShutdownLibrary();
    // After ShutdownLibrary the name no longer resolves to a context.
    QVERIFY(!GetLibraryContext(QStringLiteral("console")));
}

// The moc output included below is needed because this Q_OBJECT class is declared in the source
// file.
ROVANE_TEST_MAIN(tst_RFramework)
#include "tst_rframework.moc"
