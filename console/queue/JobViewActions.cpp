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

bool isJob(const job *item)
{
    return item->getJobType() == 0;
}

// Removes the comma after the last id.
QString withoutLastComma(QString ids)
{
    if (ids.endsWith(QLatin1Char(',')))
        ids.chop(1);
    return ids;
}

QString title()
{
    return RovaneTexts::title();
}

// An attribute's text in a job, empty when it has none.
QString firstAttribute(const job *item, const char *name)
{
    QString value;
    item->attributeString(QLatin1String(name), value);
    return value;
}

// The rights an action needs for the selected items. Keys reach the
// actions without the menu, so each action tests its rights (its table
// row's test) before it runs.
bool forEvery(const DispatcherSession &session, const QList<job *> &jobs,
              unsigned long long own, unsigned long long others)
{
    for (const job *item : jobs) {
        if (!session.hasRight(item->isOwnJob() ? own : others))
            return false;
    }
    return true;
}

bool anyone(const DispatcherSession &, const QList<job *> &)
{
    return true;
}

bool manages(const DispatcherSession &session, const QList<job *> &jobs)
{
    return forEvery(session, jobs, ManageOwnJobs, ManageOthersJobs);
}

bool setsPriorities(const DispatcherSession &session, const QList<job *> &)
{
    return session.hasRight(ChangeJobsPriorities);
}

bool holdsAnyRight(const DispatcherSession &session, const QList<job *> &)
{
    return (session.rights() & AllRights) != 0;
}

bool deletes(const DispatcherSession &session, const QList<job *> &jobs)
{
    return forEvery(session, jobs, DeleteOwnJobs, DeleteOthersJobs);
}

bool locks(const DispatcherSession &session, const QList<job *> &jobs)
{
    return forEvery(session, jobs, LockOwnJobs, LockOthersJobs);
}

bool archives(const DispatcherSession &session, const QList<job *> &jobs)
{
    return forEvery(session, jobs, ArchiveOwnJobs, ArchiveOthersJobs);
}

bool stopsNodes(const DispatcherSession &session, const QList<job *> &)
{
    return session.hasRight(ChangeNodeStatus) || session.hasRight(ManageNodeProcesses);
}

bool receivesChunks(const DispatcherSession &session, const QList<job *> &jobs)
{
    const unsigned long long rights = session.rights();
    if (rights & AllRights)
        return true;
    for (const job *item : jobs) {
        const unsigned long long bit = item->isOwnJob() ? ReceiveOwnChunks : ReceiveOthersChunks;
        if (!(rights & bit))
            return false;
    }
    return true;
}

} // namespace

void JobView::send(int code, const QString &payload)
{
    m_context.session->sendRequest(code, payload.toUtf8());
}

bool JobView::actionsAllowed() const
{
    return m_context.session->isOnline() && selectionModel()
           && !selectionModel()->selectedRows(0).isEmpty();
}

bool JobView::hasRight(unsigned long long mask) const
{
    return m_context.session->hasRight(mask);
}

bool JobView::hasRightFor(const job *item, unsigned long long own, unsigned long long others) const
{
    return hasRight(item->isOwnJob() ? own : others);
}

QString JobView::collectIds(const std::function<bool(const job *)> &test) const
{
    QString ids;
    for (const job *item : selectedJobs()) {
        if (!test || test(item))
            ids += QStringLiteral("%1,").arg(item->getJobId());
    }
    return ids;
}

// What a job action needs before it runs, and how it runs. Found by key in
// the view's one table (JobView::actionTable).
struct JobView::Action
{
    using RightsTest = bool (*)(const DispatcherSession &, const QList<job *> &);
    std::function<void(JobView &)> run;
    RightsTest rights = anyone;
    // A selection and a connection; the tree's own keys need neither.
    bool needsSelection = true;
};

// One override of the Overrides menu: its request, how its value is asked
// and what the first selected job holds.
struct JobView::Override
{
    enum Kind { Integer, Text, Item, OverrideInt, OverrideFloat, OverrideText };
    int code;
    Kind kind;
    const char *label;
    std::function<bool(const job *)> flag;
    std::function<QVariant(const job *)> value;
};

