// Service control through the scripted service manager: the status shown,
// start and stop as a service (with the progress window), every message of
// the installer, and the console process with its monitor, which outlives
// the warden and is found again by the next one.
#include "WardenFixture.h"

#include "ModalDialogDriver.h"
#include "OwnFile.h"
#include "ProcessProbe.h"
#include "Servicemonitor.h"
#include "TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QThread>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using RService::Error;
using RService::State;

Q_DECLARE_METATYPE(RService::Error)
Q_DECLARE_METATYPE(RService::State)

namespace {
RService::ServiceDefinition service(const QString &name)
{
    RService::ServiceDefinition definition;
    definition.name = name;
    return definition;
}

// Which of install, remove, start and stop are enabled.
QString buttons(WardenFixture &f, const QString &prefix)
{
    QString enabled;
    for (const char *verb : {"install", "remove", "start", "stop"}) {
        const QString name = QLatin1String(verb) + prefix;
        enabled += f.window().findChild<QPushButton *>(name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    }
    return enabled;
}

using ProcessProbe::isRunning;

// Ends a process the test left running, and reaps it when it is the test's.
void endProcess(qint64 pid)
{
    ::kill(pid_t(pid), SIGKILL);
    ::waitpid(pid_t(pid), nullptr, 0);
}

// The record a warden keeps of the console process with this id.
QString recordOf(qint64 pid)
{
    const QDir folder(ServiceControl::defaultStateFolder());
    for (const QString &name : folder.entryList({QStringLiteral("*.pid")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly) && file.readAll().startsWith("pid=" + QByteArray::number(pid) + '\n'))
            return file.fileName();
    }
    return QString();
}

// A loaded machine may take many seconds to start a Qt program and have it
// answer.
constexpr int LoadedMachineMs = 60000;

// The output file a warden keeps of its farmhand started from `folder`.
QString farmhandOutput(const QString &folder)
{
    return ServiceControl::defaultStateFolder() + QStringLiteral("/farmhand-")
           + QString::fromLatin1(QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(12))
           + QStringLiteral(".out");
}

// Frees whatever waits in open() on a FIFO once the time allowed has
// passed, by opening both its ends: a test of code that must never wait
// there fails rather than hangs when it does.
class FifoValve
{
public:
    FifoValve(const QString &path, int allowedMs)
        : m_thread([this, name = QFile::encodeName(path), allowedMs] {
              QElapsedTimer clock;
              clock.start();
              while (!m_stop && clock.elapsed() < allowedMs)
                  QThread::msleep(20);
              if (m_stop)
                  return;
              m_opened = true;
              const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
              const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              while (!m_stop)
                  QThread::msleep(20);
              for (const int end : {reader, writer})
                  if (end >= 0)
                      ::close(end);
          })
    {
    }
    ~FifoValve()
    {
        m_stop = true;
        m_thread.join();
    }
    FifoValve(const FifoValve &) = delete;
    FifoValve &operator=(const FifoValve &) = delete;

    // Whether the time ran out: something waited on the FIFO.
    bool opened() const { return m_opened; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

// Whether a program ignores SIGPIPE, from what it wrote of its own status
// (the line "SigIgn:" of /proc/<pid>/status).
bool ignoresPipeSignal(const QByteArray &statusLine)
{
    bool ok = false;
    const qulonglong ignored = statusLine.mid(statusLine.indexOf(':') + 1).trimmed().toULongLong(&ok, 16);
    return ok && (ignored & (1ULL << (SIGPIPE - 1))) != 0;
}
} // namespace

class tst_WardenServices : public QObject
{
    Q_OBJECT
private slots:
    void statusShown_data();
    void statusShown();
    void servicesNotAvailable();
    void startAndStopAService();
    void pendingStartCanBeCancelled();
    void startThatEndsElsewhereSaysNothing();
    void installerMessages_data();
    void installerMessages();
    void installAsAnAccount();
    void installDialogCancelled();
    void consoleProcessAndItsMonitor();
    void processThatCannotStartSaysWhy_data();
    void processThatCannotStartSaysWhy();
    void startWithoutADescriptorLeft();
    void stoppingAConsoleProcess();
    void consoleProcessOutlivesTheWarden();
    void floodedOutputStaysBounded_data();
    void floodedOutputStaysBounded();
    void outputBoundedWhileNoWardenRuns();
    void outputReopenedWithoutAppendShowsNoHoles();
    void programOutlivesItsRelay();
    void takenUpWhileTheOutputTurnsOver_data();
    void takenUpWhileTheOutputTurnsOver();
    void secondWardenStartsNoSecondProgram();
    void twoStartsAtOnceStartOneProgram();
    void startWhileAnotherHoldsTheStateFolder();
    void startWithNoFileAtTheOutput_data();
    void startWithNoFileAtTheOutput();
    void ownFileOpen_data();
    void ownFileOpen();
    void fifoInPlaceOfTheOutputTakenUp();
    void pipeSignalAsItWasAfterAStart();
    void recordThatNamesNoProcessOfOurs_data();
    void recordThatNamesNoProcessOfOurs();
    void farmhandKilledWhileLinked_data();
    void farmhandKilledWhileLinked();
};

void tst_WardenServices::statusShown_data()
{
    QTest::addColumn<bool>("installed");
    QTest::addColumn<State>("state");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("enabled"); // install, remove, start, stop
    QTest::newRow("missing") << false << State::Stopped << "Not running..." << "1010";
    QTest::newRow("stopped") << true << State::Stopped << "Not running..." << "0110";
    QTest::newRow("pending") << true << State::StartPending << "Not running..." << "0110";
    QTest::newRow("running") << true << State::Running << "Running as service..." << "0001";
}

void tst_WardenServices::statusShown()
{
    QFETCH(bool, installed);
    QFETCH(State, state);
    QFETCH(QString, label);
    QFETCH(QString, enabled);
    WardenFixture f;
    if (installed) {
        f.services.addService(service(RService::farmhandServiceName()), state);
        f.services.addService(service(RService::dispatcherServiceName()), state);
    }
    ServiceControl &w = f.open();
    QCOMPARE(f.widget<QLabel>("fhStatus")->text(), label);
    QCOMPARE(f.widget<QLabel>("dispStatus")->text(), label);
    QCOMPARE(buttons(f, "FH"), enabled);
    QCOMPARE(buttons(f, "Dispatcher"), enabled);
    QCOMPARE(w.fhServiceMissing, installed ? 0 : 1);
    // Queried in this order at construction.
    QCOMPARE(f.services.calls(), (QStringList{"query Rovane_Farmhand_8", "query Rovane_Dispatcher_8"}));
}

void tst_WardenServices::servicesNotAvailable()
{
    WardenFixture f;
    f.services.setAvailable(false, QStringLiteral("Services are not available: systemd does not run on this machine"));
    f.open();
    QCOMPARE(f.widget<QLabel>("fhServiceLabel")->text(), QStringLiteral("Services are not available"));
    QCOMPARE(f.widget<QLabel>("fhServiceLabel")->toolTip(),
             QStringLiteral("Services are not available: systemd does not run on this machine"));
    QCOMPARE(f.widget<QLabel>("dispatcherServiceLabel")->text(), QStringLiteral("Services are not available"));
    QCOMPARE(buttons(f, "FH"), QStringLiteral("0010"));
    QCOMPARE(f.window().fhServiceMissing, 1);
}

void tst_WardenServices::startAndStopAService()
{
    WardenFixture f;
    f.services.addService(service(RService::farmhandServiceName()), State::Stopped);
    ServiceControl &w = f.open();
    f.services.clearCalls();

    ModalDialogDriver driver;
    driver.setIgnoredClasses({QStringLiteral("servicestatus")});
    w.startFH();
    QCOMPARE(f.services.calls(), (QStringList{"start Rovane_Farmhand_8", "query Rovane_Farmhand_8",
                                             "query Rovane_Farmhand_8", "query Rovane_Farmhand_8"}));
    QCOMPARE(driver.seenDialogs().value(0), QStringLiteral("Service Control | Starting Farmhand service..."));
    QCOMPARE(w.fhState, int(RunningAsService));
    QCOMPARE(f.widget<QLabel>("fhStatus")->text(), QStringLiteral("Running as service..."));
    QCOMPARE(buttons(f, "FH"), QStringLiteral("0001"));

    // A running service is not started twice.
    f.services.clearCalls();
    w.startFH();
    QVERIFY(f.services.calls().isEmpty());

    w.stopFH();
    QCOMPARE(f.services.calls().value(0), QStringLiteral("stop Rovane_Farmhand_8"));
    QVERIFY(driver.seenDialogs().contains(QStringLiteral("Service Control | Stopping Farmhand service...")));
    QCOMPARE(f.widget<QLabel>("fhStatus")->text(), QStringLiteral("Not running..."));
    QCOMPARE(buttons(f, "FH"), QStringLiteral("0110"));
    QVERIFY(driver.errors().isEmpty());
}

// Cancel ends the waiting only; the service goes on by itself.
void tst_WardenServices::pendingStartCanBeCancelled()
{
    WardenFixture f;
    f.services.addService(service(RService::dispatcherServiceName()), State::Stopped);
    f.services.setStartStates({State::StartPending});
    ServiceControl &w = f.open();
    ModalDialogDriver driver;
    driver.pressButton("Cancel");
    w.startDispatcher();
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(driver.seenDialogs().value(0), QStringLiteral("Service Control | Starting Dispatcher service..."));
    QCOMPARE(w.dispatcherState, int(NotRunning));
    QCOMPARE(f.widget<QLabel>("dispStatus")->text(), QStringLiteral("Not running..."));
}

void tst_WardenServices::startThatEndsElsewhereSaysNothing()
{
    WardenFixture f;
    f.services.addService(service(RService::farmhandServiceName()), State::Stopped);
    f.services.setStartStates({State::StartPending, State::Stopped});
    ServiceControl &w = f.open();
    ModalDialogDriver driver;
    driver.setIgnoredClasses({QStringLiteral("servicestatus")});
    w.startFH();
    QCOMPARE(driver.seenDialogs().size(), 1); // the progress window, no message
    QCOMPARE(w.fhState, int(NotRunning));

    // A start the manager refuses shows no progress at all.
    f.services.failNext(RService::ScriptedServiceManager::Operation::Start, RService::farmhandServiceName(),
                        Error::AccessDenied);
    w.startFH();
    QCOMPARE(driver.seenDialogs().size(), 1);
    QVERIFY(driver.errors().isEmpty());
}

void tst_WardenServices::installerMessages_data()
{
    QTest::addColumn<bool>("install");
    QTest::addColumn<bool>("dispatcher");
    QTest::addColumn<Error>("error");
    QTest::addColumn<QString>("box");
    const QString title = QStringLiteral("Rovane services installer | ");
    QTest::newRow("install dispatcher: missing program")
        << true << true << Error::ProgramMissing
        << title + "Cannot install the Dispatcher service.\nCheck that dispatcher exists in the application directory!";
    QTest::newRow("install farmhand: timed out")
        << true << false << Error::TimedOut
        << title + "Cannot install the Farmhand service.\nCheck that farmhand exists in the application directory!";
    QTest::newRow("install dispatcher: done") << true << true << Error::None
                                              << title + "Dispatcher service installed successfully!";
    QTest::newRow("install farmhand: done") << true << false << Error::None
                                            << title + "Farmhand service installed successfully!";
    QTest::newRow("install dispatcher: refused")
        << true << true << Error::AccessDenied
        << title + "Cannot install the Dispatcher service. Check your account privileges!\n\naccess denied";
    QTest::newRow("install farmhand: refused")
        << true << false << Error::Failed
        << title + "Cannot install the Farmhand service. Check your account privileges!\n\n"
                   "the service manager refused the request";
    QTest::newRow("remove dispatcher: timed out")
        << false << true << Error::TimedOut
        << title + "Cannot remove the Dispatcher service. Check that dispatcher exists in the application directory!";
    QTest::newRow("remove farmhand: timed out")
        << false << false << Error::TimedOut
        << title + "Cannot remove the Farmhand service. Check that farmhand exists in the application directory!";
    QTest::newRow("remove dispatcher: done") << false << true << Error::None
                                             << title + "Dispatcher service removed successfully!";
    QTest::newRow("remove farmhand: done") << false << false << Error::None
                                           << title + "Farmhand service removed successfully!";
    QTest::newRow("remove dispatcher: refused")
        << false << true << Error::AccessDenied
        << title + "Cannot remove the Dispatcher service. Check your account privileges!\n\naccess denied";
    QTest::newRow("remove farmhand: refused")
        << false << false << Error::AccessDenied
        << title + "Cannot remove the Farmhand service. Check your account privileges!\n\naccess denied";
}

void tst_WardenServices::installerMessages()
{
    QFETCH(bool, install);
    QFETCH(bool, dispatcher);
    QFETCH(Error, error);
    QFETCH(QString, box);
    WardenFixture f;
    const QString name = dispatcher ? RService::dispatcherServiceName() : RService::farmhandServiceName();
    if (!install)
        f.services.addService(service(name), State::Stopped);
    using Operation = RService::ScriptedServiceManager::Operation;
    if (error != Error::None)
        f.services.failNext(install ? Operation::Create : Operation::Remove, name, error);
    ServiceControl &w = f.open();
    f.services.clearCalls();

    ModalDialogDriver driver;
    driver.pressButton("OK");
    const FarmProgram::Kind kind = dispatcher ? FarmProgram::Dispatcher : FarmProgram::Farmhand;
    if (install)
        w.installService(kind, QString(), QString());
    else if (dispatcher)
        w.removeDispatcher();
    else
        w.removeFH();
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(driver.seenDialogs(), QStringList{box});

    const QString program = f.path(dispatcher ? "dispatcher" : "farmhand");
    const QString call = install ? QStringLiteral("create %1 %2").arg(name, program) : QStringLiteral("remove ") + name;
    QCOMPARE(f.services.calls(), (QStringList{call, QStringLiteral("query ") + name}));
    // The refresh shows the outcome.
    const bool installedNow = install == (error == Error::None);
    QCOMPARE(f.services.hasService(name), installedNow);
    const QString suffix = dispatcher ? QStringLiteral("Dispatcher") : QStringLiteral("FH");
    QCOMPARE(buttons(f, suffix), installedNow ? QStringLiteral("0110") : QStringLiteral("1010"));
}

// The account is used only with a password (as the dialog explains); the
// password itself reaches no service manager and no command line.
void tst_WardenServices::installAsAnAccount()
{
    WardenFixture f;
    ServiceControl &w = f.open();
    ModalDialogDriver driver;
    driver.pressButton("OK").pressButton("OK");
    w.installService(FarmProgram::Farmhand, QStringLiteral("render"), QString());
    w.installService(FarmProgram::Dispatcher, QStringLiteral("render"), QStringLiteral("s3cret"));
    QVERIFY(driver.waitUntilDone());
    QVERIFY(f.services.calls().contains(QStringLiteral("create Rovane_Farmhand_8 %1/farmhand").arg(f.folder())));
    QVERIFY(f.services.calls().contains(
        QStringLiteral("create Rovane_Dispatcher_8 %1/dispatcher as render").arg(f.folder())));
    QVERIFY(!f.services.calls().join(' ').contains(QStringLiteral("s3cret")));
    QCOMPARE(f.services.serviceDefinition(RService::dispatcherServiceName()).arguments, QStringList());
}

void tst_WardenServices::installDialogCancelled()
{
    WardenFixture f;
    ServiceControl &w = f.open();
    f.services.clearCalls();
    ModalDialogDriver driver;
    driver.pressButton("Cancel");
    w.installFH();
    QVERIFY(driver.waitUntilDone());
    QVERIFY(driver.seenDialogs().value(0).startsWith(QStringLiteral("Service access configuration | ")));
    QVERIFY(f.services.calls().isEmpty());
}

// Without services the program runs as a console process: its output goes
// to its monitor, its end is noted there, and a second run appends to the
// same monitor. Ended processes are deleted.
void tst_WardenServices::processThatCannotStartSaysWhy_data()
{
    QTest::addColumn<bool>("dispatcher");
    QTest::addColumn<QByteArray>("mode"); // "" no file, "file" not executable
    QTest::addColumn<QString>("reason");
    QTest::newRow("farmhand missing")
        << false << QByteArray() << "There is no program named \"farmhand\" in %1, the warden's own folder. "
                                    "Install the Farmhand there, or put a link named \"farmhand\" to it there.";
    QTest::newRow("dispatcher missing")
        << true << QByteArray() << "There is no program named \"dispatcher\" in %1, the warden's own folder. "
                                   "Install the Dispatcher there, or put a link named \"dispatcher\" to it there.";
    QTest::newRow("not executable") << false << QByteArray("file")
                                    << "%1/farmhand is not executable: give it execute permission (chmod +x).";
}

// The message names the program it looked for, where, and what to do.
void tst_WardenServices::processThatCannotStartSaysWhy()
{
    QFETCH(bool, dispatcher);
    QFETCH(QByteArray, mode);
    QFETCH(QString, reason);
    WardenFixture f;
    f.services.setAvailable(false);
    if (mode == "file")
        QVERIFY(f.writeFile("farmhand", "#!/bin/sh\n"));
    ServiceControl &w = f.open();
    ModalDialogDriver driver;
    driver.pressButton("OK");
    dispatcher ? w.startDispatcher() : w.startFH();
    QVERIFY(driver.waitUntilDone());
    const QString program = f.path(dispatcher ? "dispatcher" : "farmhand");
    QCOMPARE(driver.seenDialogs(), QStringList{QStringLiteral("Application error | Cannot start the %1 process: %2\n\n")
                                                      .arg(dispatcher ? "Dispatcher" : "Farmhand", program)
                                                  + reason.arg(f.folder())});
    QCOMPARE(dispatcher ? w.dispatcherState : w.fhState, int(NotRunning));
}

// With no file descriptor left, the state folder cannot be locked against a
// second warden: the log says so, and the start fails with the reason.
void tst_WardenServices::startWithoutADescriptorLeft()
{
    WardenFixture f;
    QVERIFY(QDir().mkpath(f.path("state")));
    DetachedProcess process(f.path("state/farmhand.pid"), f.path("state/farmhand.out"), f.path("relay"));
    rlimit limits{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &limits) == 0);
    const int lowestFree = ::dup(STDERR_FILENO);
    QVERIFY(lowestFree >= 0);
    ::close(lowestFree);
    rlimit none = limits;
    none.rlim_cur = rlim_t(lowestFree);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &none) == 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^state folder .*/state not locked: ")));
    const bool started = process.start(f.path("farmhand"), {}, f.folder());
    ::setrlimit(RLIMIT_NOFILE, &limits);
    QVERIFY(!started);
    QCOMPARE(process.errorString(), QStringLiteral("Cannot write %1: %2")
                                        .arg(f.path("state/farmhand.out"), QString::fromLocal8Bit(std::strerror(EMFILE))));
}

void tst_WardenServices::consoleProcessAndItsMonitor()
{
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeProgram("farmhand", "echo \"args: $*\"\necho 'ünïcode' >&2\nexit 3\n"));
    ServiceControl &w = f.open();
    w.startFH();
    QPointer<DetachedProcess> first = w.fhProcess;
    QVERIFY(w.fhMonitor);
    QVERIFY(w.fhMonitor->isVisible());
    QCOMPARE(w.fhMonitor->windowTitle(), QStringLiteral("Farmhand"));
    QTRY_COMPARE(w.fhState, int(NotRunning));
    QVERIFY(!w.fhProcess);
    QTRY_VERIFY(!first);
    const QString firstRun = QStringLiteral("args: -v 3 -hw\nünïcode\n\nProcess terminated with exit code 3\n\n");
    QCOMPARE(w.fhMonitor->text(), firstRun);
    QCOMPARE(f.widget<QLabel>("fhStatus")->text(), QStringLiteral("Not running..."));

