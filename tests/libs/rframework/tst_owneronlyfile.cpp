// Files that may hold farm data are owner-only from the moment they exist:
// the file written, a QSaveFile's temporary before its first byte, a file
// written over that was wider, and files prepared for writers of their own.
#include "FileModes.h"
#include "TestProfile.h"

#include <rframework/OwnerOnlyFile.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class tst_OwnerOnlyFile : public QObject
{
    Q_OBJECT
private slots:
    void everyFileMadeIsOwnerOnly_data();
    void everyFileMadeIsOwnerOnly();
    void preparedFiles();
    void foldersAndTheMaskLeftAsFound();
    void templatesWritableByTheirOwnerOnly_data();
    void templatesWritableByTheirOwnerOnly();
};

// Rows pair the kind of writer with a mode set on a file made beforehand; 0644, 0755 and 0664
// check that group and other bits are dropped while owner bits, execute included, are kept.
void tst_OwnerOnlyFile::everyFileMadeIsOwnerOnly_data()
{
    QTest::addColumn<bool>("saveFile");
    QTest::addColumn<int>("existingMode"); // -1: no file yet
    QTest::newRow("save file, new") << true << -1;
    QTest::newRow("save file over a readable one") << true << 0644;
    QTest::newRow("save file over an executable one") << true << 0755;
    QTest::newRow("plain file, new") << false << -1;
    QTest::newRow("plain file truncating a readable one") << false << 0664;
}

void tst_OwnerOnlyFile::everyFileMadeIsOwnerOnly()
{
    QFETCH(bool, saveFile);
    QFETCH(int, existingMode);
    // With openMask alive the test expects a zero creation mask, as preparedFiles shows when a
    // plain QFile comes out 0666.
    const OpenMask openMask;
    QTemporaryDir dir;
    const QString path = dir.filePath("queue.xml");
    // The old file is written first and then set with chmod, so its mode is exactly the row's,
    // whatever the creation mask.
    if (existingMode >= 0) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(existingMode)) == 0);
    }
    // An existing file must keep only its owner bits, e.g. 0755 & 0700 = 0700 and 0664 & 0700 =
    // 0600; a new file must come out 0600.
    const mode_t expected = existingMode >= 0 ? mode_t(existingMode) & 0700 : 0600;

    std::unique_ptr<QFileDevice> file;
    if (saveFile)
        file = std::make_unique<QSaveFile>(path);
    else
        file = std::make_unique<QFile>(path);
    // Opening through the helper rather than open() is what the test checks. For a QSaveFile the
    // handle is its temporary, which is why every entry in the folder is checked as well as the
    // handle.
    QVERIFY(RFramework::openOwnerOnly(*file, QIODevice::WriteOnly));
    // Before the first byte, the file open for writing (a save file's
    // temporary, named or not) and every file in the folder are owner-only.
    struct stat open;
    QVERIFY(::fstat(file->handle(), &open) == 0);
    QCOMPARE(open.st_mode & 077, mode_t(0));
    // QDir::Hidden brings in dot-named entries, so a temporary named that way is checked too.
    const QStringList entries = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries)
        QCOMPARE(modeOf(dir.filePath(entry)) & 077, mode_t(0));
    QCOMPARE(file->write("node log"), qint64(8));
    if (saveFile)
        QVERIFY(static_cast<QSaveFile *>(file.get())->commit());
    else
        file->close();
    // The mode and the content are read only after commit() or close(), once the data is at path.
    QCOMPARE(modeOf(path), expected);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), QByteArray("node log"));
}

