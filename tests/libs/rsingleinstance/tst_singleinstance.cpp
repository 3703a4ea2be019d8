// Who the single-instance socket talks to: only the user's own instances, in
// a folder only the user may enter, whatever another local user put in the
// way first. The console hands its command line over it, password included.
#include "TestProfile.h"

#include "SingleInstance.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The id of the system's "nobody".
constexpr uid_t NobodyId = 65534;
const QRegularExpression RunsAlone(QStringLiteral("runs alone"));

QString uniqueKey()
{
    return QStringLiteral("/opt/rovane/console-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString commandLineWithSecret(const QByteArray &secret)
{
    return QStringLiteral("rovane-console -connect -server farm -user admin -pass %1 ")
        .arg(QString::fromLatin1(secret));
}

mode_t modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode;
}

// Hands the message over from a thread of its own, as a later start does,
// while this thread's event loop lets the listener answer.
bool deliver(const QString &key, const QString &message)
{
    bool delivered = false;
    std::unique_ptr<QThread> sender(
        QThread::create([&]() { delivered = SingleInstance(key).sendMessage(message, 5000); }));
    sender->start();
    return QTest::qWaitFor([&]() { return sender->isFinished(); }, TestWaits::ConditionMs) && delivered;
}

// A temporary folder for every user, as the system's is: the test's own
// stands in for it (TMPDIR), and no runtime folder is set.
class SharedTemporaryFolder
{
public:
    SharedTemporaryFolder()
        : m_oldTmp(qgetenv("TMPDIR")), m_oldRuntime(qgetenv("XDG_RUNTIME_DIR"))
    {
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 01777);
        qputenv("TMPDIR", QFile::encodeName(m_dir.path()));
        qunsetenv("XDG_RUNTIME_DIR");
    }
    ~SharedTemporaryFolder()
    {
        qputenv("TMPDIR", m_oldTmp);
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldTmp;
    QByteArray m_oldRuntime;
};

// A process of another local user (nobody) that the test starts. Between
// fork and exit it only makes system calls.
class ForeignProcess
{
public:
    ForeignProcess()
    {
        if (::pipe2(m_report, O_CLOEXEC) != 0)
            m_report[0] = m_report[1] = -1;
    }
    ~ForeignProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (int fd : m_report) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    // Runs `body` as nobody in a child; it reports through the descriptor
    // it is given.
    template <typename Body> bool start(Body body)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(m_report[0]);
            // Straight system calls: they change this thread, the child's only one.
            if (::syscall(SYS_setgroups, 0, nullptr) != 0
                || ::syscall(SYS_setresgid, NobodyId, NobodyId, NobodyId) != 0
                || ::syscall(SYS_setresuid, NobodyId, NobodyId, NobodyId) != 0) {
                report(m_report[1], "E");
                ::_exit(1);
            }
            body(m_report[1]);
            ::_exit(0);
        }
        ::close(m_report[1]);
        m_report[1] = -1;
        return m_pid > 0;
    }

    // The first byte the child reports, waiting for it.
    char firstReport(int timeoutMs = 15000)
    {
        pollfd ready{m_report[0], POLLIN, 0};
        char byte = 0;
        if (::poll(&ready, 1, timeoutMs) == 1 && ::read(m_report[0], &byte, 1) == 1)
            return byte;
        return 0;
    }

    // True once the child reported a byte; the event loop runs meanwhile.
    bool waitForReport(char *byte, int timeoutMs = 15000)
    {
        ::fcntl(m_report[0], F_SETFL, O_NONBLOCK);
        return QTest::qWaitFor([&]() { return ::read(m_report[0], byte, 1) == 1; }, timeoutMs);
    }

    // Ends the child and returns everything else it reported.
    QByteArray finish()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        ::fcntl(m_report[0], F_SETFL, 0);
        QByteArray rest;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(m_report[0], buffer, sizeof buffer)) > 0)
            rest.append(buffer, int(got));
        return rest;
    }

    static void report(int fd, const char *text)
    {
        const ssize_t written = ::write(fd, text, std::strlen(text));
        (void)written;
    }

private:
    pid_t m_pid = -1;
    int m_report[2] = {-1, -1};
};

sockaddr_un addressOf(const char *path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    return address;
}

