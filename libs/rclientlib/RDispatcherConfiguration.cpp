#include "RDispatcherConfiguration.h"

namespace RClientLib {

RCLIENTLIB_RECORD_IMPL(RDispatcherConfiguration, RCLIENTLIB_RDISPATCHERCONFIGURATION_FIELDS)

} // namespace RClientLib
