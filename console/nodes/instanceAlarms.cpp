/*
 * Keeps, per alarm kind, the node ids whose alarm is raised and those the user accepted, and emits
 * a signal for each change so the console can sound alarms and save the accepted sets.
 */
#include "instanceAlarms.h"

instanceAlarms::instanceAlarms(QObject *parent) : QObject(parent) {}

void instanceAlarms::addAccepted(Kind kind, int id)
{
    // Adding an id that is already accepted emits nothing.
    if (m_accepted[kind].contains(id))
        return;
    m_accepted[kind].insert(id);
    emit acceptedAdded(kind, id);
}

void instanceAlarms::dropAccepted(Kind kind, int id)
{
    // QSet::remove returns whether the id was present, so only a real removal is signalled.
    if (m_accepted[kind].remove(id))
        emit acceptedDropped(kind, id);
}

void instanceAlarms::report(Kind kind, int id, bool raise)
{
    if (raise) {
        m_raised[kind].insert(id);
        // A raised alarm is one the user has not accepted.
        m_accepted[kind].remove(id);
        emit alarmRaised(kind, id);
    } else {
        m_raised[kind].remove(id);
        emit alarmCleared(kind, id);
    }
}

void instanceAlarms::forget(int id)
{
    for (int k = 0; k < KindCount; ++k) {
        if (m_raised[k].remove(id))
            emit alarmCleared(k, id);
        dropAccepted(Kind(k), id);
    }
}

void instanceAlarms::clearRaised()
{
    for (int k = 0; k < KindCount; ++k) {
        // The ids are copied before the set is cleared, so a slot reading raised() sees the set
        // already empty.
        const QSet<int> ids = m_raised[k];
        m_raised[k].clear();
        for (int id : ids)
            emit alarmCleared(k, id);
    }
}
