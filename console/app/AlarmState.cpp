#include "AlarmState.h"

void AlarmState::raise(int id, QSet<int> &accepted)
{
    active.insert(id);
    raised = true;
    accepted.remove(id);
}

void AlarmState::clear(int id)
{
    active.remove(id);
    if (active.isEmpty())
        raised = false;
}

bool AlarmState::tick(const QDateTime &now, int loopDelaySeconds, bool loop)
{
    if (!raised)
        return false;
    if (!lastSound.isNull()) {
        // A clock that went backwards gives a huge unsigned difference, so
        // the kind is due at once rather than silent for a long time.
        const quint32 from = static_cast<quint32>(lastSound.toSecsSinceEpoch());
        const quint32 to = static_cast<quint32>(now.toSecsSinceEpoch());
        const qint64 elapsed = static_cast<qint64>(static_cast<quint32>(to - from));
        if (elapsed < loopDelaySeconds)
            return false;
    }
    lastSound = now;
    if (!loop)
        raised = false;
    return true;
}

void AlarmState::reset()
{
    raised = false;
    lastSound = QDateTime();
}
