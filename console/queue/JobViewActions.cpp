// The job actions of a queue view: each key collects the selected jobs and
// folders that pass its test, asks what it needs, and sends one request to
// the dispatcher, or acts locally.
#include "JobView.h"

#include "JobFolderView.h"
#include "JobViewFramesCheckOptions.h"
#include "QSkinnedDockWidget.h"
#include "QSkinnedInputDialog.h"
#include "QSkinnedMessageBox.h"
#include "RovaneTexts.h"
#include "inspectjob.h"
#include "overridesinputdialog.h"

#include <DispatcherMessageCodes.h>
#include <core/DispatcherSession.h>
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

// The rights an action needs for the selected items. Keys reach the
// actions without the menu, so each action tests its rights here.
bool rightsAllow(const DispatcherSession &session, const QString &key, const QList<job *> &jobs)
{
    static const QSet<QString> manageKeys = {
        QStringLiteral("jobPause"), QStringLiteral("jobResume"), QStringLiteral("jobReinit"),
        QStringLiteral("jobRename"), QStringLiteral("jobChangeProject"),
        QStringLiteral("jobChangeDepartment"), QStringLiteral("jobChangeMaxNodes"),
        QStringLiteral("jobChangeDepend"), QStringLiteral("jobChangeDependModeSuccess"),
        QStringLiteral("jobChangeDependModeWarning"), QStringLiteral("jobChangeDependModeError"),
        QStringLiteral("jobChangePool"), QStringLiteral("jobChangeExcludedPool"),
        QStringLiteral("jobChangeNotes"), QStringLiteral("jobStartOn"),
        QStringLiteral("jobPauseOn"), QStringLiteral("jobResumeOn"),
        QStringLiteral("jobChangeTemplate"), QStringLiteral("changeEnvironment"),
        QStringLiteral("changeExitCodesCheck"), QStringLiteral("changeLogsCheck"),
        QStringLiteral("changeMissingFramesCheck"), QStringLiteral("changeFramesPrefixPath"),
        QStringLiteral("jobSetMinimumLogicalUnits"), QStringLiteral("jobSetMinimumCores"),
        QStringLiteral("jobSetMinimumPhysicalUnits"), QStringLiteral("jobSetMinimumCoresSpeed"),
        QStringLiteral("jobSetMinimumRamAmount"), QStringLiteral("jobSetMinimumDiskSpaceAmount"),
        QStringLiteral("jobSetProcessValidExitCodes"),
        QStringLiteral("jobSetProcessWarningExitCodes"),
        QStringLiteral("jobSetProcessErrorExitCodes"), QStringLiteral("jobSetProcessValidLogTexts"),
        QStringLiteral("jobSetProcessWarningLogTexts"),
        QStringLiteral("jobSetProcessErrorLogTexts"), QStringLiteral("setChunksTimeout"),
        QStringLiteral("setChunksMaximumRequeue"), QStringLiteral("setMailAddress"),
        QStringLiteral("setJobNotifications"), QStringLiteral("setChunksNotifications"),
        QStringLiteral("jobFrameCheck")};
    auto forEvery = [&session, &jobs](unsigned long long own, unsigned long long others) {
        for (const job *item : jobs) {
            if (!session.hasRight(item->isOwnJob() ? own : others))
                return false;
        }
        return true;
    };
    if (manageKeys.contains(key))
        return forEvery(ManageOwnJobs, ManageOthersJobs);
    if (key == QLatin1String("jobChangePriority"))
        return session.hasRight(ChangeJobsPriorities);
    if (key == QLatin1String("jobChangeOwner"))
        return (session.rights() & AllRights) != 0;
    if (key == QLatin1String("jobDelete") || key == QLatin1String("jobDeleteRequeuedSelection"))
        return forEvery(DeleteOwnJobs, DeleteOthersJobs);
    if (key == QLatin1String("jobLock") || key == QLatin1String("jobUnlock"))
        return forEvery(LockOwnJobs, LockOthersJobs);
    if (key == QLatin1String("jobArchive") || key == QLatin1String("jobUnarchive"))
        return forEvery(ArchiveOwnJobs, ArchiveOthersJobs);
    if (key == QLatin1String("jobKillandpause") || key == QLatin1String("jobKillandredo")
        || key == QLatin1String("jobKillandgo"))
        return session.hasRight(ChangeNodeStatus) || session.hasRight(ManageNodeProcesses);
    if (key == QLatin1String("jobChunksDetails")) {
        const unsigned long long rights = session.rights();
        if (rights & AllRights)
            return true;
        for (const job *item : jobs) {
            const unsigned long long bit =
                item->isOwnJob() ? ReceiveOwnChunks : ReceiveOthersChunks;
            if (!(rights & bit))
                return false;
        }
        return true;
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

void JobView::jobsActions(const QString &key)
{
    if (key == QLatin1String("expandAll") || key == QLatin1String("collapseAll")) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool expanding = key == QLatin1String("expandAll");
        for (int row = 0; row < m_proxy->rowCount(); ++row) {
            const QModelIndex index = m_proxy->index(row, 0);
            if (expanding)
                expandBranch(index);
            else
                collapseBranch(index);
        }
        QApplication::restoreOverrideCursor();
        return;
    }
    if (!actionsAllowed())
        return;
    if (!rightsAllow(*m_context.session, key, selectedJobs()))
        return;

    if (key == QLatin1String("expandChilds") || key == QLatin1String("collapseChilds")) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QModelIndexList rows = selectionModel()->selectedRows(0);
        for (const QModelIndex &row : rows) {
            if (!m_proxy->hasChildren(row))
                continue;
            if (key == QLatin1String("expandChilds"))
                expandBranch(row);
            else
                collapseBranch(row);
        }
        QApplication::restoreOverrideCursor();
        return;
    }
    if (key == QLatin1String("expandAndCollapse")) {
        const QModelIndex first = selectionModel()->selectedRows(0).first();
        if (m_proxy->hasChildren(first))
            setExpanded(first, !isExpanded(first));
        return;
    }
    if (key == QLatin1String("moveJobs") || key == QLatin1String("rootJobs")) {
        moveAction(key == QLatin1String("rootJobs"));
        return;
    }
    if (key == QLatin1String("jobStartOn") || key == QLatin1String("jobPauseOn")
        || key == QLatin1String("jobResumeOn")) {
        timeAction(key);
        return;
    }
    if (key == QLatin1String("jobChangePool") || key == QLatin1String("jobChangeExcludedPool")) {
        poolsAction(key == QLatin1String("jobChangeExcludedPool"));
        return;
    }
    if (key == QLatin1String("changeFramesPrefixPath")) {
        framesPrefixAction();
        return;
    }
    if (key == QLatin1String("changeMissingFramesCheck")) {
        missingFramesAction();
        return;
    }
    if (key == QLatin1String("jobOpenoutput")) {
        openOutputAction();
        return;
    }
    if (key == QLatin1String("jobChunksDetails")) {
        chunksDetailsAction();
        return;
    }
    if (key == QLatin1String("inspectAttributes")) {
        inspectAttributesAction();
        return;
    }
    if (key == QLatin1String("jobInspectMaps")) {
        inspectMapsAction();
        return;
    }
    if (key == QLatin1String("jobFrameCheck")) {
        frameCheckAction();
        return;
    }
    if (key == QLatin1String("jobRename")) {
        renameAction();
        return;
    }
    if (valueAction(key) || overrideAction(key))
        return;
    stateAction(key);
}

