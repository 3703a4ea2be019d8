// The console's remote parts against the scripted peers: a chunk's log
// opened from the chunks window through the node's farmhand, shown in the
// log browser and handed to the external viewer, the dispatcher's own
// logs from the View menu, and service control of nodes that never answer.
#include "TestProfile.h"
#include "E2eFixture.h"

#include <Console.h>
#include <ConsoleMenuBar.h>
#include <DispatcherMessageCodes.h>
#include <SimFarmhandServer.h>
#include <chunksTree.h>
#include <chunksView.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <nodecontrol/hostSocket.h>
#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/instancesProxyModel.h>
#include <nodes/nodeColumns.h>
#include <nodesview/HostView.h>
#include <remote/logsInspector.h>
#include <remote/servicestatus.h>
#include <rservice/SambaServiceManager.h>

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

using namespace RClientLib;

namespace {
constexpr int Timeout = TestWaits::ConditionMs;

SimFarmSettings remoteFarm()
{
    SimFarmSettings settings;
    settings.seed = 6;
    settings.jobs = 40;
    settings.hosts = 6;
    settings.logs = 20;
    settings.maxChunksPerJob = 6;
    return settings;
}

// The test runs outside any event loop: disposals queued with deleteLater
// are carried out here.
bool disposed(const QPointer<logsInspector> &inspector)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !inspector;
}

// A node whose farmhand service never answers a start, and whether the
// program the console started to reach it still runs. A Linux node's
// remote shell writes its process id and hangs; a Windows node's service
// manager accepts the connection of net and never answers it.
class SilentNode : public QTcpServer
{
public:
    SilentNode(Console *console, const host &machine, const QString &folder)
        : m_windows(machine.getPlatform() != 2 && machine.getPlatform() != 4)
        , m_pidFile(folder + QStringLiteral("/shell.pid"))
    {
        if (m_windows) {
            // The node's own loopback address, on a port of the test's.
            listen(QHostAddress(machine.getHostIP()), 0);
            console->preferences().smbPort = serverPort();
            console->preferences().sshLogin = QStringLiteral("render");
            console->preferences().sshPassword = QStringLiteral("x");
            return;
        }
        QFile shell(folder + QStringLiteral("/ssh"));
        shell.open(QIODevice::WriteOnly);
        shell.write("#!/bin/sh\necho $$ > \"" + QFile::encodeName(m_pidFile) + "\"\nexec sleep 600\n");
        shell.close();
        shell.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        console->preferences().sshExec = shell.fileName();
    }

    bool reached() const { return m_windows ? m_connections > 0 : QFile::exists(m_pidFile); }
    bool programRuns() const
    {
        if (m_windows)
            return m_connections > m_closed;
        QFile pid(m_pidFile);
        if (!pid.open(QIODevice::ReadOnly))
            return false;
        return QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid.readAll().trimmed()));
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        ++m_connections;
        connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_closed; });
    }

private:
    bool m_windows;
    QString m_pidFile;
    int m_connections = 0;
    int m_closed = 0;
};

class RecordingPrompts : public NodePrompts
{
public:
    void critical(QWidget *, const QString &text) override { errors << text; }
    QStringList errors;
};

QList<servicestatus *> serviceDialogs(Console *console)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return console->findChildren<servicestatus *>();
}

// Copies the file it is given next to itself, as a text viewer that shows it.
// The copy is renamed into place, so the test never reads it half written.
const char kViewer[] = "#!/bin/sh\nd=\"$(dirname \"$0\")\"\ncp \"$1\" \"$d/seen.tmp\" && mv \"$d/seen.tmp\" \"$d/seen.txt\"\n";
} // namespace

class tst_E2eRemote : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void chunkLogFromTheChunksWindow();
    void dispatcherLogsFromTheViewMenu();
    void serviceQueryFailuresAreTold();
    void windowsQueryAnswerIsTold_data();
    void windowsQueryAnswerIsTold();
    void pendingServiceStartEndsWithItsOwner_data();
    void pendingServiceStartEndsWithItsOwner();

private:
    std::unique_ptr<E2eFixture> fixture;
};

