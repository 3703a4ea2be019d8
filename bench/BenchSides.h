#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// A benchmark whose sides (the console, a bare client) run in processes of
// their own: the parent starts this program again with --side=NAME and
// --port=PORT, and the side prints its result as a line for the parent.
struct BenchSide
{
    QString name; // empty in the parent
    quint16 port = 0;

    // Read from the application's arguments.
    static BenchSide fromArguments();
};

// Prints the side's line and leaves at once: what the side would do on
// its way out (the console's closing) is not part of what is measured.
[[noreturn]] void finishSide(const QString &line);

// Runs a side in a process of its own, true once `accepts` takes a line of
// its output; false (and why) when it never finishes within `timeoutMs` or
// prints no such line, whose error names what the side never did
// (`neverDid`, after "the NAME ") with the end of its error output.
bool runSide(const QString &side, quint16 port, int timeoutMs,
             const std::function<bool(const QString &)> &accepts, const QString &neverDid,
             QString *error);

// The same for a result that reads itself from a side's line
// (`Result::parse`) and says whether it is one (`valid()`): an invalid one
// when none came.
template <class Result>
Result runSide(const QString &side, quint16 port, int timeoutMs, const QString &neverDid,
               QString *error)
{
    Result result;
    runSide(
        side, port, timeoutMs,
        [&result](const QString &line) {
            result = Result::parse(line);
            return result.valid();
        },
        neverDid, error);
    return result;
}

// The console's command line that connects it, as the administrator, to
// the scripted dispatcher on the loopback port.
QStringList connectArguments(quint16 port, const QString &password);

// The order of the sides in a round: each goes first in every other one.
QStringList sidesOfRound(int round);

double median(QVector<double> values);
