// The reports under load.
//
// Event log: a log view over 100,000 entries (sorted newest first, as a new
// view opens) while new entries arrive 100 per second; the longest turn of
// the event loop is what the user sees as a stall. Baseline: the same
// arrivals with no view open.
//
// Statistics: the live view over a window of "maximumSamples" (64) samples
// while thousands arrive; the cost of a sample late in the run against
// one of the first, the samples held, and the repaints of each graph per
// sample and while no sample comes.
//
// History: a chunk history query of 20,000 pages streamed into the
// browser; per-page cost late against early, the page requests
// outstanding at any time, and the report built over the result. Baseline:
// reading the same pages alone.

#include "BenchReport.h"
#include "TurnWatch.h"

#include <core/ConsolePreferences.h>
#include <core/DispatcherSession.h>
#include <jobs/historyChunk.h>
#include <rclientlib/RFarmConstants.h>
#include <rclientlib/RHistoryChunk.h>
#include <rclientlib/RLog.h>
#include <rclientlib/RServerStatus.h>
#include <rclientlib/RStatisticsSample.h>
#include <reports/ChunksHistoryView.h>
#include <reports/HistoryBrowser.h>
#include <reports/LiveStatistics.h>
#include <reports/LogView.h>
#include <reports/LogViewHolder.h>
#include <reports/LogViewLinks.h>
#include <reports/ReportsContext.h>
#include <reports/StatisticsGraphs.h>
#include <reports/StatisticsView.h>
#include <reports/logsBaseModel.h>
#include <rnet/DispatcherMessageCodes.h>

#include <qwt_plot_canvas.h>

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Runs three report benchmarks and sends their figures and limits to one BenchReport; each runs
// when named by a --case= argument, and all run when none is named. Requests answers the session
// by counting each request sent, granting all rights and reporting itself online, and it builds
// the ReportsContext the views take. Links answers the log view's link calls with no views and no
// jobs. The log case times a model taking in a download and then live arrivals; the statistics
// case feeds a live window and counts graph repaints; the history case streams chunk pages into
// the browser.
class Requests : public DispatcherSession
{
public:
    bool sendRequest(int, const QByteArray &) override
    {
        ++sent;
        return true;
    }
    unsigned long long rights() const override { return RClientLib::Rights::AllRights; }
    bool isOnline() const override { return true; }
    // logs and links stay null unless given; only the log view passes them.
    ReportsContext context(logsBaseModel *logs = nullptr, LogViewLinks *links = nullptr)
    {
        ReportsContext context;
        context.session = this;
        context.preferences = &preferences;
        context.serverStatus = &status;
        context.logs = logs;
        context.links = links;
        return context;
    }
    RClientLib::RServerStatus status;
    consolePreferences preferences;
    // Incremented on each sendRequest call; the history case reads its change across each page to
    // track outstanding requests.
    int sent = 0;
};

class Links : public LogViewLinks
{
public:
    bool logsFlowEnabled() const override { return true; }
    void changeLogsNetFilter(bool) override {}
    void resyncLogs() override {}
    QList<View> queueViews() const override { return {}; }
    QList<View> instancesViews() const override { return {}; }
    void selectJobInView(int, int) override {}
    void selectInstanceInView(int, int) override {}
    job *findJob(int) const override { return nullptr; }
    void selectChunk(job *, int, bool) override {}
    void buildScriptsMenu(QMenu *, QSignalMapper *, int) override {}
    void launchScript(QObject *, QObject *) override {}
};

QList<QByteArray> logRecord(int id)
{
    RClientLib::RLog entry;
    entry.setEventID(id);
    entry.setType(1 << (id % 4));
    entry.setTime(1700000000 + id);
    entry.setSourceIp("10.0." + QByteArray::number(id % 200) + '.' + QByteArray::number(id % 250));
    entry.setSourceHost("node" + QByteArray::number(id % 300));
    entry.setUser(id % 7 ? "@directory@artist" : "admin");
    entry.setJobID(id % 5000);
    entry.setDescription("Chunk " + QByteArray::number(id % 40) + " of job " +
                         QByteArray::number(id % 5000) + " completed on node" +
                         QByteArray::number(id % 300));
    return entry.Marshall().split('\n');
}

