#include "chunksTree.h"

#include <QItemSelectionModel>
#include <QKeyEvent>

chunksTree::chunksTree(Shortcuts shortcuts, QWidget *parent)
    : QTreeView(parent), m_shortcuts(std::move(shortcuts))
{
    setUniformRowHeights(true);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) { m_open << index; });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { m_open.removeAll(QPersistentModelIndex(index)); });
}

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
    QTreeView::keyPressEvent(event);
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

void chunksTree::selectAll()
{
    QAbstractItemModel *rows = model();
    QItemSelectionModel *selection = selectionModel();
    if (!rows || !selection || selectionMode() == SingleSelection || selectionMode() == NoSelection
        || rows->rowCount() == 0)
        return;
    const int lastColumn = rows->columnCount() - 1;
    QItemSelection all(rows->index(0, 0), rows->index(rows->rowCount() - 1, lastColumn));
    m_open.removeAll(QPersistentModelIndex());
    for (const QPersistentModelIndex &open : qAsConst(m_open)) {
        const int children = rows->rowCount(open);
        if (children > 0 && isExpanded(open))
            all.append(QItemSelectionRange(rows->index(0, 0, open), rows->index(children - 1, lastColumn, open)));
    }
    selection->select(all, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}
