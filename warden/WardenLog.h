#pragma once

#include <QLoggingCategory>

// The warden: its window, the services it runs as processes and the
// programs it starts ("rovane.warden").
Q_DECLARE_LOGGING_CATEGORY(lcWarden)
