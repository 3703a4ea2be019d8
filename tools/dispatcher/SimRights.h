/*
 * Names the bit masks that the scripted dispatcher tests against a session's rights. Each mask is
 * a single bit except ManageJobs and ReceiveChunks, which span two bits each.
 */
#pragma once

#include <QtGlobal>

// The rights bits the scripted dispatcher checks before it answers a request.
namespace SimRights {

constexpr quint64 ManageJobs = 0x1 | 0x2;
constexpr quint64 ConfigureDispatcher = 0x20000;
constexpr quint64 SendJobs = 0x100000;
constexpr quint64 ClearDispatcherLogs = 0x200000;
constexpr quint64 ChangePassword = 0x400000;
// From bit 32 up, the masks are built from a 64-bit one, because shifting a plain int this far
// would overflow.
constexpr quint64 ReceiveNodes = quint64(1) << 32;
constexpr quint64 ReceiveJobs = quint64(1) << 34;
constexpr quint64 ReceiveChunks = (quint64(1) << 37) | (quint64(1) << 38);
constexpr quint64 ReceiveLogs = quint64(1) << 41;
constexpr quint64 ConfigureRepositories = quint64(1) << 44;
constexpr quint64 ConfigureAccounts = quint64(1) << 45;
constexpr quint64 ConfigurePools = quint64(1) << 46;
constexpr quint64 ConfigureMails = quint64(1) << 47;
constexpr quint64 ConfigureTemplates = quint64(1) << 48;

} // namespace SimRights
