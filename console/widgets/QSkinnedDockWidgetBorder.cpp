/*
 * A resize edge of a dock. Its cursor and canResize both need the dock to be floating and the edge
 * to be resizable; the constructor sets the cursor from the dock's current state.
 */
#include "QSkinnedDockWidgetBorder.h"

#include "FrameResize.h"

#include <QDockWidget>

QSkinnedDockWidgetBorder::QSkinnedDockWidgetBorder(QDockWidget *dock, int position, bool resizable,
                                                   QWidget *parent)
    : QSkinnedResizeEdge(dock, position, parent), m_resizable(resizable), m_dock(dock)
{
    refreshCursor(dock->isFloating());
}

void QSkinnedDockWidgetBorder::refreshCursor(bool floating)
{
    setCursor((m_resizable && floating) ? frameCursor(position()) : Qt::ArrowCursor);
}

bool QSkinnedDockWidgetBorder::canResize() const
{
    return m_dock->isFloating() && m_resizable;
}
