/*
 * Wraps the client library's parsing so that every successful read also sets the sample's offset
 * from its origin. It adds copying, byte and instance totals, and a change signal for the graphs.
 */
#include "RConsoleStatisticsSample.h"

RConsoleStatisticsSample::RConsoleStatisticsSample(qint64 origin) : m_origin(origin) {}

RConsoleStatisticsSample::~RConsoleStatisticsSample() = default;

bool RConsoleStatisticsSample::Unmarshall(const QList<QByteArray> &lines)
{
    // On a parse failure the offset keeps its old value.
    if (!RStatisticsSample::Unmarshall(lines))
        return false;
    takeOffsetFromOrigin();
    return true;
}

bool RConsoleStatisticsSample::Unmarshall(const QByteArray &text)
{
    if (!RStatisticsSample::Unmarshall(text))
        return false;
    takeOffsetFromOrigin();
    return true;
}

void RConsoleStatisticsSample::takeOffsetFromOrigin()
{
    // E.g. a sample time of 1000 and an origin of 400 give an offset of 600 seconds.
    m_statsOffset = quint64(getSampleTime() - m_origin);
}

void RConsoleStatisticsSample::copyFrom(const RConsoleStatisticsSample &other)
{
    setFields(other.fields());
    // The origin is not copied, so it stays this sample's own.
    m_statsOffset = other.m_statsOffset;
}

void RConsoleStatisticsSample::notifyUpdated()
{
    emit statsUpdated(this);
}

quint64 RConsoleStatisticsSample::totalInBytes() const
{
    return getManagementsInBytes() + getNodesInBytes() + getNotificatorsInBytes() + getWebInBytes();
}

quint64 RConsoleStatisticsSample::totalOutBytes() const
{
    return getManagementsOutBytes() + getNodesOutBytes() + getNotificatorsOutBytes() +
           getWebOutBytes();
}

int RConsoleStatisticsSample::registeredNodes() const
{
    return getUsedNodes() + getPausedNodes() + getIdleNodes() + getUnavailableNodes();
}
