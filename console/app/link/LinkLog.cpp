/*
 * Defines the logging category that the link's header declares as lcLink.
 */
#include "LinkLog.h"

Q_LOGGING_CATEGORY(lcLink, "rovane.link")
