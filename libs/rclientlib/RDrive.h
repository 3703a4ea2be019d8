/*
 * Declares RDrive, a record of one disk's name, mount point, total bytes and free bytes. Each F
 * row gives a type, two spellings of the field name and a default.
 */
#pragma once

#include "RRecord.h"

namespace RClientLib {

// One disk of a render node; sizes in bytes.
#define RCLIENTLIB_RDRIVE_FIELDS(F)                                                                \
    F(Text, Name, name, {})                                                                       \
    F(Text, MountPoint, mountPoint, {})                                                           \
    F(UInt64, MountPointTotalSize, mountPointTotalSize, 0)                                        \
    F(UInt64, MountPointFreeSpace, mountPointFreeSpace, 0)

class RDrive
{
    // Takes the same field list as RDrive.cpp, so adding a row there changes both expansions.
    RCLIENTLIB_RECORD(RDrive, RCLIENTLIB_RDRIVE_FIELDS)
};

} // namespace RClientLib
