// The request table of the scripted dispatcher and the handlers of the
// connection, the handshake and the downloads. Adding a request means one
// line in the table and one handler.
#include "SimConnection.h"

#include "SimDispatcherServer.h"
#include "SimFarm.h"
#include "SimHistory.h"
#include "SimStatistics.h"
#include "SimTemplates.h"

#include <rnet/DispatcherMessageCodes.h>
#include <rclientlib/RFarmConstants.h>
#include <rclientlib/RServerStatus.h>
#include <rframework/RBase64.h>

#include <QTcpSocket>

using namespace RClientLib;
namespace MC = MessageCode;
using namespace RClientLib::Rights;

namespace {

// Most log file names sent in one onLogList reply.
constexpr int LogListPage = 20;
// Bytes of one log file page, counted before base64 encoding, in onLogContent.
constexpr int LogContentPage = 16384;

// Decimal text of a value, used for the numeric fields of the replies.
QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

} // namespace

// The table is built on the first call, when the function-local static is initialised, and every
// later call returns that same table. Each entry maps a message code to its member handler, a
// rights mask (0 asks for none), whether login is required, and a name for the log.
const QHash<int, SimConnection::HandlerEntry> &SimConnection::handlers()
{
    using C = SimConnection;
    static const QHash<int, HandlerEntry> table = [] {
        QHash<int, HandlerEntry> t;
        // needsLogin defaults to true, so in this table only heartbeat and login are marked as
        // usable before logging in. Adding a code a second time would replace the earlier entry,
        // because QHash::insert overwrites.
        auto add = [&t](int code, Handler handler, quint64 rights, const char *name, bool needsLogin = true) {
            t.insert(code, HandlerEntry{handler, rights, needsLogin, name});
        };
        // Connection and handshake
        add(MC::Heartbeat, &C::onHeartbeat, 0, "heartbeat", false);
        add(MC::Login, &C::onLogin, 0, "login", false);
        add(MC::DataFlowFilter, &C::onDataFlowFilter, 0, "data-flow filter");
        add(MC::ServerStatusRequest, &C::onServerStatus, 0, "server status");
        add(MC::ConnectionStepsDone, &C::onStepsDone, 0, "connection steps done");
        add(MC::RemotePythonOutput, &C::onPythonOutput, 0, "python output switch");
        add(MC::RunPython, &C::onRunPython, SubmitPythonScripts, "run python");
        // Templates
        add(MC::TemplateSyncRequest, &C::onTemplateSync, 0, "template hashes");
        add(MC::TemplateRequest, &C::onTemplateRequest, 0, "template");
        add(MC::TemplateHashMap, &C::onTemplateHashMap, ConfigureTemplates, "template upload");
        add(MC::TemplateContent, &C::onTemplateContent, ConfigureTemplates, "template upload item");
        // Downloads and their acknowledgements
        add(MC::PoolsRequest, &C::onPools, 0, "pools");
        add(MC::HostsRequest, &C::onHosts, ReceiveNodes, "hosts");
        add(MC::JobsRequest, &C::onJobs, ReceiveJobs, "jobs");
        add(MC::JobsChangedSince, &C::onJobsSince, ReceiveJobs, "jobs since");
        add(MC::LogsRequest, &C::onLogs, ReceiveLogs, "event log");
        add(MC::ChunksRequest, &C::onChunks, ReceiveOwnChunks | ReceiveOthersChunks, "chunks");
        add(MC::JobChunkHistoryRequest, &C::onChunkHistory, ReceiveOwnChunks | ReceiveOthersChunks,
            "chunk history");
        // Every kind of acknowledgement goes to the single onTransferAck handler.
        for (int ack : {MC::PoolsAck, MC::HostsAck, MC::JobsAck, MC::UpdateAck, MC::LogsAck, MC::ChunksAck,
                        MC::JobChunkHistoryAck, MC::RepositoriesAck, MC::UsersAck, MC::GroupsAck,
                        MC::MailingListsAck})
            add(ack, &C::onTransferAck, 0, "acknowledgement");
        // Uploads of the management dialogs
        for (int code : {MC::PoolsBegin, MC::PoolsItem, MC::PoolsEnd})
            add(code, &C::onUpload, ConfigurePools, "pools upload");
        // Begin, item and end of each upload share onUpload; only the rights differ between the
        // groups.
        for (int code : {MC::RepositoriesBegin, MC::RepositoriesItem, MC::RepositoriesEnd})
            add(code, &C::onUpload, ConfigureRepositories, "repositories upload");
        for (int code : {MC::UsersBegin, MC::UsersItem, MC::UsersEnd, MC::GroupsBegin, MC::GroupsItem,
                         MC::GroupsEnd})
            add(code, &C::onUpload, ConfigureAccounts, "accounts upload");
        for (int code : {MC::MailingListsBegin, MC::MailingListsItem, MC::MailingListsEnd})
            add(code, &C::onUpload, ConfigureMails, "mailing lists upload");
        // Management downloads and requests
        add(MC::RepositoriesRequest, &C::onRepositories, 0, "repositories");
        add(MC::AccountsConfigRequest, &C::onAccountsConfig, ConfigureAccounts, "accounts configuration");
        add(MC::AccountsRequest, &C::onUsers, ConfigureAccounts, "users");
        add(MC::GroupsRequest, &C::onGroups, ConfigureAccounts, "groups");
        add(MC::AccountsUploadStart, &C::onAccountsUpload, ConfigureAccounts, "accounts upload start");
        add(MC::DirectoryUpdateNow, &C::onDirectoryUpdate, ConfigureAccounts, "directory update");
        add(MC::MailingListsRequest, &C::onMailLists, ConfigureMails, "mailing lists");
        add(MC::DispatcherConfigRequest, &C::onConfiguration, ConfigureDispatcher, "dispatcher configuration");
        add(MC::StoreDispatcherConfig, &C::onStoreConfiguration, ConfigureDispatcher, "store configuration");
        add(MC::ChangeOwnPassword, &C::onChangePassword, ChangeOwnPassword, "change password");
        add(MC::HistoryStatusRequest, &C::onHistoryStatus, 0, "history status");
        add(MC::StatsHistoryQuery, &C::onStatsQuery, 0, "statistics history");
        add(MC::StatsHistoryNextPage, &C::onStatsPage, 0, "statistics history page");
        add(MC::ChunkHistoryQuery, &C::onChunkQuery, 0, "chunk history");
        add(MC::ChunkHistoryNextPage, &C::onChunkPage, 0, "chunk history page");
        add(MC::ClearStatsHistory, &C::onClearHistory, ManageHistory,
            "clear statistics history");
        add(MC::ClearChunkHistory, &C::onClearHistory, ManageHistory,
            "clear chunk history");
        add(MC::ResetStatsCounters, &C::onResetCounters, 0, "reset statistics counters");
        // Event log and the dispatcher's log files
        add(MC::ClearLogs, &C::onClearLogs, ClearDispatcherLogs, "clear event log");
        add(MC::DispatcherLogList, &C::onLogList, 0, "log list");
        add(MC::ActivityLogList, &C::onLogList, 0, "activity log list");
        add(MC::DispatcherLogContent, &C::onLogContent, 0, "log content");
        add(MC::ActivityLogContent, &C::onLogContent, 0, "activity log content");
        add(MC::DispatcherLogRemove, &C::onLogRemove, ClearDispatcherLogs, "log removal");
        add(MC::ActivityLogRemove, &C::onLogRemove, ClearDispatcherLogs, "activity log removal");
        // Job actions; the rights of each job are checked per job
        for (int code : {MC::JobRename, MC::JobPriority, MC::JobDepartment, MC::JobProject, MC::JobTemplate,
                         MC::JobPools, MC::JobExcludedPools, MC::JobOwner, MC::JobPause, MC::JobResume,
                         MC::JobReinitialize, MC::JobDependencies, MC::JobDependencyMode, MC::JobStartOn,
                         MC::JobResumeOn, MC::JobPauseOn, MC::JobUnlock, MC::JobLock, MC::JobArchive,
                         MC::JobUnarchive, MC::JobKillAndPause, MC::JobKillAndRedo, MC::JobKillAndGoOn,
                         MC::JobNotes, MC::JobMaximumNodes, MC::JobMinimumLogicalUnits, MC::JobMinimumCores,
                         MC::JobMinimumPhysicalUnits, MC::JobMinimumCoresSpeed, MC::JobMinimumRam,
                         MC::JobMinimumDiskSpace, MC::JobValidExitCodes, MC::JobWarningExitCodes,
                         MC::JobErrorExitCodes, MC::JobValidLogTexts, MC::JobWarningLogTexts,
                         MC::JobErrorLogTexts, MC::JobEnvironment, MC::JobExitCodesCheck, MC::JobLogsCheck,
                         MC::JobMissingFramesCheck, MC::JobFramesPrefixPath, MC::JobChunksTimeout,
                         MC::JobChunksMaximumRequeue, MC::JobMailAddress, MC::JobNotifications,
                         MC::JobChunksNotifications})
            add(code, &C::onJobEdit, 0, "job action");
        // Deletion, like the job actions above, asks for no rights at table level.
        add(MC::JobDelete, &C::onJobDelete, 0, "delete jobs");
        add(MC::MoveJobsToFolder, &C::onJobMove, ManageOwnJobs | ManageOthersJobs, "move jobs");
        add(MC::CreateFolder, &C::onCreateFolder, SendJobs | ManageOwnJobs | ManageOthersJobs,
            "create folder");
        add(MC::SubmitJob, &C::onSubmitJob, SendJobs, "submit job");
        add(MC::EditJob, &C::onEditJob, 0, "edit job");
        for (int code : {MC::RequeueChunks, MC::CompleteChunks, MC::ResetAndRequeueChunks})
            add(code, &C::onChunkAction, 0, "chunk action");
        // Node commands
        add(MC::InstanceRefresh, &C::onNodeCommand, 0, "refresh instances");
        // All node commands go to onNodeCommand. The rights grow with the effect, from none for a
        // refresh to ConfigureDispatcher for removing instances.
        for (int code : {MC::InstancePause, MC::InstanceResume})
            add(code, &C::onNodeCommand, ChangeNodeStatus, "instance status");
        for (int code : {MC::InstanceKillAndGoOn, MC::InstanceKillAndPause, MC::InstanceKillAndRedo,
                         MC::InstanceProcessPriority})
            add(code, &C::onNodeCommand, ManageNodeProcesses, "instance process");
        add(MC::InstanceNotes, &C::onNodeCommand, SetNodeNotes, "instance notes");
        for (int code : {MC::PurgeTemplates, MC::PurgeJobsOnInstances})
            add(code, &C::onNodeCommand, ManageNodeExclusions, "instance exclusions");
        for (int code : {MC::InstanceRealtimeLogOn, MC::InstanceRealtimeLogOff})
            add(code, &C::onNodeCommand, ManageNodeLogs, "instance realtime log");
        add(MC::InstanceSoftRestart, &C::onNodeCommand, SoftRestartNode, "instance soft restart");
        add(MC::HostPowerEvent, &C::onNodeCommand, SendNodeSystemEvents, "host power event");
        add(MC::InstanceRemove, &C::onNodeCommand, ConfigureDispatcher, "remove instances");
        add(MC::NodeRulesSummary, &C::onRulesSummary, ChangeNodeConfiguration, "node rules summary");
        // The dispatcher's own commands
        add(MC::SetEngineStatus, &C::onEngineStatus, ChangeDispatcherStatus, "engine status");
        add(MC::SqlSnapshotExportRequest, &C::onExportQueue, ExportQueue, "queue export");
        add(MC::SqlSnapshotImportRequest, &C::onImportRequest, ImportQueue, "queue import");
        add(MC::SqlSnapshotImportData, &C::onImportData, ImportQueue, "queue import data");
        add(MC::DispatcherSoftRestart, &C::onSoftRestart, SoftRestartDispatcher, "soft restart");
        add(MC::ScanHosts, &C::onScanHosts, ConfigureDispatcher, "scan hosts");
        add(MC::RegisterHost, &C::onRegisterHost, ConfigureDispatcher, "register host");
        add(MC::PythonApiCall, &C::onPythonApiCall, 0, "python api call");
        return t;
    }();
    return table;
}

