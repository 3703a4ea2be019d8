#pragma once

#include "RDrive.h"
#include "RRecord.h"

#include <rframework/CRObject.h>

namespace RClientLib {

// One render node instance as the dispatcher reports it. The text form
// carries the node id on line 1, after the host address.
// Status and platform are NodeStatus and Platform values (RFarmConstants.h).
// Usage texts are the node's raw figures. Exclusions and supported
// templates are ids joined by ",".
#define RCLIENTLIB_RNODE_FIELDS(F)                                                                 \
    F(Text, HostIP, hostIp, {})                                                                   \
    F(Int, NodeId, nodeId, -1)                                                                    \
    F(Text, InstanceName, instanceName, {})                                                       \
    F(Text, HostName, hostName, {})                                                               \
    F(Int, HostPlatform, hostPlatform, 0)                                                         \
    F(Int, Status, status, 0)                                                                     \
    F(Text, StatusDescription, statusDescription, {})                                             \
    F(Bool, WillPause, willPause, false)                                                          \
    F(Int, ProcessPriority, processPriority, 0)                                                   \
    F(Int, SelectionPriority, selectionPriority, 0)                                               \
    F(Int, LogicalThreadsCount, logicalThreadsCount, 0)                                           \
    F(Text, RamUsage, ramUsage, {})                                                               \
    F(Text, CpuUsage, cpuUsage, {})                                                               \
    F(Text, CurrentJobName, currentJobName, {})                                                   \
    F(Text, CurrentChunkName, currentChunkName, {})                                               \
    F(Text, CurrentChunkNameNoFP, currentChunkNameNoFP, {})                                       \
    F(Text, Notes, notes, {})                                                                     \
    F(Bool, RealtimeLogEnabled, realtimeLogEnabled, false)                                        \
    F(Text, HostMacAddresses, hostMacAddresses, {})                                               \
    F(Text, CurrentCommandLine, currentCommandLine, {})                                           \
    F(Double, CurrentJobTotalProgress, currentJobTotalProgress, 0)                                \
    F(Text, PhysicalCoreType, physicalCoreType, {})                                               \
    F(Double, PhysicalCoreSpeed, physicalCoreSpeed, 0)                                            \
    F(Int, PhysicalCoresCount, physicalCoresCount, 0)                                             \
    F(Int, PhysicalCpusCount, physicalCpusCount, 0)                                               \
    F(Text, PlatformDescription, platformDescription, {})                                         \
    F(UInt64, ProcsAffinityMask, procsAffinityMask, 0)                                            \
    F(Text, ClientVersion, clientVersion, {})                                                     \
    F(Text, TemplatesExclusion, templatesExclusion, {})                                           \
    F(Text, JobsExclusion, jobsExclusion, {})                                                     \
    F(Text, SupportedTemplates, supportedTemplates, {})                                           \
    F(Time, ProcessStartTime, processStartTime, 0)                                                \
    F(Records<RDrive>, PhysicalDisks, physicalDisks, {})

// NodeId starts at -1, not 0 like the other ids, so a freshly built or cleared node can be told
// apart from one the dispatcher has filled in.
class RNode : public CRRefCountedObject
{
    // Keep the order of RCLIENTLIB_RNODE_FIELDS stable, since the text form follows it line by
    // line. Inserting or moving a row shifts every later line, and texts written by the other side
    // would then be read into the wrong fields. The text-form members are declared with the
    // argument virtual.
    RCLIENTLIB_VIRTUAL_FIELDS(RNode, RCLIENTLIB_RNODE_FIELDS)
    RCLIENTLIB_TEXT_FORM(virtual)

public:
    // Every field back to its initial value.
    void Clear() { resetFields(); }
};

} // namespace RClientLib
