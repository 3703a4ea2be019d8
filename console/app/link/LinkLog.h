#pragma once

#include <QLoggingCategory>

// The dispatcher link and the nodes' usage datagrams ("rovane.link").
Q_DECLARE_LOGGING_CATEGORY(lcLink)
