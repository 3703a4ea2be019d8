// The jobs view's context menu, keys and double click: each ends in a job
// action key handed to jobsActions (or to the two hand-over slots).
#include "JobView.h"


#include <core/ConsolePreferences.h>
#include <core/DispatcherSession.h>
#include <core/ViewHost.h>
#include <layouts/WorkspaceItem.h>
#include <jobs/job.h>
#include <jobs/jobsProxyModel.h>
#include <rclientlib/RFarmConstants.h>

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QSet>
#include <QSignalMapper>

using namespace RClientLib::Rights;
using RClientLib::JobStatus::isCompleted;

namespace {

// What a key or a menu entry needs of the selection and the rights.
enum Rule {
    Always,
    // The keys look at neither the archive flag nor how many rows are chosen.
    Managed,       // the rights to manage every job, one unlocked
    Pausable,      // and one running and not paused
    Resumable,     // and one paused
    NodeProcesses, // the right to change nodes' status, one job unlocked
    Priority,      // the right to change priorities, one job unlocked
    Locks,         // the rights to lock every job, one unlocked
    Unlocks,       // the rights to lock every job, one locked
    Deletes,       // the rights to delete every job
    // The menu's own: jobs not archived among them.
    AllFolders,
    SameParent,
    ManagedLive,          // the rights to manage every job, none archived, one unlocked
    SingleManagedLive,    // the same for one job
    PausableLive,
    ResumableLive,
    Reinit,               // managed, no folder, none on queue
    ManagesNodeProcesses, // the right to manage nodes' processes, no folder, one unlocked
    PriorityLive,         // the right to change priorities, none archived
    SingleJob,            // one job, not a folder
    SingleJobChunks,      // and the right to receive its chunks
    DeletesUnlocked,      // the rights to delete every job, one unlocked
    RuleCount
};

} // namespace

const QList<ViewKey> &JobView::keys()
{
    // Each row: the key's rule, then its menu entry's.
    static const QList<ViewKey> table = {
        {Qt::Key_Plus, Qt::ControlModifier, "expandAll", Always, Always},
        {Qt::Key_Minus, Qt::ControlModifier, "collapseAll", Always, Always},
        // The branch keys and the move key take any selection.
        {Qt::Key_Comma, Qt::ControlModifier, "expandChilds", Always, AllFolders},
        {Qt::Key_Period, Qt::ControlModifier, "collapseChilds", Always, AllFolders},
        {Qt::Key_G, Qt::ControlModifier, "moveJobs", Always, SameParent},
        {Qt::Key_U, Qt::ControlModifier, "jobRename", Managed, SingleManagedLive},
        {Qt::Key_B, Qt::ControlModifier, "jobChangeProject", Managed, ManagedLive},
        {Qt::Key_D, Qt::ControlModifier, "jobChangeDepartment", Managed, ManagedLive},
        // The key wants an unlocked job; the menu, none archived.
        {Qt::Key_I, Qt::ControlModifier, "jobChangePriority", Priority, PriorityLive},
        {Qt::Key_W, Qt::ControlModifier, "jobChangeMaxNodes", Managed, ManagedLive},
        {Qt::Key_E, Qt::ControlModifier, "jobChangeDepend", Managed, ManagedLive},
        {Qt::Key_T, Qt::ControlModifier, "jobChangePool", Managed, ManagedLive},
        {Qt::Key_Y, Qt::ControlModifier, "jobChangeNotes", Managed, ManagedLive},
        {Qt::Key_P, Qt::ControlModifier, "jobPause", Pausable, PausableLive},
        {Qt::Key_R, Qt::ControlModifier, "jobResume", Resumable, ResumableLive},
        {Qt::Key_Z, Qt::ControlModifier, "jobReinit", Managed, Reinit},
        // The keys test the right to change nodes' status, the menu the
        // right to manage their processes.
        {Qt::Key_J, Qt::ControlModifier, "jobKillandpause", NodeProcesses, ManagesNodeProcesses},
        {Qt::Key_H, Qt::ControlModifier, "jobKillandredo", NodeProcesses, ManagesNodeProcesses},
        {Qt::Key_O, Qt::ControlModifier, "jobOpenoutput", Always, SingleJob},
        {Qt::Key_C, Qt::ControlModifier, "jobChunksDetails", Always, SingleJobChunks},
        // The menu shows Ctrl+B on the drive mappings too; the key sets the project.
        {Qt::Key_B, Qt::ControlModifier, "jobInspectMaps", Always, SingleJob},
        {Qt::Key_S, Qt::ControlModifier, "jobLock", Locks, Locks},
        {Qt::Key_X, Qt::ControlModifier, "jobUnlock", Unlocks, Unlocks},
        // The key deletes locked jobs too.
        {Qt::Key_Delete, Qt::NoModifier, "jobDelete", Deletes, DeletesUnlocked},
        // No menu entry: the bar's button.
        {Qt::Key_F, Qt::ControlModifier, "addFolder", Always, Always},
    };
    return table;
}