// ---- connection -------------------------------------------------------------

void SimConnection::onHeartbeat(const SimRequest &)
{
}

// result starts at 3, so fewer than three fields, an unknown user without guest logins, or a wrong
// password all answer 3. A matching account replies with its scripted result. Results 3 and 4
// carry no rights; any other result takes its rights from administration().loginRights for that
// user and the account's mask. Only an unknown name becomes a guest, so a known user with a wrong
// password stays at 3. Example: with --guest, "eve" who has no account gets result 2 and the guest
// rights.
void SimConnection::onLogin(const SimRequest &request)
{
    // Fields: host name, user name, password, 1, skip directory server.
    int result = 3;
    quint64 rights = 0;
    bool bypassed = false;
    bool locked = false;
    QString user = QString::fromUtf8(request.field(1));
    if (request.fields.size() >= 3) {
        const QString password = QString::fromUtf8(request.field(2));
        bool known = false;
        for (const SimAccount &account : m_server->options().accounts) {
            if (account.user != user)
                continue;
            known = true;
            if (account.password == password) {
                result = account.result;
                rights = result == 3 || result == 4 ? 0 : m_server->administration().loginRights(user, account.rights);
                bypassed = account.directoryBypassed;
                locked = account.passwordChangeLocked;
            }
        }
        if (!known && m_server->options().guestLogins) {
            result = 2;
            rights = m_server->options().guestRights;
        }
    }
    // Any result other than 3 or 4 logs in, including 2 for a guest. A login also resets the steps
    // flag, open transfers and watched chunk jobs, so a second login on the same connection starts
    // fresh.
    m_loggedIn = result != 3 && result != 4;
    m_user = m_loggedIn ? user : QString();
    m_rights = rights;
    m_stepsDone = false;
    m_transfers.clear();
    m_chunkJobs.clear();
    // The password is never logged.
    log(QStringLiteral("login of \"%1\": result %2, rights 0x%3").arg(user).arg(result).arg(rights, 0, 16));
    // The reply has four lines: the result, the rights in decimal, the bypassed flag and the
    // locked flag.
    send(MC::LoginReply, number(result) + '\n' + QByteArray::number(rights) + '\n' + number(bypassed ? 1 : 0)
                             + '\n' + number(locked ? 1 : 0) + '\n');
}

