#pragma once

#include "BenchReport.h"

#include <QObject>
#include <QTimer>

// The longest time between two turns of the event loop: a zero-interval
// timer fires once per turn, so the widest gap between its firings is the
// longest turn.
class TurnWatch : public QObject
{
public:
    TurnWatch()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = benchNow();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_longest = 0;
        m_last = benchNow();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longest() const { return m_longest; }

private:
    QTimer m_timer;
    double m_last = 0;
    double m_longest = 0;
};