const QHash<QString, JobView::Action> &JobView::actionTable()
{
    static const QHash<QString, Action> table = [] {
        QHash<QString, Action> actions;
        auto add = [&actions](const char *key, Action::RightsTest rights,
                              std::function<void(JobView &)> run) {
            Q_ASSERT_X(!actions.contains(QLatin1String(key)), key, "an action key twice");
            actions.insert(QLatin1String(key), Action{std::move(run), rights, true});
        };
        auto anytime = [&actions](const char *key, std::function<void(JobView &)> run) {
            actions.insert(QLatin1String(key), Action{std::move(run), anyone, false});
        };

        // The tree itself.
        anytime("expandAll", [](JobView &view) { view.expandOrCollapseAll(true); });
        anytime("collapseAll", [](JobView &view) { view.expandOrCollapseAll(false); });
        anytime("addFolder", [](JobView &view) { emit view.addFolderRequested(); });
        add("expandChilds", anyone, [](JobView &view) { view.expandSelectedBranches(true); });
        add("collapseChilds", anyone, [](JobView &view) { view.expandSelectedBranches(false); });
        add("expandAndCollapse", anyone, [](JobView &view) {
            const QModelIndex first = view.selectionModel()->selectedRows(0).first();
            if (view.m_proxy->hasChildren(first))
                view.setExpanded(first, !view.isExpanded(first));
        });
        add("moveJobs", anyone, [](JobView &view) { view.moveAction(false); });
        add("rootJobs", anyone, [](JobView &view) { view.moveAction(true); });

        // One request with the ids of the selected items that pass a test.
        struct StateAction
        {
            const char *key;
            int code;
            Action::RightsTest rights;
            bool (*test)(const job *);
        };
        static const StateAction states[] = {
            {"jobPause", MessageCode::JobPause, manages,
             [](const job *j) { return !j->getPaused() && !isCompleted(j->getStatus()); }},
            {"jobResume", MessageCode::JobResume, manages, [](const job *j) { return j->getPaused(); }},
            {"jobKillandpause", MessageCode::JobKillAndPause, stopsNodes, isJob},
            {"jobKillandredo", MessageCode::JobKillAndRedo, stopsNodes, isJob},
            {"jobKillandgo", MessageCode::JobKillAndGoOn, stopsNodes, isJob},
            {"jobUnlock", MessageCode::JobUnlock, locks, [](const job *j) { return j->getLocked(); }},
            {"jobLock", MessageCode::JobLock, locks, [](const job *j) { return !j->getLocked(); }},
            {"jobArchive", MessageCode::JobArchive, archives,
             [](const job *j) { return !j->getArchivied() && isCompleted(j->getStatus()); }},
            {"jobUnarchive", MessageCode::JobUnarchive, archives,
             [](const job *j) { return j->getArchivied(); }},
        };
        for (const StateAction &state : states) {
            const int code = state.code;
            const auto test = state.test;
            add(state.key, state.rights, [code, test](JobView &view) {
                const QString ids = view.collectIds(test);
                if (!ids.isEmpty())
                    view.send(code, withoutLastComma(ids) + QLatin1Char('\n'));
            });
        }
        add("jobReinit", manages, [](JobView &view) { view.reinitAction(); });
        add("jobDelete", deletes, [](JobView &view) { view.deleteAction(false); });
        add("jobDeleteRequeuedSelection", deletes, [](JobView &view) { view.deleteAction(true); });

        // Time actions: the date the first selected job holds, asked again.
        add("jobStartOn", manages, [](JobView &view) {
            view.timeAction(MessageCode::JobStartOn,
                            [](const job *j) { return qint64(j->getStartsOn()); });
        });
        add("jobPauseOn", manages, [](JobView &view) {
            view.timeAction(MessageCode::JobPauseOn,
                            [](const job *j) { return qint64(j->getPauseOn()); });
        });
        add("jobResumeOn", manages, [](JobView &view) {
            view.timeAction(MessageCode::JobResumeOn,
                            [](const job *j) { return qint64(j->getResumesOn()); });
        });

        // Values asked once for the whole selection.
        add("jobChangePriority", setsPriorities, [](JobView &view) {
            bool ok = false;
            const int value = QSkinnedInputDialog::getInteger(
                &view, title(), tr("Job's priority:"), view.firstSelected()->getPriority(),
                RClientLib::JobPriority::Lowest, RClientLib::JobPriority::Highest, &ok);
            if (ok)
                view.sendValue(MessageCode::JobPriority, view.collectIds(nullptr),
                               QString::number(value));
        });
        add("jobChangeTemplate", manages, [](JobView &view) {
            if (!view.services().chooseTemplate) {
                qCWarning(lcQueue, "queue view: no template chooser to set a job's template");
                return;
            }
            const int chosen =
                view.services().chooseTemplate(view.firstSelected()->getTemplateID(), &view);
            if (chosen >= 0)
                view.sendValue(MessageCode::JobTemplate, view.collectIds(nullptr),
                               QString::number(chosen));
        });
        add("jobChangeOwner", holdsAnyRight, [](JobView &view) {
            const QString current = QString::fromUtf8(view.firstSelected()->getOwner());
            const QString ids = view.collectIds(nullptr);
            if (!view.services().chooseOwner) {
                qCWarning(lcQueue, "queue view: no owner chooser to set a job's owner");
                return;
            }
            QString chosen;
            if (view.services().chooseOwner(current, chosen))
                view.sendValue(MessageCode::JobOwner, ids, chosen);
        });
        add("jobChangeProject", manages, [](JobView &view) {
            view.textValue(MessageCode::JobProject, tr("Job's project:"),
                           QString::fromUtf8(view.firstSelected()->getProject()), false);
        });
        add("jobChangeDepartment", manages, [](JobView &view) {
            view.textValue(MessageCode::JobDepartment, tr("Job's department:"),
                           QString::fromUtf8(view.firstSelected()->getDepartment()), false);
        });
        add("jobChangeMaxNodes", manages, [](JobView &view) {
            bool ok = false;
            const int value = QSkinnedInputDialog::getInteger(
                &view, title(), tr("Maximum instances:"), view.firstSelected()->getMaximumNodes(),
                0, 65535, &ok);
            if (ok)
                view.sendValue(MessageCode::JobMaximumNodes, view.collectIds(nullptr),
                               QString::number(value));
        });
        add("jobChangeDepend", manages, [](JobView &view) {
            view.textValue(MessageCode::JobDependencies, tr("Job's dependencies IDs:"),
                           QString::fromUtf8(view.firstSelected()->getDepends()), false);
        });
        add("jobChangeNotes", manages, [](JobView &view) {
            view.textValue(MessageCode::JobNotes, tr("Job's notes:"),
                           firstAttribute(view.firstSelected(), "memo"), false);
        });
        add("changeEnvironment", manages, [](JobView &view) {
            view.textValue(MessageCode::JobEnvironment, tr("Job's environment:"),
                           firstAttribute(view.firstSelected(), "environmental_variables"), true);
        });
        add("changeExitCodesCheck", manages, [](JobView &view) { view.errorCheckAction(true); });
        add("changeLogsCheck", manages, [](JobView &view) { view.errorCheckAction(false); });
        const char *const dependModes[] = {"jobChangeDependModeSuccess",
                                           "jobChangeDependModeWarning",
                                           "jobChangeDependModeError"};
        for (int mode = 0; mode < 3; ++mode)
            add(dependModes[mode], manages, [mode](JobView &view) {
                view.sendValue(MessageCode::JobDependencyMode, view.collectIds(nullptr),
                               QString::number(mode));
            });
        add("jobChangePool", manages, [](JobView &view) { view.poolsAction(false); });
        add("jobChangeExcludedPool", manages, [](JobView &view) { view.poolsAction(true); });

        // The Overrides menu: a value with its override flag, jobs only.
        struct OverrideKey
        {
            const char *key;
            Override entry;
        };
        using O = Override;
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
            const Override entry = override.entry;
            add(override.key, manages, [entry](JobView &view) { view.overrideAction(entry); });
        }

        // Actions with windows of their own.
        add("changeFramesPrefixPath", manages, [](JobView &view) { view.framesPrefixAction(); });
        add("changeMissingFramesCheck", manages, [](JobView &view) { view.missingFramesAction(); });
        add("jobOpenoutput", anyone, [](JobView &view) { view.openOutputAction(); });
        add("jobChunksDetails", receivesChunks, [](JobView &view) { view.chunksDetailsAction(); });
        add("inspectAttributes", anyone, [](JobView &view) { view.inspectAttributesAction(); });
        add("jobInspectMaps", anyone, [](JobView &view) { view.inspectMapsAction(); });
        add("jobFrameCheck", manages, [](JobView &view) { view.frameCheckAction(); });
        add("jobRename", manages, [](JobView &view) { view.renameAction(); });
        return actions;
    }();
    return table;
}

