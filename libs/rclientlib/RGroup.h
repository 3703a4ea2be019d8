#pragma once

#include "RRecord.h"

namespace RClientLib {

// A group of farm accounts. Groups have an allow mask only; their members
// are listed in the users' records, not here.
#define RCLIENTLIB_RGROUP_FIELDS(F)                                                                \
    F(Int, Id, id, 0)                                                                             \
    F(Text, GroupName, groupName, {})                                                             \
    F(UInt64, AllowedRights, allowedRights, 0)                                                    \
    F(Text, AllowedPools, allowedPools, {})                                                       \
    F(Text, AllowedTemplates, allowedTemplates, {})                                               \
    F(Bool, EnableHomeFolder, enableHomeFolder, false)                                            \
    F(Bool, ConstrainToHomeFolder, constrainToHomeFolder, false)                                  \
    F(Int, AllowedInstances, allowedInstances, 0)                                                 \
    F(Text, SubstitutionPaths, substitutionPaths, {})

class RGroup
{
    RCLIENTLIB_RECORD(RGroup, RCLIENTLIB_RGROUP_FIELDS)
};

} // namespace RClientLib
