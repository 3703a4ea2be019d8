// The menu walk: connected with every right, each action of the main
// window's menus and toolbar, and each entry of the queue, nodes and logs
// views' context menus on a selected row, is chosen with the mouse as a user
// chooses it. Each must show an effect (a window that opens and closes again
// with Escape, a frame that reaches the scripted dispatcher or farmhand, a
// view that changes, a link handed to the desktop), and leave no window
// blocking input. The table below says what each one must do; an action with
// no row fails the walk, so a new action needs its row.
//
// ROVANE_WALK_DISCOVER=1 prints what every action did, as table rows.
#include "E2eFixture.h"
#include "TestProfile.h"
#include "UserInput.h"

#include <ConnectDialog.h>
#include <Console.h>
#include <ConsoleMenuBar.h>
#include <HostView.h>
#include <JobView.h>
#include <LogView.h>
#include <SubmissionView.h>
#include <jobs/job.h>
#include <SimDispatcherServer.h>
#include <SimFarmhandServer.h>
#include <link/DispatcherLink.h>

#include <QDesktopServices>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTcpServer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

constexpr int Timeout = 20000;

struct Expected
{
    QString key;    // where: path
    QString effect; // a part of what the action must show
};

// Where, the path to the item, and the part of its effects that must be seen:
// "window:<class>" (it opened and closed again), "frame:<code>" (it reached
// the dispatcher), "farmhand:<code>" (it reached the node), "view:" (the
// docks changed), "rows:" (branches opened or closed), "selection:" (rows
// were selected in another view), "url:" (a link handed to the desktop).
// "disabled: why" marks an item greyed out on every row of this farm,
// "quiet: why" one that runs without any trace this farm can show.
const QList<Expected> &table()
{
    static const QList<Expected> rows = {
        {QStringLiteral("menu bar: File > Disconnect"), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("menu bar: File > Preferences"), QStringLiteral("window:preferencesDialog")},
        {QStringLiteral("menu bar: File > Import"), QStringLiteral("window:QFileDialog")},
        {QStringLiteral("menu bar: File > Export"), QStringLiteral("window:QFileDialog")},
        {QStringLiteral("menu bar: File > Quit"), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("menu bar: Management > Configure > Configure Dispatcher"), QStringLiteral("window:DispatcherPreferencesDialog")},
        {QStringLiteral("menu bar: Management > Configure > Configure Repositories"), QStringLiteral("window:ConfigurePaths")},
        {QStringLiteral("menu bar: Management > Configure > Configure Accounts"), QStringLiteral("window:ConfigureUsers")},
        {QStringLiteral("menu bar: Management > Configure > Configure Pools"), QStringLiteral("window:ConfigurePools")},
        {QStringLiteral("menu bar: Management > Configure > Configure Mails"), QStringLiteral("window:ConfigureMails")},
        {QStringLiteral("menu bar: Management > Configure > Edit templates"), QStringLiteral("window:templateseditor")},
        {QStringLiteral("menu bar: Management > Change Engine status"), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("menu bar: Management > Soft-restart Dispatcher"), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("menu bar: Actions > Change password"), QStringLiteral("window:changePasswordDialog")},
        {QStringLiteral("menu bar: Actions > Register host(s)"), QStringLiteral("window:registerHostsDialog")},
        {QStringLiteral("menu bar: Actions > Scan for hosts"), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("menu bar: View > Resync view > Jobs views"), QStringLiteral("frame:824")},
        {QStringLiteral("menu bar: View > Resync view > Instances views"), QStringLiteral("frame:826")},
        {QStringLiteral("menu bar: View > Resync view > Logs views"), QStringLiteral("frame:815")},
        {QStringLiteral("menu bar: View > Resync view > Pools"), QStringLiteral("frame:822")},
        {QStringLiteral("menu bar: View > Create new view > Jobs view"), QStringLiteral("window:QSkinnedDockWidget")},
        {QStringLiteral("menu bar: View > Create new view > Instances view"), QStringLiteral("window:QSkinnedDockWidget")},
        {QStringLiteral("menu bar: View > Create new view > Logs view"), QStringLiteral("window:QSkinnedDockWidget")},
        {QStringLiteral("menu bar: View > Create new view > Submission panel"), QStringLiteral("window:QSkinnedDockWidget")},
        {QStringLiteral("menu bar: View > Dispatcher remote logs"), QStringLiteral("window:logsInspector")},
        {QStringLiteral("menu bar: View > Statistics view"), QStringLiteral("window:StatisticsView")},
        {QStringLiteral("menu bar: View > History view"), QStringLiteral("window:HistoryBrowser")},
        {QStringLiteral("menu bar: View > Scripts editor"), QStringLiteral("window:pythonConsole")},
        {QStringLiteral("menu bar: Help > Help"), QStringLiteral("url:")},
        {QStringLiteral("menu bar: Help > Halvard Forge site"), QStringLiteral("url:")},
        {QStringLiteral("menu bar: Help > Check for a newer release"), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("menu bar: Help > About"), QStringLiteral("window:AboutDialog")},
        {QStringLiteral("toolbar: Disconnect"), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("toolbar: Preferences"), QStringLiteral("window:preferencesDialog")},
        {QStringLiteral("toolbar: Import"), QStringLiteral("window:QFileDialog")},
        {QStringLiteral("toolbar: Export"), QStringLiteral("window:QFileDialog")},
        {QStringLiteral("toolbar: Configure > Configure Dispatcher"), QStringLiteral("window:DispatcherPreferencesDialog")},
        {QStringLiteral("toolbar: Configure > Configure Repositories"), QStringLiteral("window:ConfigurePaths")},
        {QStringLiteral("toolbar: Configure > Configure Accounts"), QStringLiteral("window:ConfigureUsers")},
        {QStringLiteral("toolbar: Configure > Configure Pools"), QStringLiteral("window:ConfigurePools")},
        {QStringLiteral("toolbar: Configure > Configure Mails"), QStringLiteral("window:ConfigureMails")},
        {QStringLiteral("toolbar: Configure > Edit templates"), QStringLiteral("window:templateseditor")},
        {QStringLiteral("toolbar: Resync view > Jobs views"), QStringLiteral("frame:824")},
        {QStringLiteral("toolbar: Resync view > Instances views"), QStringLiteral("frame:826")},
        {QStringLiteral("toolbar: Resync view > Logs views"), QStringLiteral("frame:815")},
        {QStringLiteral("toolbar: Resync view > Pools"), QStringLiteral("frame:822")},
        {QStringLiteral("toolbar: Create new view > Jobs view"), QStringLiteral("window:QSkinnedDockWidget")},
        {QStringLiteral("toolbar: Create new view > Instances view"), QStringLiteral("window:QSkinnedDockWidget")},
        {QStringLiteral("toolbar: Create new view > Logs view"), QStringLiteral("window:QSkinnedDockWidget")},
        {QStringLiteral("toolbar: Create new view > Submission panel"), QStringLiteral("window:QSkinnedDockWidget")},
        {QStringLiteral("toolbar: Dispatcher remote logs"), QStringLiteral("window:logsInspector")},
        {QStringLiteral("toolbar: Statistics view"), QStringLiteral("window:StatisticsView")},
        {QStringLiteral("toolbar: History view"), QStringLiteral("window:HistoryBrowser")},
        {QStringLiteral("toolbar: Help"), QStringLiteral("url:")},
        {QStringLiteral("queue: Expand all  "), QStringLiteral("rows:")},
        {QStringLiteral("queue: Collapse all  "), QStringLiteral("rows:")},
        {QStringLiteral("queue: Expand branch "), QStringLiteral("rows:")},
        {QStringLiteral("queue: Collapse branch  "), QStringLiteral("rows:")},
        {QStringLiteral("queue: Move item(s) to root"), QStringLiteral("frame:809")},
        {QStringLiteral("queue: Move item(s)  "), QStringLiteral("window:JobFolderView")},
        {QStringLiteral("queue: Job settings > Time actions > Starts"), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Time actions > Pause"), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Time actions > Resume"), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Rename  "), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Set project"), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Set department"), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Set priority  "), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Set maximum instances  "), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Set dependencies ID  "), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Change depend mode > Successes"), QStringLiteral("frame:845")},
        {QStringLiteral("queue: Job settings > Change depend mode > Warnings"), QStringLiteral("frame:845")},
        {QStringLiteral("queue: Job settings > Change depend mode > Errors"), QStringLiteral("frame:845")},
        {QStringLiteral("queue: Job settings > Set pool(s)"), QStringLiteral("window:selectPool")},
        {QStringLiteral("queue: Job settings > Set excluded pool(s)"), QStringLiteral("window:selectPool")},
        {QStringLiteral("queue: Job settings > Set owner"), QStringLiteral("window:userSelector")},
        {QStringLiteral("queue: Job settings > Set notes  "), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Set environment"), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Set exit codes error check"), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Set logs error check"), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Set frames check options"), QStringLiteral("window:JobViewFramesCheckOptions")},
        {QStringLiteral("queue: Job settings > Set frames path mask"), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Overrides > Minimum Logical units"), QStringLiteral("window:overridesinputdialog")},
        {QStringLiteral("queue: Job settings > Overrides > Minimum cores"), QStringLiteral("window:overridesinputdialog")},
        {QStringLiteral("queue: Job settings > Overrides > Minimum physical units"), QStringLiteral("window:overridesinputdialog")},
        {QStringLiteral("queue: Job settings > Overrides > Minimum cores speed"), QStringLiteral("window:overridesinputdialog")},
        {QStringLiteral("queue: Job settings > Overrides > Minimum ram amount"), QStringLiteral("window:overridesinputdialog")},
        {QStringLiteral("queue: Job settings > Overrides > Minimum disk space"), QStringLiteral("window:overridesinputdialog")},
        {QStringLiteral("queue: Job settings > Overrides > Process valid exit codes"), QStringLiteral("window:overridesinputdialog")},
        {QStringLiteral("queue: Job settings > Overrides > Process warning exit codes"), QStringLiteral("window:overridesinputdialog")},
        {QStringLiteral("queue: Job settings > Overrides > Process error exit codes"), QStringLiteral("window:overridesinputdialog")},
        {QStringLiteral("queue: Job settings > Overrides > Process valid log texts"), QStringLiteral("window:overridesinputdialog")},
        {QStringLiteral("queue: Job settings > Overrides > Process warning log texts"), QStringLiteral("window:overridesinputdialog")},
        {QStringLiteral("queue: Job settings > Overrides > Process error log texts"), QStringLiteral("window:overridesinputdialog")},
        {QStringLiteral("queue: Job settings > Overrides > Chunks timeout"), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Overrides > Chunks maximum requeue"), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Overrides > Mail address"), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Overrides > Job notifications"), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Overrides > Chunks notifications"), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("queue: Job settings > Inspect attributes"), QStringLiteral("window:inspectjob")},
        {QStringLiteral("queue: Job settings > Set template"), QStringLiteral("window:selecttemplate")},
        {QStringLiteral("queue: Pause  "), QStringLiteral("frame:841")},
        {QStringLiteral("queue: Resume  "), QStringLiteral("frame:842")},
        {QStringLiteral("queue: Reinit  "), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("queue: Nodes working on > Kill and pause  "), QStringLiteral("frame:865")},
        {QStringLiteral("queue: Nodes working on > Kill and redo  "), QStringLiteral("frame:866")},
        {QStringLiteral("queue: Nodes working on > Kill and go"), QStringLiteral("frame:867")},
        {QStringLiteral("queue: Open output folder  "), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("queue: Chunks detail  "), QStringLiteral("window:chunksView")},
        {QStringLiteral("queue: Manual frame check"), QStringLiteral("window:framesCheckWindow")},
        {QStringLiteral("queue: Inspect drive mappings  "), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("queue: Lock  "), QStringLiteral("frame:850")},
        {QStringLiteral("queue: Unlock  "), QStringLiteral("frame:849")},
        {QStringLiteral("queue: Archive"), QStringLiteral("frame:851")},
        {QStringLiteral("queue: Delete  "), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("nodes: Refresh"), QStringLiteral("frame:896")},
        {QStringLiteral("nodes: Pause"), QStringLiteral("frame:855")},
        {QStringLiteral("nodes: Resume"), QStringLiteral("frame:856")},
        {QStringLiteral("nodes: Process priority > Idle  "), QStringLiteral("frame:860")},
        {QStringLiteral("nodes: Process priority > Normal  "), QStringLiteral("frame:860")},
        {QStringLiteral("nodes: Process priority > High  "), QStringLiteral("frame:860")},
        {QStringLiteral("nodes: Process priority > Realtime  "), QStringLiteral("frame:860")},
        {QStringLiteral("nodes: Set notes  "), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("nodes: Realtime log streaming > Enable and Open view  "), QStringLiteral("window:rtlogView")},
        {QStringLiteral("nodes: Realtime log streaming > Enable  "), QStringLiteral("frame:883")},
        {QStringLiteral("nodes: Realtime log streaming > Disable  "), QStringLiteral("frame:884")},
        {QStringLiteral("nodes: Realtime log streaming > Open View  "), QStringLiteral("window:rtlogView")},
        {QStringLiteral("nodes: Workstation logs  "), QStringLiteral("window:logsInspector")},
        {QStringLiteral("nodes: Purge templates exclusion list > All  "), QStringLiteral("frame:861")},
        {QStringLiteral("nodes: Purge jobs exclusion list > All  "), QStringLiteral("frame:862")},
        {QStringLiteral("nodes: Supported templates  "), QStringLiteral("window:supportedTemplatesDialog")},
        {QStringLiteral("nodes: Soft restart  "), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("nodes: Configuration > Configure  "), QStringLiteral("window:clientPreferencesDialog")},
        {QStringLiteral("nodes: Configuration > Add to pool > pool_2"), QStringLiteral("frame:1042")},
        {QStringLiteral("nodes: Configuration > Remove from pool > pool_1"), QStringLiteral("frame:1042")},
        {QStringLiteral("nodes: Configuration > Copy configuration  "), QStringLiteral("farmhand:1200")},
        {QStringLiteral("nodes: Configuration > Paste configuration  "), QStringLiteral("farmhand:1401")},
        {QStringLiteral("nodes: Configuration > Create preset from current config"), QStringLiteral("window:QSkinnedInputDialog")},
        {QStringLiteral("nodes: Configuration > Manage presets"), QStringLiteral("window:manageConfigPresets")},
        {QStringLiteral("nodes: System events > Restart  "), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("nodes: System events > Shutdown  "), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("nodes: System events > Suspend  "), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("nodes: System events > Hibernate  "), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("nodes: System events > Force logout  "), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("nodes: System events > Wake up  "), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("nodes: Remote Control  "), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("nodes: Details"), QStringLiteral("window:InstanceDetails")},
        {QStringLiteral("logs: Select job in view > Queue view"), QStringLiteral("selection:")},
        {QStringLiteral("logs: Select instance in view > Instances view"), QStringLiteral("selection:")},
        {QStringLiteral("logs: Select chunk"), QStringLiteral("window:chunksView")},
        {QStringLiteral("logs: Open chunk's log"), QStringLiteral("window:chunksView")},
        {QStringLiteral("logs: Details"), QStringLiteral("window:LogDetails")},
        {QStringLiteral("queue: Nodes working on > Select into view > Instances view"), QStringLiteral("quiet: no node renders on the still farm, so no instance works on any job")},
        {QStringLiteral("queue: Unarchive"), QStringLiteral("disabled: the job archived above leaves the view, which shows no archived job")},
        {QStringLiteral("queue: Delete requeued jobs"), QStringLiteral("disabled: the farm has no requeued job")},
        {QStringLiteral("queue: Send job to > Submission panel"), QStringLiteral("quiet: the panel already follows the selection, so the job it is sent is the one it shows")},
        {QStringLiteral("nodes: Kill and Go On  "), QStringLiteral("disabled: no node renders on the still farm")},
        {QStringLiteral("nodes: Kill and Redo  "), QStringLiteral("disabled: no node renders on the still farm")},
        {QStringLiteral("nodes: Kill and Pause  "), QStringLiteral("disabled: no node renders on the still farm")},
        {QStringLiteral("nodes: Alarms > Accept Cpus alarm"), QStringLiteral("quiet: no alarm is raised on the still farm")},
        {QStringLiteral("nodes: Alarms > Accept Ram alarm"), QStringLiteral("quiet: no alarm is raised on the still farm")},
        {QStringLiteral("nodes: Alarms > Accept Disks alarm"), QStringLiteral("quiet: no alarm is raised on the still farm")},
        {QStringLiteral("nodes: Configuration > Inspect clipboard > Windows  "), QStringLiteral("disabled: the clipboard fills by Copy configuration, walked after it")},
        {QStringLiteral("nodes: Configuration > Inspect clipboard > Mac  "), QStringLiteral("disabled: the clipboard fills by Copy configuration, walked after it")},
        {QStringLiteral("nodes: Configuration > Inspect clipboard > Linux  "), QStringLiteral("disabled: the clipboard fills by Copy configuration, walked after it")},
        {QStringLiteral("nodes: Configuration > Apply preset > No presets"), QStringLiteral("disabled: the entry that says there is no preset")},
        {QStringLiteral("nodes: Service > Start  "), QStringLiteral("disabled: the service state is unknown until a query over the remote shell answers")},
        {QStringLiteral("nodes: Service > Stop  "), QStringLiteral("disabled: the service state is unknown until a query over the remote shell answers")},
        {QStringLiteral("nodes: Service > Restart  "), QStringLiteral("disabled: the service state is unknown until a query over the remote shell answers")},
        {QStringLiteral("nodes: Service > Query  "), QStringLiteral("window:QSkinnedMessageBox")},
        {QStringLiteral("nodes: Remove  "), QStringLiteral("disabled: only offline instances can be removed, and none is offline")},
    };
    return rows;
}

