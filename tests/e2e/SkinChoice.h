#pragma once

#include <QString>

class Console;

namespace SkinChoice {

// Chooses a skin in Preferences and confirms it with OK, as a user does;
// empty when done, else what went wrong.
QString choose(Console *console, const QString &skinName);

} // namespace SkinChoice
