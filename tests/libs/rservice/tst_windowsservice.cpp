// The farmhand service of Windows nodes through Samba's net: what net says
// mapped to results, and every outcome against a real Samba server on
// loopback (query, start and stop, a service that is not installed, a
// manager that refuses, a wrong password, a closed port, a server that
// never answers and Cancel), and a fake net for what no server says.
#include <ProcessProbe.h>
#include <SambaServer.h>
#include <TestProfile.h>
#include <rservice/NodeServiceControl.h>
#include <rservice/SambaServiceManager.h>
#include <rservice/ServiceQueries.h>
#include <rservice/SmbBrowser.h>

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "RecordingProgress.h"

#include <csignal>
#include <thread>

using namespace RService;
namespace Status = NodeServiceStatus;

// Registered so that addColumn and QFETCH can carry State and Error values in rows.
Q_DECLARE_METATYPE(RService::State)
Q_DECLARE_METATYPE(RService::Error)

namespace {
// Accepts connections and never answers: a machine whose service manager
// hangs.
class SilentServer : public QTcpServer
{
public:
    // Port 0 lets the system pick a free port, read back through serverPort().
    SilentServer() { listen(QHostAddress::LocalHost, 0); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // The socket is parented to the server, so it stays open and unread until the server goes,
        // and the peer waits for an answer that never comes.
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
    }
};

using ProcessProbe::isRunning;
using ProcessProbe::readAll;
} // namespace

class tst_WindowsService : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void answers_data();
    void answers();
    void authenticationFile_data();
    void authenticationFile();
    void againstSamba_data();
    void againstSamba();
    void cancelWhileTheManagerHangs();
    void queryThreadReportsTheState();
    void missingNetSaysWhichPackage();
    void loginMessagesSayWhereItIsSet_data();
    void loginMessagesSayWhereItIsSet();
    void dnsSdAnnouncements();
    void floodingNetIsEnded_data();
    void floodingNetIsEnded();
    void passwordsReachSambaWhole_data();
    void passwordsReachSambaWhole();
    void loginIsNeverOnDisk_data();
    void loginIsNeverOnDisk();
    void killedConsoleLeavesNoProgram_data();
    void killedConsoleLeavesNoProgram();

private:
    NodeServiceControl control(const QString &password, int port) const;
    // A program standing for net in a folder of the test's own.
    QString fakeNet(const QByteArray &script);

    // Holds the fake programs written by fakeNet, and the records some of them write.
    QTemporaryDir m_fakes;

    SambaServer m_samba;
    // Empty when the Samba server can run; otherwise the reason each test that needs the server
    // skips with.
    QString m_skip;
};

void tst_WindowsService::initTestCase()
{
    // A non-empty reason leaves the server unstarted; a server that should start but fails stops
    // the whole case.
    m_skip = SambaServer::unavailableReason();
    QString error;
    if (m_skip.isEmpty() && !m_samba.start({}, &error))
        QFAIL(qPrintable(error));
}

void tst_WindowsService::cleanupTestCase()
{
    m_samba.stop();
}

// Each control logs in as the Samba server's user with the password and port given, with holdMs
// set to 0 and default remote shell settings.
NodeServiceControl tst_WindowsService::control(const QString &password, int port) const
{
    ServiceTiming timing;
    timing.holdMs = 0;
    return NodeServiceControl(RemoteShellSettings(), WindowsLogin{m_samba.user(), password, port}, {}, timing);
}

