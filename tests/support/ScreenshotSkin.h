#pragma once

// For the picture programs that link the console's widgets: the console's
// style and one of its built-in skins, as the console shows them.

#include <QRovaneStyle.h>
#include <SkinStore.h>
#include <skin.h>

#include <QApplication>
#include <QList>
#include <QPalette>
#include <QTemporaryDir>

namespace Screenshot {

// Applies the skin named `name` (the first one when none has that name) and
// gives it; the skins loaded, owned by `app`, go to `loaded` when asked.
inline skin *applySkin(QApplication &app, const QString &name, QList<skin *> *loaded = nullptr)
{
    QApplication::setStyle(new QRovaneStyle);
    // As the console's start-up: disabled texts without the style's etching.
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::Disabled, QPalette::Light, QBrush(QColor(0, 0, 0, 0)));
    QApplication::setPalette(palette);
    // No user skins: only the built-in ones.
    QTemporaryDir emptySkins;
    const QList<skin *> skins = SkinStore::loadSkins(emptySkins.path(), &app);
    skin *current = SkinStore::chooseCurrent(skins, name);
    SkinStore::applyStyleSheet(current);
    if (loaded)
        *loaded = skins;
    return current;
}

} // namespace Screenshot
