/*
 * Declares the record of one chunk rendering as a field list. Each F entry names a kind from
 * RField, which fixes the member's C++ type and how its value is written as one line, then gives
 * the accessor names and the initial value. The job id leads both the list and the text form, so
 * the entries are read back in list order, and moving, adding or dropping one changes what other
 * peers must send. Frame fields are Float kinds, single precision, and the two times are Time
 * kinds, 64-bit second counts.
 */
#pragma once

#include "RRecord.h"

namespace RClientLib {

// How one chunk of a job was rendered once. The text form starts with the
// job id. Status: 1 completed, 2 with warnings, 8 and 16 with errors, any
// other value aborted.
#define RCLIENTLIB_RHISTORYCHUNK_FIELDS(F)                                                         \
    F(Int, JobId, jobId, 0)                                                                       \
    F(Int, Id, id, 0)                                                                             \
    F(Int, ChunkId, chunkId, 0)                                                                   \
    F(Text, JobName, jobName, {})                                                                 \
    F(Text, JobGroup, jobGroup, {})                                                               \
    F(Text, JobDepartment, jobDepartment, {})                                                     \
    F(Text, JobFile, jobFile, {})                                                                 \
    F(Text, JobProject, jobProject, {})                                                           \
    F(Int, Status, status, 0)                                                                     \
    F(Text, RenderingHost, renderingHost, {})                                                     \
    F(Text, Result, result, {})                                                                   \
    F(Int, PacketSize, packetSize, 0)                                                             \
    F(Float, StartFrame, startFrame, 0)                                                           \
    F(Float, EndFrame, endFrame, 0)                                                               \
    F(Float, ByFrame, byFrame, 0)                                                                 \
    F(Int, StartingNumber, startingNumber, 0)                                                     \
    F(Int, StepBy, stepBy, 0)                                                                     \
    F(Time, StartTime, startTime, 0)                                                              \
    F(Time, EndTime, endTime, 0)                                                                  \
    F(Bool, IsAssembler, isAssembler, false)

// The class has no members of its own; every field comes from the list above.
class RHistoryChunk
{
    RCLIENTLIB_RECORD(RHistoryChunk, RCLIENTLIB_RHISTORYCHUNK_FIELDS)
};

} // namespace RClientLib
