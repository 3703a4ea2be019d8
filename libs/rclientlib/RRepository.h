#pragma once

#include "RRecord.h"

namespace RClientLib {

// A named place on the farm's storage, given once per platform. The local
// side is the path as the dispatcher's machine sees it. Scope: 0 Global,
// 1 User, 2 Client.
#define RCLIENTLIB_RREPOSITORY_FIELDS(F)                                                           \
    F(Int, Id, id, 0)                                                                             \
    F(Text, Name, name, {})                                                                       \
    F(Int, Scope, scope, 0)                                                                       \
    F(Text, LocalSide, localSide, {})                                                             \
    F(Text, WindowsSide, windowsSide, {})                                                         \
    F(Text, LinuxSide, linuxSide, {})                                                             \
    F(Text, MacSide, macSide, {})

class RRepository
{
    RCLIENTLIB_RECORD(RRepository, RCLIENTLIB_RREPOSITORY_FIELDS)
};

} // namespace RClientLib
