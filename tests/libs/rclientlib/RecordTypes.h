#pragma once

#include <rclientlib/RChunk.h>
#include <rclientlib/RDispatcherConfiguration.h>
#include <rclientlib/RDrive.h>
#include <rclientlib/RDriveMap.h>
#include <rclientlib/RGroup.h>
#include <rclientlib/RHistoryChunk.h>
#include <rclientlib/RJob.h>
#include <rclientlib/RLog.h>
#include <rclientlib/RMailList.h>
#include <rclientlib/RNode.h>
#include <rclientlib/RPool.h>
#include <rclientlib/RPoolItem.h>
#include <rclientlib/RPriorityOverride.h>
#include <rclientlib/RPropertiesMap.h>
#include <rclientlib/RRepository.h>
#include <rclientlib/RServerStatus.h>
#include <rclientlib/RStatisticsSample.h>
#include <rclientlib/RStringRef.h>
#include <rclientlib/RTimeRule.h>
#include <rclientlib/RUser.h>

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
    X(RStatisticsSample)                                                                          \
    X(RPoolItem)                                                                                  \
    X(RPool)                                                                                      \
    X(RUser)                                                                                      \
    X(RGroup)                                                                                     \
    X(RRepository)                                                                                \
    X(RMailList)                                                                                  \
    X(RDriveMap)                                                                                  \
    X(RTimeRule)                                                                                  \
    X(RPriorityOverride)                                                                          \
    X(RDispatcherConfiguration)
