/*
 * TurnPacer runs PacedTasks across turns of the event loop. schedule() queues a task and starts a
 * zero-interval single-shot timer. Each timeout runs the waiting tasks in order against one shared
 * deadline and puts unfinished ones at the back. A pacer that is destroyed nulls the pacer pointer
 * of each waiting task. RatePacer shows an offer at once, then at most once per single-shot
 * interval.
 */
#include "Pacer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

namespace RFramework {

bool PaceSlice::expired() const
{
    // A slice without a pacer comes from unbounded() or exhausted(); only the exhausted one, with
    // the minimum deadline, counts as expired.
    if (!m_pacer)
        return m_deadlineNs == std::numeric_limits<qint64>::min();
    return m_pacer->now() >= m_deadlineNs;
}

TurnPacer::TurnPacer(QObject *parent) : QObject(parent)
{
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, [this] { runTurn(); });
}

TurnPacer::~TurnPacer()
{
    for (PacedTask *task : qAsConst(m_waiting))
        task->m_pacer = nullptr;
}

TurnPacer *TurnPacer::forThread()
{
    // Each thread keeps its own QPointer, so a pacer that was deleted is made anew on the next
    // call.
    static thread_local QPointer<TurnPacer> pacer;
    if (!pacer) {
        // The application's thread keeps it as long as the application.
        QCoreApplication *app = QCoreApplication::instance();
        pacer = new TurnPacer(app && app->thread() == QThread::currentThread() ? app : nullptr);
    }
    return pacer;
}

void TurnPacer::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

qint64 TurnPacer::now() const
{
    if (m_clock)
        return m_clock();
    // The clock starts on first use, so the default clock counts from that moment.
    static const QElapsedTimer monotonic = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    return monotonic.nsecsElapsed();
}

void TurnPacer::schedule(PacedTask *task)
{
    // Scheduling a task twice still keeps only one place in the queue.
    if (!m_waiting.contains(task))
        m_waiting.append(task);
    if (!m_turn.isActive())
        m_turn.start();
}

void TurnPacer::unschedule(PacedTask *task)
{
    m_waiting.removeOne(task);
    // A task cancelled during its own slice must not be put back in the queue after the slice
    // returns.
    if (m_running == task)
        m_runningCancelled = true;
    if (m_waiting.isEmpty())
        m_turn.stop();
}

void TurnPacer::runTurn()
{
    ++m_turnsRun;
    // With the default 8 ms budget and now() at 1,000,000 ns, every slice in this turn expires at
    // 9,000,000 ns.
    const PaceSlice slice(this, now() + m_budgetNs);
    // The tasks waiting as the turn starts, in their order; what a slice
    // schedules waits for the next turn.
    const QVector<PacedTask *> turn = m_waiting;
    // QPointer notices tasks deleted by an earlier slice in this same turn, so the loop skips
    // them.
    QVector<QPointer<PacedTask>> order;
    order.reserve(turn.size());
    for (PacedTask *task : turn)
        order.append(task);
    bool ranOne = false;
    for (const QPointer<PacedTask> &task : qAsConst(order)) {
        if (!task || !m_waiting.contains(task.data()))
            continue;
        // The first always runs, so that the work moves however long the
        // turn's other work was.
        if (ranOne && slice.expired())
            break;
        ranOne = true;
        m_waiting.removeOne(task.data());
        m_running = task.data();
        m_runningCancelled = false;
        const bool done = task->m_step(slice);
        m_running = nullptr;
        // Unfinished, it goes behind the others.
        if (task && !done && !m_runningCancelled && !m_waiting.contains(task.data()))
            m_waiting.append(task.data());
    }
    // Tasks put back, or scheduled during the turn, get another turn.
    if (!m_waiting.isEmpty() && !m_turn.isActive())
        m_turn.start();
}

PacedTask::PacedTask(Step step, QObject *parent, TurnPacer *pacer)
    : QObject(parent), m_step(std::move(step)), m_pacer(pacer ? pacer : TurnPacer::forThread())
{
}

PacedTask::~PacedTask()
{
    cancel();
}

void PacedTask::schedule()
{
    if (m_pacer)
        m_pacer->schedule(this);
}

void PacedTask::cancel()
{
    if (m_pacer)
        m_pacer->unschedule(this);
}

bool PacedTask::isScheduled() const
{
    return m_pacer && m_pacer->m_waiting.contains(const_cast<PacedTask *>(this));
}

RatePacer::RatePacer(std::function<void()> show, QObject *parent)
    : QObject(parent), m_show(std::move(show))
{
    m_interval.setSingleShot(true);
    m_interval.setInterval(IntervalMs);
    connect(&m_interval, &QTimer::timeout, this, [this] {
        if (m_waiting)
            showNow();
    });
}

void RatePacer::offer()
{
    m_waiting = true;
    // Within an interval the offers only gather.
    if (!m_interval.isActive())
        showNow();
}

void RatePacer::cancel()
{
    m_waiting = false;
    m_interval.stop();
}

void RatePacer::showNow()
{
    m_waiting = false;
    m_show();
    m_interval.start();
}

} // namespace RFramework
