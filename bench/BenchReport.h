#pragma once

#include <QString>
#include <QStringList>

// Prints a benchmark's figures, one per line, prefixed with the benchmark's
// name, and checks each target figure: "met", or "missed by N%" with how far
// it lies from the limit. Command-line flags are read here too.
class BenchReport
{
public:
    BenchReport(const QString &name, int argc, char **argv);

    // --small: the reduced size used under callgrind.
    bool isSmall() const { return m_small; }
    // --only=subject / --only=baseline: run one side (for callgrind).
    bool runsSubject() const { return m_only.isEmpty() || m_only == QLatin1String("subject"); }
    bool runsBaseline() const { return m_only.isEmpty() || m_only == QLatin1String("baseline"); }
    bool runsBoth() const { return m_only.isEmpty(); }
    // --repeat=N: repetitions per timed side (best one counts).
    int repeats(int fallback) const { return m_repeats > 0 ? m_repeats : fallback; }

    void note(const QString &text) const;
    void figure(const QString &label, double value, const QString &unit, int decimals = 2) const;
    // A figure that must stay at or under the limit.
    void atMost(const QString &label, double value, double limit, const QString &unit,
                int decimals = 2);
    // A figure that must reach at least the limit.
    void atLeast(const QString &label, double value, double limit, const QString &unit,
                 int decimals = 2);

    int missed() const { return m_missed; }
    // Prints the closing line; the exit code is 0 whatever the figures.
    int finish() const;

private:
    void target(const QString &label, double value, double limit, bool upper, const QString &unit,
                int decimals);

    QString m_name;
    QString m_only;
    bool m_small = false;
    int m_repeats = 0;
    int m_missed = 0;
    int m_targets = 0;
};

// Seconds since an arbitrary start, for timing.
double benchNow();
