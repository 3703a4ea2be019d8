/*
 * Defines the templates logging category that the header declares, under its name.
 */
#include "TemplatesLog.h"

Q_LOGGING_CATEGORY(lcTemplates, "rovane.templates")
