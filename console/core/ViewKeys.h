#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

// A view's keyboard shortcut: the key with the modifiers it goes down with,
// the command (action key) it runs, and the view's rules for running it
// from the key and from its menu entry. One table per view feeds its key
// handler, its menu's rules and the hints its menu entries show, so that
// they cannot disagree unless a row says so.
struct ViewKey
{
    int key;
    Qt::KeyboardModifiers modifiers;
    const char *command;
    int keyRule = 0;
    int menuRule = 0;
};

namespace ViewKeys {

// The views' shortcuts are Ctrl+key or a key alone; a key held with any
// other modifiers counts as alone.
inline Qt::KeyboardModifiers shortcutModifiers(Qt::KeyboardModifiers modifiers)
{
    return modifiers == Qt::ControlModifier ? modifiers : Qt::NoModifier;
}

// The first row bound to the key with these modifiers: where a table binds
// a key twice, the first row runs and the later one is a hint only.
inline const ViewKey *find(const QList<ViewKey> &table, int key, Qt::KeyboardModifiers modifiers)
{
    for (const ViewKey &row : table)
        if (row.key == key && row.modifiers == shortcutModifiers(modifiers))
            return &row;
    return nullptr;
}

// The hint of a row as the menus write it ("CTRL+P", "DEL").
inline QString hint(const ViewKey &row)
{
    return QKeySequence(int(row.modifiers) | row.key).toString(QKeySequence::PortableText).toUpper();
}

// The first row of the command.
inline const ViewKey *row(const QList<ViewKey> &table, const QString &command)
{
    for (const ViewKey &row : table)
        if (command == QLatin1String(row.command))
            return &row;
    return nullptr;
}

// A menu entry's text: the text, then a tab and the hint of the command's
// key when the table has one.
inline QString label(const QList<ViewKey> &table, const QString &text, const QString &command)
{
    const ViewKey *bound = row(table, command);
    return bound ? text + QLatin1Char('\t') + hint(*bound) : text;
}

} // namespace ViewKeys
