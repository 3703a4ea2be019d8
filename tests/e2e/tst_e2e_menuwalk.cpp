// The menu walk: connected with every right, each action of the main
// window's menus and toolbar, and each entry of the queue, nodes and logs
// views' context menus on the row its table row names, is chosen with the
// mouse as a user chooses it. The table below names, for each, every effect it must show and
// nothing else may happen; an action with no row fails the walk, so a new
// action needs its row. The farm is set up so that the actions can act: a
// node renders a job and has its alarms raised, another is offline, that job
// was requeued and has an output folder here, a second queue view shows the
// archived jobs, and the submission panel does not follow the selection.
//
// The farmhand service and remote control of a Windows node are walked on
// that node's row too: its service control reaches a real Samba server
// bound to the node's address (skipped where none can run).
//
// ROVANE_WALK_DISCOVER=1 prints what every action did, as table rows (with
// -maxwarnings 0, or the output stops short).
#include "E2eFixture.h"
#include "InSight.h"
#include "ReadableTexts.h"
#include "SambaServer.h"
#include "TestProfile.h"
#include "UserInput.h"

#include <ConnectDialog.h>
#include <Console.h>
#include <ConsoleMenuBar.h>
#include <HostView.h>
#include <JobView.h>
#include <LogView.h>
#include <RovaneTexts.h>
#include <JobViewHolder.h>
#include <layouts/WorkspaceItem.h>
#include <SubmissionView.h>
#include <core/SortFilterTreeProxyModel.h>
#include <jobs/jobsProxyModel.h>
#include <submission/SubmissionViewHolder.h>
#include <jobs/job.h>
#include <nodecontrol/NodeMessageCodes.h>
#include <nodecontrol/hostSocket.h>
#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instanceAlarms.h>
#include <nodes/instancesBaseModel.h>
#include <reports/dlog.h>
#include <reports/logsBaseModel.h>
#include <rclientlib/RFarmConstants.h>
#include <rnet/DispatcherMessageCodes.h>
#include <rservice/ServiceQueries.h>
#include <SimDispatcherServer.h>
#include <SimFarmhandServer.h>
#include <link/DispatcherLink.h>

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QAbstractSpinBox>
#include <QTextEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSet>
#include <QSkinnedDialog.h>
#include <QStyle>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <type_traits>

namespace {

constexpr int Timeout = TestWaits::ConditionMs;
// Polls of the watcher's (20 ms each) a window is given to show its datum,
// ten seconds; in discovery, one second before what it shows is printed.
constexpr int DatumPolls = 500;
constexpr int DiscoverPolls = 50;

// An expected window's datum: "window:<class> '<title>' shows|selects "<datum>"".
const QRegularExpression &windowDatum()
{
    static const QRegularExpression datum(QStringLiteral("^(window:.*) (shows|selects) \"(.*)\"$"));
    return datum;
}
// Polls a dialog to be filled waits for the keyboard, five seconds.
constexpr int FocusPolls = 250;
// Where the Windows node's rows are walked: the nodes view, on that node.
const char WindowsNode[] = "Windows node";

// Where a step is walked: a menu, the toolbar, or a view's context menu.
const QStringList &placesWalked()
{
    static const QStringList places = {QStringLiteral("menu bar"), QStringLiteral("toolbar"),
                                       QStringLiteral("queue"), QStringLiteral("nodes"),
                                       QStringLiteral("logs"), QLatin1String(WindowsNode)};
    return places;
}

struct Expected
{
    QString key;    // where [row]: path
    QString effect; // every effect it shows, " | " between them
    // Why a box that reports a failure is this row's right effect.
    QString why = QString();