QAction *JobView::addAction(QMenu *menu, const QString &text, const QString &key, bool checkable)
{
    QAction *action = menu->addAction(ViewKeys::label(keys(), text, key));
    action->setCheckable(checkable);
    m_actions.insert(key, action);
    m_actionsMapper->setMapping(action, key);
    connect(action, &QAction::triggered, m_actionsMapper,
            QOverload<>::of(&QSignalMapper::map));
    return action;
}

void JobView::buildContextMenu()
{
    m_actionsMapper = new QSignalMapper(this);
    m_submissionsMapper = new QSignalMapper(this);
    m_instancesMapper = new QSignalMapper(this);
    m_scriptsMapper = new QSignalMapper(this);
    connect(m_actionsMapper, &QSignalMapper::mappedString, this, &JobView::jobsActions);
    connect(m_submissionsMapper, &QSignalMapper::mappedString, this,
            &JobView::submissionsActions);
    connect(m_instancesMapper, &QSignalMapper::mappedString, this,
            &JobView::instancesViewActions);
    connect(m_scriptsMapper, &QSignalMapper::mappedObject, this, &JobView::onScriptAction);

    m_menu = new QMenu(this);
    m_scriptsMenu = m_menu->addMenu(tr("Scripts"));
    m_menu->addSeparator();
    addAction(m_menu, tr("Expand all  "), QStringLiteral("expandAll"));
    addAction(m_menu, tr("Collapse all  "), QStringLiteral("collapseAll"));
    addAction(m_menu, tr("Expand branch "), QStringLiteral("expandChilds"));
    addAction(m_menu, tr("Collapse branch  "), QStringLiteral("collapseChilds"));
    m_menu->addSeparator();
    addAction(m_menu, tr("Move item(s) to root"), QStringLiteral("rootJobs"));
    addAction(m_menu, tr("Move item(s)  "), QStringLiteral("moveJobs"));
    m_menu->addSeparator();

    m_settingsMenu = m_menu->addMenu(tr("Job settings"));
    m_timeMenu = m_settingsMenu->addMenu(tr("Time actions"));
    addAction(m_timeMenu, tr("Starts"), QStringLiteral("jobStartOn"), true);
    addAction(m_timeMenu, tr("Pause"), QStringLiteral("jobPauseOn"), true);
    addAction(m_timeMenu, tr("Resume"), QStringLiteral("jobResumeOn"), true);
    addAction(m_settingsMenu, tr("Rename  "), QStringLiteral("jobRename"));
    addAction(m_settingsMenu, tr("Set project"), QStringLiteral("jobChangeProject"));
    addAction(m_settingsMenu, tr("Set department"),
              QStringLiteral("jobChangeDepartment"));
    addAction(m_settingsMenu, tr("Set priority  "), QStringLiteral("jobChangePriority"));
    addAction(m_settingsMenu, tr("Set maximum instances  "),
              QStringLiteral("jobChangeMaxNodes"));
    addAction(m_settingsMenu, tr("Set dependencies ID  "),
              QStringLiteral("jobChangeDepend"));
    m_dependMenu = m_settingsMenu->addMenu(tr("Change depend mode"));
    addAction(m_dependMenu, tr("Successes"), QStringLiteral("jobChangeDependModeSuccess"));
    addAction(m_dependMenu, tr("Warnings"), QStringLiteral("jobChangeDependModeWarning"));
    addAction(m_dependMenu, tr("Errors"), QStringLiteral("jobChangeDependModeError"));
    addAction(m_settingsMenu, tr("Set pool(s)"), QStringLiteral("jobChangePool"));
    addAction(m_settingsMenu, tr("Set excluded pool(s)"), QStringLiteral("jobChangeExcludedPool"));
    addAction(m_settingsMenu, tr("Set owner"), QStringLiteral("jobChangeOwner"));
    addAction(m_settingsMenu, tr("Set notes  "), QStringLiteral("jobChangeNotes"));
    addAction(m_settingsMenu, tr("Set environment"), QStringLiteral("changeEnvironment"));
    addAction(m_settingsMenu, tr("Set exit codes error check"),
              QStringLiteral("changeExitCodesCheck"));
    addAction(m_settingsMenu, tr("Set logs error check"), QStringLiteral("changeLogsCheck"));
    addAction(m_settingsMenu, tr("Set frames check options"),
              QStringLiteral("changeMissingFramesCheck"));
    addAction(m_settingsMenu, tr("Set frames path mask"), QStringLiteral("changeFramesPrefixPath"));
    m_settingsMenu->addSeparator();
    m_overridesMenu = m_settingsMenu->addMenu(tr("Overrides"));
    struct Entry
    {
        const char *text;
        const char *key;
    };
    static const Entry overrides[] = {
        {QT_TR_NOOP("Minimum Logical units"), "jobSetMinimumLogicalUnits"},
        {QT_TR_NOOP("Minimum cores"), "jobSetMinimumCores"},
        {QT_TR_NOOP("Minimum physical units"), "jobSetMinimumPhysicalUnits"},
        {QT_TR_NOOP("Minimum cores speed"), "jobSetMinimumCoresSpeed"},
        {QT_TR_NOOP("Minimum ram amount"), "jobSetMinimumRamAmount"},
        {QT_TR_NOOP("Minimum disk space"), "jobSetMinimumDiskSpaceAmount"},
        {QT_TR_NOOP("Process valid exit codes"), "jobSetProcessValidExitCodes"},
        {QT_TR_NOOP("Process warning exit codes"), "jobSetProcessWarningExitCodes"},
        {QT_TR_NOOP("Process error exit codes"), "jobSetProcessErrorExitCodes"},
        {QT_TR_NOOP("Process valid log texts"), "jobSetProcessValidLogTexts"},
        {QT_TR_NOOP("Process warning log texts"), "jobSetProcessWarningLogTexts"},
        {QT_TR_NOOP("Process error log texts"), "jobSetProcessErrorLogTexts"},
        {QT_TR_NOOP("Chunks timeout"), "setChunksTimeout"},
        {QT_TR_NOOP("Chunks maximum requeue"), "setChunksMaximumRequeue"},
        {QT_TR_NOOP("Mail address"), "setMailAddress"},
        {QT_TR_NOOP("Job notifications"), "setJobNotifications"},
        {QT_TR_NOOP("Chunks notifications"), "setChunksNotifications"},
    };
    for (const Entry &entry : overrides)
        addAction(m_overridesMenu, tr(entry.text), QLatin1String(entry.key));
    m_settingsMenu->addSeparator();
    addAction(m_settingsMenu, tr("Inspect attributes"), QStringLiteral("inspectAttributes"));
    addAction(m_settingsMenu, tr("Set template"), QStringLiteral("jobChangeTemplate"));
    m_menu->addSeparator();
    addAction(m_menu, tr("Pause  "), QStringLiteral("jobPause"));
    addAction(m_menu, tr("Resume  "), QStringLiteral("jobResume"));
    addAction(m_menu, tr("Reinit  "), QStringLiteral("jobReinit"));
    m_nodesMenu = m_menu->addMenu(tr("Nodes working on"));
    addAction(m_nodesMenu, tr("Kill and pause  "), QStringLiteral("jobKillandpause"));
    addAction(m_nodesMenu, tr("Kill and redo  "), QStringLiteral("jobKillandredo"));
    addAction(m_nodesMenu, tr("Kill and go"), QStringLiteral("jobKillandgo"));
    m_nodesMenu->addSeparator();
    m_selectIntoMenu = m_nodesMenu->addMenu(tr("Select into view"));
    m_menu->addSeparator();
    addAction(m_menu, tr("Open output folder  "), QStringLiteral("jobOpenoutput"));
    addAction(m_menu, tr("Chunks detail  "), QStringLiteral("jobChunksDetails"));
    addAction(m_menu, tr("Manual frame check"), QStringLiteral("jobFrameCheck"));
    m_menu->addSeparator();
    addAction(m_menu, tr("Inspect drive mappings  "), QStringLiteral("jobInspectMaps"));
    m_menu->addSeparator();
    addAction(m_menu, tr("Lock  "), QStringLiteral("jobLock"));
    addAction(m_menu, tr("Unlock  "), QStringLiteral("jobUnlock"));
    m_menu->addSeparator();
    addAction(m_menu, tr("Archive"), QStringLiteral("jobArchive"));
    addAction(m_menu, tr("Unarchive"), QStringLiteral("jobUnarchive"));
    m_menu->addSeparator();
    addAction(m_menu, tr("Delete  "), QStringLiteral("jobDelete"));
    addAction(m_menu, tr("Delete requeued jobs"), QStringLiteral("jobDeleteRequeuedSelection"));
    m_sendToMenu = m_menu->addMenu(tr("Send job to"));
}

