/*
 * Shows an animation in a label. At construction it loads frameCount pixmaps, and a 75 ms timer
 * then asks the condition on each tick. While the condition holds, the frame advances and wraps
 * from 23 back to 0. When the condition fails, the label snaps back once to frame 0 and then stays
 * untouched.
 */
#include "dispatcherActivityWidget.h"

#include "WidgetsEnvironment.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

dispatcherActivityWidget::dispatcherActivityWidget(QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this)), m_timer(new QTimer(this))
{
    // Frame numbers are zero-padded to two digits, so frame 3 loads "con03.png".
    for (int frame = 1; frame <= frameCount; ++frame)
        m_frames.append(WidgetsEnvironment::loadPixmap(
            QStringLiteral("Dispatcher/"),
            QStringLiteral("dispatcher/con%1.png").arg(frame, 2, 10, QLatin1Char('0'))));

    m_label->setObjectName(QStringLiteral("dispatcherFrame"));
    m_label->setPixmap(m_frames.first());
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);

    connect(m_timer, &QTimer::timeout, this, &dispatcherActivityWidget::updateFrame);
    m_timer->start(75);
}

void dispatcherActivityWidget::updateFrame()
{
    if (m_condition && m_condition()) {
        m_index = (m_index + 1) % frameCount;
    } else {
        // At rest the early return avoids setting and repainting the same pixmap on every tick.
        if (m_index == 0)
            return;
        m_index = 0;
    }
    m_label->setPixmap(m_frames.at(m_index));
    m_label->repaint();
}
