/*
 * Turns dispatcher messages into statistics samples: each is decoded, unmarshalled, copied into
 * the current sample that announces it, and then owned by a bounded list whose address the series
 * was given.
 */
#include "LiveStatistics.h"

#include "StatisticsSeries.h"

#include <rframework/RBase64.h>
#include <rframework/RStringHelper.h>

#include <QStringList>

LiveStatistics::LiveStatistics(int maximumSamples, QObject *parent)
    : QObject(parent), m_maximum(maximumSamples), m_series(new StatisticsSeries(&m_samples))
{}

LiveStatistics::~LiveStatistics()
{
    delete m_series;
    qDeleteAll(m_samples);
}

bool LiveStatistics::receiveSample(const QStringList &fields, qint64 dispatcherStartup)
{
    if (fields.isEmpty())
        return false;
    QByteArray text;
    if (!RFramework::RBase64::Decode(fields.first().toUtf8().trimmed(), &text))
        return false;
    // Only the text before the first NUL byte is tokenized into lines.
    const int end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    auto *sample = new RConsoleStatisticsSample(dispatcherStartup);
    if (!sample->Unmarshall(RFramework::RStringHelper::TokenizeString(text, '\n'))) {
        delete sample;
        return false;
    }
    m_current.copyFrom(*sample);
    m_current.notifyUpdated();
    m_samples.append(sample);
    // Trimming applies only above 10: with 64, the 65th sample deletes the oldest; at 10 or less
    // the list keeps growing.
    while (m_maximum > 10 && m_samples.size() > m_maximum)
        delete m_samples.takeFirst();
    return true;
}

void LiveStatistics::announce()
{
    m_current.notifyUpdated();
}

void LiveStatistics::startOver()
{
    qDeleteAll(m_samples);
    m_samples.clear();
    m_current.copyFrom(RConsoleStatisticsSample());
    m_current.notifyUpdated();
}
