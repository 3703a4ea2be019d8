// The skins: built-in style sheets first, then the user's own files.
#include "Console.h"

#include <QApplication>
#include <QFile>

namespace {
QString readResource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}
} // namespace

void Console::loadSkins()
{
    // The skin records come with the style subsystem; until then the
    // console uses the shared sheet alone.
}

void Console::applyStyleSheet()
{
    qApp->setStyleSheet(readResource(QStringLiteral(":/Styles/shared.qss")));
}

void Console::saveUserSkins()
{
    // Nothing to write without skin records.
}
