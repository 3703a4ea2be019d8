/*
 * Defines the lcWarden category the header declares, under its name.
 */
#include "WardenLog.h"

Q_LOGGING_CATEGORY(lcWarden, "rovane.warden")
