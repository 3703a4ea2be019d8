/*
 * Declares the handshake status record from its field list. RCLIENTLIB_RECORD turns the eleven
 * lines into members, getters and setters such as getNumOfJobs, and the text form, all defined in
 * RServerStatus.cpp.
 */
#pragma once

#include "RRecord.h"

namespace RClientLib {

// The dispatcher's answer to the handshake: its release, protocol and
// platform, when it started and how many objects of each kind it holds.
#define RCLIENTLIB_RSERVERSTATUS_FIELDS(F)                                                         \
    F(Int, ManagementProtocolVersion, managementProtocolVersion, 0)                               \
    F(Text, ReleaseVersion, releaseVersion, {})                                                   \
    F(Text, ReleaseBuild, releaseBuild, {})                                                       \
    F(Int, Platform, platform, 0)                                                                 \
    F(Time, StartupTime, startupTime, 0)                                                          \
    F(Int, NumOfJobs, numOfJobs, 0)                                                               \
    F(Int, NumOfInstances, numOfInstances, 0)                                                     \
    F(Int, NumOfLogs, numOfLogs, 0)                                                               \
    F(Int, NumOfPools, numOfPools, 0)                                                             \
    F(Int, NumOfUpdatedJobs, numOfUpdatedJobs, 0)                                                 \
    F(Bool, SelectionStatus, selectionStatus, false)

// A plain value type with no constructor or destructor of its own, so the compiler supplies
// copying and construction.
class RServerStatus
{
    // FieldCount becomes 11, and FieldNames runs from "ManagementProtocolVersion" to
    // "SelectionStatus".
    RCLIENTLIB_RECORD(RServerStatus, RCLIENTLIB_RSERVERSTATUS_FIELDS)
};

} // namespace RClientLib