QString tst_WindowsService::fakeNet(const QByteArray &script)
{
    const QString path = m_fakes.filePath(QStringLiteral("net"));
    // Removed first, so the path always holds a freshly written program, whatever an earlier test
    // left there.
    QFile::remove(path);
    QFile file(path);
    // An empty path tells the caller the program could not be written; every caller here checks
    // for it.
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\n" + script + '\n') < 0)
        return QString();
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Rows of net's exit code, output and errors, against the error and state sambaServiceAnswer must
// give for "Spooler".
void tst_WindowsService::answers_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    QTest::addColumn<Error>("error");
    QTest::addColumn<State>("state");
    // What net prints of the asked service, "Spooler".
    QTest::newRow("running") << 0 << QByteArray("Spooler service is running.\nConfiguration details:\n")
                             << QByteArray() << Error::None << State::Running;
    // Lines before the state line, such as dots, are passed over.
    QTest::newRow("stopped after dots") << 0 << QByteArray(".\nSpooler service is stopped.\n") << QByteArray()
                                        << Error::None << State::Stopped;
    QTest::newRow("start pending") << 0 << QByteArray("Spooler service is start pending.\n") << QByteArray()
                                   << Error::None << State::StartPending;
    QTest::newRow("stop pending") << 0 << QByteArray("Spooler service is stop pending.\n") << QByteArray()
                                  << Error::None << State::StopPending;
    // A state with no mapping of its own comes out Unknown, still without an error.
    QTest::newRow("paused") << 0 << QByteArray("Spooler service is paused.\n") << QByteArray() << Error::None
                            << State::Unknown;
    QTest::newRow("started, no state") << 0 << QByteArray(".\nSuccessfully started service: Spooler\n")
                                       << QByteArray() << Error::None << State::Unknown;
    // The remote machine's texts (display name, program) are not net's word.
    QTest::newRow("display name says access denied")
        << 0 << QByteArray("Spooler service is running.\n\tDisplay Name         = NT_STATUS_ACCESS_DENIED\n")
        << QByteArray() << Error::None << State::Running;
    // Only Spooler's own line counts, wherever it comes.
    QTest::newRow("another service's line first") << 0
                                                  << QByteArray("Other service is stopped.\nSpooler service is "
                                                                "running.\n")
                                                  << QByteArray() << Error::None << State::Running;
    // A longer name that merely ends in "Spooler" does not match.
    QTest::newRow("a longer name's line") << 0 << QByteArray("MySpooler service is running.\n") << QByteArray()
                                          << Error::None << State::Unknown;
    // The first of the service's lines decides, so a display name that repeats the line cannot
    // change the state.
    QTest::newRow("own line repeated by the display name")
        << 0 << QByteArray("Spooler service is running.\n\tDisplay Name = x\nSpooler service is stopped.\n")
        << QByteArray() << Error::None << State::Running;
    // 31 is the length with the NUL: 3 bytes for ".", NUL and line break, and 28 for the state
    // line; built from the literal alone, the text would end at the NUL.
    QTest::newRow("NUL before the state line") << 0 << QByteArray(".\0\nSpooler service is stopped.\n", 31)
                                               << QByteArray() << Error::None << State::Stopped;
    // Exit code 255 with the failure on the errors; NT_STATUS_LOGON_FAILURE gives AccessDenied.
    QTest::newRow("wrong password") << 255 << QByteArray()
                                    << QByteArray("Could not connect to server 10.0.0.1\nThe username or password "
                                                  "was not correct.\nConnection failed: NT_STATUS_LOGON_FAILURE\n")
                                    << Error::AccessDenied << State::Unknown;
    QTest::newRow("manager refuses") << 255 << QByteArray()
                                     << QByteArray("Query status request failed.  [WERR_ACCESS_DENIED]\n")
                                     << Error::AccessDenied << State::Unknown;
    QTest::newRow("no such service") << 255 << QByteArray()
                                     << QByteArray("Failed to open service.  [WERR_SERVICE_DOES_NOT_EXIST]\n")
                                     << Error::NotInstalled << State::Unknown;
    // A refused connection and a timeout (next row) both give NotAvailable.
    QTest::newRow("refused") << 255 << QByteArray()
                             << QByteArray("Could not connect to server 10.0.0.1\nConnection failed: "
                                           "NT_STATUS_CONNECTION_REFUSED\n")
                             << Error::NotAvailable << State::Unknown;
    QTest::newRow("timed out") << 255 << QByteArray() << QByteArray("Connection failed: NT_STATUS_IO_TIMEOUT\n")
                               << Error::NotAvailable << State::Unknown;
    QTest::newRow("other") << 255 << QByteArray() << QByteArray("Something else.\n") << Error::Failed
                           << State::Unknown;
    // "WERR_ACCESS_DENIED_NOT" is not WERR_ACCESS_DENIED: a code counts only as a whole word.
    QTest::newRow("code within a longer word") << 255 << QByteArray()
                                               << QByteArray("Failed.  [WERR_ACCESS_DENIED_NOT]\n") << Error::Failed
                                               << State::Unknown;
    // The timeout comes first and the missing service last; the last line wins, giving
    // NotInstalled.
    QTest::newRow("the last error line tells") << 255 << QByteArray()
                                               << QByteArray("Retrying: NT_STATUS_IO_TIMEOUT\nFailed to open "
                                                             "service.  [WERR_SERVICE_DOES_NOT_EXIST]\n")
                                               << Error::NotInstalled << State::Unknown;
    // 57 is 2 bytes for the NUL and its line break plus 55 for the error line.
    QTest::newRow("NUL before the error line") << 255 << QByteArray()
                                               << QByteArray("\0\nFailed to open service.  "
                                                             "[WERR_SERVICE_DOES_NOT_EXIST]\n",
                                                             57)
                                               << Error::NotInstalled << State::Unknown;
    // A code on the output counts for nothing; the errors decide, and they say something else.
    QTest::newRow("failure marks on the output only") << 255 << QByteArray("NT_STATUS_ACCESS_DENIED\n")
                                                      << QByteArray("Something else.\n") << Error::Failed
                                                      << State::Unknown;
    // A non-zero exit outweighs a running line: Failed, with the state Unknown.
    QTest::newRow("a running line with a failed exit") << 255 << QByteArray("Spooler service is running.\n")
                                                       << QByteArray("Something else.\n") << Error::Failed
                                                       << State::Unknown;
}

