#pragma once

// Codes of the node management protocol: the console and the warden talking
// directly to a render node's farmhand service on its management port. The
// frames are those of the dispatcher protocol.
namespace NodeMessageCode {

// Settings: the console asks with an empty Settings frame; the node answers
// SettingsRecord. The console stores with SettingsRecord; the node confirms
// with an empty Settings frame.
constexpr int Settings = 1200;
constexpr int SettingsRecord = 1401;

// Instance status, for the warden on the same machine.
constexpr int InstanceStatusRequest = 1201;
constexpr int InstanceCountRequest = 1208;
constexpr int InstanceStatus = 1400;
constexpr int InstanceCount = 1402;

// Instance commands: "instance\n", and for the priority
// "instance\npriority\n".
constexpr int PauseInstance = 1202;
constexpr int ResumeInstance = 1203;
constexpr int KillAndPauseInstance = 1204;
constexpr int KillAndGoOnInstance = 1205;
constexpr int KillAndRedoInstance = 1206;
constexpr int SetInstancePriority = 1207;

// Log files: lists page by page, contents chunk by chunk, removal. The same
// code carries the request and its answer.
constexpr int ProcessLogList = 1209;
constexpr int ProcessLogContent = 1210;
constexpr int RemoveProcessLog = 1211;
constexpr int ActivityLogList = 1212;
constexpr int ActivityLogContent = 1213;
constexpr int RemoveActivityLog = 1214;
constexpr int LogUnavailable = 1403;

// The node wants the configuration password before it goes on; the
// console answers with the password as base64.
constexpr int PasswordRequired = 1404;
constexpr int Password = 1215;

// The warden asks the node to read its configuration file again.
constexpr int SoftRestart = 11;

} // namespace NodeMessageCode
