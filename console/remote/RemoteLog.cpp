/*
 * Defines the logging category that the header declares.
 */
#include "RemoteLog.h"

Q_LOGGING_CATEGORY(lcRemote, "rovane.remote")