void tst_WindowsService::answers()
{
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    QFETCH(Error, error);
    QFETCH(State, state);
    const Result result = sambaServiceAnswer(QStringLiteral("Spooler"), exitCode, output, errors);
    QCOMPARE(result.error, error);
    QCOMPARE(result.state, state);
    // Each failure's message must hold the last line net wrote to its errors, after trimming; for
    // "wrong password" that is the NT_STATUS_LOGON_FAILURE line.
    if (error != Error::None)
        QVERIFY(result.message.contains(QString::fromLatin1(errors.trimmed().split('\n').last())));
}

// Rows of a login and password, against the domain and user they split into, the login file and
// separate password file sambaCredentials gives, and whether it refuses.
void tst_WindowsService::authenticationFile_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("passwordFile");
    QTest::addColumn<bool>("refused");
    // A blank and "=" inside the password are kept as they are.
    QTest::newRow("plain") << "render" << "p w=1" << "" << "render"
                           << QByteArray("username = render\npassword = p w=1\n") << QByteArray() << false;
    QTest::newRow("domain") << "FARM\\render" << "x" << "FARM" << "render"
                            << QByteArray("username = render\ndomain = FARM\npassword = x\n") << QByteArray()
                            << false;
    QTest::newRow("principal") << "render@farm.lan" << "x" << "farm.lan" << "render"
                               << QByteArray("username = render\ndomain = farm.lan\npassword = x\n")
                               << QByteArray() << false;
    QTest::newRow("empty password") << "render" << "" << "" << "render"
                                    << QByteArray("username = render\npassword = \n") << QByteArray() << false;
    // The file's format keeps blanks after the first character, and any
    // length.
    QTest::newRow("trailing blanks") << "render" << "pw  " << "" << "render"
                                     << QByteArray("username = render\npassword = pw  \n") << QByteArray()
                                     << false;
    const QString longPassword(200, QLatin1Char('a'));
    QTest::newRow("long") << "render" << longPassword << "" << "render"
                          << "username = render\npassword = " + longPassword.toUtf8() + '\n' << QByteArray()
                          << false;
    // Leading blanks the file would drop: the password goes alone.
    QTest::newRow("leading blanks") << "render" << "  pw" << "" << "render" << QByteArray("username = render\n")
                                    << QByteArray("  pw") << false;
    QTest::newRow("leading tab") << "FARM\\render" << "\tpw" << "FARM" << "render"
                                 << QByteArray("username = render\ndomain = FARM\n") << QByteArray("\tpw")
                                 << false;
    const QString longest = QLatin1Char(' ') + QString(126, QLatin1Char('a'));
    // The separate password file takes at most 127 bytes: a blank and 126 letters pass, one letter
    // more is refused with a text naming the bound and no file at all. The 200-letter row goes in
    // the login file, where no such bound shows.
    QTest::newRow("leading blank, 127 bytes") << "render" << longest << "" << "render"
                                              << QByteArray("username = render\n") << longest.toUtf8() << false;
    QTest::newRow("leading blank, 128 bytes") << "render" << longest + QLatin1Char('a') << "" << "render"
                                              << QByteArray() << QByteArray() << true;
    // A line break would add lines of its own to the file.
    QTest::newRow("line break in password") << "render" << "x\nusername = admin" << "" << "" << QByteArray()
                                            << QByteArray() << false;
    QTest::newRow("line break in login") << "render\rdomain = X" << "x" << "" << "" << QByteArray() << QByteArray()
                                         << false;
    QTest::newRow("NUL in password") << "render" << QStringLiteral("a") + QChar(0) + "b" << "" << "" << QByteArray()
                                     << QByteArray() << false;
    QTest::newRow("no user") << "FARM\\" << "x" << "" << "" << QByteArray() << QByteArray() << false;
}

