#pragma once

#include <rclientlib/RStatisticsSample.h>

#include <QList>
#include <QObject>

// One dispatcher statistics sample as the console keeps it: the client
// library's sample plus its offset, the seconds from the origin of its list
// (the dispatcher's start-up for live samples, the first sample of a history
// query) that places it on the graphs' time axis.
class RConsoleStatisticsSample : public QObject, public RClientLib::RStatisticsSample
{
    Q_OBJECT

public:
    // `origin` (seconds since 1970) is what Unmarshall measures the offset
    // from: the dispatcher's start-up for live samples.
    explicit RConsoleStatisticsSample(qint64 origin = 0);
    ~RConsoleStatisticsSample() override;

    // Both read the fields, then set the offset to the sample time less the
    // origin; false, with nothing changed, for text that is no sample.
    bool Unmarshall(const QList<QByteArray> &lines) override;
    bool Unmarshall(const QByteArray &text) override;

    // Takes every stored value of the other sample and its offset.
    void copyFrom(const RConsoleStatisticsSample &other);
    // Emits statsUpdated with this sample.
    void notifyUpdated();

    quint64 statsOffset() const { return m_statsOffset; }
    void setStatsOffset(quint64 offset) { m_statsOffset = offset; }

    quint64 totalInBytes() const;
    quint64 totalOutBytes() const;
    // Used, paused, idle and unavailable instances together.
    int registeredNodes() const;

signals:
    void statsUpdated(RConsoleStatisticsSample *sample);

private:
    void takeOffsetFromOrigin();

    qint64 m_origin = 0;
    quint64 m_statsOffset = 0;
};

// A list of samples, oldest first; whoever holds it owns the samples.
using StatsSampleList = QList<RConsoleStatisticsSample *>;
