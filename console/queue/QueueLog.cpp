/*
 * Defines the logging category that the queue's warnings are written under.
 */
#include "QueueLog.h"

Q_LOGGING_CATEGORY(lcQueue, "rovane.queue")
