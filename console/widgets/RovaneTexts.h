#pragma once

#include <RovaneRelease.h>

#include <QString>

// Texts the whole console shares.
namespace RovaneTexts {

// The release string and the title of every message and input box.
inline QString release() { return QStringLiteral(ROVANE_RELEASE); }
inline QString title() { return QStringLiteral(ROVANE_TITLE); }

} // namespace RovaneTexts