void JobView::stateAction(const QString &key)
{
    struct StateAction
    {
        const char *key;
        int code;
        std::function<bool(const job *)> test;
    };
    static const StateAction actions[] = {
        {"jobPause", MessageCode::JobPause,
         [](const job *j) { return !j->getPaused() && !isCompleted(j->getStatus()); }},
        {"jobResume", MessageCode::JobResume, [](const job *j) { return j->getPaused(); }},
        {"jobKillandpause", MessageCode::JobKillAndPause, isJob},
        {"jobKillandredo", MessageCode::JobKillAndRedo, isJob},
        {"jobKillandgo", MessageCode::JobKillAndGoOn, isJob},
        {"jobUnlock", MessageCode::JobUnlock, [](const job *j) { return j->getLocked(); }},
        {"jobLock", MessageCode::JobLock, [](const job *j) { return !j->getLocked(); }},
        {"jobArchive", MessageCode::JobArchive,
         [](const job *j) { return !j->getArchivied() && isCompleted(j->getStatus()); }},
        {"jobUnarchive", MessageCode::JobUnarchive,
         [](const job *j) { return j->getArchivied(); }},
    };
    for (const StateAction &action : actions) {
        if (key != QLatin1String(action.key))
            continue;
        const QString ids = collectIds(action.test);
        if (!ids.isEmpty())
            send(action.code, withoutLastComma(ids) + QLatin1Char('\n'));
        return;
    }

    if (key == QLatin1String("jobReinit")) {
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
        return;
    }
    if (key == QLatin1String("jobDelete") || key == QLatin1String("jobDeleteRequeuedSelection")) {
        const bool requeued = key == QLatin1String("jobDeleteRequeuedSelection");
        const QString ids = collectIds([requeued](const job *j) {
            return !j->getLocked() && (!requeued || j->getRequeued() != 0);
        });
        if (ids.isEmpty())
            return;
        const QString question =
            requeued ? tr("Are you sure you want to delete the selected requeued job(s) permanently ?")
                     : tr("Are you sure you want to delete the selected job(s) permanently ?");
        // A permanent delete is never one Return away.
        if (QSkinnedMessageBox::question(this, title(), question,
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes)
            send(MessageCode::JobDelete, withoutLastComma(ids) + QLatin1Char('\n'));
    }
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

void JobView::timeAction(const QString &key)
{
    const job *first = selectedJobs().first();
    qint64 seconds = 0;
    int code = 0;
    if (key == QLatin1String("jobStartOn")) {
        seconds = first->getStartsOn();
        code = MessageCode::JobStartOn;
    } else if (key == QLatin1String("jobPauseOn")) {
        seconds = first->getPauseOn();
        code = MessageCode::JobPauseOn;
    } else {
        seconds = first->getResumesOn();
        code = MessageCode::JobResumeOn;
    }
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

bool JobView::valueAction(const QString &key)
{
    const QList<job *> jobs = selectedJobs();
    const job *first = jobs.first();
    auto sendValue = [this](int code, const QString &ids, const QString &value) {
        if (!ids.isEmpty())
            send(code, QStringLiteral("%1\n%2\n").arg(withoutLastComma(ids), value));
    };
    auto textValue = [this, &sendValue](int code, const QString &label, const QString &current,
                                        bool jobsOnly) {
        bool ok = false;
        const QString text = QSkinnedInputDialog::getText(this, title(), label, QLineEdit::Normal,
                                                          current, &ok);
        if (ok)
            sendValue(code, collectIds(jobsOnly ? isJob : nullptr), text);
    };
    auto attribute = [first](const char *name) {
        QString value;
        first->attributeString(QLatin1String(name), value);
        return value;
    };
    const QStringList checkModes = {QStringLiteral("Default"), QStringLiteral("Skip warnings"),
                                    QStringLiteral("Skip errors"), QStringLiteral("Skip both")};

    if (key == QLatin1String("jobChangePriority")) {
        bool ok = false;
        const int value = QSkinnedInputDialog::getInteger(this, title(), tr("Job's priority:"),
                                                          first->getPriority(),
                                                          RClientLib::JobPriority::Lowest,
                                                          RClientLib::JobPriority::Highest, &ok);
        if (ok)
            sendValue(MessageCode::JobPriority, collectIds(nullptr), QString::number(value));
    } else if (key == QLatin1String("jobChangeTemplate")) {
        const int initial = first->getTemplateID();
        if (!services().chooseTemplate)
            return true;
        const int chosen = services().chooseTemplate(initial, this);
        if (chosen >= 0)
            sendValue(MessageCode::JobTemplate, collectIds(nullptr), QString::number(chosen));
    } else if (key == QLatin1String("jobChangeOwner")) {
        const QString current = QString::fromUtf8(first->getOwner());
        const QString ids = collectIds(nullptr);
        QString chosen;
        if (services().chooseOwner && services().chooseOwner(current, chosen))
            sendValue(MessageCode::JobOwner, ids, chosen);
    } else if (key == QLatin1String("jobChangeProject")) {
        textValue(MessageCode::JobProject, tr("Job's project:"),
                  QString::fromUtf8(first->getProject()), false);
    } else if (key == QLatin1String("jobChangeDepartment")) {
        textValue(MessageCode::JobDepartment, tr("Job's department:"),
                  QString::fromUtf8(first->getDepartment()), false);
    } else if (key == QLatin1String("jobChangeMaxNodes")) {
        bool ok = false;
        const int value = QSkinnedInputDialog::getInteger(this, title(), tr("Maximum instances:"),
                                                          first->getMaximumNodes(), 0, 65535, &ok);
        if (ok)
            sendValue(MessageCode::JobMaximumNodes, collectIds(nullptr), QString::number(value));
    } else if (key == QLatin1String("jobChangeDepend")) {
        textValue(MessageCode::JobDependencies, tr("Job's dependencies IDs:"),
                  QString::fromUtf8(first->getDepends()), false);
    } else if (key == QLatin1String("jobChangeNotes")) {
        textValue(MessageCode::JobNotes, tr("Job's notes:"), attribute("memo"), false);
    } else if (key == QLatin1String("changeEnvironment")) {
        textValue(MessageCode::JobEnvironment, tr("Job's environment:"),
                  attribute("environmental_variables"), true);
    } else if (key == QLatin1String("changeExitCodesCheck")
               || key == QLatin1String("changeLogsCheck")) {
        const bool exitCodes = key == QLatin1String("changeExitCodesCheck");
        const int current = exitCodes ? first->getExitCodesErrorCheckType()
                                      : first->getLogsErrorCheckType();
        bool ok = false;
        const int index = QSkinnedInputDialog::getItem(
            this, title(), exitCodes ? tr("Exit codes error check mode:") : tr("Logs error check mode:"),
            current, checkModes, &ok);
        if (ok)
            sendValue(exitCodes ? MessageCode::JobExitCodesCheck : MessageCode::JobLogsCheck,
                      collectIds(isJob), QString::number(index));
    } else if (key == QLatin1String("jobChangeDependModeSuccess")) {
        sendValue(MessageCode::JobDependencyMode, collectIds(nullptr), QStringLiteral("0"));
    } else if (key == QLatin1String("jobChangeDependModeWarning")) {
        sendValue(MessageCode::JobDependencyMode, collectIds(nullptr), QStringLiteral("1"));
    } else if (key == QLatin1String("jobChangeDependModeError")) {
        sendValue(MessageCode::JobDependencyMode, collectIds(nullptr), QStringLiteral("2"));
    } else {
        return false;
    }
    return true;
}

void JobView::poolsAction(bool excluded)
{
    const job *first = selectedJobs().first();
    const QString current = QString::fromUtf8(excluded ? first->getExcludedPools()
                                                       : first->getIncludedPools());
    QString chosen;
    if (!services().choosePools || !services().choosePools(current, this, chosen))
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

bool JobView::overrideAction(const QString &key)
{
    const job *first = selectedJobs().first();
    enum Kind { Integer, Text, Item, OverrideInt, OverrideFloat, OverrideText };
    struct Override
    {
        const char *key;
        int code;
        Kind kind;
        const char *label;
        std::function<bool(const job *)> flag;
        std::function<QVariant(const job *)> value;
    };
    static const Override overrides[] = {
        {"setChunksTimeout", MessageCode::JobChunksTimeout, Integer,
         QT_TR_NOOP("Chunks timeout:"), [](const job *j) { return j->getOverrideChunksTimeout(); },
         [](const job *j) { return QVariant(j->getOverrideChunksTimeoutValue()); }},
        {"setChunksMaximumRequeue", MessageCode::JobChunksMaximumRequeue, Integer,
         QT_TR_NOOP("Chunks maximum requeue:"),
         [](const job *j) { return j->getOverrideMaximumChunksRequeue(); },
         [](const job *j) { return QVariant(j->getOverrideMaximumChunksRequeueValue()); }},
        {"setMailAddress", MessageCode::JobMailAddress, Text, QT_TR_NOOP("Mail address"),
         [](const job *j) { return j->getOverrideMailAddress(); },
         [](const job *j) { return QVariant(QString::fromUtf8(j->getMailAddress())); }},
        {"setJobNotifications", MessageCode::JobNotifications, Item,
         QT_TR_NOOP("Job notifications:"),
         [](const job *j) { return j->getOverrideNotificationsAtJobLevel(); },
         [](const job *j) { return QVariant(j->getNotificationsAtJobLevelType()); }},
        {"setChunksNotifications", MessageCode::JobChunksNotifications, Item,
         QT_TR_NOOP("Chunks notifications:"),
         [](const job *j) { return j->getOverrideNotificationsAtChunkLevel(); },
         [](const job *j) { return QVariant(j->getNotificationsAtChunkLevelType()); }},
        {"jobSetMinimumLogicalUnits", MessageCode::JobMinimumLogicalUnits, OverrideInt,
         QT_TR_NOOP("Minimum logical units:"),
         [](const job *j) { return j->getOverrideMinimumThreads(); },
         [](const job *j) { return QVariant(j->getOverrideMinimumThreadsValue()); }},
        {"jobSetMinimumCores", MessageCode::JobMinimumCores, OverrideInt,
         QT_TR_NOOP("Minimum cores:"), [](const job *j) { return j->getOverrideMinimumCores(); },
         [](const job *j) { return QVariant(j->getOverrideMinimumCoresValue()); }},
        {"jobSetMinimumPhysicalUnits", MessageCode::JobMinimumPhysicalUnits, OverrideInt,
         QT_TR_NOOP("Minimum physical units:"),
         [](const job *j) { return j->getOverrideMinimumPhysical(); },
         [](const job *j) { return QVariant(j->getOverrideMinimumPhysicalValue()); }},
        {"jobSetMinimumCoresSpeed", MessageCode::JobMinimumCoresSpeed, OverrideFloat,
         QT_TR_NOOP("Minimum cores speed:"),
         [](const job *j) { return j->getOverrideMinimumSpeed(); },
         [](const job *j) { return QVariant(j->getOverrideMinimumSpeedValue()); }},
        {"jobSetMinimumRamAmount", MessageCode::JobMinimumRam, OverrideFloat,
         QT_TR_NOOP("Minimum ram:"), [](const job *j) { return j->getOverrideMinimumRam(); },
         [](const job *j) { return QVariant(j->getOverrideMinimumRamValue()); }},
        {"jobSetMinimumDiskSpaceAmount", MessageCode::JobMinimumDiskSpace, OverrideFloat,
         QT_TR_NOOP("Minimum free disk space:"),
         [](const job *j) { return j->getOverrideMinimumDiskSpace(); },
         [](const job *j) { return QVariant(j->getOverrideMinimumDiskSpaceValue()); }},
        {"jobSetProcessValidExitCodes", MessageCode::JobValidExitCodes, OverrideText,
         QT_TR_NOOP("Process valid exit codes:"),
         [](const job *j) { return j->getOverrideValidExitCodes(); },
         [](const job *j) { return QVariant(QString::fromUtf8(j->getOverrideValidExitCodesValue())); }},
        {"jobSetProcessWarningExitCodes", MessageCode::JobWarningExitCodes, OverrideText,
         QT_TR_NOOP("Process warning exit codes:"),
         [](const job *j) { return j->getOverrideWarningExitCodes(); },
         [](const job *j) {
             return QVariant(QString::fromUtf8(j->getOverrideWarningExitCodesValue()));
         }},
        {"jobSetProcessErrorExitCodes", MessageCode::JobErrorExitCodes, OverrideText,
         QT_TR_NOOP("Process error exit codes:"),
         [](const job *j) { return j->getOverrideErrorExitCodes(); },
         [](const job *j) { return QVariant(QString::fromUtf8(j->getOverrideErrorExitCodesValue())); }},
        {"jobSetProcessValidLogTexts", MessageCode::JobValidLogTexts, OverrideText,
         QT_TR_NOOP("Process valid log texts:"),
         [](const job *j) { return j->getOverrideValidLogTexts(); },
         [](const job *j) { return QVariant(QString::fromUtf8(j->getOverrideValidLogTextsValue())); }},
        {"jobSetProcessWarningLogTexts", MessageCode::JobWarningLogTexts, OverrideText,
         QT_TR_NOOP("Process warning log texts:"),
         [](const job *j) { return j->getOverrideWarningLogTexts(); },
         [](const job *j) {
             return QVariant(QString::fromUtf8(j->getOverrideWarningLogTextsValue()));
         }},
        {"jobSetProcessErrorLogTexts", MessageCode::JobErrorLogTexts, OverrideText,
         QT_TR_NOOP("Process error log texts:"),
         [](const job *j) { return j->getOverrideErrorLogTexts(); },
         [](const job *j) { return QVariant(QString::fromUtf8(j->getOverrideErrorLogTextsValue())); }},
    };
    const QStringList notifications = {tr("Disabled"), tr("Completed"), tr("At least warnings"),
                                       tr("With errors")};
    for (const Override &entry : overrides) {
        if (key != QLatin1String(entry.key))
            continue;
        bool checked = entry.flag(first);
        const QVariant initial = entry.value(first);
        const QString label = tr(entry.label);
        bool ok = false;
        QString value;
        switch (entry.kind) {
        case Integer:
            value = QString::number(QSkinnedInputDialog::getInteger(
                this, title(), label, initial.toInt(), 0, 65535, &ok, &checked));
            break;
        case Text:
            value = QSkinnedInputDialog::getText(this, title(), label, QLineEdit::Normal,
                                                 initial.toString(), &ok, &checked);
            break;
        case Item:
            value = QString::number(QSkinnedInputDialog::getItem(
                this, title(), label, initial.toInt(), notifications, &ok, &checked));
            break;
        case OverrideInt: {
            int number = 0;
            ok = overridesinputdialog::getInteger(label, initial.toInt(), checked, &checked,
                                                  &number);
            value = QString::number(number);
            break;
        }
        case OverrideFloat: {
            float number = 0;
            ok = overridesinputdialog::getFloat(label, float(initial.toDouble()), checked,
                                                &checked, &number);
            value = QString::asprintf("%g", double(number));
            break;
        }
        case OverrideText:
            ok = overridesinputdialog::getText(label, initial.toString(), checked, &checked,
                                               &value);
            break;
        }
        if (!ok)
            return true;
        const QString ids = collectIds(isJob);
        if (!ids.isEmpty())
            send(entry.code, QStringLiteral("%1\n%2\n%3\n")
                                 .arg(withoutLastComma(ids))
                                 .arg(checked ? 1 : 0)
                                 .arg(value));
        return true;
    }
    return false;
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
        item->prepareChunksView();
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
            item->openFramesCheck();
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
    if (services().loadIntoSubmission && panel)
        services().loadIntoSubmission(panel, jobs.first());
}

void JobView::instancesViewActions(const QString &key)
{
    const QList<job *> jobs = selectedJobs();
    if (jobs.isEmpty())
        return;
    QWidget *view = workspaceContent(key, WorkspaceItem::InstancesView);
    if (services().selectJobInstances && view)
        services().selectJobInstances(view, jobs.first()->getJobId());
}
