#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

// A view's keyboard shortcut: the key with the modifiers it goes down with,
// the command (action key) it runs, and the view's rules for running it
// from the key and from its menu entry. The table of them feeds the view's
// key handler, its menu's rules and the hints its menu entries show, so
// that they cannot disagree unless a row says so. A view whose rows also
// hold the command's rights and handler has that one table alone.
struct ViewKey
{
    int key;
    Qt::KeyboardModifiers modifiers;
    const char *command;
    int keyRule = 0;
    int menuRule = 0;
};

// What follows takes any table whose rows have a key, its modifiers and a
// command; a row with key 0 has no shortcut.
namespace ViewKeys {

// The views' shortcuts are Ctrl+key or a key alone; a key held with any
// other modifiers counts as alone.
inline Qt::KeyboardModifiers shortcutModifiers(Qt::KeyboardModifiers modifiers)
{
    return modifiers == Qt::ControlModifier ? modifiers : Qt::NoModifier;
}

// The first row bound to the key with these modifiers: where a table binds
// a key twice, the first row runs and the later one is a hint only.
template <typename Row>
const Row *find(const QList<Row> &table, int key, Qt::KeyboardModifiers modifiers)
{
    if (key == 0)
        return nullptr;
    for (const Row &row : table)
        if (row.key == key && row.modifiers == shortcutModifiers(modifiers))
            return &row;
    return nullptr;
}

// The hint of a row as the menus write it ("CTRL+P", "DEL").
template <typename Row>
QString hint(const Row &row)
{
    return QKeySequence(int(row.modifiers) | row.key).toString(QKeySequence::PortableText).toUpper();
}

// The first row of the command.
template <typename Row>
const Row *row(const QList<Row> &table, const QString &command)
{
    for (const Row &row : table)
        if (command == QLatin1String(row.command))
            return &row;
    return nullptr;
}

// A menu entry's text: the text, then a tab and the hint of the command's
// key when the table has one.
template <typename Row>
QString label(const QList<Row> &table, const QString &text, const QString &command)
{
    const Row *bound = row(table, command);
    return bound && bound->key != 0 ? text + QLatin1Char('\t') + hint(*bound) : text;
}

} // namespace ViewKeys