void tst_E2eRemote::initTestCase()
{
    E2eFixture::prepareProcess();
}

void tst_E2eRemote::init()
{
    E2eFixture::resetProfile();
    fixture.reset(new E2eFixture);
    const QString error = fixture->startAndConnect(remoteFarm());
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void tst_E2eRemote::cleanup()
{
    fixture.reset();
}

void tst_E2eRemote::chunkLogFromTheChunksWindow()
{
    SimFarm &farm = fixture->farm();
    Console *console = fixture->console();
    // A rendered chunk and the machine that rendered it.
    int jobId = 0;
    RChunk rendered;
    for (int id : farm.jobIds()) {
        for (const RChunk &candidate : farm.chunks(id)) {
            if (!candidate.getRenderedBy().isEmpty() && console->jobsModel()->findJob(id)) {
                jobId = id;
                rendered = candidate;
                break;
            }
        }
        if (jobId)
            break;
    }
    QVERIFY(jobId);
    const QString machineName = QString::fromUtf8(rendered.getRenderedBy());
    QString address;
    for (int nodeId : farm.nodeIds())
        if (farm.node(nodeId).getHostName() == rendered.getRenderedBy())
            address = QString::fromUtf8(farm.node(nodeId).getHostIP());
    QVERIFY(!address.isEmpty());

    // That machine's farmhand, on its own loopback address, keeping the log.
    SimFarmhandOptions options;
    options.address = QHostAddress(address);
    options.port = 0;
    options.hostName = machineName;
    options.chunkSize = 700;
    SimFarmhandServer farmhand(options);
    QString error;
    QVERIFY2(farmhand.listen(&error), qPrintable(error));
    console->preferences().managementPort = farmhand.port();
    QString instance = machineName;
    instance.replace('.', '_');
    const QString logName = QStringLiteral("%1.%2.%3.%4.%5")
                                .arg(rendered.getStartingTime())
                                .arg(jobId)
                                .arg(rendered.getChunkId())
                                .arg(instance, QString::fromUtf8(farm.job(jobId).getName()));
    QByteArray text;
    for (int line = 0; line < 60; ++line)
        text += "frame " + QByteArray::number(line) + ": rendered in 12.5 s\n";
    farmhand.node().addLog(SimNode::LogKind::Process, logName, text);

    // The chunks window of the job, as the queue view opens it.
    job *owner = console->jobsModel()->findJob(jobId);
    QVERIFY(console->sendRequest(MessageCode::ChunksRequest, QByteArray::number(jobId) + '\n'));
    owner->prepareChunksView(console->jobWindows());
    auto *window = dynamic_cast<chunksView *>(owner->chunksWindow());
    QVERIFY(window);
    QModelIndex row;
    QVERIFY(E2eFixture::waitFor([&] {
        const QAbstractItemModel *rows = window->tree()->model();
        const QModelIndexList found = rows->match(rows->index(0, 0), Qt::DisplayRole,
                                                  QString::number(rendered.getChunkId()), 1, Qt::MatchExactly);
        row = found.isEmpty() ? QModelIndex() : found.first();
        return row.isValid();
    }, Timeout));
    window->tree()->clearSelection();
    window->tree()->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // "Open chunk's log": the host's browser shows the list and the file.
    window->chunkActionOpenLog();
    host *machine = console->instancesModel()->hostsModel()->getHost(address);
    QVERIFY(machine);
    QPointer<logsInspector> inspector = machine->remoteLogs();
    QVERIFY(inspector);
    auto *content = inspector->findChild<QTextEdit *>("logContent");
    QVERIFY(E2eFixture::waitFor([&] { return inspector->isVisible() && content->toPlainText() == QString::fromLatin1(text); },
                                Timeout));
    QCOMPARE(inspector->findChild<QTreeWidget *>("logsList")->currentItem()->text(4), logName);
    inspector->close();
    QVERIFY(E2eFixture::waitFor([&] { return disposed(inspector); }, Timeout));
    hostSocket *link = hostSocket::getSocket(address, 0, false);
    QVERIFY2(!link, qPrintable(QStringLiteral("users %1 keep %2").arg(link ? link->userCount() : 0).arg(console->preferences().keepManagementSocket)));

    // "... in external viewer": the viewer gets the text; no window shows.
    QTemporaryDir viewerDir;
    const QString viewer = viewerDir.filePath("viewer");
    QFile script(viewer);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(kViewer);
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    console->preferences().textViewer = viewer;
    window->chunkActionOpenLogExt();
    inspector = machine->remoteLogs();
    QVERIFY(inspector);
    QVERIFY(E2eFixture::waitFor([&] { return QFile::exists(viewerDir.filePath("seen.txt")) && disposed(inspector); },
                                Timeout));
    QFile seen(viewerDir.filePath("seen.txt"));
    QVERIFY(seen.open(QIODevice::ReadOnly));
    QCOMPARE(seen.readAll(), text);
    QVERIFY2(fixture->boxes().isEmpty(), qPrintable(fixture->boxes().join(" | ")));
}

void tst_E2eRemote::dispatcherLogsFromTheViewMenu()
{
    SimFarm &farm = fixture->farm();
    Console *console = fixture->console();
    const QStringList names = farm.logFileNames(SimFarm::LogKind::Actions);
    QVERIFY(names.size() > 1);

    console->action("viewShowDispatcherLogsView")->trigger();
    logsInspector *inspector = console->remoteLogs();
    QVERIFY(inspector && inspector->isVisible());
    QCOMPARE(inspector->headerTitle(), QStringLiteral("Remote logs of Dispatcher service"));
    auto *list = inspector->findChild<QTreeWidget *>("logsList");
    QVERIFY(E2eFixture::waitFor([&] { return list->topLevelItemCount() == names.size(); }, Timeout));

    QTreeWidgetItem *row = list->topLevelItem(0);
    const QString name = row->text(4);
    row->setSelected(true);
    inspector->findChild<QPushButton *>("inspectLogButton")->click();
    auto *content = inspector->findChild<QTextEdit *>("logContent");
    const QString expected = QString::fromUtf8(farm.logFile(SimFarm::LogKind::Actions, name));
    QVERIFY(E2eFixture::waitFor([&] { return content->toPlainText() == expected; }, Timeout));

    inspector->findChild<QPushButton *>("deleteLogButton")->click();
    QVERIFY(E2eFixture::waitFor([&] { return list->topLevelItemCount() == names.size() - 1; }, Timeout));
    QVERIFY(!farm.hasLogFile(SimFarm::LogKind::Actions, name));
    QVERIFY(E2eFixture::waitFor([] { return !QApplication::overrideCursor(); }, Timeout));

    // Closing hides it; the View entry shows it again with a new list.
    inspector->close();
    QVERIFY(!inspector->isVisible());
    console->action("viewShowDispatcherLogsView")->trigger();
    QVERIFY(inspector->isVisible());
    QVERIFY(E2eFixture::waitFor([&] { return list->topLevelItemCount() == names.size() - 1; }, Timeout));
}

ROVANE_TEST_MAIN(tst_E2eRemote)
// A status query whose remote shell cannot start, and one whose shell
// ends with an error: each failure is told in a box naming the host and the
// cause, and the host keeps its "not queried" state.
void tst_E2eRemote::serviceQueryFailuresAreTold()
{
    Console *console = fixture->console();
    hostsBaseModel *hosts = console->instancesModel()->hostsModel();
    const host *shellHost = nullptr;
    for (const host *machine : hosts->hosts())
        if (machine->getPlatform() == 2 || machine->getPlatform() == 4)
            shellHost = machine;
    QVERIFY2(shellHost, "the farm has a host reached through the remote shell");
    const QString expectedHost = QStringLiteral("Error querying service on %1(%2). ")
                                     .arg(shellHost->getHostName(), shellHost->getHostIP());
    auto toldWith = [this, &expectedHost](const QString &cause) {
        for (const QString &box : fixture->boxes())
            for (const QString &line : box.split(QLatin1Char('\n')))
                if (line.startsWith(expectedHost) && line.contains(cause))
                    return true;
        return false;
    };

    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing/ssh"));
    const QString cannotStart = QStringLiteral("Cannot start ") + missing;
    console->preferences().sshExec = missing;
    console->queryServicesStatus();
    QTRY_VERIFY2_WITH_TIMEOUT(toldWith(cannotStart), qPrintable(fixture->boxes().join(QLatin1String(" | "))),
                              Timeout);
    QCOMPARE(shellHost->getServiceStatus(), int(host::NotQueried));

    QFile failing(dir.filePath(QStringLiteral("ssh")));
    QVERIFY(failing.open(QIODevice::WriteOnly));
    failing.write("#!/bin/sh\necho 'Permission denied (publickey).' >&2\nexit 255\n");
    failing.close();
    failing.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    console->preferences().sshExec = failing.fileName();
    console->queryServicesStatus();
    const QString endedWithError = QStringLiteral("exit code 255: Permission denied (publickey).");
    QTRY_VERIFY2_WITH_TIMEOUT(toldWith(endedWithError), qPrintable(fixture->boxes().join(QLatin1String(" | "))),
                              Timeout);
    QCOMPARE(shellHost->getServiceStatus(), int(host::NotQueried));
}

// A Windows node whose service manager refuses the query, or has no
// farmhand service: the answer is kept (the "no rights" or "not installed"
// icon) and told as a failure is, in a box naming the cause; a refusal
// also in the icon's tooltip, each saying where the login is set.
void tst_E2eRemote::windowsQueryAnswerIsTold_data()
{
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("status");
    QTest::newRow("refused") << QByteArray("Query status request failed.  [WERR_ACCESS_DENIED]")
                             << "Insufficient rights on the remote host: " << int(host::AccessDenied);
    QTest::newRow("not installed") << QByteArray("Failed to open service.  [WERR_SERVICE_DOES_NOT_EXIST]")
                                   << "The service " + RService::farmhandServiceName() + " is not installed on the host: "
                                   << int(host::NotInstalled);
}

void tst_E2eRemote::windowsQueryAnswerIsTold()
{
    QFETCH(QByteArray, said);
    QFETCH(QString, told);
    QFETCH(int, status);
    Console *console = fixture->console();
    hostsBaseModel *hosts = console->instancesModel()->hostsModel();
    host *windowsHost = nullptr;
    for (host *machine : hosts->hosts())
        if (machine->getPlatform() != 2 && machine->getPlatform() != 4)
            windowsHost = machine;
    QVERIFY2(windowsHost, "the farm has a Windows host");
    // Samba's net as a refusing machine makes it answer.
    QTemporaryDir bin;
    QFile net(bin.filePath(QStringLiteral("net")));
    QVERIFY(net.open(QIODevice::WriteOnly));
    net.write("#!/bin/sh\necho '" + said + "' >&2\nexit 255\n");
    net.close();
    net.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    // As the nodes view's Query service entry queues it (the docks are
    // built hidden at start-up and shown once connected).
    console->buildWorkspace();
    const QList<HostView *> views = console->findChildren<HostView *>();
    QVERIFY2(!views.isEmpty(), "the workspace has a nodes view");
    QVERIFY(views.first()->links().queueQuery);
    views.first()->links().queueQuery(windowsHost);
    const QString box = QStringLiteral("Error querying service on %1(%2). ")
                            .arg(windowsHost->getHostName(), windowsHost->getHostIP())
                        + told;
    const QString code = QString::fromLatin1(said.mid(said.indexOf('[') + 1).chopped(1));
    const bool refused = status == host::AccessDenied;
    auto names = [&](const QString &text) {
        return text.contains(code) && (!refused || text.contains(QLatin1String("Preferences > Remote Control")));
    };
    auto boxTells = [&]() {
        for (const QString &shown : fixture->boxes())
            if (shown.startsWith(box) && names(shown))
                return true;
        return false;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(boxTells(), qPrintable(fixture->boxes().join(QLatin1String(" | "))), Timeout);
    qputenv("PATH", path);
    QCOMPARE(windowsHost->getServiceStatus(), status);
    if (!refused)
        return;
    const QModelIndex icon = hosts->index(hosts->hosts().indexOf(windowsHost), nodeColumns::Service);
    const QString tip = hosts->data(icon, Qt::ToolTipRole).toString();
    QVERIFY2(names(tip), qPrintable(tip));
}

void tst_E2eRemote::pendingServiceStartEndsWithItsOwner_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QString>("ending");
    for (bool windows : {false, true}) {
        const char *node = windows ? "Windows node" : "Linux node";
        for (const char *ending : {"close the view", "switch workspace", "disconnect", "quit"})
            QTest::addRow("%s, %s", node, ending) << windows << QString::fromLatin1(ending);
    }
}

// The user starts the service of a node that never answers, and while the
// start waits, the nodes view goes, the workspace changes, the link goes
// or the console quits. The view is never waited for: each ends at once,
// the program that reached the node is ended with the view (before the
// process ends, when quitting), and a start that outlives its view's link
// still answers Cancel. No box is shown.
void tst_E2eRemote::pendingServiceStartEndsWithItsOwner()
{
    QFETCH(bool, windows);
    QFETCH(QString, ending);
    Console *console = fixture->console();
    hostsBaseModel *hosts = console->instancesModel()->hostsModel();
    host *machine = nullptr;
    for (host *candidate : hosts->hosts()) {
        const bool onShell = candidate->getPlatform() == 2 || candidate->getPlatform() == 4;
        if (onShell != windows)
            machine = candidate;
    }
    QVERIFY2(machine, "the farm has a host of each kind");
    if (windows && RService::sambaNetProgram().isEmpty())
        QSKIP("net is not installed (Debian package samba-common-bin)");
    QTemporaryDir folder;
    SilentNode node(console, *machine, folder.path());

    // The docks are built hidden at start-up and shown once connected.
    console->buildWorkspace();
    const QList<HostView *> views = console->findChildren<HostView *>();
    QVERIFY2(!views.isEmpty(), "the workspace has a nodes view");
    QPointer<HostView> view = views.first();
    RecordingPrompts prompts;
    view->setPrompts(&prompts);
    view->setViewMode(1);
    const QModelIndex row = hosts->index(hosts->hosts().indexOf(machine), 0);
    view->selectionModel()->select(view->hostsProxy()->mapFromSource(row),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    machine->setServiceStatus(host::Stopped);
    view->hostsActions(QStringLiteral("hostStartService"));
    QTRY_VERIFY_WITH_TIMEOUT(node.reached() && node.programRuns(), Timeout);
    QCOMPARE(serviceDialogs(console).size(), 1);
    QTRY_VERIFY(serviceDialogs(console).first()->isVisible());

    bool processEnded = false;
    if (ending == QLatin1String("close the view")) {
        QDockWidget *dock = nullptr;
        for (QWidget *up = view; up && !dock; up = up->parentWidget())
            dock = qobject_cast<QDockWidget *>(up);
        QVERIFY(dock);
        console->removeViewDock(dock);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!view);
    } else if (ending == QLatin1String("switch workspace")) {
        QComboBox *chooser = console->consoleMenuBar()->workspaceChooser();
        for (int index = 0; view && index < chooser->count(); ++index) {
            chooser->setCurrentIndex(index);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(!view);
    } else if (ending == QLatin1String("disconnect")) {
        QVERIFY(fixture->disconnectConsole());
    } else {
        console->setProcessEnder([&processEnded](int) { processEnded = true; });
        console->close();
        QVERIFY(processEnded);
        // The process would end here: the remote shell has gone already (the
        // end of net's connection is seen on the next turns).
        if (!windows)
            QVERIFY(!node.programRuns());
    }
    if (view) {
        // The view outlived its link: its start still waits, and Cancel ends it.
        QCOMPARE(ending, QStringLiteral("disconnect"));
        QVERIFY(node.programRuns());
        QList<servicestatus *> dialogs = serviceDialogs(console);
        QCOMPARE(dialogs.size(), 1);
        dialogs.first()->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!node.programRuns(), Timeout);
    QTRY_VERIFY(serviceDialogs(console).isEmpty());
    QCOMPARE(prompts.errors, QStringList());
    QCOMPARE(processEnded, ending == QLatin1String("quit"));
    if (view)
        view->setPrompts(nullptr);
}

#include "tst_e2e_remote.moc"
