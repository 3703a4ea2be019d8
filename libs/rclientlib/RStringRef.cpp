/*
 * Expands RStringRef's one-field list into its comparisons, field table and text form.
 */
#include "RStringRef.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RStringRef, RCLIENTLIB_RSTRINGREF_FIELDS)

} // namespace RClientLib