// A listener bound at `path` that acknowledges one message as an instance
// does and reports its bytes. `folder`, when given, is made first.
void listenAsStranger(const char *folder, const char *path, int reportFd)
{
    if (folder)
        ::mkdir(folder, 0777);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 4) != 0) {
        ForeignProcess::report(reportFd, "E");
        return;
    }
    ForeignProcess::report(reportFd, "R");
    const int peer = ::accept(listener, nullptr, nullptr);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(peer, buffer, sizeof buffer)) > 0) {
        const ssize_t written = ::write(reportFd, buffer, size_t(got));
        (void)written;
        const ssize_t answered = ::write(peer, "\x06", 1);
        (void)answered;
    }
}

// Connects to `path`, sends `frame` and reports 'A' when the listener
// acknowledged it, 'C' when it closed the connection, 'E' when it could not
// be reached and 'T' when nothing came.
void sendAsStranger(const char *path, const QByteArray *frame, int reportFd)
{
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(path);
    if (::connect(peer, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ForeignProcess::report(reportFd, "E");
        return;
    }
    const ssize_t written = ::send(peer, frame->constData(), size_t(frame->size()), MSG_NOSIGNAL);
    (void)written;
    pollfd ready{peer, POLLIN, 0};
    if (::poll(&ready, 1, 10000) != 1) {
        ForeignProcess::report(reportFd, "T");
        return;
    }
    char answer = 0;
    ForeignProcess::report(reportFd, ::read(peer, &answer, 1) == 1 && answer == '\x06' ? "A" : "C");
}

// One start of singlestart, its output kept as it comes.
class Start
{
public:
    explicit Start(const QStringList &arguments)
    {
        m_process.start(QString::fromUtf8(SINGLESTART), arguments);
    }
    ~Start()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGCONT);
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool go(const QByteArray &line = "go\n")
    {
        return m_process.waitForStarted() && m_process.write(line) == line.size()
               && m_process.waitForBytesWritten();
    }
    QByteArray out()
    {
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }
    QByteArray err()
    {
        m_err += m_process.readAllStandardError();
        return m_err;
    }
    bool ended() { return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(0); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

QByteArray frameOf(const QString &message)
{
    const QByteArray payload = message.toUtf8();
    QByteArray frame;
    QDataStream(&frame, QIODevice::WriteOnly) << quint32(payload.size());
    return frame + payload;
}
} // namespace

class tst_SingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void privateFolder_data();
    void privateFolder();
    void startsAtOnce_data();
    void startsAtOnce();
    void strangerListenerGetsNothing_data();
    void strangerListenerGetsNothing();
    void strangerSenderIsRefused();
    void unansweredHandOverRunsNowhere_data();
    void unansweredHandOverRunsNowhere();
    void startThatNeverListensHoldsOthersItsTimeOutOnly();
    void somethingElseAtTheLock_data();
    void somethingElseAtTheLock();
};

void tst_SingleInstance::privateFolder_data()
{
    QTest::addColumn<QString>("before"); // what stands at the folder's name
    QTest::addColumn<int>("mode"); // of the folder there, or of the runtime folder
    QTest::addColumn<QString>("runtime"); // the XDG_RUNTIME_DIR set
    QTest::addColumn<QString>("temporary"); // the TMPDIR set
    QTest::addColumn<QString>("expected"); // the socket's folder, empty: none usable
    const QString runtimeUsed = QStringLiteral("runtime folder");
    const QString inTemporary = QStringLiteral("in the temporary folder");
    QTest::newRow("no folder yet") << "" << 0 << "none" << "shared" << inTemporary;
    for (int mode : {0700, 0711, 0750, 0755, 0770, 0777}) {
        QTest::addRow("the user's folder at %o", mode) << "folder" << mode << "none" << "shared"
                                                       << inTemporary;
    }
    // Another user of the group, or any user, could reach a runtime folder
    // open to them: the socket is made in the temporary folder instead.
    for (int mode : {0700, 0750, 0770, 0777}) {
        QTest::addRow("a runtime folder at %o", mode)
            << "" << mode << "folder" << "shared" << (mode == 0700 ? runtimeUsed : inTemporary);
    }
    QTest::newRow("a link to the user's runtime folder")
        << "" << 0700 << "link" << "shared" << runtimeUsed;
    QTest::newRow("a link to a runtime folder open to others")
        << "" << 0777 << "link" << "shared" << inTemporary;
    QTest::newRow("a runtime folder that is missing") << "" << 0 << "missing" << "shared" << inTemporary;
    QTest::newRow("a relative runtime folder") << "" << 0700 << "relative" << "shared" << inTemporary;
    QTest::newRow("a temporary folder that is missing")
        << "" << 0 << "none" << "missing" << "/tmp";
    QTest::newRow("a temporary folder that is a file") << "" << 0 << "none" << "file" << "/tmp";
    QTest::newRow("a link to a folder") << "link" << 0 << "none" << "shared" << "";
    QTest::newRow("a file") << "file" << 0 << "none" << "shared" << "";
    QTest::newRow("another user's folder") << "stranger's folder" << 0 << "none" << "shared" << "";
    QTest::newRow("a folder at the socket's name") << "blocked socket" << 0 << "none" << "shared" << "";
}

