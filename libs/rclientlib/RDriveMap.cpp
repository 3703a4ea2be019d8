/*
 * Expands RCLIENTLIB_RECORD_IMPL over RDriveMap's four mapped-drive fields, pairing with its
 * header.
 */
#include "RDriveMap.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RDriveMap, RCLIENTLIB_RDRIVEMAP_FIELDS)

} // namespace RClientLib
