/*
 * Paints a flat fill over the whole viewport with the skin's background picture on top; the widget
 * is never allowed smaller than the picture.
 */
#include "Background.h"

#include "WidgetsEnvironment.h"

#include <QPainter>

Background::Background(QWidget *parent)
    : QWidget(parent)
    , m_picture(WidgetsEnvironment::loadPixmap(QStringLiteral("Misc/"),
                                               QStringLiteral("background.png")))
{
    setMinimumSize(m_picture.size());
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
}

QPoint Background::picturePosition(const QSize &area) const
{
    // Centred on each axis with room, else placed from the left or top edge: a 100-wide picture in
    // a 300-wide area goes at x = 100, and in an 80-wide area at x = 0.
    const int x = m_picture.width() < area.width() ? (area.width() - m_picture.width()) / 2 : 0;
    const int y = m_picture.height() < area.height() ? (area.height() - m_picture.height()) / 2 : 0;
    return QPoint(x, y);
}

void Background::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect viewport = painter.viewport();
    painter.fillRect(viewport, QColor(53, 53, 53));
    painter.drawPixmap(picturePosition(viewport.size()), m_picture);
}