    Servicemonitor *monitor = w.fhMonitor;
    monitor->hide();
    w.startFH();
    QCOMPARE(w.fhMonitor, monitor);
    QVERIFY(monitor->isVisible());
    QTRY_COMPARE(w.fhState, int(NotRunning));
    QVERIFY(monitor->text().startsWith(firstRun + QStringLiteral("args: -v 3 -hw")));
}

void tst_WardenServices::stoppingAConsoleProcess()
{
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeProgram("dispatcher", WardenFixture::untilStopped("echo ready\n")));
    ServiceControl &w = f.open();
    w.startDispatcher();
    QCOMPARE(w.dispatcherState, int(RunningAsProcess));
    QCOMPARE(f.widget<QLabel>("dispStatus")->text(), QStringLiteral("Running as process..."));
    QCOMPARE(buttons(f, "Dispatcher"), QStringLiteral("0001"));
    QTRY_VERIFY(w.dispatcherMonitor->text().contains(QStringLiteral("ready")));

    w.stopDispatcher();
    // Asked to end; the state follows when it has.
    QTRY_COMPARE(w.dispatcherState, int(NotRunning));
    QVERIFY(!w.dispatcherProcess);
    QVERIFY(w.dispatcherMonitor->text().contains(QStringLiteral("Process terminated with exit code")));
    QCOMPARE(buttons(f, "Dispatcher"), QStringLiteral("0010"));
}

