// The login folders that older consoles left in the temporary folder when
// they were killed while net or the remote shell ran: swept only in the
// shape those consoles made them and only while no such console runs.
#include <TestProfile.h>
#include <rservice/LeftLogins.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <unistd.h>

using namespace RService;

namespace {
const QString ApplicationName = QStringLiteral("Console");
// Longer than the 15 bytes the system keeps of a process name.
const QString ProgramName = QStringLiteral("stale-console-of-an-old-build");
const QByteArray Secret("s3cret-left-behind");
// The id of the system's "nobody".
constexpr uid_t NobodyId = 65534;

QFileDevice::Permissions permissionsOf(int mode)
{
    QFileDevice::Permissions permissions;
    const QFileDevice::Permission bits[] = {QFileDevice::ExeOther, QFileDevice::WriteOther, QFileDevice::ReadOther,
                                            QFileDevice::ExeGroup, QFileDevice::WriteGroup, QFileDevice::ReadGroup,
                                            QFileDevice::ExeOwner, QFileDevice::WriteOwner, QFileDevice::ReadOwner};
    for (int bit = 0; bit < 9; ++bit) {
        if (mode & (1 << bit))
            permissions |= bits[bit];
    }
    if (permissions & QFileDevice::ReadOwner)
        permissions |= QFileDevice::ReadUser;
    if (permissions & QFileDevice::WriteOwner)
        permissions |= QFileDevice::WriteUser;
    if (permissions & QFileDevice::ExeOwner)
        permissions |= QFileDevice::ExeUser;
    return permissions;
}

bool writeSecret(const QString &path, int mode)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(Secret) == Secret.size()
           && file.setPermissions(permissionsOf(mode));
}

QStringList filesHoldingSecret(const QString &folder)
{
    QStringList found;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(Secret))
            found << file.fileName();
    }
    return found;
}
} // namespace

class tst_LeftLogins : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void sweepsOnlyLeftLogins_data();
    void sweepsOnlyLeftLogins();
    void keptWhileAnOlderConsoleRuns();
    void folderSwappedDuringTheSweep_data();
    void folderSwappedDuringTheSweep();

private:
    // A folder as an older console left it: its login file holds Secret.
    QString leftFolder(const QString &name = QStringLiteral("Console-a1B2c3"));

    std::unique_ptr<QTemporaryDir> m_temporary;
    std::unique_ptr<QTemporaryDir> m_elsewhere;
};

void tst_LeftLogins::init()
{
    m_temporary = std::make_unique<QTemporaryDir>();
    m_elsewhere = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid() && m_elsewhere->isValid());
}

QString tst_LeftLogins::leftFolder(const QString &name)
{
    const QString folder = m_temporary->filePath(name);
    if (!QDir().mkdir(folder) || !QFile::setPermissions(folder, permissionsOf(0700))
        || !writeSecret(QDir(folder).filePath(QStringLiteral("password")), 0600))
        return QString();
    return folder;
}

void tst_LeftLogins::sweepsOnlyLeftLogins_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("fileMode");
    // "folder link" / "file link": the folder, or its only file, is a link
    // to one elsewhere; "folder owner" / "file owner": it is another user's.
    QTest::addColumn<QString>("twist");
    QTest::addColumn<bool>("swept");
    const QStringList password{QStringLiteral("password")};
    QTest::newRow("remote shell's password") << "Console-a1B2c3" << 0700 << password << 0600 << "" << true;
    QTest::newRow("net's login") << "Console-Zz9yX0" << 0700 << QStringList{"login"} << 0600 << "" << true;
    QTest::newRow("another program's folder") << "Warden-a1B2c3" << 0700 << password << 0600 << "" << false;
    QTest::newRow("longer name") << "Console-a1B2c3d" << 0700 << password << 0600 << "" << false;
    QTest::newRow("name with a dot") << "Console-a1B.c3" << 0700 << password << 0600 << "" << false;
    QTest::newRow("another file") << "Console-a1B2c3" << 0700 << QStringList{"notes"} << 0600 << "" << false;
    QTest::newRow("one more file") << "Console-a1B2c3" << 0700 << QStringList{"password", "session"} << 0600 << ""
                                   << false;
    QTest::newRow("empty folder") << "Console-a1B2c3" << 0700 << QStringList() << 0600 << "" << false;
    QTest::newRow("folder others may enter") << "Console-a1B2c3" << 0755 << password << 0600 << "" << false;
    QTest::newRow("file others may read") << "Console-a1B2c3" << 0700 << password << 0644 << "" << false;
    QTest::newRow("folder is a link") << "Console-a1B2c3" << 0700 << password << 0600 << "folder link" << false;
    QTest::newRow("file is a link") << "Console-a1B2c3" << 0700 << password << 0600 << "file link" << false;
    QTest::newRow("another user's folder") << "Console-a1B2c3" << 0700 << password << 0600 << "folder owner"
                                           << false;
    QTest::newRow("another user's file") << "Console-a1B2c3" << 0700 << password << 0600 << "file owner" << false;
}