// Keeps only the low three bits, so 13 becomes 5. A non-numeric value is logged and the previous
// filter stays.
void SimConnection::onDataFlowFilter(const SimRequest &request)
{
    bool ok = false;
    const int filter = request.field(0).trimmed().toInt(&ok);
    if (!ok) {
        log(QStringLiteral("data-flow filter \"%1\" is not a number; ignored").arg(QString::fromUtf8(request.field(0))));
        return;
    }
    m_filter = filter & 7;
}

void SimConnection::onServerStatus(const SimRequest &)
{
    // The server status is marshalled anew for each request.
    send(MC::ServerStatus, m_server->serverStatus().Marshall());
}

void SimConnection::onStepsDone(const SimRequest &)
{
    // The flag is set before the latest statistics sample is sent.
    m_stepsDone = true;
    // A console enables its statistics view once it holds a sample.
    m_server->statistics()->sendLatestTo(this);
}

// ---- templates --------------------------------------------------------------

void SimConnection::onTemplateSync(const SimRequest &)
{
    // Replies with the full hash map text of the served templates.
    send(MC::TemplateHashMap, m_server->templates()->hashMapText());
}

// A non-numeric or unknown uid is only logged; the console gets no reply for it.
void SimConnection::onTemplateRequest(const SimRequest &request)
{
    bool ok = false;
    const int uid = request.field(0).trimmed().toInt(&ok);
    QByteArray payload;
    if (!ok || !m_server->templates()->templateMessage(uid, &payload)) {
        log(QStringLiteral("template \"%1\" is unknown; ignored").arg(QString::fromUtf8(request.field(0))));
        return;
    }
    send(MC::TemplateContent, payload);
}