// Quitting leaves the farmhand running in a session of its own, so the node
// stays in the farm; the next warden shows it running, links to it, and
// its Stop ends it.
void tst_WardenServices::consoleProcessOutlivesTheWarden()
{
    const QString farmhand = qEnvironmentVariable("ROVANE_FARMHAND_EXE");
    QVERIFY(QFileInfo(farmhand).isExecutable());
    const quint16 port = freeLoopbackPort();
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeFile("fh.conf", "[Network]\nmanagement_port=" + QByteArray::number(port) + "\n"));
    QVERIFY(f.writeProgram("farmhand", "exec '" + farmhand.toUtf8() + "' --address 127.0.0.1 --port "
                                           + QByteArray::number(port) + " --instances 2\n"));
    ServiceControl &first = f.open();
    first.startFH();
    QVERIFY(first.fhProcess);
    const qint64 pid = first.fhProcess->processId();
    // A failed check leaves no farmhand behind.
    const auto leaveNone = qScopeGuard([pid] {
        if (isRunning(pid))
            endProcess(pid);
    });
    QVERIFY(::getsid(pid_t(pid)) != ::getsid(0));
    QTRY_VERIFY2_WITH_TIMEOUT(first.fhMonitor->text().contains(QStringLiteral("with 2 instances")),
                              qPrintable(first.fhMonitor->text()), LoadedMachineMs);

    f.close(); // what "&Quit" does once the event loop has ended
    QTest::qWait(2 * DetachedProcess::PollMs);
    QVERIFY(isRunning(pid));

    ServiceControl &next = f.open();
    QCOMPARE(next.fhState, int(RunningAsProcess));
    QCOMPARE(f.widget<QLabel>("fhStatus")->text(), QStringLiteral("Running as process..."));
    QCOMPARE(buttons(f, "FH"), QStringLiteral("0001"));
    QVERIFY(next.fhMonitor->text().contains(QStringLiteral("with 2 instances")));
    next.timerAction();
    QTRY_COMPARE_WITH_TIMEOUT(f.widget<QTreeWidget>("instancesTree")->topLevelItemCount(), 2, LoadedMachineMs);

    next.stopFH();
    QTRY_COMPARE_WITH_TIMEOUT(next.fhState, int(NotRunning), LoadedMachineMs);
    QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    QVERIFY(next.fhMonitor->text().endsWith(QStringLiteral("\nProcess terminated with exit code 0\n\n")));
    QVERIFY(recordOf(pid).isEmpty());
    f.close();
    f.open();
    QCOMPARE(f.widget<QLabel>("fhStatus")->text(), QStringLiteral("Not running..."));
}