QString plain(QString text)
{
    text.remove(QLatin1Char('&'));
    const int tab = text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? text : text.left(tab);
}

// Every item path of a menu, submenus walked.
void collect(QMenu *menu, const QStringList &prefix, QList<QStringList> &paths)
{
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QStringList path = prefix + QStringList{plain(action->text())};
        if (action->menu())
            collect(action->menu(), path, paths);
        else
            paths.append(path);
    }
}

// A link handed to the desktop lands here instead of a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

} // namespace

class tst_E2eMenuWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void walk_data();
    void walk();

private:
    struct Step
    {
        QString where;
        QStringList path;
        QString key() const { return where + QStringLiteral(": ") + path.join(QLatin1String(" > ")); }
    };

    QList<Step> steps();
    QList<QStringList> contextMenuPaths(QTreeView *view);
    QTreeView *viewFor(const QString &where) const;
    // Clicks the row and right-clicks it; the watcher walks the menu.
    void openContextMenu(QTreeView *view, const QModelIndex &row = QModelIndex());
    // Selected rows in the views other than `except`.
    QString selectedElsewhere(QTreeView *except) const;
    // What the submission panels hold: template and job name.
    QString panelsState() const;
    QStringList effectsOf(const Step &step);
    QString docksState() const;
    // Rows shown in the view, expanded branches counted.
    static int shownRows(QTreeView *view, const QModelIndex &parent = QModelIndex());

    std::unique_ptr<E2eFixture> fixture;
    std::unique_ptr<SimFarmhandServer> farmhand;
    UrlCatcher urls;
    QList<QPair<int, QByteArray>> dispatcherFrames;
    QList<int> farmhandFrames;
};