// Service control's login and the network browser's come from one split.
void tst_WindowsService::authenticationFile()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, domain);
    QFETCH(QString, user);
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, passwordFile);
    QFETCH(bool, refused);
    // Port 0; only the login and password matter here.
    const WindowsLogin windows{login, password, 0};
    const SambaCredentials credentials = sambaCredentials(windows);
    QCOMPARE(credentials.authenticationFile, file);
    QCOMPARE(credentials.passwordFile, passwordFile);
    // A refusal is any non-empty refusal text.
    QCOMPARE(!credentials.refusal.isEmpty(), refused);
    if (refused)
        QVERIFY2(credentials.refusal.contains(QLatin1String("up to 127 bytes")), qPrintable(credentials.refusal));
    const WindowsAccount account = splitWindowsLogin(windows);
    QCOMPARE(account.domain, domain);
    QCOMPARE(account.user, user);
    // The account keeps the password only when a user came out; with none, the password is dropped
    // too.
    QCOMPARE(account.password, user.isEmpty() ? QString() : password);
}

// Rows of an operation on a service of the Samba server on loopback, with the right password or
// not and the real or a closed port, against whether the call succeeds, the status it gives and
// text its detail must hold.
void tst_WindowsService::againstSamba_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("service");
    QTest::addColumn<bool>("rightPassword");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail");
    // In this order: the rows after the first change the service's state.
    const QString spooler = QStringLiteral("Spooler");
    QTest::newRow("query running") << "query" << spooler << true << false << true << Status::Running << "";
    QTest::newRow("stop") << "stop" << spooler << true << false << true << Status::Stopped << "";
    QTest::newRow("query stopped") << "query" << spooler << true << false << true << Status::Stopped << "";
    QTest::newRow("stop a stopped service") << "stop" << spooler << true << false << true << Status::Stopped
                                            << "";
    QTest::newRow("start") << "start" << spooler << true << false << true << Status::Running << "";
    // A missing service is reported with a detail that names it.
    QTest::newRow("query not installed") << "query" << "NoSuchService" << true << false << true
                                         << Status::NotInstalled
                                         << "The service NoSuchService is not installed on the host: ";
    QTest::newRow("start not installed") << "start" << "NoSuchService" << true << false << true
                                         << Status::NotInstalled << "";
    const QString farmhand = farmhandServiceName();
    // The farmhand service is listed by the server, but its manager refuses both a query and a
    // start.
    QTest::newRow("query, manager refuses") << "query" << farmhand << true << false << true
                                            << Status::AccessDenied << "";
    QTest::newRow("start, manager refuses") << "start" << farmhand << true << false << true
                                            << Status::AccessDenied << "";
    // A wrong password gives AccessDenied, yet the call still returns true.
    QTest::newRow("query, wrong password") << "query" << spooler << false << false << true
                                           << Status::AccessDenied << "";
    QTest::newRow("stop, wrong password") << "stop" << spooler << false << false << true
                                          << Status::AccessDenied << "";
    // Unreachable: nothing to keep, the cause told.
    QTest::newRow("query, closed port") << "query" << spooler << true << true << false
                                        << Status::NotInstalled << "NT_STATUS_CONNECTION_REFUSED";
    // The status each failed call must give at a closed port differs by operation: NotInstalled
    // for the query, Running for start, Stopped for stop.
    QTest::newRow("start, closed port") << "start" << spooler << true << true << false << Status::Running
                                        << "NT_STATUS_CONNECTION_REFUSED";
    QTest::newRow("stop, closed port") << "stop" << spooler << true << true << false << Status::Stopped
                                       << "NT_STATUS_CONNECTION_REFUSED";
}

