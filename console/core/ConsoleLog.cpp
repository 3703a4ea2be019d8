/*
 * Defines the console's logging category, which the header declares for its window and start-up
 * messages.
 */
#include "ConsoleLog.h"

Q_LOGGING_CATEGORY(lcConsole, "rovane.console")