void tst_E2eMenuWalk::initTestCase()
{
    E2eFixture::prepareProcess();
    E2eFixture::resetProfile();
    // The release check asks a port on loopback where nothing listens.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    QSettings().setValue(QStringLiteral("network/webHost"),
                         QStringLiteral("127.0.0.1:%1").arg(closedPort));
    // The service query's remote shell is a program that is not there: the
    // query fails at once and its box comes up within the action, whatever
    // reads the preferences again meanwhile.
    QSettings().setValue(QStringLiteral("remoteControl/sshExec"), QStringLiteral("/nonexistent/remote-shell"));
    for (const char *scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &urls, "open");

    fixture.reset(new E2eFixture(E2eFixture::Mode::Program));
    SimFarmSettings settings;
    settings.seed = 7;
    settings.jobs = 60;
    settings.hosts = 3;
    settings.logs = 40;
    settings.pools = 2;
    QString error;
    QVERIFY2(fixture->start(settings, &error), qPrintable(error));

    // The farmhand plays the farm's first host on that host's own address.
    SimFarmhandOptions options;
    options.address = QHostAddress(fixture->farm().hostAddresses().first());
    options.port = 0;
    options.hostName = QStringLiteral("render0");
    farmhand.reset(new SimFarmhandServer(options));
    QVERIFY2(farmhand->listen(&error), qPrintable(error));
    fixture->console()->preferences().managementPort = farmhand->port();

    connect(fixture->server(), &SimDispatcherServer::requestReceived, this,
            [this](int, int code, const QByteArray &payload) {
                dispatcherFrames.append({code, payload});
            });
    connect(farmhand.get(), &SimFarmhandServer::messageReceived, this,
            [this](int, int code, const QByteArray &) { farmhandFrames.append(code); });

    fixture->console()->processArgs(
        QStringLiteral("-connect -server 127.0.0.1 -port %1 -user admin -pass secret")
            .arg(fixture->server()->port())
            .split(QLatin1Char(' ')));
    QVERIFY2(fixture->waitConnected(Timeout), "the console did not connect");
    QTRY_VERIFY(!fixture->console()->connectDialog()->isVisible());
}

