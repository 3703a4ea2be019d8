#pragma once

#include "RRecord.h"

#include <QVector>

namespace RClientLib {

// The priorities of one instance of a render node: its scheduling priority,
// the process priority class of what it starts (1 Idle, 2 Normal, 3 High,
// 4 Realtime) and the processor affinity mask, where bit n-1 stands for
// processor n.
#define RCLIENTLIB_RPRIORITYOVERRIDE_FIELDS(F)                                                     \
    F(Int, InstanceId, instanceId, 1)                                                             \
    F(Int, InstancePriority, instancePriority, 1)                                                 \
    F(Int, InstanceProcessPriority, instanceProcessPriority, 2)                                   \
    F(UInt64, AffinityMask, affinityMask, 0)

class RPriorityOverride
{
    RCLIENTLIB_RECORD(RPriorityOverride, RCLIENTLIB_RPRIORITYOVERRIDE_FIELDS)

public:
    // A whole ordered list of overrides as one line without "\n"
    // (RLineList.h); the empty list is the empty text.
    static QByteArray Marshall(const QVector<RPriorityOverride> &overrides);
    // False, with `overrides` unchanged, for a text that is not such a list.
    static bool Unmarshall(const QByteArray &text, QVector<RPriorityOverride> &overrides);
};

} // namespace RClientLib
