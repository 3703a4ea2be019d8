// The services' configuration files: what is not changed is written back
// as it was read, new keys land in their section, files are written whole
// and owner-only, and a file that could not be read is never written over.
#include <rframework/CRConfigManager.h>

#include "TestProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using RFramework::CRConfigManager;

namespace {
// An empty array comes back when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the open succeeds and every byte is written; a short write gives false.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

// Each slot drives CRConfigManager through load, setValue and save, or through LoadConfigFile and
// SaveConfigFile, and compares exact bytes from disk or from text().
class tst_RConfigManager : public QObject
{
    Q_OBJECT
private slots:
    void roundTripKeepsEverything_data();
    void roundTripKeepsEverything();
    void setValuePlacesKeys_data();
    void setValuePlacesKeys();
    void refusedNamesAndValues();
    void latin1FileBecomesUtf8();
    void savesOwnerOnlyAndWhole();
    void failedSaves();
};

// Each row holds something a rewrite could lose: a comment, a blank line, spaces around = and the
// value, a line without =, a value with a second =, CRLF endings, a UTF-8 byte order mark, and a
// last line with no break.
void tst_RConfigManager::roundTripKeepsEverything_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("comments and unknown keys")
        << QByteArray("# top\n\n[Network]\n  dispatcher = 10.0.0.1 \n; note\nodd line\n[X]\nk=v=w\n");
    QTest::newRow("crlf") << QByteArray("[Network]\r\ndispatcher=a\r\n");
    QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF[Network]\ndispatcher=ü\n");
    QTest::newRow("no final line break") << QByteArray("[Network]\ndispatcher=a");
}

void tst_RConfigManager::roundTripKeepsEverything()
{
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    const QString path = dir.filePath("fh.conf");
    QVERIFY(writeFile(path, text));
    CRConfigManager config;
    QVERIFY(RFramework::LoadConfigFile(config, path));
    QVERIFY(RFramework::SaveConfigFile(config, path));
    // The only change allowed is a final line break, e.g. "dispatcher=a" comes back as
    // "dispatcher=a\n".
    QByteArray expected = text;
    if (!expected.endsWith('\n'))
        expected += '\n';
    QCOMPARE(readFile(path), expected);
}

// An existing key keeps its case, indentation and spacing while its value and trailing comment are
// replaced; a new key goes after the last entry of the section's last block, ahead of the blank
// lines and comments that follow; a new section is added after a blank line, with none in an empty
// file.
void tst_RConfigManager::setValuePlacesKeys_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("existing key keeps its spelling") << QByteArray("[network]\n  Dispatcher =  old # x\n") << "Network"
                                                     << "dispatcher" << QByteArray("[network]\n  Dispatcher =  new\n");
    QTest::newRow("new key after the section's last entry")
        << QByteArray("[Network]\na=1\n\n# Logs\n[Logs]\nb=2\n") << "Network" << "dispatcher"
        << QByteArray("[Network]\na=1\ndispatcher=new\n\n# Logs\n[Logs]\nb=2\n");
    QTest::newRow("section seen twice: its last block")
        << QByteArray("[Network]\na=1\n[Logs]\n[Network]\nb=2\n") << "Network" << "c"
        << QByteArray("[Network]\na=1\n[Logs]\n[Network]\nb=2\nc=new\n");
    QTest::newRow("new section") << QByteArray("# only a comment\n") << "Database" << "password"
                                 << QByteArray("# only a comment\n\n[Database]\npassword=new\n");
    QTest::newRow("empty file") << QByteArray() << "Database" << "password" << QByteArray("[Database]\npassword=new\n");
}

void tst_RConfigManager::setValuePlacesKeys()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath("x.conf");
    QVERIFY(writeFile(path, before));
    CRConfigManager config;
    QVERIFY(config.load(path));
    QVERIFY(config.setValue(section, key, QStringLiteral("new")));
    // The lookup with upper-cased names must still find the value, so section and key lookups
    // ignore case, as the [network] row also shows.
    QCOMPARE(config.value(section.toUpper(), key.toUpper()), QStringLiteral("new"));
    QCOMPARE(config.text(), after);
}

