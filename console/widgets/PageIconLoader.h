#pragma once

#include "IconLoader.h"

#include <QIcon>
#include <QString>

#include <functional>

// Loads a preferences page icon by its file name within the dialog's skin
// group; whoever opens the dialog decides where pictures come from. An
// unset loader leaves the pages without icons.
using PageIconLoader = std::function<QIcon(const QString &name)>;

// The 48 by 48 page icons of a skin group ("LocalPrefs/", "ClientPrefs/",
// "DispPrefs/"), from the built-in pictures or the skin's own files.
inline PageIconLoader pageIconsOf(bool useResources, const QString &group)
{
    return [useResources, group](const QString &name) {
        QIcon icon;
        IconLoader::loadIcon(useResources, icon, group, name, QSize(48, 48));
        return icon;
    };
}
