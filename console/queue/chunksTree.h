#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QTreeView>

#include <core/PressedModifiers.h>

#include <functional>

// The chunks window's tree: it takes only its shortcut keys and leaves the
// rest to the window. Its rows are of one height, so that a list of
// hundreds of thousands of chunks is laid out and scrolled without
// measuring each row.
class chunksTree : public QTreeView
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

    // Every row in sight selected as one range of rows (with one range per
    // open row's records), instead of row by row.
    void selectAll() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    const Shortcuts m_shortcuts;
    PressedModifiers m_pressedModifiers;
    // The rows opened to show their records.
    QList<QPersistentModelIndex> m_open;
};
