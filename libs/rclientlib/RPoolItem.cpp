/*
 * Instantiates the record implementation macro with the pool-member field list.
 */
#include "RPoolItem.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RPoolItem, RCLIENTLIB_RPOOLITEM_FIELDS)

} // namespace RClientLib
