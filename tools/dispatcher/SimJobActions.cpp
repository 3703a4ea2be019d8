// What the scripted dispatcher does with the job, chunk and node requests
// of a console. Each job action is a row of one table: where the ids are,
// which rights it needs, which items it applies to and how it changes a job.
#include "SimConnection.h"

#include "SimDispatcherServer.h"
#include "SimFarm.h"

#include <rnet/DispatcherMessageCodes.h>

#include <functional>

#include <rclientlib/RFarmConstants.h>

using namespace RClientLib;
namespace MC = MessageCode;

namespace {

using Values = QList<QByteArray>;
using Apply = std::function<bool(RJob &, const Values &, SimFarm *)>;

// How onJobEdit splits a payload into ids and values: IdsFirst reads ids from field 0 and values
// from fields 1..values, ValuesFirst reads values from fields 0..values-1 and ids from field
// `values`, and SingleId reads one number from field 0.
enum class Layout {
    IdsFirst,     // IDS, then the values
    ValuesFirst,  // the values, then IDS (pool lists)
    SingleId      // one id, then the values (rename)
};

// One row of the edit table, keyed by message code. onJobEdit checks the own or others mask
// against each job and then runs apply on a copy of that job. A default JobEdit has no apply, so
// an unlisted code is dropped as unreadable.
struct JobEdit
{
    Layout layout = Layout::IdsFirst;
    // For example, 2 for every flagged row: the flag line, then the value line.
    int values = 0;          // lines after (or before) the ids
    bool jobsOnly = false;   // folders are skipped
    quint64 own = Rights::ManageOwnJobs;         // rights on the user's own jobs
    quint64 others = Rights::ManageOthersJobs;   // rights on other users' jobs
    Apply apply;
};

// Whitespace is trimmed first, so " 7\n" gives 7. Text that does not parse returns false with the
// value set to 0.
bool toInt(const QByteArray &text, int *value)
{
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}

// Any nonzero number counts as true, so "2" is true and "0" is false. Text such as "yes" fails,
// and the whole row is refused rather than read as false.
bool toFlag(const QByteArray &text, bool *value)
{
    int number = 0;
    if (!toInt(text, &number))
        return false;
    *value = number != 0;
    return true;
}

// Guard shared by the pause and archive rows.
bool isCompleted(int status)
{
    return JobStatus::isCompleted(status);
}

// Setters of one kind, made into a row's change.
Apply text(void (RJob::*set)(const QByteArray &))
{
    return [set](RJob &job, const Values &v, SimFarm *) {
        (job.*set)(v.at(0));
        return true;
    };
}

// The bounds are inclusive. With the priority row's 1..65535, "0" is refused and "65535" is
// accepted. A false return discards the copy, so the held job keeps its old value.
Apply integer(void (RJob::*set)(const int &), int low, int high)
{
    return [set, low, high](RJob &job, const Values &v, SimFarm *) {
        int value = 0;
        if (!toInt(v.at(0), &value) || value < low || value > high)
            return false;
        (job.*set)(value);
        return true;
    };
}

// Zero is accepted; negative or non-numeric text is refused.
Apply time(void (RJob::*set)(const qint64 &))
{
    return [set](RJob &job, const Values &v, SimFarm *) {
        bool ok = false;
        const qint64 value = v.at(0).trimmed().toLongLong(&ok);
        if (!ok || value < 0)
            return false;
        (job.*set)(value);
        return true;
    };
}

// Two values: v[0] is the flag and v[1] the value. The flag is set only after both parse, and a
// failure discards the whole copy in onJobEdit.
Apply flagged(void (RJob::*setFlag)(const bool &), std::function<bool(RJob &, const QByteArray &)> setValue)
{
    return [setFlag, setValue](RJob &job, const Values &v, SimFarm *) {
        bool flag = false;
        if (!toFlag(v.at(0), &flag) || !setValue(job, v.at(1)))
            return false;
        (job.*setFlag)(flag);
        return true;
    };
}

// Takes any integer; no range is checked.
std::function<bool(RJob &, const QByteArray &)> intValue(void (RJob::*set)(const int &))
{
    return [set](RJob &job, const QByteArray &text) {
        int value = 0;
        if (!toInt(text, &value))
            return false;
        (job.*set)(value);
        return true;
    };
}

std::function<bool(RJob &, const QByteArray &)> doubleValue(void (RJob::*set)(const double &))
{
    return [set](RJob &job, const QByteArray &text) {
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        if (!ok)
            return false;
        (job.*set)(value);
        return true;
    };
}

// Always succeeds, so an empty text clears the value.
std::function<bool(RJob &, const QByteArray &)> textValue(void (RJob::*set)(const QByteArray &))
{
    return [set](RJob &job, const QByteArray &text) {
        (job.*set)(text);
        return true;
    };
}

// Always succeeds, so an empty line still overwrites the attribute.
Apply attribute(const QByteArray &name)
{
    return [name](RJob &job, const Values &v, SimFarm *) {
        job.attributeSetString(name, v.at(0), true, false);
        return true;
    };
}

// Fails when the job is already in the wanted state, so pausing a paused job returns false and the
// job is not touched. An empty `allowed` means there is no extra guard.
Apply state(bool (RJob::*test)() const, bool wanted, void (RJob::*set)(const bool &),
            std::function<bool(const RJob &)> allowed = {})
{
    return [=](RJob &job, const Values &, SimFarm *) {
        if ((job.*test)() == wanted || (allowed && !allowed(job)))
            return false;
        (job.*set)(wanted);
        return true;
    };
}

// Chunks that an instance works on go back to the queue.
Apply kill(bool pause)
{
    // The working chunks are gathered before the pause is set. They are then handed to the farm,
    // which changes the farm's chunks while `job` is still onJobEdit's copy. KillAndRedo and
    // KillAndGoOn both use kill(false), so they act alike here.
    return [pause](RJob &job, const Values &, SimFarm *farm) {
        QList<int> working;
        for (const RChunk &chunk : farm->chunks(job.getJobId()))
            if (chunk.getStatus() == ChunkStatus::Submitted && !chunk.getRenderedBy().isEmpty())
                working << chunk.getChunkId();
        if (pause)
            job.setPaused(true);
        if (!working.isEmpty())
            farm->requeueChunks(job.getJobId(), working);
        return true;
    };
}

// Built once as a function-local static, which C++ initialises a single time even across threads.
const QHash<int, JobEdit> &jobEdits()
{
    static const QHash<int, JobEdit> edits = [] {
        QHash<int, JobEdit> e;
        // Defaults for a row: not jobsOnly, ManageOwnJobs and ManageOthersJobs, and the IdsFirst
        // layout.
        auto row = [&e](int code, int values, Apply apply, bool jobsOnly = false,
                        quint64 own = Rights::ManageOwnJobs,
                        quint64 others = Rights::ManageOthersJobs, Layout layout = Layout::IdsFirst) {
            e.insert(code, JobEdit{layout, values, jobsOnly, own, others, std::move(apply)});
        };
        // An empty new name is refused, and the row reads one id only.
        row(MC::JobRename, 1,
            [](RJob &job, const Values &v, SimFarm *) {
                if (v.at(0).isEmpty())
                    return false;
                job.setName(v.at(0));
                return true;
            },
            false, Rights::ManageOwnJobs, Rights::ManageOthersJobs, Layout::SingleId);
        // The same priority right is needed whoever owns the job.
        row(MC::JobPriority, 1, integer(&RJob::setPriority, 1, 65535), false, Rights::ChangeJobsPriorities,
            Rights::ChangeJobsPriorities);
        row(MC::JobDepartment, 1, text(&RJob::setDepartment));
        row(MC::JobProject, 1, text(&RJob::setProject));
        row(MC::JobTemplate, 1, integer(&RJob::setTemplateID, 0, INT_MAX));
        row(MC::JobOwner, 1, text(&RJob::setOwner));
        row(MC::JobDependencies, 1, text(&RJob::setDepends));
        row(MC::JobDependencyMode, 1, integer(&RJob::setDependMode, 0, 2));
        row(MC::JobMaximumNodes, 1, integer(&RJob::setMaximumNodes, 0, 65535));
        // The pool list line comes before the ids.
        row(MC::JobPools, 1, text(&RJob::setIncludedPools), false, Rights::ManageOwnJobs,
            Rights::ManageOthersJobs, Layout::ValuesFirst);
        row(MC::JobExcludedPools, 1, text(&RJob::setExcludedPools), false, Rights::ManageOwnJobs,
            Rights::ManageOthersJobs, Layout::ValuesFirst);
        row(MC::JobStartOn, 1, time(&RJob::setStartsOn));
        row(MC::JobResumeOn, 1, time(&RJob::setResumesOn));
        row(MC::JobPauseOn, 1, time(&RJob::setPauseOn));
        // Completed jobs cannot be paused, while resume has no guard.
        row(MC::JobPause, 0,
            state(&RJob::getPaused, true, &RJob::setPaused, [](const RJob &job) { return !isCompleted(job.getStatus()); }));
        row(MC::JobResume, 0, state(&RJob::getPaused, false, &RJob::setPaused));
        row(MC::JobLock, 0, state(&RJob::getLocked, true, &RJob::setLocked), false, Rights::LockOwnJobs,
            Rights::LockOthersJobs);
        row(MC::JobUnlock, 0, state(&RJob::getLocked, false, &RJob::setLocked), false, Rights::LockOwnJobs,
            Rights::LockOthersJobs);
        // Only completed jobs can be archived; unarchiving has no status guard.
        row(MC::JobArchive, 0,
            state(&RJob::getArchivied, true, &RJob::setArchivied, [](const RJob &job) { return isCompleted(job.getStatus()); }),
            false, Rights::ArchiveOwnJobs, Rights::ArchiveOthersJobs);
        row(MC::JobUnarchive, 0, state(&RJob::getArchivied, false, &RJob::setArchivied), false,
            Rights::ArchiveOwnJobs, Rights::ArchiveOthersJobs);
        // Always returns true, so the job is touched even when no chunk changed. The emitted
        // chunksInvalidated reaches every listener of the farm.
        row(MC::JobReinitialize, 0,
            [](RJob &job, const Values &, SimFarm *farm) {
                farm->requeueChunks(job.getJobId(), {}, true);
                emit farm->chunksInvalidated(job.getJobId());
                return true;
            },
            true);
        row(MC::JobKillAndPause, 0, kill(true), true);
        row(MC::JobKillAndRedo, 0, kill(false), true);
        row(MC::JobKillAndGoOn, 0, kill(false), true);
        // Not jobsOnly, so notes can also be set on items of type 1.
        row(MC::JobNotes, 1, attribute("memo"));
        row(MC::JobEnvironment, 1, attribute("environmental_variables"), true);
        // Error check types range from 0 to 3, and the logs row below uses the same range.
        row(MC::JobExitCodesCheck, 1, integer(&RJob::setExitCodesErrorCheckType, 0, 3), true);
        row(MC::JobLogsCheck, 1, integer(&RJob::setLogsErrorCheckType, 0, 3), true);
        // Each of these rows reads the override flag and then its value, as built by flagged().
        row(MC::JobMinimumLogicalUnits, 2,
            flagged(&RJob::setOverrideMinimumThreads, intValue(&RJob::setOverrideMinimumThreadsValue)), true);
        row(MC::JobMinimumCores, 2,
            flagged(&RJob::setOverrideMinimumCores, intValue(&RJob::setOverrideMinimumCoresValue)), true);
        row(MC::JobMinimumPhysicalUnits, 2,
            flagged(&RJob::setOverrideMinimumPhysical, intValue(&RJob::setOverrideMinimumPhysicalValue)), true);
        row(MC::JobMinimumCoresSpeed, 2,
            flagged(&RJob::setOverrideMinimumSpeed, doubleValue(&RJob::setOverrideMinimumSpeedValue)), true);
        row(MC::JobMinimumRam, 2,
            flagged(&RJob::setOverrideMinimumRam, doubleValue(&RJob::setOverrideMinimumRamValue)), true);
        row(MC::JobMinimumDiskSpace, 2,
            flagged(&RJob::setOverrideMinimumDiskSpace, doubleValue(&RJob::setOverrideMinimumDiskSpaceValue)), true);
        row(MC::JobValidExitCodes, 2,
            flagged(&RJob::setOverrideValidExitCodes, textValue(&RJob::setOverrideValidExitCodesValue)), true);
        row(MC::JobWarningExitCodes, 2,
            flagged(&RJob::setOverrideWarningExitCodes, textValue(&RJob::setOverrideWarningExitCodesValue)), true);
        row(MC::JobErrorExitCodes, 2,
            flagged(&RJob::setOverrideErrorExitCodes, textValue(&RJob::setOverrideErrorExitCodesValue)), true);
        row(MC::JobValidLogTexts, 2,
            flagged(&RJob::setOverrideValidLogTexts, textValue(&RJob::setOverrideValidLogTextsValue)), true);
        row(MC::JobWarningLogTexts, 2,
            flagged(&RJob::setOverrideWarningLogTexts, textValue(&RJob::setOverrideWarningLogTextsValue)), true);
        row(MC::JobErrorLogTexts, 2,
            flagged(&RJob::setOverrideErrorLogTexts, textValue(&RJob::setOverrideErrorLogTextsValue)), true);
        row(MC::JobChunksTimeout, 2,
            flagged(&RJob::setOverrideChunksTimeout, intValue(&RJob::setOverrideChunksTimeoutValue)), true);
        row(MC::JobChunksMaximumRequeue, 2,
            flagged(&RJob::setOverrideMaximumChunksRequeue, intValue(&RJob::setOverrideMaximumChunksRequeueValue)),
            true);
        row(MC::JobMailAddress, 2, flagged(&RJob::setOverrideMailAddress, textValue(&RJob::setMailAddress)), true);
        row(MC::JobNotifications, 2,
            flagged(&RJob::setOverrideNotificationsAtJobLevel, intValue(&RJob::setNotificationsAtJobLevelType)),
            true);
        row(MC::JobChunksNotifications, 2,
            flagged(&RJob::setOverrideNotificationsAtChunkLevel, intValue(&RJob::setNotificationsAtChunkLevelType)),
            true);
        // The frames mask: the text first, then its flag.
        row(MC::JobFramesPrefixPath, 2,
            [](RJob &job, const Values &v, SimFarm *) {
                // The flag is taken from v[1] and passed where the other attribute rows pass true.
                bool flag = false;
                if (!toFlag(v.at(1), &flag))
                    return false;
                job.attributeSetString("expected_mask", v.at(0), flag, false);
                return true;
            },
            true);
        // All five lines must parse before any attribute is written. A bad fifth line therefore
        // leaves all five unchanged, and they are stored as decimal text in the order of `names`.
        row(MC::JobMissingFramesCheck, 5,
            [](RJob &job, const Values &v, SimFarm *) {
                int numbers[5] = {};
                for (int i = 0; i < 5; ++i)
                    if (!toInt(v.at(i), &numbers[i]))
                        return false;
                const char *const names[] = {"frame_check", "check_file", "file_low", "file_high", "recursion"};
                for (int i = 0; i < 5; ++i)
                    job.attributeSetString(names[i], QByteArray::number(numbers[i]), true, false);
                return true;
            },
            true);
        return e;
    }();
    return edits;
}

} // namespace

