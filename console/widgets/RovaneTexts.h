#pragma once

#include <QString>

// Texts the whole console shares.
namespace RovaneTexts {

// The release string and the title of every message and input box.
inline QString release() { return QStringLiteral("8.6.11"); }
inline QString title() { return QStringLiteral("Rovane 8.6.11"); }

} // namespace RovaneTexts
