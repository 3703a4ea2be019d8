/*
 * Mouse handling for a dock header. A left press while floating starts a drag that moves the dock
 * step by step with the pointer; events it does not use are ignored so they reach the widgets
 * beneath.
 */
#include "QSkinnedDockWidgetHeader.h"

#include "QSkinnedDockWidget.h"
#include "WidgetsEnvironment.h"

#include <QMenu>
#include <QMouseEvent>

QSkinnedDockWidgetHeader::QSkinnedDockWidgetHeader(QSkinnedDockWidget *dock, QWidget *parent)
    : QLabel(parent)
    , m_dock(dock)
{
}

void QSkinnedDockWidgetHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dock->isFloating()) {
        m_dragging = true;
        m_lastPos = event->globalPos();
        event->accept();
        return;
    }
    // A docked dock is dragged by the dock area itself.
    m_dragging = false;
    event->ignore();
}

void QSkinnedDockWidgetHeader::mouseReleaseEvent(QMouseEvent *event)
{
    // A right release while floating opens the views menu at the pointer; when docked, the release
    // is ignored.
    if (event->button() == Qt::LeftButton && m_dragging && m_dock->isFloating()) {
        m_dragging = false;
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton && m_dock->isFloating()) {
        QScopedPointer<QMenu> menu(WidgetsEnvironment::createViewsMenu());
        if (menu)
            menu->exec(event->globalPos());
        event->accept();
        return;
    }
    event->ignore();
}

void QSkinnedDockWidgetHeader::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Any double click cancels a drag and toggles floating, whether the dock is docked or not.
    m_dragging = false;
    m_dock->setFloating(!m_dock->isFloating());
    event->accept();
}

void QSkinnedDockWidgetHeader::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && m_dock->isFloating()) {
        // Moves by the change since the last event rather than from the press, then records the
        // new pointer position.
        m_dock->move(m_dock->pos() + (event->globalPos() - m_lastPos));
        m_lastPos = event->globalPos();
        event->accept();
        return;
    }
    event->ignore();
}