void tst_WardenServices::floodedOutputStaysBounded_data()
{
    QTest::addColumn<QByteArray>("flood"); // a shell command writing 64 MB at once
    QTest::newRow("in lines") << QByteArray("yes 'a line of output, as a farm program writes it' | head -c 67108864");
    QTest::newRow("without line breaks") << QByteArray("head -c 67108864 /dev/zero | tr '\\0' x");
    QTest::newRow("short lines") << QByteArray("yes | head -c 67108864");
}

// A program that writes far more than the monitor shows, faster than it
// reads: the output file stays near its bound while the warden's window is
// held up, the monitor holds its bounds in characters and in lines, however
// long the lines, and gets the last words; and each turn of the event loop
// hands it one slice at most, with the window's own events served between
// two.
void tst_WardenServices::floodedOutputStaysBounded()
{
    QFETCH(QByteArray, flood);
    WardenFixture f;
    f.services.setAvailable(false);
    // The last words wait for the test's word, so that none of them is
    // written while the flood's part is emptied from the file.
    QVERIFY(f.writeProgram("farmhand",
                           WardenFixture::untilStopped(
                               flood + "\n: > flooded\nwhile [ ! -e go ]; do sleep 0.01; done\n"
                                       "printf '\\nlast words\\n'\n")));
    ServiceControl &w = f.open();
    w.startFH();
    QVERIFY(w.fhProcess);
    const qint64 pid = w.fhProcess->processId();
    const auto leaveNone = qScopeGuard([pid] {
        if (isRunning(pid))
            endProcess(pid);
    });
    const QString output = recordOf(pid).replace(QStringLiteral(".pid"), QStringLiteral(".out"));

    // The window is held up until the program has written it all: the file
    // is back under its bound all the same. How large it grows meanwhile
    // depends on how soon the machine lets the warden look (the bench gives
    // the figures).
    const auto bounded = [&] {
        return QFileInfo::exists(f.path("flooded")) && QFileInfo(output).size() <= DetachedProcess::MaxOutputBytes;
    };
    QElapsedTimer held;
    held.start();
    while (!bounded() && held.elapsed() < LoadedMachineMs)
        QThread::msleep(20);
    QVERIFY2(bounded(), qPrintable(QString::number(QFileInfo(output).size())));
    QVERIFY(f.writeFile("go", QByteArray()));

    int slices = 0;
    int slicesAfterATurn = 0;
    bool turned = true;
    int shown = 0;
    int largestSlice = 0;
    qint64 fileAtFirstSlice = -1;
    QObject watch;
    // Connected after the warden, so the monitor already has the slice.
    connect(w.fhProcess, &DetachedProcess::readyRead, &watch, [&] {
        if (++slices == 1)
            fileAtFirstSlice = QFileInfo(output).size();
        slicesAfterATurn += turned ? 1 : 0;
        turned = false;
        QTimer::singleShot(0, &watch, [&turned] { turned = true; });
        const int now = w.fhMonitor->text().size();
        largestSlice = qMax(largestSlice, now - shown);
        shown = now;
    });
    QTRY_VERIFY_WITH_TIMEOUT(w.fhMonitor->text().endsWith(QStringLiteral("\nlast words\n")), LoadedMachineMs);
    QVERIFY(fileAtFirstSlice >= 0);
    QVERIFY2(fileAtFirstSlice <= DetachedProcess::MaxOutputBytes, qPrintable(QString::number(fileAtFirstSlice)));
    QVERIFY(QFileInfo(output).size() <= DetachedProcess::MaxOutputBytes);

    const QString text = w.fhMonitor->text();
    QVERIFY2(text.size() <= Servicemonitor::MaxCharacters, qPrintable(QString::number(text.size())));
    const int lines = text.count(QLatin1Char('\n')) + 1;
    QVERIFY2(lines <= Servicemonitor::MaxLines, qPrintable(QString::number(lines)));
    // Full, by its characters or by its lines.
    QVERIFY(text.size() > Servicemonitor::MaxCharacters / 2 || lines == Servicemonitor::MaxLines);
    for (const QStringRef &line : text.splitRef(QLatin1Char('\n')))
        QVERIFY(line.size() <= Servicemonitor::LongestLine);
    QVERIFY(slices > 1);
    QCOMPARE(slicesAfterATurn, slices);
    // A slice's bytes, and the line breaks the monitor adds to long lines.
    QVERIFY2(largestSlice <= DetachedProcess::SliceBytes + DetachedProcess::SliceBytes / Servicemonitor::LongestLine + 1,
             qPrintable(QString::number(largestSlice)));
    w.stopFH();
    QTRY_VERIFY(!w.fhProcess);
}

// The output file of a program's console process, and the one put aside
// before it when there is one.
qint64 outputOnDisk(const QString &output)
{
    return QFileInfo(output).size() + QFileInfo(output + QStringLiteral(".1")).size();
}

// The bound holds for the program's whole life: a program that floods its
// output while no warden runs leaves no more on disk than while one does,
// and the next warden shows its last words.
void tst_WardenServices::outputBoundedWhileNoWardenRuns()
{
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeProgram(
        "farmhand", WardenFixture::untilStopped(
                        "while [ ! -e go ]; do sleep 0.01; done\n"
                        "yes 'a line of output, as a farm program writes it' | head -c 67108864\n"
                        "printf '\\nlast words\\n'\n: > flooded\n")));
    f.open().startFH();
    QVERIFY(f.window().fhProcess);
    const qint64 pid = f.window().fhProcess->processId();
    const auto leaveNone = qScopeGuard([pid] {
        if (isRunning(pid))
            endProcess(pid);
    });
    const QString output = recordOf(pid).replace(QStringLiteral(".pid"), QStringLiteral(".out"));
    QVERIFY(!output.isEmpty());
    f.close();

    QVERIFY(f.writeFile("go", QByteArray()));
    qint64 largest = 0;
    QElapsedTimer flooding;
    flooding.start();
    while (!QFileInfo::exists(f.path("flooded")) && flooding.elapsed() < LoadedMachineMs) {
        largest = qMax(largest, outputOnDisk(output));
        QThread::msleep(5);
    }
    QVERIFY(QFileInfo::exists(f.path("flooded")));
    largest = qMax(largest, outputOnDisk(output));
    QVERIFY2(largest <= DetachedProcess::MaxOutputBytes, qPrintable(QString::number(largest)));

    ServiceControl &next = f.open();
    QCOMPARE(next.fhState, int(RunningAsProcess));
    QTRY_VERIFY_WITH_TIMEOUT(next.fhMonitor->text().endsWith(QStringLiteral("\nlast words\n")), LoadedMachineMs);
    QVERIFY(next.fhMonitor->text().contains(QStringLiteral("a line of output, as a farm program writes it\n")));
    next.stopFH();
    QTRY_COMPARE_WITH_TIMEOUT(next.fhState, int(NotRunning), LoadedMachineMs);
}