    // Where it is walked: one of placesWalked().
    QString place() const
    {
        const QString head = key.left(key.indexOf(QLatin1String(": ")));
        for (const QString &place : placesWalked())
            if (head == place || head.startsWith(place + QLatin1Char(' ')))
                return place;
        return QString();
    }
    // The row a context menu is opened on, named after its view: a job or
    // node by its name, a log entry by its event ("event 12"), followed by
    // " in <view>" when another view before it shows the same row.
    QString on() const
    {
        const QString head = key.left(key.indexOf(QLatin1String(": ")));
        const QString where = place();
        return head.size() > where.size() ? head.mid(where.size() + 1) : QString();
    }
    // The key without the row: the step it is walked by.
    QString stepKey() const
    {
        const QString row = on();
        if (row.isEmpty())
            return key;
        QString stripped = key;
        return stripped.remove(key.indexOf(QLatin1String(": ")) - row.size() - 1, row.size() + 1);
    }
};

// Where, the row of a view it is chosen on (an item disabled there fails
// it), the path to the item, and every effect it must show, in any order:
//   "window:<object name> '<title>'"  a window opened and closed again (the
//                                     class stands in for a missing name),
//                                     then " shows \"<datum>\"": one datum it
//                                     exists to show (a field's or a cell's
//                                     whole text, a graph's curve with
//                                     samples, or part of a label or text),
//                                     or " selects \"<cell>\"": a row of its
//                                     list it selects
//   "box:<kind> '<title>' \"<text>\""  a message box: question, information,
//                                     warning or critical; the text may stop
//                                     after its first words. A warning or
//                                     critical box reports a failure: its row
//                                     says why that is the right effect.
//   "frame:<code> <payload>"          a request that reached the dispatcher,
//   "farmhand:<code> <payload>"       or the node: the code by its name in
//                                     MessageCode or NodeMessageCode, each
//                                     payload line ended by ';' (cut after
//                                     200), three payloads of a code at most
//   "rows:+N" / "rows:-N"             more or fewer rows shown in the view
//   "selection:<view> <ids>"          what another view, named by its dock,
//                                     selects now ("none")
//   "panel:<dock> <template>:<name>"  what a submission panel holds now
//   "alarm:<kind> accepted <id>"      an alarm the user accepted
//   "launched:[<argument>]..."        the remote control program started
//   "service:<address> <state>"       the state a host's service shows now
//   "smbd:<service> <state>"          the state of the Samba server's service
//                                     that stands for the Windows node's
//   "view:<docks>", "url:<link>"      the docks shown now, a link opened
// Heartbeats and the wait dialog are no effects. An input box adds its
// prompt and the value it offers. An expected effect
// that ends with "..." is the beginning of the one seen.
// In the expected effects {job}, {jobname} and {template} stand for the
// selected queue row's job and {renderers} for the instances that render it,
// {node} and {host} for the selected nodes row's instances and address,
// {logjob}, {lognode} and {logchunk} for the selected log entry's job,
// instance and chunk, {tmp} for the walk's own folder, {today} for the
// date and {title} for the program's title.
// "disabled: why" marks an item greyed out on every row of this farm; such
// a row names none.
const QList<Expected> &table()
{
    static const QList<Expected> rows = {
        {QStringLiteral("menu bar: File > Disconnect"),
         QStringLiteral("box:question '{title}' \"You are currently connected to a Dispatcher service. Are you sure you want to disconnect ?\"")},
        {QStringLiteral("menu bar: File > Preferences"),
         QStringLiteral("window:preferencesDialog 'Console Preferences' shows \"https://www.halvardforge.com/wiki850\"")},
        {QStringLiteral("menu bar: File > Import"),
         QStringLiteral("window:QFileDialog 'Save Queue Snapshot'")},
        {QStringLiteral("menu bar: File > Export"),
         QStringLiteral("window:QFileDialog 'Save Queue Snapshot' | frame:SqlSnapshotExportRequest")},
        {QStringLiteral("menu bar: File > Quit"),
         QStringLiteral("box:warning '{title}' \"Are you sure you really want to exit?\""),
         QStringLiteral("the question whether to quit carries the warning icon")},
        {QStringLiteral("menu bar: Management > Configure > Configure Dispatcher"),
         QStringLiteral("window:DispatcherPreferencesDialog 'Dispatcher Preferences' shows \"16\" | frame:DispatcherConfigRequest")},
        {QStringLiteral("menu bar: Management > Configure > Configure Repositories"),
         QStringLiteral("window:ConfigurePaths 'Repositories' shows \"P:\\projects\" | frame:RepositoriesRequest | frame:RepositoriesAck")},
        {QStringLiteral("menu bar: Management > Configure > Configure Accounts"),
         QStringLiteral("window:ConfigureUsers 'Dispatcher accounts' shows \"admin\" | frame:AccountsConfigRequest | frame:AccountsRequest | frame:UsersAck | frame:GroupsRequest | frame:GroupsAck")},
        {QStringLiteral("menu bar: Management > Configure > Configure Pools"),
         QStringLiteral("window:ConfigurePools 'Dispatcher Pools' shows \"pool_1\"")},
        {QStringLiteral("menu bar: Management > Configure > Configure Mails"),
         QStringLiteral("window:ConfigureMails 'Mailing lists' shows \"supervisors\" | frame:MailingListsRequest | frame:MailingListsAck")},
        {QStringLiteral("menu bar: Management > Configure > Edit templates"),
         QStringLiteral("window:templateseditor 'Templates editor' shows \"Shell script 1 (1)\"")},
        {QStringLiteral("menu bar: Management > Change Engine status"),
         QStringLiteral("box:information '{title}' \"The Dispatcher service's selection engine has been stopped: it hands out no work.\" | frame:SetEngineStatus")},
        {QStringLiteral("menu bar: Management > Soft-restart Dispatcher"),
         QStringLiteral("box:question '{title}' \"Are you sure you want to soft-restart the Dispatcher service ? Your connection will be terminated...\"")},
        {QStringLiteral("menu bar: Actions > Change password"),
         QStringLiteral("window:changePasswordDialog 'Change password'")},
        {QStringLiteral("menu bar: Actions > Register host(s)"),
         QStringLiteral("window:registerHostsDialog 'Register host(s)'")},
        {QStringLiteral("menu bar: Actions > Scan for hosts"),
         QStringLiteral("box:question '{title}' \"You're going to start the automatic scan for new hosts on the Dispatcher. Only hosts being in the same subnet of the Dispatcher service will be discovered. Do you want to continue ?\"")},
        {QStringLiteral("menu bar: View > Resync view > Jobs views"),
         QStringLiteral("frame:JobsRequest | frame:JobsAck | selection:Queue view none")},
        {QStringLiteral("menu bar: View > Resync view > Instances views"),
         QStringLiteral("frame:HostsRequest | frame:HostsAck | selection:Instances view none")},
        {QStringLiteral("menu bar: View > Resync view > Logs views"),
         QStringLiteral("frame:LogsRequest | frame:LogsAck | selection:Logs view none")},
        {QStringLiteral("menu bar: View > Resync view > Pools"),
         QStringLiteral("frame:PoolsRequest | frame:PoolsAck")},
        {QStringLiteral("menu bar: View > Create new view > Jobs view"),
         QStringLiteral("window:BuiltInViewID5 'Queue view (5)' shows \"job_0010\"")},
        {QStringLiteral("menu bar: View > Create new view > Instances view"),
         QStringLiteral("window:BuiltInViewID6 'Instances view (6)' shows \"render0_0\"")},
        {QStringLiteral("menu bar: View > Create new view > Logs view"),
         QStringLiteral("window:BuiltInViewID7 'Logs view (7)' shows \"Event 40 of job 39\"")},
        {QStringLiteral("menu bar: View > Create new view > Submission panel"),
         QStringLiteral("window:BuiltInViewID8 'Submission panel (8)' shows \"Shell script 1\" | panel:Submission panel (8) 1:Untitled")},
        {QStringLiteral("menu bar: View > Dispatcher remote logs"),
         QStringLiteral("window:logsInspector 'Remote logs of Dispatcher service' shows \"dispatcher_{today}.log\" | frame:DispatcherLogList 0; | frame:DispatcherLogList 3;")},
        {QStringLiteral("menu bar: View > Statistics view"),
         QStringLiteral("window:StatisticsView 'Statistics view' shows \"Registered instances\"")},
        {QStringLiteral("menu bar: View > History view"),
         QStringLiteral("window:HistoryBrowser 'History browser' shows \"357\" | frame:HistoryStatusRequest")},
        {QStringLiteral("menu bar: View > Scripts editor"),
         QStringLiteral("window:pythonConsole 'Script editor' shows \"Console\" | box:question '{title}' \"Do you want to clear the console history ?\" | frame:RemotePythonOutput 1; | frame:RemotePythonOutput 0;")},
        {QStringLiteral("menu bar: Help > Help"),
         QStringLiteral("url:https://www.halvardforge.com/wiki850")},
        {QStringLiteral("menu bar: Help > Halvard Forge site"),
         QStringLiteral("url:https://www.halvardforge.com/")},
        {QStringLiteral("menu bar: Help > Check for a newer release"),
         QStringLiteral("box:critical '{title}' \"Cannot connect to Halvard Forge site to check updates. Connection attempt returned the following error: Connection refused\""),
         QStringLiteral("the release check meets a closed port on loopback: no test reaches the web")},
        {QStringLiteral("menu bar: Help > About"),
         QStringLiteral("window:aboutdialogClass 'aboutdialog'")},
        {QStringLiteral("toolbar: Disconnect"),
         QStringLiteral("box:question '{title}' \"You are currently connected to a Dispatcher service. Are you sure you want to disconnect ?\"")},
        {QStringLiteral("toolbar: Preferences"),
         QStringLiteral("window:preferencesDialog 'Console Preferences' shows \"https://www.halvardforge.com/wiki850\"")},
        {QStringLiteral("toolbar: Import"),
         QStringLiteral("window:QFileDialog 'Save Queue Snapshot'")},
        {QStringLiteral("toolbar: Export"),
         QStringLiteral("window:QFileDialog 'Save Queue Snapshot' | frame:SqlSnapshotExportRequest")},
        {QStringLiteral("toolbar: Configure > Configure Dispatcher"),
         QStringLiteral("window:DispatcherPreferencesDialog 'Dispatcher Preferences' shows \"16\" | frame:DispatcherConfigRequest")},
        {QStringLiteral("toolbar: Configure > Configure Repositories"),
         QStringLiteral("window:ConfigurePaths 'Repositories' shows \"P:\\projects\"")},
        {QStringLiteral("toolbar: Configure > Configure Accounts"),
         QStringLiteral("window:ConfigureUsers 'Dispatcher accounts' shows \"admin\" | frame:AccountsConfigRequest | frame:AccountsRequest | frame:UsersAck | frame:GroupsRequest | frame:GroupsAck")},
        {QStringLiteral("toolbar: Configure > Configure Pools"),
         QStringLiteral("window:ConfigurePools 'Dispatcher Pools' shows \"pool_1\"")},
        {QStringLiteral("toolbar: Configure > Configure Mails"),
         QStringLiteral("window:ConfigureMails 'Mailing lists' shows \"supervisors\" | frame:MailingListsRequest | frame:MailingListsAck")},
        {QStringLiteral("toolbar: Configure > Edit templates"),
         QStringLiteral("window:templateseditor 'Templates editor' shows \"Shell script 1 (1)\"")},
        {QStringLiteral("toolbar: Resync view > Jobs views"),
         QStringLiteral("frame:JobsRequest | frame:JobsAck")},
        {QStringLiteral("toolbar: Resync view > Instances views"),
         QStringLiteral("frame:HostsRequest | frame:HostsAck")},
        {QStringLiteral("toolbar: Resync view > Logs views"),
         QStringLiteral("frame:LogsRequest | frame:LogsAck")},
        {QStringLiteral("toolbar: Resync view > Pools"),
         QStringLiteral("frame:PoolsRequest | frame:PoolsAck")},
        {QStringLiteral("toolbar: Create new view > Jobs view"),
         QStringLiteral("window:BuiltInViewID9 'Queue view (9)' shows \"job_0010\"")},
        {QStringLiteral("toolbar: Create new view > Instances view"),
         QStringLiteral("window:BuiltInViewID10 'Instances view (10)' shows \"render0_0\"")},
        {QStringLiteral("toolbar: Create new view > Logs view"),
         QStringLiteral("window:BuiltInViewID11 'Logs view (11)' shows \"Event 40 of job 39\"")},
        {QStringLiteral("toolbar: Create new view > Submission panel"),
         QStringLiteral("window:BuiltInViewID12 'Submission panel (12)' shows \"Shell script 1\" | panel:Submission panel (12) 1:Untitled")},
        {QStringLiteral("toolbar: Dispatcher remote logs"),
         QStringLiteral("window:logsInspector 'Remote logs of Dispatcher service' shows \"dispatcher_{today}.log\" | frame:DispatcherLogList 0; | frame:DispatcherLogList 3;")},
        {QStringLiteral("toolbar: Statistics view"),
         QStringLiteral("window:StatisticsView 'Statistics view' shows \"Registered instances\"")},
        {QStringLiteral("toolbar: History view"),
         QStringLiteral("window:HistoryBrowser 'History browser' shows \"357\" | frame:HistoryStatusRequest")},
        {QStringLiteral("toolbar: Help"),
         QStringLiteral("url:https://www.halvardforge.com/wiki850")},
        {QStringLiteral("queue folder_1: Expand all  "),
         QStringLiteral("rows:+40")},
        {QStringLiteral("queue folder_1: Collapse all  "),
         QStringLiteral("rows:-40")},
        {QStringLiteral("queue folder_1: Expand branch "),
         QStringLiteral("rows:+4")},
        {QStringLiteral("queue folder_1: Collapse branch  "),
         QStringLiteral("rows:-4")},
        {QStringLiteral("queue folder_1: Move item(s) to root"),
         QStringLiteral("frame:MoveJobsToFolder -1;{job},;")},
        {QStringLiteral("queue folder_1: Move item(s)  "),
         QStringLiteral("window:JobFolderView 'Folder selection' shows \"folder_2\"")},
        {QStringLiteral("queue job_0010: Job settings > Time actions > Starts"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"When:\"")},
        {QStringLiteral("queue job_0010: Job settings > Time actions > Pause"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"When:\"")},
        {QStringLiteral("queue job_0010: Job settings > Time actions > Resume"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"When:\"")},
        {QStringLiteral("queue folder_1: Job settings > Rename  "),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Item's name:\" = \"{jobname}\"")},
        {QStringLiteral("queue folder_1: Job settings > Set project"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Job's project:\" = \"\"")},
        {QStringLiteral("queue folder_1: Job settings > Set department"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Job's department:\" = \"\"")},
        {QStringLiteral("queue folder_1: Job settings > Set priority  "),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Job's priority:\" = \"38\"")},
        {QStringLiteral("queue folder_1: Job settings > Set maximum instances  "),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Maximum instances:\" = \"0\"")},
        {QStringLiteral("queue folder_1: Job settings > Set dependencies ID  "),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Job's dependencies IDs:\" = \"\"")},
        {QStringLiteral("queue folder_1: Job settings > Change depend mode > Successes"),
         QStringLiteral("frame:JobDependencyMode {job};0;")},
        {QStringLiteral("queue folder_1: Job settings > Change depend mode > Warnings"),
         QStringLiteral("frame:JobDependencyMode {job};1;")},
        {QStringLiteral("queue folder_1: Job settings > Change depend mode > Errors"),
         QStringLiteral("frame:JobDependencyMode {job};2;")},
        {QStringLiteral("queue folder_1: Job settings > Set pool(s)"),
         QStringLiteral("window:selectPool 'Select pool'")},
        {QStringLiteral("queue folder_1: Job settings > Set excluded pool(s)"),
         QStringLiteral("window:selectPool 'Select pool'")},
        {QStringLiteral("queue folder_1: Job settings > Set owner"),
         QStringLiteral("window:userSelector 'Select job's owner:' shows \"admin\"")},
        {QStringLiteral("queue folder_1: Job settings > Set notes  "),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Job's notes:\" = \"\"")},
        {QStringLiteral("queue job_0010: Job settings > Set environment"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Job's environment:\" = \"\"")},
        {QStringLiteral("queue job_0010: Job settings > Set exit codes error check"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Exit codes error check mode:\" shows \"Default\"")},
        {QStringLiteral("queue job_0010: Job settings > Set logs error check"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Logs error check mode:\" shows \"Default\"")},
        {QStringLiteral("queue job_0010: Job settings > Set frames check options"),
         QStringLiteral("window:JobViewFramesCheckOptions 'Set frames checking options' shows \"None\"")},
        {QStringLiteral("queue job_0010: Job settings > Set frames path mask"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Frames mask path:\" = \"\"")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Minimum Logical units"),
         QStringLiteral("window:overridesinputdialog 'Job's override'")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Minimum cores"),
         QStringLiteral("window:overridesinputdialog 'Job's override'")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Minimum physical units"),
         QStringLiteral("window:overridesinputdialog 'Job's override'")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Minimum cores speed"),
         QStringLiteral("window:overridesinputdialog 'Job's override'")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Minimum ram amount"),
         QStringLiteral("window:overridesinputdialog 'Job's override'")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Minimum disk space"),
         QStringLiteral("window:overridesinputdialog 'Job's override'")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Process valid exit codes"),
         QStringLiteral("window:overridesinputdialog 'Job's override'")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Process warning exit codes"),
         QStringLiteral("window:overridesinputdialog 'Job's override'")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Process error exit codes"),
         QStringLiteral("window:overridesinputdialog 'Job's override'")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Process valid log texts"),
         QStringLiteral("window:overridesinputdialog 'Job's override'")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Process warning log texts"),
         QStringLiteral("window:overridesinputdialog 'Job's override'")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Process error log texts"),
         QStringLiteral("window:overridesinputdialog 'Job's override'")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Chunks timeout"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Chunks timeout:\" = \"0\"")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Chunks maximum requeue"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Chunks maximum requeue:\" = \"0\"")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Mail address"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Mail address\" = \"\"")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Job notifications"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Job notifications:\" shows \"Disabled\"")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Chunks notifications"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Chunks notifications:\" shows \"Disabled\"")},
        {QStringLiteral("queue job_0010: Job settings > Inspect attributes"),
         QStringLiteral("window:inspectjob 'inspectjob' shows \"{tmp}\"")},
        {QStringLiteral("queue job_0010: Job settings > Set template"),
         QStringLiteral("window:selecttemplate 'Select engine' shows \"Shell script 1 (1)\"")},
        {QStringLiteral("queue folder_1: Pause  "),
         QStringLiteral("frame:JobPause {job};")},
        {QStringLiteral("queue folder_1: Resume  "),
         QStringLiteral("frame:JobResume {job};")},
        {QStringLiteral("queue job_0010: Reinit  "),
         QStringLiteral("box:question '{title}' \"Are you sure you want to reinit the selected job(s) ?\"")},
        {QStringLiteral("queue job_0010: Nodes working on > Kill and pause  "),
         QStringLiteral("frame:JobKillAndPause {job};")},
        {QStringLiteral("queue job_0010: Nodes working on > Kill and redo  "),
         QStringLiteral("frame:JobKillAndRedo {job};")},
        {QStringLiteral("queue job_0010: Nodes working on > Kill and go"),
         QStringLiteral("frame:JobKillAndGoOn {job};")},
        {QStringLiteral("queue job_0010: Nodes working on > Select into view > Instances view"),
         QStringLiteral("selection:Instances view {renderers}")},
        {QStringLiteral("queue job_0010: Open output folder  "),
         QStringLiteral("url:file://{tmp}")},
        {QStringLiteral("queue job_0010: Chunks detail  "),
         QStringLiteral("window:chunksView 'Chunks detail - Job {jobname} ({job})' shows \"Submitted\" | frame:ChunksRequest {job}; | frame:ChunksAck {job};0; | frame:ChunksAck {job};1;")},
        {QStringLiteral("queue job_0031: Manual frame check"),
         QStringLiteral("window:framesCheckWindow 'Frames check for job job_0031(31)'")},
        {QStringLiteral("queue job_0010: Inspect drive mappings  "),
         QStringLiteral("box:information 'Job's embedded drives mappings' \"Job doesn't contain embedded drives data\"")},
        {QStringLiteral("queue folder_1: Lock  "),
         QStringLiteral("frame:JobLock {job};")},
        {QStringLiteral("queue folder_1: Unlock  "),
         QStringLiteral("frame:JobUnlock {job};")},
        {QStringLiteral("queue job_0057: Archive"),
         QStringLiteral("frame:JobArchive {job}; | rows:-1")},
        {QStringLiteral("queue job_0057 in Queue view (4): Unarchive"),
         QStringLiteral("frame:JobUnarchive {job}; | rows:-1")},
        {QStringLiteral("queue folder_1: Delete  "),
         QStringLiteral("box:question '{title}' \"Are you sure you want to delete the selected job(s) permanently ?\"")},
        {QStringLiteral("queue job_0010: Delete requeued jobs"),
         QStringLiteral("box:question '{title}' \"Are you sure you want to delete the selected requeued job(s) permanently ?\"")},
        {QStringLiteral("queue job_0016: Send job to > Submission panel"),
         QStringLiteral("panel:Submission panel {template}:{jobname}")},
        {QStringLiteral("nodes render0_0: Refresh"),
         QStringLiteral("frame:InstanceRefresh {node};")},
        {QStringLiteral("nodes render0_1: Pause"),
         QStringLiteral("frame:InstancePause {node};")},
        {QStringLiteral("nodes render0_0: Resume"),
         QStringLiteral("frame:InstanceResume {node};")},
        {QStringLiteral("nodes render2_0: Kill and Go On  "),
         QStringLiteral("frame:InstanceKillAndGoOn {node};")},
        {QStringLiteral("nodes render2_0: Kill and Redo  "),
         QStringLiteral("frame:InstanceKillAndRedo {node};")},
        {QStringLiteral("nodes render2_0: Kill and Pause  "),
         QStringLiteral("frame:InstanceKillAndPause {node};")},
        {QStringLiteral("nodes render0_0: Process priority > Idle  "),
         QStringLiteral("frame:InstanceProcessPriority {node},;1;")},
        {QStringLiteral("nodes render0_0: Process priority > Normal  "),
         QStringLiteral("frame:InstanceProcessPriority {node},;2;")},
        {QStringLiteral("nodes render0_0: Process priority > High  "),
         QStringLiteral("frame:InstanceProcessPriority {node},;3;")},
        {QStringLiteral("nodes render0_0: Process priority > Realtime  "),
         QStringLiteral("frame:InstanceProcessPriority {node},;4;")},
        {QStringLiteral("nodes render0_1: Set notes  "),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Instance's notes:\" = \"\"")},
        {QStringLiteral("nodes render0_0: Realtime log streaming > Enable and Open view  "),
         QStringLiteral("window:rtlogView 'Realtime log streaming from instance render0_0 ({host})' shows \"Idle at\" | frame:InstanceRealtimeLogOn {node},;")},
        {QStringLiteral("nodes render1_0: Realtime log streaming > Enable  "),
         QStringLiteral("frame:InstanceRealtimeLogOn {node},;")},
        {QStringLiteral("nodes render0_0: Realtime log streaming > Disable  "),
         QStringLiteral("frame:InstanceRealtimeLogOff {node},;")},
        {QStringLiteral("nodes render1_0: Realtime log streaming > Open View  "),
         QStringLiteral("window:rtlogView 'Realtime log streaming from instance render1_0 ({host})'")},
        {QStringLiteral("nodes render0_1: Workstation logs  "),
         QStringLiteral("window:logsInspector 'Remote logs of host render0({host})' shows \"(8)orbit_shot0.v3\" | farmhand:ProcessLogList 0;")},
        // The menu offers only alarms the node raises: none for the offline
        // node, and a processor alarm only for a working one.
        {QStringLiteral("nodes: Alarms > Accept Cpus alarm"),
         QStringLiteral("disabled: Kill and Pause, walked before, paused the one node that rendered")},
        {QStringLiteral("nodes render2_0: Alarms > Accept Ram alarm"),
         QStringLiteral("alarm:Ram accepted {node}")},
        {QStringLiteral("nodes render2_0: Alarms > Accept Disks alarm"),
         QStringLiteral("alarm:Disk accepted {node}")},
        {QStringLiteral("nodes render2_0: Purge templates exclusion list > All  "),
         QStringLiteral("frame:PurgeTemplates -1;{node},;")},
        {QStringLiteral("nodes render2_0: Purge jobs exclusion list > All  "),
         QStringLiteral("frame:PurgeJobsOnInstances -1;{node},;")},
        {QStringLiteral("nodes render0_0: Supported templates  "),
         QStringLiteral("window:supportedTemplatesDialog 'Supported templates on node render0({host})' shows \"Shell script 1 (1)\"")},
        {QStringLiteral("nodes render0_0: Soft restart  "),
         QStringLiteral("box:question '{title}' \"Are you sure you want to soft-restart the selected instances ?\"")},
        {QStringLiteral("nodes render0_1: Configuration > Configure  "),
         QStringLiteral("window:clientPreferencesDialog 'Settings for host render0({host})' shows \"0xff\" | farmhand:Settings")},
        {QStringLiteral("nodes render0_1: Configuration > Add to pool > pool_1"),
         QStringLiteral("frame:PoolsBegin | frame:PoolsItem 1;pool_1;1;1;0;0;;;4;render0_0;{host};render1_0;127.0.1.2;render2_1;127.0.1.3;render0_1;{host};0 | frame:PoolsItem 2;pool_2;2;1;0;0;;;2;render0_1;{host};render2_0;127.0.1.3;0 | frame:PoolsEnd")},
        {QStringLiteral("nodes render0_1: Configuration > Remove from pool > pool_2"),
         QStringLiteral("frame:PoolsBegin | frame:PoolsItem 1;pool_1;1;1;0;0;;;4;render0_0;{host};render1_0;127.0.1.2;render2_1;127.0.1.3;render0_1;{host};0 | frame:PoolsItem 2;pool_2;2;1;0;0;;;1;render2_0;127.0.1.3;0 | frame:PoolsEnd")},
        {QStringLiteral("nodes: Configuration > Inspect clipboard > Windows  "),
         QStringLiteral("disabled: the clipboard fills by Copy configuration, walked after it")},
        {QStringLiteral("nodes: Configuration > Inspect clipboard > Mac  "),
         QStringLiteral("disabled: the clipboard fills by Copy configuration, walked after it")},
        {QStringLiteral("nodes: Configuration > Inspect clipboard > Linux  "),
         QStringLiteral("disabled: the clipboard fills by Copy configuration, walked after it")},
        {QStringLiteral("nodes render0_1: Configuration > Copy configuration  "),
         QStringLiteral("farmhand:Settings")},
        {QStringLiteral("nodes render0_1: Configuration > Paste configuration  "),
         QStringLiteral("farmhand:SettingsRecord 2;20;/var/log/rovane/processes;127.0.0.1;9781;...")},
        {QStringLiteral("nodes: Configuration > Apply preset > No presets"),
         QStringLiteral("disabled: the entry that says there is no preset")},
        {QStringLiteral("nodes render0_1: Configuration > Create preset from current config"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Preset name:\" = \"New preset\" | farmhand:Settings")},
        {QStringLiteral("nodes render0_1: Configuration > Manage presets"),
         QStringLiteral("window:manageConfigPresets 'Configuration presets'")},
        {QStringLiteral("nodes: Service > Start  "),
         QStringLiteral("disabled: the service state is unknown until a query over the remote shell answers")},
        {QStringLiteral("nodes: Service > Stop  "),
         QStringLiteral("disabled: the service state is unknown until a query over the remote shell answers")},
        {QStringLiteral("nodes: Service > Restart  "),
         QStringLiteral("disabled: the service state is unknown until a query over the remote shell answers")},
        {QStringLiteral("nodes render0_1: Service > Query  "),
         QStringLiteral("box:critical '{title}' \"Error querying service on render0({host}). Cannot start /nonexistent/remote-shell: execvp: No such file or directory\""),
         QStringLiteral("the remote shell is a program that is not there, so the query fails at once, within the row")},
        {QStringLiteral("nodes render0_1: System events > Restart  "),
         QStringLiteral("box:question '{title}' \"Are you sure you want to send a restart event to the selected host(s) ?\"")},
        {QStringLiteral("nodes render0_1: System events > Shutdown  "),
         QStringLiteral("box:question '{title}' \"Are you sure you want to send a shutdown event to the selected host(s) ?\"")},
        {QStringLiteral("nodes render0_1: System events > Suspend  "),
         QStringLiteral("box:question '{title}' \"Are you sure you want to put to sleep the selected host(s) ?\"")},
        {QStringLiteral("nodes render0_1: System events > Hibernate  "),
         QStringLiteral("box:question '{title}' \"Are you sure you want to hibernate the selected host(s) ?\"")},
        {QStringLiteral("nodes render0_1: System events > Force logout  "),
         QStringLiteral("box:question '{title}' \"Are you sure you want to force a logout on the selected host(s) ?\"")},
        {QStringLiteral("nodes render0_1: System events > Wake up  "),
         QStringLiteral("box:question '{title}' \"Are you sure you want to send a Wakeup event to the selected host(s) ?\"")},
        {QStringLiteral("nodes render0_1: Remote Control  "),
         QStringLiteral("launched:[-e][ssh][-l][root][{host}]")},
        {QStringLiteral("nodes render0_1: Details"),
         QStringLiteral("window:InstanceDetails 'Details of instance render0_1' shows \"Ryzen 9\"")},
        {QStringLiteral("nodes render0_1: Remove  "),
         QStringLiteral("box:question '{title}' \"Are you sure you want to remove the registered hosts from the Dispatcher permanently ?\"")},
        {QStringLiteral("logs event 40: Select job in view > Queue view"),
         QStringLiteral("selection:Queue view {logjob} | panel:Submission panel (12) 2:job_0039 | panel:Submission panel (8) 2:job_0039")},
        {QStringLiteral("logs event 35: Select job in view > Queue view (4)"),
         QStringLiteral("selection:Queue view (4) {logjob}")},
        {QStringLiteral("logs event 40: Select instance in view > Instances view"),
         QStringLiteral("selection:Instances view {lognode}")},
        {QStringLiteral("logs event 39: Select chunk"),
         QStringLiteral("window:chunksView 'Chunks detail - Job job_0047 ({logjob})' selects \"{logchunk}\" | frame:ChunksRequest {logjob}; | frame:ChunksAck {logjob};0; | frame:ChunksAck {logjob};1; | frame:ChunksAck {logjob};2;")},
        {QStringLiteral("logs event 39: Open chunk's log"),
         QStringLiteral("box:critical '{title}' \"Cannot track log file source. Client unavailable or invalid chunk's data!\" | window:chunksView 'Chunks detail - Job job_0047 ({logjob})' selects \"{logchunk}\""),
         QStringLiteral("the chunk selected was rendered by no instance the console can reach, so its log has no source")},
        {QStringLiteral("logs event 41: Details"),
         QStringLiteral("window:LogDetails 'Log's details' shows \"Selection engine stopped\"")},
        {QStringLiteral("Windows node render1_0: Service > Query  "),
         QStringLiteral("service:{host} running")},
        {QStringLiteral("Windows node render1_0: Service > Stop  "),
         QStringLiteral("window:servicestatus 'Service Control' shows \"Stopping service on render1({host})\" | service:{host} stopped | smbd:Spooler stopped")},
        {QStringLiteral("Windows node render1_0: Service > Start  "),
         QStringLiteral("window:servicestatus 'Service Control' shows \"Starting service on render1({host})\" | service:{host} running | smbd:Spooler running")},
        {QStringLiteral("Windows node render1_0: Remote Control  "),
         QStringLiteral("launched:[/v:{host}]")},
    };
    return rows;
}

// The second pass: a dialog that sends something on OK, filled with a
// changed value and confirmed as a user does. Where and the path as above;
// then how the dialog is filled, steps between " | ", each in the window in
// front once it holds the keyboard (a box or dialog a button opens is in
// front for the steps that follow, until it closes):
//   "type:<text>"    clicks into its first field and types over it
//   "type <field>:<text>"  the same in the field of that object name
//   "check"          clicks its first check box
//   "choose:<item>"  chooses an item of its first combo box from the list
//   "select:<cell>"  clicks the row of its first list that shows the cell
//   "press:<button>" presses the button
// and every effect, as above, the frames with the changed value. A box that
// comes up once every step is taken is answered with Escape.
struct OkExpected
{
    QString key;
    QString fill;
    QString effect;
};

const QList<OkExpected> &okTable()
{
    static const QList<OkExpected> rows = {
        {QStringLiteral("queue job_0010: Job settings > Time actions > Starts"),
         QStringLiteral("check | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"When:\" | frame:JobStartOn {job};...")},
        {QStringLiteral("queue job_0010: Job settings > Time actions > Pause"),
         QStringLiteral("check | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"When:\" | frame:JobPauseOn {job};...")},
        {QStringLiteral("queue job_0010: Job settings > Time actions > Resume"),
         QStringLiteral("check | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"When:\" | frame:JobResumeOn {job};...")},
        {QStringLiteral("queue folder_1: Job settings > Set project"),
         QStringLiteral("type:orbit | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Job's project:\" = \"\" | frame:JobProject {job};orbit;")},
        {QStringLiteral("queue folder_1: Job settings > Set department"),
         QStringLiteral("type:lighting | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Job's department:\" = \"\" | frame:JobDepartment {job};lighting;")},
        {QStringLiteral("queue folder_1: Job settings > Set priority  "),
         QStringLiteral("type:39 | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Job's priority:\" = \"38\" | frame:JobPriority {job};39;")},
        {QStringLiteral("queue folder_1: Job settings > Set maximum instances  "),
         QStringLiteral("type:3 | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Maximum instances:\" = \"0\" | frame:JobMaximumNodes {job};3;")},
        {QStringLiteral("queue folder_1: Job settings > Set dependencies ID  "),
         QStringLiteral("type:16 | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Job's dependencies IDs:\" = \"\" | frame:JobDependencies {job};16;")},
        {QStringLiteral("queue folder_1: Job settings > Set notes  "),
         QStringLiteral("type:check the lights | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Job's notes:\" = \"\" | frame:JobNotes {job};check the lights;")},
        {QStringLiteral("queue folder_1: Job settings > Set pool(s)"),
         QStringLiteral("type:pool_1 | press:OK"),
         QStringLiteral("window:selectPool 'Select pool' | frame:JobPools pool_1;{job};")},
        {QStringLiteral("queue folder_1: Job settings > Set excluded pool(s)"),
         QStringLiteral("type:pool_2 | press:OK"),
         QStringLiteral("window:selectPool 'Select pool' | frame:JobExcludedPools pool_2;{job};")},
        {QStringLiteral("queue job_0010: Job settings > Set environment"),
         QStringLiteral("type:LANG=C | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Job's environment:\" = \"\" | frame:JobEnvironment {job};LANG=C;")},
        {QStringLiteral("queue job_0010: Job settings > Set exit codes error check"),
         QStringLiteral("choose:Skip warnings | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Exit codes error check mode:\" | frame:JobExitCodesCheck {job};1;")},
        {QStringLiteral("queue job_0010: Job settings > Set logs error check"),
         QStringLiteral("choose:Skip errors | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Logs error check mode:\" | frame:JobLogsCheck {job};2;")},
        {QStringLiteral("queue job_0010: Job settings > Set frames check options"),
         QStringLiteral("choose:Scene | press:Ok"),
         QStringLiteral("window:JobViewFramesCheckOptions 'Set frames checking options' | frame:JobMissingFramesCheck {job};1;0;0;0;0;")},
        {QStringLiteral("queue job_0010: Job settings > Set frames path mask"),
         QStringLiteral("check | type:/renders/frame_####.exr | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Frames mask path:\" = \"\" | frame:JobFramesPrefixPath {job};/renders/frame_####.exr;1;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Minimum Logical units"),
         QStringLiteral("type:2 | press:OK"),
         QStringLiteral("window:overridesinputdialog 'Job's override' | frame:JobMinimumLogicalUnits {job};0;2;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Minimum cores"),
         QStringLiteral("type:4 | press:OK"),
         QStringLiteral("window:overridesinputdialog 'Job's override' | frame:JobMinimumCores {job};0;4;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Minimum physical units"),
         QStringLiteral("type:1 | press:OK"),
         QStringLiteral("window:overridesinputdialog 'Job's override' | frame:JobMinimumPhysicalUnits {job};0;1;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Minimum cores speed"),
         QStringLiteral("type:3 | press:OK"),
         QStringLiteral("window:overridesinputdialog 'Job's override' | frame:JobMinimumCoresSpeed {job};0;3;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Minimum ram amount"),
         QStringLiteral("type:8 | press:OK"),
         QStringLiteral("window:overridesinputdialog 'Job's override' | frame:JobMinimumRam {job};0;8;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Minimum disk space"),
         QStringLiteral("type:20 | press:OK"),
         QStringLiteral("window:overridesinputdialog 'Job's override' | frame:JobMinimumDiskSpace {job};0;20;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Process valid exit codes"),
         QStringLiteral("type:0,1 | press:OK"),
         QStringLiteral("window:overridesinputdialog 'Job's override' | frame:JobValidExitCodes {job};0;0,1;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Process warning exit codes"),
         QStringLiteral("type:2 | press:OK"),
         QStringLiteral("window:overridesinputdialog 'Job's override' | frame:JobWarningExitCodes {job};0;2;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Process error exit codes"),
         QStringLiteral("type:3 | press:OK"),
         QStringLiteral("window:overridesinputdialog 'Job's override' | frame:JobErrorExitCodes {job};0;3;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Process valid log texts"),
         QStringLiteral("type:done | press:OK"),
         QStringLiteral("window:overridesinputdialog 'Job's override' | frame:JobValidLogTexts {job};0;done;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Process warning log texts"),
         QStringLiteral("type:careful | press:OK"),
         QStringLiteral("window:overridesinputdialog 'Job's override' | frame:JobWarningLogTexts {job};0;careful;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Process error log texts"),
         QStringLiteral("type:failed | press:OK"),
         QStringLiteral("window:overridesinputdialog 'Job's override' | frame:JobErrorLogTexts {job};0;failed;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Chunks timeout"),
         QStringLiteral("check | type:600 | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Chunks timeout:\" = \"0\" | frame:JobChunksTimeout {job};1;600;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Chunks maximum requeue"),
         QStringLiteral("check | type:4 | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Chunks maximum requeue:\" = \"0\" | frame:JobChunksMaximumRequeue {job};1;4;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Mail address"),
         QStringLiteral("check | type:lead@studio.lan | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Mail address\" = \"\" | frame:JobMailAddress {job};1;lead@studio.lan;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Job notifications"),
         QStringLiteral("check | choose:Completed | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Job notifications:\" | frame:JobNotifications {job};1;1;")},
        {QStringLiteral("queue job_0010: Job settings > Overrides > Chunks notifications"),
         QStringLiteral("check | choose:With errors | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Chunks notifications:\" | frame:JobChunksNotifications {job};1;3;")},
        {QStringLiteral("nodes render0_1: Configuration > Configure  "),
         QStringLiteral("type:3 | press:OK"),
         QStringLiteral("window:clientPreferencesDialog 'Settings for host render0({host})' | frame:RepositoriesRequest | frame:RepositoriesAck | frame:NodeRulesSummary {node};... | farmhand:Settings | farmhand:SettingsRecord 3;20;/var/log/rovane/processes;127.0.0.1;9781;...")},
        {QStringLiteral("menu bar: Management > Configure > Configure Dispatcher"),
         QStringLiteral("type:17 | press:OK"),
         QStringLiteral("window:DispatcherPreferencesDialog 'Dispatcher Preferences' | frame:DispatcherConfigRequest | frame:StoreDispatcherConfig 1;1;dispatcher;queue-secret;127.0.0.1;sqlite;queue;history;0;0;2;1;1;120;0;5;0;17;1;...")},
        {QStringLiteral("queue folder_1: Job settings > Rename  "),
         QStringLiteral("type:folder_one | press:Ok"),
         QStringLiteral("window:QSkinnedInputDialog '{title}' \"Item's name:\" = \"{jobname}\" | frame:JobRename {job};folder_one;")},
        // The accounts editor's user's e-mail address: the other records
        // and the groups go back with it.
        {QStringLiteral("menu bar: Management > Configure > Configure Accounts"),
         QStringLiteral("select:admin | press:Rights | type emailAddress:lead@studio.lan | press:OK | press:OK"),
         QStringLiteral("window:ConfigureUsers 'Dispatcher accounts' | window:userRights 'Configure user's details' | frame:AccountsConfigRequest | frame:AccountsRequest | frame:UsersAck | frame:GroupsRequest | frame:GroupsAck | frame:AccountsUploadStart 0;0;0;;;;;;;0;0;;;;;;;;;;;;;; | frame:UsersBegin admin;admins,artists | frame:UsersItem 1;admin;;268435456;0;admins;;;lead@studio.lan;-1;0;0;;0 | frame:UsersEnd | frame:GroupsBegin | frame:GroupsItem 1;admins;268435456;;;0;0;0; | frame:GroupsItem 2;artists;21475885097;;;0;0;0; | frame:GroupsEnd")},
        // A node of the second pool joins the first, and stays in the second.
        {QStringLiteral("menu bar: Management > Configure > Configure Pools"),
         QStringLiteral("select:pool_1 | select:render2_0 | press:<< | press:OK"),
         QStringLiteral("window:ConfigurePools 'Dispatcher Pools' | frame:PoolsBegin | frame:PoolsItem 1;pool_1;1;1;0;0;;;4;render0_0;127.0.1.1;render1_0;127.0.1.2;render2_1;127.0.1.3;render2_0;127.0.1.3;0 | frame:PoolsItem 2;pool_2;2;1;0;0;;;2;render0_1;127.0.1.1;render2_0;127.0.1.3;0 | frame:PoolsEnd")},
        // The record editors ask whether to keep the edit on OK: Yes.
        {QStringLiteral("menu bar: Management > Configure > Configure Repositories"),
         QStringLiteral("select:projects | type serverPath:/srv/projects | press:OK | press:Yes"),
         QStringLiteral("window:ConfigurePaths 'Repositories' | box:question '{title}' \"You modified the selected item. Do you want to apply the changes ?\" | frame:RepositoriesBegin 1,2 | frame:RepositoriesItem 1;projects;0;/srv/projects;P:\\\\projects;/mnt/projects;/Volumes/projects | frame:RepositoriesItem 2;renders;0;;P:\\\\renders;/mnt/renders;/Volumes/renders | frame:RepositoriesEnd")},
        {QStringLiteral("menu bar: Management > Configure > Configure Mails"),
         QStringLiteral("select:supervisors | type mailContent:lead@studio.invalid;ops@studio.invalid | press:OK | press:Yes"),
         QStringLiteral("window:ConfigureMails 'Mailing lists' | box:question '{title}' \"You modified the selected item. Do you want to apply the changes ?\" | frame:MailingListsRequest | frame:MailingListsAck | frame:MailingListsBegin | frame:MailingListsItem 1;supervisors;lead@studio.invalid;ops@studio.invalid | frame:MailingListsEnd")},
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

#define WALK_CODE(space, name) {space::name, QStringLiteral(#name)}

// The codes the walk meets, by their declared names.
QString dispatcherCode(int code)
{
    static const QHash<int, QString> names = {
        WALK_CODE(MessageCode, MoveJobsToFolder), WALK_CODE(MessageCode, LogsRequest),
        WALK_CODE(MessageCode, LogsAck), WALK_CODE(MessageCode, PoolsRequest),
        WALK_CODE(MessageCode, PoolsAck), WALK_CODE(MessageCode, JobsRequest),
        WALK_CODE(MessageCode, JobsAck), WALK_CODE(MessageCode, HostsRequest),
        WALK_CODE(MessageCode, HostsAck), WALK_CODE(MessageCode, JobDelete),
        WALK_CODE(MessageCode, JobPause), WALK_CODE(MessageCode, JobResume),
        WALK_CODE(MessageCode, JobReinitialize), WALK_CODE(MessageCode, JobDependencyMode),
        WALK_CODE(MessageCode, JobUnlock), WALK_CODE(MessageCode, JobLock),
        WALK_CODE(MessageCode, JobArchive), WALK_CODE(MessageCode, JobUnarchive),
        WALK_CODE(MessageCode, JobKillAndPause), WALK_CODE(MessageCode, JobKillAndRedo),
        WALK_CODE(MessageCode, JobKillAndGoOn), WALK_CODE(MessageCode, InstancePause),
        WALK_CODE(MessageCode, InstanceResume), WALK_CODE(MessageCode, InstanceKillAndGoOn),
        WALK_CODE(MessageCode, InstanceKillAndPause), WALK_CODE(MessageCode, InstanceKillAndRedo),
        WALK_CODE(MessageCode, InstanceProcessPriority), WALK_CODE(MessageCode, InstanceSoftRestart),
        WALK_CODE(MessageCode, InstanceRemove), WALK_CODE(MessageCode, HostPowerEvent),
        WALK_CODE(MessageCode, InstanceRealtimeLogOn), WALK_CODE(MessageCode, InstanceRealtimeLogOff),
        WALK_CODE(MessageCode, InstanceRefresh), WALK_CODE(MessageCode, PurgeTemplates),
        WALK_CODE(MessageCode, PurgeJobsOnInstances), WALK_CODE(MessageCode, PoolsBegin),
        WALK_CODE(MessageCode, PoolsItem), WALK_CODE(MessageCode, PoolsEnd),
        WALK_CODE(MessageCode, SqlSnapshotExportRequest), WALK_CODE(MessageCode, DispatcherConfigRequest),
        WALK_CODE(MessageCode, RepositoriesRequest), WALK_CODE(MessageCode, RepositoriesAck),
        WALK_CODE(MessageCode, AccountsConfigRequest), WALK_CODE(MessageCode, AccountsRequest),
        WALK_CODE(MessageCode, UsersAck), WALK_CODE(MessageCode, GroupsRequest),
        WALK_CODE(MessageCode, GroupsAck), WALK_CODE(MessageCode, MailingListsRequest),
        WALK_CODE(MessageCode, MailingListsAck), WALK_CODE(MessageCode, SetEngineStatus),
        WALK_CODE(MessageCode, DispatcherLogList), WALK_CODE(MessageCode, HistoryStatusRequest),
        WALK_CODE(MessageCode, RemotePythonOutput), WALK_CODE(MessageCode, ChunksRequest),
        WALK_CODE(MessageCode, ChunksAck), WALK_CODE(MessageCode, DispatcherSoftRestart),
        WALK_CODE(MessageCode, ScanHosts),
        WALK_CODE(MessageCode, JobStartOn),
        WALK_CODE(MessageCode, JobPauseOn),
        WALK_CODE(MessageCode, JobResumeOn),
        WALK_CODE(MessageCode, JobProject),
        WALK_CODE(MessageCode, JobDepartment),
        WALK_CODE(MessageCode, JobPriority),
        WALK_CODE(MessageCode, JobMaximumNodes),
        WALK_CODE(MessageCode, JobDependencies),
        WALK_CODE(MessageCode, JobNotes),
        WALK_CODE(MessageCode, JobEnvironment),
        WALK_CODE(MessageCode, JobExitCodesCheck),
        WALK_CODE(MessageCode, JobLogsCheck),
        WALK_CODE(MessageCode, JobMinimumLogicalUnits),
        WALK_CODE(MessageCode, JobMinimumCores),
        WALK_CODE(MessageCode, JobMinimumPhysicalUnits),
        WALK_CODE(MessageCode, JobMinimumCoresSpeed),
        WALK_CODE(MessageCode, JobMinimumRam),
        WALK_CODE(MessageCode, JobMinimumDiskSpace),
        WALK_CODE(MessageCode, JobValidExitCodes),
        WALK_CODE(MessageCode, JobWarningExitCodes),
        WALK_CODE(MessageCode, JobErrorExitCodes),
        WALK_CODE(MessageCode, JobValidLogTexts),
        WALK_CODE(MessageCode, JobWarningLogTexts),
        WALK_CODE(MessageCode, JobErrorLogTexts),
        WALK_CODE(MessageCode, NodeRulesSummary),
        WALK_CODE(MessageCode, StoreDispatcherConfig),
        WALK_CODE(MessageCode, JobRename),
        WALK_CODE(MessageCode, JobPools),
        WALK_CODE(MessageCode, JobExcludedPools),
        WALK_CODE(MessageCode, JobMissingFramesCheck),
        WALK_CODE(MessageCode, JobFramesPrefixPath),
        WALK_CODE(MessageCode, JobChunksTimeout),
        WALK_CODE(MessageCode, JobChunksMaximumRequeue),
        WALK_CODE(MessageCode, JobMailAddress),
        WALK_CODE(MessageCode, JobNotifications),
        WALK_CODE(MessageCode, JobChunksNotifications),
        WALK_CODE(MessageCode, AccountsUploadStart),
        WALK_CODE(MessageCode, UsersBegin),
        WALK_CODE(MessageCode, UsersItem),
        WALK_CODE(MessageCode, UsersEnd),
        WALK_CODE(MessageCode, GroupsBegin),
        WALK_CODE(MessageCode, GroupsItem),
        WALK_CODE(MessageCode, GroupsEnd),
        WALK_CODE(MessageCode, RepositoriesBegin),
        WALK_CODE(MessageCode, RepositoriesItem),
        WALK_CODE(MessageCode, RepositoriesEnd),
        WALK_CODE(MessageCode, MailingListsBegin),
        WALK_CODE(MessageCode, MailingListsItem),
        WALK_CODE(MessageCode, MailingListsEnd),
    };
    return names.value(code, QStringLiteral("#%1").arg(code));
}

QString farmhandCode(int code)
{
    static const QHash<int, QString> names = {
        WALK_CODE(NodeMessageCode, Settings), WALK_CODE(NodeMessageCode, SettingsRecord),
        WALK_CODE(NodeMessageCode, ProcessLogList),
    };
    return names.value(code, QStringLiteral("#%1").arg(code));
}

#undef WALK_CODE

// The title of the dock that holds the widget: the view's name.
QString dockTitle(QWidget *widget)
{
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (qobject_cast<QDockWidget *>(parent))
            return parent->windowTitle();
    return QString();
}

// A frame as the table writes it: each payload line ended by ';'.
QString frameText(const QString &kind, const QString &code, const QByteArray &payload)
{
    QString text = QString::fromUtf8(payload);
    text.replace(QLatin1Char('\n'), QLatin1Char(';'));
    if (text.size() > 200)
        text = text.left(200) + QStringLiteral("...");
    return QStringLiteral("%1:%2 %3").arg(kind, code, text).trimmed();
}

// The kind of a message box, told by the icon its label shows.
QString boxKind(QWidget *box)
{
    auto *label = box->findChild<QLabel *>(QStringLiteral("messageIcon"));
    const QPixmap pixmap = label ? label->pixmap(Qt::ReturnByValue) : QPixmap();
    if (pixmap.isNull())
        return QStringLiteral("plain");
    const QImage shown = pixmap.toImage();
    QStyle *style = QApplication::style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
    const QList<QPair<QStyle::StandardPixmap, QString>> kinds = {
        {QStyle::SP_MessageBoxQuestion, QStringLiteral("question")},
        {QStyle::SP_MessageBoxInformation, QStringLiteral("information")},
        {QStyle::SP_MessageBoxWarning, QStringLiteral("warning")},
        {QStyle::SP_MessageBoxCritical, QStringLiteral("critical")},
    };
    for (const auto &kind : kinds)
        if (style->standardIcon(kind.first).pixmap(size, size).toImage() == shown)
            return kind.second;
    return QStringLiteral("unknown");
}

// A row's effects with the chosen row's values in place of the placeholders.
QStringList expectedEffects(const QString &effect, const QHash<QString, QString> &values)
{
    QStringList effects = effect.split(QStringLiteral(" | "));
    for (QString &expected : effects)
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            expected.replace(it.key(), it.value());
    return effects;
}

// The texts a window shows: fields, the cells of its lists and tables and
// the titles of the curves a graph draws with samples, each whole; its
// labels and text documents line by line, in `prose` when given. Of its
// lists, only the selected cells when `selected`.
QStringList shownTexts(QWidget *window, bool selected, QStringList *prose = nullptr)
{
    QStringList ownProse;
    if (!prose)
        prose = &ownProse;
    constexpr int MostCells = 5000;
    QStringList texts;
    std::function<void(const QAbstractItemModel *, const QModelIndex &)> cells =
        [&](const QAbstractItemModel *model, const QModelIndex &parent) {
            for (int row = 0; row < model->rowCount(parent) && texts.size() < MostCells; ++row) {
                for (int column = 0; column < model->columnCount(parent); ++column)
                    texts << model->index(row, column, parent).data().toString();
                cells(model, model->index(row, 0, parent));
            }
        };
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible())
            continue;
        if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
            if (!view->model())
                continue;
            if (!selected)
                cells(view->model(), QModelIndex());
            else if (view->selectionModel())
                for (const QModelIndex &index : view->selectionModel()->selectedIndexes())
                    texts << index.data().toString();
        } else if (selected) {
            continue;
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            *prose << label->text().simplified();
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            texts << edit->text();
        } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(widget)) {
            texts << spin->text();
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            texts << combo->currentText();
        } else if (auto *document = qobject_cast<QTextEdit *>(widget)) {
            *prose << document->toPlainText().split(QLatin1Char('\n'));
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
            *prose << plain->toPlainText().split(QLatin1Char('\n'));
        } else if (auto *plot = qobject_cast<QwtPlot *>(widget)) {
            for (const QwtPlotItem *item : plot->itemList())
                if (const auto *curve = dynamic_cast<const QwtPlotCurve *>(item);
                    curve && curve->dataSize() > 0)
                    texts << item->title().text();
        }
    }
    texts.removeAll(QString());
    prose->removeAll(QString());
    return texts + ownProse;
}

bool reportsFailure(const QString &effect)
{
    return effect.startsWith(QLatin1String("box:warning"))
           || effect.startsWith(QLatin1String("box:critical"))
           || effect.startsWith(QLatin1String("box:unknown"));
}

// The title a user sees: a skinned dialog draws its own in its header.
QString titleOf(QWidget *window)
{
    if (auto *dialog = qobject_cast<QSkinnedDialog *>(window))
        return dialog->headerTitle();
    return window->windowTitle();
}

// A window as the table names it.
QString windowEffect(QWidget *window)
{
    const auto *text = window->findChild<QLabel *>(QStringLiteral("messageText"));
    if (text && window->inherits("QSkinnedMessageBox")) {
        return QStringLiteral("box:%1 '%2' \"%3\"")
            .arg(boxKind(window), titleOf(window), text->text().simplified());
    }
    QString name = window->objectName();
    if (name.isEmpty())
        name = QLatin1String(window->metaObject()->className());
    QString described = QStringLiteral("window:%1 '%2'").arg(name, titleOf(window));
    // An input box says what it asks and offers the value it changes.
    if (const auto *prompt = window->findChild<QLabel *>(QStringLiteral("prompt"))) {
        described += QStringLiteral(" \"%1\"").arg(prompt->text().simplified());
        const auto *edit = window->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        if (edit && edit->isVisible())
            described += QStringLiteral(" = \"%1\"").arg(edit->text());
    }
    return described;
}

// An expected effect met by a seen one: the same, the beginning of it when
// the expected one ends with "...", or for a box the text's first words.
bool meets(const QString &seen, const QString &expected)
{
    if (seen == expected)
        return true;
    if (expected.endsWith(QLatin1String("...")))
        return seen.startsWith(expected.chopped(3));
    return expected.startsWith(QLatin1String("box:")) && !expected.endsWith(QLatin1Char('"'))
           && seen.startsWith(expected);
}

// Takes one step of an OK row's fill in the window, as a user does; what
// went wrong.
QStringList takeStep(QWidget *window, const QString &step)
{
    auto first = [window](auto *kind) {
        using Widget = std::remove_pointer_t<decltype(kind)>;
        for (Widget *widget : window->findChildren<Widget *>())
            if (widget->isVisible() && widget->isEnabled())
                return widget;
        return static_cast<Widget *>(nullptr);
    };
    const int colon = step.indexOf(QLatin1Char(':'));
    const QString head = colon < 0 ? step : step.left(colon);
    const QString text = colon < 0 ? QString() : step.mid(colon + 1);
    const int blank = head.indexOf(QLatin1Char(' '));
    const QString verb = blank < 0 ? head : head.left(blank);
    const QString field = blank < 0 ? QString() : head.mid(blank + 1);
    if (verb == QLatin1String("type")) {
        QWidget *edit = field.isEmpty() ? first(static_cast<QLineEdit *>(nullptr))
                                        : window->findChild<QWidget *>(field);
        auto *line = qobject_cast<QLineEdit *>(edit);
        auto *lines = qobject_cast<QPlainTextEdit *>(edit);
        if ((!line && !lines) || !edit->isVisible() || !edit->isEnabled())
            return {QStringLiteral("no field %1 to type '%2' into").arg(field.isEmpty() ? QStringLiteral("shown") : field, text)};
        // A field of a form that scrolls on a small screen is scrolled to first.
        for (QWidget *outer = edit->parentWidget(); outer && outer != window; outer = outer->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(outer))
                area->ensureWidgetVisible(edit);
        UserInput::fill(edit, text);
        const QString held = line ? line->text() : lines->toPlainText();
        if (held != text)
            return {QStringLiteral("typed '%1', the field holds '%2'").arg(text, held)};
    } else if (verb == QLatin1String("check")) {
        QCheckBox *box = first(static_cast<QCheckBox *>(nullptr));
        if (!box)
            return {QStringLiteral("no check box")};
        UserInput::click(box, QPoint(box->height() / 2, box->height() / 2));
    } else if (verb == QLatin1String("choose")) {
        QComboBox *combo = first(static_cast<QComboBox *>(nullptr));
        const int item = combo ? combo->findText(text) : -1;
        if (item < 0)
            return {QStringLiteral("no list to choose '%1' from").arg(text)};
        UserInput::click(combo);
        QAbstractItemView *list = combo->view();
        if (!E2eFixture::waitFor([list]() { return list->isVisible(); }, Timeout))
            return {QStringLiteral("the list of '%1' did not open").arg(text)};
        const QModelIndex index = list->model()->index(item, combo->modelColumn(), combo->rootModelIndex());
        list->scrollTo(index);
        UserInput::click(list->viewport(), list->visualRect(index).center());
        E2eFixture::waitFor([list]() { return !list->isVisible(); }, Timeout);
        if (combo->currentText() != text)
            return {QStringLiteral("chose '%1', the list shows '%2'").arg(text, combo->currentText())};
    } else if (verb == QLatin1String("select")) {
        for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
            QAbstractItemModel *model = view->model();
            if (!view->isVisible() || !view->isEnabled() || !model)
                continue;
            for (int row = 0; row < model->rowCount(); ++row) {
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex index = model->index(row, column);
                    if (index.data().toString() != text)
                        continue;
                    view->scrollTo(index);
                    UserInput::click(view->viewport(), view->visualRect(index).center());
                    if (!view->selectionModel()->isSelected(index))
                        return {QStringLiteral("clicked '%1', the row is not selected").arg(text)};
                    return {};
                }
            }
        }
        return {QStringLiteral("no row '%1' to select").arg(text)};
    } else if (verb == QLatin1String("press")) {
        QAbstractButton *pressed = nullptr;
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
            if (button->isVisible() && button->isEnabled() && plain(button->text()) == text)
                pressed = button;
        if (!pressed)
            return {QStringLiteral("no button '%1'").arg(text)};
        // A user presses only a button in sight: whole in its window, and
        // the window's part that holds it on the screen.
        const QRect area = pressed->screen()->availableGeometry();
        if (InSight::cutter(pressed) || !area.contains(QRect(pressed->mapToGlobal(QPoint(0, 0)), pressed->size())))
            return {QStringLiteral("the button '%1' is out of sight: %2 beyond the screen's %3x%4")
                        .arg(text, InSight::describe(pressed))
                        .arg(area.width())
                        .arg(area.height())};
        UserInput::click(pressed);
    } else {
        return {QStringLiteral("no such step: %1").arg(step)};
    }
    return {};
}

// Fills the windows of an OK row as its steps say: each step acts on the
// window in front (the newest still shown), once the window system has given
// it the keyboard, from a step of its own. A step whose click opens a box or
// dialog waits under it; the steps that follow act on what opened, and the
// step after those goes on in the window below only once that click is done.
class FrontFiller
{
public:
    explicit FrontFiller(const QString &fill)
        : m_steps(fill.isEmpty() ? QStringList() : fill.split(QStringLiteral(" | ")))
    {
    }

    // Steps are still to come: the windows stay the filler's meanwhile.
    bool holds() const { return !m_steps.isEmpty() || m_scheduled; }
    void windowCameUp(QWidget *window) { m_windows.append(window); }
    // A step was taken in the window: what it shows now is the filler's.
    bool drove(QWidget *window) const { return m_driven.contains(window); }
    // Takes the next step when the window is in front and ready for it.
    void drive(QWidget *window)
    {
        if (m_steps.isEmpty() || m_scheduled || window != front() || m_acting.contains(window))
            return;
        if (QGuiApplication::focusWindow() != window->windowHandle()
            && ++m_keyboardPolls[window] < FocusPolls)
            return;
        const QString step = m_steps.takeFirst();
        m_driven.insert(window);
        m_scheduled = true;
        ++m_taken;
        const QPointer<QWidget> target(window);
        QTimer::singleShot(0, &m_scope, [this, target, step]() {
            m_scheduled = false;
            if (!target) {
                m_errors << QStringLiteral("the window went before '%1'").arg(step);
                return;
            }
            m_acting.append(target);
            m_errors << takeStep(target, step);
            m_acting.removeLast();
        });
    }
    QStringList errors() const
    {
        QStringList errors = m_errors;
        if (m_taken == 0 && !m_steps.isEmpty())
            errors << QStringLiteral("no dialog came up to fill");
        else if (!m_steps.isEmpty())
            errors << QStringLiteral("no window came up for: %1").arg(m_steps.join(QLatin1String(" | ")));
        return errors;
    }

private:
    QWidget *front() const
    {
        for (auto it = m_windows.crbegin(); it != m_windows.crend(); ++it)
            if (*it && (*it)->isVisible())
                return *it;
        return nullptr;
    }

    QStringList m_steps;
    bool m_scheduled = false;
    int m_taken = 0;
    QList<QPointer<QWidget>> m_windows;
    // The windows whose step's click has not returned, innermost last.
    QList<QPointer<QWidget>> m_acting;
    QHash<QWidget *, int> m_keyboardPolls;
    QSet<QWidget *> m_driven;
    QStringList m_errors;
    QObject m_scope;
};

} // namespace

class tst_E2eMenuWalk : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // The walk in parts, a function and a ctest entry each, so that none
    // nears its time limit on a busy machine: each walks the rows of its
    // places, in the order of the menus.
    void walkMenuBar_data();
    void walkMenuBar();
    void walkToolbar_data();
    void walkToolbar();
    void walkQueue_data();
    void walkQueue();
    void walkNodes_data();
    void walkNodes();
    void walkLogs_data();
    void walkLogs();
    // The second pass in parts, a function and a ctest entry each, so that
    // none nears its time limit on a busy machine: a job's time actions, a
    // folder's settings, a job's other settings, the job's overrides of the
    // least a node needs, its other overrides, and every other dialog.
    void okTimeActions_data();
    void okTimeActions();
    void okFolderSettings_data();
    void okFolderSettings();
    void okJobSettings_data();
    void okJobSettings();
    void okOverridesMinimum_data();
    void okOverridesMinimum();
    void okOverrides_data();
    void okOverrides();
    void ok_data();
    void ok();
    // OK rows on an 800x600 screen (its own entry): each button is pressed
    // in sight, the windows lie on the screen.
    void okOnTheSmallestScreen_data();
    void okOnTheSmallestScreen();

private:
    struct Step
    {
        QString where;
        QStringList path;
        QString key() const { return where + QStringLiteral(": ") + path.join(QLatin1String(" > ")); }
    };
    // What an action did: the row it was chosen on, its effects, what went
    // wrong, and the values of the placeholders for that row.
    struct Outcome
    {
        QString row;
        QString on; // the name of the row chosen on, when on a view
        QStringList effects;
        QStringList errors;
        QHash<QString, QString> values;
    };

