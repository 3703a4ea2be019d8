/*
 * Keeps the framework's process-wide state in one function-local static, made up of an initialized
 * flag, the program path and a table of named pointers. Every free function here reads or writes
 * that one object.
 */
#include "RFramework.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QHostInfo>

namespace RFramework {
namespace {
struct LibraryState
{
    bool initialized = false;
    QString programPath;
    QHash<QString, void *> contexts;
};

LibraryState &state()
{
    // The object is built on first use, so any call order works, ShutdownLibrary first included.
    static LibraryState s;
    return s;
}
} // namespace

bool InitializeLibrary(const QString &programPath)
{
    state().initialized = true;
    state().programPath = programPath;
    return true;
}

void ShutdownLibrary()
{
    state().contexts.clear();
    state().initialized = false;
}

bool IsLibraryInitialized()
{
    return state().initialized;
}

void SetLibraryContext(const QString &name, void *pointer)
{
    // insert replaces an earlier pointer of the same name; the table never deletes what it holds.
    state().contexts.insert(name, pointer);
}

void *GetLibraryContext(const QString &name)
{
    // An unknown name gives nullptr.
    return state().contexts.value(name, nullptr);
}

void GetHostName(QString &hostName)
{
    hostName = QHostInfo::localHostName();
}

QString GetModuleBasePath()
{
    QString path;
    // A running QCoreApplication wins over the remembered program path, which wins over the
    // current folder.
    if (QCoreApplication::instance())
        path = QCoreApplication::applicationDirPath();
    else if (!state().programPath.isEmpty())
        path = QFileInfo(state().programPath).absolutePath();
    else
        path = QDir::currentPath();
    // Stops at one character so the root survives: "/opt/app/" becomes "/opt/app", while "/" stays
    // "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace RFramework