// A program that opens its output anew, without appending, writes at its
// own place in it: whatever becomes of the output meanwhile, the window
// shows what it wrote and nothing else. (After each megabyte it waits,
// for a while at most, until its output is no larger than that: where the
// output is a file that something empties, what it writes next lands past
// a hole.)
void tst_WardenServices::outputReopenedWithoutAppendShowsNoHoles()
{
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeProgram("farmhand",
                           "exec >/proc/self/fd/1 2>&1\n"
                           "for i in 1 2 3 4 5 6 7 8 9 10; do head -c 1048576 /dev/zero | tr '\\0' x\n"
                           "  n=0; while [ \"$(stat -L -c %s /proc/$$/fd/1)\" -gt 1048576 ] && [ $n -lt 500 ];"
                           " do sleep 0.01; n=$((n+1)); done\n"
                           "done\n"
                           "printf '\\nlast words\\n'\nexec sleep 1800\n"));
    ServiceControl &w = f.open();
    w.startFH();
    QVERIFY(w.fhProcess);
    const qint64 pid = w.fhProcess->processId();
    const auto leaveNone = qScopeGuard([pid] {
        if (isRunning(pid))
            endProcess(pid);
    });
    QTRY_VERIFY_WITH_TIMEOUT(w.fhMonitor->text().endsWith(QStringLiteral("\nlast words\n")), LoadedMachineMs);
    const QString text = w.fhMonitor->text();
    QVERIFY2(text.count(QLatin1Char('\0')) == 0,
             qPrintable(QStringLiteral("%1 NUL characters").arg(text.count(QLatin1Char('\0')))));
    // Long lines are broken up by the window; the rest is the program's.
    QString written = text;
    written.remove(QLatin1Char('\n'));
    written.chop(QStringLiteral("last words").size());
    QCOMPARE(written.count(QLatin1Char('x')), written.size());
    w.stopFH();
    QTRY_VERIFY_WITH_TIMEOUT(!w.fhProcess, LoadedMachineMs);
}

// What a descriptor of a process is open on ("pipe:[1234]").
QByteArray openOn(qint64 pid, int descriptor)
{
    char target[256];
    const QByteArray link = QFile::encodeName(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(descriptor));
    const ssize_t size = ::readlink(link.constData(), target, sizeof target);
    return size > 0 ? QByteArray(target, int(size)) : QByteArray();
}

// The processes reading the other end of the pipe the process writes into.
QList<qint64> readersOfOutput(qint64 pid)
{
    const QByteArray pipe = openOn(pid, STDOUT_FILENO);
    QList<qint64> readers;
    if (!pipe.startsWith("pipe:"))
        return readers;
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 other = name.toLongLong(&number);
        if (number && other != pid && openOn(other, STDIN_FILENO) == pipe)
            readers.append(other);
    }
    return readers;
}

// The farm depends on the program, not on its output: a relay killed (by a
// user, or for memory) leaves the program running, its output lost until
// it ends.
void tst_WardenServices::programOutlivesItsRelay()
{
    WardenFixture f;
    f.services.setAvailable(false);
    // A byte in "written" for each line it has written.
    QVERIFY(f.writeProgram("farmhand", "while :; do echo 'a line'; printf x >> written; sleep 0.05; done\n"));
    ServiceControl &w = f.open();
    w.startFH();
    QVERIFY(w.fhProcess);
    const qint64 pid = w.fhProcess->processId();
    const auto leaveNone = qScopeGuard([pid] {
        if (isRunning(pid))
            endProcess(pid);
    });
    QTRY_VERIFY_WITH_TIMEOUT(w.fhMonitor->text().contains(QStringLiteral("a line\n")), LoadedMachineMs);
    const QList<qint64> relays = readersOfOutput(pid);
    QCOMPARE(relays.size(), 1);
    QVERIFY(::kill(pid_t(relays.first()), SIGKILL) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(!isRunning(relays.first()), LoadedMachineMs);

    const qint64 writtenBefore = QFileInfo(f.path("written")).size();
    const auto written = [&] { return QFileInfo(f.path("written")).size() - writtenBefore; };
    QTRY_VERIFY2_WITH_TIMEOUT(written() >= 10 || !isRunning(pid),
                              qPrintable(QStringLiteral("%1 lines written").arg(written())), LoadedMachineMs);
    QVERIFY2(isRunning(pid), qPrintable(QStringLiteral("ended after %1 lines").arg(written())));
    QCOMPARE(w.fhState, int(RunningAsProcess));

    // Its Stop still ends it, and the window tells so.
    w.stopFH();
    QTRY_COMPARE_WITH_TIMEOUT(w.fhState, int(NotRunning), LoadedMachineMs);
    QVERIFY(!isRunning(pid));
    QVERIFY(w.fhMonitor->text().contains(QStringLiteral("\nProcess terminated with exit code")));
}

void tst_WardenServices::takenUpWhileTheOutputTurnsOver_data()
{
    QTest::addColumn<QString>("aside"); // where the output is while the warden takes the program up
    QTest::addColumn<bool>("back");     // whether it comes back under its name after
    // The relay has put the file aside and not yet begun the next.
    QTest::newRow("only the file put aside there") << ".1" << false;
    QTest::newRow("no file there yet") << ".elsewhere" << true;
}

// A warden that takes a program up while its output has no file under its
// name shows the output all the same: the file put aside meanwhile, or the
// file once it is there.
void tst_WardenServices::takenUpWhileTheOutputTurnsOver()
{
    QFETCH(QString, aside);
    QFETCH(bool, back);
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeProgram(
        "farmhand", WardenFixture::untilStopped(
                        "echo first\nwhile [ ! -e go ]; do sleep 0.01; done\necho later\n")));
    ServiceControl &first = f.open();
    first.startFH();
    QVERIFY(first.fhProcess);
    const qint64 pid = first.fhProcess->processId();
    const auto leaveNone = qScopeGuard([pid] {
        if (isRunning(pid))
            endProcess(pid);
    });
    QTRY_VERIFY_WITH_TIMEOUT(first.fhMonitor->text().contains(QStringLiteral("first\n")), LoadedMachineMs);
    const QString output = recordOf(pid).replace(QStringLiteral(".pid"), QStringLiteral(".out"));
    f.close();

    // The relay goes on writing into the file wherever it is.
    QVERIFY(QFile::rename(output, output + aside));
    ServiceControl &next = f.open();
    QCOMPARE(next.fhState, int(RunningAsProcess));
    if (back)
        QVERIFY(QFile::rename(output + aside, output));
    QVERIFY(f.writeFile("go", QByteArray()));
    QTRY_VERIFY2_WITH_TIMEOUT(next.fhMonitor->text() == QStringLiteral("first\nlater\n"),
                              qPrintable(next.fhMonitor->text()), LoadedMachineMs);
    next.stopFH();
    QTRY_COMPARE_WITH_TIMEOUT(next.fhState, int(NotRunning), LoadedMachineMs);
}

