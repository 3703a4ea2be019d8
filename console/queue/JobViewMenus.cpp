// The jobs view's context menu, keys and double click: each ends in a job
// action key handed to jobsActions (or to the two hand-over slots).
#include "JobView.h"

#include "QueueLog.h"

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
#include <QSignalMapper>

#include <iterator>

using namespace RClientLib::Rights;
using RClientLib::JobStatus::isCompleted;

// What the rules read of a selection. A right is tested once for the user's
// own jobs and once for others', so the facts say which of them there are.
struct JobView::Facts
{
    int count = 0;
    bool sameParent = true;
    bool anyFolder = false;
    bool allFolders = true;
    bool anyLocked = false;
    bool anyUnlocked = false;
    bool anyArchived = false;
    bool pausable = false;  // one not paused, not completed, not archived
    bool resumable = false; // one paused, not archived
    // Starts true and is cleared by the first job whose status is OnQueue; ReinitLive reads it.
    bool noneQueued = true;
    bool anyRequeued = false;
    bool anyPacket1 = false;
    // Set by a completed non-folder job that is neither archived nor locked; Archivable reads it.
    bool archivable = false;
    bool unarchivable = false;
    // ownJobs and othersJobs tell heldFor which of the two rights masks to test, so a selection of
    // only the user's own jobs never needs the others' mask.
    bool ownJobs = false;
    bool othersJobs = false;

    void add(const job &item)
    {
        ++count;
        // A job type of 1 is what the facts count as a folder; allFolders starts true so that it
        // stays true only while every added job matches.
        const bool folder = item.getJobType() == 1;
        anyFolder |= folder;
        allFolders &= folder;
        (item.getLocked() ? anyLocked : anyUnlocked) = true;
        anyArchived |= item.getArchivied();
        const int status = item.getStatus();
        if (!item.getPaused() && !isCompleted(status) && !item.getArchivied())
            pausable = true;
        if (item.getPaused() && !item.getArchivied())
            resumable = true;
        if (status == RClientLib::JobStatus::OnQueue)
            noneQueued = false;
        if (item.getRequeued() != 0)
            anyRequeued = true;
        // Packet type 1 is read only by the SingleFrameJobLive rule.
        if (item.getPacketType() == 1)
            anyPacket1 = true;
        if (!folder && isCompleted(status) && !item.getArchivied() && !item.getLocked())
            archivable = true;
        if (item.getArchivied() && !item.getLocked())
            unarchivable = true;
        (item.isOwnJob() ? ownJobs : othersJobs) = true;
    }
};

// Only add fills these facts, so sameParent keeps its default of true and count equals the list's
// size; rules reached through here never fail on SameParent.
JobView::Facts JobView::factsOf(const QList<job *> &jobs) const
{
    Facts facts;
    for (const job *item : jobs)
        facts.add(*item);
    return facts;
}

// Tests a command's rights alone, with no rule, for the owners found among the given jobs.
bool JobView::rightsHeld(const Command &row, const QList<job *> &jobs) const
{
    const Facts facts = factsOf(jobs);
    return row.rights.heldFor(*m_context.session, facts.ownJobs, facts.othersJobs);
}

// The one test of a command's rights and of one of its rules.
bool JobView::permits(const Command &row, int rule, const Facts &facts) const
{
    // Rights come first, so a command whose masks the user lacks is refused whatever its rule
    // says.
    const DispatcherSession &session = *m_context.session;
    if (!row.rights.heldFor(session, facts.ownJobs, facts.othersJobs))
        return false;
    const bool single = facts.count == 1;
    const bool noFolder = !facts.anyFolder;
    // Live needs no archived job and at least one unlocked one: a locked and an unlocked job,
    // neither archived, give true; a lone locked job gives false.
    const bool live = !facts.anyArchived && facts.anyUnlocked;
    // The int is cast to Rule; a value matching no case falls out of the switch to the final
    // false.
    switch (Rule(rule)) {
    case Always:
        return true;
    case Unlocked:
        return facts.anyUnlocked;
    case Locked:
        return facts.anyLocked;
    case NodeStatusUnlocked:
        // Besides the command's own rights, this rule also needs the session-wide ChangeNodeStatus
        // right.
        return session.hasRight(ChangeNodeStatus) && facts.anyUnlocked;
    case AllFolders:
        return facts.allFolders;
    case SameParent:
        return facts.sameParent;
    case Live:
        return live;
    case SingleLive:
        return single && live;
    case PausableLive:
        return facts.pausable && live;
    case ResumableLive:
        return facts.resumable && live;
    case TimedLive:
        // Time actions need a job that can still be paused or resumed, a live selection and no
        // folder in it.
        return (facts.pausable || facts.resumable) && live && noFolder;
    case ReinitLive:
        return noFolder && live && facts.noneQueued;
    case JobsLive:
        return noFolder && live;
    case NodeProcessesJobs:
        return noFolder && session.hasRight(ManageNodeProcesses) && facts.anyUnlocked;
    case NotArchived:
        return !facts.anyArchived;
    case SingleJob:
        return single && noFolder;
    case SingleFrameJobLive:
        return single && noFolder && facts.anyPacket1 && !facts.anyArchived;
    case Archivable:
        return facts.archivable;
    case Unarchivable:
        return facts.unarchivable;
    case Requeued:
        return facts.anyRequeued;
    }
    return false;
}

