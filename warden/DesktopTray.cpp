/*
 * Asks Qt whether a system tray exists, anew on every call.
 */
#include "DesktopTray.h"

#include <QSystemTrayIcon>

DesktopTray::~DesktopTray() = default;

bool SystemDesktopTray::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}
