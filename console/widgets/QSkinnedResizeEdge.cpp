/*
 * Lets a thin edge widget resize another window by dragging. A left press, accepted only when
 * canResize() allows it at that moment, records the cursor position and the window's geometry.
 * Each later move sets a new geometry from those, and the left release ends the drag.
 */
#include "QSkinnedResizeEdge.h"

#include "FrameResize.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

QSkinnedResizeEdge::QSkinnedResizeEdge(QWidget *window, int position, QWidget *parent)
    : QWidget(parent), m_window(window), m_position(position)
{}

void QSkinnedResizeEdge::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && canResize()) {
        m_dragging = true;
        m_pressPos = event->globalPos();
        m_startGeometry = m_window->geometry();
    }
}

void QSkinnedResizeEdge::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void QSkinnedResizeEdge::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // The whole offset since the press is applied to the geometry taken at the press. Each move
    // therefore replaces the last result instead of adding to it.
    m_window->setGeometry(frameResized(m_startGeometry, m_position, event->globalPos() - m_pressPos,
                                       m_window->minimumSize(), m_window->maximumSize()));
}

void QSkinnedResizeEdge::paintEvent(QPaintEvent *)
{
    // Let the style sheet paint a background on this plain widget.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
