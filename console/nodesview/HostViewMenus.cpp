/*
 * Builds the nodes view's right-click menu and decides, at each right-click, which of its entries
 * the selection, the session's rights and its online state allow. keyAction makes the fixed
 * entries: it routes each one through a single signal mapper to hostsActions with its command key
 * and records the action in m_actions under that key. The other menus get their own mappers to the
 * matching slots. prepareContextMenu must run before the menu opens. It gathers state from every
 * selected node, fills a rule table and enables entries from their key's rule. The service,
 * priority and alarm passes and the dynamic menus then override that.
 */
#include "HostView.h"

#include <nodes/NodesLog.h>

#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>

#include <rclientlib/RFarmConstants.h>

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalMapper>

namespace NodeStatus = RClientLib::NodeStatus;
namespace Rights = RClientLib::Rights;

QAction *HostView::keyAction(QMenu *menu, const QString &text, const QString &key)
{
    // The label comes from ViewKeys::label with the view's keys. m_actions lets later passes find
    // the action by its command key, and a repeated key would replace the earlier entry there.
    QAction *action = menu->addAction(ViewKeys::label(keys(), text, key));
    connect(action, &QAction::triggered, m_keyMapper, QOverload<>::of(&QSignalMapper::map));
    m_keyMapper->setMapping(action, key);
    m_actions.insert(key, action);
    return action;
}