bool JobView::handlesKey(const QString &key)
{
    return actionTable().contains(key);
}

void JobView::jobsActions(const QString &key)
{
    const Action *action = ActionKeys::find(actionTable(), key, lcQueue, "queue view");
    if (!action)
        return;
    if (action->needsSelection
        && (!actionsAllowed() || !action->rights(*m_context.session, selectedJobs())))
        return;
    const ModalSendGuard guard(*m_context.session);
    action->run(*this);
}

const job *JobView::firstSelected() const
{
    return selectedJobs().first();
}

void JobView::expandOrCollapseAll(bool expanding)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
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
    for (job *item : selectedJobs())
        item->clearChunks();
    if (!ids.isEmpty())
        send(MessageCode::JobReinitialize, withoutLastComma(ids) + QLatin1Char('\n'));
}

void JobView::deleteAction(bool requeued)
{
    const QString ids = collectIds([requeued](const job *j) {
        return !j->getLocked() && (!requeued || j->getRequeued() != 0);
    });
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
    for (const job *item : selectedJobs()) {
        ids += QStringLiteral("%1,").arg(item->getJobId());
        if (item->getJobType() == 1)
            hidden.insert(item->getJobId());
        else if (item->getParentId() > 0)
            hidden.insert(item->getParentId());
    }
    if (toRoot) {
        send(MessageCode::MoveJobsToFolder, QStringLiteral("-1\n%1\n").arg(ids));
        return;
    }
    JobFolderView picker(m_context.jobs, &hidden, nullptr);
    if (picker.exec() != QDialog::Accepted)
        return;
    send(MessageCode::MoveJobsToFolder,
         QStringLiteral("%1\n%2\n").arg(picker.selectedFolder).arg(ids));
}

