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
    return QTest::qWaitFor([&]() { return sender->isFinished(); }, 15000) && delivered;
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
    void strangerListenerGetsNothing_data();
    void strangerListenerGetsNothing();
    void strangerSenderIsRefused();
};

void tst_SingleInstance::privateFolder_data()
{
    QTest::addColumn<QString>("before"); // what stands at the folder's name
    QTest::addColumn<bool>("runtimeOpenToOthers"); // an XDG_RUNTIME_DIR of 0777, else none
    QTest::addColumn<bool>("usable");
    QTest::newRow("no folder yet") << "" << false << true;
    QTest::newRow("the user's folder open to others") << "open folder" << false << true;
    QTest::newRow("a runtime folder open to others") << "" << true << true;
    QTest::newRow("a link to a folder") << "link" << false << false;
    QTest::newRow("a file") << "file" << false << false;
    QTest::newRow("another user's folder") << "stranger's folder" << false << false;
    QTest::newRow("a folder at the socket's name") << "blocked socket" << false << false;
}

// Without a runtime folder of the user's own, the socket lives in a folder
// of the user's, made or brought to 0700, in the shared temporary folder.
// Anything else at that name is not used, nor a socket's place that cannot
// be taken: the instance says so and runs alone.
void tst_SingleInstance::privateFolder()
{
    QFETCH(QString, before);
    QFETCH(bool, runtimeOpenToOthers);
    QFETCH(bool, usable);
    SharedTemporaryFolder shared;
    QTemporaryDir runtime;
    if (runtimeOpenToOthers) {
        ::chmod(QFile::encodeName(runtime.path()).constData(), 0777);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    const QString key = uniqueKey();
    const QString folder = QStringLiteral("%1/rovane-%2").arg(shared.path()).arg(::geteuid());
    const QByteArray folderName = QFile::encodeName(folder);
    QTemporaryDir elsewhere;
    if (before == QLatin1String("open folder")) {
        QVERIFY(::mkdir(folderName.constData(), 0700) == 0);
        QVERIFY(::chmod(folderName.constData(), 0777) == 0);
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
    if (!usable) {
        QTest::ignoreMessage(QtWarningMsg, RunsAlone);
        QVERIFY(!first.sendMessage(QStringLiteral("x"), 1000));
        QVERIFY(!first.listen());
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        return;
    }
    QVERIFY(first.listen());
    QCOMPARE(QFileInfo(first.socketPath()).path(), folder);
    QCOMPARE(modeOf(folder), mode_t(S_IFDIR | 0700));
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    QVERIFY(deliver(key, QStringLiteral("hello")));
    QTRY_COMPARE(received.count(), 1);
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

ROVANE_TEST_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