    // Every step of the menus, collected once: collecting them opens each
    // view's context menu on its first row, which selects it.
    QList<Step> steps();
    void walkData(const QStringList &places);
    void walk();
    // Walks the rows that `place`'s rows build on and that this run has not
    // walked yet, so that a part run alone starts where the whole walk would.
    void walkBuiltOn(const QString &place);
    // The parts of the second pass: each OK row is in one of them.
    enum class OkPart { TimeActions, FolderSettings, JobSettings, OverridesMinimum, Overrides, Other };
    static OkPart okPart(const QString &on, const QStringList &path);
    // The OK rows of the part.
    void okData(OkPart part);
    // The OK rows named, in this order.
    void okData(const QStringList &keys);
    QList<QStringList> contextMenuPaths(QTreeView *view);
    // The shown views of a kind that have rows, in the order they were made.
    QList<QTreeView *> viewsFor(const QString &where) const;
    // Clicks the row and right-clicks it; the watcher walks the menu.
    void openContextMenu(QTreeView *view, const QModelIndex &row = QModelIndex());
    // What each view other than `except` has selected, by view.
    QMap<QString, QString> selections(QTreeView *except) const;
    // The placeholders' values for the row selected in the view.
    QHash<QString, QString> placeholders(QTreeView *view) const;
    // What each submission panel holds, by its dock's title: template and
    // job name.
    QMap<QString, QString> panelsState() const;
    // The alarms accepted, one entry per kind and node.
    QStringList acceptedAlarms() const;
    // Each host's service state, by address.
    QMap<QString, QString> serviceStates() const;
    bool serviceQueriesDone() const;
    // Every node's connection has had the answer to what it asked.
    bool nodeRequestsAnswered() const;
    // Waits until the link is at rest and the views' passes over the rows
    // its answers changed have run, with nothing new sent meanwhile; false
    // when it does not come to rest in time.
    bool settleLink();
    // Waits until every view has had the pass that a change of its rows
    // schedules: a view that waits for more changes before it moves rows
    // has moved them.
    void waitForRowsPasses();
    // The state of the Samba server's stand-in for the farmhand service.
    QString sambaState() const;
    // On a view, on the row named `on`; with none, on the first row where
    // the item is enabled and does something.
    // With `fill`, the windows that come up are filled and confirmed so.
    Outcome outcomeOf(const Step &step, const QString &on, const QString &effect,
                      const QString &fill = QString());
    // Prints the row as the table would write it, the values in place.
    static void printDiscovered(const Step &step, const Outcome &outcome, const QString &fill);
    // A row as the table names it: a job or node by the name it shows, a
    // log entry by its event.
    static QString rowName(QTreeView *view, const QModelIndex &index);
    static QModelIndex rowNamed(QTreeView *view, const QString &name);
    // Every expected effect is seen and nothing else, errors none.
    void verifyEffects(const Outcome &outcome, const QString &effect, const QString &why);
    QString docksState() const;
    // Rows shown in the view, expanded branches counted.
    static int shownRows(QTreeView *view, const QModelIndex &parent = QModelIndex());
    // Sets the farm up so that actions that need a rendering, offline or
    // requeued item find one; false with the reason.
    bool prepareFarm(QString *error);

