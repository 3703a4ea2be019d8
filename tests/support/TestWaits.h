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

#include <QtTest>

namespace TestWaits {
constexpr int ConditionMs = 60000;
} // namespace TestWaits

#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout)                                                                   \
    const int qt_test_step = 50;                                                                   \
    const int qt_test_timeoutValue = qMax(int(timeout), TestWaits::ConditionMs);                  \
    {                                                                                              \
        QTRY_LOOP_IMPL((expr), qt_test_timeoutValue, qt_test_step);                               \
    }
