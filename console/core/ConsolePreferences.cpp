#include "ConsolePreferences.h"

namespace {
const Qt::GlobalColor kDefaultColors[consolePreferences::ColorCount] = {
    Qt::darkRed,    Qt::darkGreen,  Qt::darkBlue,   Qt::gray,       Qt::blue,      Qt::darkYellow,
    Qt::red,        Qt::yellow,     Qt::green,      Qt::gray,       Qt::darkRed,   Qt::blue,
    Qt::gray,       Qt::darkGreen,  Qt::red,        Qt::darkRed,    Qt::darkYellow, Qt::darkBlue,
    Qt::yellow,     Qt::gray,       Qt::green,      Qt::darkRed,    Qt::darkGreen, Qt::red,
    Qt::darkYellow, Qt::darkBlue,   Qt::yellow,     Qt::gray,       Qt::green,     Qt::blue,
    Qt::gray};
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