void tst_WindowsService::againstSamba()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QString, operation);
    QFETCH(QString, service);
    QFETCH(bool, rightPassword);
    QFETCH(bool, closedPort);
    QFETCH(bool, kept);
    QFETCH(int, status);
    QFETCH(QString, detail);
    // The password is the server's own or "wrong"; the port its real one or one where nothing
    // listens.
    NodeServiceControl windows = control(rightPassword ? m_samba.password() : QStringLiteral("wrong"),
                                         closedPort ? SambaServer::closedPort() : m_samba.port());
    RecordingProgress progress;
    int got = -1;
    bool result = false;
    if (operation == QLatin1String("query"))
        result = windows.queryWindowsServiceStatus(QStringLiteral("127.0.0.1"), service, got);
    else if (operation == QLatin1String("start"))
        result = windows.startWindowsService(QStringLiteral("127.0.0.1"), service, got, "Starting", progress);
    else
        result = windows.stopWindowsService(QStringLiteral("127.0.0.1"), service, got, "Stopping", progress);
    QCOMPARE(result, kept);
    QCOMPARE(got, status);
    if (!detail.isEmpty())
        QVERIFY2(windows.lastDetail().contains(detail), qPrintable(windows.lastDetail()));
    if (operation != QLatin1String("query")) {
        // Start and stop each show one progress text and finish it once; one that reaches Running
        // or Stopped ends at step 10.
        QCOMPARE(progress.texts.size(), 1);
        QCOMPARE(progress.finished, 1);
        if (kept && (status == Status::Running || status == Status::Stopped))
            QCOMPARE(progress.steps.last(), 10);
    }
    // What the server holds afterwards.
    if (kept && service == QLatin1String("Spooler") && rightPassword) {
        // The server's own net confirms the state, for the Spooler rows with the right password
        // only.
        const QByteArray state = m_samba.net({"rpc", "service", "status", "Spooler"});
        QVERIFY2(state.contains(status == Status::Running ? "service is running" : "service is stopped"),
                 state.constData());
    }
}

void tst_WindowsService::cancelWhileTheManagerHangs()
{
    // Skipped when Samba is unavailable because net is, or when sambaNetProgram finds none.
    if (SambaServer::unavailableReason().startsWith(QLatin1String("net ")) || sambaNetProgram().isEmpty())
        QSKIP("net is not installed (Debian package samba-common-bin)");
    SilentServer silent;
    // The password "x" never matters: the silent server answers nothing.
    NodeServiceControl windows = control(QStringLiteral("x"), silent.serverPort());
    RecordingProgress progress;
    progress.cancelAfter = 5;
    int got = -1;
    QElapsedTimer took;
    took.start();
    QVERIFY(!windows.startWindowsService(QStringLiteral("127.0.0.1"), farmhandServiceName(), got, "Starting",
                                         progress));
    QCOMPARE(got, Status::Cancelled);
    QCOMPARE(progress.finished, 1);
    // The start must come back Cancelled within TestWaits::ConditionMs, though the server never
    // answers.
    QVERIFY2(took.elapsed() < TestWaits::ConditionMs, "Cancel did not end the request");

    // A query asked to stop, from another thread as the console's pool asks
    // it, ends without a result: its net is ended before it answers.
    const QString started = m_fakes.filePath(QStringLiteral("net.started"));
    const QString answered = m_fakes.filePath(QStringLiteral("net.answered"));
    // Markers left by an earlier run would make the checks below pass or fail for nothing.
    QFile::remove(started);
    QFile::remove(answered);
    // It waits a second at a time: once it is ended, no sleep of it holds
    // the test's descriptors for long.
    const QString net = fakeNet("echo > '" + started.toUtf8()
                                + "'\nleft=30\nwhile [ $left -gt 0 ]; do sleep 1; left=$((left - 1)); done\n"
                                  "echo > '" + answered.toUtf8() + "'\necho 'Rovane_Farmhand_8 service is running.'");
    QVERIFY(!net.isEmpty());
    // Every manager this control makes runs the fake net with a fixed login.
    NodeServiceControl slowNet(RemoteShellSettings(), {}, [net](const QString &address) {
        return std::make_unique<SambaServiceManager>(address, WindowsLogin{QStringLiteral("render"),
                                                                           QStringLiteral("x"), 0},
                                                     net);
    });
    // Set from the asker thread once net has started; queryServiceStatus reads it through the
    // pointer passed to it.
    std::atomic_bool stop{false};
    std::thread asker([&stop, &started]() {
        // Waits at most 60 s, in steps of 50 ms, for the start marker, then sets the flag whether
        // or not it came.
        for (int waited = 0; waited < 60000 && !QFile::exists(started); waited += 50)
            QThread::msleep(50);
        stop = true;
    });
    got = -1;
    const bool kept = slowNet.queryServiceStatus(QStringLiteral("127.0.0.1"), WindowsPlatform, got, &stop);
    // Joined before the checks, so the thread never outlives the flag and path it holds by
    // reference.
    asker.join();
    QVERIFY(QFile::exists(started));
    QVERIFY(!kept);
    // "answered" appears only after 30 s of sleeping; its absence means net was ended before then.
    QVERIFY2(!QFile::exists(answered), "the query went on after it was asked to stop");
}