// The socket lives in the user's runtime folder when it is the user's own
// and closed to others, a link to it standing for the folder; else in a
// folder of the user's, made or brought to 0700, in the shared temporary
// folder, /tmp when TMPDIR names no folder: never in the folder the program
// started from. Anything else at that name is not used, nor a socket's place
// that cannot be taken: the instance says so and runs alone.
void tst_SingleInstance::privateFolder()
{
    QFETCH(QString, before);
    QFETCH(int, mode);
    QFETCH(QString, runtime);
    QFETCH(QString, temporary);
    QFETCH(QString, expected);
    SharedTemporaryFolder shared;
    QTemporaryDir workingFolder;
    const QString startedIn = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingFolder.path()));
    const auto back = qScopeGuard([&]() { QDir::setCurrent(startedIn); });

    QTemporaryDir elsewhere;
    QTemporaryDir runtimeParent;
    const QString runtimeFolder = runtimeParent.path() + QStringLiteral("/runtime");
    if (runtime == QLatin1String("folder") || runtime == QLatin1String("link")
        || runtime == QLatin1String("relative")) {
        QVERIFY(QDir().mkdir(runtimeFolder));
        QVERIFY(::chmod(QFile::encodeName(runtimeFolder).constData(), mode_t(mode)) == 0);
    }
    if (runtime == QLatin1String("folder")) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));
    } else if (runtime == QLatin1String("link")) {
        const QString link = runtimeParent.path() + QStringLiteral("/link");
        QVERIFY(QFile::link(runtimeFolder, link));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(link));
    } else if (runtime == QLatin1String("missing")) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder));
    } else if (runtime == QLatin1String("relative")) {
        QVERIFY(QDir::setCurrent(runtimeParent.path()));
        qputenv("XDG_RUNTIME_DIR", "runtime");
    }
    if (temporary == QLatin1String("missing")) {
        qputenv("TMPDIR", QFile::encodeName(shared.path() + QStringLiteral("/missing")));
    } else if (temporary == QLatin1String("file")) {
        QFile file(shared.path() + QStringLiteral("/file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        qputenv("TMPDIR", QFile::encodeName(file.fileName()));
    }

    const QString key = uniqueKey();
    const QString user = QString::number(::geteuid());
    const QString folder = QStringLiteral("%1/rovane-%2").arg(shared.path(), user);
    const QByteArray folderName = QFile::encodeName(folder);
    if (before == QLatin1String("folder")) {
        QVERIFY(::mkdir(folderName.constData(), 0700) == 0);
        QVERIFY(::chmod(folderName.constData(), mode_t(mode)) == 0);
    } else if (before == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere.path(), folder));
    } else if (before == QLatin1String("file")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (before == QLatin1String("stranger's folder")) {
        if (::geteuid() != 0)
            QSKIP("Only root can make a folder of another user's.");
        QVERIFY(::mkdir(folderName.constData(), 0700) == 0);
        QVERIFY(::chown(folderName.constData(), NobodyId, NobodyId) == 0);
    } else if (before == QLatin1String("blocked socket")) {
        // Not a stale socket that can go: the listener cannot take its place.
        const QString socket = SingleInstance::socketPathFor(key);
        QVERIFY(QDir().mkpath(socket));
        QFile content(socket + QStringLiteral("/kept"));
        QVERIFY(content.open(QIODevice::WriteOnly));
    }

    SingleInstance first(key);
    if (expected.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, RunsAlone);
        QVERIFY(!first.sendMessage(QStringLiteral("x"), 1000));
        QVERIFY(!first.listen());
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        return;
    }
    QString expectedFolder = folder;
    if (expected == QLatin1String("runtime folder"))
        expectedFolder = QFileInfo(runtimeFolder).canonicalFilePath();
    else if (expected == QLatin1String("/tmp"))
        expectedFolder = QStringLiteral("/tmp/rovane-") + user;
    // The lock this test leaves in the shared /tmp goes with it.
    const auto removeLock = qScopeGuard([&]() { QFile::remove(first.socketPath() + QStringLiteral(".lock")); });
    QVERIFY(first.listen());
    QCOMPARE(QFileInfo(first.socketPath()).path(), expectedFolder);
    QCOMPARE(modeOf(expectedFolder), mode_t(S_IFDIR | 0700));
    QVERIFY(QDir(workingFolder.path()).isEmpty());
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    QVERIFY(deliver(key, QStringLiteral("hello")));
    QTRY_COMPARE(received.count(), 1);
}

