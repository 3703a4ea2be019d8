#pragma once

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <core/PressedModifiers.h>

#include <functional>

// The chunks window's tree: it takes only its shortcut keys and leaves the
// rest to the window.
class chunksTree : public QTreeWidget
{
    Q_OBJECT
public:
    // Whether a key with its modifiers is one of the window's: the tree
    // takes those and no other.
    using Shortcuts = std::function<bool(int key, Qt::KeyboardModifiers modifiers)>;
    explicit chunksTree(Shortcuts shortcuts, QWidget *parent = nullptr);

    // Called on the release of one of the keys, with the modifiers it went
    // down with.
    std::function<void(int key, Qt::KeyboardModifiers modifiers)> onShortcut;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    const Shortcuts m_shortcuts;
    PressedModifiers m_pressedModifiers;
};

// A row of the chunks tree; sorts by what its column holds.
class chunksTreeItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override;
};
