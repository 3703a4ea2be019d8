#include "chunksTree.h"

#include <QKeyEvent>

chunksTree::chunksTree(Shortcuts shortcuts, QWidget *parent)
    : QTreeWidget(parent), m_shortcuts(std::move(shortcuts))
{}

void chunksTree::keyPressEvent(QKeyEvent *event)
{
    m_pressedModifiers.pressed(event);
    // A shortcut of the list is taken here and acted on when it is let go,
    // alone: the list's own meaning of the key (Ctrl+C copies the cell)
    // stays out. The arrows and the other keys the list knows move in it.
    if (m_shortcuts(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void chunksTree::keyReleaseEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = m_pressedModifiers.released(event);
    if (!m_shortcuts(event->key(), modifiers)) {
        event->ignore();
        return;
    }
    event->accept();
    if (onShortcut)
        onShortcut(event->key(), modifiers);
}

bool chunksTreeItem::operator<(const QTreeWidgetItem &other) const
{
    const QTreeWidget *tree = treeWidget();
    const int column = tree ? tree->sortColumn() : 0;
    switch (column) {
    case 0:
    case 4:
        return text(column).toInt() < other.text(column).toInt();
    case 1:
    case 2:
        return data(column, Qt::UserRole).toDouble() < other.data(column, Qt::UserRole).toDouble();
    case 5:
    case 6:
    case 7:
        return data(column, Qt::UserRole).toLongLong()
               < other.data(column, Qt::UserRole).toLongLong();
    default:
        return text(column) < other.text(column);
    }
}