void tst_SingleInstance::startsAtOnce_data()
{
    QTest::addColumn<int>("starts");
    QTest::addColumn<bool>("leftSocket"); // a socket left by an instance that crashed
    QTest::newRow("two starts") << 2 << false;
    QTest::newRow("three starts") << 3 << false;
    QTest::newRow("two starts, a socket left behind") << 2 << true;
    QTest::newRow("three starts, a socket left behind") << 3 << true;
}

// Starts of one program let go at the same moment, each pausing between a
// failed hand-over and its listen as the console does: exactly one listens,
// every other hands its message to it, in every round.
void tst_SingleInstance::startsAtOnce()
{
    QFETCH(int, starts);
    QFETCH(bool, leftSocket);
    constexpr int Rounds = 20;
    const QString program = QString::fromUtf8(SINGLESTART);
    for (int round = 1; round <= Rounds; ++round) {
        const QString key = uniqueKey();
        if (leftSocket) {
            const QByteArray path = QFile::encodeName(SingleInstance::socketPathFor(key));
            QVERIFY(QDir().mkpath(QFileInfo(SingleInstance::socketPathFor(key)).path()));
            const int left = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = addressOf(path.constData());
            QVERIFY(::bind(left, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0);
            ::close(left);
        }
        std::vector<std::unique_ptr<QProcess>> processes;
        QVector<QByteArray> output(starts);
        for (int i = 0; i < starts; ++i) {
            processes.push_back(std::make_unique<QProcess>());
            processes.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            processes.back()->start(program, {key, QStringLiteral("start %1").arg(i), QStringLiteral("200")});
        }
        for (const auto &process : processes)
            QVERIFY(process->waitForStarted());
        for (const auto &process : processes)
            process->write("go\n");
        for (const auto &process : processes)
            QVERIFY(process->waitForBytesWritten());

        auto firstLine = [&](int i) {
            output[i] += processes[size_t(i)]->readAllStandardOutput();
            return output[i].left(output[i].indexOf('\n'));
        };
        auto decided = [&]() {
            for (int i = 0; i < starts; ++i) {
                firstLine(i);
                if (!output[i].contains('\n')
                    && processes[size_t(i)]->state() != QProcess::NotRunning)
                    return false;
            }
            return true;
        };
        QVERIFY2(QTest::qWaitFor(decided, 120000), qPrintable(QStringLiteral("round %1").arg(round)));
        int listener = -1;
        QStringList handedOver;
        for (int i = 0; i < starts; ++i) {
            const QByteArray line = firstLine(i);
            if (line == "listening") {
                QVERIFY2(listener < 0, qPrintable(QStringLiteral("round %1: two listen").arg(round)));
                listener = i;
            } else {
                QVERIFY2(line == "handed over",
                         qPrintable(QStringLiteral("round %1, start %2: %3").arg(round).arg(i)
                                        .arg(QString::fromUtf8(line))));
                handedOver << QStringLiteral("received start %1").arg(i);
            }
        }
        QVERIFY2(listener >= 0, qPrintable(QStringLiteral("round %1: none listens").arg(round)));
        QProcess &running = *processes[size_t(listener)];
        auto ended = [](QProcess &process) {
            return process.state() == QProcess::NotRunning || process.waitForFinished(120000);
        };
        auto received = [&]() {
            firstLine(listener);
            QStringList lines = QString::fromUtf8(output[listener]).split(QLatin1Char('\n'),
                                                                                 Qt::SkipEmptyParts);
            lines.removeFirst();
            lines.sort();
            return lines;
        };
        QTRY_COMPARE_WITH_TIMEOUT(received(), handedOver, 120000);
        for (int i = 0; i < starts; ++i) {
            if (i == listener)
                continue;
            QVERIFY(ended(*processes[size_t(i)]));
            QCOMPARE(processes[size_t(i)]->exitCode(), 0);
        }
        running.closeWriteChannel();
        QVERIFY(ended(running));
        QCOMPARE(running.exitCode(), 0);
    }
}

void tst_SingleInstance::strangerListenerGetsNothing_data()
{
    QTest::addColumn<bool>("strangersFolder");
    QTest::newRow("the stranger made the folder") << true;
    QTest::newRow("the stranger's socket in the user's folder") << false;
}

// Another user binds the socket's name before the console starts, as
// anyone can where the name is known: the console hands it nothing, says so
// and runs alone.
void tst_SingleInstance::strangerListenerGetsNothing()
{
    QFETCH(bool, strangersFolder);
    if (::geteuid() != 0)
        QSKIP("Only root can act as another user.");
    SharedTemporaryFolder shared;
    const QString key = uniqueKey();
    const QString path = SingleInstance::socketPathFor(key);
    const QByteArray pathName = QFile::encodeName(path);
    const QByteArray folderName = QFile::encodeName(QFileInfo(path).path());
    if (!strangersFolder) {
        // Open while the stranger binds, closed again before the console starts.
        ::mkdir(folderName.constData(), 0700);
        QVERIFY(::chmod(folderName.constData(), 0777) == 0);
    }
    ForeignProcess stranger;
    QVERIFY(stranger.start([&](int reportFd) {
        listenAsStranger(strangersFolder ? folderName.constData() : nullptr,
                         pathName.constData(), reportFd);
    }));
    QCOMPARE(stranger.firstReport(), 'R');
    if (!strangersFolder && QFileInfo(path).path() != shared.path())
        QVERIFY(::chmod(folderName.constData(), 0700) == 0);

    const QByteArray secret = "s3cret-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    SingleInstance console(key);
    QTest::ignoreMessage(QtWarningMsg, RunsAlone);
    const bool delivered = console.sendMessage(commandLineWithSecret(secret), 3000);
    const bool listening = console.listen();
    const QByteArray received = stranger.finish();
    QVERIFY2(!received.contains(secret), received.constData());
    QVERIFY(!delivered);
    QVERIFY(!listening);
}

// A process of another user that reaches the running instance's socket (a
// folder opened by mistake) has its command line refused, unread.
void tst_SingleInstance::strangerSenderIsRefused()
{
    if (::geteuid() != 0)
        QSKIP("Only root can act as another user.");
    SharedTemporaryFolder shared;
    const QString key = uniqueKey();
    SingleInstance running(key);
    QVERIFY(running.listen());
    QSignalSpy received(&running, &SingleInstance::messageReceived);
    const QByteArray pathName = QFile::encodeName(running.socketPath());
    QVERIFY(::chmod(QFile::encodeName(QFileInfo(running.socketPath()).path()).constData(), 0711) == 0);
    QVERIFY(::chmod(pathName.constData(), 0777) == 0);

    const QByteArray frame = frameOf(QStringLiteral("rovane-console -connect -server evil -pass x "));
    ForeignProcess stranger;
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("refused a connection of user %1")
                                                .arg(NobodyId)));
    QVERIFY(stranger.start([&](int reportFd) { sendAsStranger(pathName.constData(), &frame, reportFd); }));
    char answer = 0;
    QVERIFY(stranger.waitForReport(&answer));
    QCOMPARE(answer, 'C');
    QCOMPARE(received.count(), 0);
}