void JobView::timeAction(int code, qint64 (*when)(const job *))
{
    const qint64 seconds = when(firstSelected());
    bool enabled = seconds != 0;
    const QDateTime initial = enabled ? QDateTime::fromSecsSinceEpoch(seconds)
                                      : QDateTime::currentDateTime();
    bool ok = false;
    const QDateTime chosen = QSkinnedInputDialog::getDateTime(this, title(), tr("When:"), initial,
                                                              &ok, &enabled);
    if (!ok)
        return;
    const QString ids = collectIds(nullptr);
    if (ids.isEmpty())
        return;
    send(code, QStringLiteral("%1\n%2\n")
                   .arg(withoutLastComma(ids))
                   .arg(enabled ? chosen.toSecsSinceEpoch() : qint64(0)));
}

void JobView::sendValue(int code, const QString &ids, const QString &value)
{
    if (!ids.isEmpty())
        send(code, QStringLiteral("%1\n%2\n").arg(withoutLastComma(ids), value));
}

void JobView::textValue(int code, const QString &label, const QString &current, bool jobsOnly)
{
    bool ok = false;
    const QString text = QSkinnedInputDialog::getText(this, title(), label, QLineEdit::Normal,
                                                      current, &ok);
    if (ok)
        sendValue(code, collectIds(jobsOnly ? isJob : nullptr), text);
}

