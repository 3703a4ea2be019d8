#pragma once

namespace RTemplateEngine {

// Registers the RClientAPI functions that go through the console's
// ConsoleContext record (found under the library context name "Console").
void registerConsoleFunctions();

} // namespace RTemplateEngine
