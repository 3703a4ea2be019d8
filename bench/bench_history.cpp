// A chunk history query at farm scale: the scripted dispatcher runs as its
// own process with 100,000 jobs (about 600,000 chunks in its history); the
// console, connected to it, opens View > History view and browses the whole
// chunk range, which ends at the browser's bound of 200,000 chunks with the
// report. The baseline is a bare client that asks for the same range page
// by page, as the protocol allows (the next page is asked for after the
// last one's id), and keeps nothing. Both sides run in processes of their
// own, one after the other and alternating which goes first.
//
// The console's event loop is watched from the click on Browse range until
// the report is shown (the query), then while the report stands for a
// second, is closed, and a second query of a single job replaces the first
// one's chunks (the aftermath).

#include "BareClient.h"
#include "BenchReport.h"
#include "BenchSides.h"
#include "ConsoleBenchApplication.h"
#include "DispatcherProcess.h"
#include "TurnWatch.h"

#include <E2eFixture.h>

#include <Console.h>
#include <jobs/historyChunk.h>
#include <jobs/jobsBaseModel.h>
#include <link/DispatcherLink.h>
#include <reports/ChunksHistoryView.h>
#include <reports/HistoryBrowser.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <functional>
#include <limits>

namespace MC = MessageCode;

namespace {

constexpr int Jobs = 100000;
constexpr int SideTimeoutMs = 1800000;
constexpr int SettleMs = 1000;
constexpr double TurnLimitMs = 100.0;
constexpr double RatioLimit = 1.5;
const QString Password = QStringLiteral("admin");

// What one side measured, printed as one line for the parent.
struct SideResult
{
    double seconds = -1;
    int chunks = 0;
    double longestQuery = 0;
    double longestQueryProcessor = 0;
    double longestAfter = 0;
    double longestAfterProcessor = 0;
    bool valid() const { return seconds >= 0; }

    void turn(bool after, double length, double processor)
    {
        double &longest = after ? longestAfter : longestQuery;
        double &longestProcessor = after ? longestAfterProcessor : longestQueryProcessor;
        longest = qMax(longest, length);
        longestProcessor = qMax(longestProcessor, processor);
    }
    QString line() const
    {
        return QStringLiteral("result %1 %2 %3 %4 %5 %6")
            .arg(seconds, 0, 'f', 4)
            .arg(chunks)
            .arg(longestQuery * 1000, 0, 'f', 1)
            .arg(longestQueryProcessor * 1000, 0, 'f', 1)
            .arg(longestAfter * 1000, 0, 'f', 1)
            .arg(longestAfterProcessor * 1000, 0, 'f', 1);
    }
    static SideResult parse(const QString &text)
    {
        SideResult result;
        const QStringList parts = text.split(QLatin1Char(' '));
        if (parts.size() != 7 || parts.at(0) != QLatin1String("result"))
            return result;
        result.seconds = parts.at(1).toDouble();
        result.chunks = parts.at(2).toInt();
        result.longestQuery = parts.at(3).toDouble() / 1000;
        result.longestQueryProcessor = parts.at(4).toDouble() / 1000;
        result.longestAfter = parts.at(5).toDouble() / 1000;
        result.longestAfterProcessor = parts.at(6).toDouble() / 1000;
        return result;
    }
};

[[noreturn]] void finishSide(const SideResult &result)
{
    finishSide(result.line());
}

// Runs the event loop until the condition holds (checked every 10 ms) or
// the side's time runs out; false then.
bool waitUntil(const std::function<bool()> &condition)
{
    QEventLoop loop;
    QTimer check;
    bool met = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&]() {
        if (condition()) {
            met = true;
            loop.quit();
        }
    });
    check.start(10);
    QTimer::singleShot(SideTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return met;
}

void settle()
{
    const double until = benchNow() + SettleMs / 1000.0;
    waitUntil([until] { return benchNow() >= until; });
}

// The report while it runs; asked every 10 ms, so it must cost the console
// nothing next to a page (a walk over its windows took 6% of its time).
ChunksHistoryView *shownReport()
{
    return qobject_cast<ChunksHistoryView *>(QApplication::activeModalWidget());
}

// ---- the console ------------------------------------------------------------