// The entry's text gets its command's key hint, the action is stored under its key for
// prepareContextMenu to enable, and the mapper turns its trigger into jobsActions(key).
QAction *JobView::addAction(QMenu *menu, const QString &text, const QString &key, bool checkable)
{
    QAction *action = menu->addAction(m_commands.label(text, key));
    action->setCheckable(checkable);
    m_actions.insert(key, action);
    m_actionsMapper->setMapping(action, key);
    connect(action, &QAction::triggered, m_actionsMapper,
            QOverload<>::of(&QSignalMapper::map));
    return action;
}

void JobView::buildContextMenu()
{
    // The mappers are built first because addAction maps each action through m_actionsMapper.
    m_actionsMapper = new QSignalMapper(this);
    m_submissionsMapper = new QSignalMapper(this);
    m_instancesMapper = new QSignalMapper(this);
    m_scriptsMapper = new QSignalMapper(this);
    // Each mapper feeds its own slot: command keys, submission panel ids and instance view ids as
    // strings, and script entries as the QObject they map.
    connect(m_actionsMapper, &QSignalMapper::mappedString, this, &JobView::jobsActions);
    connect(m_submissionsMapper, &QSignalMapper::mappedString, this,
            &JobView::submissionsActions);
    connect(m_instancesMapper, &QSignalMapper::mappedString, this,
            &JobView::instancesViewActions);
    connect(m_scriptsMapper, &QSignalMapper::mappedObject, this, &JobView::onScriptAction);

    m_menu = new QMenu(this);
    // Only the menu's place is made here; prepareContextMenu fills it each time it runs.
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
    // These three are checkable; prepareContextMenu ticks them from a single selected job's
    // schedule.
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
    // QT_TR_NOOP only marks the texts for translation; tr in the loop below translates them when
    // the menu is built.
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
    // This submenu and the Send job to menu hold fixed entries plus lists that are rebuilt on
    // every popup.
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

// Each action's mapping is removed before the action is deleted, so the mapper keeps no pointer to
// a freed action; the list is copied first because the loop removes from the menu.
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
    // The scripts menu is rebuilt before the selection is checked, so it is refreshed even when no
    // menu is then shown.
    if (services().buildScriptsMenu)
        services().buildScriptsMenu(m_scriptsMenu, m_scriptsMapper, 0);

    // One index per selected row, taken from column 0, so a row selected across several columns
    // counts once.
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return false;

    Facts facts;
    // sameParent is cleared when any row sits under a parent other than the first row's.
    const QModelIndex firstParent = rows.first().parent();
    const job *first = nullptr;
    for (const QModelIndex &row : rows) {
        if (row.parent() != firstParent)
            facts.sameParent = false;
        // A row without a job adds no facts but still counts toward count below; first is the
        // first row that has one.
        if (const job *item = m_proxy->jobAt(row)) {
            if (!first)
                first = item;
            facts.add(*item);
        }
    }
    // One row is one entry's "single", whatever it holds.
    facts.count = rows.size();
    // Every command that has a menu action is enabled by its menuRule; a command with no action in
    // m_actions yields null and is skipped.
    for (const Command &row : m_commands.rows()) {
        if (QAction *action = m_actions.value(QLatin1String(row.command)))
            action->setEnabled(permits(row, row.menuRule, facts));
    }

    const bool single = rows.size() == 1;
    // With several rows the three time entries keep their previous ticks; buildContextMenu created
    // them, so value finds them.
    if (single && first) {
        m_actions.value(QStringLiteral("jobStartOn"))->setChecked(first->getStartsOn() != 0);
        m_actions.value(QStringLiteral("jobPauseOn"))->setChecked(first->getPauseOn() != 0);
        m_actions.value(QStringLiteral("jobResumeOn"))->setChecked(first->getResumesOn() != 0);
    }

    // Both lists are cleared and refilled on every popup so that they follow the workspace's
    // current submission panels and instances views; each entry maps to its item's id as text.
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
    // The base handler runs first, so the menu reads the selection as left by this press.
    QTreeView::mousePressEvent(event);
    // An empty selection makes prepareContextMenu return false and no menu appears.
    if (event->button() == Qt::RightButton && prepareContextMenu())
        m_menu->popup(event->globalPos());
    event->accept();
}

