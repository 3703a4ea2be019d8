#include "QSkinnedDialogBorder.h"

#include "FrameResize.h"
#include "QSkinnedDialog.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

QSkinnedDialogBorder::QSkinnedDialogBorder(QSkinnedDialog *dialog, int position, bool resizable,
                                           QWidget *parent)
    : QWidget(parent)
    , m_position(position)
    , m_dialog(dialog)
{
    if (resizable)
        setCursor(frameCursor(position));
}

void QSkinnedDialogBorder::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dialog->isResizable()) {
        m_dragging = true;
        m_lastPos = event->globalPos();
    }
}

void QSkinnedDialogBorder::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void QSkinnedDialogBorder::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    if (resizeByFramePiece(m_dialog, m_position, event->globalPos() - m_lastPos))
        m_lastPos = event->globalPos();
}

void QSkinnedDialogBorder::paintEvent(QPaintEvent *)
{
    // Let the style sheet paint a background on this plain widget.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
