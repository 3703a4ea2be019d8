/*
 * Names the integer codes of the dispatcher protocol as constexpr ints, so each can be a case
 * label, and a switch listing two equal values would not compile. Values do not follow file order:
 * groups interleave and leave holes, so a new code must be checked against every group, not only
 * its neighbours.
 */
#pragma once

// The message codes of the dispatcher protocol, both directions.
// Requests of the console lie between 800 and 942 (and 1602); messages of
// the dispatcher between 1000 and 1085 (and 1805, 1806), plus 877 and 915.
// Transfer items, ends and acknowledgements travel both ways with the same
// meaning. Use these names instead of bare numbers.
namespace MessageCode {

// ---------------------------------------------------------------------------
// Sent by the console
// ---------------------------------------------------------------------------

constexpr int Heartbeat = 212;

// History browser
constexpr int HistoryStatusRequest = 800;
// Each of the two histories takes a query and a next-page code (801/802, 803/804). The
// dispatcher's Page, Accepted and Done codes lie at 1001–1003 and 1004–1006 in the same order.
constexpr int StatsHistoryQuery = 801;
constexpr int StatsHistoryNextPage = 802;
constexpr int ChunkHistoryQuery = 803;
constexpr int ChunkHistoryNextPage = 804;
// Its acknowledgement is one above, at 806, while the dispatcher's JobChunkHistory codes run Item
// 1007, Begin 1008, End 1009.
constexpr int JobChunkHistoryRequest = 805;
constexpr int JobChunkHistoryAck = 806;
constexpr int ClearChunkHistory = 807;
constexpr int ClearStatsHistory = 808;

constexpr int MoveJobsToFolder = 809;

// Connection
constexpr int Login = 810;
// 812 has no name here, so DataFlowFilter and ServerStatusRequest are not consecutive.
constexpr int DataFlowFilter = 811;
constexpr int ServerStatusRequest = 813;
constexpr int SetEngineStatus = 814;

// Event log
constexpr int LogsRequest = 815;
constexpr int LogsAck = 816;
constexpr int ClearLogs = 817;

// Bulk transfer requests and acknowledgements
constexpr int RepositoriesRequest = 818;
// One below UsersAck 821: the request carries Accounts in its name and the acknowledgement carries
// Users.
constexpr int AccountsRequest = 820;
constexpr int PoolsRequest = 822;
// Jobs, hosts and chunks keep request and acknowledgement one apart (824/825, 826/827, 828/829).
// For repositories, users and pools the acknowledgement is listed as two-way.
constexpr int JobsRequest = 824;
constexpr int JobsAck = 825;
constexpr int HostsRequest = 826;
constexpr int HostsAck = 827;
constexpr int ChunksRequest = 828;
constexpr int ChunksAck = 829;

constexpr int EditJob = 830;
// Falls between JobTemplate 835 and JobDelete 837, so the job action codes below are not one
// unbroken run.
constexpr int SubmitJob = 836;

// Job actions of the queue view
constexpr int JobRename = 831;
constexpr int JobPriority = 832;
constexpr int JobDepartment = 833;
constexpr int JobProject = 834;
constexpr int JobTemplate = 835;
constexpr int JobDelete = 837;
constexpr int JobPools = 838;
constexpr int JobExcludedPools = 839;
constexpr int JobOwner = 840;
constexpr int JobPause = 841;
constexpr int JobResume = 842;
constexpr int JobReinitialize = 843;
constexpr int JobDependencies = 844;
constexpr int JobDependencyMode = 845;
constexpr int JobStartOn = 846;
constexpr int JobResumeOn = 847;
constexpr int JobPauseOn = 848;
constexpr int JobUnlock = 849;
constexpr int JobLock = 850;
constexpr int JobArchive = 851;
constexpr int JobUnarchive = 852;
// The kill codes take 865–867, apart from the 831–852 run. Later job settings jump to 893–909 and
// 929–941, and the values in between belong to other groups.
constexpr int JobKillAndPause = 865;
constexpr int JobKillAndRedo = 866;
constexpr int JobKillAndGoOn = 867;
constexpr int CreateFolder = 893;
constexpr int JobNotes = 894;
constexpr int JobMaximumNodes = 895;
constexpr int JobMinimumLogicalUnits = 898;
constexpr int JobMinimumCores = 899;
constexpr int JobMinimumPhysicalUnits = 900;
constexpr int JobMinimumCoresSpeed = 901;
constexpr int JobMinimumRam = 902;
constexpr int JobMinimumDiskSpace = 903;
constexpr int JobValidExitCodes = 904;
constexpr int JobWarningExitCodes = 905;
constexpr int JobErrorExitCodes = 906;
constexpr int JobValidLogTexts = 907;
constexpr int JobWarningLogTexts = 908;
constexpr int JobErrorLogTexts = 909;
constexpr int JobEnvironment = 929;
constexpr int JobExitCodesCheck = 930;
constexpr int JobLogsCheck = 931;
constexpr int JobMissingFramesCheck = 932;
constexpr int JobFramesPrefixPath = 933;
constexpr int JobChunksTimeout = 937;
constexpr int JobChunksMaximumRequeue = 938;
constexpr int JobMailAddress = 939;
constexpr int JobNotifications = 940;
constexpr int JobChunksNotifications = 941;

// SQL queue snapshots
constexpr int SqlSnapshotImportData = 853;
constexpr int SqlSnapshotExportRequest = 854;
// Import uses two console codes, 853 for the data and 868 for the request; the dispatcher's
// snapshot codes lie at 1014–1018.
constexpr int SqlSnapshotImportRequest = 868;

// Instance actions of the nodes view
constexpr int InstancePause = 855;
constexpr int InstanceResume = 856;
constexpr int InstanceKillAndGoOn = 857;
constexpr int InstanceKillAndPause = 858;
constexpr int InstanceKillAndRedo = 859;
constexpr int InstanceProcessPriority = 860;
constexpr int InstanceSoftRestart = 863;
constexpr int InstanceNotes = 873;
constexpr int InstanceRemove = 874;
constexpr int HostPowerEvent = 878;
constexpr int InstanceRealtimeLogOn = 883;
constexpr int InstanceRealtimeLogOff = 884;
constexpr int InstanceRefresh = 896;
// Grouped with instance actions although 861 and 862 fall between InstanceProcessPriority 860 and
// InstanceSoftRestart 863.
constexpr int PurgeTemplates = 861;
constexpr int PurgeJobsOnInstances = 862;

// Dispatcher administration
constexpr int DispatcherSoftRestart = 864;
constexpr int ChangeOwnPassword = 870;
constexpr int ConnectionStepsDone = 871;
constexpr int ResetStatsCounters = 872;
constexpr int ScanHosts = 875;
constexpr int RegisterHost = 876;
constexpr int DispatcherConfigRequest = 881;
constexpr int StoreDispatcherConfig = 882;
constexpr int MailingListsRequest = 891;
constexpr int NodeRulesSummary = 892;

// Chunks
constexpr int RequeueChunks = 879;
constexpr int CompleteChunks = 880;
// The highest console request below 1000. Apart from Heartbeat 212, the console's own requests
// resume only at 1602.
constexpr int ResetAndRequeueChunks = 942;

// Accounts and directory server
constexpr int GroupsRequest = 910;
constexpr int DirectoryUpdateNow = 912;
constexpr int AccountsConfigRequest = 913;
constexpr int AccountsUploadStart = 914;

// Queue updates since the local cache
constexpr int JobsChangedSince = 916;
constexpr int UpdateAck = 917;

// Python
constexpr int RemotePythonOutput = 934;
constexpr int RunPython = 935;
constexpr int PythonApiCall = 936;

// Templates
constexpr int TemplateSyncRequest = 1602;

// ---------------------------------------------------------------------------
// Both ways: transfer items, ends and acknowledgements, template exchange
// ---------------------------------------------------------------------------

constexpr int RepositoriesAck = 819;
constexpr int UsersAck = 821;
constexpr int PoolsAck = 823;
constexpr int DispatcherLogList = 885;
constexpr int DispatcherLogContent = 886;
constexpr int DispatcherLogRemove = 887;
constexpr int ActivityLogList = 888;
constexpr int ActivityLogContent = 889;
constexpr int ActivityLogRemove = 890;
constexpr int MailingListsAck = 897;
constexpr int GroupsAck = 911;
// Every two-way list orders its codes Begin, Item, End by value: 1020–1022, 1042–1044, 1046–1048,
// 1049–1051 and 1069–1071.
constexpr int MailingListsBegin = 1020;
constexpr int MailingListsItem = 1021;
constexpr int MailingListsEnd = 1022;
constexpr int PoolsBegin = 1042;
constexpr int PoolsItem = 1043;
constexpr int PoolsEnd = 1044;
constexpr int UsersBegin = 1046;
constexpr int UsersItem = 1047;
constexpr int UsersEnd = 1048;
constexpr int RepositoriesBegin = 1049;
constexpr int RepositoriesItem = 1050;
constexpr int RepositoriesEnd = 1051;
constexpr int GroupsBegin = 1069;
constexpr int GroupsItem = 1070;
constexpr int GroupsEnd = 1071;
// 1603, 1803 and 1804 go both ways. The console's 1602 and the dispatcher's 1805 and 1806 sit
// beside them, far above every other code.
constexpr int TemplateRequest = 1603;
constexpr int TemplateContent = 1803;
constexpr int TemplateHashMap = 1804;

// ---------------------------------------------------------------------------
// Sent by the dispatcher
// ---------------------------------------------------------------------------

constexpr int JobMoved = 877;
// Lies in the console's range, between 914 and 916, as JobMoved 877 does, so a value's range alone
// does not tell its direction.
constexpr int DirectoryUpdateNoPrivileges = 915;
constexpr int HistoryStatus = 1000;
constexpr int StatsHistoryPage = 1001;
constexpr int StatsHistoryAccepted = 1002;
constexpr int StatsHistoryDone = 1003;
constexpr int ChunkHistoryPage = 1004;
constexpr int ChunkHistoryAccepted = 1005;
constexpr int ChunkHistoryDone = 1006;
constexpr int JobChunkHistoryItem = 1007;
constexpr int JobChunkHistoryBegin = 1008;
constexpr int JobChunkHistoryEnd = 1009;
constexpr int HistoryStatusRefresh = 1010;
constexpr int HistoryStatusRefreshAlt = 1011;
constexpr int PasswordChangeResult = 1012;
constexpr int CloseWaitDialog = 1013;
// A separate value far from CloseWaitDialog 1013, so a case for one does not cover the other; the
// same holds for 1010 and 1011.
constexpr int CloseWaitDialogAlt = 1061;
constexpr int SqlSnapshotImportDone = 1014;
constexpr int SqlSnapshotExportData = 1015;
constexpr int SqlSnapshotExportFailed = 1016;
constexpr int SqlSnapshotImportFailed = 1017;
constexpr int SqlSnapshotReadyForImport = 1018;
constexpr int LiveStatsSample = 1019;
// Jobs, hosts and chunks order their codes Item, End, Begin (1023–1025, 1030–1032, 1036–1038), so
// Begin is the highest of each three.
constexpr int JobsItem = 1023;
constexpr int JobsEnd = 1024;
constexpr int JobsBegin = 1025;
constexpr int JobChanged = 1026;
constexpr int JobAdded = 1027;
constexpr int JobsRemoved = 1028;
constexpr int ResyncQueue = 1029;
constexpr int HostsItem = 1030;
constexpr int HostsEnd = 1031;
constexpr int HostsBegin = 1032;
constexpr int InstanceChanged = 1033;
constexpr int InstanceAdded = 1034;
constexpr int InstanceRemoved = 1035;
constexpr int ChunksItem = 1036;
constexpr int ChunksEnd = 1037;
constexpr int ChunksBegin = 1038;
constexpr int ChunkChanged = 1039;
constexpr int ChunksInvalidated = 1040;
constexpr int DispatcherConfig = 1041;
constexpr int PoolsChanged = 1045;
constexpr int DropRepositoriesCache = 1052;
constexpr int LogsBegin = 1053;
constexpr int LogsItem = 1054;
constexpr int LogsEnd = 1055;
constexpr int LogsCleared = 1056;
constexpr int LogAdded = 1057;
constexpr int LoginReply = 1058;
constexpr int Unauthorized = 1059;
constexpr int SubmissionRefused = 1060;
constexpr int ServerStatus = 1066;
constexpr int InstanceRealtimeLog = 1067;
constexpr int DispatcherLogUnreadable = 1068;
constexpr int GroupsUploadStart = 1072;
constexpr int DirectoryUpdateResult = 1073;
constexpr int DirectoryUpdateRunning = 1074;
constexpr int AccountsConfig = 1075;
constexpr int UsersUploadReady = 1076;
constexpr int JobsUpdateItem = 1077;
constexpr int JobsUpdateEnd = 1078;
// The update list repeats that order: Item 1077, End 1078, Begin 1079.
constexpr int JobsUpdateBegin = 1079;
// 1062–1065 and 1080–1082 have no name here.
constexpr int InstanceUsage = 1083;
constexpr int PythonStdout = 1084;
constexpr int PythonStderr = 1085;
constexpr int TemplateUploadFinished = 1805;
constexpr int TemplatesChanged = 1806;

} // namespace MessageCode
