// The user's wait when connecting to a large farm: the scripted dispatcher
// runs as its own process with 10,000 to 200,000 jobs (folders on top) and
// about 2,000 instances; the console, built and shown as the program builds
// it, is started on it with -connect and timed until it first paints the
// queue with rows. The baseline is a bare client on the same dispatcher that
// takes the same connection steps and only acknowledges each item, which is
// what the protocol itself costs. Both sides run in processes of their own,
// one after the other and alternating which goes first, so that each meets
// the same dispatcher and a fresh heap.
//
// The console's event loop is watched from -connect on: the longest turn
// while the jobs download runs, and the longest from its end until a second
// after the first paint (the queue built, sorted and shown). The resident
// memory that the connection added is divided by the jobs held. Then the
// console disconnects as a user does, Disconnect > Yes and at once Ctrl+Shift+C
// for the connect dialog: the longest turn until its queue is gone (written
// as the cache, copied, released) and a second after.

#include "BareClient.h"
#include "BenchReport.h"
#include "BenchSides.h"
#include "ConsoleBenchApplication.h"
#include "DispatcherProcess.h"
#include "ProcessMemory.h"
#include "TurnWatch.h"

#include <E2eFixture.h>

#include <Console.h>
#include <jobs/jobsBaseModel.h>
#include <link/DispatcherLink.h>
#include <queue/JobView.h>
#include <widgets/QSkinnedMessageBox.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QVector>

#include <sys/resource.h>

#include <algorithm>
#include <limits>

namespace MC = MessageCode;

namespace {

constexpr int Hosts = 1330; // one or two instances each: about 2,000
constexpr int SideTimeoutMs = 1800000;
constexpr int SettleMs = 1000;
constexpr double TurnLimitMs = 100.0;
constexpr double RatioLimit = 1.5;
constexpr int RatioSize = 100000;
constexpr double GrowthLimit = 1.2;
// What the console held per job before its connection was made faster.
constexpr double MemoryPerJobLimitKiB = 1.55;
const QString Password = QStringLiteral("admin");

// Processor time of the whole process, in seconds.
double processSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// What one side measured; a side prints it as one line for the parent.
// Each turn's processor time is taken beside its wall time: on a loaded
// machine a turn's wall time holds the waits of other programs too.
struct SideResult
{
    double seconds = -1;
    double processor = 0;
    double longestDuring = 0;
    double longestAfter = 0;
    double longestDuringProcessor = 0;
    double longestAfterProcessor = 0;
    double bytesPerJob = 0;
    int jobs = 0;
    // The console's disconnect: from Disconnect > Yes until the queue is
    // gone and the link is down, and its longest turn until a second after.
    double disconnectSeconds = 0;
    double longestDisconnect = 0;
    bool valid() const { return seconds >= 0; }

    // A turn that ended, in or after the download.
    void turn(bool downloaded, double length, double processor)
    {
        double &longest = downloaded ? longestAfter : longestDuring;
        double &longestProcessor = downloaded ? longestAfterProcessor : longestDuringProcessor;
        longest = qMax(longest, length);
        longestProcessor = qMax(longestProcessor, processor);
    }

