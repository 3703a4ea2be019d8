#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace RTemplateEngine {

// Functions of the Python module RClientAPI that the program supplies (the
// console plugs in its farm lookups and requests here). A registered
// function is called from Python as RClientAPI.<name>(arguments...) with the
// arguments and the result as plain values: None, bool, numbers, texts,
// bytes, lists and dictionaries. Setting `error` raises RuntimeError with it.
typedef std::function<QVariant(const QVariantList &arguments, QString &error)> RClientAPIFunction;

class RClientAPIRegistry
{
public:
    // Replaces a function of the same name.
    static void registerFunction(const QString &name, const RClientAPIFunction &function);
    static void unregisterFunction(const QString &name);
    static bool hasFunction(const QString &name);
    static QStringList functionNames();
    static QVariant call(const QString &name, const QVariantList &arguments, QString &error);
};

} // namespace RTemplateEngine