// The owner text is compared exactly, with case, to the connection's user. A match uses ownMask
// and anything else uses othersMask.
bool SimConnection::mayManageJob(const RJob &job, quint64 ownMask, quint64 othersMask) const
{
    const bool own = QString::fromUtf8(job.getOwner()) == m_user;
    return hasRight(own ? ownMask : othersMask);
}

void SimConnection::onJobEdit(const SimRequest &request)
{
    // QHash::value gives a default JobEdit for a code not in the table, and its empty apply is
    // rejected below.
    const JobEdit &edit = jobEdits().value(request.code);
    QList<int> ids;
    Values values;
    bool ok = true;
    switch (edit.layout) {
    case Layout::IdsFirst:
        ok = request.ids(0, &ids);
        for (int i = 1; i <= edit.values; ++i)
            values << request.field(i);
        // Makes sure every value line was sent; for example, values = 2 needs at least 3 fields.
        ok = ok && request.fields.size() > edit.values;
        break;
    case Layout::ValuesFirst:
        for (int i = 0; i < edit.values; ++i)
            values << request.field(i);
        // The ids follow the values, so here they start at field `values`.
        ok = request.ids(edit.values, &ids) && request.fields.size() >= edit.values;
        break;
    case Layout::SingleId: {
        int id = 0;
        // The id is appended even when it fails to parse, but ok is false then and the request is
        // dropped.
        ok = toInt(request.field(0), &id);
        ids << id;
        for (int i = 1; i <= edit.values; ++i)
            values << request.field(i);
        ok = ok && request.fields.size() > edit.values;
        break;
    }
    }
    if (!ok || !edit.apply) {
        m_server->log(QStringLiteral("#%1 %2 with an unreadable payload; ignored").arg(m_id).arg(request.code), true);
        return;
    }
    bool refused = false;
    // Unknown ids and, for jobsOnly rows, items of type 1 are skipped silently. Only refused
    // rights are reported back.
    for (int id : ids) {
        RJob *job = farm()->mutableJob(id);
        if (!job || (edit.jobsOnly && job->getJobType() == 1))
            continue;
        if (!mayManageJob(*job, edit.own, edit.others)) {
            refused = true;
            continue;
        }
        // Working on a copy means a failed apply leaves the held job as it was and untouched.
        RJob changed = *job;
        if (!edit.apply(changed, values, farm()))
            continue;
        // The change may have touched the chunks (and the job with them).
        job = farm()->mutableJob(id);
        if (!job)
            continue;
        // The farm's current status, progress and working nodes win over the copy's, so an edit
        // cannot overwrite them.
        changed.setStatus(job->getStatus());
        changed.setProgress(job->getProgress());
        changed.setWorkingNodes(job->getWorkingNodes());
        *job = changed;
        // Called only for jobs whose apply succeeded.
        farm()->touchJob(id);
    }
    // One Unauthorized answers the whole request, even when other ids were changed.
    if (refused)
        send(MC::Unauthorized, QByteArray());
}

