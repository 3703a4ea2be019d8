// The job actions of a queue view: each key collects the selected jobs and
// folders that pass its test, asks what it needs, and sends one request to
// the dispatcher, or acts locally.
#include "JobView.h"

#include "JobFolderView.h"
#include "JobViewFramesCheckOptions.h"
#include "QSkinnedDockWidget.h"
#include "QueueLog.h"
#include "QSkinnedInputDialog.h"
#include "QSkinnedMessageBox.h"
#include "RovaneTexts.h"
#include "inspectjob.h"
#include "overridesinputdialog.h"

#include <DispatcherMessageCodes.h>
#include <core/ActionKeys.h>
#include <core/DispatcherSession.h>
#include <core/ModalSendGuard.h>
#include <core/ViewHost.h>
#include <layouts/WorkspaceItem.h>
#include <jobs/job.h>
#include <jobs/jobsProxyModel.h>
#include <rclientlib/RFarmConstants.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

using namespace RClientLib::Rights;
using RClientLib::JobStatus::isCompleted;

namespace {

// Type 0 is what every action here takes as a job. Rows of any other type, such as the folders the
// moves handle, fail this test and are left out of requests that carry only jobs.
bool isJob(const job *item)
{
    return item->getJobType() == 0;
}

// Removes the comma after the last id.
QString withoutLastComma(QString ids)
{
    // The parameter is a copy, so chopping never touches the caller's string. Example: "12,15,"
    // gives "12,15". An empty string comes back empty, and "12" comes back unchanged.
    if (ids.endsWith(QLatin1Char(',')))
        ids.chop(1);
    return ids;
}

QString title()
{
    // Every question and input box in the file uses this one caption, so their titles stay the
    // same.
    return RovaneTexts::title();
}

// An attribute's text in a job, empty when it has none.
QString firstAttribute(const job *item, const char *name)
{
    QString value;
    item->attributeString(QLatin1String(name), value);
    return value;
}

// The rights of the commands. Every way of running a command tests its
// row's rights before it runs, jobsActions too: menus, keys and the double
// click reach it alike.
constexpr JobRights anyone{};
// Each constant is stored in a Command row and checked against the selected jobs through
// rightsHeld before the row's run is called. Rows built with anytime skip that check.
constexpr JobRights manages{ManageOwnJobs, ManageOthersJobs};
constexpr JobRights setsPriorities{ChangeJobsPriorities, ChangeJobsPriorities};
constexpr JobRights holdsAllRights{AllRights, AllRights};
constexpr JobRights deletes{DeleteOwnJobs, DeleteOthersJobs};
constexpr JobRights locks{LockOwnJobs, LockOthersJobs};
constexpr JobRights archives{ArchiveOwnJobs, ArchiveOthersJobs};
// Either right over nodes: the key and the menu each ask for one of them.
constexpr JobRights stopsNodes{ChangeNodeStatus | ManageNodeProcesses,
                               ChangeNodeStatus | ManageNodeProcesses};
// Only the chunks-details key uses this set. The other window actions need no rights at all.
constexpr JobRights receivesChunks{ReceiveOwnChunks, ReceiveOthersChunks};

} // namespace

void JobView::send(int code, const QString &payload)
{
    // The payload is sent as UTF-8 bytes, so job names and paths typed in the dialogs go out
    // unchanged.
    m_context.session->sendRequest(code, payload.toUtf8());
}

bool JobView::actionsAllowed() const
{
    // This needs three things: the session is online, a selection model exists, and at least one
    // row is selected in column 0. jobsActions tests it before running any row whose
    // needsSelection is set.
    return m_context.session->isOnline() && selectionModel()
           && !selectionModel()->selectedRows(0).isEmpty();
}

// A null test keeps every selected item, folders included. Otherwise only items the test accepts
// are kept. Each id is followed by a comma. Example: selected jobs 12 and 15 give "12,15,".
// Callers strip the last comma with withoutLastComma or send the string as it is, and most of them
// send nothing when it is empty.
QString JobView::collectIds(const std::function<bool(const job *)> &test) const
{
    QString ids;
    for (const job *item : selectedJobs()) {
        if (!test || test(item))
            ids += QStringLiteral("%1,").arg(item->getJobId());
    }
    return ids;
}

// One override of the Overrides menu: its request, how its value is asked
// and what the first selected job holds.
struct JobView::Override
{
    // The kind picks the dialog. Integer, Text and Item use QSkinnedInputDialog with a check box
    // for the flag. The three Override kinds use overridesinputdialog, which returns its own
    // accepted state.
    enum Kind { Integer, Text, Item, OverrideInt, OverrideFloat, OverrideText };
    // The message code sent to the dispatcher when the dialog is accepted.
    int code;
    Kind kind;
    // This text is marked with QT_TR_NOOP in the table. overrideAction translates it with tr only
    // when it shows the dialog.
    const char *label;
    // Reads whether the first selected job has the override switched on. The value becomes the
    // dialog's starting check state.
    std::function<bool(const job *)> flag;
    // Reads the first selected job's current value as a QVariant. overrideAction turns it into an
    // int, a double or a string, depending on the kind.
    std::function<QVariant(const job *)> value;
};