    std::unique_ptr<E2eFixture> fixture;
    std::unique_ptr<SimFarmhandServer> farmhand;
    // The kinds of window whose texts were looked at.
    QSet<QString> kindsLookedAt;
    SambaServer samba;
    QString sambaMissing; // why no Samba server runs here
    QTemporaryDir stubDir;
    QString launchLog;
    UrlCatcher urls;
    QList<QPair<int, QByteArray>> dispatcherFrames;
    QList<QPair<int, QByteArray>> farmhandFrames;
    // The step keys walked so far in this run.
    QSet<QString> walkedKeys;
    QList<Step> collectedSteps;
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
    QSettings settingsFile;
    settingsFile.setValue(QStringLiteral("network/webHost"),
                          QStringLiteral("127.0.0.1:%1").arg(closedPort));
    // The service query's remote shell is a program that is not there: the
    // query fails at once and its box comes up within the action, whatever
    // reads the preferences again meanwhile.
    settingsFile.setValue(QStringLiteral("remoteControl/sshExec"), QStringLiteral("/nonexistent/remote-shell"));
    // Remote control starts a stub that writes down its arguments.
    QVERIFY(stubDir.isValid());
    launchLog = stubDir.filePath(QStringLiteral("launched.txt"));
    const QString stub = stubDir.filePath(QStringLiteral("remote-control"));
    {
        QFile file(stub);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n{ printf '[%s]' \"$@\"; echo; } >> \"" + launchLog.toUtf8() + "\"\n");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                    | QFileDevice::ExeOwner));
    }
    // With the arguments a user has by default.
    for (const char *platform : {"win", "linux", "mac"})
        settingsFile.setValue(QStringLiteral("remoteControl/%1Exec").arg(QLatin1String(platform)), stub);
    // Every alarm goes off on a node that renders: low processors at once,
    // any memory or disk use.
    settingsFile.setValue(QStringLiteral("Alarms/enableCpuAlarm"), 1);
    settingsFile.setValue(QStringLiteral("Alarms/cpuAlarmPercent"), 101);
    settingsFile.setValue(QStringLiteral("Alarms/cpuAlarmThresold"), 0);
    settingsFile.setValue(QStringLiteral("Alarms/enableRamAlarm"), 1);
    settingsFile.setValue(QStringLiteral("Alarms/ramAlarmPercent"), 1);
    settingsFile.setValue(QStringLiteral("Alarms/enableDiskAlarm"), 1);
    settingsFile.setValue(QStringLiteral("Alarms/diskAlarmPercent"), 1);
    settingsFile.sync();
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
    // The first host runs Linux, the second Windows, from the first time the
    // console hears of them: a host's platform is its own for good.
    const QStringList hosts = fixture->farm().hostAddresses();
    for (int index = 0; index < 2; ++index)
        for (int id : fixture->farm().nodesOfHost(hosts.value(index)))
            fixture->farm().mutableNode(id)->setHostPlatform(index == 0 ? RClientLib::Platform::Linux
                                                                        : RClientLib::Platform::Windows);

    // The farmhand plays the farm's first host on that host's own address.
    SimFarmhandOptions options;
    options.address = QHostAddress(fixture->farm().hostAddresses().first());
    options.port = 0;
    options.hostName = QStringLiteral("render0");
    farmhand.reset(new SimFarmhandServer(options));
    QVERIFY2(farmhand->listen(&error), qPrintable(error));
    fixture->console()->preferences().managementPort = farmhand->port();

    // The second host is the Windows node: a Samba server on its address
    // answers its service control, in the remote shell's login. Samba cannot
    // run the farmhand service: a net in front of Samba's asks for a
    // stand-in in its place.
    sambaMissing = SambaServer::unavailableReason();
    if (sambaMissing.isEmpty()) {
        samba.setAddress(fixture->farm().hostAddresses().value(1));
        QVERIFY2(samba.start({}, &error), qPrintable(error));
        QVERIFY2(SambaServer::writeFarmhandNet(stubDir.path(), &error), qPrintable(error));
        qputenv("PATH", QFile::encodeName(stubDir.path()) + ':' + qgetenv("PATH"));
        fixture->console()->preferences().smbPort = samba.port();
        fixture->console()->preferences().sshLogin = samba.user();
        fixture->console()->preferences().sshPassword = samba.password();
    }

    connect(fixture->server(), &SimDispatcherServer::requestReceived, this,
            [this](int, int code, const QByteArray &payload) {
                if (code != MessageCode::Heartbeat)
                    dispatcherFrames.append({code, payload});
            });
    connect(farmhand.get(), &SimFarmhandServer::messageReceived, this,
            [this](int, int code, const QByteArray &payload) {
                // A log list comes in pages, each asked for by the offset it
                // starts at; only the first page's request is the action's.
                const bool nextPage = (code == NodeMessageCode::ProcessLogList
                                       || code == NodeMessageCode::ActivityLogList)
                    && !payload.startsWith("0\n");
                if (!nextPage)
                    farmhandFrames.append({code, payload});
            });

    fixture->console()->processArgs(
        QStringLiteral("-connect -server 127.0.0.1 -port %1 -user admin -pass secret")
            .arg(fixture->server()->port())
            .split(QLatin1Char(' ')));
    QVERIFY2(fixture->waitConnected(Timeout), "the console did not connect");
    QTRY_VERIFY(!fixture->console()->connectDialog()->isVisible());
    QVERIFY2(prepareFarm(&error), qPrintable(error));
}

