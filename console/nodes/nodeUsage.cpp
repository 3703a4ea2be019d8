/*
 * Turns the RAM and CPU texts a node reports into numbers for sorting, alarms and the usage bars.
 * Every reader splits the text with splitFields and reads fields by position. Anything that does
 * not read as a number becomes 0, and every division is guarded against a zero total.
 */
#include "nodeUsage.h"

#include <QtGlobal>

#include <cfloat>
#include <cmath>

namespace nodeUsage {

static bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Each run of white space ends one part, so "a  b" gives [a, b], " a" gives an empty part then a,
// and an empty text gives one empty part.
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
    // A fifth field, which farmhands send, leaves the first four as they are.
    if (parts.size() >= 4)
        for (int i = 0; i < 4; ++i)
            v[i] = parts.at(i).toULongLong();
    // For example, "1000 250 2000 500" gives RAM 25 and swap 25, so the score is 25 + 12.5 = 37.5;
    // a zero total makes its percent 0.
    const float ram = v[0] ? float(double(v[1]) / double(v[0]) * 100.0) : 0.0f;
    const float swap = v[2] ? float(double(v[3]) / double(v[2]) * 100.0) : 0.0f;
    return ram + 0.5f * swap;
}

static double finiteNumber(const QByteArray &field)
{
    bool ok = false;
    const double value = field.toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

float averageCpu(const QByteArray &cpuUsage)
{
    const QList<QByteArray> parts = splitFields(cpuUsage);
    // A NaN would leave the rows without an order to sort by: figures that
    // are not finite count 0, and a sum of finite ones is never NaN.
    double sum = 0;
    // For example, "10 20 abc" sums to 30 over three parts and averages 10; the unreadable part
    // still counts in the divisor.
    for (const QByteArray &part : parts)
        sum += finiteNumber(part);
    const double average = parts.isEmpty() ? 0.0 : sum / double(parts.size());
    // A finite double beyond float range is clamped to FLT_MAX, so the conversion never yields
    // infinity.
    return float(qBound(-double(FLT_MAX), average, double(FLT_MAX)));
}

static double percent(quint64 part, quint64 whole)
{
    if (whole == 0)
        return 0;
    // Both figures are scaled down by 100 in float before the division; for example, part 250 and
    // whole 1000 give 2.5 / 10 * 100 = 25.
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
    // Fewer than four fields leave all four values at 0, so both percentages are 0.
    ram = percent(v[1], v[0]);
    swap = percent(v[3], v[2]);
}

// a against b in percent, in single precision as the bars are drawn;
// nothing against nothing, or a figure that is no number, is 0.
static float share(const QByteArray &a, const QByteArray &b)
{
    bool wholeOk = false;
    bool partOk = false;
    const float whole = float(b.toULongLong(&wholeOk));
    const float part = float(a.toULongLong(&partOk));
    if (!wholeOk || !partOk || whole == 0)
        return 0;
    // For example, a = "250" and b = "1000" give 2.5 / 10 * 100 = 25.
    return (part / 100) / (whole / 100) * 100;
}

MemoryBars memoryBars(const QByteArray &ramUsage)
{
    const QList<QByteArray> fields = splitFields(ramUsage);
    MemoryBars bars;
    if (fields.size() < 4)
        return bars;
    bars.ram = share(fields.at(1), fields.at(0));
    bars.swap = share(fields.at(3), fields.at(2));
    // The fifth figure is measured against the RAM total, field 0.
    bars.fifth = fields.size() > 4 ? share(fields.at(4), fields.at(0)) : 0.0f;
    return bars;
}

QList<float> cpuBars(const QByteArray &cpuUsage, int threads)
{
    threads = boundedThreads(threads);
    QList<QByteArray> fields = splitFields(cpuUsage);
    // A text with fewer fields than threads is dropped whole, so every bar reads 0; for example, 4
    // threads and "10 20 30" give five zeros.
    if (fields.size() < threads)
        fields.clear();
    QList<float> bars;
    bars.reserve(threads + 1);
    // There are threads + 1 bars, with the overall one at index threads; a field beyond the list
    // reads as empty and fails the number test.
    for (int i = 0; i <= threads; ++i) {
        bool ok = false;
        const float value = fields.value(i).toFloat(&ok);
        bars.append(ok && value > 0 && value <= 100 ? value : 0.0f);
    }
    return bars;
}

double driveUsage(quint64 total, quint64 free)
{
    if (total == 0)
        return -1;
    // For example, total 200 and free 50 give share 0.5 and used 100 - 25 = 75; a free figure
    // above the total is bounded to 0.
    const float share = 100.0f / float(total);
    const double used = 100.0 - double(float(free) * share);
    return qBound(0.0, used, 100.0);
}

int boundedThreads(int count)
{
    // Negative counts become 0, so cpuBars then returns only the overall bar.
    return qBound(0, count, MaxLogicalThreads);
}

} // namespace nodeUsage