void tst_E2eMenuWalk::cleanupTestCase()
{
    for (const char *scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    fixture.reset();
    farmhand.reset();
}

QTreeView *tst_E2eMenuWalk::viewFor(const QString &where) const
{
    Console *console = fixture->console();
    auto firstVisible = [](auto views) -> QTreeView * {
        for (auto *view : views)
            if (view->isVisible() && view->model() && view->model()->rowCount() > 0)
                return view;
        return nullptr;
    };
    if (where == QLatin1String("queue"))
        return firstVisible(console->findChildren<JobView *>());
    if (where == QLatin1String("nodes"))
        return firstVisible(console->findChildren<HostView *>());
    if (where == QLatin1String("logs"))
        return firstVisible(console->findChildren<LogView *>());
    return nullptr;
}

void tst_E2eMenuWalk::openContextMenu(QTreeView *view, const QModelIndex &row)
{
    const QModelIndex index = row.isValid() ? row : view->model()->index(0, 0);
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    UserInput::click(view->viewport(), at);
    UserInput::click(view->viewport(), at, Qt::RightButton);
}

QString tst_E2eMenuWalk::selectedElsewhere(QTreeView *except) const
{
    QStringList selected;
    for (QTreeView *view : fixture->console()->findChildren<QTreeView *>()) {
        if (view == except || !view->selectionModel() || !view->isVisible()
            || !(qobject_cast<JobView *>(view) || qobject_cast<HostView *>(view)
                 || qobject_cast<LogView *>(view)))
            continue;
        for (const QModelIndex &index : view->selectionModel()->selectedRows())
            selected << QStringLiteral("%1/%2").arg(view->objectName(), index.data().toString());
    }
    selected.sort();
    return selected.join(QLatin1Char(','));
}

QString tst_E2eMenuWalk::panelsState() const
{
    QStringList panels;
    for (SubmissionView *panel : fixture->console()->findChildren<SubmissionView *>())
        if (panel->currentJob())
            panels << QStringLiteral("%1:%2").arg(panel->currentJob()->getTemplateID())
                          .arg(QString::fromUtf8(panel->currentJob()->getName()));
    return panels.join(QLatin1Char(','));
}

QList<QStringList> tst_E2eMenuWalk::contextMenuPaths(QTreeView *view)
{
    QList<QStringList> paths;
    QTimer collector;
    collector.setInterval(20);
    connect(&collector, &QTimer::timeout, this, [&]() {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !paths.isEmpty())
            return;
        collect(menu, {}, paths);
        QTimer::singleShot(0, menu, [menu]() { UserInput::key(menu, Qt::Key_Escape); });
    });
    collector.start();
    openContextMenu(view);
    E2eFixture::waitFor([&]() { return !paths.isEmpty() && !QApplication::activePopupWidget(); },
                        Timeout);
    return paths;
}

