/*
 * Prints a benchmark's lines to stdout, each tagged with its name, and tallies its targets. The
 * constructor starts the timing clock and reads the flags. atMost and atLeast both go through
 * target(), which counts each target and each miss. finish() prints the tally from those counts.
 */
#include "BenchReport.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <cstdio>

namespace {

QTextStream &out()
{
    // One static stream for every report; Qt::endl flushes each line as it is written.
    static QTextStream stream(stdout);
    return stream;
}

} // namespace

double benchNow()
{
    // The clock starts on the first call; later calls measure from that moment.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return double(clock.nsecsElapsed()) / 1e9;
}

BenchReport::BenchReport(const QString &name, int argc, char **argv)
    : m_name(name)
{
    // Starts the clock here, so timings count from the report's creation.
    benchNow();
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // Unknown arguments are ignored; a --repeat value that is not a number reads as 0, so
        // repeats() falls back.
        if (arg == QLatin1String("--small"))
            m_small = true;
        else if (arg.startsWith(QLatin1String("--only=")))
            m_only = arg.mid(7);
        else if (arg.startsWith(QLatin1String("--repeat=")))
            m_repeats = arg.mid(9).toInt();
    }
#ifndef __OPTIMIZE__
    // __OPTIMIZE__ is defined by GCC and Clang only when optimising, so only unoptimised builds
    // print this.
    note(QStringLiteral("built without optimisation: these figures compare nothing; "
                        "scripts/bench.sh builds the benchmarks for release"));
#endif
}

void BenchReport::note(const QString &text) const
{
    out() << '[' << m_name << "] " << text << Qt::endl;
}

void BenchReport::figure(const QString &label, double value, const QString &unit, int decimals) const
{
    note(QStringLiteral("%1: %2%3").arg(label, QString::number(value, 'f', decimals),
                                         unit.isEmpty() ? QString() : QLatin1Char(' ') + unit));
}

void BenchReport::atMost(const QString &label, double value, double limit, const QString &unit,
                         int decimals)
{
    target(label, value, limit, true, unit, decimals);
}

void BenchReport::atLeast(const QString &label, double value, double limit, const QString &unit,
                          int decimals)
{
    target(label, value, limit, false, unit, decimals);
}

void BenchReport::target(const QString &label, double value, double limit, bool upper,
                         const QString &unit, int decimals)
{
    ++m_targets;
    // A value equal to the limit counts as met, for either direction.
    const bool met = upper ? value <= limit : value >= limit;
    QString verdict = QStringLiteral("met");
    if (!met) {
        ++m_missed;
        // The miss is measured relative to the limit: a value of 12 against an upper limit of 10
        // gives 20, printed as "MISSED by 20.0%". A zero limit has no ratio, so it is just
        // "MISSED".
        const double by = limit != 0 ? qAbs(value - limit) / qAbs(limit) * 100.0 : 0.0;
        verdict = limit != 0 ? QStringLiteral("MISSED by %1%").arg(by, 0, 'f', 1)
                             : QStringLiteral("MISSED");
    }
    const QString suffix = unit.isEmpty() ? QString() : QLatin1Char(' ') + unit;
    // Example: "growth: 18.5 MiB (target <= 16.0 MiB: MISSED by 15.6%)"; %3 puts the unit after
    // both numbers.
    note(QStringLiteral("%1: %2%3 (target %4 %5%3: %6)")
             .arg(label, QString::number(value, 'f', decimals), suffix,
                  upper ? QStringLiteral("<=") : QStringLiteral(">="),
                  QString::number(limit, 'f', decimals), verdict));
}

int BenchReport::finish() const
{
    // Nothing is printed when no target was checked.
    if (m_targets > 0)
        note(QStringLiteral("%1 of %2 targets met").arg(m_targets - m_missed).arg(m_targets));
    return 0;
}
