#pragma once

#include <QLoggingCategory>

// The remote log browsers and the service status of render nodes
// ("rovane.remote").
Q_DECLARE_LOGGING_CATEGORY(lcRemote)