QList<tst_E2eMenuWalk::Step> tst_E2eMenuWalk::steps()
{
    QList<Step> all;
    Console *console = fixture->console();
    for (QMenu *menu : console->topMenus()) {
        QList<QStringList> paths;
        collect(menu, {plain(menu->title())}, paths);
        for (const QStringList &path : paths)
            all.append({QStringLiteral("menu bar"), path});
    }
    const auto toolBars = console->findChildren<QToolBar *>();
    for (QToolBar *bar : toolBars) {
        for (QAction *action : bar->actions()) {
            auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
            if (!button || !button->isVisible())
                continue;
            const QString name = plain(button->menu() ? button->toolTip() : action->text());
            if (button->menu()) {
                QList<QStringList> paths;
                collect(button->menu(), {name}, paths);
                for (const QStringList &path : paths)
                    all.append({QStringLiteral("toolbar"), path});
            } else {
                all.append({QStringLiteral("toolbar"), {name}});
            }
        }
    }
    for (const QString &where : {QStringLiteral("queue"), QStringLiteral("nodes"),
                                QStringLiteral("logs")}) {
        QTreeView *view = viewFor(where);
        if (!view) {
            all.append({where, {QStringLiteral("(no view with rows)")}});
            continue;
        }
        for (const QStringList &path : contextMenuPaths(view))
            all.append({where, path});
    }
    return all;
}

