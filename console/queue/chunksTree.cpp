#include "chunksTree.h"

#include <QKeyEvent>

namespace {

bool isShortcut(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers != Qt::ControlModifier)
        return false;
    return key == Qt::Key_R || key == Qt::Key_C || key == Qt::Key_L || key == Qt::Key_E;
}

} // namespace

chunksTree::chunksTree(QWidget *parent) : QTreeWidget(parent) {}

void chunksTree::keyPressEvent(QKeyEvent *event)
{
    m_pressedModifiers.pressed(event);
    event->setAccepted(isShortcut(event->key(), event->modifiers()));
}

void chunksTree::keyReleaseEvent(QKeyEvent *event)
{
    if (!isShortcut(event->key(), m_pressedModifiers.released(event))) {
        event->ignore();
        return;
    }
    event->accept();
    if (onShortcut)
        onShortcut(event->key());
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
