/*
 * Instantiates the record implementation macro with RLog's event-log field list.
 */
#include "RLog.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RLog, RCLIENTLIB_RLOG_FIELDS)

} // namespace RClientLib