void JobView::errorCheckAction(bool exitCodes)
{
    const job *first = firstSelected();
    const QStringList checkModes = {QStringLiteral("Default"), QStringLiteral("Skip warnings"),
                                    QStringLiteral("Skip errors"), QStringLiteral("Skip both")};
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
    if (!services().choosePools) {
        qCWarning(lcQueue, "queue view: no pools chooser to set a job's pools");
        return;
    }
    if (!services().choosePools(current, this, chosen))
        return;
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
            value = QString::number(QSkinnedInputDialog::getItem(
                this, title(), label, initial.toInt(), notifications, &ok, &checked));
            break;
        case Override::OverrideInt: {
            int number = 0;
            ok = overridesinputdialog::getInteger(label, initial.toInt(), checked, &checked,
                                                  &number);
            value = QString::number(number);
            break;
        }
        case Override::OverrideFloat: {
            float number = 0;
            ok = overridesinputdialog::getFloat(label, float(initial.toDouble()), checked,
                                                &checked, &number);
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
    first->attributeString(QStringLiteral("expected_mask"), mask, &enabled);
    bool ok = false;
    const QString text = QSkinnedInputDialog::getText(this, title(), tr("Frames mask path:"),
                                                      QLineEdit::Normal, mask, &ok, &enabled);
    if (!ok)
        return;
    const QString ids = collectIds(isJob);
    if (!ids.isEmpty())
        send(MessageCode::JobFramesPrefixPath, QStringLiteral("%1\n%2\n%3\n")
                                                   .arg(withoutLastComma(ids), text)
                                                   .arg(enabled ? 1 : 0));
}

void JobView::missingFramesAction()
{
    const job *first = selectedJobs().first();
    QString frameCheck, fileCheck, high, low, recursion;
    first->attributeString(QStringLiteral("frame_check"), frameCheck);
    first->attributeString(QStringLiteral("check_file"), fileCheck);
    first->attributeString(QStringLiteral("file_high"), high);
    first->attributeString(QStringLiteral("file_low"), low);
    first->attributeString(QStringLiteral("recursion"), recursion);
    JobViewFramesCheckOptions options(frameCheck, fileCheck, high.toInt(), low.toInt(),
                                      recursion.toInt(), nullptr);
    if (options.exec() != QDialog::Accepted)
        return;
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
    if (!isJob(first))
        return;
    QString folder;
    bool enabled = false;
    if (!first->attributeString(QStringLiteral("output_folder"), folder, &enabled)
        || folder.isEmpty() || !enabled) {
        folder.clear();
        first->attributeString(QStringLiteral("job_project"), folder);
    }
    // The folder comes from whoever submitted the job: it is only ever
    // shown in the file manager, and only when it names an existing folder.
    const QFileInfo info(folder);
    if (!services().openFolder)
        qCWarning(lcQueue, "queue view: nothing opens a job's output folder");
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
        const QStringList maps = mapper.split(QLatin1Char('?'), Qt::SkipEmptyParts);
        for (const QString &map : maps) {
            const QStringList parts = map.split(QLatin1Char('#'), Qt::SkipEmptyParts);
            if (parts.size() >= 2)
                text += parts.at(0) + QStringLiteral(" -> ") + parts.at(1) + QLatin1Char('\n');
        }
        if (mapper.isEmpty())
            text = tr("Job doesn't contain embedded drives data");
        texts.append(text);
    }
    for (const QString &text : qAsConst(texts))
        QSkinnedMessageBox::information(this, tr("Job's embedded drives mappings"), text,
                                        QMessageBox::Ok);
}

void JobView::frameCheckAction()
{
    for (job *item : selectedJobs()) {
        if (isJob(item) && item->getPacketType() == 1)
            item->openFramesCheck(m_context.jobWindows);
    }
}

void JobView::renameAction()
{
    const job *first = selectedJobs().first();
    const int id = first->getJobId();
    const QString current = QString::fromUtf8(first->getName());
    for (;;) {
        bool ok = false;
        const QString name = QSkinnedInputDialog::getText(this, title(), tr("Item's name:"),
                                                          QLineEdit::Normal, current, &ok);
        if (name.isEmpty()) {
            QSkinnedMessageBox::critical(this, title(), tr("Item's name cannot be empty!"),
                                         QMessageBox::Ok);
            if (ok)
                continue;
            return;
        }
        if (ok && name != current)
            send(MessageCode::JobRename, QStringLiteral("%1\n%2\n").arg(id).arg(name));
        return;
    }
}

QWidget *JobView::workspaceContent(const QString &viewIdText, int type) const
{
    const WorkspaceItem *item = m_context.host->findWorkspaceItem(viewIdText.toInt());
    if (!item || item->type != type || !item->dock)
        return nullptr;
    return item->dock->contentWidget();
}

void JobView::submissionsActions(const QString &key)
{
    const QList<job *> jobs = selectedJobs();
    if (jobs.isEmpty())
        return;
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
    QWidget *view = workspaceContent(key, WorkspaceItem::InstancesView);
    if (!services().selectJobInstances)
        qCWarning(lcQueue, "queue view: no nodes view service to select a job's instances in");
    else if (view)
        services().selectJobInstances(view, jobs.first()->getJobId());
}
