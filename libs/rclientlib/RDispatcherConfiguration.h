#pragma once

#include "RDriveMap.h"
#include "RRecord.h"

namespace RClientLib {

// The dispatcher service's own configuration, edited whole by the
// dispatcher preferences dialog. The fields come in ten groups (general,
// database, behaviours, logs, notifications, mail, network, web server,
// faults, actions), in this order in the text form; each field is named after
// the preference it holds. Texts are UTF-8; the seven mail templates are
// base64 texts; the database driver is "sqlite", "mysql" or "sqlserver".
#define RCLIENTLIB_RDISPATCHERCONFIGURATION_FIELDS(F)                                              \
    /* general */                                                                                 \
    F(Bool, GeneralStartDispatcher, generalStartDispatcher, false)                                \
    F(Bool, WebEnable, webEnable, false)                                                          \
    /* database */                                                                                \
    F(Text, QueueDBLogin, queueDBLogin, {})                                                       \
    F(Text, QueueDBPassword, queueDBPassword, {})                                                 \
    F(Text, QueueDBAddress, queueDBAddress, {})                                                   \
    F(Text, QueueDBDriver, queueDBDriver, "sqlite")                                               \
    F(Text, QueueDBName, queueDBName, {})                                                         \
    F(Text, QueueDBHistoryName, queueDBHistoryName, {})                                           \
    /* behaviours */                                                                              \
    F(Bool, ResetChunksCountersOnReinit, resetChunksCountersOnReinit, false)                      \
    F(Bool, BehaviourRemoveOrphanedInstances, behaviourRemoveOrphanedInstances, false)            \
    F(Int, InstancesDistinguish, instancesDistinguish, 1)                                         \
    F(Bool, GeneralRequeueChunks, generalRequeueChunks, false)                                    \
    F(Bool, GeneralChunksTimeout, generalChunksTimeout, false)                                    \
    F(Int, GeneralChunksTimeoutValue, generalChunksTimeoutValue, 0)                               \
    F(Bool, GeneralChunkTimeoutAbort, generalChunkTimeoutAbort, false)                            \
    F(Int, GeneralChunksMaximumRequeues, generalChunksMaximumRequeues, 0)                         \
    F(Bool, QueueSubmitPaused, queueSubmitPaused, false)                                          \
    F(Int, GeneralMaximumThreads, generalMaximumThreads, 0)                                       \
    F(Bool, EnableWinAutomap, enableWinAutomap, false)                                            \
    F(Bool, IncreaseChunkOnManual, increaseChunkOnManual, false)                                  \
    F(Bool, SubchunkProgress, subchunkProgress, false)                                            \
    F(Bool, ParallelRendering, parallelRendering, false)                                          \
    F(Int, FoldersPriorityCalculationMode, foldersPriorityCalculationMode, 0)                     \
    F(Records<RDriveMap>, DriveMaps, driveMaps, {})                                               \
    F(Int, WinAutomapDisconnectionPolicy, winAutomapDisconnectionPolicy, 0)                       \
    F(Bool, QueueBuildStatusArray, queueBuildStatusArray, false)                                  \
    F(Bool, PathsCaseSensitive, pathsCaseSensitive, false)                                        \
    F(Bool, MakeTemplatesSnapshot, makeTemplatesSnapshot, false)                                  \
    F(Bool, FlagCompletedJobsAsArchived, flagCompletedJobsAsArchived, false)                      \
    F(Bool, FlagJobsAsArchived, flagJobsAsArchived, false)                                        \
    F(Int, FlagJobsAsArchivedNum, flagJobsAsArchivedNum, 0)                                       \
    F(Int, FlagJobsAsArchivedCounterType, flagJobsAsArchivedCounterType, 0)                       \
    F(Bool, PrefilterParentPool, prefilterParentPool, false)                                      \
    F(Text, ImpersonateUsername, impersonateUsername, {})                                         \
    F(Text, ImpersonatePassword, impersonatePassword, {})                                         \
    F(Bool, ImpersonateUseShell, impersonateUseShell, false)                                      \
    /* logs */                                                                                    \
    F(Bool, LogAutoClear, logAutoClear, false)                                                    \
    F(Int, LogAutoClearLimit, logAutoClearLimit, 0)                                               \
    F(Bool, LogSendMail, logSendMail, false)                                                      \
    F(Int, LogSendMailLimit, logSendMailLimit, 0)                                                 \
    F(Bool, LogEnableSystem, logEnableSystem, false)                                              \
    F(Bool, LogEnableUsers, logEnableUsers, false)                                                \
    F(Bool, LogEnableHosts, logEnableHosts, false)                                                \
    F(Bool, LogEnableHostFailures, logEnableHostFailures, false)                                  \
    F(Bool, LogEnableCommandLine, logEnableCommandLine, false)                                    \
    F(Bool, LogEnableReturnCodes, logEnableReturnCodes, false)                                    \
    F(Text, ActivityLogsFolder, activityLogsFolder, {})                                           \
    F(Bool, ClearActivityLogsOlderThan, clearActivityLogsOlderThan, false)                        \
    F(Int, ActivityLogsDays, activityLogsDays, 0)                                                 \
    F(Bool, ClearActivityLogsExceeds, clearActivityLogsExceeds, false)                            \
    F(Int, ActivityLogsExceedsMb, activityLogsExceedsMb, 0)                                       \
    F(Int, LogSeverityLevel, logSeverityLevel, 1)                                                 \
    F(Text, ActionsLogsFolder, actionsLogsFolder, {})                                             \
    F(Bool, ClearActionsLogsOlderThan, clearActionsLogsOlderThan, false)                          \
    F(Int, ActionsLogsDays, actionsLogsDays, 0)                                                   \
    F(Bool, ClearActionsLogsExceeds, clearActionsLogsExceeds, false)                              \
    F(Int, ActionsLogsExceedsMb, actionsLogsExceedsMb, 0)                                         \
    F(Int, PythonOutput, pythonOutput, 0)                                                         \
    /* notifications */                                                                           \
    F(Bool, NotifyEngineStatus, notifyEngineStatus, false)                                        \
    F(Bool, NotifySoftRestarts, notifySoftRestarts, false)                                        \
    F(Bool, NotifyConfigs, notifyConfigs, false)                                                  \
    F(Bool, NotifyExclusions, notifyExclusions, false)                                            \
    F(Bool, NotifyJobStarts, notifyJobStarts, false)                                              \
    F(Bool, NotifyJobCompletations, notifyJobCompletations, false)                                \
    /* mail */                                                                                    \
    F(Text, MailSMTPServer, mailSMTPServer, {})                                                   \
    F(Int, MailSMTPPort, mailSMTPPort, 0)                                                         \
    F(Text, MailSMTPAccount, mailSMTPAccount, {})                                                 \
    F(Bool, MailSMTPAuth, mailSMTPAuth, false)                                                    \
    F(Text, MailLogin, mailLogin, {})                                                             \
    F(Text, MailPassword, mailPassword, {})                                                       \
    F(Text, MailDefaultRecipient, mailDefaultRecipient, {})                                       \
    F(Int, MailJobList, mailJobList, 0)                                                           \
    F(Int, MailChunkList, mailChunkList, 0)                                                       \
    F(Text, MailTemplateJobSuccess, mailTemplateJobSuccess, {})                                   \
    F(Text, MailTemplateJobError, mailTemplateJobError, {})                                       \
    F(Text, MailTemplateJobRequeued, mailTemplateJobRequeued, {})                                 \
    F(Text, MailTemplateChunkSuccess, mailTemplateChunkSuccess, {})                               \
    F(Text, MailTemplateChunkError, mailTemplateChunkError, {})                                   \
    F(Text, MailTemplateLogs, mailTemplateLogs, {})                                               \
    F(Text, MailTemplateLogEntry, mailTemplateLogEntry, {})                                       \
    /* network */                                                                                 \
    F(Int, NetworkClientsPort, networkClientsPort, 9781)                                          \
    F(Int, NetworkManagementPort, networkManagementPort, 9785)                                    \
    F(Int, NetworkNotificatorPort, networkNotificatorPort, 0)                                     \
    F(Bool, NetworkEnableHB, networkEnableHB, false)                                              \
    F(Int, NetworkHBResolution, networkHBResolution, 0)                                           \
    F(Int, NetworkManagementRXBuffer, networkManagementRXBuffer, 0)                               \
    F(Int, NetworkManagementTXBuffer, networkManagementTXBuffer, 0)                               \
    F(Int, NetworkClientsRXBuffer, networkClientsRXBuffer, 0)                                     \
    F(Int, NetworkClientsTXBuffer, networkClientsTXBuffer, 0)                                     \
    F(Int, NetworkNotificatorsTXBuffer, networkNotificatorsTXBuffer, 0)                           \
    F(Bool, NetworkBroadcastStatistics, networkBroadcastStatistics, false)                        \
    F(Int, NetworkBroadcastStatisticsResolution, networkBroadcastStatisticsResolution, 0)         \
    F(Int, NetworkStatisticsResolution, networkStatisticsResolution, 0)                           \
    F(Int, WolDelay, wolDelay, 0)                                                                 \
    F(Int, WolMaxAttempts, wolMaxAttempts, 0)                                                     \
    F(Int, WolWarmup, wolWarmup, 0)                                                               \
    /* web server */                                                                              \
    F(Int, WebHTTPPort, webHTTPPort, 0)                                                           \
    F(Int, WebHTTPSPort, webHTTPSPort, 0)                                                         \
    F(Int, WebBandwidth, webBandwidth, 0)                                                         \
    F(Int, WebConnectionTimeout, webConnectionTimeout, 0)                                         \
    F(Int, WebDefaultThreads, webDefaultThreads, 0)                                               \
    F(Int, WebMaximumThreads, webMaximumThreads, 0)                                               \
    F(Int, WebMaximumConnections, webMaximumConnections, 0)                                       \
    F(Bool, WebEnableCompression, webEnableCompression, false)                                    \
    /* faults */                                                                                  \
    F(Bool, LogsWarningsEnableCheck, logsWarningsEnableCheck, false)                              \
    F(Bool, LogsWarningsPauseJob, logsWarningsPauseJob, false)                                    \
    F(Bool, LogsWarningsPauseClient, logsWarningsPauseClient, false)                              \
    F(Bool, LogsWarningsAddTemplate, logsWarningsAddTemplate, false)                              \
    F(Bool, LogsWarningsAddJob, logsWarningsAddJob, false)                                        \
    F(Bool, LogsWarningsRequeue, logsWarningsRequeue, false)                                      \
    F(Bool, LogsErrorsEnableCheck, logsErrorsEnableCheck, false)                                  \
    F(Bool, LogsErrorsPauseJob, logsErrorsPauseJob, false)                                        \
    F(Bool, LogsErrorsPauseClient, logsErrorsPauseClient, false)                                  \
    F(Bool, LogsErrorsAddTemplate, logsErrorsAddTemplate, false)                                  \
    F(Bool, LogsErrorsAddJob, logsErrorsAddJob, false)                                            \
    F(Bool, LogsErrorsRequeueChunk, logsErrorsRequeueChunk, false)                                \
    F(Bool, ExitWarningsEnableCheck, exitWarningsEnableCheck, false)                              \
    F(Bool, ExitWarningsPauseJob, exitWarningsPauseJob, false)                                    \
    F(Bool, ExitWarningsPauseClient, exitWarningsPauseClient, false)                              \
    F(Bool, ExitWarningsAddTemplate, exitWarningsAddTemplate, false)                              \
    F(Bool, ExitWarningsAddJob, exitWarningsAddJob, false)                                        \
    F(Bool, ExitWarningsRequeueChunk, exitWarningsRequeueChunk, false)                            \
    F(Bool, ExitErrorsEnableCheck, exitErrorsEnableCheck, false)                                  \
    F(Bool, ExitErrorsPauseJob, exitErrorsPauseJob, false)                                        \
    F(Bool, ExitErrorsPauseClient, exitErrorsPauseClient, false)                                  \
    F(Bool, ExitErrorsAddTemplate, exitErrorsAddTemplate, false)                                  \
    F(Bool, ExitErrorsAddJob, exitErrorsAddJob, false)                                            \
    F(Bool, ExitErrorsRequeueChunk, exitErrorsRequeueChunk, false)                                \
    F(Bool, ProcsFaultsPauseJob, procsFaultsPauseJob, false)                                      \
    F(Bool, ProcsFaultsPauseClient, procsFaultsPauseClient, false)                                \
    F(Bool, ProcsFaultsAddTemplate, procsFaultsAddTemplate, false)                                \
    F(Bool, ProcsFaultsAddJob, procsFaultsAddJob, false)                                          \
    F(Bool, ProcsFaultsRequeueChunk, procsFaultsRequeueChunk, false)                              \
    F(Bool, ChunksFaultsPauseJob, chunksFaultsPauseJob, false)                                    \
    F(Bool, ChunksFaultsPauseClient, chunksFaultsPauseClient, false)                              \
    F(Bool, ChunksFaultsAddTemplate, chunksFaultsAddTemplate, false)                              \
    F(Bool, ChunksFaultsAddJob, chunksFaultsAddJob, false)                                        \
    F(Bool, ChunksFaultsKillClients, chunksFaultsKillClients, false)                              \
    /* actions */                                                                                 \
    F(Int, ActionsTimeout, actionsTimeout, 0)                                                     \
    F(Bool, JobsActFailurePauseJob, jobsActFailurePauseJob, false)                                \
    F(Bool, JobsActFailureLockJob, jobsActFailureLockJob, false)                                  \
    F(Bool, ChunksActFailureAddJobToExclusion, chunksActFailureAddJobToExclusion, false)          \
    F(Bool, ChunksActFailureAddTemplateToExclusion, chunksActFailureAddTemplateToExclusion, false) \
    F(Bool, ChunksActFailureRequeueChunk, chunksActFailureRequeueChunk, false)                    \
    F(Bool, ChunksActFailureAbortProcessing, chunksActFailureAbortProcessing, false)              \
    F(Bool, EnablePreJobAction, enablePreJobAction, false)                                        \
    F(Text, PreJobAction, preJobAction, {})                                                       \
    F(Bool, CheckPreJobRetCode, checkPreJobRetCode, false)                                        \
    F(Int, PreJobRetCode, preJobRetCode, 0)                                                       \
    F(Bool, OverridePreJobTimeout, overridePreJobTimeout, false)                                  \
    F(Int, PreJobTimeout, preJobTimeout, 0)                                                       \
    F(Bool, EnablePostJobAction, enablePostJobAction, false)                                      \
    F(Text, PostJobAction, postJobAction, {})                                                     \
    F(Bool, CheckPostJobRetCode, checkPostJobRetCode, false)                                      \
    F(Int, PostJobRetCode, postJobRetCode, 0)                                                     \
    F(Bool, OverridePostJobTimeout, overridePostJobTimeout, false)                                \
    F(Int, PostJobTimeout, postJobTimeout, 0)                                                     \
    F(Bool, EnablePreChunkAction, enablePreChunkAction, false)                                    \
    F(Text, PreChunkAction, preChunkAction, {})                                                   \
    F(Bool, CheckPreChunkRetCode, checkPreChunkRetCode, false)                                    \
    F(Int, PreChunkRetCode, preChunkRetCode, 0)                                                   \
    F(Bool, OverridePreChunkTimeout, overridePreChunkTimeout, false)                              \
    F(Int, PreChunkTimeout, preChunkTimeout, 0)                                                   \
    F(Bool, EnablePostChunkAction, enablePostChunkAction, false)                                  \
    F(Text, PostChunkAction, postChunkAction, {})                                                 \
    F(Bool, CheckPostChunkRetCode, checkPostChunkRetCode, false)                                  \
    F(Int, PostChunkRetCode, postChunkRetCode, 0)                                                 \
    F(Bool, OverridePostChunkTimeout, overridePostChunkTimeout, false)                            \
    F(Int, PostChunkTimeout, postChunkTimeout, 0)

class RDispatcherConfiguration
{
    RCLIENTLIB_RECORD(RDispatcherConfiguration, RCLIENTLIB_RDISPATCHERCONFIGURATION_FIELDS)

public:
    // The ten groups share this one record; these keep the group of a field
    // readable where it is used, as in config.mail().getMailSMTPPort().
    RDispatcherConfiguration &general() { return *this; }
    RDispatcherConfiguration &database() { return *this; }
    RDispatcherConfiguration &behaviours() { return *this; }
    RDispatcherConfiguration &logs() { return *this; }
    RDispatcherConfiguration &notifications() { return *this; }
    RDispatcherConfiguration &mail() { return *this; }
    RDispatcherConfiguration &network() { return *this; }
    RDispatcherConfiguration &webServer() { return *this; }
    RDispatcherConfiguration &faults() { return *this; }
    RDispatcherConfiguration &actions() { return *this; }
    const RDispatcherConfiguration &general() const { return *this; }
    const RDispatcherConfiguration &database() const { return *this; }
    const RDispatcherConfiguration &behaviours() const { return *this; }
    const RDispatcherConfiguration &logs() const { return *this; }
    const RDispatcherConfiguration &notifications() const { return *this; }
    const RDispatcherConfiguration &mail() const { return *this; }
    const RDispatcherConfiguration &network() const { return *this; }
    const RDispatcherConfiguration &webServer() const { return *this; }
    const RDispatcherConfiguration &faults() const { return *this; }
    const RDispatcherConfiguration &actions() const { return *this; }
};

} // namespace RClientLib