// prepareOwnerOnly must create an empty 0600 file when none exists, narrow an existing one to 0600
// without touching its content, and fail when the parent folders are missing.
void tst_OwnerOnlyFile::preparedFiles()
{
    const OpenMask openMask;
    QTemporaryDir dir;
    const QString fresh = dir.filePath("Console.conf");
    QVERIFY(RFramework::prepareOwnerOnly(fresh));
    QCOMPARE(modeOf(fresh), mode_t(0600));
    QCOMPARE(QFileInfo(fresh).size(), qint64(0));
    // QSettings rewrites it keeping that mode.
    {
        QSettings settings(fresh, QSettings::IniFormat);
        settings.setValue("Connection/address", "10.0.0.1");
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    QCOMPARE(modeOf(fresh), mode_t(0600));
    QVERIFY(QFileInfo(fresh).size() > 0);

    // An existing file keeps its content and loses its group and other bits.
    const QString existing = dir.filePath("stats.pdf");
    {
        QFile file(existing);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("%PDF") == 4);
    }
    // 0666 shows the creation mask is zero here, so the later 0600 comes from the helper alone.
    QCOMPARE(modeOf(existing), mode_t(0666));
    QVERIFY(RFramework::prepareOwnerOnly(existing));
    QCOMPARE(modeOf(existing), mode_t(0600));
    QCOMPARE(QFileInfo(existing).size(), qint64(4));

    QVERIFY(!RFramework::prepareOwnerOnly(dir.filePath("missing/folder/file")));
}

void tst_OwnerOnlyFile::foldersAndTheMaskLeftAsFound()
{
    const OpenMask openMask;
    QTemporaryDir dir;
    // Both levels of the path are created, and each is checked for 0700.
    QVERIFY(RFramework::makeOwnerOnlyPath(dir.filePath("profile/templates")));
    QCOMPARE(modeOf(dir.filePath("profile")), mode_t(0700));
    QCOMPARE(modeOf(dir.filePath("profile/templates")), mode_t(0700));
    // The process's own mask is back once done.
    const mode_t now = ::umask(0);
    QCOMPARE(now, mode_t(0));

    // Under a zero mask mkpath gives 0777, so narrowToOwner has group and other bits to drop.
    QVERIFY(QDir().mkpath(dir.filePath("shared")));
    QCOMPARE(modeOf(dir.filePath("shared")), mode_t(0777));
    QVERIFY(RFramework::narrowToOwner(dir.filePath("shared")));
    QCOMPARE(modeOf(dir.filePath("shared")), mode_t(0700));
}

// A mask of 0 or 002 must still yield 0644 files and 0755 folders, so only the owner writes; 077
// already removes more and is kept, giving 0600 and 0700.
void tst_OwnerOnlyFile::templatesWritableByTheirOwnerOnly_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("existingMode"); // -1: no file yet
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::newRow("open mask, new") << 0 << -1 << 0644 << 0755;
    QTest::newRow("open mask, over a file all may write") << 0 << 0666 << 0644 << 0755;
    QTest::newRow("group mask, new") << 002 << -1 << 0644 << 0755;
    QTest::newRow("a stricter mask stays") << 077 << -1 << 0600 << 0700;
}

// Templates are run by the console: readable by others, changed by their
// owner alone, whatever the creation mask.
void tst_OwnerOnlyFile::templatesWritableByTheirOwnerOnly()
{
    QFETCH(int, mask);
    QFETCH(int, existingMode);
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QTemporaryDir dir;
    // Results are kept in made and written rather than checked at once: a failing QVERIFY returns
    // from the slot, which would leave the row's mask in force for later tests.
    const mode_t previous = ::umask(mode_t(mask));
    // The .unused folder makes makeOwnerWritablePath create two levels, and both are checked for
    // folderMode.
    const QString folder = dir.filePath("templates/.unused");
    const bool made = RFramework::makeOwnerWritablePath(folder);
    const QString path = dir.filePath("templates/shot.py");
    if (existingMode >= 0) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        old.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(existingMode)) == 0);
    }
    QSaveFile file(path);
    const bool opened = RFramework::openOwnerWritable(file, QIODevice::WriteOnly);
    const bool written = opened && file.write("import os\n") == 10 && file.commit();
    // umask's return value here checks that the helpers left the row's mask as it was set.
    QCOMPARE(::umask(previous), mode_t(mask));
    QVERIFY(made);
    QVERIFY(written);
    QCOMPARE(modeOf(dir.filePath("templates")), mode_t(folderMode));
    QCOMPARE(modeOf(folder), mode_t(folderMode));
    QCOMPARE(modeOf(path), mode_t(fileMode));
    QVERIFY(!RFramework::othersMayWrite(path));
    // A path that does not exist is also reported as not writable by others.
    QVERIFY(!RFramework::othersMayWrite(dir.filePath("missing")));
}

ROVANE_TEST_MAIN(tst_OwnerOnlyFile)
#include "tst_owneronlyfile.moc"
