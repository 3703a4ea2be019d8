/*
 * Implements the shared rights test over each session's own rights mask.
 */
#include "DispatcherSession.h"

#include <rclientlib/RFarmConstants.h>

bool DispatcherSession::hasRight(unsigned long long mask) const
{
    return RClientLib::Rights::allows(rights(), mask);
}
