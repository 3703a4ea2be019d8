/*
 * Holds back the laying out of rows while the view is hidden or has never laid them out,
 * scheduling a delayed layout instead, and notes the first real layout.
 */
#include "DeferredLayoutTreeView.h"

#include <QEvent>
#include <QLayout>
#include <QScopedValueRollback>

void DeferredLayoutTreeView::doItemsLayout()
{
    if (m_deferLayout) {
        scheduleDelayedItemsLayout();
        return;
    }
    const bool first = !m_rowsLaidOut;
    m_rowsLaidOut = true;
    QTreeView::doItemsLayout();
    // After the first real layout the parent's layout is invalidated so it is computed again now
    // that rows exist.
    if (first && parentWidget() && parentWidget()->layout())
        parentWidget()->layout()->invalidate();
}

bool DeferredLayoutTreeView::event(QEvent *event)
{
    const bool defer = (event->type() == QEvent::StyleChange && !isVisible())
                       || (event->type() == QEvent::Show && !m_rowsLaidOut);
    // Deferral only adds to an outer one, and the rollback restores the old flag when the event
    // ends.
    const QScopedValueRollback<bool> rollback(m_deferLayout, m_deferLayout || defer);
    return QTreeView::event(event);
}

void DeferredLayoutTreeView::updateGeometries()
{
    // Asked for as the view is polished, resized and shown.
    const QScopedValueRollback<bool> rollback(m_deferLayout, m_deferLayout || !m_rowsLaidOut);
    QTreeView::updateGeometries();
}