// Refused here are a value with line breaks, a key with =, a section with ] and an empty section;
// afterwards text() is empty and value() gives the default.
void tst_RConfigManager::refusedNamesAndValues()
{
    CRConfigManager config;
    QVERIFY(!config.setValue(QStringLiteral("Network"), QStringLiteral("a"), QStringLiteral("1\n[Evil]\nx=1")));
    QVERIFY(!config.setValue(QStringLiteral("Network"), QStringLiteral("a=b"), QStringLiteral("1")));
    QVERIFY(!config.setValue(QStringLiteral("Net]work"), QStringLiteral("a"), QStringLiteral("1")));
    QVERIFY(!config.setValue(QString(), QStringLiteral("a"), QStringLiteral("1")));
    QVERIFY(config.text().isEmpty());
    QCOMPARE(config.value(QStringLiteral("Network"), QStringLiteral("a"), QStringLiteral("default")),
             QStringLiteral("default"));
}

void tst_RConfigManager::latin1FileBecomesUtf8()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.conf");
    // The lone byte \xe9 is not valid UTF-8, so load must read this file as Latin-1 for é to
    // appear; save writes it back as UTF-8, the bytes \xc3\xa9.
    QVERIFY(writeFile(path, "[Logs]\nactivity_logs_folder=C:\\Rend\xe9r\n"));
    CRConfigManager config;
    QVERIFY(config.load(path));
    QCOMPARE(config.value(QStringLiteral("Logs"), QStringLiteral("activity_logs_folder")), QStringLiteral("C:\\Rendér"));
    QVERIFY(config.save(path));
    QCOMPARE(readFile(path), QByteArray("[Logs]\nactivity_logs_folder=C:\\Rend\xc3\xa9r\n"));
}

void tst_RConfigManager::savesOwnerOnlyAndWhole()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dispatcher.conf");
    QVERIFY(writeFile(path, "[Database]\npassword=old\n"));
    // Group and others are given read before the save, so the check below shows save drops those
    // bits rather than keeping the old file's mode.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ReadOther);
    CRConfigManager config;
    QVERIFY(config.load(path));
    QVERIFY(config.setValue(QStringLiteral("Database"), QStringLiteral("password"), QStringLiteral("s3cret")));
    QVERIFY(config.save(path));
    const QFileDevice::Permissions permissions = QFileInfo(path).permissions();
    QVERIFY(!(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                             | QFileDevice::WriteOther)));
    QCOMPARE(readFile(path), QByteArray("[Database]\npassword=s3cret\n"));
    // Written through a temporary file that is renamed: nothing else is left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"dispatcher.conf"});
}

void tst_RConfigManager::failedSaves()
{
    QTemporaryDir dir;
    CRConfigManager config;
    QVERIFY(config.load(dir.filePath("missing.conf"))); // a missing file is an empty one
    QVERIFY(config.setValue(QStringLiteral("Network"), QStringLiteral("a"), QStringLiteral("1")));
    // Saving into a folder that does not exist fails and leaves a message in errorString().
    QVERIFY(!config.save(dir.filePath("no/such/folder/x.conf")));
    QVERIFY(!config.errorString().isEmpty());

    // A file that exists but cannot be read is not written over.
    const QString unreadable = dir.filePath("unreadable.conf");
    // A folder sits at the file's path: it exists but cannot be read as a file, so load fails and
    // isLoaded() is false.
    QVERIFY(QDir().mkpath(unreadable));
    QVERIFY(!config.load(unreadable));
    QVERIFY(!config.isLoaded());
    // setValue still works after the failed load; only a save to the path that could not be read
    // is refused, and the folder is left in place.
    QVERIFY(config.setValue(QStringLiteral("Network"), QStringLiteral("a"), QStringLiteral("1")));
    QVERIFY(!config.save(unreadable));
    QVERIFY(config.errorString().contains(QStringLiteral("could not be read")));
    QVERIFY(QFileInfo(unreadable).isDir());
    // Another target is fine.
    QVERIFY(config.save(dir.filePath("other.conf")));
}

ROVANE_TEST_MAIN(tst_RConfigManager)

#include "tst_rconfigmanager.moc"