void tst_SingleInstance::unansweredHandOverRunsNowhere_data()
{
    QTest::addColumn<bool>("stopped"); // else busy: its event loop does not run
    QTest::newRow("the running instance is stopped") << true;
    QTest::newRow("the running instance is busy") << false;
}

// A running instance that does not take a message within the time-out (a
// console busy in its start-up script, or a stopped process) never acts on
// it once it comes round, since the later start that sent it has gone on
// alone with it: a command line is run once, by one of them. The next
// start is served as before.
void tst_SingleInstance::unansweredHandOverRunsNowhere()
{
    QFETCH(bool, stopped);
    const QString key = uniqueKey();
    Start first({key, QStringLiteral("start 1"), QStringLiteral("0"), QStringLiteral("5000"),
                 stopped ? QStringLiteral("run") : QStringLiteral("hold")});
    QVERIFY(first.go());
    QTRY_COMPARE_WITH_TIMEOUT(first.out(), QByteArray("listening\n"), TestWaits::ConditionMs);
    const pid_t firstPid = pid_t(first.process().processId());
    if (stopped)
        QVERIFY(::kill(firstPid, SIGSTOP) == 0);

    // Not answered while the first stays as it is, however long it takes.
    Start second({key, QStringLiteral("start 2"), QStringLiteral("0"), QStringLiteral("300")});
    QVERIFY(second.go());
    QTRY_VERIFY_WITH_TIMEOUT(second.ended(), TestWaits::ConditionMs);
    QCOMPARE(second.out(), QByteArray("alone\n"));

    if (stopped)
        QVERIFY(::kill(firstPid, SIGCONT) == 0);
    else
        QVERIFY(first.go("on\n"));
    // The first comes round to the connection: it drops the message and
    // says so, or runs it.
    QTRY_VERIFY_WITH_TIMEOUT(first.err().contains("dropped") || first.out().contains("start 2"),
                             TestWaits::ConditionMs);
    QCOMPARE(first.out(), QByteArray("listening\n"));
    QVERIFY2(second.err().contains("did not take it within 300 ms"), second.err().constData());

    Start third({key, QStringLiteral("start 3"), QStringLiteral("0")});
    QVERIFY(third.go());
    QTRY_VERIFY_WITH_TIMEOUT(third.ended(), TestWaits::ConditionMs);
    QCOMPARE(third.out(), QByteArray("handed over\n"));
    QTRY_COMPARE_WITH_TIMEOUT(first.out(), QByteArray("listening\nreceived start 3\n"),
                              TestWaits::ConditionMs);
    first.process().closeWriteChannel();
    QTRY_VERIFY_WITH_TIMEOUT(first.ended(), TestWaits::ConditionMs);
}

