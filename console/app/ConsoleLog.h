#pragma once

#include <QLoggingCategory>

// The console's own menus and toolbar ("rovane.console").
Q_DECLARE_LOGGING_CATEGORY(lcConsole)