void JobView::clearMappedMenu(QMenu *menu, QSignalMapper *mapper)
{
    const QList<QAction *> entries = menu->actions();
    for (QAction *entry : entries) {
        mapper->removeMappings(entry);
        menu->removeAction(entry);
        delete entry;
    }
}

bool JobView::prepareContextMenu()
{
    if (services().buildScriptsMenu)
        services().buildScriptsMenu(m_scriptsMenu, m_scriptsMapper, 0);

    const QModelIndexList rows = selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return false;

    const bool single = rows.size() == 1;
    const QModelIndex firstParent = rows.first().parent();
    bool sameParent = true, anyFolder = false, allFolders = true, anyLocked = false;
    bool anyUnlocked = false, pausable = false, resumable = false, noneQueued = true;
    bool anyRequeued = false, anyPacket1 = false, archivable = false, unarchivable = false;
    bool manage = true, priority = hasRight(ChangeJobsPriorities), del = true, lock = true;
    bool archive = true;
    const job *first = nullptr;
    for (const QModelIndex &row : rows) {
        const job *item = m_proxy->jobAt(row);
        if (!item)
            continue;
        if (!first)
            first = item;
        if (row.parent() != firstParent)
            sameParent = false;
        const bool folder = item->getJobType() == 1;
        anyFolder |= folder;
        allFolders &= folder;
        (item->getLocked() ? anyLocked : anyUnlocked) = true;
        const int status = item->getStatus();
        if (!item->getPaused() && !isCompleted(status) && !item->getArchivied())
            pausable = true;
        if (item->getPaused() && !item->getArchivied())
            resumable = true;
        if (status == RClientLib::JobStatus::OnQueue)
            noneQueued = false;
        if (item->getRequeued() != 0)
            anyRequeued = true;
        if (item->getPacketType() == 1)
            anyPacket1 = true;
        if (!folder && isCompleted(status) && !item->getArchivied() && !item->getLocked())
            archivable = true;
        if (item->getArchivied() && !item->getLocked())
            unarchivable = true;
        if (item->getArchivied() || !hasRightFor(item, ManageOwnJobs, ManageOthersJobs))
            manage = false;
        if (item->getArchivied())
            priority = false;
        if (!hasRightFor(item, DeleteOwnJobs, DeleteOthersJobs))
            del = false;
        if (!hasRightFor(item, LockOwnJobs, LockOthersJobs))
            lock = false;
        if (!hasRightFor(item, ArchiveOwnJobs, ArchiveOthersJobs))
            archive = false;
    }
    const bool noFolder = !anyFolder;
    bool chunks = false;
    if (first) {
        const unsigned long long mask = m_context.session->rights();
        chunks = (mask & AllRights) != 0
                 || (first->isOwnJob() ? (mask & ReceiveOwnChunks) != 0
                                       : (mask & ReceiveOthersChunks) != 0);
    }
    const bool ownerChange = (m_context.session->rights() & AllRights) != 0;

    auto enable = [this](std::initializer_list<const char *> keys, bool on) {
        for (const char *key : keys) {
            if (QAction *action = m_actions.value(QLatin1String(key)))
                action->setEnabled(on);
        }
    };
    bool rules[RuleCount] = {};
    rules[Always] = true;
    rules[AllFolders] = allFolders;
    rules[SameParent] = sameParent;
    rules[ManagedLive] = manage && anyUnlocked;
    rules[SingleManagedLive] = single && rules[ManagedLive];
    rules[PausableLive] = pausable && rules[ManagedLive];
    rules[ResumableLive] = resumable && rules[ManagedLive];
    rules[Reinit] = noFolder && rules[ManagedLive] && noneQueued;
    rules[ManagesNodeProcesses] = noFolder && hasRight(ManageNodeProcesses) && anyUnlocked;
    rules[PriorityLive] = priority;
    rules[SingleJob] = single && noFolder;
    rules[SingleJobChunks] = rules[SingleJob] && chunks;
    rules[Locks] = lock && anyUnlocked;
    rules[Unlocks] = lock && anyLocked;
    rules[DeletesUnlocked] = del && anyUnlocked;
    for (const ViewKey &row : keys())
        enable({row.command}, rules[row.menuRule]);
    // The entries without a key.
    enable({"rootJobs"}, rules[SameParent]);
    enable({"jobStartOn", "jobPauseOn", "jobResumeOn"},
           (pausable || resumable) && manage && anyUnlocked && noFolder);
    enable({"jobKillandgo"}, rules[ManagesNodeProcesses]);
    enable({"jobChangeDependModeSuccess", "jobChangeDependModeWarning", "jobChangeDependModeError",
            "jobChangeExcludedPool"},
           rules[ManagedLive]);
    enable({"jobChangeOwner"}, ownerChange);
    enable({"jobChangeTemplate", "changeEnvironment", "changeExitCodesCheck", "changeLogsCheck",
            "changeMissingFramesCheck", "changeFramesPrefixPath", "jobSetMinimumLogicalUnits",
            "jobSetMinimumCores", "jobSetMinimumPhysicalUnits", "jobSetMinimumCoresSpeed",
            "jobSetMinimumRamAmount", "jobSetMinimumDiskSpaceAmount",
            "jobSetProcessValidExitCodes", "jobSetProcessWarningExitCodes",
            "jobSetProcessErrorExitCodes", "jobSetProcessValidLogTexts",
            "jobSetProcessWarningLogTexts", "jobSetProcessErrorLogTexts", "setChunksTimeout",
            "setChunksMaximumRequeue", "setMailAddress", "setJobNotifications",
            "setChunksNotifications"},
           manage && noFolder && anyUnlocked);
    enable({"inspectAttributes"}, rules[SingleJob]);
    enable({"jobFrameCheck"}, single && noFolder && anyPacket1 && manage);
    enable({"jobArchive"}, archivable && archive);
    enable({"jobUnarchive"}, unarchivable && archive);
    enable({"jobDeleteRequeuedSelection"}, del && anyRequeued);

    if (single && first) {
        m_actions.value(QStringLiteral("jobStartOn"))->setChecked(first->getStartsOn() != 0);
        m_actions.value(QStringLiteral("jobPauseOn"))->setChecked(first->getPauseOn() != 0);
        m_actions.value(QStringLiteral("jobResumeOn"))->setChecked(first->getResumesOn() != 0);
    }

    clearMappedMenu(m_sendToMenu, m_submissionsMapper);
    clearMappedMenu(m_selectIntoMenu, m_instancesMapper);
    {
        for (const WorkspaceItem *item : m_context.host->submissionPanels()) {
            QAction *entry = m_sendToMenu->addAction(item->name);
            m_submissionsMapper->setMapping(entry, QStringLiteral("%1").arg(item->id));
            connect(entry, &QAction::triggered, m_submissionsMapper,
                    QOverload<>::of(&QSignalMapper::map));
        }
        for (const WorkspaceItem *item : m_context.host->instancesViews()) {
            QAction *entry = m_selectIntoMenu->addAction(item->name);
            m_instancesMapper->setMapping(entry, QStringLiteral("%1").arg(item->id));
            connect(entry, &QAction::triggered, m_instancesMapper,
                    QOverload<>::of(&QSignalMapper::map));
        }
    }
    return true;
}

