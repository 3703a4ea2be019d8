/*
 * Expands RUser's fourteen-field list into its comparisons, field table and text form.
 */
#include "RUser.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RUser, RCLIENTLIB_RUSER_FIELDS)

} // namespace RClientLib
