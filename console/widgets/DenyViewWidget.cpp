/*
 * Draws the lock picture of the skin's window set, never letting the widget become smaller than
 * it.
 */
#include "DenyViewWidget.h"

#include "WidgetsEnvironment.h"

#include <QPainter>

DenyViewWidget::DenyViewWidget(QWidget *parent) : QWidget(parent)
{
    m_picture = WidgetsEnvironment::loadPixmap(QStringLiteral("Wins/"), QStringLiteral("lock.png"));
    // A null picture has a zero size, so then no minimum is set.
    setMinimumSize(m_picture.size());
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
}

void DenyViewWidget::paintEvent(QPaintEvent *)
{
    // With no picture nothing is painted.
    if (m_picture.isNull())
        return;
    // Centred where there is room; from the top-left edge where there is not.
    const int x = m_picture.width() < width() ? (width() - m_picture.width()) / 2 : 0;
    const int y = m_picture.height() < height() ? (height() - m_picture.height()) / 2 : 0;
    QPainter painter(this);
    painter.drawPixmap(x, y, m_picture);
}
