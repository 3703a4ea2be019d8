#pragma once

#include <QHash>
#include <QLoggingCategory>
#include <QString>

namespace ActionKeys {

// A key no table holds: a debug build stops at it, a release build leaves
// a warning in the view's category.
inline void unknown(const QLoggingCategory &(*category)(), const char *view, const QString &key)
{
    qCWarning(category, "%s: no handler for the action key \"%s\"", view, qUtf8Printable(key));
    Q_ASSERT_X(false, view, "an action key without a handler");
}

// A view's handler of an action key, found in the view's one table of them.
// Every key its menus, keys and mappers send is in that table; a key that
// is not is a slip in the code that sent it: a debug build stops at it, a
// release build leaves a warning in the view's category and does nothing.
template <typename Handler>
const Handler *find(const QHash<QString, Handler> &table, const QString &key,
                    const QLoggingCategory &(*category)(), const char *view)
{
    const auto found = table.constFind(key);
    if (found != table.constEnd())
        return &found.value();
    unknown(category, view, key);
    return nullptr;
}

} // namespace ActionKeys
