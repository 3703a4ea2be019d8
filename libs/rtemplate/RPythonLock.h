#pragma once

namespace RTemplateEngine {

// Holds the Python lock for its lifetime: taken in the constructor, given
// back exactly once in the destructor, also when an exception unwinds.
class RPythonLock
{
public:
    RPythonLock();
    ~RPythonLock();
    RPythonLock(const RPythonLock &) = delete;
    RPythonLock &operator=(const RPythonLock &) = delete;
};

} // namespace RTemplateEngine