void SimConnection::onTemplateHashMap(const SimRequest &request)
{
    // Only one console at a time may upload, because the server holds the upload lock. When
    // beginUpload rejects the hash map, the lock is released and TemplateUploadFinished is still
    // sent, so the console is not left waiting.
    if (!m_server->beginTemplateUpload(this)) {
        refuse(request, QStringLiteral("another console is uploading templates"));
        return;
    }
    QString error;
    QList<int> toFetch;
    if (!m_server->templates()->beginUpload(request.payload, &toFetch, &error)) {
        m_server->endTemplateUpload(this);
        m_server->log(QStringLiteral("#%1 template hash map refused: %2").arg(m_id).arg(error), true);
        send(MC::TemplateUploadFinished, QByteArray());
        return;
    }
    m_uploadingTemplates = true;
    m_templatesToFetch = toFetch;
    // Passes an empty request so the step below asks for the first uid to fetch, or finishes at
    // once when there is none.
    onTemplateContent(SimRequest());
}

// One step of the upload: store the template just received, then either ask for the next uid in
// m_templatesToFetch or finish. A template that storeTemplate refuses is logged and the upload
// goes on. Finishing clears the flag, releases the server lock, confirms to this console, and
// tells the other connections that templates changed.
void SimConnection::onTemplateContent(const SimRequest &request)
{
    if (!m_uploadingTemplates) {
        log(QStringLiteral("template without an upload; ignored"));
        return;
    }
    if (request.code == MC::TemplateContent) {
        int uid = 0;
        QString error;
        if (!m_server->templates()->storeTemplate(request.payload, &uid, &error))
            m_server->log(QStringLiteral("#%1 uploaded template refused: %2").arg(m_id).arg(error), true);
    }
    if (!m_templatesToFetch.isEmpty()) {
        send(MC::TemplateRequest, number(m_templatesToFetch.takeFirst()) + '\n');
        return;
    }
    m_uploadingTemplates = false;
    m_server->endTemplateUpload(this);
    send(MC::TemplateUploadFinished, QByteArray());
    m_server->notifyOthers(this, MC::TemplatesChanged);
}