// Locked jobs are skipped without any answer. The allowed ids go to the farm in one call, which
// may be an empty list.
void SimConnection::onJobDelete(const SimRequest &request)
{
    QList<int> ids;
    if (!request.ids(0, &ids)) {
        m_server->log(QStringLiteral("#%1 delete with unreadable ids; ignored").arg(m_id), true);
        return;
    }
    QList<int> allowed;
    bool refused = false;
    for (int id : ids) {
        if (!farm()->hasJob(id))
            continue;
        const RJob job = farm()->job(id);
        if (job.getLocked())
            continue;
        if (!mayManageJob(job, Rights::DeleteOwnJobs, Rights::DeleteOthersJobs)) {
            refused = true;
            continue;
        }
        allowed << id;
    }
    farm()->removeJobs(allowed);
    if (refused)
        send(MC::Unauthorized, QByteArray());
}

// Field 0 is the target folder and field 1 the ids. A target below 1 skips the folder check and
// reaches moveJob as it is. Jobs without the right are skipped with no Unauthorized, unlike the
// other actions.
void SimConnection::onJobMove(const SimRequest &request)
{
    int folder = 0;
    QList<int> ids;
    if (!toInt(request.field(0), &folder) || !request.ids(1, &ids)) {
        m_server->log(QStringLiteral("#%1 move with an unreadable payload; ignored").arg(m_id), true);
        return;
    }
    if (folder >= 1 && !farm()->isFolder(folder)) {
        log(QStringLiteral("move into %1, which is not a folder; ignored").arg(folder));
        return;
    }
    for (int id : ids)
        if (farm()->hasJob(id)
            && mayManageJob(farm()->job(id), Rights::ManageOwnJobs, Rights::ManageOthersJobs))
            farm()->moveJob(id, folder);
}

