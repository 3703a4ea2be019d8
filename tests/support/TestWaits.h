#pragma once

// How long a test waits for a condition before it calls it missed. A test
// waits for what it expects to happen, never for a moment, so the limit
// costs nothing where the condition comes; it is only met where it never
// does. It holds on a machine crowded many times over its cores, where a
// window manager, a peer's process or a repaint can take tens of seconds.
//
// Every test source gets this header first (the test targets include it on
// the compiler's command line): Qt's QTRY_ macros then wait at least this
// long, whatever limit a call names, Qt's 5 s default included, and a miss
// fails at once instead of waiting twice the limit to say how long would
// have done.

#include <QElapsedTimer>
#include <QtTest>

namespace TestWaits {
constexpr int ConditionMs = 60000;

// A user's action made again now and then while a test waits for what it
// does, as a user makes it: on a loaded machine a click or keys that come
// while a window is still being given its input are lost.
class Again
{
public:
    explicit Again(int everyMs = 1000) : m_everyMs(everyMs) {}
    // True at once, then once every `everyMs`: time to act again.
    bool due()
    {
        if (m_since.isValid() && m_since.elapsed() < m_everyMs)
            return false;
        m_since.start();
        return true;
    }

private:
    QElapsedTimer m_since;
    int m_everyMs;
};
} // namespace TestWaits

#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout)                                                                   \
    const int qt_test_step = 50;                                                                   \
    const int qt_test_timeoutValue = qMax(int(timeout), TestWaits::ConditionMs);                  \
    {                                                                                              \
        QTRY_LOOP_IMPL((expr), qt_test_timeoutValue, qt_test_step);                               \
    }