    QString line() const
    {
        return QStringLiteral("result %1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
            .arg(seconds, 0, 'f', 4)
            .arg(processor, 0, 'f', 3)
            .arg(longestDuring * 1000, 0, 'f', 1)
            .arg(longestAfter * 1000, 0, 'f', 1)
            .arg(longestDuringProcessor * 1000, 0, 'f', 1)
            .arg(longestAfterProcessor * 1000, 0, 'f', 1)
            .arg(bytesPerJob, 0, 'f', 1)
            .arg(jobs)
            .arg(disconnectSeconds, 0, 'f', 4)
            .arg(longestDisconnect * 1000, 0, 'f', 1);
    }
    static SideResult parse(const QString &text)
    {
        SideResult result;
        const QStringList parts = text.split(QLatin1Char(' '));
        if (parts.size() != 11 || parts.at(0) != QLatin1String("result"))
            return result;
        result.seconds = parts.at(1).toDouble();
        result.processor = parts.at(2).toDouble();
        result.longestDuring = parts.at(3).toDouble() / 1000;
        result.longestAfter = parts.at(4).toDouble() / 1000;
        result.longestDuringProcessor = parts.at(5).toDouble() / 1000;
        result.longestAfterProcessor = parts.at(6).toDouble() / 1000;
        result.bytesPerJob = parts.at(7).toDouble();
        result.jobs = parts.at(8).toInt();
        result.disconnectSeconds = parts.at(9).toDouble();
        result.longestDisconnect = parts.at(10).toDouble() / 1000;
        return result;
    }
};

// Prints the result and leaves at once: the console's closing (the queue
// cache written for a whole farm) is not part of the wait.
[[noreturn]] void finishSide(const SideResult &result)
{
    finishSide(result.line());
}

// ---- the console ------------------------------------------------------------

// The end of the turn in which a queue view first painted rows.
class QueuePaintClock : public QObject
{
public:
    QueuePaintClock() { qApp->installEventFilter(this); }
    ~QueuePaintClock() override { qApp->removeEventFilter(this); }
    double shown() const { return m_shown; }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (m_painted || event->type() != QEvent::Paint)
            return false;
        auto *widget = qobject_cast<QWidget *>(object);
        auto *view = widget ? qobject_cast<JobView *>(widget->parentWidget()) : nullptr;
        if (!view || view->viewport() != widget || !view->model() || view->model()->rowCount() == 0)
            return false;
        m_painted = true;
        QTimer::singleShot(0, this, [this]() { m_shown = benchNow(); });
        return false;
    }

private:
    bool m_painted = false;
    double m_shown = 0;
};

// Disconnect > Yes as the user does it, then Ctrl+Shift+C at once: the
// question box is answered with a click on Yes, and the console stores its
// workspace (the views' filters, columns and open folders), ends the link
// and lets the queue go (kept as the cache on disk and in memory), then
// opens the connect dialog. Timed from the click until the queue is gone
// with nothing of it left to do and the link is down; its turns are
// watched from the click until a second after.
void disconnect(Console *console, SideResult &result)
{
    jobsBaseModel *model = console->jobsModel();
    TurnWatch turns;
    turns.setTurnObserver([&](double length) { result.longestDisconnect = qMax(result.longestDisconnect, length); });
    QEventLoop loop;
    QTimer check;
    double start = 0;
    double doneAt = 0;
    QObject::connect(&check, &QTimer::timeout, &loop, [&]() {
        const bool done = !console->isOnline() && model->jobCount() == 0 && model->isSettled();
        if (!done) {
            doneAt = 0;
            return;
        }
        if (doneAt == 0)
            doneAt = benchNow();
        if (benchNow() >= doneAt + SettleMs / 1000.0)
            loop.quit();
    });
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, &loop, [&]() {
        auto *box = qobject_cast<QSkinnedMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        for (QPushButton *button : box->findChildren<QPushButton *>()) {
            if (button->text() != QLatin1String("Yes"))
                continue;
            answer.stop();
            start = benchNow();
            turns.start();
            button->click();
            // Ctrl+Shift+C, the next thing the user does.
            QTimer::singleShot(0, console, [console]() { console->action(QStringLiteral("fileConnect"))->trigger(); });
            return;
        }
    });
    answer.start(10);
    QTimer::singleShot(SideTimeoutMs, &loop, &QEventLoop::quit);
    console->action(QStringLiteral("fileConnect"))->trigger();
    check.start(10);
    loop.exec();
    turns.stop();
    result.disconnectSeconds = doneAt > 0 && start > 0 ? doneAt - start : -1;
}

void runConsole(quint16 port)
{
    E2eFixture::prepareProcess();
    E2eFixture::resetProfile();
    E2eFixture fixture(E2eFixture::Mode::Program);
    Console *console = fixture.console();
    QueuePaintClock paints;
    const qint64 before = ProcessMemory::settledResidentBytes();

    // A turn belongs to the download until the link is past its jobs step
    // (the turn that ends the download is the first one after it).
    SideResult result;
    bool stepsBegun = false;
    TurnWatch turns;
    turns.setTurnProcessorObserver([&](double length, double processor) {
        const int step = console->link()->connectionStep();
        if (step <= 5)
            stepsBegun = true;
        result.turn(stepsBegun && step > 5, length, processor);
    });

    const double start = benchNow();
    const double processorStart = processSeconds();
    double processorShown = 0;
    double settledAt = 0;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&]() {
        if (paints.shown() <= 0 || !console->isOnline())
            return;
        if (processorShown == 0) {
            processorShown = processSeconds();
            settledAt = benchNow() + SettleMs / 1000.0;
        }
        if (benchNow() >= settledAt)
            loop.quit();
    });
    check.start(50);
    QTimer::singleShot(SideTimeoutMs, &loop, &QEventLoop::quit);
    turns.start();
    console->processArgs(connectArguments(port, Password));
    loop.exec();
    turns.stop();
    if (paints.shown() <= 0 || !console->isOnline())
        finishSide(result);
    result.seconds = paints.shown() - start;
    result.processor = processorShown - processorStart;
    result.jobs = console->jobsModel()->jobCount();
    result.bytesPerJob = double(ProcessMemory::settledResidentBytes() - before) / qMax(1, result.jobs);
    disconnect(console, result);
    finishSide(result);
}

