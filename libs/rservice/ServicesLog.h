#pragma once

#include <QLoggingCategory>

// The service layer and the programs it runs: systemctl, the remote shell,
// Samba's programs ("rovane.services").
Q_DECLARE_LOGGING_CATEGORY(lcServices)
