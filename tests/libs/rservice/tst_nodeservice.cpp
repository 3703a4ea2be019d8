// The farmhand service of remote nodes: the remote shell's argument list
// and replies against a fake remote-shell program that records what it was
// given, the service manager path driven by the scripted manager, and the
// pool of status queries.
#include <ProcessProbe.h>
#include <TestProfile.h>
#include <rservice/NodeServiceControl.h>
#include <rservice/ScriptedServiceManager.h>
#include <rservice/ServiceQueries.h>
#include <rservice/ServiceRequestThread.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "RecordingProgress.h"

#include <csignal>

using namespace RService;
namespace Status = NodeServiceStatus;

// Registering State and Error with the meta-type system lets QTest::addColumn take them as column
// types in the manager data tables below.
Q_DECLARE_METATYPE(RService::State)
Q_DECLARE_METATYPE(RService::Error)

namespace {
// Records its arguments in brackets, one run a line, in "calls"; for a file
// it was handed by descriptor, also the file's mode and content (only
// those: the farmhand's script may well exist on the machine running the
// test, and its lines are not the shell's arguments); counts the
// runs going at once in "concurrency"; sleeps for the seconds in "sleep";
// prints "reply.<verb>" (the verb is its last argument).
const char kFakeRemoteShell[] = R"SH(#!/bin/sh
dir="$FAKE_SHELL_DIR"
line=""
for a in "$@"; do
  line="$line[$a]"
  case "$a" in /dev/fd/*) line="$line{$(stat -L -c %a "$a"):$(cat "$a")}" ;; esac
done
echo "$line" >> "$dir/calls"
mkdir -p "$dir/running"
touch "$dir/running/$$"
ls "$dir/running" | wc -l >> "$dir/concurrency"
# A second at a time: a shell killed meanwhile leaves no sleep behind
# for longer, holding the test's pipes and descriptors.
if [ -f "$dir/sleep" ]; then
  left=$(cat "$dir/sleep")
  while [ "$left" -gt 0 ]; do sleep 1; left=$((left - 1)); done
fi
ls "$dir/running" | wc -l >> "$dir/concurrency"
rm -f "$dir/running/$$"
for verb; do :; done
if [ -f "$dir/reply.$verb" ]; then cat "$dir/reply.$verb"; fi
exit 0
)SH";

// Records the content of the password file it is given by "-pwfile" in
// "password.read" and its process id in "pid", then waits as a shell that
// does not answer.
const char kLingeringShell[] = R"SH(#!/bin/sh
dir="$FAKE_SHELL_DIR"
cat "$2" > "$dir/password.read"
echo $$ > "$dir/pid.new" && mv "$dir/pid.new" "$dir/pid"
exec sleep 300
)SH";

using ProcessProbe::isRunning;
using ProcessProbe::readAll;

// The files under `folder`, at any depth, that hold `secret`.
QStringList filesHolding(const QString &folder, const QByteArray &secret)
{
    QStringList found;
    // Hidden and system entries are included so that a password file whose name begins with a dot,
    // at any depth, is still found.
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The whole content is searched, so a secret inside a longer file still counts.
        if (readAll(path).contains(secret))
            found << path;
    }
    // An empty list means no file under the folder holds the secret.
    return found;
}

// A template of the kind other remote shells take, with the password on
// the command line.
const QString PasswordTemplate = QStringLiteral("-batch -ssh -l %USER% -pw %PASSWORD% %IP% %CMD%");

// Five-second limits for starting and querying and 100 ms slices keep the tests that reach a limit
// short; holdMs 0 adds no pause after a success.
ServiceTiming quickTiming()
{
    // Each test that needs a hold or a longer wait copies this and changes only that field.
    ServiceTiming timing;
    timing.startMs = 5000;
    timing.queryMs = 5000;
    timing.sliceMs = 100;
    timing.holdMs = 0;
    return timing;
}

// Hands the test's scripted manager to the code, which owns what it gets.
class BorrowedManager : public ServiceManager
{
public:
    // Only a plain pointer is kept, so destroying the wrapper the code owns never destroys the
    // test's scripted manager; that manager must outlive every wrapper handed out.
    explicit BorrowedManager(ServiceManager *manager) : m(manager) {}
    // Every override forwards unchanged, so the failures and state sequences scripted on the
    // manager reach the code as they are.
    bool isAvailable() const override { return m->isAvailable(); }
    QString unavailableReason() const override { return m->unavailableReason(); }
    Result query(const QString &s) const override { return m->query(s); }
    Result start(const QString &s) const override { return m->start(s); }
    Result stop(const QString &s) const override { return m->stop(s); }
    Result create(const ServiceDefinition &d) const override { return m->create(d); }
    Result remove(const QString &s) const override { return m->remove(s); }
    Result queryDefinition(const QString &s, ServiceDefinition *d) const override
    {
        // The definition is filled through the caller's pointer, exactly as the wrapped manager
        // fills it.
        return m->queryDefinition(s, d);
    }

private:
    // Not owned: the test function's local ScriptedServiceManager.
    ServiceManager *m;
};
} // namespace

// The fake shell is written once per test case into m_bin, while m_dir is renewed before each test
// function, so its calls, replies, sleeps and process records start empty every time.
class tst_NodeService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void argumentList_data();
    void argumentList();
    void shellRunRecordsArguments();
    void passwordGoesThroughPrivateFile();
    void killedConsoleLeavesNoPassword();
    void queryReplies_data();
    void queryReplies();
    void startStopReplies_data();
    void startStopReplies();
    void missingProgram();
    void failingShellSaysWhy_data();
    void failingShellSaysWhy();
    void cancelWhileRunning();
    void requestOnItsThread_data();
    void requestOnItsThread();
    void managerSequences_data();
    void managerSequences();
    void managerQueries_data();
    void managerQueries();
    void atMostFiveQueriesAtOnce();
    void stopAllEndsRunningQueries();

private:
    // The default template passes only the address and the command, which is why most recorded
    // calls read "[address][script][verb]".
    RemoteShellSettings shell(const QString &argumentTemplate = QStringLiteral("%IP% %CMD%")) const;
    // Files written here are read by the fake shell: "reply.<verb>" is what it prints and "sleep"
    // is how many seconds it waits.
    void writeFile(const QString &name, const QByteArray &content);
    // One entry per run of a fake shell, with its arguments in brackets.
    QStringList calls() const;
    // The fake remote shells started and not yet ended, by process id.
    QStringList runningShells() const;

    // Lives for the whole test case and holds the shell programs; the "ssh" link made in it is
    // kept between test functions.
    QTemporaryDir m_bin;
    // Replaced in init(), which deletes the previous test's folder along with everything the
    // shells recorded there.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_NodeService::initTestCase()
{
    // Without a valid folder, no fake shell can be written and every shell test would fail for a
    // reason unrelated to the code.
    QVERIFY(m_bin.isValid());
    QFile fake(m_bin.filePath(QStringLiteral("remote-shell")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write(kFakeRemoteShell);
    fake.close();
    // Owner-only read, write and execute is enough for the code to start the script directly by
    // its path.
    fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void tst_NodeService::init()
{
    // Assigning a new folder destroys the old one, so nothing recorded by a previous test is read
    // again.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The fake shells find their folder through this variable, which the processes started later
    // get from the test's environment.
    qputenv("FAKE_SHELL_DIR", QFile::encodeName(m_dir->path()));
}

RemoteShellSettings tst_NodeService::shell(const QString &argumentTemplate) const
{
    // Login "root" and no password: a test that needs a password or another login sets it on the
    // returned copy.
    RemoteShellSettings settings;
    // The program is the fake shell written in initTestCase().
    settings.program = m_bin.filePath(QStringLiteral("remote-shell"));
    settings.argumentTemplate = argumentTemplate;
    settings.login = QStringLiteral("root");
    return settings;
}

void tst_NodeService::writeFile(const QString &name, const QByteArray &content)
{
    // Names are relative to the current test's folder.
    QFile file(m_dir->filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is closed when it goes out of scope, so the content is complete before any shell
    // reads it.
    file.write(content);
}

QStringList tst_NodeService::calls() const
{
    // A missing "calls" file means no shell ran, which gives an empty list.
    QFile file(m_dir->filePath(QStringLiteral("calls")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Empty parts are skipped, so the trailing newline of the last run adds no empty entry.
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList tst_NodeService::runningShells() const
{
    // Each fake shell touches a file named by its process id and removes it when done; a shell
    // killed before that leaves its file behind.
    QStringList running;
    // The /proc check drops the files left by shells that have already died, so only live shells
    // are counted.
    for (const QString &pid : QDir(m_dir->filePath(QStringLiteral("running"))).entryList(QDir::Files))
        if (QFile::exists(QStringLiteral("/proc/") + pid))
            running << pid;
    // Process ids are returned as the file names, in directory order.
    return running;
}

void tst_NodeService::argumentList_data()
{
    QTest::addColumn<QString>("argumentTemplate");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("expected"); // empty: refused
    // Wherever the template has %CMD% the script is put in, and the verb always follows as the
    // last argument.
    const QString script = linuxFarmhandScript();
    // The default template has no %PASSWORD% or %PASSWORDFILE%, so a kept password changes nothing
    // on the command line.
    QTest::newRow("out of the box, with a password kept") << DefaultRemoteShellArguments << "root" << "secret"
        << "127.0.0.9"
        << QStringList{"-o", "BatchMode=yes", "-o", "ConnectTimeout=20", "-l", "root", "127.0.0.9", script,
                       "svcstatus"};
    // With no password the %PASSWORD% placeholder becomes an empty argument that stays in the
    // list, not a dropped one.
    QTest::newRow("password template, no password") << PasswordTemplate << "root" << QString() << "127.0.0.9"
        << QStringList{"-batch", "-ssh", "-l", "root", "-pw", "", "127.0.0.9", script, "svcstatus"};
    // Only the first %USER% is filled; the second one stays literal, and with no %CMD% the script
    // is dropped but the verb is still last.
    QTest::newRow("user twice: first only") << "%USER% %USER% %IP%" << "root" << QString() << "10.0.0.2"
        << QStringList{"root", "%USER%", "10.0.0.2", "svcstatus"};
    // Placeholders are matched only as whole arguments, so "-l%USER%" is passed unchanged.
    QTest::newRow("joined placeholder stays") << "-l%USER% %IP% %CMD%" << "root" << QString() << "10.0.0.2"
        << QStringList{"-l%USER%", "10.0.0.2", script, "svcstatus"};
    QTest::newRow("no %CMD%: verb still last") << "-l %USER% %IP%" << "root" << QString() << "10.0.0.2"
        << QStringList{"-l", "root", "10.0.0.2", "svcstatus"};
    // Runs of blanks split the template, and blanks at either end add no empty argument.
    QTest::newRow("extra spaces dropped") << "  %IP%   %CMD% " << "root" << QString() << "::1"
        << QStringList{"::1", script, "svcstatus"};
    // %PASSWORDFILE% takes the path given to remoteShellArguments, here "/private/password".
    QTest::newRow("password file") << "-pwfile %PASSWORDFILE% %IP%" << "root" << "secret" << "10.0.0.2"
        << QStringList{"-pwfile", "/private/password", "10.0.0.2", "svcstatus"};
    // A template that would put the password itself on the command line gives an empty list and a
    // refusal.
    QTest::newRow("password on the command line refused") << PasswordTemplate << "root" << "secret"
        << "10.0.0.2" << QStringList();
    // Only a numeric address is accepted; a host name is refused.
    QTest::newRow("host name refused") << PasswordTemplate << "root" << QString() << "render1" << QStringList();
    // An address beginning with "-" would be read by the shell as an option, so it is refused.
    QTest::newRow("option as address refused") << PasswordTemplate << "root" << QString()
        << "-oProxyCommand=touch /tmp/x" << QStringList();
    // Any character after the address that a shell would treat as a command separator makes the
    // address refused.
    QTest::newRow("address with a command refused") << PasswordTemplate << "root" << QString()
        << "10.0.0.2;reboot" << QStringList();
    QTest::newRow("empty address refused") << PasswordTemplate << "root" << QString() << QString() << QStringList();
    // A link-local address may carry its scope id as an interface name or an interface number.
    QTest::newRow("scope id by interface name") << "%IP%" << "root" << QString() << "fe80::1%eth0"
        << QStringList{"fe80::1%eth0", "svcstatus"};
    QTest::newRow("scope id by interface number") << "%IP%" << "root" << QString() << "fe80::1%2"
        << QStringList{"fe80::1%2", "svcstatus"};
    // The scope id is checked as strictly as the address: "$", ";" or a blank in it refuses the
    // whole address.
    QTest::newRow("scope id with a command substitution refused") << "%IP%" << "root" << QString() << "fe80::1%$(reboot)"
        << QStringList();
    QTest::newRow("scope id with a command refused") << "%IP%" << "root" << QString() << "fe80::1%;id;" << QStringList();
    QTest::newRow("scope id with a blank refused") << "%IP%" << "root" << QString() << "fe80::1%eth0 -oProxyCommand=x"
        << QStringList();
    // A "%" with nothing after it is refused too.
    QTest::newRow("empty scope id refused") << "%IP%" << "root" << QString() << "fe80::1%" << QStringList();
    // A value is put in once, where the template has its placeholder: a
    // value that reads as another placeholder stays as it is.
    QTest::newRow("login that reads %IP%") << DefaultRemoteShellArguments << "%IP%" << QString()
        << "10.0.0.2"
        << QStringList{"-o", "BatchMode=yes", "-o", "ConnectTimeout=20", "-l", "%IP%", "10.0.0.2", script,
                       "svcstatus"};
    // A login that looks like %PASSWORDFILE% stays as written, while the template's real
    // %PASSWORDFILE% still gets the path.
    QTest::newRow("login that reads %PASSWORDFILE%") << "-l %USER% -pwfile %PASSWORDFILE% %IP% %CMD%"
        << "%PASSWORDFILE%" << "secret" << "10.0.0.2"
        << QStringList{"-l", "%PASSWORDFILE%", "-pwfile", "/private/password", "10.0.0.2", script,
                       "svcstatus"};
    // With no %CMD% in the template, a login reading "%CMD%" is not taken for one and the script
    // is still left out.
    QTest::newRow("login that reads %CMD%, no %CMD%") << "-l %USER% %IP%" << "%CMD%" << QString()
        << "10.0.0.2" << QStringList{"-l", "%CMD%", "10.0.0.2", "svcstatus"};
    // Blanks around the address are not trimmed; the address is refused.
    QTest::newRow("address with blanks around refused") << "%IP%" << "root" << QString() << " 10.0.0.2 " << QStringList();
}

void tst_NodeService::argumentList()
{
    // The fetched values fill a copy of the default settings, so only these fields differ between
    // rows.
    QFETCH(QString, argumentTemplate);
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, address);
    QFETCH(QStringList, expected);
    RemoteShellSettings settings = shell(argumentTemplate);
    settings.login = login;
    settings.password = password;
    QString refusal;
    // The script and verb are passed in here, so the list can be compared without any shell
    // running.
    const QStringList arguments = remoteShellArguments(settings, address, linuxFarmhandScript(),
                                                       QStringLiteral("svcstatus"),
                                                       QStringLiteral("/private/password"), &refusal);
    // A refused row expects an empty list.
    QCOMPARE(arguments, expected);
    // A refusal reason is given exactly when the list is empty, and never alongside arguments.
    QCOMPARE(refusal.isEmpty(), !expected.isEmpty());
}

// Out of the box the console runs the "ssh" it finds on the PATH, with
// nothing secret on its command line.
void tst_NodeService::shellRunRecordsArguments()
{
    // An "ssh" already there is accepted, since m_bin lasts for the whole test case.
    QVERIFY(QFile::link(m_bin.filePath(QStringLiteral("remote-shell")), m_bin.filePath(QStringLiteral("ssh")))
            || QFile::exists(m_bin.filePath(QStringLiteral("ssh"))));
    const QByteArray path = qgetenv("PATH");
    // Putting the fake shell's folder first makes the default program name resolve to the fake
    // shell rather than a real ssh.
    qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + path);
    // A trailing newline is allowed after the keyword.
    writeFile(QStringLiteral("reply.svcstatus"), "RUNNING\n");
    RemoteShellSettings settings;
    settings.program = QString::fromLatin1(DefaultRemoteShellProgram);
    settings.argumentTemplate = QString::fromLatin1(DefaultRemoteShellArguments);
    settings.login = QStringLiteral("root");
    settings.password = QStringLiteral("s3cret");
    // No custom manager factory is given; Mac and Linux go through the remote shell whatever the
    // factory.
    NodeServiceControl control(settings, {}, {}, quickTiming());
    int status = Status::NotQueried;
    // MacPlatform picks macFarmhandScript(), which the recorded call must show.
    const bool answered = control.queryServiceStatus(QStringLiteral("127.0.0.9"), MacPlatform, status);
    // PATH is restored before any check that could end the test early and leave the fake ssh first
    // for later tests.
    qputenv("PATH", path);
    QVERIFY(answered);
    QCOMPARE(status, Status::Running);
    // The kept password "s3cret" appears nowhere in the recorded arguments.
    QCOMPARE(calls(), QStringList{"[-o][BatchMode=yes][-o][ConnectTimeout=20][-l][root][127.0.0.9]["
                                  + macFarmhandScript() + "][svcstatus]"});
}

void tst_NodeService::passwordGoesThroughPrivateFile()
{
    // No trailing newline: the keyword alone is enough.
    writeFile(QStringLiteral("reply.svcstatus"), "STOPPED");
    // The password reaches the shell only through the %PASSWORDFILE% path.
    RemoteShellSettings settings = shell(QStringLiteral("-pwfile %PASSWORDFILE% %IP% %CMD%"));
    settings.password = QStringLiteral("s3cret");
    NodeServiceControl control(settings, {}, {}, quickTiming());
    int status = Status::NotQueried;
    QVERIFY(control.queryServiceStatus(QStringLiteral("127.0.0.9"), LinuxPlatform, status));
    QCOMPARE(status, Status::Stopped);
    const QStringList recorded = calls();
    QCOMPARE(recorded.size(), 1);
    // The file was private to its owner, and is gone after the run.
    const QRegularExpression shape(QStringLiteral("^\\[-pwfile\\]\\[(.+)\\]\\{600:s3cret\\}\\[127.0.0.9\\]"));
    // The captured group is the path the shell was handed.
    const QRegularExpressionMatch match = shape.match(recorded.first());
    QVERIFY2(match.hasMatch(), qPrintable(recorded.first()));
    // The password is never a bare argument of its own.
    QVERIFY(!recorded.first().contains(QLatin1String("[s3cret]")));
    // That path no longer names a file once the run is over.
    QVERIFY(!QFile::exists(match.captured(1)));

    // The password form of the default template is refused: nothing runs.
    RemoteShellSettings plain = shell(PasswordTemplate);
    plain.password = QStringLiteral("s3cret");
    // With a password and %PASSWORD% in the template, the query is refused before any shell is
    // started.
    NodeServiceControl refused(plain, {}, {}, quickTiming());
    status = Status::NotQueried;
    QVERIFY(!refused.queryServiceStatus(QStringLiteral("127.0.0.9"), LinuxPlatform, status));
    // A refused query leaves the status as it was.
    QCOMPARE(status, Status::NotQueried);
    // The refusal detail names %PASSWORDFILE%, which points to the template form that is accepted.
    QVERIFY(refused.lastDetail().contains(QLatin1String("%PASSWORDFILE%")));
    // Still one call: the refused query ran no shell.
    QCOMPARE(calls().size(), 1);
}

// A console killed (-9) while its remote shell runs with a password file
// leaves no password in its temporary or runtime folders, and no shell
// still holding it.
void tst_NodeService::killedConsoleLeavesNoPassword()
{
    // This shell reads the password file, records its own pid, then hangs, so the console can be
    // killed while the file is in use.
    const QString lingering = m_bin.filePath(QStringLiteral("lingering-shell"));
    QFile fake(lingering);
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write(kLingeringShell);
    fake.close();
    fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // TMPDIR and XDG_RUNTIME_DIR point the console at folders the test owns, so everything it
    // leaves there can be searched after it dies.
    QTemporaryDir temporary, runtime;
    QVERIFY(temporary.isValid() && runtime.isValid());
    // A secret unlike any other in the test, so any file that holds it can only have come from
    // this console.
    const QByteArray secret("s3cret-of-a-killed-console");

    QProcess console;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    console.setProcessEnvironment(environment);
    // The console is given the lingering shell as its program and the secret as its password.
    console.start(QStringLiteral(SHELLCALLER), {lingering, QString::fromUtf8(secret)});
    QVERIFY(console.waitForStarted(30000));
    const QString pidFile = m_dir->filePath(QStringLiteral("pid"));
    // The shell writes "pid.new" and then renames it, so a pid file that ends with a newline is
    // complete.
    QTRY_VERIFY_WITH_TIMEOUT(readAll(pidFile).endsWith('\n'), 60000);
    const qint64 pid = readAll(pidFile).trimmed().toLongLong();
    QVERIFY(pid > 1);
    // If the shell outlives the test, it is killed on the way out; exec makes its command line
    // begin with "sleep", and checking that keeps a reused pid of some other process from being
    // killed.
    const auto endShell = qScopeGuard([pid]() {
        if (isRunning(pid) && readAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).startsWith("sleep"))
            ::kill(pid_t(pid), SIGKILL);
    });
    // The shell could read the password while the console ran.
    QCOMPARE(readAll(m_dir->filePath(QStringLiteral("password.read"))), secret);

    // QProcess::kill sends SIGKILL, so the console gets no chance to clean up after itself.
    console.kill();
    QVERIFY(console.waitForFinished(30000));
    // The shell must end without the test touching it; a shell that stays up fails here, after 30
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!isRunning(pid), 30000);
    for (const QTemporaryDir *folder : {&temporary, &runtime}) {
        const QStringList left = filesHolding(folder->path(), secret);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
        // The folders must be wholly empty, not merely free of the secret.
        QVERIFY(QDir(folder->path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    }
}

void tst_NodeService::queryReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("status");
    // Only the first line counts, and it must be exactly the keyword.
    QTest::newRow("running") << QByteArray("RUNNING\n") << true << Status::Running;
    QTest::newRow("stopped, more lines") << QByteArray("STOPPED\nsince noon\n") << true << Status::Stopped;
    QTest::newRow("not installed") << QByteArray("NOTINSTALLED") << true << Status::NotInstalled;
    // A leading space is not accepted, and the status is left untouched.
    QTest::newRow("space first") << QByteArray(" RUNNING") << false << Status::NotQueried;
    // The match is case-sensitive.
    QTest::newRow("lower case") << QByteArray("running") << false << Status::NotQueried;
    // A prompt from the shell, such as a host key question, is not taken for an answer.
    QTest::newRow("host key prompt") << QByteArray("The server's host key is not cached") << false
                                     << Status::NotQueried;
    QTest::newRow("empty") << QByteArray() << false << Status::NotQueried;
}

void tst_NodeService::queryReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, kept);
    QFETCH(int, status);
    // The fake shell prints this file when the verb is "svcstatus".
    writeFile(QStringLiteral("reply.svcstatus"), reply);
    NodeServiceControl control(shell(), {}, {}, quickTiming());
    int got = Status::NotQueried;
    // When nothing is kept, the status must stay NotQueried.
    QCOMPARE(control.queryServiceStatus(QStringLiteral("127.0.0.9"), LinuxPlatform, got), kept);
    QCOMPARE(got, status);
}

void tst_NodeService::startStopReplies_data()
{
    QTest::addColumn<bool>("start");
    QTest::addColumn<int>("platform");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    // The last step is 10 only on success; any other end leaves the bar between 1 and 9.
    QTest::addColumn<int>("lastStep"); // 10: the full bar
    QTest::newRow("start success, more lines") << true << LinuxPlatform << QByteArray("SUCCESS\nstarted\n")
                                               << Status::Running << 10;
    QTest::newRow("start failure") << true << MacPlatform << QByteArray("FAILURE") << Status::Stopped << 1;
    // On a start, a reply that is not exactly a keyword is kept, with status NotInstalled.
    QTest::newRow("start, space first") << true << LinuxPlatform << QByteArray(" SUCCESS")
                                        << Status::NotInstalled << 1;
    QTest::newRow("start, no output") << true << LinuxPlatform << QByteArray() << Status::NotInstalled << 1;
    QTest::newRow("stop success") << false << LinuxPlatform << QByteArray("SUCCESS") << Status::Stopped << 10;
    QTest::newRow("stop failure") << false << MacPlatform << QByteArray("FAILURE") << Status::Stopped << 1;
    // A stop that gets another program's message is kept as NotInstalled as well.
    QTest::newRow("stop, other") << false << MacPlatform << QByteArray("plink: unknown option")
                                 << Status::NotInstalled << 1;
}

void tst_NodeService::startStopReplies()
{
    QFETCH(bool, start);
    QFETCH(int, platform);
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(int, lastStep);
    const QString verb = start ? QStringLiteral("svcstart") : QStringLiteral("svcstop");
    writeFile(QStringLiteral("reply.") + verb, reply);
    NodeServiceControl control(shell(), {}, {}, quickTiming());
    RecordingProgress progress;
    // The status starts at the value a success would give, so a row expecting something else shows
    // that the status was written.
    int got = start ? Status::Running : Status::Stopped;
    const QString address = QStringLiteral("127.0.0.9");
    // The shell runs once per request; these replies end the run at once, so the wait takes only
    // the first slices.
    const bool kept = start ? control.startService(address, platform, got, "Starting", progress)
                            : control.stopService(address, platform, got, "Stopping", progress);
    QVERIFY(kept);
    QCOMPARE(got, status);
    // The dialog text is set once, to the label passed in.
    QCOMPARE(progress.texts, QStringList{start ? "Starting" : "Stopping"});
    // Every run shows step 0 first and then step 1.
    QCOMPARE(progress.steps.mid(0, 2), (QList<int>{0, 1}));
    // Success fills the bar; otherwise it shows how long the wait was (1 to 9).
    if (lastStep == 10)
        QCOMPARE(progress.steps.last(), 10);
    else
        QVERIFY(progress.steps.last() >= 1 && progress.steps.last() <= 9);
    // The dialog is closed exactly once.
    QCOMPARE(progress.finished, 1);
    const QString script = platform == MacPlatform ? macFarmhandScript() : linuxFarmhandScript();
    // One run: the default template has no %USER%, so the login never appears.
    QCOMPARE(calls(), QStringList{"[127.0.0.9][" + script + "][" + verb + "]"});
}

void tst_NodeService::missingProgram()
{
    RemoteShellSettings settings = shell();
    // A path inside the test's folder that was never written, so the start cannot happen.
    settings.program = m_dir->filePath(QStringLiteral("no-such-program"));
    NodeServiceControl control(settings, {}, {}, quickTiming());
    RecordingProgress progress;
    int status = Status::Running;
    QVERIFY(!control.startService(QStringLiteral("127.0.0.9"), LinuxPlatform, status, "Starting", progress));
    // A start that could not run returns false and does not write the status.
    QCOMPARE(status, Status::Running); // not written
    QCOMPARE(progress.finished, 1);
    // The failure still leaves a reason in lastDetail().
    QVERIFY(!control.lastDetail().isEmpty());
    status = Status::NotQueried;
    // The query fails the same way and leaves its status as it was.
    QVERIFY(!control.queryServiceStatus(QStringLiteral("127.0.0.9"), MacPlatform, status));
    QCOMPARE(status, Status::NotQueried);
}

void tst_NodeService::failingShellSaysWhy_data()
{
    // An empty script means no program is written at all.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("cause");
    // Both the failure and the program's path must appear in the detail.
    QTest::newRow("cannot start") << QByteArray() << QStringList{"Cannot start", "no-such-program"};
    // The exit code and the shell's own error line both end up in the detail.
    QTest::newRow("exits with an error")
        << QByteArray("#!/bin/sh\necho 'ssh: connect to host port 22: Connection refused' >&2\nexit 255\n")
        << QStringList{"exit code 255", "Connection refused"};
    // Output that is no keyword is quoted back in the detail.
    QTest::newRow("answers something else")
        << QByteArray("#!/bin/sh\necho 'Host key verification failed'\n")
        << QStringList{"Host key verification failed"};
    // The expected word, then more than any answer holds: the shell is
    // ended before it is done ("done" is never written) and not believed.
    const QByteArray answerThenFlood =
        "#!/bin/sh\nfor verb; do :; done\n"
        "case $verb in svcstatus) echo RUNNING;; *) echo SUCCESS;; esac\n"
        "head -c 33554432 /dev/zero%1\ntouch \"$FAKE_SHELL_DIR/done\"\n";
    // 33554432 bytes (32 MiB) of zeros after the keyword exceed the 64 KB limit; with %1 empty
    // they go to standard output.
    QTest::newRow("floods its answer") << QByteArray(answerThenFlood).replace("%1", "")
                                       << QStringList{"remote-shell-under-test", "wrote more than 64 KB"};
    // Here "%1" becomes " >&2", so the flood goes to standard error and must be cut off as well.
    QTest::newRow("floods its error output") << QByteArray(answerThenFlood).replace("%1", " >&2")
                                             << QStringList{"remote-shell-under-test", "wrote more than 64 KB"};
}

// Every way the remote shell fails gives no status to keep for a query,
// and a kept "unknown" state for a start or a stop, each with its cause.
void tst_NodeService::failingShellSaysWhy()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, cause);
    RemoteShellSettings settings = shell();
    // The program path lies in m_dir, so each row's script and the "done" marker are gone after
    // the row.
    settings.program = m_dir->filePath(script.isEmpty() ? QStringLiteral("no-such-program")
                                                        : QStringLiteral("remote-shell-under-test"));
    if (!script.isEmpty()) {
        writeFile(QStringLiteral("remote-shell-under-test"), script);
        // Read and execute for the owner, enough to run the script.
        QFile::setPermissions(settings.program, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // Every listed part must appear in the detail; an empty list of parts would always match.
    auto saysWhy = [&cause](const QString &detail) {
        for (const QString &part : cause)
            if (!detail.contains(part))
                return false;
        return true;
    };
    NodeServiceControl control(settings, {}, {}, quickTiming());
    int status = Status::NotQueried;
    // A query on any failing shell returns false and leaves the status untouched.
    QVERIFY(!control.queryServiceStatus(QStringLiteral("127.0.0.9"), LinuxPlatform, status));
    QCOMPARE(status, Status::NotQueried);
    QVERIFY2(saysWhy(control.lastDetail()), qPrintable(control.lastDetail()));

    RecordingProgress progress;
    status = Status::Running;
    // MacPlatform also goes through the remote shell, so the same script fails the same way.
    const bool kept = control.startService(QStringLiteral("127.0.0.9"), MacPlatform, status, "Starting", progress);
    // A start is kept whenever a shell ran, even a failing one; only a program that could not
    // start is not kept.
    QCOMPARE(kept, !script.isEmpty());
    // A kept failure writes NotInstalled; one that is not kept leaves Running.
    QCOMPARE(status, script.isEmpty() ? int(Status::Running) : int(Status::NotInstalled));
    QVERIFY2(saysWhy(control.lastDetail()), qPrintable(control.lastDetail()));
    // "done" absent shows the flooding shell was ended before it finished writing.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("done"))));
}

void tst_NodeService::cancelWhileRunning()
{
    // Longer than any limit of a wait: a cancel that did not end the run
    // would wait for it.
    writeFile(QStringLiteral("sleep"), "120");
    // A reply is ready, but the shell sleeps long before printing it.
    writeFile(QStringLiteral("reply.svcstop"), "SUCCESS");
    NodeServiceControl control(shell(), {}, {}, quickTiming());
    RecordingProgress progress;
    // The cancel comes on the progress's second check, during the wait.
    progress.cancelAfter = 2;
    int status = Status::Stopped;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!control.stopService(QStringLiteral("127.0.0.9"), LinuxPlatform, status, "Stopping", progress));
    // A cancelled stop returns false but still writes Cancelled.
    QCOMPARE(status, Status::Cancelled);
    // Finishing within TestWaits::ConditionMs shows the shell was ended, not waited out for 120
    // seconds.
    QVERIFY2(timer.elapsed() < TestWaits::ConditionMs, qPrintable(QString::number(timer.elapsed())));
    // The dialog is closed once, even on cancel.
    QCOMPARE(progress.finished, 1);
    // Each slice of the wait moved the bar (1 to 9).
    for (int step : progress.steps.mid(2))
        QVERIFY(step >= 1 && step <= 9);
}

void tst_NodeService::requestOnItsThread_data()
{
    // "answer" lets the shell reply at once; the other two rows make it sleep 600 seconds.
    QTest::addColumn<QString>("ending"); // "answer", "cancel" or "destroy"
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("status");
    QTest::newRow("the node answers") << "answer" << true << Status::Running;
    QTest::newRow("Cancel while the node hangs") << "cancel" << false << Status::Cancelled;
    // Destroying the request counts as a cancel.
    QTest::newRow("the owner goes while the node hangs") << "destroy" << false << Status::Cancelled;
}

// A start on its own thread: the progress comes back as signals, and a
// node that hangs is left, its remote shell ended, at Cancel or when the
// request is destroyed.
void tst_NodeService::requestOnItsThread()
{
    QFETCH(QString, ending);
    QFETCH(bool, kept);
    QFETCH(int, status);
    if (ending != QLatin1String("answer"))
        writeFile(QStringLiteral("sleep"), "600");
    writeFile(QStringLiteral("reply.svcstart"), "SUCCESS");
    ServiceTiming timing = quickTiming();
    // A short hold so the successful row still passes through the pause after success.
    timing.holdMs = 200;
    // The control is moved into the request, which runs the start on its own thread.
    auto request = std::make_unique<ServiceRequestThread>(QStringLiteral("127.0.0.9"), LinuxPlatform, true,
                                                          QStringLiteral("Starting"),
                                                          NodeServiceControl(shell(), {}, {}, timing));
    QSignalSpy begun(request.get(), &ServiceRequestThread::begun);
    QSignalSpy steps(request.get(), &ServiceRequestThread::stepChanged);
    QSignalSpy ended(request.get(), &ServiceRequestThread::ended);
    // QThread::finished tells when the run has ended for the rows that wait for it.
    QSignalSpy finished(request.get(), &QThread::finished);
    request->start();
    // One recorded call means the shell has started, so the cancel or destroy comes while it is
    // running.
    QTRY_COMPARE(calls().size(), 1);
    if (ending == QLatin1String("destroy")) {
        QTRY_COMPARE(runningShells().size(), 1);
        // Destroying the request must end its shell before reset() returns: the check that follows
        // does not wait.
        request.reset();
        // No fake shell is still alive.
        QCOMPARE(runningShells(), QStringList());
        return;
    }
    if (ending == QLatin1String("cancel")) {
        QTRY_COMPARE(runningShells().size(), 1);
        request->cancel();
    }
    // Up to 15 seconds for the thread to finish; ending the shell must not wait out its sleep.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    QCOMPARE(request->kept(), kept);
    QCOMPARE(request->status(), status);
    QCOMPARE(runningShells(), QStringList());
    QCOMPARE(begun.size(), 1);
    // begun carries the label given to the request.
    QCOMPARE(begun.first().first().toString(), QStringLiteral("Starting"));
    QCOMPARE(ended.size(), 1);
    // The last step reaches 10 exactly when the start was kept.
    QCOMPARE(steps.last().first().toInt() == 10, kept);
}

void tst_NodeService::managerSequences_data()
{
    QTest::addColumn<bool>("start");
    // Each poll after the request takes the next state in the list.
    QTest::addColumn<QList<State>>("states");     // what the polls see after the request
    QTest::addColumn<Error>("requestFailure");
    QTest::addColumn<Error>("queryFailure");      // the first poll fails
    QTest::addColumn<int>("cancelAfter");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("status");
    // Rows that fail before any poll need no states.
    const QList<State> none;
    QTest::newRow("start: pending, running") << true << QList<State>{State::StartPending, State::StartPending, State::Running}
        << Error::None << Error::None << -1 << true << Status::Running;
    QTest::newRow("start: pending, then stopped") << true << QList<State>{State::StartPending, State::Stopped}
        << Error::None << Error::None << -1 << false << Status::NotQueried;
    QTest::newRow("start refused, stays stopped") << true << QList<State>{State::Stopped}
        << Error::Failed << Error::None << -1 << false << Status::NotQueried;
    QTest::newRow("start stays pending, cancelled") << true << QList<State>{State::StartPending}
        << Error::None << Error::None << 3 << false << Status::Cancelled;
    QTest::newRow("start, access denied") << true << none << Error::AccessDenied << Error::None << -1
        << true << Status::AccessDenied;
    QTest::newRow("start, not installed") << true << none << Error::NotInstalled << Error::None << -1
        << true << Status::NotInstalled;
    // A first poll that is denied is kept, with status NotInstalled.
    QTest::newRow("start, poll denied") << true << none << Error::None << Error::AccessDenied << -1
        << true << Status::NotInstalled;
    // A first poll that fails otherwise is kept as Stopped.
    QTest::newRow("start, poll fails") << true << none << Error::None << Error::Failed << -1
        << true << Status::Stopped;
    QTest::newRow("stop: pending, stopped") << false << QList<State>{State::StopPending, State::Stopped}
        << Error::None << Error::None << -1 << true << Status::Stopped;
    QTest::newRow("stop of a stopped service") << false << QList<State>{State::Stopped}
        << Error::None << Error::None << -1 << true << Status::Stopped;
    // A stop that ends running again is not kept.
    QTest::newRow("stop: pending, running again") << false << QList<State>{State::StopPending, State::Running}
        << Error::None << Error::None << -1 << false << Status::NotQueried;
}

void tst_NodeService::managerSequences()
{
    QFETCH(bool, start);
    QFETCH(QList<State>, states);
    QFETCH(Error, requestFailure);
    QFETCH(Error, queryFailure);
    QFETCH(int, cancelAfter);
    QFETCH(bool, kept);
    QFETCH(int, status);
    ScriptedServiceManager manager;
    const QString name = farmhandServiceName();
    // NotInstalled is shown by leaving the service out; otherwise it starts in the state opposite
    // to the request.
    if (requestFailure != Error::NotInstalled)
        manager.addService({name, {}, QStringLiteral("/opt/farmhand"), {}, {}},
                           start ? State::Stopped : State::Running);
    if (start)
        manager.setStartStates(states);
    else
        manager.setStopStates(states);
    // The other request failures are scripted on the operation itself, once.
    if (requestFailure != Error::None && requestFailure != Error::NotInstalled)
        manager.failNext(start ? ScriptedServiceManager::Operation::Start
                               : ScriptedServiceManager::Operation::Stop,
                         name, requestFailure);
    // Only the first poll fails; any later ones use the scripted states.
    if (queryFailure != Error::None)
        manager.failNext(ScriptedServiceManager::Operation::Query, name, queryFailure);
    QStringList machines;
    // The recording progress does not wait: the hold is only counted.
    ServiceTiming timing = quickTiming();
    timing.holdMs = 2000;
    // The factory records each machine it is asked for, so the check after the run shows one
    // manager was made, for the request's address.
    NodeServiceControl control(shell(), {}, [&](const QString &machine) {
        machines << machine;
        return std::unique_ptr<ServiceManager>(new BorrowedManager(&manager));
    }, timing);
    RecordingProgress progress;
    progress.cancelAfter = cancelAfter;
    // -1 is no status value, so any row expecting one proves it was written.
    int got = -1;
    const bool result = start ? control.startService("10.0.0.3", WindowsPlatform, got, "Starting", progress)
                              : control.stopService("10.0.0.3", WindowsPlatform, got, "Stopping", progress);
    QCOMPARE(result, kept);
    QCOMPARE(got, status);
    QCOMPARE(machines, QStringList{"10.0.0.3"});
    // Pending polls follow each other with one round of events between them.
    const int pendingPolls = int(std::count(states.begin(), states.end(),
                                            start ? State::StartPending : State::StopPending));
    // The dialog is up from the request on, and closed once, whatever the end.
    const bool refusedAtOnce = requestFailure == Error::AccessDenied || requestFailure == Error::NotInstalled;
    QCOMPARE(progress.texts, QStringList{start ? "Starting" : "Stopping"});
    QCOMPARE(progress.finished, 1);
    // Pauses are compared only for runs that polled to the end: 0 per pending poll and then the
    // 2000 ms hold on success, so the example gives {0, 0, 2000}.
    if (cancelAfter < 0 && queryFailure == Error::None && !refusedAtOnce) {
        QList<int> lengths;
        for (int poll = 0; poll < pendingPolls; ++poll)
            lengths << 0;
        if (kept)
            lengths << 2000;
        QCOMPARE(progress.pauseLengths, lengths);
    }
    // A full bar for a Running end, and for a Stopped end unless it came from a failing first
    // poll.
    if (status == Status::Running || (status == Status::Stopped && queryFailure == Error::None))
        QCOMPARE(progress.steps.last(), 10);
}

void tst_NodeService::managerQueries_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<State>("state");
    QTest::addColumn<Error>("failure");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("status");
    // The plain states are kept and mapped to the status of the same name.
    QTest::newRow("running") << true << State::Running << Error::None << true << Status::Running;
    QTest::newRow("start pending") << true << State::StartPending << Error::None << true << Status::StartPending;
    QTest::newRow("stopped") << true << State::Stopped << Error::None << true << Status::Stopped;
    // StopPending has no status of its own and is reported as NotInstalled.
    QTest::newRow("stop pending") << true << State::StopPending << Error::None << true << Status::NotInstalled;
    QTest::newRow("denied") << true << State::Running << Error::AccessDenied << true << Status::AccessDenied;
    // A service the manager does not have is kept as NotInstalled.
    QTest::newRow("not installed") << false << State::Running << Error::None << true << Status::NotInstalled;
    // A failure other than access denied is not kept.
    QTest::newRow("other failure") << true << State::Running << Error::TimedOut << false << Status::NotInstalled;
}

void tst_NodeService::managerQueries()
{
    QFETCH(bool, installed);
    QFETCH(State, state);
    QFETCH(Error, failure);
    QFETCH(bool, kept);
    QFETCH(int, status);
    ScriptedServiceManager manager;
    const QString name = farmhandServiceName();
    if (installed)
        manager.addService({name, {}, QStringLiteral("/opt/farmhand"), {}, {}}, state);
    if (failure != Error::None)
        manager.failNext(ScriptedServiceManager::Operation::Query, name, failure);
    // The factory ignores the machine name, so every query uses the one scripted manager.
    NodeServiceControl control(shell(), {}, [&](const QString &) {
        return std::unique_ptr<ServiceManager>(new BorrowedManager(&manager));
    }, quickTiming());
    int got = Status::NotQueried;
    // Any platform code but Linux and Mac goes to the service manager.
    QCOMPARE(control.queryServiceStatus("10.0.0.3", 0, got), kept);
    QCOMPARE(got, status);
}

void tst_NodeService::atMostFiveQueriesAtOnce()
{
    // A one-second sleep keeps each shell running long enough for the queries to overlap.
    writeFile(QStringLiteral("sleep"), "1");
    writeFile(QStringLiteral("reply.svcstatus"), "RUNNING");
    ServiceQueryPool pool;
    QSignalSpy results(&pool, &ServiceQueryPool::serviceToBeUpdated);
    const NodeServiceControl control(shell(), {}, {}, quickTiming());
    // Seven queries, two more than can run at once.
    for (int i = 1; i <= 7; ++i)
        pool.enqueue(new QueryServiceThread(QStringLiteral("127.0.0.%1").arg(i), LinuxPlatform, control));
    // Right after enqueueing, five run and two wait.
    QCOMPARE(pool.runningCount(), 5);
    QCOMPARE(pool.waitingCount(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 7, 15000);
    QTRY_COMPARE(pool.runningCount(), 0);
    // Each shell writes the number of shells running before and after its sleep, one per line.
    QFile file(m_dir->filePath(QStringLiteral("concurrency")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    int most = 0;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            most = qMax(most, line.trimmed().toInt());
    // The highest number any shell saw must be exactly five: never more, and the limit was
    // reached.
    QCOMPARE(most, 5);
    QSet<QString> addresses;
    // Each result carries the address first and the status second.
    for (const QList<QVariant> &result : qAsConst(results)) {
        addresses << result.at(0).toString();
        QCOMPARE(result.at(1).toInt(), Status::Running);
    }
    // Seven distinct addresses across seven results means each query reported once.
    QCOMPARE(addresses.size(), 7);
}

void tst_NodeService::stopAllEndsRunningQueries()
{
    // Long enough that only stopAll can end the running shells within the test.
    writeFile(QStringLiteral("sleep"), "120");
    writeFile(QStringLiteral("reply.svcstatus"), "RUNNING");
    ServiceQueryPool pool;
    QSignalSpy results(&pool, &ServiceQueryPool::serviceToBeUpdated);
    const NodeServiceControl control(shell(), {}, {}, quickTiming());
    for (int i = 1; i <= 6; ++i)
        pool.enqueue(new QueryServiceThread(QStringLiteral("127.0.0.%1").arg(i), MacPlatform, control));
    // Five shells have started; the sixth query is still waiting.
    QTRY_COMPARE(calls().size(), 5);
    QElapsedTimer timer;
    timer.start();
    // stopAll must end the running queries and drop the waiting one.
    pool.stopAll();
    // Returning within TestWaits::ConditionMs shows the shells were ended, not waited for.
    QVERIFY2(timer.elapsed() < TestWaits::ConditionMs, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(pool.runningCount(), 0);
    QCOMPARE(pool.waitingCount(), 0);
    // The 100 ms wait lets any queued result signal arrive before the count is checked.
    QTest::qWait(100);
    // Stopped queries report no status.
    QCOMPARE(results.size(), 0);
    QCOMPARE(calls().size(), 5); // the sixth never started
}

ROVANE_TEST_MAIN(tst_NodeService)
#include "tst_nodeservice.moc"
