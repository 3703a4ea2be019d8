#pragma once

#include <QLoggingCategory>

// The dispatcher link, the nodes' usage datagrams and the console's own
// menus ("rovane.link").
Q_DECLARE_LOGGING_CATEGORY(lcLink)
