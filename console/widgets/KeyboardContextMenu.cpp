#include "KeyboardContextMenu.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>

KeyboardContextMenu::KeyboardContextMenu(QAbstractItemView *view, Opener open)
    : QObject(view), m_view(view), m_open(std::move(open))
{
    view->installEventFilter(this);
}

QPoint KeyboardContextMenu::menuPosition(const QAbstractItemView *view)
{
    const QModelIndex current = view->currentIndex();
    QRect row = current.isValid() ? view->visualRect(current) : QRect();
    row = row.intersected(view->viewport()->rect());
    if (row.isEmpty())
        return view->viewport()->mapToGlobal(QPoint(0, 0));
    return view->viewport()->mapToGlobal(QPoint(row.left() + row.height(), row.bottom()));
}

bool KeyboardContextMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view)
        return false;
    if (event->type() == QEvent::ContextMenu) {
        // A right click opens the menu on its press; only the keyboard's
        // request is taken here.
        if (static_cast<QContextMenuEvent *>(event)->reason() != QContextMenuEvent::Keyboard)
            return false;
        open();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        // The window system turns the Menu key into a context menu request
        // of its own, which opens the menu; its key press then opens nothing.
        if (key->key() == Qt::Key_Menu)
            return true;
        if (key->key() != Qt::Key_F10 || modifiers != Qt::ShiftModifier)
            return false;
        open();
        return true;
    }
    return false;
}

void KeyboardContextMenu::open()
{
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid()) {
        m_view->scrollTo(current);
        QItemSelectionModel *selection = m_view->selectionModel();
        if (selection && !selection->isSelected(current))
            selection->select(current, QItemSelectionModel::ClearAndSelect
                                           | QItemSelectionModel::Rows);
    }
    m_open(menuPosition(m_view));
}
