#include "nodeUsage.h"

#include <QtGlobal>

namespace nodeUsage {

static bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

QList<QByteArray> splitFields(const QByteArray &text)
{
    QList<QByteArray> parts;
    const int size = text.size();
    int start = 0;
    int i = 0;
    while (i < size) {
        if (isSpace(text.at(i))) {
            parts.append(text.mid(start, i - start));
            while (i < size && isSpace(text.at(i)))
                ++i;
            start = i;
        } else {
            ++i;
        }
    }
    parts.append(text.mid(start));
    return parts;
}

float memoryScore(const QByteArray &ramUsage)
{
    const QList<QByteArray> parts = splitFields(ramUsage);
    quint64 v[4] = {0, 0, 0, 0};
    if (parts.size() == 4)
        for (int i = 0; i < 4; ++i)
            v[i] = parts.at(i).toULongLong();
    const float ram = v[0] ? float(double(v[1]) / double(v[0]) * 100.0) : 0.0f;
    const float swap = v[2] ? float(double(v[3]) / double(v[2]) * 100.0) : 0.0f;
    return ram + 0.5f * swap;
}

float averageCpu(const QByteArray &cpuUsage)
{
    const QList<QByteArray> parts = splitFields(cpuUsage);
    float sum = 0;
    for (const QByteArray &part : parts)
        sum += part.toFloat();
    return parts.isEmpty() ? 0.0f : sum / float(parts.size());
}

static double percent(quint64 part, quint64 whole)
{
    if (whole == 0)
        return 0;
    const float p = float(part) / 100.0f;
    const float w = float(whole) / 100.0f;
    return double(p) / double(w) * 100.0;
}

void ramPercents(const QByteArray &ramUsage, double &ram, double &swap)
{
    const QList<QByteArray> parts = splitFields(ramUsage);
    quint64 v[4] = {0, 0, 0, 0};
    if (parts.size() >= 4)
        for (int i = 0; i < 4; ++i)
            v[i] = parts.at(i).toULongLong();
    ram = percent(v[1], v[0]);
    swap = percent(v[3], v[2]);
}

double driveUsage(quint64 total, quint64 free)
{
    if (total == 0)
        return -1;
    const float share = 100.0f / float(total);
    const double used = 100.0 - double(float(free) * share);
    return qBound(0.0, used, 100.0);
}

int boundedThreads(int count)
{
    return qBound(0, count, MaxLogicalThreads);
}

} // namespace nodeUsage