void tst_WindowsService::queryThreadReportsTheState()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    ServiceQueryPool pool;
    // The state arrives through serviceToBeUpdated, and an unreachable machine through
    // serviceQueryFailed.
    QSignalSpy results(&pool, &ServiceQueryPool::serviceToBeUpdated);
    QSignalSpy failures(&pool, &ServiceQueryPool::serviceQueryFailed);
    // The farmhand service the console asks for: Samba lists it but refuses.
    pool.enqueue(new QueryServiceThread(QStringLiteral("127.0.0.1"), WindowsPlatform,
                                        control(m_samba.password(), m_samba.port())));
    // The second query goes to the closed port.
    pool.enqueue(new QueryServiceThread(QStringLiteral("127.0.0.1"), WindowsPlatform,
                                        control(m_samba.password(), SambaServer::closedPort())));
    // Both queries end, in either order; their signals are counted together for up to 60 s.
    QTRY_COMPARE_WITH_TIMEOUT(results.size() + failures.size(), 2, 60000);
    QCOMPARE(results.size(), 1);
    // The signal's second argument carries the status.
    QCOMPARE(results.first().at(1).toInt(), Status::AccessDenied);
    QVERIFY(failures.first().at(1).toString().contains(QLatin1String("cannot be reached")));
}

void tst_WindowsService::missingNetSaysWhichPackage()
{
    const QByteArray path = qgetenv("PATH");
    // With PATH pointing nowhere, net cannot be found.
    qputenv("PATH", QByteArray("/nonexistent"));
    NodeServiceControl windows = control(QStringLiteral("x"), 1);
    int got = -1;
    RecordingProgress progress;
    const bool kept = windows.startWindowsService(QStringLiteral("127.0.0.1"), farmhandServiceName(), got,
                                                  "Starting", progress);
    // Restored before any check, so a failing check leaves PATH as it was.
    qputenv("PATH", path);
    QVERIFY(!kept);
    // The detail names the package that provides net.
    QVERIFY2(windows.lastDetail().contains(QLatin1String("samba-common-bin")), qPrintable(windows.lastDetail()));
    // Nothing was shown as progress: the call ended before its first step.
    QVERIFY(progress.texts.isEmpty());
}

// Service control and the share listing tell a missing or refused login
// with the same sentence on where it is set.
void tst_WindowsService::loginMessagesSayWhereItIsSet_data()
{
    QTest::addColumn<QString>("message");
    // A manager with an empty login and a fake net that does nothing; its query's message is the
    // service control's text.
    const SambaServiceManager noLogin(QStringLiteral("127.0.0.1"), WindowsLogin{}, fakeNet("exit 0\n"));
    QTest::newRow("service control without a login") << noLogin.query(QStringLiteral("Spooler")).message;
    // The same refusal from the share listing, with a password and, in the next row, without one.
    QTest::newRow("share listing refused")
        << shareListFailureText(1, "session setup failed: NT_STATUS_LOGON_FAILURE\n", QByteArray(), false);
    QTest::newRow("share listing without a password")
        << shareListFailureText(1, "session setup failed: NT_STATUS_LOGON_FAILURE\n", QByteArray(), true);
}

void tst_WindowsService::loginMessagesSayWhereItIsSet()
{
    QFETCH(QString, message);
    const QString where = QStringLiteral("The login and password the console uses on the nodes are set in File > "
                                         "Preferences > Remote Control, under \"Render node services control\".");
    // Each message ends with a blank and the sentence on where the login is set, and
    // nodeLoginPlaceText must be that very sentence.
    QVERIFY2(message.endsWith(QLatin1Char(' ') + where), qPrintable(message));
    QCOMPARE(nodeLoginPlaceText(), where);
}