bool tst_E2eMenuWalk::prepareFarm(QString *error)
{
    Console *console = fixture->console();
    SimFarm &farm = fixture->farm();
    auto *queueHolder = console->findChild<JobViewHolder *>();
    if (!queueHolder) {
        *error = QStringLiteral("no queue view");
        return false;
    }
    // The first job on the queue's top level runs, unlocked, on the last
    // host's first instance, was requeued once and has an output folder on
    // this machine; the first host's last instance is offline (that host is
    // the farmhand's).
    JobView *queue = queueHolder->view();
    int jobId = 0;
    for (int row = 0; row < queue->model()->rowCount() && !jobId; ++row) {
        queue->selectionModel()->select(queue->model()->index(row, 0),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QList<job *> selected = queue->selectedJobs();
        if (!selected.isEmpty() && selected.first()->getJobType() == 0)
            jobId = selected.first()->getJobId();
    }
    queue->selectionModel()->clearSelection();
    if (!jobId) {
        *error = QStringLiteral("no job on the queue's top level");
        return false;
    }
    const QStringList hosts = farm.hostAddresses();
    const int renderer = farm.nodesOfHost(hosts.last()).first();
    const int offline = farm.nodesOfHost(hosts.first()).last();
    RClientLib::RNode *node = farm.mutableNode(renderer);
    node->setStatus(RClientLib::NodeStatus::JobInProgress);
    node->setStatusDescription("Rendering");
    node->setCurrentJobName(farm.job(jobId).getName());
    node->setCurrentChunkName(farm.job(jobId).getName() + " chunk");
    farm.touchNode(renderer);
    node = farm.mutableNode(offline);
    node->setStatus(RClientLib::NodeStatus::Offline);
    node->setStatusDescription("Offline");
    farm.touchNode(offline);
    RClientLib::RJob *rendered = farm.mutableJob(jobId);
    rendered->setRequeued(1);
    rendered->setLocked(false);
    rendered->setPaused(false);
    rendered->setStatus(RClientLib::JobStatus::InProgress);
    rendered->attributeSetString("output_folder", stubDir.path().toUtf8(), true, false);
    farm.touchJob(jobId);
    if (!E2eFixture::waitFor([this]() { return fixture->mismatch().isEmpty(); }, Timeout)) {
        *error = QStringLiteral("the console did not follow: %1").arg(fixture->mismatch());
        return false;
    }

    // A second queue view shows the archived jobs alone, as a view saved so
    // would: a job archived in the first one shows there to be unarchived.
    const QList<JobViewHolder *> before = console->findChildren<JobViewHolder *>();
    console->createView(WorkspaceItem::QueueView);
    JobViewHolder *archived = nullptr;
    for (JobViewHolder *holder : console->findChildren<JobViewHolder *>())
        if (!before.contains(holder))
            archived = holder;
    if (!archived) {
        *error = QStringLiteral("no second queue view");
        return false;
    }
    QMap<QString, QString> state;
    state.insert(QStringLiteral("statusFilter"), QString::number(jobsProxyModel::ArchivedBit));
    archived->restoreState(&state);

    // The submission panel takes only the jobs sent to it.
    auto *panelHolder = console->findChild<SubmissionViewHolder *>();
    if (!panelHolder) {
        *error = QStringLiteral("no submission panel");
        return false;
    }
    QCheckBox *follow = panelHolder->upperBar()->followBox();
    if (follow->isChecked())
        UserInput::click(follow);
    if (follow->isChecked()) {
        *error = QStringLiteral("the panel still follows the selection");
        return false;
    }
    return true;
}

void tst_E2eMenuWalk::cleanupTestCase()
{
    samba.stop();
    for (const char *scheme : {"http", "https", "file", "mailto"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    fixture.reset();
    farmhand.reset();
}

QList<QTreeView *> tst_E2eMenuWalk::viewsFor(const QString &where) const
{
    Console *console = fixture->console();
    QList<QTreeView *> found;
    auto shown = [&found](auto views) {
        for (auto *view : views)
            if (view->isVisible() && view->model() && view->model()->rowCount() > 0)
                found << view;
    };
    if (where == QLatin1String("queue"))
        shown(console->findChildren<JobView *>());
    else if (where == QLatin1String("nodes"))
        shown(console->findChildren<HostView *>());
    else if (where == QLatin1String("logs"))
        shown(console->findChildren<LogView *>());
    return found;
}

void tst_E2eMenuWalk::openContextMenu(QTreeView *view, const QModelIndex &row)
{
    const QModelIndex index = row.isValid() ? row : view->model()->index(0, 0);
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    UserInput::click(view->viewport(), at);
    UserInput::click(view->viewport(), at, Qt::RightButton);
}

QMap<QString, QString> tst_E2eMenuWalk::selections(QTreeView *except) const
{
    QMap<QString, QString> selected;
    auto joined = [](QList<int> ids) {
        std::sort(ids.begin(), ids.end());
        QStringList texts;
        for (int id : ids)
            texts << QString::number(id);
        return texts.isEmpty() ? QStringLiteral("none") : texts.join(QLatin1Char(','));
    };
    for (QTreeView *view : fixture->console()->findChildren<QTreeView *>()) {
        if (view == except || !view->isVisible())
            continue;
        if (auto *queue = qobject_cast<JobView *>(view)) {
            QList<int> ids;
            for (job *item : queue->selectedJobs())
                ids << item->getJobId();
            selected.insert(dockTitle(view), joined(ids));
        } else if (auto *nodes = qobject_cast<HostView *>(view)) {
            selected.insert(dockTitle(view), joined(nodes->selectedNodeIds(SelectionFilter::All)));
        } else if (auto *logs = qobject_cast<LogView *>(view)) {
            const dlog *entry = logs->selectedLog();
            selected.insert(dockTitle(view),
                            entry ? QString::number(entry->getEventID()) : QStringLiteral("none"));
        }
    }
    return selected;
}

QHash<QString, QString> tst_E2eMenuWalk::placeholders(QTreeView *view) const
{
    QHash<QString, QString> values;
    if (auto *queue = qobject_cast<JobView *>(view)) {
        const QList<job *> jobs = queue->selectedJobs();
        QStringList ids;
        for (job *item : jobs)
            ids << QString::number(item->getJobId());
        values.insert(QStringLiteral("{job}"), ids.join(QLatin1Char(',')));
        if (!jobs.isEmpty()) {
            values.insert(QStringLiteral("{jobname}"), QString::fromUtf8(jobs.first()->getName()));
            values.insert(QStringLiteral("{template}"), QString::number(jobs.first()->getTemplateID()));
            // The instances whose record names the job as the one they render.
            QList<int> renderers;
            if (instancesBaseModel *model = fixture->console()->instancesModel())
                for (const instance *node : model->instances())
                    if (node->getCurrentJobName() == jobs.first()->getName())
                        renderers << node->getNodeId();
            std::sort(renderers.begin(), renderers.end());
            QStringList texts;
            for (int id : renderers)
                texts << QString::number(id);
            values.insert(QStringLiteral("{renderers}"), texts.join(QLatin1Char(',')));
        }
    } else if (auto *nodes = qobject_cast<HostView *>(view)) {
        QStringList ids;
        for (int id : nodes->selectedNodeIds(SelectionFilter::All))
            ids << QString::number(id);
        values.insert(QStringLiteral("{node}"), ids.join(QLatin1Char(',')));
        QStringList addresses;
        QList<int> platforms;
        nodes->selectedHosts(&addresses, &platforms);
        values.insert(QStringLiteral("{host}"), addresses.value(0));
    } else if (auto *logs = qobject_cast<LogView *>(view)) {
        if (const dlog *entry = logs->selectedLog()) {
            values.insert(QStringLiteral("{logjob}"), QString::number(entry->getJobID()));
            values.insert(QStringLiteral("{logchunk}"), QString::number(entry->getChunkID()));
            values.insert(QStringLiteral("{lognode}"), QString::number(entry->getInstanceID()));
        }
    }
    return values;
}

QStringList tst_E2eMenuWalk::acceptedAlarms() const
{
    QStringList accepted;
    instancesBaseModel *model = fixture->console()->instancesModel();
    if (!model || !model->alarms())
        return accepted;
    const QStringList kinds = {QStringLiteral("Cpu"), QStringLiteral("Ram"), QStringLiteral("Disk")};
    for (int kind = 0; kind < instanceAlarms::KindCount; ++kind) {
        QList<int> ids = model->alarms()->accepted(instanceAlarms::Kind(kind)).values();
        std::sort(ids.begin(), ids.end());
        for (int id : ids)
            accepted << QStringLiteral("alarm:%1 accepted %2").arg(kinds.at(kind)).arg(id);
    }
    return accepted;
}

QMap<QString, QString> tst_E2eMenuWalk::panelsState() const
{
    QMap<QString, QString> panels;
    for (SubmissionView *panel : fixture->console()->findChildren<SubmissionView *>()) {
        panels.insert(dockTitle(panel), panel->currentJob()
                                ? QStringLiteral("%1:%2").arg(panel->currentJob()->getTemplateID())
                                      .arg(QString::fromUtf8(panel->currentJob()->getName()))
                                : QStringLiteral("none"));
    }
    return panels;
}

QMap<QString, QString> tst_E2eMenuWalk::serviceStates() const
{
    Console *console = fixture->console();
    static const QHash<int, QString> names = {
        {host::Running, QStringLiteral("running")},        {host::StartPending, QStringLiteral("start pending")},
        {host::Stopped, QStringLiteral("stopped")},        {host::NotInstalled, QStringLiteral("not installed")},
        {host::AccessDenied, QStringLiteral("access denied")}, {host::NotQueried, QStringLiteral("not queried")},
        {host::Cancelled, QStringLiteral("cancelled")},
    };
    QMap<QString, QString> states;
    hostsBaseModel *hosts = console->instancesModel() ? console->instancesModel()->hostsModel() : nullptr;
    if (hosts)
        for (const host *machine : hosts->hosts())
            states.insert(machine->getHostIP(), names.value(machine->getServiceStatus(), QStringLiteral("?")));
    return states;
}

bool tst_E2eMenuWalk::serviceQueriesDone() const
{
    const RService::ServiceQueryPool *queries = fixture->console()->serviceQueries();
    return !queries || queries->runningCount() + queries->waitingCount() == 0;
}

bool tst_E2eMenuWalk::nodeRequestsAnswered() const
{
    instancesBaseModel *model = fixture->console()->instancesModel();
    hostsBaseModel *hosts = model ? model->hostsModel() : nullptr;
    if (!hosts)
        return true;
    for (const host *machine : hosts->hosts()) {
        const hostSocket *socket = hostSocket::getSocket(machine->getHostIP(), 0, false);
        if (socket && socket->pendingRequest() != hostSocket::NoRequest)
            return false;
    }
    return true;
}

bool tst_E2eMenuWalk::settleLink()
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (!E2eFixture::waitFor([this]() { return fixture->linkAtRest(); }, Timeout))
            return false;
        const int framesBefore = dispatcherFrames.size();
        if (!dispatcherFrames.isEmpty())
            waitForRowsPasses();
        // A pass, or a step the console runs after a message, may ask the
        // dispatcher again: then its answer is waited for in turn.
        if (fixture->linkAtRest() && dispatcherFrames.size() == framesBefore)
            return true;
        if (waited.elapsed() > Timeout)
            return false;
    }
}

void tst_E2eMenuWalk::waitForRowsPasses()
{
    // The models whose changes the views' proxies pass over, and the longest
    // delay a pass waits for more changes.
    QSet<QAbstractItemModel *> sources;
    int delay = 0;
    for (QTreeView *view : fixture->console()->findChildren<QTreeView *>()) {
        for (auto *proxy = qobject_cast<QAbstractProxyModel *>(view->model()); proxy;
             proxy = qobject_cast<QAbstractProxyModel *>(proxy->sourceModel())) {
            if (auto *passing = dynamic_cast<SortFilterTreeProxyModel *>(proxy)) {
                if (passing->sourceModel())
                    sources.insert(passing->sourceModel());
                delay = std::max(delay, passing->changeDelay());
            }
        }
    }
    // A pass is due its delay after the first change it waits for (a
    // coarse timer may fire a twentieth late) and runs no later than a
    // timer due after it; each later change may schedule another.
    const qint64 due = delay + delay / 10 + 10;
    QElapsedTimer sinceChange;
    sinceChange.start();
    int changes = 0;
    QObject scope;
    const auto changed = [&]() {
        ++changes;
        sinceChange.restart();
    };
    using M = QAbstractItemModel;
    for (const M *source : qAsConst(sources)) {
        connect(source, &M::dataChanged, &scope, changed);
        connect(source, &M::rowsInserted, &scope, changed);
        connect(source, &M::rowsRemoved, &scope, changed);
        connect(source, &M::rowsMoved, &scope, changed);
        connect(source, &M::layoutChanged, &scope, changed);
        connect(source, &M::modelReset, &scope, changed);
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < Timeout) {
        const bool wasDue = sinceChange.elapsed() >= due;
        const int changesBefore = changes;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
        if (wasDue && changes == changesBefore)
            return;
    }
}

QString tst_E2eMenuWalk::sambaState() const
{
    const QByteArray said = samba.net({QStringLiteral("rpc"), QStringLiteral("service"), QStringLiteral("status"),
                                       SambaServer::farmhandStandIn()});
    return said.contains("service is running")   ? QStringLiteral("running")
           : said.contains("service is stopped") ? QStringLiteral("stopped")
                                                 : QStringLiteral("unknown");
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
    if (!collectedSteps.isEmpty())
        return collectedSteps;
    QList<Step> &all = collectedSteps;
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
        QTreeView *view = viewsFor(where).value(0);
        if (!view) {
            all.append({where, {QStringLiteral("(no view with rows)")}});
            continue;
        }
        for (const QStringList &path : contextMenuPaths(view))
            all.append({where, path});
    }
    // The query tells the state that enables Stop, and Stop the one that
    // enables Start.
    const QString service = QStringLiteral("Service");
    for (const QStringList &path : {QStringList{service, QStringLiteral("Query  ")},
                                    QStringList{service, QStringLiteral("Stop  ")},
                                    QStringList{service, QStringLiteral("Start  ")},
                                    QStringList{QStringLiteral("Remote Control  ")}})
        all.append({QLatin1String(WindowsNode), path});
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

QString tst_E2eMenuWalk::rowName(QTreeView *view, const QModelIndex &index)
{
    if (!qobject_cast<LogView *>(view))
        return index.data().toString();
    QModelIndex source = index;
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(view->model()))
        source = proxy->mapToSource(index);
    const dlog *entry = logsBaseModel::logAt(source.sibling(source.row(), 0));
    return entry ? QStringLiteral("event %1").arg(entry->getEventID()) : QString();
}

