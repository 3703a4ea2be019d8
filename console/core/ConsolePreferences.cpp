#include "ConsolePreferences.h"

namespace {
// One colour per series, each unlike every other series of its graph
// (connections 0-10, bandwidth 11-20, bytes 21-30), so that the curves and
// their legend entries tell apart at a glance.
const QRgb kDefaultColors[consolePreferences::ColorCount] = {
    // Connections: clients, controls, notificators, web sessions, http, https,
    // then occupied, paused, idle, unavailable and registered nodes.
    0x008080, 0x006400, 0x000080, 0x8c5014, 0x00aaff, 0x808000,
    0xff0000, 0xffd200, 0x00ff00, 0xa0a0a4, 0x7850c8,
    // Bandwidth: total in and out, controls, clients, notificators, web.
    0x0000ff, 0xa0a0a4, 0x006400, 0xff0000, 0x800000, 0x808000, 0x00aaff, 0xffd200,
    0xff00ff, 0x00ff00,
    // Bytes: clients in, control in and out, clients out, notificators, web,
    // total.
    0x800000, 0x006400, 0xff0000, 0x808000, 0x000080, 0xffd200, 0xa0a0a4, 0x00ff00,
    0x00aaff, 0xff00ff};
} // namespace

consolePreferences::consolePreferences() : QObject(nullptr) {}

QColor consolePreferences::defaultColor(int index)
{
    if (index < 0 || index >= ColorCount)
        return QColor();
    return QColor(kDefaultColors[index]);
}

void consolePreferences::resetColors()
{
    for (int i = 0; i < ColorCount; ++i)
        colors[i] = defaultColor(i);
    emit colorsChanged();
}

void consolePreferences::setColor(int index, const QColor &color)
{
    if (index < 0 || index >= ColorCount)
        return;
    colors[index] = color;
    emit colorsChanged();
}

QString consolePreferences::defaultHelpLink()
{
    return QStringLiteral("https://www.halvardforge.com/wiki850");
}