// Two wardens on one folder, both showing the farmhand not running: the
// second Start says the program runs already and shows that one, so one
// program writes into the output and its record.
void tst_WardenServices::secondWardenStartsNoSecondProgram()
{
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeProgram("farmhand", "echo $$ >> started\nwhile :; do echo \"line of $$\"; sleep 0.05; done\n"));
    ServiceControl &first = f.open();
    ServiceControl second(f.folder(), f.services, f.tray);
    second.timer->stop();
    second.outputRelay = first.outputRelay;
    first.startFH();
    QVERIFY(first.fhProcess);
    const qint64 pid = first.fhProcess->processId();
    const auto leaveNone = qScopeGuard([&f] {
        for (const QByteArray &started : f.readFile("started").split('\n'))
            if (started.toLongLong() > 0 && isRunning(started.toLongLong()))
                endProcess(started.toLongLong());
    });
    QCOMPARE(second.fhState, int(NotRunning));

    ModalDialogDriver driver;
    driver.pressButton("OK");
    second.startFH();
    QVERIFY(driver.waitUntilDone());
    QVERIFY2(driver.seenDialogs()
                 == QStringList{QStringLiteral("Application error | Cannot start the Farmhand process: %1\n\n"
                                               "It already runs as process %2, started by another warden.")
                                    .arg(f.path("farmhand"))
                                    .arg(pid)},
             qPrintable(driver.seenDialogs().join('\n') + "\nprograms started: " + f.readFile("started")));
    QCOMPARE(second.fhState, int(RunningAsProcess));
    QVERIFY(second.fhProcess && second.fhProcess->processId() == pid);
    QVERIFY(second.fhMonitor && second.fhMonitor->isVisible());
    const QString line = QStringLiteral("line of %1\n").arg(pid);
    QTRY_VERIFY_WITH_TIMEOUT(second.fhMonitor->text().contains(line), LoadedMachineMs);
    QTRY_VERIFY_WITH_TIMEOUT(first.fhMonitor->text().contains(line), LoadedMachineMs);
    QCOMPARE(recordOf(pid).isEmpty(), false);

    second.stopFH();
    QTRY_COMPARE_WITH_TIMEOUT(first.fhState, int(NotRunning), LoadedMachineMs);
    QTRY_COMPARE_WITH_TIMEOUT(second.fhState, int(NotRunning), LoadedMachineMs);
}

// Two wardens that press Start at one moment start one program: the first
// holds the state folder from before it looks for a record until it has
// written its own, so the second, which finds the folder held for longer
// than a start may take (here the first's relay waits for the second to
// be done), starts nothing and says that another start is under way.
void tst_WardenServices::twoStartsAtOnceStartOneProgram()
{
    WardenFixture f;
    QVERIFY(f.writeProgram("farmhand", WardenFixture::untilStopped("echo $$ >> started\n")));
    const auto leaveNone = qScopeGuard([&f] {
        for (const QByteArray &started : f.readFile("started").split('\n'))
            if (started.toLongLong() > 0 && isRunning(started.toLongLong()))
                endProcess(started.toLongLong());
    });
    // The first start's relay: it tells that the first start has begun,
    // then waits (a minute at most) until the second is done.
    QVERIFY(f.writeProgram("slow-relay", "touch '" + QFile::encodeName(f.path("first began")) + "'\n"
                                         "for i in $(seq 3000); do [ -e '" + QFile::encodeName(f.path("second done"))
                                         + "' ] && break; sleep 0.02; done\n"
                                         "exec '" + qgetenv("ROVANE_OUTPUT_RELAY_EXE") + "' \"$@\"\n"));
    QVERIFY(QDir().mkpath(f.path("state")));
    const QString record = f.path("state/farmhand.pid");
    const QString output = f.path("state/farmhand.out");

    // The first warden's start in a thread of its own, as if in another
    // process; the program it starts outlives it.
    std::atomic<int> firstStarted{-1};
    const std::unique_ptr<QThread> firstWarden(QThread::create([&] {
        DetachedProcess first(record, output, f.path("slow-relay"));
        firstStarted = first.start(f.path("farmhand"), {}, f.folder()) ? 1 : 0;
    }));
    firstWarden->start();
    const auto endThread = qScopeGuard([&] {
        f.writeFile("second done", QByteArray());
        firstWarden->wait();
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(f.path("first began")), LoadedMachineMs);

    DetachedProcess second(record, output, qEnvironmentVariable("ROVANE_OUTPUT_RELAY_EXE"));
    const bool secondStarted = second.start(f.path("farmhand"), {}, f.folder());
    QVERIFY(f.writeFile("second done", QByteArray()));
    QTRY_VERIFY_WITH_TIMEOUT(firstStarted != -1, LoadedMachineMs);
    QVERIFY2(!secondStarted, qPrintable(QStringLiteral("programs started: ") + f.readFile("started")));
    QCOMPARE(second.errorString(), QStringLiteral("Another start of it is under way: try again in a moment."));
    QCOMPARE(firstStarted, 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.readFile("started").count('\n'), 1, LoadedMachineMs);
}

// A state folder that another process holds (a warden hung in its start)
// holds the window a moment only: Start says that another start is under
// way, and works once the folder is free. The holder keeps the folder far
// longer than the refused Start may take.
void tst_WardenServices::startWhileAnotherHoldsTheStateFolder()
{
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeProgram("farmhand", WardenFixture::untilStopped()));
    ServiceControl &w = f.open();
    const QString folder = ServiceControl::defaultStateFolder();
    QVERIFY(QDir().mkpath(folder));
    // The lock's holder is the process the test ends: nothing it started
    // keeps the lock after it.
    QProcess holder;
    holder.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                        QStringLiteral("exec 9<\"$0\" && flock 9 && echo held && exec sleep 1800"),
                                        folder});
    const auto endHolder = qScopeGuard([&holder] {
        holder.kill();
        holder.waitForFinished();
    });
    QByteArray said;
    QTRY_VERIFY2_WITH_TIMEOUT((said += holder.readAllStandardOutput()).contains("held"),
                              qPrintable(QString::fromLocal8Bit(said + holder.readAllStandardError())), LoadedMachineMs);

    ModalDialogDriver driver;
    driver.pressButton("OK");
    QElapsedTimer held;
    held.start();
    w.startFH();
    // A few seconds of waiting for the folder and the box's OK, on any
    // load: never half a minute.
    QVERIFY2(held.elapsed() < 20000, qPrintable(QString::number(held.elapsed())));
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(driver.seenDialogs(),
             QStringList{QStringLiteral("Application error | Cannot start the Farmhand process: %1\n\n"
                                        "Another start of it is under way: try again in a moment.")
                             .arg(f.path("farmhand"))});
    QCOMPARE(w.fhState, int(NotRunning));

    holder.kill();
    QVERIFY(holder.waitForFinished());
    w.startFH();
    QCOMPARE(w.fhState, int(RunningAsProcess));
    w.stopFH();
    QTRY_COMPARE_WITH_TIMEOUT(w.fhState, int(NotRunning), LoadedMachineMs);
}

