/*
 * Runs benchmark sides as child processes of this same executable. The parent calls runSide, which
 * restarts the program with --side and --port, waits for it and scans its stdout for an accepted
 * line. The child reads those flags with fromArguments, does its work and prints its line through
 * finishSide. The remaining helpers build the console's arguments, alternate the sides' order and
 * take medians.
 */
#include "BenchSides.h"

#include <QCoreApplication>
#include <QProcess>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

BenchSide BenchSide::fromArguments()
{
    BenchSide side;
    // A later duplicate flag overrides an earlier one; a port that does not parse becomes 0.
    for (const QString &arg : QCoreApplication::arguments()) {
        if (arg.startsWith(QLatin1String("--side=")))
            side.name = arg.mid(7);
        else if (arg.startsWith(QLatin1String("--port=")))
            side.port = quint16(arg.mid(7).toUInt());
    }
    return side;
}

void finishSide(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    // _exit skips stdio flushing, so without this flush the line could be lost.
    std::fflush(stdout);
    _exit(0);
}

bool runSide(const QString &side, quint16 port, int timeoutMs,
             const std::function<bool(const QString &)> &accepts, const QString &neverDid,
             QString *error)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--side=") + side, QStringLiteral("--port=%1").arg(port)});
    // On timeout the child is killed and reaped before reporting the error.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        *error = QStringLiteral("the %1 never finished").arg(side);
        return false;
    }
    // The first line the callback accepts wins; lines are trimmed first, so trailing whitespace
    // does not matter.
    for (const QByteArray &line : process.readAllStandardOutput().split('\n'))
        if (accepts(QString::fromUtf8(line.trimmed())))
            return true;
    // What it said is shown only when it failed: Qt's warnings are noise otherwise.
    *error =
        QStringLiteral("the %1 %2: %3")
            .arg(side, neverDid, QString::fromUtf8(process.readAllStandardError().right(2000)));
    return false;
}

QStringList connectArguments(quint16 port, const QString &password)
{
    // Splitting on spaces yields one list item per argument.
    return QStringLiteral("-connect -server 127.0.0.1 -port %1 -user admin -pass %2")
        .arg(port)
        .arg(password)
        .split(QLatin1Char(' '));
}

QStringList sidesOfRound(int round)
{
    // Round 0 runs the console first, round 1 the bare client first, and so on.
    return round % 2 == 0 ? QStringList{QStringLiteral("console"), QStringLiteral("bare")}
                          : QStringList{QStringLiteral("bare"), QStringLiteral("console")};
}

// Taken by value, so sorting leaves the caller's vector alone; empty gives 0. {3,1,2} gives 2;
// {4,1,3,2} gives (2+3)/2 = 2.5.
double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    return values.size() % 2 ? values.at(middle) : (values.at(middle - 1) + values.at(middle)) / 2;
}
