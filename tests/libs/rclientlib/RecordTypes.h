#pragma once

#include <rclientlib/RChunk.h>
#include <rclientlib/RDrive.h>
#include <rclientlib/RHistoryChunk.h>
#include <rclientlib/RJob.h>
#include <rclientlib/RLog.h>
#include <rclientlib/RNode.h>
#include <rclientlib/RPropertiesMap.h>
#include <rclientlib/RServerStatus.h>
#include <rclientlib/RStatisticsSample.h>
#include <rclientlib/RStringRef.h>

// Every record type checked by the table-driven round trip and refusal
// tests: add one line per type (and its include above).
#define RCLIENTLIB_TEST_RECORDS(X)                                                                 \
    X(RStringRef)                                                                                 \
    X(RDrive)                                                                                     \
    X(RChunk)                                                                                     \
    X(RHistoryChunk)                                                                              \
    X(RJob)                                                                                       \
    X(RLog)                                                                                       \
    X(RNode)                                                                                      \
    X(RPropertiesMap)                                                                             \
    X(RServerStatus)                                                                              \
    X(RStatisticsSample)
