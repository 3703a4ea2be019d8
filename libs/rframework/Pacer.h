#pragma once

#include <QObject>
#include <QTimer>
#include <QVector>

#include <functional>
#include <limits>

namespace RFramework {

class PacedTask;
class TurnPacer;

// How long one slice of paced work may still run: the turn's shared budget
// as the slice starts, read on the pacer's clock.
class PaceSlice
{
public:
    // A slice that never runs out: the work is wanted whole now.
    static PaceSlice unbounded() { return PaceSlice(nullptr, std::numeric_limits<qint64>::max()); }
    // One already run out: the work does the least it can.
    static PaceSlice exhausted() { return PaceSlice(nullptr, std::numeric_limits<qint64>::min()); }
    bool expired() const;
    // Whether this is the slice that never runs out: work that would wait
    // for something else (a thread, the disk) waits for it then.
    bool isUnbounded() const { return !m_pacer && m_deadlineNs == std::numeric_limits<qint64>::max(); }

private:
    friend class TurnPacer;
    PaceSlice(const TurnPacer *pacer, qint64 deadlineNs) : m_pacer(pacer), m_deadlineNs(deadlineNs) {}
    const TurnPacer *m_pacer;
    qint64 m_deadlineNs;
};

// Work done a slice per turn of the event loop (filtering a long level of
// rows, counting them, matching a search, building a downloaded queue), so
// that the window answers between slices. Every task waiting on one pacer
// shares one budget per turn: they run one after the other in the same turn
// until it is spent, each told the time left, so however many run at once
// the window waits no longer than the budget (and one slice's overrun). A
// task that did not finish goes behind the others, so each gets its turns.
class TurnPacer : public QObject
{
public:
    // Nanoseconds on a monotonic clock.
    using Clock = std::function<qint64()>;

    explicit TurnPacer(QObject *parent = nullptr);
    ~TurnPacer() override;

    // The pacer of the calling thread's event loop, made on first use.
    static TurnPacer *forThread();

    qint64 budgetNs() const { return m_budgetNs; }
    void setBudgetNs(qint64 ns) { m_budgetNs = ns; }
    // The monotonic clock by default; a test gives one it moves itself.
    void setClock(Clock clock);
    qint64 now() const;
    // Whether any task waits for a slice.
    bool isBusy() const { return !m_waiting.isEmpty(); }
    // How many turns gave slices so far: what a slice did can be told
    // turn by turn.
    int turnsRun() const { return m_turnsRun; }

    static constexpr qint64 DefaultBudgetNs = 8 * 1000 * 1000;

private:
    friend class PacedTask;
    void schedule(PacedTask *task);
    void unschedule(PacedTask *task);
    void runTurn();

    qint64 m_budgetNs = DefaultBudgetNs;
    Clock m_clock;
    QTimer m_turn;
    QVector<PacedTask *> m_waiting;
    // The task whose slice runs, null once it went during its slice.
    PacedTask *m_running = nullptr;
    bool m_runningCancelled = false;
    int m_turnsRun = 0;
};

// One piece of paced work: `step` does a slice of it, working until the
// slice expires, and says whether the work is done. Scheduled, it gets a
// slice in one of the coming turns, and more until it is done or
// cancelled.
class PacedTask : public QObject
{
public:
    using Step = std::function<bool(const PaceSlice &)>;

    // On the thread's pacer unless another is given.
    explicit PacedTask(Step step, QObject *parent = nullptr, TurnPacer *pacer = nullptr);
    ~PacedTask() override;

    void schedule();
    void cancel();
    bool isScheduled() const;

private:
    friend class TurnPacer;
    Step m_step;
    TurnPacer *m_pacer;
};

// Shows the latest of a stream of values at a human rate: the first at
// once, then the latest one at most once per interval. A progress bar or a
// status text repaints as it is set, which done for every item of a large
// download costs far more than the item itself.
class RatePacer : public QObject
{
public:
    explicit RatePacer(std::function<void()> show, QObject *parent = nullptr);

    // Something new to show: shown now, or at the end of the interval when
    // something was shown within it (later offers replace it meanwhile).
    void offer();
    // Forgets what waits to be shown; the interval runs on.
    void drop() { m_waiting = false; }
    // Forgets it and ends the interval (what it showed goes).
    void cancel();
    bool isWaiting() const { return m_waiting; }

    static constexpr int IntervalMs = 250;

private:
    void showNow();

    std::function<void()> m_show;
    QTimer m_interval;
    bool m_waiting = false;
};

} // namespace RFramework