// Field 0 is the parent, field 1 the name and field 2 a priority from 1 to 65535. A parent of 1 or
// more that is not a folder becomes -1; the new folder is owned by the connection's user.
void SimConnection::onCreateFolder(const SimRequest &request)
{
    int parent = 0;
    int priority = 0;
    const QByteArray name = request.field(1);
    if (!toInt(request.field(0), &parent) || name.isEmpty() || !toInt(request.field(2), &priority)
        || priority < 1 || priority > 65535) {
        m_server->log(QStringLiteral("#%1 folder with an unreadable payload; ignored").arg(m_id), true);
        return;
    }
    if (parent >= 1 && !farm()->isFolder(parent))
        parent = -1;
    farm()->addFolder(parent, name, priority, m_user.toUtf8());
}

// Whatever the payload says, owner and type are replaced by the connection's user and 0. A log
// entry records the new id.
void SimConnection::onSubmitJob(const SimRequest &request)
{
    RJob job;
    if (!job.Unmarshall(request.payload) || job.getName().isEmpty()) {
        m_server->log(QStringLiteral("#%1 submitted job cannot be read; refused").arg(m_id), true);
        send(MC::SubmissionRefused, QByteArray());
        return;
    }
    job.setOwner(m_user.toUtf8());
    job.setJobType(0);
    const int id = farm()->addJob(job, 10);
    farm()->addLog(1, "Job " + job.getName() + " submitted", id, 0, m_user.toUtf8());
}

