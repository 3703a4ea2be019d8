/*
 * Expands RServerStatus's eleven-field list into its comparisons, field table and text form.
 */
#include "RServerStatus.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RServerStatus, RCLIENTLIB_RSERVERSTATUS_FIELDS)

} // namespace RClientLib