// 100 new entries a second for `seconds`, each turn adding what is due;
// the longest turn meanwhile.
double liveArrivals(logsBaseModel &model, int firstId, double seconds, int *added)
{
    TurnWatch watch;
    QEventLoop loop;
    QTimer feed;
    feed.setInterval(10);
    int next = firstId;
    const double start = benchNow();
    // Each 10 ms tick adds every entry due by the elapsed time, so a late tick catches up: at
    // 0.255 s, due is firstId + 25, and if next stood at firstId + 20, five entries are added in
    // that one turn.
    QObject::connect(&feed, &QTimer::timeout, &loop, [&] {
        const double elapsed = benchNow() - start;
        const int due = firstId + int(elapsed * 100);
        while (next < due)
            model.addLogRecord(logRecord(next++));
        // The loop quits at the first tick after seconds have passed, so the arrivals last at
        // least seconds.
        if (elapsed >= seconds)
            loop.quit();
    });
    watch.start();
    feed.start();
    loop.exec();
    watch.stop();
    *added = next - firstId;
    return watch.longest();
}

void logsCase(BenchReport &report)
{
    const int entries = report.isSmall() ? 20000 : 100000;
    const double seconds = report.isSmall() ? 1.0 : 3.0;
    int added = 0;
    double baseline = 0;
    // The baseline adds the same entries one at a time to a model with no view, then runs the same
    // arrivals.
    if (report.runsBaseline()) {
        logsBaseModel alone;
        for (int id = 1; id <= entries; ++id)
            alone.addLogRecord(logRecord(id));
        baseline = liveArrivals(alone, entries + 1, seconds, &added);
        report.figure(QStringLiteral("logs: longest turn without a view"), baseline * 1000,
                      QStringLiteral("ms"));
    }
    if (!report.runsSubject())
        return;
    // The download's records as they come off the link, read before the
    // clock starts: what is timed is the model taking them in.
    QList<QList<QByteArray>> records;
    records.reserve(entries);
    for (int id = 1; id <= entries; ++id)
        records << logRecord(id);
    logsBaseModel model;
    {
        // A separate model measures the download alone, with no view; it is destroyed at the
        // closing brace, before any view opens.
        logsBaseModel downloaded;
        const double downloadStart = benchNow();
        downloaded.beginDownload();
        for (const QList<QByteArray> &record : records)
            downloaded.addPendingRecord(record);
        downloaded.flushPending();
        report.atMost(QStringLiteral("logs: %1 entries downloaded into the model, without a view").arg(entries),
                      (benchNow() - downloadStart) * 1000, 5000, QStringLiteral("ms"));
    }
    // The main model takes the pending records before the view exists and flushes them only after
    // the holder is shown, so the flush lands in a live view.
    model.beginDownload();
    for (const QList<QByteArray> &record : records)
        model.addPendingRecord(record);
    Requests requests;
    Links links;
    LogViewHolder holder(requests.context(&model, &links), 1);
    holder.resize(1200, 800);
    holder.show();
    const double flushStart = benchNow();
    model.flushPending();
    QCoreApplication::processEvents();
    // The end of a download is one turn: the whole log sorted into the view.
    report.atMost(QStringLiteral("logs: %1 entries shown, sorted, after the download").arg(entries),
                  (benchNow() - flushStart) * 1000, 1000, QStringLiteral("ms"));
    // Ids continue after the downloaded ones, and every turn during these arrivals must stay
    // within 50 ms.
    const double longest = liveArrivals(model, entries + 1, seconds, &added);
    report.atMost(QStringLiteral("logs: longest turn with %1 entries, %2 arriving per second")
                      .arg(entries)
                      .arg(qRound(added / seconds)),
                  longest * 1000, 50, QStringLiteral("ms"));
    // With --uniform-rows, the arrivals run again with ids after those already added, and added is
    // overwritten by this run's count.
    if (QCoreApplication::arguments().contains(QStringLiteral("--uniform-rows"))) {
        holder.view()->setUniformRowHeights(true);
        const double uniform = liveArrivals(model, entries + added + 1, seconds, &added);
        report.figure(QStringLiteral("logs: longest turn with rows of one height"), uniform * 1000,
                      QStringLiteral("ms"));
    }
}

// Sample i comes 5 s after sample i - 1 and its counts cycle with i; the marshalled sample is sent
// as one Base64 string in a list.
QStringList liveSample(int i)
{
    RClientLib::RStatisticsSample s;
    s.setSampleTime(1700000000 + i * 5);
    s.setUsedNodes(20 + i % 30);
    s.setPausedNodes(i % 7);
    s.setIdleNodes(40 - i % 30);
    s.setUnavailableNodes(i % 3);
    s.setConnectedNodes(60);
    s.setNodesInBytes(quint64(i) * 100000);
    s.setNodesOutBytes(quint64(i) * 150000);
    s.setNodesInKbs(100 + i % 50);
    s.setNodesOutKbs(200 + i % 80);
    return {QString::fromLatin1(s.Marshall().toBase64())};
}

