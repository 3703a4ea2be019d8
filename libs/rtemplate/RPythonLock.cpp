/*
 * Ties the Python lock to the object's lifetime through the runtime's acquire() and release().
 */
#include "RPythonLock.h"

#include "RPythonRuntime.h"

namespace RTemplateEngine {

RPythonLock::RPythonLock()
{
    RPythonRuntime::acquire();
}

RPythonLock::~RPythonLock()
{
    RPythonRuntime::release();
}

} // namespace RTemplateEngine
