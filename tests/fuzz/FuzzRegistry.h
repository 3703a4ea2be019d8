#pragma once

#include "FuzzTarget.h"

#include <QMap>
#include <QString>

namespace Fuzz {

// Every target linked into this executable, by name.
const QMap<QString, Function> &targets();

// Test paths for anything written, Qt's messages silenced (a fatal one
// still aborts). Called before the application object is made.
void prepareEnvironment();

} // namespace Fuzz
