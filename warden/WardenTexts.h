#pragma once

#include <QString>

// Titles the warden's windows share.
namespace WardenTexts {

// The title of the scan's questions and warnings.
inline QString wardenTitle() { return QStringLiteral("Rovane warden"); }

} // namespace WardenTexts