void HostView::createActions()
{
    m_contextMenu = new QMenu(this);
    m_keyMapper = new QSignalMapper(this);
    // Every keyAction entry ends in hostsActions with its command key.
    connect(m_keyMapper, &QSignalMapper::mappedString, this, &HostView::hostsActions);
    QMenu *menu = m_contextMenu;

    m_scriptsMenu = menu->addMenu(tr("Scripts"));
    m_scriptsMapper = new QSignalMapper(this);
    // Script entries map to their script object. With no launcher set, choosing one only logs a
    // warning.
    connect(m_scriptsMapper, &QSignalMapper::mappedObject, this, [this](QObject *script) {
        if (m_links.launchScript)
            m_links.launchScript(script, this);
        else
            qCWarning(lcNodes, "nodes view: no script launcher to run a user script");
    });
    menu->addSeparator();
    keyAction(menu, tr("Refresh"), "hostRefresh");
    menu->addSeparator();
    keyAction(menu, tr("Pause"), "hostPause");
    keyAction(menu, tr("Resume"), "hostResume");
    keyAction(menu, tr("Kill and Go On  "), "hostKillAndGo");
    keyAction(menu, tr("Kill and Redo  "), "hostKillAndRedo");
    keyAction(menu, tr("Kill and Pause  "), "hostKillAndPause");
    QMenu *priority = menu->addMenu(tr("Process priority"));
    // These are checkable so that applyCheckMarksAndAlarms can tick the selected node's current
    // priority.
    keyAction(priority, tr("Idle  "), "hostPriorityIdle")->setCheckable(true);
    keyAction(priority, tr("Normal  "), "hostPriorityNormal")->setCheckable(true);
    keyAction(priority, tr("High  "), "hostPriorityHigh")->setCheckable(true);
    keyAction(priority, tr("Realtime  "), "hostPriorityRealtime")->setCheckable(true);
    keyAction(menu, tr("Set notes  "), "hostChangeNotes");
    menu->addSeparator();
    QMenu *realtime = menu->addMenu(tr("Realtime log streaming"));
    keyAction(realtime, tr("Enable and Open view  "), "hostRealtimeLogEnableAndOpen");
    keyAction(realtime, tr("Enable  "), "hostRealtimeLogEnable");
    keyAction(realtime, tr("Disable  "), "hostRealtimeLogDisable");
    keyAction(realtime, tr("Open View  "), "hostRealtimeLogView");
    keyAction(menu, tr("Workstation logs  "), "hostProcessesLogs");
    menu->addSeparator();
    // This menu and the other kept submenus start empty; the members let later code fill them per
    // selection.
    m_currentJobMenu = menu->addMenu(tr("Select current job in view"));
    menu->addSeparator();
    QMenu *alarms = menu->addMenu(tr("Alarms"));
    keyAction(alarms, tr("Accept Cpus alarm"), "hostAcceptCpuAlarm");
    keyAction(alarms, tr("Accept Ram alarm"), "hostAcceptRamAlarm");
    keyAction(alarms, tr("Accept Disks alarm"), "hostAcceptDisksAlarm");
    m_purgeTemplatesMenu = menu->addMenu(tr("Purge templates exclusion list"));
    m_purgeJobsMenu = menu->addMenu(tr("Purge jobs exclusion list"));
    m_selectExcludedMenu = menu->addMenu(tr("Select job in exclusion list"));
    keyAction(menu, tr("Supported templates  "), "hostSupportedTemplates");
    menu->addSeparator();
    keyAction(menu, tr("Soft restart  "), "hostSoftRestart");
    menu->addSeparator();
    QMenu *configuration = menu->addMenu(tr("Configuration"));
    keyAction(configuration, tr("Configure  "), "hostConfigure");
    configuration->addSeparator();
    m_addPoolMenu = configuration->addMenu(tr("Add to pool"));
    m_removePoolMenu = configuration->addMenu(tr("Remove from pool"));
    configuration->addSeparator();
    QMenu *inspect = configuration->addMenu(tr("Inspect clipboard"));
    keyAction(inspect, tr("Windows  "), "hostInspectWin");
    keyAction(inspect, tr("Mac  "), "hostInspectMac");
    keyAction(inspect, tr("Linux  "), "hostInspectLinux");
    keyAction(configuration, tr("Copy configuration  "), "hostCopyConfiguration");
    keyAction(configuration, tr("Paste configuration  "), "hostPasteConfiguration");
    configuration->addSeparator();
    m_presetsMenu = configuration->addMenu(tr("Apply preset"));
    keyAction(configuration, tr("Create preset from current config"), "hostCreateConfigPreset");
    keyAction(configuration, tr("Manage presets"), "hostManagePresets");
    QMenu *service = menu->addMenu(tr("Service"));
    keyAction(service, tr("Start  "), "hostStartService");
    keyAction(service, tr("Stop  "), "hostStopService");
    keyAction(service, tr("Restart  "), "hostRestartService");
    service->addSeparator();
    keyAction(service, tr("Query  "), "hostQueryService");
    QMenu *events = menu->addMenu(tr("System events"));
    keyAction(events, tr("Restart  "), "hostRestartHost");
    keyAction(events, tr("Shutdown  "), "hostShutdownHost");
    keyAction(events, tr("Suspend  "), "hostSuspend");
    keyAction(events, tr("Hibernate  "), "hostIbernate");
    keyAction(events, tr("Force logout  "), "hostForceLogout");
    events->addSeparator();
    keyAction(events, tr("Wake up  "), "hostWakeup");
    keyAction(menu, tr("Remote Control  "), "hostRemoteControl");
    menu->addSeparator();
    keyAction(menu, tr("Details"), "hostDetails");
    menu->addSeparator();
    keyAction(menu, tr("Remove  "), "hostRemoveInstance");

    // Each object mapper sends the QObject mapped to the chosen entry to the given slot.
    auto objectMapper = [this](void (HostView::*slot)(QObject *)) {
        auto *mapper = new QSignalMapper(this);
        connect(mapper, &QSignalMapper::mappedObject, this, slot);
        return mapper;
    };
    m_templatesPurgeMapper = objectMapper(&HostView::templatesPurgeActions);
    m_jobsPurgeMapper = objectMapper(&HostView::jobsPurgeActions);
    m_excludedJobMapper = objectMapper(&HostView::jobsSelectPurgeActions);
    m_currentJobMapper = objectMapper(&HostView::jobSelectActions);
    // The order matters: mapper 0 goes to the Windows presets slot, 1 to Linux and 2 to Mac.
    void (HostView::*presetSlots[3])(const QString &) = {&HostView::configPresetsWinActions,
                                                        &HostView::configPresetsLinuxActions,
                                                        &HostView::configPresetsMacActions};
    m_poolAddMapper = new QSignalMapper(this);
    connect(m_poolAddMapper, &QSignalMapper::mappedString, this, &HostView::poolsAddAction);
    m_poolRemoveMapper = new QSignalMapper(this);
    connect(m_poolRemoveMapper, &QSignalMapper::mappedString, this, &HostView::poolsRemoveAction);
    for (int i = 0; i < 3; ++i) {
        m_presetMappers[i] = new QSignalMapper(this);
        connect(m_presetMappers[i], &QSignalMapper::mappedString, this, presetSlots[i]);
    }
}