QModelIndex tst_E2eMenuWalk::rowNamed(QTreeView *view, const QString &name)
{
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        if (rowName(view, index) == name)
            return index;
    }
    return QModelIndex();
}

tst_E2eMenuWalk::Outcome tst_E2eMenuWalk::outcomeOf(const Step &step, const QString &on, const QString &effect,
                                                     const QString &fill)
{
    const bool waitForLaunch = effect.contains(QLatin1String("launched:"));
    Console *console = fixture->console();
    QTreeView *target = nullptr;
    WindowWatcher watcher;
    QStringList windows;
    // The datum each window the row expects must show, by the window's
    // effect without it.
    QHash<QString, QPair<QString, QString>> data;
    QHash<QWidget *, int> windowSlots;
    QHash<QWidget *, QString> cameUpAs;
    QHash<QWidget *, int> datumPolls;
    const bool discover = qEnvironmentVariableIntValue("ROVANE_WALK_DISCOVER") != 0;
    FrontFiller filler(fill);
    // Each kind of window is looked at once it is answered, the first time
    // the walk meets it: its texts read on their ground, page by page.
    QStringList unreadable;
    const auto lookAtTexts = [&](QWidget *window) {
        const QString kind = QLatin1String(window->metaObject()->className()) + QLatin1Char(' ')
                             + window->objectName();
        if (fill.isEmpty() && !discover && !kindsLookedAt.contains(kind)) {
            kindsLookedAt.insert(kind);
            unreadable << ReadableTexts::faults(window);
        }
    };
    const auto answer = [&](QWidget *window) {
        // The wait dialog shows only while an answer is slow: progress, not
        // an effect.
        if (window->inherits("WaitDialog"))
            return false;
        QString effect = windowEffect(window);
        if (!windowSlots.contains(window)) {
            windowSlots.insert(window, windows.size());
            windows << effect;
            cameUpAs.insert(window, effect);
            filler.windowCameUp(window);
        }
        if (filler.holds()) {
            filler.drive(window);
            return true;
        }
        // A window the filler typed into is told as it came up: a look
        // between its last step and its closing would see the typed value.
        if (filler.drove(window))
            effect = cameUpAs.value(window);
        QString &slot = windows[windowSlots.value(window)];
        slot = effect;
        int &polls = datumPolls[window];
        const auto datum = data.constFind(effect);
        if (datum == data.constEnd()) {
            if (!discover || ++polls < DiscoverPolls)
                return discover;
            qInfo("%s shows [%s]", qPrintable(effect),
                  qPrintable(shownTexts(window, false).mid(0, 40).join(QLatin1String("] ["))));
            return false;
        }
        // The datum may come with the dispatcher's answer, after the window.
        const QString kind = datum->first;
        QStringList prose;
        const QStringList texts = shownTexts(window, kind == QLatin1String("selects"), &prose);
        const bool shown = texts.contains(datum->second)
                           || std::any_of(prose.cbegin(), prose.cend(), [&](const QString &line) {
                                  return line.contains(datum->second);
                              });
        if (!shown && ++polls < DatumPolls)
            return true;
        slot = QStringLiteral("%1 %2 \"%3\"").arg(effect, shown ? kind : kind + QStringLiteral(" no"),
                                                  datum->second);
        return false;
    };
    watcher.setAnswer([&](QWidget *window) {
        if (answer(window))
            return true;
        lookAtTexts(window);
        return false;
    });
    struct Before
    {
        QString docks;
        int rows = 0;
        QMap<QString, QString> selected;
        QMap<QString, QString> panels;
        QStringList alarms;
        QMap<QString, QString> services;
        QString samba;
    } before;
    const bool onWindowsNode = step.where == QLatin1String(WindowsNode);
    Outcome outcome;
    // A service query's answer: its box comes a turn of the event loop later.
    bool queryAnswered = false;
    QObject answers;
    if (const RService::ServiceQueryPool *queries = console->serviceQueries()) {
        const auto answered = [&queryAnswered]() { queryAnswered = true; };
        connect(queries, &RService::ServiceQueryPool::serviceToBeUpdated, &answers, answered);
        connect(queries, &RService::ServiceQueryPool::serviceQueryFailed, &answers, answered);
        connect(queries, &RService::ServiceQueryPool::serviceQueryRefused, &answers, answered);
    }
    auto start = [&](const QStringList &path) {
        queryAnswered = false;
        dispatcherFrames.clear();
        farmhandFrames.clear();
        urls.urls.clear();
        windows.clear();
        QFile::remove(launchLog);
        before.docks = docksState();
        before.rows = target ? shownRows(target) : 0;
        before.selected = selections(target);
        before.panels = panelsState();
        before.alarms = acceptedAlarms();
        before.services = serviceStates();
        before.samba = onWindowsNode && sambaMissing.isEmpty() ? sambaState() : QString();
        outcome.values = placeholders(target);
        outcome.values.insert(QStringLiteral("{tmp}"), stubDir.path());
        outcome.values.insert(QStringLiteral("{today}"), QDate::currentDate().toString(Qt::ISODate));
        outcome.values.insert(QStringLiteral("{title}"), RovaneTexts::title());
        data.clear();
        windowSlots.clear();
        datumPolls.clear();
        for (const QString &expected : expectedEffects(effect, outcome.values)) {
            const QRegularExpressionMatch match = windowDatum().match(expected);
            if (match.hasMatch())
                data.insert(match.captured(1), {match.captured(2), match.captured(3)});
        }
        watcher.startAction(path);
    };
    // The frames sent, as effects: each payload once, at most three per
    // code (lists travel as one frame per record).
    const auto frames = [](QStringList &effects, const QString &kind, const QList<QPair<int, QByteArray>> &list,
                           QString (*name)(int)) {
        QHash<int, int> perCode;
        for (const auto &frame : list) {
            const QString text = frameText(kind, name(frame.first), frame.second);
            if (effects.contains(text) || ++perCode[frame.first] > 3)
                continue;
            effects << text;
        }
    };
    // A frame sent to the dispatcher or a window its answers open that the
    // row expects and that has not come yet.
    const auto dispatcherEffectMissing = [&]() {
        QStringList sofar = windows;
        frames(sofar, QStringLiteral("frame"), dispatcherFrames, &dispatcherCode);
        for (const QString &expected : expectedEffects(effect, outcome.values)) {
            if (expected.startsWith(QLatin1String("frame:"))) {
                if (std::none_of(sofar.cbegin(), sofar.cend(),
                                 [&expected](const QString &seen) { return meets(seen, expected); }))
                    return true;
                continue;
            }
            if (!expected.startsWith(QLatin1String("window:")))
                continue;
            // A window is there once it came up; what it shows is waited
            // for as it is answered.
            const QRegularExpressionMatch match = windowDatum().match(expected);
            const QString head = match.hasMatch() ? match.captured(1) : expected;
            const auto cameUp = [&head](const QString &seen) {
                return seen == head || seen.startsWith(head + QLatin1Char(' '));
            };
            if (std::none_of(windows.cbegin(), windows.cend(), cameUp)
                && std::none_of(cameUpAs.cbegin(), cameUpAs.cend(), cameUp))
                return true;
        }
        return false;
    };
    auto seen = [&](bool done) {
        QStringList errors = watcher.errors();
        // A service query answers from its own thread after the item is
        // done: its result, or its box, is still the item's. An answer that
        // came just as the item looked done still has its box to come.
        if (done && (!serviceQueriesDone() || queryAnswered)) {
            watcher.startAction();
            E2eFixture::waitFor([this]() { return serviceQueriesDone(); }, Timeout);
            done = watcher.finishAction(Timeout);
            errors << watcher.errors();
        }
        // So does a node's answer to what the item asked of it: the window
        // it opens is still the item's.
        if (done && !farmhandFrames.isEmpty()) {
            watcher.startAction();
            E2eFixture::waitFor([this]() { return nodeRequestsAnswered(); }, Timeout);
            done = watcher.finishAction(Timeout);
            errors << watcher.errors();
        }
        // So does the dispatcher's side of the talk: requests and answers
        // may go back and forth before the last frame or the window they
        // open, each a turn or more of the event loop on a busy machine,
        // longer than the quiet the action is given. What the row expects
        // of it is waited for.
        if (done && dispatcherEffectMissing()) {
            watcher.startAction();
            E2eFixture::waitFor([&]() { return !dispatcherEffectMissing(); }, Timeout);
            done = watcher.finishAction(Timeout);
            errors << watcher.errors();
        }
        // The talk with the dispatcher goes on past the last frame the row
        // expects (a download's later acknowledgements, its end, the rows
        // its answers move): all of it is the row's, none the next one's.
        if (!settleLink())
            errors << QStringLiteral("the link with the dispatcher did not come to rest");
        QStringList effects = windows;
        frames(effects, QStringLiteral("frame"), dispatcherFrames, &dispatcherCode);
        frames(effects, QStringLiteral("farmhand"), farmhandFrames, &farmhandCode);
        if (docksState() != before.docks)
            effects << QStringLiteral("view:%1").arg(docksState());
        const QMap<QString, QString> selected = selections(target);
        for (auto it = selected.cbegin(); it != selected.cend(); ++it)
            if (before.selected.value(it.key()) != it.value())
                effects << QStringLiteral("selection:%1 %2").arg(it.key(), it.value());
        const QMap<QString, QString> panels = panelsState();
        for (auto it = panels.cbegin(); it != panels.cend(); ++it)
            if (before.panels.value(it.key()) != it.value())
                effects << QStringLiteral("panel:%1 %2").arg(it.key(), it.value());
        if (target) {
            const int rows = shownRows(target) - before.rows;
            if (rows != 0)
                effects << QStringLiteral("rows:%1%2").arg(rows > 0 ? QStringLiteral("+") : QString()).arg(rows);
        }
        for (const QString &alarm : acceptedAlarms())
            if (!before.alarms.contains(alarm))
                effects << alarm;
        const QMap<QString, QString> services = serviceStates();
        for (auto it = services.cbegin(); it != services.cend(); ++it)
            if (before.services.value(it.key()) != it.value())
                effects << QStringLiteral("service:%1 %2").arg(it.key(), it.value());
        if (!before.samba.isEmpty() && sambaState() != before.samba)
            effects << QStringLiteral("smbd:%1 %2").arg(SambaServer::farmhandStandIn(), sambaState());
        if (waitForLaunch)
            E2eFixture::waitFor([this]() { return QFile::exists(launchLog); }, Timeout);
        QFile launched(launchLog);
        if (launched.open(QIODevice::ReadOnly))
            for (const QByteArray &line : launched.readAll().split('\n'))
                if (!line.isEmpty())
                    effects << QStringLiteral("launched:") + QString::fromUtf8(line);
        for (const QUrl &url : urls.urls)
            effects << QStringLiteral("url:") + url.toString();
        outcome.errors = errors;
        outcome.errors << filler.errors();
        outcome.errors << unreadable;
        if (!done)
            outcome.errors << QStringLiteral("did not settle");
        return effects;
    };

    // The window manager gives the keyboard back to the main window a while
    // after the last row's windows closed; a menu that opens before it may
    // be closed by that move. A user clicks once the window is in front.
    if (step.where == QLatin1String("menu bar") || step.where == QLatin1String("toolbar"))
        E2eFixture::waitFor([console]() { return QGuiApplication::focusWindow() == console->windowHandle(); },
                            FocusPolls * 20);
    if (step.where == QLatin1String("menu bar")) {
        QMenuBar *bar = console->consoleMenuBar()->menuBar();
        QMenu *top = nullptr;
        for (QMenu *menu : console->topMenus())
            if (plain(menu->title()) == step.path.first())
                top = menu;
        start(step.path.mid(1));
        UserInput::click(bar, bar->actionGeometry(top->menuAction()).center());
        outcome.effects = seen(watcher.finishAction(Timeout));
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
        outcome.effects = seen(watcher.finishAction(Timeout));
    } else {
        const QList<QTreeView *> views = viewsFor(onWindowsNode ? QStringLiteral("nodes") : step.where);
        if (views.isEmpty()) {
            outcome.errors << QStringLiteral("no view");
            return outcome;
        }
        if (!on.isEmpty()) {
            // The row the table names, in the view it names or else the
            // first that shows it.
            const int in = on.indexOf(QLatin1String(" in "));
            const QString name = in < 0 ? on : on.left(in);
            const QString dock = in < 0 ? QString() : on.mid(in + 4);
            QModelIndex index;
            for (QTreeView *view : views) {
                if (!dock.isEmpty() && dockTitle(view) != dock)
                    continue;
                index = rowNamed(view, name);
                if (index.isValid()) {
                    target = view;
                    break;
                }
            }
            if (!target) {
                outcome.errors << QStringLiteral("no row '%1' in a %2 view").arg(on, step.where);
                return outcome;
            }
            // The row is selected first: what selecting it does is not the
            // item's effect.
            target->scrollTo(index);
            UserInput::click(target->viewport(), target->visualRect(index).center());
            start(step.path);
            openContextMenu(target, index);
            outcome.effects = seen(watcher.finishAction(Timeout));
            outcome.on = on;
            outcome.row = QStringLiteral("on %1 of %2").arg(name, dockTitle(target));
        } else {
            // An item greyed out on every row, or one being discovered: the
            // first shown row on which it is enabled and does something is
            // the one used, in the first view that has one.
            outcome.errors = QStringList{QStringLiteral("disabled on every row tried")};
            bool acted = false;
            for (int viewIndex = 0; viewIndex < views.size() && !acted; ++viewIndex) {
                target = views.at(viewIndex);
                for (int row = 0; row < 40 && row < target->model()->rowCount(); ++row) {
                    const QModelIndex index = target->model()->index(row, 0);
                    target->scrollTo(index);
                    UserInput::click(target->viewport(), target->visualRect(index).center());
                    if (onWindowsNode) {
                        QStringList addresses;
                        QList<int> platforms;
                        qobject_cast<HostView *>(target)->selectedHosts(&addresses, &platforms);
                        if (platforms.value(0) != RClientLib::Platform::Windows)
                            continue;
                    }
                    start(step.path);
                    openContextMenu(target, index);
                    const bool done = watcher.finishAction(Timeout);
                    if (done && !watcher.errors().isEmpty()
                        && watcher.errors().first().startsWith(QLatin1String("menu item disabled")))
                        continue;
                    outcome.effects = seen(done);
                    outcome.on = rowName(target, index);
                    outcome.row = QStringLiteral("on %1 of %2").arg(outcome.on, dockTitle(target));
                    acted = !outcome.effects.isEmpty() || !outcome.errors.isEmpty();
                    if (acted)
                        break;
                }
            }
        }
    }
    if (UserInput::modalWindowUp())
        outcome.errors << QStringLiteral("a modal window is still up");
    if (!console->isOnline())
        outcome.errors << QStringLiteral("the link went down");
    return outcome;
}

