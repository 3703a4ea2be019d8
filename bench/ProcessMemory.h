#pragma once

#include <QtGlobal>

namespace ProcessMemory {

// Resident set size of this process in bytes (0 when it cannot be read).
qint64 residentBytes();
// Hands freed heap pages back to the system, so that a later reading of
// the resident size starts from what is really in use.
void trimHeap();
// The resident size once pending events ran and freed pages are handed
// back.
qint64 settledResidentBytes();

} // namespace ProcessMemory