bool HostView::prepareContextMenu()
{
    // When a builder is linked, the scripts menu is refilled through it. The menu stays disabled
    // while empty, and this happens even when nothing is selected.
    if (m_links.buildScriptsMenu)
        m_links.buildScriptsMenu(m_scriptsMenu, m_scriptsMapper);
    m_scriptsMenu->setEnabled(!m_scriptsMenu->isEmpty());
    const QModelIndexList rows = selectedSourceRows();
    // With no selected rows there is no menu, and the caller opens nothing.
    if (rows.isEmpty())
        return false;
    // A host row counts as all of its instances. canPause, canResume and canKill turn true when
    // any node qualifies. allOffline stays true only if every node is offline, so hosts with no
    // instances count as offline.
    bool canPause = false, canResume = false, canKill = false, allOffline = true;
    for (const QModelIndex &source : rows) {
        QList<const instance *> nodes;
        if (const host *machine = hostsBaseModel::hostAt(source))
            for (const instance *node : machine->instances())
                nodes << node;
        else if (const instance *node = instancesBaseModel::instanceAt(source))
            nodes << node;
        for (const instance *node : nodes) {
            const int status = node->getStatus();
            // A node that will pause or is paused can be resumed, and one that is neither can be
            // paused, so a mixed selection enables both.
            canPause |= !node->getWillPause() && status != NodeStatus::Paused;
            canResume |= node->getWillPause() || status == NodeStatus::Paused;
            // Kill needs at least one node that is in a job, starting one, or running a pre- or
            // post-chunk action.
            canKill |= status == NodeStatus::JobInProgress || status == NodeStatus::StartingJob
                       || status == NodeStatus::PreChunkAction
                       || status == NodeStatus::PostChunkAction;
            allOffline &= status == NodeStatus::Offline;
        }
    }
    auto clipboardFilled = [this](int platform) {
        // With no clipboard check linked, paste counts as possible.
        return !m_links.clipboardFilled || m_links.clipboardFilled(platform);
    };
    auto right = [this](unsigned long long wanted) { return m_session->hasRight(wanted); };
    using namespace RClientLib::Platform;
    // single counts selected rows, so one host row with several instances still counts as single.
    const bool single = rows.size() == 1;
    // The table is indexed by the Platform rule ids, and every rule not set below stays false.
    bool rules[RuleCount] = {};
    rules[Anyone] = true;
    rules[SomeOnline] = !allOffline;
    rules[Pausable] = right(Rights::ChangeNodeStatus) && canPause;
    rules[Resumable] = right(Rights::ChangeNodeStatus) && canResume;
    rules[Killable] = right(Rights::ManageNodeProcesses) && canKill;
    rules[ProcessPriority] = right(Rights::ManageNodeProcesses) && !allOffline;
    rules[Notes] = right(Rights::SetNodeNotes);
    rules[NodeLogs] = right(Rights::ManageNodeLogs) && !allOffline;
    rules[SoftRestart] = right(Rights::SoftRestartNode) && !allOffline;
    rules[SystemEvents] = right(Rights::SendNodeSystemEvents);
    rules[Configuration] = right(Rights::ChangeNodeConfiguration);
    rules[PasteWindows] = rules[Configuration] && clipboardFilled(Windows);
    rules[PasteLinux] = rules[Configuration] && clipboardFilled(Linux);
    rules[PasteMac] = rules[Configuration] && clipboardFilled(MacOSX);
    rules[RemovesOffline] = right(Rights::ConfigureDispatcher) && allOffline;
    rules[SingleNode] = single;
    // An offline node reports no templates.
    rules[SingleOnline] = single && !allOffline;
    const bool online = m_session->isOnline();
    // An entry whose key has no action in m_actions is skipped. While the session is offline,
    // every entry is disabled whatever its rule says.
    auto enable = [this, online, &rules](const char *key, int rule) {
        if (QAction *action = m_actions.value(QLatin1String(key)))
            action->setEnabled(online && rules[rule]);
    };
    // Rows with OwnMenu are left out of this pass.
    for (const ViewKey &row : keys())
        if (row.menuRule != OwnMenu)
            enable(row.command, row.menuRule);
    // The entries without a key.
    enable("hostCreateConfigPreset", Configuration);
    enable("hostDetails", SingleNode);
    // These calls come after the rule pass, so their service, priority and alarm states win over
    // it.
    applyServiceStates();
    applyCheckMarksAndAlarms(rows);
    fillDynamicMenus(rows);
    return true;
}

void HostView::applyCheckMarksAndAlarms(const QModelIndexList &rows)
{
    // node is set only when exactly one row is selected and instanceAt finds an instance there.
    // Otherwise every priority is unticked.
    const instance *node = rows.size() == 1 ? instancesBaseModel::instanceAt(rows.first()) : nullptr;
    const char *const priorities[] = {"hostPriorityIdle", "hostPriorityNormal", "hostPriorityHigh",
                                      "hostPriorityRealtime"};
    // Priority i + 1 ticks entry i, so 1 is Idle, 2 Normal, 3 High and 4 Realtime; any other value
    // ticks none.
    for (int i = 0; i < 4; ++i)
        if (QAction *action = m_actions.value(QLatin1String(priorities[i])))
            action->setChecked(node && node->getProcessPriority() == i + 1);
    const instanceAlarmState state = node ? node->getAlarmState() : instanceAlarmState();
    const QPair<const char *, bool> alarms[] = {
        {"hostAcceptCpuAlarm", state.getCpuAlarm() && !state.getCpuAccepted()},
        {"hostAcceptRamAlarm", state.getRamAlarm() && !state.getRamAccepted()},
        {"hostAcceptDisksAlarm", state.getDiskAlarm() && !state.getDiskAccepted()}};
    // Each accept entry is enabled only while its alarm is raised and not yet accepted, whatever
    // the rule pass set.
    for (const auto &alarm : alarms)
        if (QAction *action = m_actions.value(QLatin1String(alarm.first)))
            action->setEnabled(alarm.second);
}

void HostView::mousePressEvent(QMouseEvent *event)
{
    // The base press runs first so the click can change the selection before the menu reads it.
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::RightButton && prepareContextMenu())
        m_contextMenu->exec(event->globalPos());
    // The event is accepted whether or not a menu opened.
    event->accept();
}