void runConsole(quint16 port)
{
    E2eFixture::prepareProcess();
    E2eFixture::resetProfile();
    E2eFixture fixture(E2eFixture::Mode::Program);
    Console *console = fixture.console();
    SideResult result;
    console->processArgs(connectArguments(port, Password));
    if (!waitUntil([console] {
            return console->isOnline() && console->link()->connectionStep() == 7
                   && console->jobsModel()->isSettled();
        }))
        finishSide(result);
    settle();

    // View > History view: the browser comes up with the stored ranges, and
    // "Date range" covers all of it.
    auto *browser = console->findChild<HistoryBrowser *>();
    QAction *historyView = console->findChild<QAction *>(QStringLiteral("viewShowHistoryView"));
    historyView->trigger();
    if (!browser || !waitUntil([browser] { return browser->isVisible() && !browser->isQuerying(); }))
        finishSide(result);
    browser->findChild<QComboBox *>(QStringLiteral("chunksRangeSelector"))->setCurrentIndex(0);
    settle();

    bool after = false;
    TurnWatch turns;
    turns.setTurnProcessorObserver(
        [&](double length, double processor) { result.turn(after, length, processor); });
    auto *browse = browser->findChild<QPushButton *>(QStringLiteral("chunksBrowse"));
    double start = 0;
    QTimer::singleShot(0, browse, [&start, browse] {
        start = benchNow();
        browse->click();
    });
    turns.start();
    // The report runs its own loop: it is closed from within, and the wait
    // ends once it is gone and the browser idle again.
    int firstJob = 0;
    bool shown = false;
    const bool closed = waitUntil([&]() {
        if (ChunksHistoryView *report = shownReport(); report && !shown) {
            shown = true;
            result.seconds = benchNow() - start;
            after = true;
            result.chunks = browser->chunks().size();
            firstJob = result.chunks > 0 ? browser->chunks().first()->getJobId() : 0;
            QTimer::singleShot(SettleMs, report, &QDialog::reject);
        }
        return shown && !shownReport() && !browser->isQuerying();
    });
    if (!closed)
        finishSide(result);
    settle();
    // A query of one job lets go of the first one's chunks.
    browser->findChild<QComboBox *>(QStringLiteral("filter"))->setCurrentIndex(4);
    browser->findChild<QLineEdit *>(QStringLiteral("filterText"))->setText(QString::number(firstJob));
    QTimer::singleShot(0, browse, &QPushButton::click);
    shown = false;
    waitUntil([&]() {
        if (ChunksHistoryView *report = shownReport(); report && !shown) {
            shown = true;
            QTimer::singleShot(0, report, &QDialog::reject);
        }
        return shown && !shownReport() && !browser->isQuerying();
    });
    settle();
    turns.stop();
    finishSide(result);
}

// ---- the bare client ----------------------------------------------------------

// The same query: the stored chunk range from the history status, each
// page asked for after the last one's id, until the console's bound.
void runBare(quint16 port)
{
    SideResult result;
    TurnWatch turns;
    turns.setTurnProcessorObserver([&](double length, double processor) { result.turn(false, length, processor); });
    double start = 0;
    BareClient client(Password, [&](BareClient &peer, int code) {
        switch (code) {
        case MC::LoginReply:
            peer.send(MC::HistoryStatusRequest);
            break;
        case MC::HistoryStatus: {
            const QList<QByteArray> fields = peer.payload().split('\n');
            start = benchNow();
            peer.send(MC::ChunkHistoryQuery, fields.value(3) + '\n' + fields.value(4) + "\n\n\n");
            break;
        }
        case MC::ChunkHistoryAccepted:
            peer.send(MC::ChunkHistoryNextPage, "0\n");
            break;
        case MC::ChunkHistoryPage:
            // The record's second line is its id.
            if (++result.chunks < HistoryBrowser::MaxChunks) {
                peer.send(MC::ChunkHistoryNextPage, peer.payload().split('\n').value(1) + '\n');
                break;
            }
            Q_FALLTHROUGH();
        case MC::ChunkHistoryDone:
            result.seconds = benchNow() - start;
            peer.finish();
            break;
        default:
            break;
        }
    });
    turns.start();
    client.run(port, SideTimeoutMs);
    turns.stop();
    finishSide(result);
}

// ---- the parent -----------------------------------------------------------------