void tst_LeftLogins::sweepsOnlyLeftLogins()
{
    QFETCH(QString, name);
    QFETCH(int, folderMode);
    QFETCH(QStringList, files);
    QFETCH(int, fileMode);
    QFETCH(QString, twist);
    if (twist.endsWith(QLatin1String("owner")) && ::geteuid() != 0)
        QSKIP("Only root can give a file to another user.");
    QFETCH(bool, swept);
    const QString folder = m_temporary->filePath(name);
    const QString made = twist == QLatin1String("folder link") ? m_elsewhere->filePath(QStringLiteral("made")) : folder;
    QVERIFY(QDir().mkdir(made));
    for (const QString &file : files) {
        const QString path = QDir(made).filePath(file);
        if (twist == QLatin1String("file link")) {
            const QString target = m_elsewhere->filePath(file);
            QVERIFY(writeSecret(target, fileMode));
            QVERIFY(QFile::link(target, path));
        } else {
            QVERIFY(writeSecret(path, fileMode));
            if (twist == QLatin1String("file owner"))
                QCOMPARE(::chown(QFile::encodeName(path).constData(), NobodyId, NobodyId), 0);
        }
    }
    QVERIFY(QFile::setPermissions(made, permissionsOf(folderMode)));
    if (twist == QLatin1String("folder link"))
        QVERIFY(QFile::link(made, folder));
    if (twist == QLatin1String("folder owner"))
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), NobodyId, NobodyId), 0);
    const int secrets = filesHoldingSecret(m_temporary->path()).size() + filesHoldingSecret(m_elsewhere->path()).size();

    const QStringList removed = sweepLeftLoginFolders(m_temporary->path(), ApplicationName, ProgramName);
    QCOMPARE(removed, swept ? QStringList{folder} : QStringList());
    if (swept) {
        QVERIFY(QDir(m_temporary->path())
                    .isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    } else {
        // What is not a left login is left whole.
        QVERIFY(QFileInfo(folder).exists() || QFileInfo(folder).isSymLink());
        QCOMPARE(filesHoldingSecret(m_temporary->path()).size() + filesHoldingSecret(m_elsewhere->path()).size(),
                 secrets);
    }
}

// An older console killed (-9) while its program ran leaves its folder; the
// next start sweeps it, but not while another such console still runs,
// which may be reading its own.
void tst_LeftLogins::keptWhileAnOlderConsoleRuns()
{
    const QString left = leftFolder();
    QVERIFY(!left.isEmpty());
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    QVERIFY(!sleep.isEmpty());
    const QString standIn = m_elsewhere->filePath(ProgramName);
    QVERIFY(QFile::link(sleep, standIn));
    QProcess console;
    console.start(standIn, {QStringLiteral("300")});
    QVERIFY(console.waitForStarted(30000));
    QFile comm(QStringLiteral("/proc/%1/comm").arg(console.processId()));
    QVERIFY(comm.open(QIODevice::ReadOnly));
    QCOMPARE(comm.readAll().trimmed(), ProgramName.toUtf8().left(15));

    QCOMPARE(sweepLeftLoginFolders(m_temporary->path(), ApplicationName, ProgramName), QStringList());
    QCOMPARE(filesHoldingSecret(m_temporary->path()).size(), 1);

    console.kill();
    QVERIFY(console.waitForFinished(30000));
    QCOMPARE(sweepLeftLoginFolders(m_temporary->path(), ApplicationName, ProgramName), QStringList{left});
    QCOMPARE(filesHoldingSecret(m_temporary->path()), QStringList());
    QVERIFY(!QFileInfo::exists(left));
}

void tst_LeftLogins::folderSwappedDuringTheSweep_data()
{
    QTest::addColumn<QString>("swap"); // what takes the left folder's name
    QTest::newRow("a link to a folder of the user's") << "link";
    QTest::newRow("a folder of the user's") << "folder";
}

// In a temporary folder others may write without the sticky bit, another
// user can rename a left folder of the user's once the sweep has judged it
// and put something else under its name: a link to, or a folder moved from
// elsewhere of, the user's holding one owner-only "password" file of
// theirs. The sweep removes only what it judged, never what now has the
// name.
void tst_LeftLogins::folderSwappedDuringTheSweep()
{
    QFETCH(QString, swap);
    const QString left = leftFolder();
    QVERIFY(!left.isEmpty());
    const QString mine = m_elsewhere->filePath(QStringLiteral("mine"));
    QVERIFY(QDir().mkdir(mine) && QFile::setPermissions(mine, permissionsOf(0700)));
    const QString kept = QDir(mine).filePath(QStringLiteral("password"));
    QVERIFY(writeSecret(kept, 0600));

    const QString moved = m_temporary->filePath(QStringLiteral("moved-away"));
    bool swapped = false;
    const QStringList removed = sweepLeftLoginFolders(m_temporary->path(), ApplicationName, [&] {
        // Asked once the folders were listed and before any is removed.
        swapped = QFile::rename(left, moved)
                  && (swap == QLatin1String("link") ? QFile::link(mine, left) : QFile::rename(mine, left));
        return false;
    });
    QVERIFY(swapped);

    const QString nowMine = swap == QLatin1String("link") ? kept : QDir(left).filePath(QStringLiteral("password"));
    QVERIFY2(QFile::exists(nowMine), "the user's own file was removed");
    QCOMPARE(filesHoldingSecret(swap == QLatin1String("link") ? mine : left), QStringList{nowMine});
    QCOMPARE(removed, QStringList());
    // The login file judged left is gone all the same, from where it was moved.
    QCOMPARE(filesHoldingSecret(moved), QStringList());
}

ROVANE_TEST_MAIN(tst_LeftLogins)
#include "tst_leftlogins.moc"
