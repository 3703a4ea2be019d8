#include "QSkinnedDialogHeader.h"

#include <QMouseEvent>

QSkinnedDialogHeader::QSkinnedDialogHeader(QWidget *parent)
    : QLabel(parent)
{
}

void QSkinnedDialogHeader::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !window()->isMaximized()) {
        m_dragging = true;
        // Kept from the press: each move places the dialog from the pointer,
        // so a move the window system confirms late does not leave it behind.
        m_grip = event->globalPos() - window()->pos();
    }
}

void QSkinnedDialogHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
}

void QSkinnedDialogHeader::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    window()->move(event->globalPos() - m_grip);
}