// The payload is a whole marshalled job, matched by its id to the held one.
void SimConnection::onEditJob(const SimRequest &request)
{
    RJob edited;
    if (!edited.Unmarshall(request.payload)) {
        m_server->log(QStringLiteral("#%1 edited job cannot be read; refused").arg(m_id), true);
        send(MC::SubmissionRefused, QByteArray());
        return;
    }
    RJob *held = farm()->mutableJob(edited.getJobId());
    if (!held) {
        log(QStringLiteral("edit of unknown job %1; ignored").arg(edited.getJobId()));
        return;
    }
    if (!mayManageJob(*held, Rights::ManageOwnJobs, Rights::ManageOthersJobs)) {
        send(MC::Unauthorized, QByteArray());
        return;
    }
    // The queue's own figures stay the dispatcher's.
    RJob changed = *held;
    changed.copyFromJob(edited, true, false);
    changed.setStatus(held->getStatus());
    changed.setProgress(held->getProgress());
    changed.setWorkingNodes(held->getWorkingNodes());
    // Submission time and owner are restored as well, so an edit cannot reassign the job.
    changed.setSubmissionTime(held->getSubmissionTime());
    changed.setOwner(held->getOwner());
    *held = changed;
    farm()->touchJob(changed.getJobId());
}

// Field 0 is the job id and field 1 the chunk ids. Any code other than requeue or complete resets
// the requeue counters.
void SimConnection::onChunkAction(const SimRequest &request)
{
    int jobId = 0;
    QList<int> chunkIds;
    if (!toInt(request.field(0), &jobId) || !request.ids(1, &chunkIds)) {
        m_server->log(QStringLiteral("#%1 chunk action with an unreadable payload; ignored").arg(m_id), true);
        return;
    }
    // An unknown job is ignored without a log or an answer.
    if (!farm()->hasJob(jobId))
        return;
    if (!mayManageJob(farm()->job(jobId), Rights::ManageOwnJobs, Rights::ManageOthersJobs)) {
        send(MC::Unauthorized, QByteArray());
        return;
    }
    if (request.code == MC::RequeueChunks)
        farm()->requeueChunks(jobId, chunkIds);
    else if (request.code == MC::CompleteChunks)
        farm()->completeChunks(jobId, chunkIds);
    else
        farm()->resetRequeueCounters(jobId, chunkIds);
}

