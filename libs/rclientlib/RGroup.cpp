/*
 * Expands the record definitions for RGroup from the header's field list.
 */
#include "RGroup.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RGroup, RCLIENTLIB_RGROUP_FIELDS)

} // namespace RClientLib