void tst_WindowsService::dnsSdAnnouncements()
{
    // What avahi-browse --parsable --resolve prints: browse lines ("+"),
    // resolved ones ("="), each machine once per interface and protocol.
    const QByteArray output = "+;eth0;IPv4;render07;_smb._tcp;local\n"
                              "=;eth0;IPv6;render07;_smb._tcp;local;render07.local;fe80::1;445;\n"
                              "=;eth0;IPv4;render07;_smb._tcp;local;render07.local;10.0.0.7;445;\n"
                              "=;wlan0;IPv4;render07;_smb._tcp;local;render07.local;10.0.0.7;445;\n"
                              "=;eth0;IPv4;Mac Studio;_smb._tcp;local;mac-studio.local;10.0.0.9;445;\n"
                              "=;eth0;IPv4;broken\n";
    // The browse line, the IPv6 line, the wlan0 repeat and the broken line add nothing; names come
    // from the host field in order of first appearance, so "Mac Studio" is listed as "mac-studio".
    const QList<SmbEntry> machines = parseAvahiBrowse(output);
    QCOMPARE(machines.size(), 2);
    QCOMPARE(machines.at(0).name, QStringLiteral("render07"));
    QCOMPARE(machines.at(0).address, QStringLiteral("10.0.0.7"));
    QCOMPARE(machines.at(1).name, QStringLiteral("mac-studio"));
    QCOMPARE(machines.at(1).address, QStringLiteral("10.0.0.9"));
}

void tst_WindowsService::floodingNetIsEnded_data()
{
    QTest::addColumn<QByteArray>("script");
    // yes floods the output; the next row sends it to the errors, which are bounded as well.
    QTest::newRow("output") << QByteArray("exec yes");
    QTest::newRow("errors") << QByteArray("exec yes >&2");
}

// A net that keeps writing is ended at the bound and said to be so, instead
// of filling the memory until its time is up.
void tst_WindowsService::floodingNetIsEnded()
{
    QFETCH(QByteArray, script);
    const QString net = fakeNet(script);
    QVERIFY(!net.isEmpty());
    const SambaServiceManager manager(QStringLiteral("127.0.0.1"), WindowsLogin{QStringLiteral("render"),
                                                                                 QStringLiteral("x"), 0},
                                      net);
    // net's bound is 64 KB, and the flooded query fails with that said.
    const Result result = manager.query(farmhandServiceName());
    QCOMPARE(result.error, Error::Failed);
    QVERIFY2(result.message.contains(QLatin1String("wrote more than 64 KB")), qPrintable(result.message));
}

void tst_WindowsService::passwordsReachSambaWhole_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("leading blanks") << "  leading-blanks";
    QTest::newRow("leading tab") << "\tleading-tab";
    QTest::newRow("trailing blanks") << "trailing-blanks  ";
    QTest::newRow("long") << QString(200, QLatin1Char('p'));
}

// Whatever blanks a password begins or ends with, and however long it is,
// it logs in; the same password without its blanks does not.
void tst_WindowsService::passwordsReachSambaWhole()
{
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QString, password);
    const QString original = m_samba.password();
    QString error;
    QVERIFY2(m_samba.setPassword(password, &error), qPrintable(error));
    const auto restore = qScopeGuard([&]() { m_samba.setPassword(original, nullptr); });
    NodeServiceControl windows = control(password, m_samba.port());
    int got = -1;
    QVERIFY2(windows.queryWindowsServiceStatus(QStringLiteral("127.0.0.1"), QStringLiteral("Spooler"), got),
             qPrintable(windows.lastDetail()));
    // Either state counts; only logging in with the whole password is tested.
    QVERIFY2(got == Status::Running || got == Status::Stopped, qPrintable(QString::number(got)));
    // The "long" row has no blanks to trim and skips this.
    if (password.trimmed() != password) {
        NodeServiceControl trimmed = control(password.trimmed(), m_samba.port());
        // The trimmed password is refused by the server: the call returns true with AccessDenied.
        QVERIFY(trimmed.queryWindowsServiceStatus(QStringLiteral("127.0.0.1"), QStringLiteral("Spooler"), got));
        QCOMPARE(got, Status::AccessDenied);
    }
}

void tst_WindowsService::loginIsNeverOnDisk_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("seen");
    // The record holds the login file, then the password file's content between "<" and ">" ("<>"
    // when there is none), then the names in TMPDIR, of which there are none in either row.
    QTest::newRow("in the login file") << "p-secret"
                                       << QByteArray("username = render\npassword = p-secret\n<>\n");
    // A leading blank sends the password alone through the password file.
    QTest::newRow("alone") << "  secret" << QByteArray("username = render\n<  secret>\n");
}

