#pragma once

#include "RRecord.h"

#include <QVector>

namespace RClientLib {

// A rule that enables or disables a pool or a node over a span of time.
// Type 1 is a span of calendar dates; any other type a range of weekdays,
// where the day of the month of each instant is the weekday (1 Monday to
// 7 Sunday). Availability 1 enables, any other value disables. Start and end
// are seconds since 1970-01-01 00:00 UTC.
#define RCLIENTLIB_RTIMERULE_FIELDS(F)                                                             \
    F(Int, Type, type, 0)                                                                         \
    F(Int, Availability, availability, 1)                                                         \
    F(Time, RuleStart, ruleStart, 0)                                                              \
    F(Time, RuleEnd, ruleEnd, 0)

class RTimeRule
{
    RCLIENTLIB_RECORD(RTimeRule, RCLIENTLIB_RTIMERULE_FIELDS)

public:
    void getRuleTimeSpan(qint64 &start, qint64 &end) const
    {
        start = getRuleStart();
        end = getRuleEnd();
    }
    void setRuleTimeSpan(qint64 start, qint64 end)
    {
        setRuleStart(start);
        setRuleEnd(end);
    }

    // A whole ordered list of rules as one line without "\n" (RLineList.h);
    // the empty list is the empty text.
    static QByteArray Marshall(const QVector<RTimeRule> &rules);
    // False, with `rules` unchanged, for a text that is not such a list.
    static bool Unmarshall(const QByteArray &text, QVector<RTimeRule> &rules);
};

} // namespace RClientLib
