#pragma once

#include <QIcon>
#include <QString>

#include <functional>

// Loads a preferences page icon by its file name within the dialog's skin
// group; whoever opens the dialog decides where pictures come from. An
// unset loader leaves the pages without icons.
using PageIconLoader = std::function<QIcon(const QString &name)>;
