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
    explicit chunksTree(QWidget *parent = nullptr);

    // Called on the release of Ctrl+R, Ctrl+C, Ctrl+L or Ctrl+E with the key.
    std::function<void(int key)> onShortcut;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    PressedModifiers m_pressedModifiers;
};

// A row of the chunks tree; sorts by what its column holds.
class chunksTreeItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override;
};