const JobView::Commands &JobView::commands()
{
    // The table is built once, the first time commands() is called. Every view then shares it. C++
    // runs the initialization of a function-local static only once, even when several threads call
    // at the same time.
    static const Commands table = [] {
        using Run = std::function<void(JobView &)>;
        // Rows are added in order. The comments on the two Ctrl+B rows show that this order
        // decides which command the shared key runs.
        QList<Command> rows;
        // A command of the menu (or of the double click) without a key.
        auto add = [&rows](const char *command, Rule menuRule, JobRights rights, Run run) {
            // Command rows made here have no key, so only the menu or the double click can run
            // them. The key rule is Always because no key will ever test it.
            rows.append(
                Command{command, 0, Qt::NoModifier, Always, menuRule, rights, std::move(run)});
        };
        // A command with Ctrl and a key: the key's rule, then its menu entry's.
        auto keyed = [&rows](int key, const char *command, Rule keyRule, Rule menuRule,
                             JobRights rights, Run run) {
            // Rows made here are bound to Ctrl plus the given key. The key and the menu entry can
            // allow different selections, through keyRule and menuRule.
            rows.append(Command{command, key, Qt::ControlModifier, keyRule, menuRule, rights,
                         std::move(run)});
        };
        // The tree's own keys: no selection needed, nor a connection.
        auto anytime = [&rows](int key, const char *command, Run run) {
            // The final false clears needsSelection. jobsActions then runs these rows without
            // checking the connection, the selection or any rights.
            rows.append(Command{command, key, Qt::ControlModifier, Always, Always, anyone,
                         std::move(run), false});
        };

        // The tree itself. The branch keys and the move key take any selection.
        anytime(Qt::Key_Plus, "expandAll", [](JobView &view) { view.expandOrCollapseAll(true); });
        // Like expand, this walks every top-level row of the proxy. It works even when nothing is
        // selected.
        anytime(Qt::Key_Minus, "collapseAll",
                [](JobView &view) { view.expandOrCollapseAll(false); });
        // No menu entry: the bar's button.
        anytime(Qt::Key_F, "addFolder", [](JobView &view) { emit view.addFolderRequested(); });
        // This works only on the selected rows that have children. Selected rows without children
        // are skipped in expandSelectedBranches.
        keyed(Qt::Key_Comma, "expandChilds", Always, AllFolders, anyone,
              [](JobView &view) { view.expandSelectedBranches(true); });
        keyed(Qt::Key_Period, "collapseChilds", Always, AllFolders, anyone,
              [](JobView &view) { view.expandSelectedBranches(false); });
        // This flips only the first selected row, and only when that row has children. For a row
        // with children, double-clicking expands it when closed and collapses it when open.
        add("expandAndCollapse", Always, anyone, [](JobView &view) {
            const QModelIndex first = view.selectionModel()->selectedRows(0).first();
            if (view.m_proxy->hasChildren(first))
                view.setExpanded(first, !view.isExpanded(first));
        });
        // moveAction(false) opens a folder picker. The rootJobs row below sends the same request
        // with -1 as the folder and asks nothing.
        keyed(Qt::Key_G, "moveJobs", Always, SameParent, anyone,
              [](JobView &view) { view.moveAction(false); });
        add("rootJobs", SameParent, anyone, [](JobView &view) { view.moveAction(true); });

        // One request with the ids of the selected items that pass a test.
        // The keys test neither the archive flag nor how many rows are
        // chosen; the menu wants jobs not archived. The pause and resume
        // keys leave it to the request to take only the jobs it fits (none:
        // nothing is sent). The kill keys ask for the right to change nodes'
        // status, the menu for the right to manage their processes.
        struct StateAction
        {
            // A key of 0 makes the loop below add the row with add, so it gets a menu entry and no
            // key.
            int key; // 0: none
            const char *command;
            Rule keyRule;
            Rule menuRule;
            JobRights rights;
            int code;
            // This is a plain function pointer, so the table can stay a static array. It picks
            // which selected items go into the request.
            bool (*test)(const job *);
        };
        // Example for the pause row: the selection holds job 12, running and not paused, and job
        // 15, already paused. Only "12" passes the test, so the payload is "12\n".
        static const StateAction states[] = {
            {Qt::Key_P, "jobPause", Unlocked, PausableLive, manages, MessageCode::JobPause,
             [](const job *j) { return !j->getPaused() && !isCompleted(j->getStatus()); }},
            {Qt::Key_R, "jobResume", Unlocked, ResumableLive, manages, MessageCode::JobResume,
             [](const job *j) { return j->getPaused(); }},
            {Qt::Key_J, "jobKillandpause", NodeStatusUnlocked, NodeProcessesJobs, stopsNodes,
             MessageCode::JobKillAndPause, isJob},
            {Qt::Key_H, "jobKillandredo", NodeStatusUnlocked, NodeProcessesJobs, stopsNodes,
             MessageCode::JobKillAndRedo, isJob},
            {0, "jobKillandgo", Always, NodeProcessesJobs, stopsNodes, MessageCode::JobKillAndGoOn,
             isJob},
            {Qt::Key_X, "jobUnlock", Locked, Locked, locks, MessageCode::JobUnlock,
             [](const job *j) { return j->getLocked(); }},
            {Qt::Key_S, "jobLock", Unlocked, Unlocked, locks, MessageCode::JobLock,
             [](const job *j) { return !j->getLocked(); }},
            {0, "jobArchive", Always, Archivable, archives, MessageCode::JobArchive,
             [](const job *j) { return !j->getArchivied() && isCompleted(j->getStatus()); }},
            {0, "jobUnarchive", Always, Unarchivable, archives, MessageCode::JobUnarchive,
             [](const job *j) { return j->getArchivied(); }},
        };
        // One Run is made per row. Code and test are captured by value, so the closure does not
        // depend on the loop variable.
        for (const StateAction &state : states) {
            const int code = state.code;
            const auto test = state.test;
            Run run = [code, test](JobView &view) {
                const QString ids = view.collectIds(test);
                // When no selected item passes the test, nothing is sent, not even an empty
                // request.
                if (!ids.isEmpty())
                    view.send(code, withoutLastComma(ids) + QLatin1Char('\n'));
            };
            if (state.key)
                keyed(state.key, state.command, state.keyRule, state.menuRule, state.rights, run);
            else
                add(state.command, state.menuRule, state.rights, run);
        }
        // reinitAction asks for confirmation before it clears chunks or sends anything.
        keyed(Qt::Key_Z, "jobReinit", Unlocked, ReinitLive, manages,
              [](JobView &view) { view.reinitAction(); });
        // Delete with any modifiers but Ctrl alone; the key deletes locked
        // jobs too (the request leaves them out).
        rows.append(Command{"jobDelete", Qt::Key_Delete, Qt::NoModifier, Always, Unlocked, deletes,
                     [](JobView &view) { view.deleteAction(false); }});
        // This deletes only the unlocked jobs whose requeued count is not zero. The plain delete
        // keeps every unlocked job.
        add("jobDeleteRequeuedSelection", Requeued, deletes,
            [](JobView &view) { view.deleteAction(true); });

        // Time actions: the date the first selected job holds, asked again.
        add("jobStartOn", TimedLive, manages, [](JobView &view) {
            // Each time row passes a getter for the date the first job holds. A value of 0 opens
            // the dialog on the current time with the date switched off.
            view.timeAction(MessageCode::JobStartOn,
                            [](const job *j) { return qint64(j->getStartsOn()); });
        });
        add("jobPauseOn", TimedLive, manages, [](JobView &view) {
            view.timeAction(MessageCode::JobPauseOn,
                            [](const job *j) { return qint64(j->getPauseOn()); });
        });
        add("jobResumeOn", TimedLive, manages, [](JobView &view) {
            view.timeAction(MessageCode::JobResumeOn,
                            [](const job *j) { return qint64(j->getResumesOn()); });
        });

        // Values asked once for the whole selection.
        // The key wants an unlocked job; the menu, none archived.
        keyed(Qt::Key_I, "jobChangePriority", Unlocked, NotArchived, setsPriorities,
              [](JobView &view) {
            // The dialog starts at the first selected job's priority and is limited to the
            // library's Lowest to Highest range. The chosen value then goes to every selected
            // item, folders included, because the test is null.
            bool ok = false;
            const int value = QSkinnedInputDialog::getInteger(
                &view, title(), tr("Job's priority:"), view.firstSelected()->getPriority(),
                RClientLib::JobPriority::Lowest, RClientLib::JobPriority::Highest, &ok);
            if (ok)
                view.sendValue(MessageCode::JobPriority, view.collectIds(nullptr),
                               QString::number(value));
        });
        add("jobChangeTemplate", JobsLive, manages, [](JobView &view) {
            // The services hook is optional. Without it the action only logs a warning and sends
            // nothing.
            if (!view.services().chooseTemplate) {
                qCWarning(lcQueue, "queue view: no template chooser to set a job's template");
                return;
            }
            // A negative result counts as "nothing chosen", and nothing is sent. A value of 0 or
            // more is sent as the template id.
            const int chosen =
                view.services().chooseTemplate(view.firstSelected()->getTemplateID(), &view);
            if (chosen >= 0)
                view.sendValue(MessageCode::JobTemplate, view.collectIds(nullptr),
                               QString::number(chosen));
        });
        add("jobChangeOwner", Always, holdsAllRights, [](JobView &view) {
            // The current owner and the ids are read before the chooser opens. The request
            // therefore goes to the items that were selected when the command started.
            const QString current = QString::fromUtf8(view.firstSelected()->getOwner());
            const QString ids = view.collectIds(nullptr);
            if (!view.services().chooseOwner) {
                qCWarning(lcQueue, "queue view: no owner chooser to set a job's owner");
                return;
            }
            QString chosen;
            // chooseOwner returns true when something was chosen and writes it into chosen. Only
            // then is the request sent.
            if (view.services().chooseOwner(current, chosen))
                view.sendValue(MessageCode::JobOwner, ids, chosen);
        });
        // Before the drive mappings, which show Ctrl+B too: the key sets the project.
        keyed(Qt::Key_B, "jobChangeProject", Unlocked, Live, manages, [](JobView &view) {
            // The final false gives textValue a null test, so folders in the selection get the
            // project as well.
            view.textValue(MessageCode::JobProject, tr("Job's project:"),
                           QString::fromUtf8(view.firstSelected()->getProject()), false);
        });
        keyed(Qt::Key_D, "jobChangeDepartment", Unlocked, Live, manages, [](JobView &view) {
            view.textValue(MessageCode::JobDepartment, tr("Job's department:"),
                           QString::fromUtf8(view.firstSelected()->getDepartment()), false);
        });
        keyed(Qt::Key_W, "jobChangeMaxNodes", Unlocked, Live, manages, [](JobView &view) {
            bool ok = false;
            // The range is 0 to 65535. The first selected job's maximum node count is the value
            // the dialog starts with.
            const int value = QSkinnedInputDialog::getInteger(
                &view, title(), tr("Maximum instances:"), view.firstSelected()->getMaximumNodes(),
                0, 65535, &ok);
            if (ok)
                view.sendValue(MessageCode::JobMaximumNodes, view.collectIds(nullptr),
                               QString::number(value));
        });
        keyed(Qt::Key_E, "jobChangeDepend", Unlocked, Live, manages, [](JobView &view) {
            // The dependencies are edited as one free text and sent exactly as typed.
            view.textValue(MessageCode::JobDependencies, tr("Job's dependencies IDs:"),
                           QString::fromUtf8(view.firstSelected()->getDepends()), false);
        });
        keyed(Qt::Key_Y, "jobChangeNotes", Unlocked, Live, manages, [](JobView &view) {
            // The notes come from the job's "memo" attribute. A job without that attribute opens
            // an empty box.
            view.textValue(MessageCode::JobNotes, tr("Job's notes:"),
                           firstAttribute(view.firstSelected(), "memo"), false);
        });
        add("changeEnvironment", JobsLive, manages, [](JobView &view) {
            // This is the only textValue call with jobsOnly set, so folders never receive an
            // environment.
            view.textValue(MessageCode::JobEnvironment, tr("Job's environment:"),
                           firstAttribute(view.firstSelected(), "environmental_variables"), true);
        });
        // true picks the exit-code check and false picks the log check. Both send the index of the
        // chosen mode.
        add("changeExitCodesCheck", JobsLive, manages,
            [](JobView &view) { view.errorCheckAction(true); });
        add("changeLogsCheck", JobsLive, manages,
            [](JobView &view) { view.errorCheckAction(false); });
        const char *const dependModes[] = {"jobChangeDependModeSuccess",
                                           "jobChangeDependModeWarning",
                                           "jobChangeDependModeError"};
        // The mode number sent is the index in dependModes: Success sends 0, Warning sends 1 and
        // Error sends 2.
        for (int mode = 0; mode < 3; ++mode)
            add(dependModes[mode], Live, manages, [mode](JobView &view) {
                // The request goes to every selected item, with no dialog. Example: items 12 and
                // 15 with mode 2 send "12,15\n2\n".
                view.sendValue(MessageCode::JobDependencyMode, view.collectIds(nullptr),
                               QString::number(mode));
            });
        // false edits the included pools. The row below passes true to edit the excluded pools.
        keyed(Qt::Key_T, "jobChangePool", Unlocked, Live, manages,
              [](JobView &view) { view.poolsAction(false); });
        add("jobChangeExcludedPool", Live, manages, [](JobView &view) { view.poolsAction(true); });

        // The Overrides menu: a value with its override flag, jobs only.
        struct OverrideKey
        {
            const char *key;
            Override entry;
        };
        using O = Override;
        // Every entry becomes a menu row with the JobsLive rule and the manages rights. None of
        // them has a key.
        static const OverrideKey overrides[] = {
            {"setChunksTimeout",
             {MessageCode::JobChunksTimeout, O::Integer, QT_TR_NOOP("Chunks timeout:"),
              [](const job *j) { return j->getOverrideChunksTimeout(); },
              [](const job *j) { return QVariant(j->getOverrideChunksTimeoutValue()); }}},
            {"setChunksMaximumRequeue",
             {MessageCode::JobChunksMaximumRequeue, O::Integer, QT_TR_NOOP("Chunks maximum requeue:"),
              [](const job *j) { return j->getOverrideMaximumChunksRequeue(); },
              [](const job *j) { return QVariant(j->getOverrideMaximumChunksRequeueValue()); }}},
            {"setMailAddress",
             {MessageCode::JobMailAddress, O::Text, QT_TR_NOOP("Mail address"),
              [](const job *j) { return j->getOverrideMailAddress(); },
              [](const job *j) { return QVariant(QString::fromUtf8(j->getMailAddress())); }}},
            {"setJobNotifications",
             {MessageCode::JobNotifications, O::Item, QT_TR_NOOP("Job notifications:"),
              [](const job *j) { return j->getOverrideNotificationsAtJobLevel(); },
              [](const job *j) { return QVariant(j->getNotificationsAtJobLevelType()); }}},
            {"setChunksNotifications",
             {MessageCode::JobChunksNotifications, O::Item, QT_TR_NOOP("Chunks notifications:"),
              [](const job *j) { return j->getOverrideNotificationsAtChunkLevel(); },
              [](const job *j) { return QVariant(j->getNotificationsAtChunkLevelType()); }}},
            {"jobSetMinimumLogicalUnits",
             {MessageCode::JobMinimumLogicalUnits, O::OverrideInt, QT_TR_NOOP("Minimum logical units:"),
              [](const job *j) { return j->getOverrideMinimumThreads(); },
              [](const job *j) { return QVariant(j->getOverrideMinimumThreadsValue()); }}},
            {"jobSetMinimumCores",
             {MessageCode::JobMinimumCores, O::OverrideInt, QT_TR_NOOP("Minimum cores:"),
              [](const job *j) { return j->getOverrideMinimumCores(); },
              [](const job *j) { return QVariant(j->getOverrideMinimumCoresValue()); }}},
            {"jobSetMinimumPhysicalUnits",
             {MessageCode::JobMinimumPhysicalUnits, O::OverrideInt, QT_TR_NOOP("Minimum physical units:"),
              [](const job *j) { return j->getOverrideMinimumPhysical(); },
              [](const job *j) { return QVariant(j->getOverrideMinimumPhysicalValue()); }}},
            {"jobSetMinimumCoresSpeed",
             {MessageCode::JobMinimumCoresSpeed, O::OverrideFloat, QT_TR_NOOP("Minimum cores speed:"),
              [](const job *j) { return j->getOverrideMinimumSpeed(); },
              [](const job *j) { return QVariant(j->getOverrideMinimumSpeedValue()); }}},
            {"jobSetMinimumRamAmount",
             {MessageCode::JobMinimumRam, O::OverrideFloat, QT_TR_NOOP("Minimum ram:"),
              [](const job *j) { return j->getOverrideMinimumRam(); },
              [](const job *j) { return QVariant(j->getOverrideMinimumRamValue()); }}},
            {"jobSetMinimumDiskSpaceAmount",
             {MessageCode::JobMinimumDiskSpace, O::OverrideFloat, QT_TR_NOOP("Minimum free disk space:"),
              [](const job *j) { return j->getOverrideMinimumDiskSpace(); },
              [](const job *j) { return QVariant(j->getOverrideMinimumDiskSpaceValue()); }}},
            {"jobSetProcessValidExitCodes",
             {MessageCode::JobValidExitCodes, O::OverrideText, QT_TR_NOOP("Process valid exit codes:"),
              [](const job *j) { return j->getOverrideValidExitCodes(); },
              [](const job *j) { return QVariant(QString::fromUtf8(j->getOverrideValidExitCodesValue())); }}},
            {"jobSetProcessWarningExitCodes",
             {MessageCode::JobWarningExitCodes, O::OverrideText, QT_TR_NOOP("Process warning exit codes:"),
              [](const job *j) { return j->getOverrideWarningExitCodes(); },
              [](const job *j) { return QVariant(QString::fromUtf8(j->getOverrideWarningExitCodesValue())); }}},
            {"jobSetProcessErrorExitCodes",
             {MessageCode::JobErrorExitCodes, O::OverrideText, QT_TR_NOOP("Process error exit codes:"),
              [](const job *j) { return j->getOverrideErrorExitCodes(); },
              [](const job *j) { return QVariant(QString::fromUtf8(j->getOverrideErrorExitCodesValue())); }}},
            {"jobSetProcessValidLogTexts",
             {MessageCode::JobValidLogTexts, O::OverrideText, QT_TR_NOOP("Process valid log texts:"),
              [](const job *j) { return j->getOverrideValidLogTexts(); },
              [](const job *j) { return QVariant(QString::fromUtf8(j->getOverrideValidLogTextsValue())); }}},
            {"jobSetProcessWarningLogTexts",
             {MessageCode::JobWarningLogTexts, O::OverrideText, QT_TR_NOOP("Process warning log texts:"),
              [](const job *j) { return j->getOverrideWarningLogTexts(); },
              [](const job *j) { return QVariant(QString::fromUtf8(j->getOverrideWarningLogTextsValue())); }}},
            {"jobSetProcessErrorLogTexts",
             {MessageCode::JobErrorLogTexts, O::OverrideText, QT_TR_NOOP("Process error log texts:"),
              [](const job *j) { return j->getOverrideErrorLogTexts(); },
              [](const job *j) { return QVariant(QString::fromUtf8(j->getOverrideErrorLogTextsValue())); }}},
        };
        for (const OverrideKey &override : overrides) {
            // The Override is copied into the closure. Its label is a string literal and its
            // functions are lambdas without captures, so the copy holds nothing that can go away.
            const Override entry = override.entry;
            add(override.key, JobsLive, manages,
                [entry](JobView &view) { view.overrideAction(entry); });
        }

        // Actions with windows of their own.
        add("changeFramesPrefixPath", JobsLive, manages,
            [](JobView &view) { view.framesPrefixAction(); });
        add("changeMissingFramesCheck", JobsLive, manages,
            [](JobView &view) { view.missingFramesAction(); });
        // Only the first selected item is used. The menu rule is SingleJob, but the key's rule is
        // Always, so the key can be pressed with several rows selected.
        keyed(Qt::Key_O, "jobOpenoutput", Always, SingleJob, anyone,
              [](JobView &view) { view.openOutputAction(); });
        // This is the one row that needs receivesChunks. chunksDetailsAction itself goes through
        // the whole selection.
        keyed(Qt::Key_C, "jobChunksDetails", Always, SingleJob, receivesChunks,
              [](JobView &view) { view.chunksDetailsAction(); });
        add("inspectAttributes", SingleJob, anyone,
            [](JobView &view) { view.inspectAttributesAction(); });
        // The menu shows Ctrl+B on the drive mappings too; the key sets the project.
        keyed(Qt::Key_B, "jobInspectMaps", Always, SingleJob, anyone,
              [](JobView &view) { view.inspectMapsAction(); });
        add("jobFrameCheck", SingleFrameJobLive, manages,
            [](JobView &view) { view.frameCheckAction(); });
        keyed(Qt::Key_U, "jobRename", Unlocked, SingleLive, manages,
              [](JobView &view) { view.renameAction(); });
        // The rows are handed over in the order they were added. Both Ctrl+B rows are in the list.
        return Commands(rows);
    }();
    return table;
}

