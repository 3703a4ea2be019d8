#pragma once

#include "RPython.h"

// Built-in modules of the engine, registered before the interpreter starts.
namespace RTemplateEngine {
PyObject *initNativeTemplateModule();   // _rtemplate
PyObject *initNativeClientModule();     // _rclient
PyObject *initTemplateApiModule();      // RTemplateAPI
PyObject *initClientApiModule();        // RClientAPI
} // namespace RTemplateEngine