int runParent(BenchReport &report)
{
    const int jobs = report.isSmall() ? Jobs / 10 : Jobs;
    DispatcherProcess dispatcher(QStringLiteral(ROVANE_DISPATCHER_PROGRAM));
    QString error;
    if (!dispatcher.start({QStringLiteral("--jobs"), QString::number(jobs)}, Password, &error)) {
        report.note(QStringLiteral("ERROR: the scripted dispatcher did not start: %1").arg(error));
        return report.finish();
    }
    report.note(QStringLiteral("%1 jobs and folders from the scripted dispatcher on 127.0.0.1:%2")
                    .arg(dispatcher.jobCount())
                    .arg(dispatcher.port()));
    const int rounds = report.repeats(3);
    QList<SideResult> consoleRounds, bareRounds;
    for (int i = 0; i < rounds; ++i) {
        for (const QString &side : sidesOfRound(i)) {
            const SideResult result = runSide<SideResult>(side, dispatcher.port(), SideTimeoutMs + 60000,
                                                          QStringLiteral("never ended its query"), &error);
            if (!result.valid()) {
                report.note(QStringLiteral("ERROR: %1").arg(error));
                continue;
            }
            const bool console = side == QLatin1String("console");
            (console ? consoleRounds : bareRounds) << result;
            report.note(QStringLiteral("round %1, %2: %3 chunks in %4 s, longest turn %5 ms (processor %6 ms)%7")
                            .arg(i + 1)
                            .arg(side, -7)
                            .arg(result.chunks)
                            .arg(result.seconds, 0, 'f', 2)
                            .arg(result.longestQuery * 1000, 0, 'f', 0)
                            .arg(result.longestQueryProcessor * 1000, 0, 'f', 0)
                            .arg(console ? QStringLiteral("; after it %1 ms (processor %2 ms)")
                                               .arg(result.longestAfter * 1000, 0, 'f', 0)
                                               .arg(result.longestAfterProcessor * 1000, 0, 'f', 0)
                                         : QString()));
        }
    }
    if (consoleRounds.isEmpty() || bareRounds.isEmpty())
        return report.finish();
    auto values = [](const QList<SideResult> &results, double SideResult::*field) {
        QVector<double> out;
        for (const SideResult &result : results)
            out << result.*field;
        return out;
    };
    auto worst = [&values](const QList<SideResult> &results, double SideResult::*field) {
        const QVector<double> all = values(results, field);
        return *std::max_element(all.cbegin(), all.cend());
    };
    const double console = median(values(consoleRounds, &SideResult::seconds));
    const double bare = median(values(bareRounds, &SideResult::seconds));
    report.figure(QStringLiteral("console: click on Browse range until the report shows, median"), console,
                  QStringLiteral("s"));
    report.figure(QStringLiteral("bare client: the same query, median"), bare, QStringLiteral("s"));
    report.atMost(QStringLiteral("ratio of medians console / bare client"), bare > 0 ? console / bare : 0,
                  RatioLimit, QString());
    report.figure(QStringLiteral("whole query, console, worst round"), worst(consoleRounds, &SideResult::seconds),
                  QStringLiteral("s"));
    // Every round's every turn: the worst round is judged.
    report.atMost(QStringLiteral("longest event-loop turn of the query, worst round"),
                  worst(consoleRounds, &SideResult::longestQuery) * 1000, TurnLimitMs, QStringLiteral("ms"), 0);
    report.atMost(QStringLiteral("most processor time of a turn of the query, worst round"),
                  worst(consoleRounds, &SideResult::longestQueryProcessor) * 1000, TurnLimitMs,
                  QStringLiteral("ms"), 0);
    report.atMost(QStringLiteral("longest event-loop turn with the report shown, closed and replaced, worst round"),
                  worst(consoleRounds, &SideResult::longestAfter) * 1000, TurnLimitMs, QStringLiteral("ms"), 0);
    report.atMost(QStringLiteral("most processor time of a turn with the report shown, closed and replaced, "
                                 "worst round"),
                  worst(consoleRounds, &SideResult::longestAfterProcessor) * 1000, TurnLimitMs,
                  QStringLiteral("ms"), 0);
    return report.finish();
}

} // namespace

int main(int argc, char **argv)
{
    ConsoleBenchApplication app(argc, argv);
    const BenchSide side = BenchSide::fromArguments();
    if (side.name == QLatin1String("console"))
        runConsole(side.port);
    if (side.name == QLatin1String("bare"))
        runBare(side.port);
    BenchReport report(QStringLiteral("history"), argc, argv);
    return runParent(report);
}