bool JobView::handlesKey(const QString &key)
{
    // This checks only the shared static table. It does not ask whether the view is online or has
    // a selection.
    return commands().contains(key);
}

void JobView::jobsActions(const QString &key)
{
    // An unknown key gives a null row and the call does nothing. The handler is passed the log
    // category and the view name.
    const Command *row = m_commands.handler(key, lcQueue, "queue view");
    if (!row)
        return;
    // The rights are checked against selectedJobs() as it is at this moment. The row's run then
    // reads the selection again.
    if (row->needsSelection && (!actionsAllowed() || !rightsHeld(*row, selectedJobs())))
        return;
    // The guard exists only while run executes. Its effect on the session covers every dialog and
    // every send that the row makes.
    const ModalSendGuard guard(*m_context.session);
    row->run(*this);
}

const job *JobView::firstSelected() const
{
    // A non-empty selectedJobs() is required. Rows that need a selection reach this only after
    // actionsAllowed has found selected rows.
    return selectedJobs().first();
}

void JobView::expandOrCollapseAll(bool expanding)
{
    // The wait cursor is pushed here and popped at the end. A return added in between would leave
    // the cursor stuck as a wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // This is called before the loop reads rowCount, so the loop sees the proxy in the state
    // finishSteps leaves it in.
    m_proxy->finishSteps();
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex index = m_proxy->index(row, 0);
        if (expanding)
            expandBranch(index);
        else
            collapseBranch(index);
    }
    QApplication::restoreOverrideCursor();
}