// net gets the login from files in memory: nothing in the temporary folder
// while it runs, nothing on its command line or in its environment.
void tst_WindowsService::loginIsNeverOnDisk()
{
    QFETCH(QString, password);
    QFETCH(QByteArray, seen);
    QTemporaryDir temporary;
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    // TMPDIR points to a fresh folder, so any file the manager put in a temporary folder would
    // show in the fake's listing; the guard restores TMPDIR.
    qputenv("TMPDIR", temporary.path().toUtf8());
    const auto restore = qScopeGuard([&]() { qputenv("TMPDIR", oldTemporary); });
    const QByteArray record = m_fakes.filePath(QStringLiteral("seen")).toUtf8();
    // Beside the record, the fake writes its arguments joined in one line by "$*" and its whole
    // environment, both searched for the password below.
    const QString net = fakeNet("seen='" + record + "'\n"
                                "printf '%s\\n' \"$*\" > \"$seen.arguments\"\n"
                                "env > \"$seen.environment\"\n"
                                "while [ $# -gt 0 ]; do [ \"$1\" = -A ] && cat \"$2\" > \"$seen\"; shift; done\n"
                                "printf '<%s>\\n' \"$(if [ -n \"$PASSWD_FILE\" ]; then cat \"$PASSWD_FILE\"; fi)\" "
                                ">> \"$seen\"\n"
                                "ls -A \"$TMPDIR\" >> \"$seen\"\n"
                                "echo 'Spooler service is running.'");
    QVERIFY(!net.isEmpty());
    const SambaServiceManager manager(QStringLiteral("127.0.0.1"), WindowsLogin{QStringLiteral("render"), password, 0},
                                      net);
    const Result result = manager.query(QStringLiteral("Spooler"));
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(result.state, State::Running);
    // The whole record is compared, so any file in TMPDIR while net ran would fail here.
    QCOMPARE(readAll(QString::fromUtf8(record)), seen);
    // Trimmed, so the leading blanks of the "alone" row are not searched for on their own.
    const QByteArray secret = password.trimmed().toUtf8();
    QVERIFY(!readAll(QString::fromUtf8(record + ".arguments")).contains(secret));
    QVERIFY(!readAll(QString::fromUtf8(record + ".environment")).contains(secret));
    // Nothing is left in the folder after the run either.
    QVERIFY(QDir(temporary.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// A console killed while net runs takes net along.
// Each network program the console runs ends with a console killed while
// it runs.
void tst_WindowsService::killedConsoleLeavesNoProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("net") << "net";
    QTest::newRow("smbclient") << "smbclient";
    QTest::newRow("avahi-browse") << "avahi-browse";
}

void tst_WindowsService::killedConsoleLeavesNoProgram()
{
    QFETCH(QString, program);
    const QString pidFile = m_fakes.filePath(QStringLiteral("program.pid"));
    QFile::remove(pidFile);
    // A program that never answers, found by name where the caller looks.
    const QString fake = fakeNet("echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 300");
    QVERIFY(!fake.isEmpty());
    // For "net" no rename is needed; for the others the fake takes the program's name, and the
    // guard below removes it so the next row starts clean.
    QVERIFY(fake == m_fakes.filePath(program) || QFile::rename(fake, m_fakes.filePath(program)));
    const auto removeFake = qScopeGuard([this, program]() { QFile::remove(m_fakes.filePath(program)); });
    QProcess console;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The fakes' folder comes first in PATH, so the caller finds the fake by name.
    environment.insert(QStringLiteral("PATH"), m_fakes.path() + QLatin1Char(':') + environment.value("PATH"));
    console.setProcessEnvironment(environment);
    // For "net" the caller is also given the fake's full path; the other two it finds by name
    // alone.
    console.start(QStringLiteral(NETCALLER),
                  program == QLatin1String("net") ? QStringList{program, m_fakes.filePath(program)}
                                                  : QStringList{program});
    QVERIFY(console.waitForStarted(30000));
    // Waits for the trailing line break, so a half-written id is never read.
    QTRY_VERIFY_WITH_TIMEOUT(readAll(pidFile).endsWith('\n'), 60000);
    const qint64 pid = readAll(pidFile).trimmed().toLongLong();
    QVERIFY(pid > 1);
    // The fake is killed afterwards only if it still runs and its command line still begins with
    // sleep, so a reused id never ends another process.
    const auto endNet = qScopeGuard([pid]() {
        if (isRunning(pid) && readAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).startsWith("sleep"))
            ::kill(pid_t(pid), SIGKILL);
    });
    // QProcess::kill sends SIGKILL on Unix, so the console gets no chance to end its child itself.
    console.kill();
    QVERIFY(console.waitForFinished(30000));
    // The fake must end on its own within 30 s of the console's death.
    QTRY_VERIFY_WITH_TIMEOUT(!isRunning(pid), 30000);
}

ROVANE_TEST_MAIN(tst_WindowsService)
#include "tst_windowsservice.moc"
