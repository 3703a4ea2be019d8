#pragma once

#include <QString>

// Process-wide services of the framework layer: start-up and shutdown, named
// context pointers handed over by the programs, host and path queries.
namespace RFramework {

// Called once, first; remembers the program's path for GetModuleBasePath().
bool InitializeLibrary(const QString &programPath);
// Called last; forgets every context pointer.
void ShutdownLibrary();
bool IsLibraryInitialized();

// Keeps a pointer under a name for the life of the process (or until
// ShutdownLibrary); the template engine hands it to its Python modules.
void SetLibraryContext(const QString &name, void *pointer);
void *GetLibraryContext(const QString &name);

// The local host name.
void GetHostName(QString &hostName);
// The program's folder, without a trailing separator.
QString GetModuleBasePath();

} // namespace RFramework
