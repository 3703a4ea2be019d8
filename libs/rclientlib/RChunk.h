#pragma once

#include "RRecord.h"

#include <rframework/CRObject.h>

namespace RClientLib {

// One chunk of a job: a frame range rendered as one unit. The text form
// starts with the job id, which is how a message finds the chunk's job.
// Status bits: 1 on hold, 2 submitted, 4 completed, 8 warnings, 16 errors.
#define RCLIENTLIB_RCHUNK_FIELDS(F)                                                                \
    F(Int, JobId, jobId, 0)                                                                       \
    F(Int, Id, id, 0)                                                                             \
    F(Int, ChunkId, chunkId, 0)                                                                   \
    F(Int, Status, status, 0)                                                                     \
    F(Int, Requeued, requeued, 0)                                                                 \
    F(Float, StartFrame, startFrame, 0)                                                           \
    F(Float, EndFrame, endFrame, 0)                                                               \
    F(Float, ByFrame, byFrame, 0)                                                                 \
    F(Int, FrameStart, frameStart, 0)                                                             \
    F(Int, FrameStep, frameStep, 0)                                                               \
    F(Text, Result, result, {})                                                                   \
    F(Text, RenderedBy, renderedBy, {})                                                           \
    F(Time, StartingTime, startingTime, 0)                                                        \
    F(Time, EndingTime, endingTime, 0)                                                            \
    F(Time, ElapsedTime, elapsedTime, 0)                                                          \
    F(Time, UpdateTime, updateTime, 0)                                                            \
    F(Bool, IsAssembler, isAssembler, false)

class RChunk : public CRRefCountedObject
{
    RCLIENTLIB_RECORD(RChunk, RCLIENTLIB_RCHUNK_FIELDS)
};

} // namespace RClientLib
