/*
 * Stores the title and repaints. Each paint elides it to the current width, setting the whole
 * title as tool tip only when eliding shortened it.
 */
#include "QHeaderLabel.h"

#include <QPainter>

QHeaderLabel::QHeaderLabel(QWidget *parent)
    : QWidget(parent)
{
}

void QHeaderLabel::setText(const QString &text)
{
    m_text = text;
    update();
}

void QHeaderLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = rect();
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, area.width());
    setToolTip(shown != m_text ? m_text : QString());
    painter.setFont(font());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
}