void JobView::keyPressEvent(QKeyEvent *event)
{
    // The modifiers are recorded on press so that the release can look up the same key combination
    // through m_pressedModifiers.released.
    m_pressedModifiers.pressed(event);
    // The tree view decides for the keys it knows; a shortcut of the view
    // is taken here, after it, and acted on when it is let go.
    QTreeView::keyPressEvent(event);
    // A key bound to a view command is accepted on press but acts only on release.
    if (m_commands.bound(event->key(), event->modifiers()))
        event->accept();
}

void JobView::keyReleaseEvent(QKeyEvent *event)
{
    // Only the view's keys act on the selection; reading it for any other
    // (Ctrl+A over a whole farm, a modifier let go) would walk every
    // selected row.
    const Command *bound = m_commands.bound(event->key(), m_pressedModifiers.released(event));
    // An unbound key never reads the selection.
    if (!bound) {
        QTreeView::keyReleaseEvent(event);
        return;
    }
    // The event is accepted before the selection is read; with no selected job it still goes on to
    // the base handler.
    event->accept();
    const QList<job *> jobs = selectedJobs();
    if (jobs.isEmpty()) {
        QTreeView::keyReleaseEvent(event);
        return;
    }
    // The menu's enabled states are not consulted for keys: the key's rule.
    if (permits(*bound, bound->keyRule, factsOf(jobs)))
        jobsActions(QLatin1String(bound->command));
    else
        event->ignore();
    QTreeView::keyReleaseEvent(event);
}

// A double click runs the command its preference chooses as that command's
// key would for the first selected job alone; the command then acts on the
// whole selection.
void JobView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
    event->accept();
    // Only a left double click acts, and only while the session is online.
    if (event->button() != Qt::LeftButton || !m_context.session->isOnline())
        return;
    const QList<job *> jobs = selectedJobs();
    if (jobs.isEmpty())
        return;
    job *first = jobs.first();
    // In the preference's stored order; the first changes the job's status.
    static const char *const choices[] = {
        nullptr,           "jobReinit",        "jobKillandpause",   "jobKillandredo",
        "jobRename",       "jobChangePriority", "jobChangeMaxNodes", "jobChangeDepend",
        "jobChangePool",   "jobChangeNotes",   "jobOpenoutput",     "jobChunksDetails",
        "expandAndCollapse"};
    // The preference is an index into choices: 1 gives jobReinit, 12 gives expandAndCollapse, and
    // a value below 0 or above 12 does nothing.
    const int choice = m_context.preferences->jobViewDoubleClickAction;
    if (choice < 0 || choice >= int(std::size(choices)))
        return;
    // Choice 0 toggles the first job: a paused first job gives jobResume, any other gives
    // jobPause.
    const char *chosen = choice != 0 ? choices[choice]
                                     : first->getPaused() ? "jobResume" : "jobPause";
    const QString command = QLatin1String(chosen);
    // handler returns null for a command missing from the table, logging it under lcQueue as the
    // queue view.
    const Command *row = m_commands.handler(command, lcQueue, "queue view");
    // Rights and the key's rule are tested on the first job alone, so only that job's owner
    // decides which rights mask applies.
    if (row && permits(*row, row->keyRule, factsOf({first})))
        jobsActions(command);
}

void JobView::onScriptAction(QObject *script)
{
    // Runs the script mapped by the entry, with the same 0 that prepareContextMenu passes to
    // buildScriptsMenu.
    services().runScriptFrom(0, this, script);
}