void tst_WardenServices::startWithNoFileAtTheOutput_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    const QString notOwn = QStringLiteral("it is not a file of the user's own");
    QTest::newRow("a FIFO") << "fifo" << notOwn;
    QTest::newRow("a link to a file of the user's") << "link" << notOwn;
    QTest::newRow("a hard link to a file of the user's") << "hard link"
                                                         << "it has more than one name (a hard link)";
    QTest::newRow("the user's file open to the group") << "0664" << "other users may write to it";
}

// Where the output file should be there is something else: Start says so,
// and neither waits on it (a FIFO would hold the window until someone
// wrote into it) nor writes through it (nor into another name of it).
void tst_WardenServices::startWithNoFileAtTheOutput()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeProgram("farmhand", WardenFixture::untilStopped("echo $$ >> started\n")));
    QVERIFY(f.writeFile("kept", "not to be emptied\n"));
    ServiceControl &w = f.open();
    const QString output = farmhandOutput(f.folder());
    QVERIFY(QDir().mkpath(QFileInfo(output).absolutePath()));
    QFile::remove(output);
    const QByteArray name = QFile::encodeName(output);
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(f.path("kept"), output));
    } else if (kind == QLatin1String("hard link")) {
        QVERIFY(::link(QFile::encodeName(f.path("kept")).constData(), name.constData()) == 0);
    } else {
        QVERIFY(QFile::copy(f.path("kept"), output));
        QVERIFY(::chmod(name.constData(), 0664) == 0);
    }
    const auto removeIt = qScopeGuard([&output] { QFile::remove(output); });
    const auto leaveNone = qScopeGuard([&f] {
        for (const QByteArray &started : f.readFile("started").split('\n'))
            if (started.toLongLong() > 0 && isRunning(started.toLongLong()))
                endProcess(started.toLongLong());
    });

    ModalDialogDriver driver;
    driver.pressButton("OK");
    {
        const FifoValve valve(output, LoadedMachineMs);
        w.startFH();
        QVERIFY(driver.waitUntilDone());
        QVERIFY2(!valve.opened(), "Start waited on the FIFO");
    }
    QCOMPARE(driver.seenDialogs(),
             QStringList{QStringLiteral("Application error | Cannot start the Farmhand process: %1\n\n"
                                        "Cannot write %2: %3")
                             .arg(f.path("farmhand"), output, reason)});
    QCOMPARE(w.fhState, int(NotRunning));
    QCOMPARE(f.readFile("started"), QByteArray());
    QCOMPARE(f.readFile("kept"), QByteArray("not to be emptied\n"));
}

void tst_WardenServices::ownFileOpen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("problem"); // empty: opened
    const QString notOwn = QStringLiteral("it is not a file of the user's own");
    const int append = O_WRONLY | O_CREAT | O_APPEND;
    QTest::newRow("a file of the user's") << "file" << append << "";
    QTest::newRow("a file of the user's, read") << "file" << int(O_RDONLY) << "";
    QTest::newRow("no file yet") << "none" << append << "";
    QTest::newRow("a FIFO with a reader") << "fifo" << append << notOwn;
    QTest::newRow("a folder, read") << "folder" << int(O_RDONLY) << notOwn;
    QTest::newRow("a link to a file of the user's") << "link" << append << notOwn;
    QTest::newRow("a hard-linked file") << "hard link" << append << "it has more than one name (a hard link)";
    QTest::newRow("a file the group may write to") << "0664" << append << "other users may write to it";
    QTest::newRow("a file others may write to") << "0602" << int(O_RDONLY) << "other users may write to it";
}

// The warden's records and output are opened only when what stands at the
// name is a regular file of the user's own, that only the user may change
// and that no other name reaches; else the open says what is wrong with it.
void tst_WardenServices::ownFileOpen()
{
    QFETCH(QString, kind);
    QFETCH(int, flags);
    QFETCH(QString, problem);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("farmhand.out"));
    const QString other = folder.filePath(QStringLiteral("other"));
    const QByteArray name = QFile::encodeName(path);
    {
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    int reader = -1;
    const auto closeReader = qScopeGuard([&reader] {
        if (reader >= 0)
            ::close(reader);
    });
    if (kind == QLatin1String("file")) {
        QVERIFY(QFile::copy(other, path));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(::mkdir(name.constData(), 0700) == 0);
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(other, path));
    } else if (kind == QLatin1String("hard link")) {
        QVERIFY(::link(QFile::encodeName(other).constData(), name.constData()) == 0);
    } else if (kind != QLatin1String("none")) {
        QVERIFY(QFile::copy(other, path));
        QVERIFY(::chmod(name.constData(), mode_t(kind.toInt(nullptr, 8))) == 0);
    }

    QString error;
    const int descriptor = OwnFile::open(path, flags, &error, S_IRUSR | S_IWUSR);
    if (descriptor >= 0)
        ::close(descriptor);
    QCOMPARE(error, problem);
    QCOMPARE(descriptor >= 0, problem.isEmpty());
}

// A warden that took a program up, whose output files are then removed and
// a FIFO put where the older one was, never waits on the FIFO: its window
// goes on and sees the program end.
void tst_WardenServices::fifoInPlaceOfTheOutputTakenUp()
{
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeProgram("farmhand", WardenFixture::untilStopped("echo first\n")));
    ServiceControl &first = f.open();
    first.startFH();
    QVERIFY(first.fhProcess);
    const qint64 pid = first.fhProcess->processId();
    const auto leaveNone = qScopeGuard([pid] {
        if (isRunning(pid))
            endProcess(pid);
    });
    QTRY_VERIFY_WITH_TIMEOUT(first.fhMonitor->text().contains(QStringLiteral("first\n")), LoadedMachineMs);
    f.close();
    ServiceControl &next = f.open();
    QCOMPARE(next.fhState, int(RunningAsProcess));
    QTRY_VERIFY_WITH_TIMEOUT(next.fhMonitor->text().contains(QStringLiteral("first\n")), LoadedMachineMs);

    const QString output = farmhandOutput(f.folder());
    const QString older = BoundedOutput::previousPath(output);
    QVERIFY(QFile::remove(output));
    QFile::remove(older);
    QVERIFY(::mkfifo(QFile::encodeName(older).constData(), 0600) == 0);
    const auto removeIt = qScopeGuard([&older] { QFile::remove(older); });
    {
        const FifoValve valve(older, LoadedMachineMs);
        endProcess(pid);
        QTRY_COMPARE_WITH_TIMEOUT(next.fhState, int(NotRunning), 2 * LoadedMachineMs);
        QVERIFY2(!valve.opened(), "the window waited on the FIFO");
    }
    QVERIFY(next.fhMonitor->text().endsWith(QStringLiteral("\nProcess terminated\n\n")));
}

// The farm program starts with SIGPIPE ignored, so that a relay that has
// gone leaves it running; the warden's own handling of it is as it was
// after the start, and so is that of the programs it starts later.
void tst_WardenServices::pipeSignalAsItWasAfterAStart()
{
    struct sigaction before = {};
    QVERIFY(::sigaction(SIGPIPE, nullptr, &before) == 0);
    ::signal(SIGPIPE, SIG_DFL);
    const auto restoreSignal = qScopeGuard([&before] { ::sigaction(SIGPIPE, &before, nullptr); });
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeProgram("farmhand", WardenFixture::untilStopped(
                                           "grep SigIgn /proc/$$/status > farmhand-ignores\n")));
    ServiceControl &w = f.open();
    w.startFH();
    QVERIFY(w.fhProcess);
    const qint64 pid = w.fhProcess->processId();
    const auto leaveNone = qScopeGuard([pid] {
        if (isRunning(pid))
            endProcess(pid);
    });
    struct sigaction now = {};
    QVERIFY(::sigaction(SIGPIPE, nullptr, &now) == 0);
    QVERIFY2(now.sa_handler == SIG_DFL, "the warden ignores SIGPIPE after the start");
    // A program started later as most are (fork and exec) gets what the
    // warden has.
    FILE *later = ::popen("grep SigIgn /proc/self/status", "r");
    QVERIFY(later);
    char line[128] = {};
    const bool read = std::fgets(line, sizeof line, later) != nullptr;
    ::pclose(later);
    QVERIFY(read);
    QVERIFY2(!ignoresPipeSignal(line), line);

    QTRY_VERIFY_WITH_TIMEOUT(f.readFile("farmhand-ignores").endsWith('\n'), LoadedMachineMs);
    QVERIFY2(ignoresPipeSignal(f.readFile("farmhand-ignores")), f.readFile("farmhand-ignores").constData());
    w.stopFH();
    QTRY_COMPARE_WITH_TIMEOUT(w.fhState, int(NotRunning), LoadedMachineMs);
}

