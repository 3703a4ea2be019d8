/*
 * Expands the record definitions for RHistoryChunk from the header's field list.
 */
#include "RHistoryChunk.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RHistoryChunk, RCLIENTLIB_RHISTORYCHUNK_FIELDS)

} // namespace RClientLib