void tst_E2eMenuWalk::verifyEffects(const Outcome &outcome, const QString &effect, const QString &why)
{
    QString seen = outcome.effects.join(QLatin1String(" | "));
    if (!outcome.errors.isEmpty())
        seen += QStringLiteral(" [%1]").arg(outcome.errors.join(QLatin1String("; ")));
    QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.row + QLatin1Char(' ') + seen));

    // Every expected effect is seen, with the selected row's ids, and nothing
    // else happens; a box that reports a failure needs the row's reason.
    const QStringList expectedEffects = ::expectedEffects(effect, outcome.values);
    QStringList unmet = expectedEffects;
    QStringList unexpected;
    for (const QString &effectSeen : outcome.effects) {
        bool named = false;
        for (int i = 0; i < unmet.size() && !named; ++i) {
            if (meets(effectSeen, unmet.at(i))) {
                unmet.removeAt(i);
                named = true;
            }
        }
        if (!named)
            unexpected << effectSeen;
        if (named && reportsFailure(effectSeen))
            QVERIFY2(!why.isEmpty(), qPrintable(QStringLiteral("a failure box with no reason: %1").arg(effectSeen)));
    }
    for (const QString &effectSeen : unexpected)
        QVERIFY2(!reportsFailure(effectSeen), qPrintable(QStringLiteral("a failure: %1").arg(effectSeen)));
    QVERIFY2(unmet.isEmpty() && unexpected.isEmpty(),
             qPrintable(QStringLiteral("%1: expected [%2], saw [%3]")
                            .arg(outcome.row, expectedEffects.join(QLatin1String(" | ")), seen)));
}

