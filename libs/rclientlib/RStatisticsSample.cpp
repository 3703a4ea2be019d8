/*
 * Defines the sample's fields, text form, destructor and summed rates.
 */
#include "RStatisticsSample.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RStatisticsSample, RCLIENTLIB_RSTATISTICSSAMPLE_FIELDS)

RStatisticsSample::~RStatisticsSample() = default;

// Sums the four inbound rates on each call; for example, 1.5 + 0 + 0.25 + 2 = 3.75.
double RStatisticsSample::getTotalInKbs() const
{
    return getManagementInKbs() + getNodesInKbs() + getNotificatorsInKbs() + getWebInKbs();
}

double RStatisticsSample::getTotalOutKbs() const
{
    return getManagementOutKbs() + getNodesOutKbs() + getNotificatorsOutKbs() + getWebOutKbs();
}

} // namespace RClientLib