void JobView::mousePressEvent(QMouseEvent *event)
{
    QTreeView::mousePressEvent(event);
    if (event->button() == Qt::RightButton && prepareContextMenu())
        m_menu->popup(event->globalPos());
    event->accept();
}

void JobView::keyPressEvent(QKeyEvent *event)
{
    m_pressedModifiers.pressed(event);
    // The tree view decides for the keys it knows; a shortcut of the view
    // is taken here, after it, and acted on when it is let go.
    QTreeView::keyPressEvent(event);
    if (ViewKeys::find(keys(), event->key(), event->modifiers()))
        event->accept();
}

void JobView::keyReleaseEvent(QKeyEvent *event)
{
    // Only the view's keys act on the selection; reading it for any other
    // (Ctrl+A over a whole farm, a modifier let go) would walk every
    // selected row.
    const ViewKey *bound = ViewKeys::find(keys(), event->key(), m_pressedModifiers.released(event));
    if (!bound) {
        QTreeView::keyReleaseEvent(event);
        return;
    }
    event->accept();
    const QList<job *> jobs = selectedJobs();
    if (jobs.isEmpty()) {
        QTreeView::keyReleaseEvent(event);
        return;
    }
    bool keyPausable = false, anyPaused = false, anyLocked = false, anyUnlocked = false;
    bool keyManage = true, keyDelete = true, keyLock = true;
    for (const job *item : jobs) {
        if (!item->getPaused() && !isCompleted(item->getStatus()))
            keyPausable = true;
        anyPaused |= item->getPaused();
        (item->getLocked() ? anyLocked : anyUnlocked) = true;
        keyManage &= hasRightFor(item, ManageOwnJobs, ManageOthersJobs);
        keyDelete &= hasRightFor(item, DeleteOwnJobs, DeleteOthersJobs);
        keyLock &= hasRightFor(item, LockOwnJobs, LockOthersJobs);
    }
    bool rules[RuleCount] = {};
    rules[Always] = true;
    rules[Managed] = keyManage && anyUnlocked;
    rules[Pausable] = keyPausable && rules[Managed];
    rules[Resumable] = anyPaused && rules[Managed];
    rules[NodeProcesses] = hasRight(ChangeNodeStatus) && anyUnlocked;
    rules[Priority] = hasRight(ChangeJobsPriorities) && anyUnlocked;
    rules[Locks] = keyLock && anyUnlocked;
    rules[Unlocks] = keyLock && anyLocked;
    rules[Deletes] = keyDelete;
    const bool allowed = rules[bound->keyRule];

    const QString command = QLatin1String(bound->command);
    if (!allowed) {
        event->ignore();
    } else {
        // The action runs its own rights and connection tests; the menu's
        // enabled states are not consulted for keys.
        jobsActions(command);
    }
    QTreeView::keyReleaseEvent(event);
}

