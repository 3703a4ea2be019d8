/*
 * A left-button press starts a drag only when canResize allows it. Each move passes the global
 * offset since the last accepted point to resizeByFramePiece, and the release ends the drag.
 */
#include "QSkinnedBorderPiece.h"

#include "FrameResize.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

QSkinnedBorderPiece::QSkinnedBorderPiece(QWidget *window, int position, QWidget *parent)
    : QWidget(parent), m_window(window), m_position(position)
{}

void QSkinnedBorderPiece::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && canResize()) {
        m_dragging = true;
        m_lastPos = event->globalPos();
    }
}

void QSkinnedBorderPiece::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void QSkinnedBorderPiece::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // The last point advances only on a true return, so a refused move's offset carries into the
    // next one.
    if (resizeByFramePiece(m_window, m_position, event->globalPos() - m_lastPos))
        m_lastPos = event->globalPos();
}

void QSkinnedBorderPiece::paintEvent(QPaintEvent *)
{
    // Let the style sheet paint a background on this plain widget.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
