#pragma once

#include "RConsoleStatisticsSample.h"

#include <qwt_samples.h>
#include <qwt_series_data.h>

#include <QVector>

// One series of the time graphs over a sample list: x is each sample's
// offset, y the value the series type names (0 to 20, see valueOf). It
// reads the list in place at every call, so a curve always shows what the
// list holds when it is drawn, and a new sample costs no copying.
//
// A curve takes ownership of the data it is given, so every curve gets a
// copy() of its own; the copies share the list, which outlives them all.
class StatsData : public QwtSeriesData<QPointF>
{
public:
    enum Type {
        ConnectedNodes,
        ConnectedManagements,
        ConnectedNotificators,
        ActiveWebSessions,
        ActiveWebConnections,
        ActiveWebSSLConnections,
        UsedNodes,
        PausedNodes,
        IdleNodes,
        UnavailableNodes,
        RegisteredNodes,
        TotalInKbs,
        TotalOutKbs,
        ManagementInKbs,
        ManagementOutKbs,
        NodesInKbs,
        NodesOutKbs,
        NotificatorsInKbs,
        NotificatorsOutKbs,
        WebInKbs,
        WebOutKbs,
        TypeCount
    };

    StatsData(int type, const StatsSampleList *samples);

    StatsData *copy() const;
    int type() const { return m_type; }

    size_t size() const override;
    QPointF sample(size_t i) const override;
    QRectF boundingRect() const override;

    double x(int i) const;
    double y(int i) const;
    // The value of a series type in one sample; 0 for a type outside 0 to 20.
    static double valueOf(int type, const RConsoleStatisticsSample &sample);

private:
    int m_type;
    const StatsSampleList *m_samples;
};

// The 21 series of a sample list and the byte bars of its last sample. The
// list is pointed to, never owned, and must outlive the series.
class StatisticsSeries
{
public:
    // Bar types of the bytes graph.
    enum Bar {
        NodesInBar = 21,
        ManagementsInBar,
        ManagementsOutBar,
        NodesOutBar,
        NotificatorsInBar,
        NotificatorsOutBar,
        WebInBar,
        WebOutBar,
        TotalInBar,
        TotalOutBar
    };

    explicit StatisticsSeries(StatsSampleList *samples);
    ~StatisticsSeries();
    StatisticsSeries(const StatisticsSeries &) = delete;
    StatisticsSeries &operator=(const StatisticsSeries &) = delete;

    StatsSampleList *samples() const { return m_samples; }
    // The series of a type 0 to 20; null for another type or over no list.
    StatsData *series(int type) const;

    // One interval [(type - 21) * 20, + 20] with the last sample's counter
    // of that bar; none when the list is empty.
    QVector<QwtIntervalSample> bytesBars(int type) const;
    // The larger of the last sample's total bytes in and out; 0 when empty.
    quint64 maxTotalBytes() const;

private:
    StatsSampleList *m_samples;
    QVector<StatsData *> m_series;
};
