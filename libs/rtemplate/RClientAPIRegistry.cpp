/*
 * Keeps a process-wide table of named functions and dispatches calls to them by name.
 */
#include "RClientAPIRegistry.h"

#include <QMap>

namespace RTemplateEngine {

namespace {
QMap<QString, RClientAPIFunction> &functions()
{
    // A function-local static is built on first use, so registrations made from other static
    // initialisers find it ready.
    static QMap<QString, RClientAPIFunction> map;
    return map;
}
} // namespace

void RClientAPIRegistry::registerFunction(const QString &name, const RClientAPIFunction &function)
{
    // Empty functions are ignored, so every stored entry is callable.
    if (function)
        functions().insert(name, function);
}

void RClientAPIRegistry::unregisterFunction(const QString &name)
{
    functions().remove(name);
}

bool RClientAPIRegistry::hasFunction(const QString &name)
{
    return functions().contains(name);
}

QStringList RClientAPIRegistry::functionNames()
{
    return functions().keys();
}

QVariant RClientAPIRegistry::call(const QString &name, const QVariantList &arguments, QString &error)
{
    const RClientAPIFunction function = functions().value(name);
    // An unknown name yields an invalid QVariant with error set.
    if (!function) {
        error = QStringLiteral("RClientAPI has no function %1").arg(name);
        return QVariant();
    }
    return function(arguments, error);
}

} // namespace RTemplateEngine