QString tst_E2eMenuWalk::docksState() const
{
    QStringList visible;
    for (QDockWidget *dock : fixture->console()->findChildren<QDockWidget *>())
        if (dock->isVisible())
            visible << dock->windowTitle();
    visible.sort();
    return visible.join(QLatin1Char(','));
}

int tst_E2eMenuWalk::shownRows(QTreeView *view, const QModelIndex &parent)
{
    QAbstractItemModel *model = view->model();
    const int rows = model->rowCount(parent);
    int shown = rows;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (view->isExpanded(index))
            shown += shownRows(view, index);
    }
    return shown;
}

QStringList tst_E2eMenuWalk::effectsOf(const Step &step)
{
    Console *console = fixture->console();
    QTreeView *target = viewFor(step.where);
    WindowWatcher watcher;
    struct Before
    {
        QString docks;
        int rows = 0;
        QString selected;
        QString panels;
    } before;
    auto start = [&](const QStringList &path) {
        dispatcherFrames.clear();
        farmhandFrames.clear();
        urls.urls.clear();
        before.docks = docksState();
        before.rows = target ? shownRows(target) : 0;
        before.selected = target ? selectedElsewhere(target) : QString();
        before.panels = panelsState();
        watcher.startAction(path);
    };
    auto seen = [&](bool done) {
        QStringList effects;
        for (const QString &window : watcher.seen())
            effects << QStringLiteral("window:") + window;
        QList<int> codes;
        for (const auto &frame : dispatcherFrames)
            if (!codes.contains(frame.first))
                codes << frame.first;
        for (int code : codes)
            effects << QStringLiteral("frame:%1").arg(code);
        codes.clear();
        for (int code : farmhandFrames)
            if (!codes.contains(code))
                codes << code;
        for (int code : codes)
            effects << QStringLiteral("farmhand:%1").arg(code);
        if (docksState() != before.docks)
            effects << QStringLiteral("view:%1").arg(docksState());
        if (target && selectedElsewhere(target) != before.selected)
            effects << QStringLiteral("selection:%1").arg(selectedElsewhere(target));
        if (panelsState() != before.panels)
            effects << QStringLiteral("panel:%1").arg(panelsState());
        if (target && shownRows(target) != before.rows)
            effects << QStringLiteral("rows:%1->%2").arg(before.rows).arg(shownRows(target));
        for (const QUrl &url : urls.urls)
            effects << QStringLiteral("url:") + url.toString();
        for (const QString &error : watcher.errors())
            effects << QStringLiteral("error:") + error;
        if (!done)
            effects << QStringLiteral("error:did not settle");
        return effects;
    };

    QStringList effects;
    if (step.where == QLatin1String("menu bar")) {
        QMenuBar *bar = console->consoleMenuBar()->menuBar();
        QMenu *top = nullptr;
        for (QMenu *menu : console->topMenus())
            if (plain(menu->title()) == step.path.first())
                top = menu;
        start(step.path.mid(1));
        UserInput::click(bar, bar->actionGeometry(top->menuAction()).center());
        effects = seen(watcher.finishAction(Timeout));
    } else if (step.where == QLatin1String("toolbar")) {
        QToolButton *button = nullptr;
        for (QToolBar *bar : console->findChildren<QToolBar *>())
            for (QAction *action : bar->actions())
                if (auto *candidate = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
                    if (plain(candidate->menu() ? candidate->toolTip() : action->text())
                        == step.path.first())
                        button = candidate;
        start(step.path.mid(1));
        UserInput::click(button);
        effects = seen(watcher.finishAction(Timeout));
    } else {
        if (!target)
            return {QStringLiteral("error:no view")};
        // The first shown row on which the item is enabled and does
        // something is the one used: what an item can do depends on the row.
        effects = QStringList{QStringLiteral("error:disabled on every row tried")};
        for (int row = 0; row < 40 && row < target->model()->rowCount(); ++row) {
            const QModelIndex index = target->model()->index(row, 0);
            // The row is selected first: what selecting it does (a panel
            // loading the job) is not the item's effect.
            target->scrollTo(index);
            UserInput::click(target->viewport(), target->visualRect(index).center());
            start(step.path);
            openContextMenu(target, index);
            const bool done = watcher.finishAction(Timeout);
            if (done && !watcher.errors().isEmpty()
                && watcher.errors().first().startsWith(QLatin1String("menu item disabled")))
                continue;
            effects = seen(done);
            effects.prepend(QStringLiteral("on row %1 '%2'").arg(row).arg(index.data().toString()));
            if (effects.size() > 1)
                break;
        }
    }
    if (UserInput::modalWindowUp())
        effects << QStringLiteral("error:a modal window is still up");
    if (!console->isOnline())
        effects << QStringLiteral("error:the link went down");
    return effects;
}

void tst_E2eMenuWalk::walk_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("effect");
    QHash<QString, QString> expected;
    for (const Expected &row : table())
        expected.insert(row.key, row.effect);
    QSet<QString> walked;
    for (const Step &step : steps()) {
        const QString key = step.key();
        walked.insert(key);
        QTest::newRow(qPrintable(key)) << step.where << step.path << expected.value(key);
    }
    for (const Expected &row : table())
        if (!walked.contains(row.key))
            QTest::newRow(qPrintable(row.key)) << QString() << QStringList() << row.effect;
}