void JobView::expandSelectedBranches(bool expanding)
{
    // The cursor is handled the same way as in expandOrCollapseAll: pushed and popped once for the
    // whole selection.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QModelIndexList rows = selectionModel()->selectedRows(0);
    for (const QModelIndex &row : rows) {
        if (!m_proxy->hasChildren(row))
            continue;
        if (expanding)
            expandBranch(row);
        else
            collapseBranch(row);
    }
    QApplication::restoreOverrideCursor();
}

void JobView::reinitAction()
{
    if (QSkinnedMessageBox::question(this, title(),
                                     tr("Are you sure you want to reinit the selected job(s) ?"),
                                     QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The selection as it stands after the question.
    const QString ids = collectIds(isJob);
    // Every selected item's chunks are cleared here. This happens even when none of them is a job
    // and nothing is sent.
    for (job *item : selectedJobs())
        item->clearChunks();
    if (!ids.isEmpty())
        send(MessageCode::JobReinitialize, withoutLastComma(ids) + QLatin1Char('\n'));
}

void JobView::deleteAction(bool requeued)
{
    // Locked jobs are always left out. With requeued set, an item is kept only when getRequeued()
    // is not zero. Example: unlocked job 12 with a requeued count of 2, and locked job 15, give
    // "12,".
    const QString ids = collectIds([requeued](const job *j) {
        return !j->getLocked() && (!requeued || j->getRequeued() != 0);
    });
    // When nothing passes, the function returns before asking, so no question is shown.
    if (ids.isEmpty())
        return;
    const QString question =
        requeued ? tr("Are you sure you want to delete the selected requeued job(s) permanently ?")
                 : tr("Are you sure you want to delete the selected job(s) permanently ?");
    // A permanent delete is never one Return away.
    if (QSkinnedMessageBox::question(this, title(), question, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No)
        == QMessageBox::Yes)
        send(MessageCode::JobDelete, withoutLastComma(ids) + QLatin1Char('\n'));
}

void JobView::moveAction(bool toRoot)
{
    QString ids;
    QSet<int> hidden;
    // Every selected id goes into the payload, whatever its type. Items of type 1 hide themselves
    // from the picker, and other items with a parent hide that parent.
    for (const job *item : selectedJobs()) {
        ids += QStringLiteral("%1,").arg(item->getJobId());
        if (item->getJobType() == 1)
            hidden.insert(item->getJobId());
        else if (item->getParentId() > 0)
            hidden.insert(item->getParentId());
    }
    if (toRoot) {
        // Example: jobs 12 and 15 give "-1\n12,15,\n". The id list keeps its trailing comma here.
        send(MessageCode::MoveJobsToFolder, QStringLiteral("-1\n%1\n").arg(ids));
        return;
    }
    // The picker receives the jobs and a pointer to hidden. The hidden set lives on this
    // function's stack, which outlasts exec.
    JobFolderView picker(m_context.jobs, &hidden, nullptr);
    if (picker.exec() != QDialog::Accepted)
        return;
    // Example: folder 7 with jobs 12 and 15 gives "7\n12,15,\n".
    send(MessageCode::MoveJobsToFolder,
         QStringLiteral("%1\n%2\n").arg(picker.selectedFolder).arg(ids));
}

void JobView::timeAction(int code, qint64 (*when)(const job *))
{
    const qint64 seconds = when(firstSelected());
    // A stored time of 0 means no date is set. The dialog then starts on the current time with its
    // check box off.
    bool enabled = seconds != 0;
    const QDateTime initial = enabled ? QDateTime::fromSecsSinceEpoch(seconds)
                                      : QDateTime::currentDateTime();
    bool ok = false;
    const QDateTime chosen = QSkinnedInputDialog::getDateTime(this, title(), tr("When:"), initial,
                                                              &ok, &enabled);
    if (!ok)
        return;
    // The ids are collected after the dialog closes, so the selection at that moment is what gets
    // the request.
    const QString ids = collectIds(nullptr);
    if (ids.isEmpty())
        return;
    // When the date is switched off, 0 is sent. Example: jobs 12 and 15 switched off give
    // "12,15\n0\n".
    send(code, QStringLiteral("%1\n%2\n")
                   .arg(withoutLastComma(ids))
                   .arg(enabled ? chosen.toSecsSinceEpoch() : qint64(0)));
}

void JobView::sendValue(int code, const QString &ids, const QString &value)
{
    // Nothing is sent for an empty id list. Example: ids "12,15," with value "7" give
    // "12,15\n7\n".
    if (!ids.isEmpty())
        send(code, QStringLiteral("%1\n%2\n").arg(withoutLastComma(ids), value));
}

void JobView::textValue(int code, const QString &label, const QString &current, bool jobsOnly)
{
    bool ok = false;
    const QString text = QSkinnedInputDialog::getText(this, title(), label, QLineEdit::Normal,
                                                      current, &ok);
    // Both a cancel and an empty box that was accepted come through ok. Only an accepted box sends
    // its text, and an accepted empty text is sent too.
    if (ok)
        sendValue(code, collectIds(jobsOnly ? isJob : nullptr), text);
}

void JobView::errorCheckAction(bool exitCodes)
{
    const job *first = firstSelected();
    // These mode names are not passed through tr. The request carries only the index, 0 to 3, of
    // the chosen name.
    const QStringList checkModes = {QStringLiteral("Default"), QStringLiteral("Skip warnings"),
                                    QStringLiteral("Skip errors"), QStringLiteral("Skip both")};
    // The first selected job's current mode is the dialog's starting index, read from the
    // exit-code or the log setting.
    const int current = exitCodes ? first->getExitCodesErrorCheckType()
                                  : first->getLogsErrorCheckType();
    bool ok = false;
    const int index = QSkinnedInputDialog::getItem(
        this, title(), exitCodes ? tr("Exit codes error check mode:") : tr("Logs error check mode:"),
        current, checkModes, &ok);
    if (ok)
        sendValue(exitCodes ? MessageCode::JobExitCodesCheck : MessageCode::JobLogsCheck,
                  collectIds(isJob), QString::number(index));
}

void JobView::poolsAction(bool excluded)
{
    const job *first = selectedJobs().first();
    const QString current = QString::fromUtf8(excluded ? first->getExcludedPools()
                                                       : first->getIncludedPools());
    QString chosen;
    // The chooser is optional. Without it the action logs a warning and sends nothing.
    if (!services().choosePools) {
        qCWarning(lcQueue, "queue view: no pools chooser to set a job's pools");
        return;
    }
    if (!services().choosePools(current, this, chosen))
        return;
    // Only the items whose current pools text differs from the chosen text go into the list.
    // Example: with "a" chosen, a job already set to "a" is skipped.
    const QString ids = collectIds([excluded, &chosen](const job *item) {
        return QString::fromUtf8(excluded ? item->getExcludedPools() : item->getIncludedPools())
               != chosen;
    });
    const int code = excluded ? MessageCode::JobExcludedPools : MessageCode::JobPools;
    if (ids.isEmpty())
        send(code, chosen + QLatin1Char('\n'));
    else
        send(code, QStringLiteral("%1\n%2\n").arg(chosen, withoutLastComma(ids)));
}

void JobView::overrideAction(const Override &entry)
{
    const job *first = firstSelected();
    const QStringList notifications = {tr("Disabled"), tr("Completed"), tr("At least warnings"),
                                       tr("With errors")};
    {
        // The check state starts from the first selected job. Each dialog may change it through
        // the pointer, and the value sent is the final state.
        bool checked = entry.flag(first);
        const QVariant initial = entry.value(first);
        const QString label = tr(entry.label);
        bool ok = false;
        QString value;
        switch (entry.kind) {
        case Override::Integer:
            value = QString::number(QSkinnedInputDialog::getInteger(
                this, title(), label, initial.toInt(), 0, 65535, &ok, &checked));
            break;
        case Override::Text:
            value = QSkinnedInputDialog::getText(this, title(), label, QLineEdit::Normal,
                                                 initial.toString(), &ok, &checked);
            break;
        case Override::Item:
            // The index of the chosen notification level is sent, from 0 for "Disabled" to 3 for
            // "With errors".
            value = QString::number(QSkinnedInputDialog::getItem(
                this, title(), label, initial.toInt(), notifications, &ok, &checked));
            break;
        case Override::OverrideInt: {
            int number = 0;
            // These dialogs take the starting check state by value and return the new one through
            // &checked. Their return value alone decides ok.
            ok = overridesinputdialog::getInteger(label, initial.toInt(), checked, &checked,
                                                  &number);
            value = QString::number(number);
            break;
        }
        case Override::OverrideFloat: {
            float number = 0;
            ok = overridesinputdialog::getFloat(label, float(initial.toDouble()), checked,
                                                &checked, &number);
            // %g keeps the number short. Example: 2.5 gives "2.5" and 10000000 gives "1e+07".
            value = QString::asprintf("%g", double(number));
            break;
        }
        case Override::OverrideText:
            ok = overridesinputdialog::getText(label, initial.toString(), checked, &checked,
                                               &value);
            break;
        }
        if (!ok)
            return;
        // Only jobs get an override. Example: jobs 12 and 15, checked, value 300 give
        // "12,15\n1\n300\n".
        const QString ids = collectIds(isJob);
        if (!ids.isEmpty())
            send(entry.code, QStringLiteral("%1\n%2\n%3\n")
                                 .arg(withoutLastComma(ids))
                                 .arg(checked ? 1 : 0)
                                 .arg(value));
    }
}

void JobView::framesPrefixAction()
{
    const job *first = selectedJobs().first();
    QString mask;
    bool enabled = false;
    // The mask and its enabled state both come from the job's "expected_mask" attribute. The state
    // becomes the dialog's check box.
    first->attributeString(QStringLiteral("expected_mask"), mask, &enabled);
    bool ok = false;
    const QString text = QSkinnedInputDialog::getText(this, title(), tr("Frames mask path:"),
                                                      QLineEdit::Normal, mask, &ok, &enabled);
    if (!ok)
        return;
    const QString ids = collectIds(isJob);
    // Example: jobs 12 and 15 with mask text m and the box checked give "12,15\nm\n1\n".
    if (!ids.isEmpty())
        send(MessageCode::JobFramesPrefixPath, QStringLiteral("%1\n%2\n%3\n")
                                                   .arg(withoutLastComma(ids), text)
                                                   .arg(enabled ? 1 : 0));
}

void JobView::missingFramesAction()
{
    const job *first = selectedJobs().first();
    QString frameCheck, fileCheck, high, low, recursion;
    // The five settings come from the first selected job only. Missing attributes stay empty, and
    // toInt turns an empty or non-numeric text into 0.
    first->attributeString(QStringLiteral("frame_check"), frameCheck);
    first->attributeString(QStringLiteral("check_file"), fileCheck);
    first->attributeString(QStringLiteral("file_high"), high);
    first->attributeString(QStringLiteral("file_low"), low);
    first->attributeString(QStringLiteral("recursion"), recursion);
    JobViewFramesCheckOptions options(frameCheck, fileCheck, high.toInt(), low.toInt(),
                                      recursion.toInt(), nullptr);
    if (options.exec() != QDialog::Accepted)
        return;
    // The ids are collected after the options dialog closes, and only jobs are kept.
    const QString ids = collectIds(isJob);
    if (ids.isEmpty())
        return;
    send(MessageCode::JobMissingFramesCheck,
         QStringLiteral("%1\n%2\n%3\n%4\n%5\n%6\n")
             .arg(withoutLastComma(ids))
             .arg(options.frameCheckType())
             .arg(options.fileCheckMode())
             .arg(options.lowLimit(), options.highLimit(), options.recursion()));
}

void JobView::openOutputAction()
{
    const job *first = selectedJobs().first();
    // When the first selected item is not a job, the function returns with no message.
    if (!isJob(first))
        return;
    QString folder;
    bool enabled = false;
    // The "job_project" attribute is the fallback. It is used when "output_folder" is missing,
    // empty or switched off.
    if (!first->attributeString(QStringLiteral("output_folder"), folder, &enabled)
        || folder.isEmpty() || !enabled) {
        folder.clear();
        first->attributeString(QStringLiteral("job_project"), folder);
    }
    // The folder comes from whoever submitted the job: it is only ever
    // shown in the file manager, and only when it names an existing folder.
    const QFileInfo info(folder);
    // This warning is logged each time the hook is missing. The error box below is still shown.
    if (!services().openFolder)
        qCWarning(lcQueue, "queue view: nothing opens a job's output folder");
    // Each condition must hold before the hook is called: the folder is not empty, the path is
    // absolute, it is an existing directory, the hook is set and the hook returns true. Any
    // failure shows the error with the folder text.
    const bool opened = !folder.isEmpty() && info.isAbsolute() && info.isDir()
                        && services().openFolder
                        && services().openFolder(info.absoluteFilePath());
    if (!opened)
        QSkinnedMessageBox::critical(this, title(),
                                     tr("Cannot open output folder %1").arg(folder),
                                     QMessageBox::Ok);
}

void JobView::chunksDetailsAction()
{
    // Each selected job is handled on its own, and items that are not jobs are skipped.
    for (job *item : selectedJobs()) {
        if (!isJob(item))
            continue;
        if (item->hasChunksView()) {
            item->showChunksView();
            // Asked for again: the open window comes forward with the keyboard.
            if (JobChunksWindow *window = item->chunksWindow()) {
                window->chunksWidget()->raise();
                window->chunksWidget()->activateWindow();
            }
            continue;
        }
        // The first request for a job asks the dispatcher for its chunks, then prepares the window
        // in jobWindows. After that, hasChunksView is true and the branch above only shows the
        // window again.
        send(MessageCode::ChunksRequest, QStringLiteral("%1\n").arg(item->getJobId()));
        item->prepareChunksView(m_context.jobWindows);
    }
}

void JobView::inspectAttributesAction()
{
    // The dialog copies what it shows; it does not need the job afterwards.
    inspectjob dialog(selectedJobs().first(), nullptr);
    dialog.exec();
}

void JobView::inspectMapsAction()
{
    // Every text is taken before the first box opens: jobs may change or go
    // while a box is shown.
    QStringList texts;
    for (const job *item : selectedJobs()) {
        if (!isJob(item))
            continue;
        QString mapper;
        item->attributeString(QStringLiteral("auto_mapper"), mapper);
        QString text;
        // The attribute holds pairs separated by '?', with '#' between the two halves of a pair.
        // Example: "A#B?C#D" gives "A -> B\nC -> D\n". Pieces with only one half are dropped.
        const QStringList maps = mapper.split(QLatin1Char('?'), Qt::SkipEmptyParts);
        for (const QString &map : maps) {
            const QStringList parts = map.split(QLatin1Char('#'), Qt::SkipEmptyParts);
            if (parts.size() >= 2)
                text += parts.at(0) + QStringLiteral(" -> ") + parts.at(1) + QLatin1Char('\n');
        }
        // Only an empty attribute gets this message. A non-empty attribute with no valid pair
        // gives an empty box.
        if (mapper.isEmpty())
            text = tr("Job doesn't contain embedded drives data");
        texts.append(text);
    }
    // One box opens per selected job, one after another.
    for (const QString &text : qAsConst(texts))
        QSkinnedMessageBox::information(this, tr("Job's embedded drives mappings"), text,
                                        QMessageBox::Ok);
}

void JobView::frameCheckAction()
{
    for (job *item : selectedJobs()) {
        // Only jobs whose packet type is 1 open a frames check. Other selected items are skipped
        // and nothing is reported.
        if (isJob(item) && item->getPacketType() == 1)
            item->openFramesCheck(m_context.jobWindows);
    }
}

void JobView::renameAction()
{
    const job *first = selectedJobs().first();
    // The id and the current name are read once, before the loop. Every retry starts from the old
    // name.
    const int id = first->getJobId();
    const QString current = QString::fromUtf8(first->getName());
    for (;;) {
        bool ok = false;
        const QString name = QSkinnedInputDialog::getText(this, title(), tr("Item's name:"),
                                                          QLineEdit::Normal, current, &ok);
        // An empty name that was accepted shows the error and opens the box again.
        if (name.isEmpty()) {
            QSkinnedMessageBox::critical(this, title(), tr("Item's name cannot be empty!"),
                                         QMessageBox::Ok);
            if (ok)
                continue;
            return;
        }
        // Nothing is sent when the name did not change. Example: job 12 renamed to n gives
        // "12\nn\n".
        if (ok && name != current)
            send(MessageCode::JobRename, QStringLiteral("%1\n%2\n").arg(id).arg(name));
        return;
    }
}

QWidget *JobView::workspaceContent(const QString &viewIdText, int type) const
{
    // The key text is turned into a workspace item id with toInt, which gives 0 for text that is
    // not a number.
    const WorkspaceItem *item = m_context.host->findWorkspaceItem(viewIdText.toInt());
    // The function returns null unless the item exists, has the wanted type and has a dock.
    // Callers then skip their service call.
    if (!item || item->type != type || !item->dock)
        return nullptr;
    return item->dock->contentWidget();
}

void JobView::submissionsActions(const QString &key)
{
    const QList<job *> jobs = selectedJobs();
    if (jobs.isEmpty())
        return;
    // Only the first selected job is loaded. The panel is looked up even when no loading hook
    // exists.
    QWidget *panel = workspaceContent(key, WorkspaceItem::SubmissionPanel);
    if (!services().loadIntoSubmission)
        qCWarning(lcQueue, "queue view: no submission panel service to send a job to");
    else if (panel)
        services().loadIntoSubmission(panel, jobs.first());
}

void JobView::instancesViewActions(const QString &key)
{
    const QList<job *> jobs = selectedJobs();
    if (jobs.isEmpty())
        return;
    // Only the first selected job's id is passed to the nodes view.
    QWidget *view = workspaceContent(key, WorkspaceItem::InstancesView);
    if (!services().selectJobInstances)
        qCWarning(lcQueue, "queue view: no nodes view service to select a job's instances in");
    else if (view)
        services().selectJobInstances(view, jobs.first()->getJobId());
}
