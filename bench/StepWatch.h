#pragma once

#include "BenchReport.h"
#include "TurnWatch.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <functional>

// The longest turn of the event loop through one step a user takes, in
// wall and processor time, and whether the step came to its end.
struct StepTurns
{
    double wall = 0;
    double processor = 0;
    bool done = false;
};

// Runs `act`, then the event loop until `done` holds (asked every 20 ms)
// and `settleMs` after, or until `timeoutMs` have gone; the longest turn
// meanwhile.
inline StepTurns watchStep(const std::function<void()> &act, const std::function<bool()> &done,
                           int settleMs, int timeoutMs)
{
    StepTurns longest;
    TurnWatch turns;
    turns.setTurnProcessorObserver([&](double wall, double processor) {
        longest.wall = qMax(longest.wall, wall);
        longest.processor = qMax(longest.processor, processor);
    });
    turns.start();
    act();
    QEventLoop loop;
    double settledAt = 0;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (settledAt == 0 && done()) {
            longest.done = true;
            settledAt = benchNow() + settleMs / 1000.0;
        }
        if (settledAt > 0 && benchNow() >= settledAt)
            loop.quit();
    });
    check.start(20);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    turns.stop();
    return longest;
}
