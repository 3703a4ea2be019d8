/*
 * Defines the lcServices logging category, named rovane.services.
 */
#include "ServicesLog.h"

Q_LOGGING_CATEGORY(lcServices, "rovane.services")