// ---- downloads --------------------------------------------------------------

void SimConnection::onPools(const SimRequest &)
{
    // Every pool is marshalled up front; the begin message carries only their count.
    Transfer transfer{MC::PoolsItem, MC::PoolsEnd, QByteArray(), {}, 0};
    for (const RPool &pool : farm()->pools())
        transfer.items << pool.Marshall();
    startTransfer(MC::PoolsAck, MC::PoolsBegin, number(transfer.items.size()) + '\n', transfer);
}

// Unlike pools, jobs are not marshalled here. render is called with each id when that item is
// sent, so the current state of the job goes out. A job removed in the meantime renders as an
// empty QByteArray.
SimConnection::Transfer SimConnection::liveJobs(SimFarm *farm, int itemCode, int endCode, const QList<int> &ids)
{
    Transfer transfer{itemCode, endCode};
    transfer.ids = ids;
    transfer.render = [farm](int id) { return farm->hasJob(id) ? farm->job(id).Marshall() : QByteArray(); };
    return transfer;
}

// Nodes are sent the same way as jobs: ids now, marshalled when each item is sent.
void SimConnection::onHosts(const SimRequest &)
{
    SimFarm *nodes = farm();
    Transfer transfer{MC::HostsItem, MC::HostsEnd};
    transfer.ids = nodes->nodeIds();
    transfer.render = [nodes](int id) { return nodes->hasNode(id) ? nodes->node(id).Marshall() : QByteArray(); };
    startTransfer(MC::HostsAck, MC::HostsBegin, number(transfer.ids.size()) + '\n', transfer);
}

