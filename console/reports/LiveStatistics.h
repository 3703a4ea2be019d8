#pragma once

#include "RConsoleStatisticsSample.h"

#include <QObject>

class StatisticsSeries;

// The statistics samples the dispatcher sends on the console's connection
// (message 1019): the bounded list the live statistics view draws, the one
// sample that mirrors the newest and announces it, and the series over the
// list. The list lives as long as the console, so a view built over it stays
// valid; it is emptied when a link ends, as another farm's samples would
// mislead on the next one.
class LiveStatistics : public QObject
{
    Q_OBJECT

public:
    // At most `maximumSamples` samples are kept when it is above 10.
    explicit LiveStatistics(int maximumSamples = 64, QObject *parent = nullptr);
    ~LiveStatistics() override;

    void setMaximumSamples(int maximum) { m_maximum = maximum; }
    int maximumSamples() const { return m_maximum; }

    // Message 1019: field 0 is the base64 form of one marshalled sample, its
    // offset measured from the dispatcher's start-up. The current sample
    // takes it and announces it (the view updates) before it joins the
    // list; then the oldest samples beyond the maximum go. False, with
    // nothing changed, when the field is missing or holds no sample.
    bool receiveSample(const QStringList &fields, qint64 dispatcherStartup);

    // The current sample announces itself again, unchanged.
    void announce();
    // The link ended: its samples go and the current sample is empty again,
    // announced so that the view shows nothing known.
    void startOver();

    StatsSampleList *samples() { return &m_samples; }
    RConsoleStatisticsSample *currentSample() { return &m_current; }
    StatisticsSeries *series() const { return m_series; }

private:
    int m_maximum;
    StatsSampleList m_samples;
    RConsoleStatisticsSample m_current;
    StatisticsSeries *m_series;
};
