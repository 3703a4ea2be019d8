#pragma once

#include <QLoggingCategory>

// The template engine and its embedded interpreter ("rovane.templates").
Q_DECLARE_LOGGING_CATEGORY(lcTemplates)
