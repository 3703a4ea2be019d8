#pragma once

#include <QLoggingCategory>

// The submission panel and its windows ("rovane.submission").
Q_DECLARE_LOGGING_CATEGORY(lcSubmission)
