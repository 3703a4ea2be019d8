/*
 * Expands RRepository's seven-field list into its comparisons, field table and text form.
 */
#include "RRepository.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RRepository, RCLIENTLIB_RREPOSITORY_FIELDS)

} // namespace RClientLib
