#pragma once

#include <QtGlobal>

// The farm's shared numbers: rights bits, job, chunk and node statuses and
// platform bits. Console, scripted dispatcher and tests all read them here.
namespace RClientLib {

// Bits of a user's 64-bit rights mask. The bit numbers do not follow the
// rows of the rights tree; see RightsTable for the rows.
namespace Rights {
constexpr quint64 ManageOwnJobs = 0x1;
constexpr quint64 ManageOthersJobs = 0x2;
constexpr quint64 ChangeJobsPriorities = 0x4;
constexpr quint64 DeleteOwnJobs = 0x8;
constexpr quint64 DeleteOthersJobs = 0x10;
constexpr quint64 LockOwnJobs = 0x20;
constexpr quint64 LockOthersJobs = 0x40;
constexpr quint64 ChangeNodeStatus = 0x80;
constexpr quint64 ManageNodeProcesses = 0x100;
constexpr quint64 SetNodeNotes = 0x200;
constexpr quint64 ManageNodeLogs = 0x400;
constexpr quint64 ManageNodeExclusions = 0x800;
constexpr quint64 SoftRestartNode = 0x2000;
constexpr quint64 SendNodeSystemEvents = 0x4000;
constexpr quint64 ChangeNodePriority = 0x8000;
constexpr quint64 ChangeNodeConfiguration = 0x10000;
constexpr quint64 ConfigureDispatcher = 0x20000;
// No bit of its own: either of the two bits above.
constexpr quint64 ChangeDispatcherStatus = ChangeNodeConfiguration | ConfigureDispatcher;
constexpr quint64 SoftRestartDispatcher = 0x80000;
constexpr quint64 SendJobs = 0x100000;
constexpr quint64 ClearDispatcherLogs = 0x200000;
constexpr quint64 ChangeOwnPassword = 0x400000;
constexpr quint64 LoginOverTcp = 0x800000;
constexpr quint64 LoginOnWebServer = 0x1000000;
constexpr quint64 ManageHistory = 0x2000000;
constexpr quint64 ImportQueue = 0x4000000;
// Grants every right.
constexpr quint64 AllRights = 0x10000000;
constexpr quint64 ArchiveOwnJobs = 0x20000000;
constexpr quint64 ArchiveOthersJobs = 0x40000000;
constexpr quint64 ExportQueue = 0x80000000;
constexpr quint64 ReceiveNodes = 0x100000000;
constexpr quint64 ReceiveNodesUpdates = 0x200000000;
constexpr quint64 ReceiveJobs = 0x400000000;
constexpr quint64 ReceiveOthersJobsUpdates = 0x800000000;
constexpr quint64 ReceiveOwnJobsUpdates = 0x1000000000;
constexpr quint64 ReceiveOwnChunks = 0x2000000000;
constexpr quint64 ReceiveOthersChunks = 0x4000000000;
constexpr quint64 ReceiveOwnChunksUpdates = 0x8000000000;
constexpr quint64 ReceiveOthersChunksUpdates = 0x10000000000;
constexpr quint64 ReceiveLogs = 0x20000000000;
constexpr quint64 ReceiveLogsUpdates = 0x80000000000;
constexpr quint64 ConfigureRepositories = 0x100000000000;
constexpr quint64 ConfigureAccounts = 0x200000000000;
constexpr quint64 ConfigurePools = 0x400000000000;
constexpr quint64 ConfigureMails = 0x800000000000;
constexpr quint64 ConfigureTemplates = 0x1000000000000;
constexpr quint64 SubmitPythonScripts = 0x2000000000000;

// The rights test: the mask shares a bit with the rights, or the rights
// hold the all-rights bit.
constexpr bool allows(quint64 rights, quint64 mask)
{
    return (rights & mask) != 0 || (rights & AllRights) != 0;
}

// One row of the user rights tree: its label and its mask.
struct Row
{
    const char *label;
    quint64 mask;
};

// The rows of the rights tree, top to bottom.
constexpr Row Table[] = {
    {"Manage own jobs", ManageOwnJobs},
    {"Manage jobs belonging to others", ManageOthersJobs},
    {"Change jobs priorities", ChangeJobsPriorities},
    {"Delete own jobs", DeleteOwnJobs},
    {"Delete jobs belonging to others", DeleteOthersJobs},
    {"Lock/Unlock own jobs", LockOwnJobs},
    {"Lock/Unlock jobs belonging to others", LockOthersJobs},
    {"Can archive/unarchive own jobs", ArchiveOwnJobs},
    {"Can archive/unarchive jobs belonging to others", ArchiveOthersJobs},
    {"Change node status (Pause/Resume)", ChangeNodeStatus},
    {"Manage node processes", ManageNodeProcesses},
    {"Set node notes", SetNodeNotes},
    {"Manage node logs", ManageNodeLogs},
    {"Manage node exclusions", ManageNodeExclusions},
    {"Soft restart a node", SoftRestartNode},
    {"Send system events to a node", SendNodeSystemEvents},
    {"Change a node priority", ChangeNodePriority},
    {"Change a node configuration", ChangeNodeConfiguration},
    {"Configure Dispatcher", ConfigureDispatcher},
    {"Configure repositories", ConfigureRepositories},
    {"Configure accounts", ConfigureAccounts},
    {"Configure pools", ConfigurePools},
    {"Configure mails", ConfigureMails},
    {"Configure templates", ConfigureTemplates},
    {"Change Dispatcher status", ChangeDispatcherStatus},
    {"Soft restart Dispatcher", SoftRestartDispatcher},
    {"Send jobs", SendJobs},
    {"Clear the Dispatcher logs", ClearDispatcherLogs},
    {"Can change own password", ChangeOwnPassword},
    {"Can manage the history database", ManageHistory},
    {"Can import the queue", ImportQueue},
    {"Can export the queue", ExportQueue},
    {"Can login over TCP", LoginOverTcp},
    {"Can login on the web server", LoginOnWebServer},
    {"Receives nodes", ReceiveNodes},
    {"Receives nodes updates", ReceiveNodesUpdates},
    {"Receives jobs", ReceiveJobs},
    {"Receives own jobs updates", ReceiveOwnJobsUpdates},
    {"Receives others jobs updates", ReceiveOthersJobsUpdates},
    {"Receives own chunks", ReceiveOwnChunks},
    {"Receives others chunks", ReceiveOthersChunks},
    {"Receives own chunks updates", ReceiveOwnChunksUpdates},
    {"Receives others chunks updates", ReceiveOthersChunksUpdates},
    {"Receives logs", ReceiveLogs},
    {"Receives logs updates", ReceiveLogsUpdates},
    {"Submit Python scripts", SubmitPythonScripts},
    {"Is an admin", AllRights},
};
constexpr int RowCount = int(sizeof(Table) / sizeof(Table[0]));
} // namespace Rights

// The priorities a job may have, as the dispatcher takes them.
namespace JobPriority {
constexpr int Lowest = 1;
constexpr int Highest = 65535;
} // namespace JobPriority

// A job's status: one value. Paused, locked and archived are flags of the
// record, not statuses.
namespace JobStatus {
constexpr int OnQueue = 1;
constexpr int InProgress = 2;
constexpr int InProgressWarnings = 4;
constexpr int InProgressErrors = 8;
constexpr int Completed = 1024;
constexpr int CompletedWarnings = 2048;
constexpr int CompletedErrors = 4096;
// The action statuses, one bit each, grouped by how the queue draws them:
// as started (128, 256, 8192), as an action (16, 32, 512, 16384) and as on
// queue (64). The dispatcher gives them no names of their own.
constexpr int ActionsDrawnStarted = 0x80 | 0x100 | 0x2000;
constexpr int ActionsDrawnAsAction = 0x10 | 0x20 | 0x200 | 0x4000;
constexpr int ActionDrawnOnQueue = 0x40;
constexpr int Actions = ActionsDrawnStarted | ActionsDrawnAsAction | ActionDrawnOnQueue;
constexpr int AnyCompleted = Completed | CompletedWarnings | CompletedErrors;
// Every status value, as a mask.
constexpr int AnyStatus =
    OnQueue | InProgress | InProgressWarnings | InProgressErrors | AnyCompleted | Actions;

// True when `status` is one of the single-bit statuses of `statuses`.
constexpr bool isOneOf(int status, int statuses)
{
    return status > 0 && (status & (status - 1)) == 0 && (status & statuses) != 0;
}

constexpr bool isCompleted(int status)
{
    return isOneOf(status, AnyCompleted);
}
} // namespace JobStatus

// A chunk's status.
namespace ChunkStatus {
constexpr int OnHold = 1;
constexpr int Submitted = 2;
constexpr int Completed = 4;
constexpr int Warnings = 8;
constexpr int Errors = 16;
} // namespace ChunkStatus

// The outcome of a chunk in the dispatcher's chunk history, a code set of
// its own: any other value is an aborted chunk.
namespace HistoryStatus {
constexpr int Completed = 1;
constexpr int CompletedWarnings = 2;
constexpr int CompletedErrors = 8;
constexpr int TimedOut = 16;
} // namespace HistoryStatus

// A render node instance's status. The seven working states mean occupied;
// a status from Working to PostChunkAction is busy.
namespace NodeStatus {
constexpr int Idle = 1;
constexpr int Paused = 2;
// The working states, as the farmhand names them. It calls the first one
// "Job completed": the node still holds its job.
constexpr int Working = 4;
constexpr int JobInProgress = 8;
constexpr int StartingJob = 16;
constexpr int PreChunkAction = 32;
constexpr int PostChunkAction = 0x1000;
constexpr int WillingToConnect = 0x2000;
constexpr int JobKilled = 0x4000;
constexpr int Occupied = Working | JobInProgress | StartingJob | PreChunkAction | PostChunkAction
                         | WillingToConnect | JobKilled;
constexpr int NoRights = 0x8000;
constexpr int TimeLocked = 0x10000;
constexpr int UserLocked = 0x20000;
constexpr int Offline = 0x40000;
constexpr int ProcessLocked = 0x80000;
constexpr int PythonLocked = 0x100000;
// Every status, as a mask.
constexpr int AnyStatus = Idle | Paused | Occupied | NoRights | TimeLocked | UserLocked | Offline
                          | ProcessLocked | PythonLocked;

constexpr bool isBusy(int status)
{
    return status >= Working && status <= PostChunkAction;
}
} // namespace NodeStatus

// Platform bits.
namespace Platform {
constexpr int Windows = 1;
constexpr int Linux = 2;
constexpr int MacOSX = 4;
} // namespace Platform

} // namespace RClientLib
