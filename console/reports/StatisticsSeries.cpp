/*
 * Adapts the shared list of statistics samples to Qwt. For each series type a StatsData reads x as
 * a sample's offset and y as the counter that type selects, reading the list live rather than
 * storing values. StatisticsSeries creates one StatsData per type over the list it is given and
 * deletes them when it is destroyed. The curves get copies made by copy() that point at the same
 * list. The byte bars and the largest total are taken only from the last sample.
 */
#include "StatisticsSeries.h"

StatsData::StatsData(int type, const StatsSampleList *samples) : m_type(type), m_samples(samples) {}

StatsData *StatsData::copy() const
{
    // The copy points at the same list, so it follows later samples too; the curve that gets it
    // owns it.
    return new StatsData(m_type, m_samples);
}

size_t StatsData::size() const
{
    // A series without a list has no points.
    return m_samples ? size_t(m_samples->size()) : 0;
}

QPointF StatsData::sample(size_t i) const
{
    return QPointF(x(int(i)), y(int(i)));
}

QRectF StatsData::boundingRect() const
{
    // Computed afresh: the list changes under the curve.
    return qwtBoundingRect(*this);
}

double StatsData::x(int i) const
{
    // x is the sample's offset in seconds, the value the time scale draw turns into a label.
    return double(m_samples->at(i)->statsOffset());
}

double StatsData::y(int i) const
{
    // Assumes a list is set, because size() is 0 without one and Qwt asks for no point then.
    return valueOf(m_type, *m_samples->at(i));
}

double StatsData::valueOf(int type, const RConsoleStatisticsSample &s)
{
    switch (type) {
    case ConnectedNodes:
        return s.getConnectedNodes();
    case ConnectedManagements:
        return s.getConnectedManagements();
    case ConnectedNotificators:
        return s.getConnectedNotificators();
    case ActiveWebSessions:
        return s.getActiveWebSessions();
    case ActiveWebConnections:
        return s.getActiveWebConnections();
    case ActiveWebSSLConnections:
        return s.getActiveWebSSLConnections();
    case UsedNodes:
        return s.getUsedNodes();
    case PausedNodes:
        return s.getPausedNodes();
    case IdleNodes:
        return s.getIdleNodes();
    case UnavailableNodes:
        return s.getUnavailableNodes();
    case RegisteredNodes:
        return s.registeredNodes();
    case TotalInKbs:
        return s.getTotalInKbs();
    case TotalOutKbs:
        return s.getTotalOutKbs();
    case ManagementInKbs:
        return s.getManagementInKbs();
    case ManagementOutKbs:
        return s.getManagementOutKbs();
    case NodesInKbs:
        return s.getNodesInKbs();
    case NodesOutKbs:
        return s.getNodesOutKbs();
    case NotificatorsInKbs:
        return s.getNotificatorsInKbs();
    case NotificatorsOutKbs:
        return s.getNotificatorsOutKbs();
    case WebInKbs:
        return s.getWebInKbs();
    case WebOutKbs:
        return s.getWebOutKbs();
    default:
        // An unknown type plots as 0 at every sample.
        return 0;
    }
}

StatisticsSeries::StatisticsSeries(StatsSampleList *samples) : m_samples(samples)
{
    // Without a list no series is made, so series() answers null for every type and the time
    // graphs leave their curves without data.
    if (!samples)
        return;
    for (int type = 0; type < StatsData::TypeCount; ++type)
        m_series << new StatsData(type, samples);
}

StatisticsSeries::~StatisticsSeries()
{
    // Deletes only these StatsData objects; the copies belong to the curves.
    qDeleteAll(m_series);
}

StatsData *StatisticsSeries::series(int type) const
{
    // Out-of-range types give null instead of failing the list's bounds check.
    return type >= 0 && type < m_series.size() ? m_series.at(type) : nullptr;
}

QVector<QwtIntervalSample> StatisticsSeries::bytesBars(int type) const
{
    // No list or no samples gives no bar, so the graph draws nothing.
    if (!m_samples || m_samples->isEmpty())
        return {};
    const RConsoleStatisticsSample &last = *m_samples->last();
    quint64 value = 0;
    switch (type) {
    case NodesInBar:
        value = last.getNodesInBytes();
        break;
    case ManagementsInBar:
        value = last.getManagementsInBytes();
        break;
    case ManagementsOutBar:
        value = last.getManagementsOutBytes();
        break;
    case NodesOutBar:
        value = last.getNodesOutBytes();
        break;
    case NotificatorsInBar:
        value = last.getNotificatorsInBytes();
        break;
    case NotificatorsOutBar:
        value = last.getNotificatorsOutBytes();
        break;
    case WebInBar:
        value = last.getWebInBytes();
        break;
    case WebOutBar:
        value = last.getWebOutBytes();
        break;
    case TotalInBar:
        value = last.totalInBytes();
        break;
    case TotalOutBar:
        value = last.totalOutBytes();
        break;
    default:
        break;
    }
    // Each type gets its own 20-wide slot counted from NodesInBar: NodesInBar covers 0..20, and
    // the type after it covers 20..40.
    const double from = double(type - NodesInBar) * 20;
    return {QwtIntervalSample(double(value), from, from + 20)};
}

quint64 StatisticsSeries::maxTotalBytes() const
{
    if (!m_samples || m_samples->isEmpty())
        return 0;
    const RConsoleStatisticsSample &last = *m_samples->last();
    // The larger of the two totals gives the bytes graph its value range, so both total bars fit.
    return qMax(last.totalInBytes(), last.totalOutBytes());
}