void SimConnection::onJobs(const SimRequest &)
{
    const Transfer transfer = liveJobs(farm(), MC::JobsItem, MC::JobsEnd, farm()->jobIds());
    startTransfer(MC::JobsAck, MC::JobsBegin, number(transfer.ids.size()) + '\n', transfer);
}

// since is compared with the farm's start time. When it is missing, non-numeric or earlier than
// that time, the whole queue goes out as full items under JobsAck, with "-1" and an empty removed
// line. Otherwise only the changed jobs go out as update items under UpdateAck, plus a comma list
// of removed ids. Example: changed {4, 7} and removed {2, 9} give the begin payload "2\n2,9\n".
void SimConnection::onJobsSince(const SimRequest &request)
{
    bool ok = false;
    const qint64 since = request.field(0).trimmed().toLongLong(&ok);
    if (!ok || since < farm()->startTime()) {
        // A cache from before this dispatcher started (or no time at all):
        // the whole queue follows the full download's items and end.
        startTransfer(MC::JobsAck, MC::JobsUpdateBegin, "-1\n\n",
                      liveJobs(farm(), MC::JobsItem, MC::JobsEnd, farm()->jobIds()));
        return;
    }
    const Transfer transfer =
        liveJobs(farm(), MC::JobsUpdateItem, MC::JobsUpdateEnd, farm()->jobsChangedSince(since));
    QByteArrayList removed;
    for (int id : farm()->jobsRemovedSince(since))
        removed << number(id);
    startTransfer(MC::UpdateAck, MC::JobsUpdateBegin,
                  number(transfer.ids.size()) + '\n' + removed.join(',') + '\n', transfer);
}

void SimConnection::onLogs(const SimRequest &)
{
    // All event log entries are marshalled up front, like pools.
    Transfer transfer{MC::LogsItem, MC::LogsEnd, QByteArray(), {}, 0};
    for (const RLog &entry : farm()->logs())
        transfer.items << entry.Marshall();
    startTransfer(MC::LogsAck, MC::LogsBegin, number(transfer.items.size()) + '\n', transfer);
}

void SimConnection::onClearLogs(const SimRequest &)
{
    // Clears the farm's event log; no reply is sent.
    farm()->clearLogs();
}

void SimConnection::onChunks(const SimRequest &request)
{
    bool ok = false;
    const int jobId = request.field(0).trimmed().toInt(&ok);
    // Unknown or non-numeric job ids are only logged, with no reply.
    if (!ok || !farm()->hasJob(jobId)) {
        log(QStringLiteral("chunks of unknown job \"%1\"; ignored").arg(QString::fromUtf8(request.field(0))));
        return;
    }
    // The job is remembered for this connection until the next login clears m_chunkJobs.
    m_chunkJobs.insert(jobId);
    Transfer transfer{MC::ChunksItem, MC::ChunksEnd, number(jobId) + '\n', {}, 0};
    for (const RChunk &chunk : farm()->chunks(jobId))
        transfer.items << chunk.Marshall();
    // The begin payload is the job id line followed by the chunk count line.
    startTransfer(MC::ChunksAck, MC::ChunksBegin, number(jobId) + '\n' + number(transfer.items.size()) + '\n',
                  transfer);
}