// Counts the paint events of the graphs' canvases.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

void statisticsCase(BenchReport &report)
{
    const int samples = report.isSmall() ? 1000 : 5000;
    const int window = 64;
    // Holds a window of 64 samples; the check below expects no more than that after thousands have
    // arrived.
    LiveStatistics live(window);
    Requests requests;
    // Three samples arrive before the view exists, so its graphs open with data; the timed feed
    // resumes at sample 3.
    for (int i = 0; i < 3; ++i)
        live.receiveSample(liveSample(i), 1700000000);
    requests.preferences.resetColors();
    StatisticsView view(live.series(), live.series(), live.series(), live.samples(),
                        requests.context());
    QObject::connect(live.currentSample(), &RConsoleStatisticsSample::statsUpdated, &view,
                     &StatisticsView::updateStats);
    view.resize(900, 600);
    view.show();
    PaintCounter counter;
    for (QwtPlot *graph :
         {static_cast<QwtPlot *>(view.connectionsGraph()),
          static_cast<QwtPlot *>(view.bandwidthGraph()), static_cast<QwtPlot *>(view.bytesGraph())})
        graph->canvas()->installEventFilter(&counter);
    // The initial paints happen here; the counter is reset just before feeding, so they are not
    // counted.
    QCoreApplication::processEvents();

    // Receives samples from up to to, turning the event loop after each so their repaints fall
    // inside the timing, and returns the average seconds per sample.
    auto feed = [&](int from, int to) {
        const double start = benchNow();
        for (int i = from; i < to; ++i) {
            live.receiveSample(liveSample(i), 1700000000);
            QCoreApplication::processEvents();
        }
        return (benchNow() - start) / (to - from);
    };
    counter.paints = 0;
    // Samples 3 to 63, 61 in all, fed while the window is still filling.
    const double early = feed(3, window);
    const int earlyPaints = counter.paints;
    feed(window, samples - 200);
    const double late = feed(samples - 200, samples);
    report.figure(QStringLiteral("statistics: one sample among the first %1").arg(window),
                  early * 1000, QStringLiteral("ms"));
    report.figure(QStringLiteral("statistics: one sample after %1").arg(samples - 200), late * 1000,
                  QStringLiteral("ms"));
    report.atMost(QStringLiteral("statistics: late sample against early one"), late / early, 1.5,
                  QStringLiteral("x"));
    report.atMost(QStringLiteral("statistics: samples held after %1").arg(samples),
                  live.samples()->size(), window, QString(), 0);
    // The connections page is the one shown: one repaint of its graph per
    // sample at most.
    report.atMost(QStringLiteral("statistics: repaints of the shown graph per sample"),
                  double(earlyPaints) / (window - 3), 1.0, QString());
    counter.paints = 0;
    // After the reset, the loop idles 500 ms with no sample, and any paint counts against the
    // limit of 0.
    QEventLoop idle;
    QTimer::singleShot(500, &idle, &QEventLoop::quit);
    idle.exec();
    report.atMost(QStringLiteral("statistics: repaints in 500 ms without a sample"), counter.paints,
                  0, QString(), 0);
}

// id 85 gives job 1 + 85 / 40 = 3, chunk 1 + 85 % 40 = 6 and name shot_2. Every fifth id completes
// with warnings, and each chunk ends 120 s after its start, which comes 10 s after the previous
// chunk's start.
QByteArray chunkPage(int id)
{
    RClientLib::RHistoryChunk chunk;
    chunk.setId(id);
    chunk.setJobId(1 + id / 40);
    chunk.setChunkId(1 + id % 40);
    chunk.setJobName("shot_" + QByteArray::number(id / 40));
    chunk.setJobGroup("castle");
    chunk.setJobProject("/projects/castle");
    chunk.setJobFile("/projects/castle/shot.scn");
    chunk.setJobDepartment("lighting");
    chunk.setRenderingHost("node" + QByteArray::number(id % 300));
    chunk.setStatus(id % 5 == 0 ? RClientLib::HistoryStatus::CompletedWarnings
                                : RClientLib::HistoryStatus::Completed);
    chunk.setPacketSize(4);
    chunk.setStartTime(1700000000 + id * 10);
    chunk.setEndTime(1700000000 + id * 10 + 120);
    return chunk.Marshall();
}

