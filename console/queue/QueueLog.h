#pragma once

#include <QLoggingCategory>

// The queue views, their actions and windows ("rovane.queue").
Q_DECLARE_LOGGING_CATEGORY(lcQueue)