void tst_E2eMenuWalk::walkMenuBar_data()
{
    walkData({QStringLiteral("menu bar")});
}

void tst_E2eMenuWalk::walkMenuBar()
{
    walk();
}

void tst_E2eMenuWalk::walkToolbar_data()
{
    walkData({QStringLiteral("toolbar")});
}

void tst_E2eMenuWalk::walkToolbar()
{
    walk();
}

void tst_E2eMenuWalk::walkQueue_data()
{
    walkData({QStringLiteral("queue")});
}

void tst_E2eMenuWalk::walkQueue()
{
    walk();
}

void tst_E2eMenuWalk::walkNodes_data()
{
    walkData({QStringLiteral("nodes")});
}

void tst_E2eMenuWalk::walkNodes()
{
    walk();
}

void tst_E2eMenuWalk::walkLogs_data()
{
    walkData({QStringLiteral("logs"), QLatin1String(WindowsNode)});
}

void tst_E2eMenuWalk::walkLogs()
{
    walk();
}

void tst_E2eMenuWalk::walkData(const QStringList &places)
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("why");
    QHash<QString, Expected> expected;
    for (const Expected &row : table())
        expected.insert(row.stepKey(), row);
    QSet<QString> walked;
    for (const Step &step : steps()) {
        if (!places.contains(step.where))
            continue;
        const QString key = step.key();
        walked.insert(key);
        const Expected row = expected.value(key, Expected{key, QString()});
        QTest::newRow(qPrintable(row.key)) << step.where << step.path << row.on() << row.effect
                                           << row.why;
    }
    // A row of no place walked fails with the menu bar's.
    const bool placeless = places.contains(QStringLiteral("menu bar"));
    for (const Expected &row : table())
        if ((places.contains(row.place()) || (placeless && row.place().isEmpty()))
            && !walked.contains(row.stepKey()))
            QTest::newRow(qPrintable(row.key)) << QString() << QStringList() << row.on() << row.effect
                                               << row.why;
}

void tst_E2eMenuWalk::walk()
{
    QFETCH(QString, where);
    QFETCH(QStringList, path);
    QFETCH(QString, on);
    QFETCH(QString, effect);
    QFETCH(QString, why);
    const bool discover = qEnvironmentVariableIntValue("ROVANE_WALK_DISCOVER") != 0;
    QVERIFY2(!where.isEmpty(), "in the table but in no menu");
    QVERIFY2(discover || !effect.isEmpty(), "no row in the table");
    const bool onView = where != QLatin1String("menu bar") && where != QLatin1String("toolbar");
    QVERIFY2(discover || !onView || !on.isEmpty() || effect.startsWith(QLatin1String("disabled")),
             "the row names no job, node or log entry to choose it on");
    QVERIFY2(on.isEmpty() || !effect.startsWith(QLatin1String("disabled")),
             "a row disabled on every row names none");
    if (where == QLatin1String(WindowsNode) && path.first() == QLatin1String("Service") && !sambaMissing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no Samba server for the Windows node: %1").arg(sambaMissing)));
    walkBuiltOn(where);
    if (QTest::currentTestFailed())
        return;

    const Step step{where, path};
    walkedKeys.insert(step.key());
    const Outcome outcome = outcomeOf(step, on, effect);
    QString seen = outcome.effects.join(QLatin1String(" | "));
    if (!outcome.errors.isEmpty())
        seen += QStringLiteral(" [%1]").arg(outcome.errors.join(QLatin1String("; ")));
    if (discover) {
        printDiscovered(step, outcome, QString());
        return;
    }
    if (effect.startsWith(QLatin1String("disabled"))) {
        // Greyed out on every row this farm has: the row says why.
        QVERIFY2(outcome.effects.isEmpty()
                     && outcome.errors == QStringList{QStringLiteral("disabled on every row tried")},
                 qPrintable(seen));
    } else {
        verifyEffects(outcome, effect, why);
        if (QTest::currentTestFailed())
            return;
    }

    // Whatever happened, the main window still takes input.
    QMenuBar *bar = fixture->console()->consoleMenuBar()->menuBar();
    QMenu *file = fixture->console()->topMenus().first();
    UserInput::click(bar, bar->actionGeometry(file->menuAction()).center());
    QTRY_VERIFY2(file->isVisible(), "the menu bar takes no input after the action");
    UserInput::key(file, Qt::Key_Escape);
    QTRY_VERIFY(!file->isVisible());
}

// The rows walked before a place's rows in the whole walk whose effects
// they show: views numbered after those the menu bar made, the repositories
// already fetched, the selections a resync cleared, the submission panels
// that take a log's job, the log entry the engine's stop adds.
namespace {
const QHash<QString, QStringList> &builtOn()
{
    static const QStringList newViews = {
        QStringLiteral("menu bar: View > Create new view > Jobs view"),
        QStringLiteral("menu bar: View > Create new view > Instances view"),
        QStringLiteral("menu bar: View > Create new view > Logs view"),
        QStringLiteral("menu bar: View > Create new view > Submission panel"),
    };
    static const QStringList toolbarViews = {
        QStringLiteral("toolbar: Create new view > Jobs view"),
        QStringLiteral("toolbar: Create new view > Instances view"),
        QStringLiteral("toolbar: Create new view > Logs view"),
        QStringLiteral("toolbar: Create new view > Submission panel"),
    };
    static const QStringList resyncs = {
        QStringLiteral("menu bar: View > Resync view > Jobs views"),
        QStringLiteral("menu bar: View > Resync view > Instances views"),
        QStringLiteral("menu bar: View > Resync view > Logs views"),
    };
    static const QHash<QString, QStringList> rows = {
        {QStringLiteral("nodes"), {QStringLiteral("menu bar: Management > Configure > Configure Repositories")}},
        {QStringLiteral("toolbar"),
         QStringList{QStringLiteral("menu bar: Management > Configure > Configure Repositories")} + resyncs
             + newViews},
        {QStringLiteral("logs"),
         QStringList{QStringLiteral("menu bar: Management > Change Engine status")} + newViews + toolbarViews},
    };
    return rows;
}
} // namespace

void tst_E2eMenuWalk::walkBuiltOn(const QString &place)
{
    for (const QString &key : builtOn().value(place)) {
        if (walkedKeys.contains(key))
            continue;
        const auto row = std::find_if(table().cbegin(), table().cend(),
                                      [&key](const Expected &expected) { return expected.key == key; });
        QVERIFY2(row != table().cend(), qPrintable(QStringLiteral("no row '%1'").arg(key)));
        const QString where = row->place();
        const Step step{where, row->stepKey().mid(where.size() + 2).split(QStringLiteral(" > "))};
        walkedKeys.insert(key);
        const Outcome outcome = outcomeOf(step, row->on(), row->effect);
        verifyEffects(outcome, row->effect, row->why);
        if (QTest::currentTestFailed()) {
            qWarning("walked before the part: %s", qPrintable(key));
            return;
        }
    }
}

void tst_E2eMenuWalk::printDiscovered(const Step &step, const Outcome &outcome, const QString &fill)
{
    // The row's own values written back as placeholders, longest first.
    QString found = outcome.effects.join(QLatin1String(" | "));
    QList<QPair<QString, QString>> values;
    for (auto it = outcome.values.cbegin(); it != outcome.values.cend(); ++it)
        if (!it.value().isEmpty() && it.value() != QLatin1String("0"))
            values.append({it.value(), it.key()});
    std::sort(values.begin(), values.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    for (const auto &value : values)
        found.replace(QRegularExpression(QStringLiteral("(?<![\\w.])%1(?![\\w])")
                                             .arg(QRegularExpression::escape(value.first))),
                      value.second);
    const QString key = outcome.on.isEmpty()
                            ? step.key()
                            : QStringLiteral("%1 %2: %3").arg(step.where, outcome.on, step.path.join(QLatin1String(" > ")));
    const QString middle = fill.isEmpty() ? QString() : QStringLiteral("QStringLiteral(\"%1\"), ").arg(fill);
    qInfo("        {QStringLiteral(\"%s\"), %sQStringLiteral(\"%s\")},  // %s", qPrintable(key),
          qPrintable(middle), qPrintable(found),
          qPrintable(outcome.row + QLatin1Char(' ') + outcome.errors.join(QLatin1String("; "))));
}

void tst_E2eMenuWalk::okTimeActions_data()
{
    okData(OkPart::TimeActions);
}

void tst_E2eMenuWalk::okTimeActions()
{
    ok();
}

void tst_E2eMenuWalk::okFolderSettings_data()
{
    okData(OkPart::FolderSettings);
}

void tst_E2eMenuWalk::okFolderSettings()
{
    ok();
}

void tst_E2eMenuWalk::okJobSettings_data()
{
    okData(OkPart::JobSettings);
}

void tst_E2eMenuWalk::okJobSettings()
{
    ok();
}

void tst_E2eMenuWalk::okOverridesMinimum_data()
{
    okData(OkPart::OverridesMinimum);
}

void tst_E2eMenuWalk::okOverridesMinimum()
{
    ok();
}

void tst_E2eMenuWalk::okOverrides_data()
{
    okData(OkPart::Overrides);
}

void tst_E2eMenuWalk::okOverrides()
{
    ok();
}

void tst_E2eMenuWalk::ok_data()
{
    okData(OkPart::Other);
}

// A node's settings, then the accounts editor's user details reached
// through the editor (the settings fetched the repositories the details
// list, as in the whole walk).
void tst_E2eMenuWalk::okOnTheSmallestScreen_data()
{
    okData(QStringList{QStringLiteral("nodes render0_1: Configuration > Configure  "),
                       QStringLiteral("menu bar: Management > Configure > Configure Accounts")});
}

void tst_E2eMenuWalk::okOnTheSmallestScreen()
{
    ok();
}

tst_E2eMenuWalk::OkPart tst_E2eMenuWalk::okPart(const QString &on, const QStringList &path)
{
    if (path.contains(QStringLiteral("Time actions")))
        return OkPart::TimeActions;
    if (path.contains(QStringLiteral("Overrides")))
        return path.last().startsWith(QLatin1String("Minimum")) ? OkPart::OverridesMinimum : OkPart::Overrides;
    if (path.first() == QLatin1String("Job settings"))
        return on.startsWith(QLatin1String("folder")) ? OkPart::FolderSettings : OkPart::JobSettings;
    return OkPart::Other;
}

void tst_E2eMenuWalk::okData(OkPart part)
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<bool>("inMenus");
    // The walk's steps name the items the menus have: a row of this table
    // names one of them.
    QSet<QString> walked;
    for (const Step &step : steps())
        walked.insert(step.key());
    for (const OkExpected &row : okTable()) {
        const Expected named{row.key, row.effect};
        const QString stepKey = named.stepKey();
        const int colon = stepKey.indexOf(QLatin1String(": "));
        const QStringList path = stepKey.mid(colon + 2).split(QStringLiteral(" > "));
        if (okPart(named.on(), path) != part)
            continue;
        QTest::newRow(qPrintable(row.key)) << stepKey.left(colon) << path
                                           << named.on() << row.fill << row.effect
                                           << walked.contains(stepKey);
    }
}

void tst_E2eMenuWalk::okData(const QStringList &keys)
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<QString>("effect");
    // The whole walk checks that each row is in the menus.
    QTest::addColumn<bool>("inMenus");
    for (const QString &key : keys) {
        const auto row = std::find_if(okTable().cbegin(), okTable().cend(),
                                      [&key](const OkExpected &ok) { return ok.key == key; });
        QVERIFY2(row != okTable().cend(), qPrintable(key));
        const Expected named{row->key, row->effect};
        const QString stepKey = named.stepKey();
        const int colon = stepKey.indexOf(QLatin1String(": "));
        QTest::newRow(qPrintable(key)) << stepKey.left(colon) << stepKey.mid(colon + 2).split(QStringLiteral(" > "))
                                       << named.on() << row->fill << row->effect << true;
    }
}

void tst_E2eMenuWalk::ok()
{
    QFETCH(QString, where);
    QFETCH(QStringList, path);
    QFETCH(QString, on);
    QFETCH(QString, fill);
    QFETCH(QString, effect);
    QFETCH(bool, inMenus);
    QVERIFY2(inMenus, "in no menu");
    const Step step{where, path};
    const Outcome outcome = outcomeOf(step, on, effect, fill);
    if (qEnvironmentVariableIntValue("ROVANE_WALK_DISCOVER") != 0) {
        printDiscovered(step, outcome, fill);
        return;
    }
    verifyEffects(outcome, effect, QString());
}

ROVANE_TEST_MAIN(tst_E2eMenuWalk)
#include "tst_e2e_menuwalk.moc"
