#include "QSkinnedDockWidgetBorder.h"

#include "FrameResize.h"

#include <QDockWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

QSkinnedDockWidgetBorder::QSkinnedDockWidgetBorder(QDockWidget *dock, int position, bool resizable,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_position(position)
    , m_resizable(resizable)
    , m_dock(dock)
{
    refreshCursor(dock->isFloating());
}

void QSkinnedDockWidgetBorder::refreshCursor(bool floating)
{
    setCursor((m_resizable && floating) ? frameCursor(m_position) : Qt::ArrowCursor);
}

void QSkinnedDockWidgetBorder::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dock->isFloating() && m_resizable) {
        m_dragging = true;
        m_lastPos = event->globalPos();
    }
}

void QSkinnedDockWidgetBorder::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void QSkinnedDockWidgetBorder::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    if (resizeByFramePiece(m_dock, m_position, event->globalPos() - m_lastPos))
        m_lastPos = event->globalPos();
}

void QSkinnedDockWidgetBorder::paintEvent(QPaintEvent *)
{
    // Let the style sheet paint a background on this plain widget.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