void tst_WardenServices::recordThatNamesNoProcessOfOurs_data()
{
    QTest::addColumn<QString>("record"); // "ended", "reused" or "damaged"
    QTest::newRow("the process has ended") << "ended";
    QTest::newRow("its id now names another process") << "reused";
    QTest::newRow("damaged") << "damaged";
}

// A record whose process is not the one the warden started is never taken
// for it: the program shows as not running and nothing is signalled.
void tst_WardenServices::recordThatNamesNoProcessOfOurs()
{
    QFETCH(QString, record);
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeProgram("dispatcher", WardenFixture::untilStopped()));
    f.open().startDispatcher();
    const qint64 pid = f.window().dispatcherProcess->processId();
    const auto leaveNone = qScopeGuard([pid] {
        if (isRunning(pid))
            endProcess(pid);
    });
    f.close();
    const QString path = recordOf(pid);
    QVERIFY(!path.isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray text = file.readAll();
    if (record == QLatin1String("ended")) {
        endProcess(pid);
    } else if (record == QLatin1String("reused")) {
        // The same id with another start time: another process has it.
        const int start = text.indexOf("start=") + 6;
        text.insert(start, '9');
    } else {
        text = "pid=" + QByteArray::number(pid) + "\nstart=";
    }
    file.resize(0);
    file.write(text);
    file.close();

    ServiceControl &w = f.open();
    QCOMPARE(w.dispatcherState, int(NotRunning));
    QCOMPARE(f.widget<QLabel>("dispStatus")->text(), QStringLiteral("Not running..."));
    QCOMPARE(buttons(f, "Dispatcher"), QStringLiteral("0010"));
    w.stopDispatcher();
    f.close();
    if (record != QLatin1String("ended"))
        QVERIFY(isRunning(pid));
    // A record that names a process no more goes; a damaged one is left to
    // the next start.
    QCOMPARE(QFileInfo::exists(path), record == QLatin1String("damaged"));
}

void tst_WardenServices::farmhandKilledWhileLinked_data()
{
    QTest::addColumn<bool>("asService"); // else a console process the warden started
    QTest::newRow("console process") << false;
    QTest::newRow("service") << true;
}

// The farmhand killed while the warden holds its link: the warden lives on,
// shows the farmhand stopped, and starts it again.
void tst_WardenServices::farmhandKilledWhileLinked()
{
    QFETCH(bool, asService);
    const QString farmhand = qEnvironmentVariable("ROVANE_FARMHAND_EXE");
    QVERIFY(QFileInfo(farmhand).isExecutable());
    const quint16 port = freeLoopbackPort();
    WardenFixture f;
    QVERIFY(f.writeFile("fh.conf", "[Network]\nmanagement_port=" + QByteArray::number(port) + "\n"));
    QVERIFY(f.writeProgram("farmhand", "exec '" + farmhand.toUtf8() + "' --address 127.0.0.1 --port "
                                           + QByteArray::number(port) + " --instances 2\n"));
    // The service's program, as the service manager runs it.
    QProcess serviceProgram;
    qint64 pid = 0;
    if (asService) {
        f.services.addService(service(RService::farmhandServiceName()), State::Running);
        serviceProgram.start(f.path("farmhand"), {});
        QVERIFY(serviceProgram.waitForStarted(LoadedMachineMs));
        pid = serviceProgram.processId();
    } else {
        f.services.setAvailable(false);
    }
    ServiceControl &w = f.open();
    if (!asService) {
        w.startFH();
        QVERIFY(w.fhProcess);
        pid = w.fhProcess->processId();
    }
    const auto leaveNone = qScopeGuard([&serviceProgram, pid] {
        if (serviceProgram.state() != QProcess::NotRunning) {
            serviceProgram.kill();
            serviceProgram.waitForFinished();
        } else if (isRunning(pid)) {
            endProcess(pid);
        }
    });
    QCOMPARE(w.fhState, int(asService ? RunningAsService : RunningAsProcess));
    auto *tree = f.widget<QTreeWidget>("instancesTree");
    // The link is tried on each tick until the farmhand listens.
    QVERIFY2(QTest::qWaitFor([&] {
                 if (w.socket->state() == QAbstractSocket::UnconnectedState)
                     w.timerAction();
                 return tree->topLevelItemCount() == 2;
             }, LoadedMachineMs),
             "the warden never linked to the farmhand");

    // The service manager notices the end a moment after the link breaks.
    if (asService)
        f.services.scriptStates(RService::farmhandServiceName(), {State::Running, State::Stopped});
    QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
    const bool stopped = QTest::qWaitFor([&] {
        w.timerAction();
        return w.fhState == NotRunning;
    }, LoadedMachineMs);
    QVERIFY2(stopped, qPrintable(f.widget<QLabel>("fhStatus")->text()));
    QCOMPARE(f.widget<QLabel>("fhStatus")->text(), QStringLiteral("Not running..."));
    QCOMPARE(buttons(f, "FH"), QLatin1String(asService ? "0110" : "0010"));
    QVERIFY(!tree->isEnabled());
    QCOMPARE(tree->topLevelItemCount(), 0);
    if (!asService) {
        QVERIFY(!w.fhProcess);
        QVERIFY2(w.fhMonitor->text().endsWith(QStringLiteral("\nProcess terminated with exit code 9\n\n")),
                 qPrintable(w.fhMonitor->text()));
    }

    // Started again from the same window.
    ModalDialogDriver driver;
    driver.setIgnoredClasses({QStringLiteral("servicestatus")});
    w.startFH();
    QCOMPARE(w.fhState, int(asService ? RunningAsService : RunningAsProcess));
    QCOMPARE(f.widget<QLabel>("fhStatus")->text(),
             asService ? QStringLiteral("Running as service...") : QStringLiteral("Running as process..."));
    QVERIFY(driver.errors().isEmpty());
    if (!asService) {
        const qint64 again = w.fhProcess->processId();
        const auto leaveNoneAgain = qScopeGuard([again] {
            if (isRunning(again))
                endProcess(again);
        });
        QVERIFY(QTest::qWaitFor([&] {
            if (w.socket->state() == QAbstractSocket::UnconnectedState)
                w.timerAction();
            return tree->topLevelItemCount() == 2;
        }, LoadedMachineMs));
        w.stopFH();
        QTRY_COMPARE_WITH_TIMEOUT(w.fhState, int(NotRunning), LoadedMachineMs);
    }
}

int runWardenServicesTests(int argc, char **argv)
{
    return runTestClass<tst_WardenServices>(argc, argv);
}

#include "tst_wardenservices.moc"
