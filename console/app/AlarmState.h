#pragma once

#include <QDateTime>
#include <QSet>

// The sounding state of one alarm kind: which instances are in alarm and
// when the kind's sound last became due.
class AlarmState
{
public:
    QSet<int> active;
    bool raised = false;
    QDateTime lastSound;

    void raise(int id, QSet<int> &accepted);
    void clear(int id);
    // True when the sound is due at this tick; the caller plays it. With
    // loop off the kind falls silent until the next raise.
    bool tick(const QDateTime &now, int loopDelaySeconds, bool loop);
    void reset();
};