void tst_E2eMenuWalk::walk()
{
    QFETCH(QString, where);
    QFETCH(QStringList, path);
    QFETCH(QString, effect);
    const bool discover = qEnvironmentVariableIntValue("ROVANE_WALK_DISCOVER") != 0;
    QVERIFY2(!where.isEmpty(), "in the table but in no menu");
    QVERIFY2(discover || !effect.isEmpty(), "no row in the table");

    const Step step{where, path};
    const QStringList effects = effectsOf(step);
    const QString seen = effects.join(QLatin1String(" | "));
    if (discover)
        qInfo("        {QStringLiteral(\"%s\"), QStringLiteral(\"%s\")},", qPrintable(step.key()),
              qPrintable(seen));
    if (effect.startsWith(QLatin1String("quiet"))) {
        // Runs without a trace this farm can show: what the row says why.
        QVERIFY2(seen.startsWith(QLatin1String("on row")) && !seen.contains(QLatin1Char('|')),
                 qPrintable(seen));
    } else if (effect.startsWith(QLatin1String("disabled"))) {
        // Greyed out on every row this farm has: what the row says why.
        QVERIFY2(seen == QLatin1String("error:disabled on every row tried"), qPrintable(seen));
    } else {
        QVERIFY2(!seen.contains(QLatin1String("error:")), qPrintable(seen));
        QVERIFY2(discover || seen.contains(effect),
                 qPrintable(QStringLiteral("expected %1, saw [%2]").arg(effect, seen)));
    }

    // Whatever happened, the main window still takes input.
    QMenuBar *bar = fixture->console()->consoleMenuBar()->menuBar();
    QMenu *file = fixture->console()->topMenus().first();
    UserInput::click(bar, bar->actionGeometry(file->menuAction()).center());
    QTRY_VERIFY2(file->isVisible(), "the menu bar takes no input after the action");
    UserInput::key(file, Qt::Key_Escape);
    QTRY_VERIFY(!file->isVisible());
}

ROVANE_TEST_MAIN(tst_E2eMenuWalk)
#include "tst_e2e_menuwalk.moc"
