/*
 * Declares one entry of the dispatcher's event log as a record whose members all come from one
 * field list. Each F row gives a field's kind, its two names and its initial value. RLog.cpp
 * expands the same list through the record implementation macro.
 */
#pragma once

#include "RRecord.h"

namespace RClientLib {

// One entry of the dispatcher's event log. Type: 1 system, 2 user,
// 4 success, 8 failure. Job, chunk and instance ids below 1 mean none.
#define RCLIENTLIB_RLOG_FIELDS(F)                                                                  \
    F(Int, EventID, eventId, 0)                                                                   \
    F(Time, Time, time, 0)                                                                        \
    F(Int, Type, type, 0)                                                                         \
    F(Text, SourceIp, sourceIp, {})                                                               \
    F(Text, SourceHost, sourceHost, {})                                                           \
    F(Text, User, user, {})                                                                       \
    F(Text, Description, description, {})                                                         \
    F(Int, JobID, jobId, 0)                                                                       \
    F(Int, ChunkID, chunkId, 0)                                                                   \
    F(Int, InstanceID, instanceId, 0)

class RLog
{
    // The declaration here and the implementation in RLog.cpp both expand RCLIENTLIB_RLOG_FIELDS,
    // so a row added to or moved in the list reaches both at once.
    RCLIENTLIB_RECORD(RLog, RCLIENTLIB_RLOG_FIELDS)
};

} // namespace RClientLib