void JobView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
    event->accept();
    if (event->button() != Qt::LeftButton || !m_context.session->isOnline())
        return;
    const QList<job *> jobs = selectedJobs();
    if (jobs.isEmpty())
        return;
    const job *item = jobs.first();
    const bool locked = item->getLocked();
    const bool manage = hasRightFor(item, ManageOwnJobs, ManageOthersJobs) && !locked;
    const bool nodeStatus = hasRight(ChangeNodeStatus) && !locked;
    QString key;
    switch (m_context.preferences->jobViewDoubleClickAction) {
    case 0:
        if (manage)
            key = item->getPaused() ? QStringLiteral("jobResume") : QStringLiteral("jobPause");
        break;
    case 1:
        if (manage)
            key = QStringLiteral("jobReinit");
        break;
    case 2:
        if (nodeStatus)
            key = QStringLiteral("jobKillandpause");
        break;
    case 3:
        if (nodeStatus)
            key = QStringLiteral("jobKillandredo");
        break;
    case 4:
        if (manage)
            key = QStringLiteral("jobRename");
        break;
    case 5:
        if (hasRight(ChangeJobsPriorities) && !locked)
            key = QStringLiteral("jobChangePriority");
        break;
    case 6:
        if (manage)
            key = QStringLiteral("jobChangeMaxNodes");
        break;
    case 7:
        if (manage)
            key = QStringLiteral("jobChangeDepend");
        break;
    case 8:
        if (manage)
            key = QStringLiteral("jobChangePool");
        break;
    case 9:
        if (manage)
            key = QStringLiteral("jobChangeNotes");
        break;
    case 10:
        key = QStringLiteral("jobOpenoutput");
        break;
    case 11:
        key = QStringLiteral("jobChunksDetails");
        break;
    case 12:
        key = QStringLiteral("expandAndCollapse");
        break;
    default:
        break;
    }
    if (!key.isEmpty())
        jobsActions(key);
}

void JobView::onScriptAction(QObject *script)
{
    services().runScriptFrom(0, this, script);
}
