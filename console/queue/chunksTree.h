#pragma once

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <core/PressedModifiers.h>
#include <core/ViewKeys.h>

#include <functional>

// The chunks window's tree: it takes only its shortcut keys and leaves the
// rest to the window.
class chunksTree : public QTreeWidget
{
    Q_OBJECT
public:
    // The window's keys: the tree takes them and no other.
    explicit chunksTree(const QList<ViewKey> &keys, QWidget *parent = nullptr);

    // Called on the release of one of the keys with its row of the table.
    std::function<void(const ViewKey &bound)> onShortcut;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    const QList<ViewKey> m_keys;
    PressedModifiers m_pressedModifiers;
};

// A row of the chunks tree; sorts by what its column holds.
class chunksTreeItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override;
};
