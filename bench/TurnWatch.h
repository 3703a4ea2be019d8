#pragma once

#include "BenchReport.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

#include <time.h>

// Processor time of the calling thread, in seconds: beside a turn's wall
// time it tells our own work from the waits of a loaded machine.
inline double threadProcessorNow()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The longest turn of the event loop: from the first event a turn delivers
// until the loop is done with it (awake) or asks the system for more. It
// watches without adding work to each turn: a timer firing once per turn
// would keep the loop from ever waiting and cost every turn its own
// dispatch, which a lockstep exchange of thousands of messages pays
// thousands of times. A nested loop (a modal box) ends the turn it runs in,
// as it serves the window from then on. Loops that never wait (QTest's
// qWait) are not seen turn by turn: waits under watch block instead.
class TurnWatch : public QObject
{
public:
    TurnWatch()
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { endTurn(); });
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { endTurn(); });
    }
    ~TurnWatch() override { stop(); }

    void start()
    {
        m_longest = 0;
        // The turn that starts the watch is under way.
        m_turnStart = benchNow();
        if (m_processorObserver)
            m_turnProcessorStart = threadProcessorNow();
        if (!m_watching)
            qApp->installEventFilter(this);
        m_watching = true;
    }
    void stop()
    {
        if (!m_watching)
            return;
        endTurn();
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    double longest() const { return m_longest; }
    // Told the length of every turn that ends under watch, in seconds.
    void setTurnObserver(std::function<void(double)> observer) { m_observer = std::move(observer); }
    // Told, with the processor time each turn took as well (this one read
    // only while it is set).
    void setTurnProcessorObserver(std::function<void(double, double)> observer)
    {
        m_processorObserver = std::move(observer);
    }

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        if (m_turnStart < 0) {
            m_turnStart = benchNow();
            if (m_processorObserver)
                m_turnProcessorStart = threadProcessorNow();
        }
        return false;
    }

private:
    void endTurn()
    {
        if (!m_watching || m_turnStart < 0)
            return;
        const double length = benchNow() - m_turnStart;
        m_longest = qMax(m_longest, length);
        m_turnStart = -1;
        if (m_observer)
            m_observer(length);
        if (m_processorObserver)
            m_processorObserver(length, threadProcessorNow() - m_turnProcessorStart);
    }

    bool m_watching = false;
    double m_turnStart = -1;
    double m_turnProcessorStart = 0;
    double m_longest = 0;
    std::function<void(double)> m_observer;
    std::function<void(double, double)> m_processorObserver;
};