// ---- the bare client ----------------------------------------------------------

// The connection steps the console takes, each item acknowledged at once
// and nothing kept: login, flow filter and server status, the template
// hashes, pools, hosts, jobs and the event log.
void runBare(quint16 port)
{
    SideResult result;
    TurnWatch turns;
    bool jobsDone = false;
    turns.setTurnProcessorObserver(
        [&](double length, double processor) { result.turn(jobsDone, length, processor); });
    const double start = benchNow();
    const double processorStart = processSeconds();
    BareClient client(Password, [&](BareClient &peer, int code) {
        switch (code) {
        case MC::LoginReply:
            peer.send(MC::DataFlowFilter, "7\n");
            peer.send(MC::ServerStatusRequest);
            break;
        case MC::ServerStatus:
            peer.send(MC::TemplateSyncRequest);
            break;
        case MC::TemplateHashMap:
            peer.send(MC::PoolsRequest);
            break;
        case MC::PoolsBegin:
        case MC::PoolsItem:
            peer.send(MC::PoolsAck);
            break;
        case MC::PoolsEnd:
            peer.send(MC::HostsRequest);
            break;
        case MC::HostsBegin:
        case MC::HostsItem:
            peer.send(MC::HostsAck);
            break;
        case MC::HostsEnd:
            peer.send(MC::JobsRequest);
            break;
        case MC::JobsBegin:
            peer.send(MC::JobsAck);
            break;
        case MC::JobsItem:
            peer.send(MC::JobsAck);
            ++result.jobs;
            break;
        case MC::JobsEnd:
            jobsDone = true;
            peer.send(MC::LogsRequest);
            break;
        case MC::LogsBegin:
        case MC::LogsItem:
            peer.send(MC::LogsAck);
            break;
        case MC::LogsEnd:
            peer.send(MC::ConnectionStepsDone);
            result.seconds = benchNow() - start;
            result.processor = processSeconds() - processorStart;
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

// The rounds of one side at one size.
struct Rounds
{
    QList<SideResult> results;

    double least(double SideResult::*field) const
    {
        double value = std::numeric_limits<double>::max();
        for (const SideResult &result : results)
            value = std::min(value, result.*field);
        return results.isEmpty() ? 0 : value;
    }
    // The worst round: a target that no turn may pass holds in every round.
    double most(double SideResult::*field) const
    {
        double value = 0;
        for (const SideResult &result : results)
            value = std::max(value, result.*field);
        return value;
    }
    double median(double SideResult::*field) const
    {
        QVector<double> values;
        for (const SideResult &result : results)
            values << result.*field;
        return ::median(values);
    }
    QString range(double SideResult::*field, double scale, int decimals) const
    {
        double low = std::numeric_limits<double>::max();
        double high = 0;
        for (const SideResult &result : results) {
            low = std::min(low, result.*field * scale);
            high = std::max(high, result.*field * scale);
        }
        if (results.isEmpty())
            return QStringLiteral("-");
        return QStringLiteral("%1-%2").arg(low, 0, 'f', decimals).arg(high, 0, 'f', decimals);
    }
};

struct SizeRun
{
    int plainJobs = 0;
    int jobs = 0;
    Rounds console;
    Rounds bare;
    // The console's median over the bare client's, of a field.
    double ratio(double SideResult::*field) const
    {
        const double bare = this->bare.median(field);
        return bare > 0 ? console.median(field) / bare : 0;
    }
    double ratio() const { return ratio(&SideResult::seconds); }
    double processorRatio() const { return ratio(&SideResult::processor); }
    // Best console time over best bare time, as it was judged before.
    double bestRatio() const
    {
        const double bare = this->bare.least(&SideResult::seconds);
        return bare > 0 ? console.least(&SideResult::seconds) / bare : 0;
    }
};

QList<int> sizesFrom(const QStringList &arguments, bool small)
{
    QList<int> sizes = small ? QList<int>{2000, 10000} : QList<int>{10000, 50000, 100000, 200000};
    for (const QString &arg : arguments) {
        if (!arg.startsWith(QLatin1String("--sizes=")))
            continue;
        sizes.clear();
        for (const QString &part : arg.mid(8).split(QLatin1Char(','), Qt::SkipEmptyParts))
            sizes << part.toInt();
    }
    return sizes;
}

int runParent(BenchReport &report)
{
    const QStringList arguments = QCoreApplication::arguments();
    const QList<int> sizes = sizesFrom(arguments, report.isSmall());
    const int rounds = report.repeats(3);
    QList<SizeRun> runs;
    for (int plainJobs : sizes) {
        DispatcherProcess dispatcher(QStringLiteral(ROVANE_DISPATCHER_PROGRAM));
        QString error;
        const QStringList farm = {QStringLiteral("--jobs"), QString::number(plainJobs), QStringLiteral("--hosts"),
                                  QString::number(Hosts), QStringLiteral("--chunks"), QStringLiteral("4")};
        if (!dispatcher.start(farm, Password, &error)) {
            report.note(QStringLiteral("ERROR: the scripted dispatcher did not start: %1").arg(error));
            return report.finish();
        }
        SizeRun run;
        run.plainJobs = plainJobs;
        run.jobs = dispatcher.jobCount();
        report.note(QStringLiteral("%1 jobs and folders, %2 instances from the scripted dispatcher on 127.0.0.1:%3")
                        .arg(dispatcher.jobCount())
                        .arg(dispatcher.instances())
                        .arg(dispatcher.port()));
        for (int i = 0; i < rounds; ++i) {
            for (const QString &side : sidesOfRound(i)) {
                const SideResult result = runSide<SideResult>(side, dispatcher.port(), SideTimeoutMs + 60000,
                                                              QStringLiteral("never showed the queue"), &error);
                if (!result.valid()) {
                    report.note(QStringLiteral("ERROR at %1 jobs: %2").arg(plainJobs).arg(error));
                    continue;
                }
                (side == QLatin1String("console") ? run.console : run.bare).results << result;
                report.note(QStringLiteral("%1 jobs, round %2, %3: %4 s (processor %5 s), longest turn %6 ms "
                                           "(processor %7 ms) during the download, %8 ms (processor %9 ms) after it%10")
                                .arg(plainJobs)
                                .arg(i + 1)
                                .arg(side, -7)
                                .arg(result.seconds, 0, 'f', 2)
                                .arg(result.processor, 0, 'f', 2)
                                .arg(result.longestDuring * 1000, 0, 'f', 0)
                                .arg(result.longestDuringProcessor * 1000, 0, 'f', 0)
                                .arg(result.longestAfter * 1000, 0, 'f', 0)
                                .arg(result.longestAfterProcessor * 1000, 0, 'f', 0)
                                .arg(side == QLatin1String("console")
                                         ? QStringLiteral("; disconnect %1 s, longest turn %2 ms")
                                               .arg(result.disconnectSeconds, 0, 'f', 2)
                                               .arg(result.longestDisconnect * 1000, 0, 'f', 0)
                                         : QString()));
            }
        }
        runs << run;
    }

    // Ratios of medians; turns as ranges over the rounds, wall (processor).
    report.note(QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9")
                    .arg(QStringLiteral("jobs"), 7)
                    .arg(QStringLiteral("console s"), 13)
                    .arg(QStringLiteral("bare s"), 13)
                    .arg(QStringLiteral("ratio"), 5)
                    .arg(QStringLiteral("console cpu s"), 13)
                    .arg(QStringLiteral("bare cpu s"), 13)
                    .arg(QStringLiteral("cpu ratio"), 9)
                    .arg(QStringLiteral("turn during ms"), 22)
                    .arg(QStringLiteral("turn after ms"), 22))
        ;
    for (const SizeRun &run : runs) {
        report.note(QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9")
                        .arg(run.plainJobs, 7)
                        .arg(run.console.range(&SideResult::seconds, 1, 2), 13)
                        .arg(run.bare.range(&SideResult::seconds, 1, 2), 13)
                        .arg(run.ratio(), 5, 'f', 2)
                        .arg(run.console.range(&SideResult::processor, 1, 2), 13)
                        .arg(run.bare.range(&SideResult::processor, 1, 2), 13)
                        .arg(run.processorRatio(), 9, 'f', 2)
                        .arg(run.console.range(&SideResult::longestDuring, 1000, 0) + QStringLiteral(" (")
                                 + run.console.range(&SideResult::longestDuringProcessor, 1000, 0)
                                 + QLatin1Char(')'),
                             22)
                        .arg(run.console.range(&SideResult::longestAfter, 1000, 0) + QStringLiteral(" (")
                                 + run.console.range(&SideResult::longestAfterProcessor, 1000, 0)
                                 + QLatin1Char(')'),
                             22));
        report.note(QStringLiteral("%1 jobs: console resident memory %2 KiB per job; best over best %3")
                        .arg(run.plainJobs)
                        .arg(run.console.range(&SideResult::bytesPerJob, 1 / 1024.0, 2))
                        .arg(run.bestRatio(), 0, 'f', 2));
    }
    for (const SizeRun &run : runs) {
        const QString at = QStringLiteral(" at %1 jobs").arg(run.plainJobs);
        report.figure(QStringLiteral("console processor time, median") + at,
                      run.console.median(&SideResult::processor), QStringLiteral("s"));
        report.figure(QStringLiteral("bare client processor time, median") + at,
                      run.bare.median(&SideResult::processor), QStringLiteral("s"));
        if (run.plainJobs == RatioSize) {
            report.atMost(QStringLiteral("ratio of medians console / bare client, connect to first paint") + at,
                          run.ratio(), RatioLimit, QString());
            report.atMost(QStringLiteral("ratio of medians console / bare client, processor time") + at,
                          run.processorRatio(), RatioLimit, QString());
        }
        // Every round's every turn: the worst round is judged.
        report.atMost(QStringLiteral("longest event-loop turn during the download, worst round") + at,
                      run.console.most(&SideResult::longestDuring) * 1000, TurnLimitMs, QStringLiteral("ms"), 0);
        report.atMost(QStringLiteral("longest event-loop turn after the download, worst round") + at,
                      run.console.most(&SideResult::longestAfter) * 1000, TurnLimitMs, QStringLiteral("ms"), 0);
        report.atMost(QStringLiteral("most processor time of a turn during the download, worst round") + at,
                      run.console.most(&SideResult::longestDuringProcessor) * 1000, TurnLimitMs,
                      QStringLiteral("ms"), 0);
        report.atMost(QStringLiteral("most processor time of a turn after the download, worst round") + at,
                      run.console.most(&SideResult::longestAfterProcessor) * 1000, TurnLimitMs,
                      QStringLiteral("ms"), 0);
        if (run.plainJobs >= RatioSize) {
            report.figure(QStringLiteral("disconnect until the queue is gone, worst round") + at,
                          run.console.most(&SideResult::disconnectSeconds), QStringLiteral("s"));
            report.atMost(QStringLiteral("longest event-loop turn of the disconnect, worst round") + at,
                          run.console.most(&SideResult::longestDisconnect) * 1000, TurnLimitMs,
                          QStringLiteral("ms"), 0);
        }
    }
    if (runs.size() >= 2 && runs.first().ratio() > 0) {
        // Linear: the console's time grows no faster than the wire's.
        report.atMost(QStringLiteral("ratio to the bare client at %1 jobs / at %2 jobs")
                          .arg(runs.last().plainJobs)
                          .arg(runs.first().plainJobs),
                      runs.last().ratio() / runs.first().ratio(), GrowthLimit, QString());
        report.atMost(QStringLiteral("console resident memory per job at %1 jobs").arg(runs.last().plainJobs),
                      runs.last().console.least(&SideResult::bytesPerJob) / 1024, MemoryPerJobLimitKiB,
                      QStringLiteral("KiB"));
    }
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
    BenchReport report(QStringLiteral("connect"), argc, argv);
    return runParent(report);
}
