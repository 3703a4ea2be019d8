// Paced work shares one budget per turn of the event loop: however many
// tasks run at once, one turn gives them no more than the budget together,
// and each of them gets its slices. The pacer's clock is the test's own,
// moved a unit per piece of work, so nothing depends on the machine's speed.
#include <rframework/Pacer.h>

#include <QPointer>
#include <QtTest>

#include <memory>
#include <vector>

using RFramework::PaceSlice;
using RFramework::PacedTask;
using RFramework::TurnPacer;

namespace {

constexpr qint64 UnitNs = 1000 * 1000;
constexpr int BudgetUnits = 8;
constexpr int LoopLimit = 10000;

// A pacer on a clock that moves only with the work.
struct Farm
{
    TurnPacer pacer;
    qint64 now = 0;
    // Units of work per turn, all tasks together.
    QMap<int, int> unitsPerTurn;

    Farm()
    {
        pacer.setClock([this] { return now; });
        pacer.setBudgetNs(BudgetUnits * UnitNs);
    }

    // A task of `units` pieces of work, counted as they are done.
    std::unique_ptr<PacedTask> task(int units, int *done, QVector<int> *turns = nullptr)
    {
        return std::make_unique<PacedTask>(
            [this, units, done, turns](const PaceSlice &slice) {
                if (turns)
                    turns->append(pacer.turnsRun());
                while (*done < units && !slice.expired()) {
                    now += UnitNs;
                    ++*done;
                    ++unitsPerTurn[pacer.turnsRun()];
                }
                return *done == units;
            },
            nullptr, &pacer);
    }

    bool runUntilIdle()
    {
        for (int i = 0; i < LoopLimit && pacer.isBusy(); ++i)
            QCoreApplication::processEvents();
        return !pacer.isBusy();
    }
};

} // namespace

class tst_Pacer : public QObject
{
    Q_OBJECT
private slots:
    void tasksShareOneBudgetPerTurn_data();
    void tasksShareOneBudgetPerTurn();
    void longSliceLeavesTheRestToTheNextTurn();
    void taskGoingOrCancelledInItsSlice();
    void slicesWithoutAPacer();
    void ratePacerShowsTheLatestAtItsRate();
};

void tst_Pacer::tasksShareOneBudgetPerTurn_data()
{
    QTest::addColumn<int>("tasks");
    QTest::addColumn<int>("units");
    QTest::newRow("one task") << 1 << 40;
    QTest::newRow("two tasks") << 2 << 40;
    QTest::newRow("three short tasks") << 3 << 3;
    QTest::newRow("four tasks") << 4 << 21;
}

void tst_Pacer::tasksShareOneBudgetPerTurn()
{
    QFETCH(int, tasks);
    QFETCH(int, units);
    Farm farm;
    std::vector<int> done(size_t(tasks), 0);
    std::vector<QVector<int>> turns{size_t(tasks)};
    std::vector<std::unique_ptr<PacedTask>> work;
    for (int i = 0; i < tasks; ++i) {
        work.push_back(farm.task(units, &done[size_t(i)], &turns[size_t(i)]));
        work.back()->schedule();
        QVERIFY(work.back()->isScheduled());
    }
    QVERIFY(farm.runUntilIdle());
    for (int i = 0; i < tasks; ++i) {
        QCOMPARE(done[size_t(i)], units);
        QVERIFY(!work[size_t(i)]->isScheduled());
    }
    // Together within the budget in every turn, and every turn used whole
    // while enough work waited.
    const int total = tasks * units;
    int left = total;
    for (auto it = farm.unitsPerTurn.cbegin(); it != farm.unitsPerTurn.cend(); ++it) {
        QVERIFY2(it.value() <= BudgetUnits,
                 qPrintable(QStringLiteral("turn %1 did %2 units").arg(it.key()).arg(it.value())));
        QCOMPARE(it.value(), qMin(left, BudgetUnits));
        left -= it.value();
    }
    // Each task waits at most for the others' turns between two of its own.
    for (const QVector<int> &seen : turns) {
        QVERIFY(!seen.isEmpty());
        QVERIFY2(seen.first() <= tasks, qPrintable(QStringLiteral("first slice in turn %1").arg(seen.first())));
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY(seen.at(i) - seen.at(i - 1) <= tasks);
    }
}

void tst_Pacer::longSliceLeavesTheRestToTheNextTurn()
{
    // A slice that overran the budget by far still leaves the other tasks
    // their turn, one after the other, and each of them moves.
    Farm farm;
    bool longRan = false;
    PacedTask longOne(
        [&](const PaceSlice &) {
            farm.now += 100 * UnitNs;
            longRan = true;
            return true;
        },
        nullptr, &farm.pacer);
    int done = 0;
    const auto other = farm.task(2, &done);
    longOne.schedule();
    other->schedule();
    QVERIFY(farm.runUntilIdle());
    QVERIFY(longRan);
    QCOMPARE(done, 2);
    QCOMPARE(farm.pacer.turnsRun(), 2);
}

void tst_Pacer::taskGoingOrCancelledInItsSlice()
{
    Farm farm;
    std::unique_ptr<PacedTask> going;
    going = std::make_unique<PacedTask>(
        [&](const PaceSlice &) {
            going.reset();
            return false;
        },
        nullptr, &farm.pacer);
    int cancelledSlices = 0;
    PacedTask *cancelledTask = nullptr;
    PacedTask cancelled(
        [&](const PaceSlice &) {
            ++cancelledSlices;
            cancelledTask->cancel();
            return false;
        },
        nullptr, &farm.pacer);
    cancelledTask = &cancelled;
    int again = 0;
    PacedTask *againTask = nullptr;
    PacedTask rescheduled(
        [&](const PaceSlice &) {
            // Done, but new work came during the slice.
            if (++again == 1)
                againTask->schedule();
            return true;
        },
        nullptr, &farm.pacer);
    againTask = &rescheduled;
    going->schedule();
    cancelled.schedule();
    rescheduled.schedule();
    QVERIFY(farm.runUntilIdle());
    QVERIFY(!going);
    QCOMPARE(cancelledSlices, 1);
    QCOMPARE(again, 2);
}

void tst_Pacer::slicesWithoutAPacer()
{
    QVERIFY(!PaceSlice::unbounded().expired());
    QVERIFY(PaceSlice::exhausted().expired());
}

void tst_Pacer::ratePacerShowsTheLatestAtItsRate()
{
    int value = 0;
    QVector<int> shown;
    RFramework::RatePacer pacer([&] { shown.append(value); });
    value = 1;
    pacer.offer();
    QCOMPARE(shown, QVector<int>{1});
    for (value = 2; value <= 5; ++value)
        pacer.offer();
    QCOMPARE(shown, QVector<int>{1});
    QVERIFY(pacer.isWaiting());
    value = 5;
    QTRY_COMPARE(shown, (QVector<int>{1, 5}));
    QVERIFY(!pacer.isWaiting());
    // Dropped, nothing shows at the interval's end.
    pacer.offer();
    pacer.drop();
    pacer.cancel();
    pacer.offer();
    QCOMPARE(shown, (QVector<int>{1, 5, 5}));
}

QTEST_GUILESS_MAIN(tst_Pacer)
#include "tst_pacer.moc"
