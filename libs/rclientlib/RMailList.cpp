/*
 * Instantiates the record implementation macro with the mail-list field list.
 */
#include "RMailList.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RMailList, RCLIENTLIB_RMAILLIST_FIELDS)

} // namespace RClientLib
