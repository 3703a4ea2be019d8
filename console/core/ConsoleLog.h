#pragma once

#include <QLoggingCategory>

// The console's own window and start-up: its menus and toolbar, its
// preferences, its templates folder, and the widgets its views share
// ("rovane.console").
Q_DECLARE_LOGGING_CATEGORY(lcConsole)