void historyCase(BenchReport &report)
{
    const int pages = report.isSmall() ? 4000 : 20000;
    QVector<QByteArray> texts;
    texts.reserve(pages);
    for (int i = 1; i <= pages; ++i)
        texts << chunkPage(i);

    double baseline = 0;
    // Held until the end, as the browser holds its own, so that neither
    // side runs on memory the other just gave back.
    QList<historyChunk *> read;
    // The baseline unmarshals each page into its own historyChunk, timed as an average per page.
    if (report.runsBaseline()) {
        const double start = benchNow();
        for (const QByteArray &text : texts) {
            auto *chunk = new historyChunk;
            chunk->Unmarshall(text);
            read << chunk;
        }
        baseline = (benchNow() - start) / pages;
        report.figure(QStringLiteral("history: reading one page alone"), baseline * 1e6,
                      QStringLiteral("us"));
    }
    // Releases every chunk the baseline read and empties the list; it runs on both ways out of the
    // function.
    auto releaseRead = [&read] {
        for (historyChunk *chunk : read)
            chunk->Release();
        read.clear();
    };
    if (!report.runsSubject()) {
        releaseRead();
        return;
    }
    Requests requests;
    HistoryBrowser browser(requests.context());
    browser.enableActions(true);
    browser.findChild<QComboBox *>(QStringLiteral("chunksRangeSelector"))->setCurrentIndex(1);
    // Invoked by name on an object in this thread, so it runs before the next line.
    QMetaObject::invokeMethod(&browser, "slotChunksBrowse");
    // Accepting the query starts the stream; any request it sends happens before the loop and is
    // not counted in outstanding.
    browser.chunksQueryAccepted({QStringLiteral("0"), QStringLiteral("0"), QString::number(pages)});
    int outstanding = 0;
    int mostOutstanding = 0;
    // With 20,000 pages, the first 2,000 are timed as early and the last 2,000 as late.
    const int tenth = pages / 10;
    double early = 0;
    double late = 0;
    for (int i = 0; i < pages; ++i) {
        const int sentBefore = requests.sent;
        const double start = benchNow();
        browser.chunkPageReceived(texts.at(i));
        const double spent = benchNow() - start;
        if (i < tenth)
            early += spent;
        else if (i >= pages - tenth)
            late += spent;
        // Each page adds the requests it caused and removes the one it answered, and the + 1
        // counts the request in flight when the loop began. If every page sends exactly one
        // request, outstanding stays 0 and the most is 1; a page that sends two raises it to 2.
        outstanding += requests.sent - sentBefore;
        --outstanding; // the page just handled answered one
        mostOutstanding = qMax(mostOutstanding, outstanding + 1);
    }
    report.figure(QStringLiteral("history: one page, first tenth"), early / tenth * 1e6,
                  QStringLiteral("us"));
    report.figure(QStringLiteral("history: one page, last tenth"), late / tenth * 1e6,
                  QStringLiteral("us"));
    report.atMost(QStringLiteral("history: late page against early one"), late / early, 1.5,
                  QStringLiteral("x"));
    // Skipped when no baseline ran; otherwise it is the mean of the early and late per-page times
    // divided by the baseline's per-page time.
    if (baseline > 0)
        report.figure(QStringLiteral("history: page in the browser against reading it alone"),
                      (early + late) / (2 * tenth) / baseline, QStringLiteral("x"));
    report.atMost(QStringLiteral("history: page requests outstanding at once"), mostOutstanding, 1,
                  QString(), 0);
    // A copy of the browser's list. The report view is built over it and destroyed at the closing
    // brace, and its construction is what is timed.
    QList<historyChunk *> chunks = browser.chunks();
    const double reportStart = benchNow();
    {
        ChunksHistoryView view(&chunks);
        report.figure(QStringLiteral("history: report of %1 chunks built").arg(pages),
                      (benchNow() - reportStart) * 1000, QStringLiteral("ms"));
    }
    browser.cancelQuery();
    releaseRead();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchReport report(QStringLiteral("reports"), argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // With no --case= argument every case runs; with one or more, only the named ones run, so
    // --case=history runs the history case alone.
    auto wanted = [&arguments](const char *name) {
        bool any = false;
        for (const QString &arg : arguments)
            if (arg.startsWith(QLatin1String("--case=")))
                any = true;
        return !any || arguments.contains(QStringLiteral("--case=") + QLatin1String(name));
    };
    // The cases run in this order, all reporting to the same BenchReport, whose finish result
    // becomes the exit status.
    if (wanted("logs"))
        logsCase(report);
    if (wanted("statistics"))
        statisticsCase(report);
    if (wanted("history"))
        historyCase(report);
    return report.finish();
}