// ---- node commands ----------------------------------------------------------

void SimConnection::onNodeCommand(const SimRequest &request)
{
    // Shapes: id lines, "ids,\n", "ids,\npriority\n", "event\nids,",
    // "target\nids,\n" and "id\nnotes\n".
    QList<int> ids;
    // Depending on the code, this holds the priority (1 to 4), the power event (0 to 5) or the
    // purge target.
    int value = 0;
    bool ok = true;
    const int code = request.code;
    if (code == MC::InstanceProcessPriority) {
        ok = request.ids(0, &ids) && toInt(request.field(1), &value) && value >= 1 && value <= 4;
    } else if (code == MC::HostPowerEvent) {
        ok = toInt(request.field(0), &value) && value >= 0 && value <= 5 && request.ids(1, &ids);
    } else if (code == MC::PurgeTemplates || code == MC::PurgeJobsOnInstances) {
        ok = toInt(request.field(0), &value) && request.ids(1, &ids);
    } else if (code == MC::InstanceNotes) {
        int id = 0;
        // The notes themselves are read later from field 1 for this id.
        ok = toInt(request.field(0), &id) && request.fields.size() >= 2;
        ids << id;
    } else {
        // Every field is an id list and all of them are joined. For example, "3,4," and "7," give
        // 3, 4 and 7.
        for (int i = 0; ok && i < request.fields.size(); ++i) {
            QList<int> line;
            ok = request.ids(i, &line);
            ids << line;
        }
    }
    if (!ok) {
        m_server->log(QStringLiteral("#%1 node command %2 with an unreadable payload; ignored").arg(m_id).arg(code),
                      true);
        return;
    }
    // Ids with no node are skipped.
    for (int id : ids) {
        RNode *node = farm()->mutableNode(id);
        if (!node)
            continue;
        const int status = node->getStatus();
        const bool offline = status == NodeStatus::Offline;
        // Every status except Working clears the current job and chunk names.
        auto setStatus = [node](int newStatus, const QByteArray &description) {
            node->setStatus(newStatus);
            node->setStatusDescription(description);
            if (newStatus != NodeStatus::Working) {
                node->setCurrentJobName(QByteArray());
                node->setCurrentChunkName(QByteArray());
            }
        };
        switch (code) {
        // Only offline nodes are left out, so working nodes are paused too.
        case MC::InstancePause:
        case MC::InstanceKillAndPause:
            if (offline)
                continue;
            setStatus(NodeStatus::Paused, "Paused");
            break;
        case MC::InstanceResume:
            if (status != NodeStatus::Paused)
                continue;
            setStatus(NodeStatus::Idle, "Idle");
            break;
        // Only the node changes here; its chunks are not requeued.
        case MC::InstanceKillAndGoOn:
        case MC::InstanceKillAndRedo:
            if (status != NodeStatus::Working)
                continue;
            setStatus(NodeStatus::Idle, "Idle");
            break;
        case MC::InstanceProcessPriority:
            node->setProcessPriority(value);
            break;
        case MC::InstanceNotes:
            node->setNotes(request.field(1));
            break;
        case MC::InstanceRealtimeLogOn:
        case MC::InstanceRealtimeLogOff:
            node->setRealtimeLogEnabled(code == MC::InstanceRealtimeLogOn);
            break;
        // Restarts the node's process clock at the farm's current time.
        case MC::InstanceSoftRestart:
            if (offline)
                continue;
            setStatus(NodeStatus::Idle, "Idle");
            node->setProcessStartTime(farm()->now());
            break;
        case MC::HostPowerEvent:
            // 0 shutdown, 1 sleep, 2 hibernate, 3 restart, 4 logout, 5 wake up.
            if (value == 5 && offline)
                setStatus(NodeStatus::Idle, "Idle");
            else if (value <= 3 && !offline)
                setStatus(NodeStatus::Offline, "Offline");
            else
                continue;
            break;
        case MC::PurgeTemplates:
        // Parts equal to the target and empty parts are dropped. "3,7,,9" with target 7 becomes
        // "3,9".
        case MC::PurgeJobsOnInstances: {
            // The target leaves the exclusion list; -1 empties it.
            const bool templates = code == MC::PurgeTemplates;
            QByteArrayList kept;
            for (const QByteArray &part : (templates ? node->getTemplatesExclusion() : node->getJobsExclusion()).split(','))
                if (!part.isEmpty() && value != -1 && part.toInt() != value)
                    kept << part;
            if (templates)
                node->setTemplatesExclusion(kept.join(','));
            else
                node->setJobsExclusion(kept.join(','));
            break;
        }
        case MC::InstanceRemove:
            // Only offline instances can leave the farm.
            if (offline)
                farm()->removeNode(id);
            // Skips touchNode whether or not the node was removed.
            continue;
        default:
            break;  // refresh: the record goes out as it is
        }
        // Reached by every node that was not skipped, including priority and notes changes, which
        // have no status check.
        farm()->touchNode(id);
    }
}
