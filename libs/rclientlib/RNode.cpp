/*
 * Instantiates the record implementation macro with RNode's render-node field list.
 */
#include "RNode.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RNode, RCLIENTLIB_RNODE_FIELDS)

} // namespace RClientLib
