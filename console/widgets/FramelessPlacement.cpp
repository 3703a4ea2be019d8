/*
 * Records a shown window's position and, once its native window is exposed, moves the widget back
 * there if Qt reports another place; placed() must be called after showing, and the filter then
 * does the rest.
 */
#include "FramelessPlacement.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

FramelessPlacement::FramelessPlacement(QWidget *window) : QObject(window), m_window(window)
{}

void FramelessPlacement::placed()
{
    QWindow *handle = m_window->isWindow() ? m_window->windowHandle() : nullptr;
    if (!handle || !m_window->isVisible())
        return;
    // A dock floated again gets a new native window.
    if (handle != m_handle) {
        if (m_handle)
            m_handle->removeEventFilter(this);
        m_handle = handle;
        handle->installEventFilter(this);
    }
    m_placed = m_window->pos();
    // An already exposed window gets no expose to wait for, so it is not placed again.
    m_pending = !handle->isExposed();
}

bool FramelessPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_handle && event->type() == QEvent::Expose && m_pending && m_handle->isExposed()) {
        m_pending = false;
        if (m_window->isWindow() && m_window->pos() != m_placed)
            m_window->move(m_placed);
    }
    // Events are only watched, never consumed.
    return false;
}
