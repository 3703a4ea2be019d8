/*
 * Expands RCLIENTLIB_RECORD_IMPL over RDrive's field list, matching the header's RCLIENTLIB_RECORD
 * expansion.
 */
#include "RDrive.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RDrive, RCLIENTLIB_RDRIVE_FIELDS)

} // namespace RClientLib
