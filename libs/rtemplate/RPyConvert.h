#pragma once

#include "RPython.h"

#include <QVariant>

namespace RTemplateEngine {

// Plain values between Qt and Python: None, bool, numbers, texts (UTF-8),
// bytes, lists and dictionaries. Needs the Python lock.
PyObject *variantToPy(const QVariant &value);
// Objects with an _export() method are converted through it; anything else
// unknown becomes its str() text. Leaves no Python error set.
QVariant pyToVariant(PyObject *object);

} // namespace RTemplateEngine