void SimConnection::onChunkHistory(const SimRequest &request)
{
    bool ok = false;
    const int jobId = request.field(0).trimmed().toInt(&ok);
    // Same check as onChunks; unlike onChunks, the job is not remembered here.
    if (!ok || !farm()->hasJob(jobId)) {
        log(QStringLiteral("chunk history of unknown job \"%1\"; ignored").arg(QString::fromUtf8(request.field(0))));
        return;
    }
    Transfer transfer{MC::JobChunkHistoryItem, MC::JobChunkHistoryEnd, number(jobId) + '\n', {}, 0};
    for (const RHistoryChunk &past : farm()->historyChunks(jobId))
        transfer.items << past.Marshall();
    // Fields: job id, two unused counters, the number of history chunks.
    startTransfer(MC::JobChunkHistoryAck, MC::JobChunkHistoryBegin,
                  number(jobId) + "\n0\n0\n" + number(transfer.items.size()) + '\n', transfer);
}

// ---- dispatcher log files ---------------------------------------------------

void SimConnection::onLogList(const SimRequest &request)
{
    // The request code picks the kind: DispatcherLogList reads Actions, any other code here reads
    // Activity. Paging example: with 45 names, offset 40 sends names 40 to 44. An offset that is
    // past the end, negative or non-numeric sends an empty page, which ends the list. The reply
    // reuses the request's code.
    const auto kind = request.code == MC::DispatcherLogList ? SimFarm::LogKind::Actions : SimFarm::LogKind::Activity;
    bool ok = false;
    const int offset = request.field(0).trimmed().toInt(&ok);
    const QStringList names = farm()->logFileNames(kind);
    QByteArray page;
    // A page with no name ends the list.
    if (ok && offset >= 0)
        for (int i = offset; i < names.size() && i < offset + LogListPage; ++i)
            page += names.at(i).toUtf8() + '\n';
    send(request.code, page);
}

// An unknown name or a bad offset gets an unreadable notice, then an empty reply under the
// request's code. Paging example for a 40000-byte file: offset 0 sends 16384 bytes with next
// offset 16384; offset 32768 sends the last 7232 bytes with next offset 40000; offset 40000 then
// gets "40000\n0\n".
void SimConnection::onLogContent(const SimRequest &request)
{
    const auto kind = request.code == MC::DispatcherLogContent ? SimFarm::LogKind::Actions
                                                               : SimFarm::LogKind::Activity;
    const QString name = QString::fromUtf8(request.field(0));
    bool ok = false;
    const qint64 offset = request.field(1).trimmed().toLongLong(&ok);
    if (!farm()->hasLogFile(kind, name) || !ok || offset < 0) {
        send(MC::DispatcherLogUnreadable, name.toUtf8() + '\n');
        send(request.code, QByteArray());
        return;
    }
    const QByteArray content = farm()->logFile(kind, name);
    if (offset >= content.size()) {
        // Nothing more: total and a next offset of 0 end the paging.
        send(request.code, number(content.size()) + "\n0\n");
        return;
    }
    // Here offset is below content.size(), so the cast to int keeps its value.
    const QByteArray page = content.mid(int(offset), LogContentPage);
    send(request.code, number(content.size()) + '\n' + number(offset + page.size()) + '\n'
                           + RFramework::RBase64::Encode(page) + '\n');
}

// Success echoes the removed name back under the request's code. Failure sends the unreadable
// notice and then an empty reply, the same pair onLogContent uses.
void SimConnection::onLogRemove(const SimRequest &request)
{
    const auto kind = request.code == MC::DispatcherLogRemove ? SimFarm::LogKind::Actions
                                                              : SimFarm::LogKind::Activity;
    const QString name = QString::fromUtf8(request.field(0));
    if (!farm()->removeLogFile(kind, name)) {
        send(MC::DispatcherLogUnreadable, name.toUtf8() + '\n');
        send(request.code, QByteArray());
        return;
    }
    send(request.code, name.toUtf8() + '\n');
}
