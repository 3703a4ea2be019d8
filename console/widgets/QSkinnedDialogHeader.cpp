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
        m_lastPos = event->globalPos();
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
    QWidget *dialog = window();
    dialog->move(dialog->pos() + (event->globalPos() - m_lastPos));
    m_lastPos = event->globalPos();
}
