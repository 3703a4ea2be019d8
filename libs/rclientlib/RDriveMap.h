#pragma once

#include "RRecord.h"

namespace RClientLib {

// A network drive mapped for rendering: drive letter with colon ("X:"), the
// share ("\\server\share"), when it is connected (0 on service startup, 1 on
// job startup) and disconnected (0 on service shutdown, 1 on job completion,
// 2 never).
#define RCLIENTLIB_RDRIVEMAP_FIELDS(F)                                                             \
    F(Text, Drive, drive, {})                                                                     \
    F(Text, Path, path, {})                                                                       \
    F(Int, ConnectionPolicy, connectionPolicy, 0)                                                 \
    F(Int, DisconnectionPolicy, disconnectionPolicy, 0)

class RDriveMap
{
    RCLIENTLIB_RECORD(RDriveMap, RCLIENTLIB_RDRIVEMAP_FIELDS)
};

} // namespace RClientLib
