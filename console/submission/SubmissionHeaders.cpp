/*
 * Draws two header sections in the skin's look and lets the user drag the border between them. The
 * hidden QHeaderView lends its style to paintEvent(). Mouse moves track a hover band around the
 * border; a press there starts a drag with the mouse grabbed, and the release ends it and emits
 * leftResized(). The override cursor is pushed at most once and popped by restoreCursor(), which
 * the destructor also calls.
 */
#include "SubmissionHeaders.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

SubmissionHeaders::SubmissionHeaders(QWidget *parent)
    : QWidget(parent), m_sectionLook(new QHeaderView(Qt::Horizontal, this))
{
    setMouseTracking(true);
    // Never shown: the sections are drawn as the skin draws a header view's.
    m_sectionLook->hide();
}

SubmissionHeaders::~SubmissionHeaders()
{
    // Otherwise a widget destroyed while hovering would leave the split cursor on the
    // application's override stack.
    restoreCursor();
}

void SubmissionHeaders::setOffset(int offset)
{
    if (offset == m_offset)
        return;
    m_offset = offset;
    update();
}

void SubmissionHeaders::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    // The Property section starts at -m_offset so it scrolls off to the left with the sheet; the
    // Value section's width is clamped at 0 when the border lies past the right edge.
    const struct
    {
        QString text;
        QRect rect;
        QStyleOptionHeader::SectionPosition position;
    } sections[] = {{tr("Property"), QRect(-m_offset, 0, m_leftWidth, height()), QStyleOptionHeader::Beginning},
                    {tr("Value"), QRect(dividerX(), 0, qMax(width() - dividerX(), 0), height()),
                     QStyleOptionHeader::End}};
    for (const auto &section : sections) {
        QStyleOptionHeader option;
        option.initFrom(this);
        option.orientation = Qt::Horizontal;
        option.state = QStyle::State_Raised | QStyle::State_Horizontal;
        if (isEnabled())
            option.state |= QStyle::State_Enabled;
        option.rect = section.rect;
        option.text = section.text;
        option.position = section.position;
        m_sectionLook->style()->drawControl(QStyle::CE_Header, &option, &painter, m_sectionLook);
    }
}

void SubmissionHeaders::mouseMoveEvent(QMouseEvent *event)
{
    // In the sheet's coordinates, which scroll sideways under the header.
    const int x = event->pos().x() + m_offset;
    if (m_dragging) {
        // Moves within 100 pixels of either end of the sheet are ignored, so the border stops
        // short of both sides; e.g. with width 400 and offset 0 it stays in [100, 300).
        if (x >= 100 && x < width() + m_offset - 100) {
            m_leftWidth = qMax(20, x);
            update();
        }
        return;
    }
    // A band of 3 pixels on either side of the border counts as being on it.
    if (qAbs(x - m_leftWidth) <= 3) {
        if (!m_cursorOverridden) {
            QApplication::setOverrideCursor(QCursor(Qt::SplitHCursor));
            m_cursorOverridden = true;
        }
        m_hovering = true;
    } else {
        restoreCursor();
        m_hovering = false;
    }
}

void SubmissionHeaders::mousePressEvent(QMouseEvent *event)
{
    if (!m_hovering)
        return;
    m_dragging = true;
    m_pressPosition = event->pos();
    // Grabbing keeps move and release events coming even when the pointer leaves the widget
    // mid-drag.
    grabMouse();
}

void SubmissionHeaders::mouseReleaseEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    if (!m_dragging)
        return;
    m_dragging = false;
    releaseMouse();
    emit leftResized(m_leftWidth - 40);
}

void SubmissionHeaders::leaveEvent(QEvent *event)
{
    Q_UNUSED(event)
    restoreCursor();
    m_hovering = false;
}

void SubmissionHeaders::restoreCursor()
{
    if (m_cursorOverridden) {
        QApplication::restoreOverrideCursor();
        m_cursorOverridden = false;
    }
}
