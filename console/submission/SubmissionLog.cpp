/*
 * Defines the category once; every file including the header shares it.
 */
#include "SubmissionLog.h"

Q_LOGGING_CATEGORY(lcSubmission, "rovane.submission")
