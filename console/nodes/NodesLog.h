#pragma once

#include <QLoggingCategory>

// The render node models, the nodes views and their actions ("rovane.nodes").
Q_DECLARE_LOGGING_CATEGORY(lcNodes)