// A start that took the lock and never listens (stopped, or held by a box
// before it listens) holds each later start for the time-out only: that
// one then runs alone, and says why.
void tst_SingleInstance::startThatNeverListensHoldsOthersItsTimeOutOnly()
{
    SharedTemporaryFolder shared;
    const QString key = uniqueKey();
    SingleInstance stuck(key);
    QVERIFY(!stuck.sendMessage(QStringLiteral("first"), 300));

    SingleInstance later(key);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("has not listened within 300 ms.*runs alone")));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!later.sendMessage(QStringLiteral("second"), 300));
    // Far above the time-out, far below the minute it once waited.
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!later.listen());
    QVERIFY(stuck.listen());
}

void tst_SingleInstance::somethingElseAtTheLock_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("listens");
    QTest::newRow("a link to a file of the user's") << "link" << "was a link, not a lock file; it is replaced"
                                                    << true;
    QTest::newRow("a link to nothing") << "dangling" << "was a link, not a lock file; it is replaced" << true;
    QTest::newRow("a FIFO") << "fifo" << "was a FIFO, not a lock file; it is replaced" << true;
    QTest::newRow("a folder") << "folder" << "is a folder, not a lock file; this instance runs alone" << false;
}

// Only the user can have put something else than a file at the lock, in a
// folder of the user's own: a link or a FIFO there is replaced by a lock
// (the file a link leads to is left alone), so that starts keep handing
// over rather than each running alone. A folder is not removed, and named.
void tst_SingleInstance::somethingElseAtTheLock()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    QFETCH(bool, listens);
    SharedTemporaryFolder shared;
    const QString key = uniqueKey();
    const QString lock = SingleInstance::socketPathFor(key) + QStringLiteral(".lock");
    QVERIFY(QDir().mkpath(QFileInfo(lock).path()));
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("kept"));
    {
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::WriteOnly));
        QVERIFY(kept.write("not a lock\n") > 0);
    }
    if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(target, lock));
    else if (kind == QLatin1String("dangling"))
        QVERIFY(QFile::link(elsewhere.filePath(QStringLiteral("none")), lock));
    else if (kind == QLatin1String("fifo"))
        QVERIFY(::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0);
    else
        QVERIFY(QDir().mkdir(lock));

    SingleInstance first(key);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(said)));
    QVERIFY(!first.sendMessage(QStringLiteral("x"), 300));
    QCOMPARE(first.listen(), listens);
    if (!listens) {
        QVERIFY(QFileInfo(lock).isDir());
        return;
    }
    QCOMPARE(modeOf(lock) & S_IFMT, mode_t(S_IFREG));
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    QVERIFY(deliver(key, QStringLiteral("hello")));
    QTRY_COMPARE(received.count(), 1);
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("not a lock\n"));
}

ROVANE_TEST_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
