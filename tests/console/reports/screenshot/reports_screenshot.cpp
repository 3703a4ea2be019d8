// Shows the live statistics view, the history browser or a logs view over
// the scripted dispatcher's generated farm and saves a picture of the screen.
// Usage: reports_screenshot statistics|statsbound|history|query|chunks|logs <output.png>

#include <SimFarm.h>
#include <RovaneRelease.h>
#include <SimHistory.h>

#include <core/ConsolePreferences.h>
#include <core/DispatcherSession.h>
#include <rclientlib/RFarmConstants.h>
#include <rclientlib/RServerStatus.h>
#include <jobs/historyChunk.h>
#include <reports/ChunksHistoryView.h>
#include <reports/HistoryBrowser.h>
#include <reports/LiveStatistics.h>
#include <reports/LogView.h>
#include <reports/LogViewBar.h>
#include <reports/LogViewHolder.h>
#include <reports/LogViewLinks.h>
#include <reports/ReportsContext.h>
#include <reports/StatisticsSeries.h>
#include <reports/StatisticsView.h>
#include <reports/logsBaseModel.h>

#include <IconLoader.h>

#include "Screenshot.h"
#include "ScreenshotSkin.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace {

// A connected console as the windows see it.
class ShotSession : public DispatcherSession
{
public:
    // Every request reports success, every right is granted and the session is always online, so
    // the windows show their fully enabled state.
    bool sendRequest(int, const QByteArray &) override { return true; }
    unsigned long long rights() const override { return RClientLib::Rights::AllRights; }
    bool isOnline() const override { return true; }
};

// A console with no other views and no scripts.
class ShotLinks : public LogViewLinks
{
public:
    // Each method does nothing or answers empty, so context menus list no views and no scripts.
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Returns 2 without drawing when the mode or the output path is missing.
    if (argc < 3) {
        qWarning("usage: reports_screenshot statistics|statsbound|history|query|chunks|logs <output.png>");
        return 2;
    }
    const QString which = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    // The skin is applied before any window is built.
    Screenshot::applySkin(app, QStringLiteral("Flat dark"));

    // Fixed settings give the same farm, history and picture on every run.
    SimFarmSettings settings;
    settings.seed = 5;
    settings.jobs = 80;
    settings.hosts = 12;
    settings.now = 1765700000;
    SimFarm farm;
    farm.generate(settings);
    SimHistory history;
    history.generate(farm);

    ShotSession session;
    consolePreferences preferences;
    preferences.resetColors();
    // The status carries release details and the startup time that the windows' summaries and
    // sample offsets read.
    RClientLib::RServerStatus server;
    server.setReleaseVersion(ROVANE_RELEASE);
    server.setReleaseBuild("scripted");
    server.setManagementProtocolVersion(862);
    // Startup is the first history sample's time, so sample offsets start from it.
    const qint64 startup = history.samples().first().sample.getSampleTime();
    server.setStartupTime(startup);
    ReportsContext context;
    context.session = &session;
    context.preferences = &preferences;
    context.serverStatus = &server;

    // Set by whichever branch runs. Any first argument not matched above, "history" included,
    // falls to the last branch, so shown is never left null.
    QWidget *shown = nullptr;
    LiveStatistics live(64);
    // Sized to the whole history, so the first third fed to it below always fits.
    LiveStatistics part(history.samples().size());
    std::unique_ptr<StatisticsView> view;
    std::unique_ptr<HistoryBrowser> browser;
    logsBaseModel logs;
    ShotLinks links;
    std::unique_ptr<LogViewHolder> logsView;
    QList<historyChunk *> chunks;
    std::unique_ptr<ChunksHistoryView> report;
    if (which == QLatin1String("chunks")) {
        // The report of a query that ended at the bound, a third of the way.
        const int held = history.chunks().size() / 3;
        // Each chunk is copied by marshalling the history record and unmarshalling it into a new
        // historyChunk; the list owns them until they are released at the end.
        for (int i = 0; i < held; ++i) {
            auto *chunk = new historyChunk;
            chunk->Unmarshall(history.chunks().at(i).Marshall());
            chunks.append(chunk);
        }
        // Passing the full stored count as the total makes the report describe itself as ending at
        // the bound.
        report.reset(new ChunksHistoryView(&chunks, nullptr, history.chunks().size()));
        report->resize(900, 560);
        shown = report.get();
    } else if (which == QLatin1String("logs")) {
        QList<QIcon> icons;
        // Icons are loaded in the order typePictureNames lists them, and the first four are passed
        // to the model.
        for (const QString &name : logsBaseModel::typePictureNames()) {
            QIcon icon;
            IconLoader::loadIcon(true, icon, logsBaseModel::typePicturesGroup(), name);
            icons.append(icon);
        }
        logs.setTypeIcons(icons.at(0), icons.at(1), icons.at(2), icons.at(3));
        for (const RClientLib::RLog &entry : farm.logs())
            logs.addLogRecord(entry.Marshall().split('\n'));
        context.logs = &logs;
        context.links = &links;
        logsView.reset(new LogViewHolder(context, 1));
        // Turns the network filter on in the bar, so the picture shows it enabled.
        logsView->bar()->changeNetFilter(true);
        logsView->resize(900, 520);
        shown = logsView.get();
    } else if (which == QLatin1String("statistics")) {
        // Each sample is marshalled and base64-encoded into a single field, the form the live
        // receiver takes a sample in.
        for (const SimHistory::Sample &stored : history.samples())
            live.receiveSample({QString::fromLatin1(stored.sample.Marshall().toBase64())}, startup);
        view.reset(new StatisticsView(live.series(), live.series(), live.series(), live.samples(),
                                      context));
        view->resize(900, 620);
        shown = view.get();
    } else if (which == QLatin1String("statsbound")) {
        // The history view of a query that ended at the bound, a third of
        // the way.
        const int held = history.samples().size() / 3;
        for (int i = 0; i < held; ++i)
            part.receiveSample(
                {QString::fromLatin1(history.samples().at(i).sample.Marshall().toBase64())}, startup);
        // The third series is left null, and the full sample count is passed so the view describes
        // itself as ending at the bound.
        view.reset(new StatisticsView(part.series(), part.series(), nullptr, part.samples(), context,
                                      nullptr, history.samples().size()));
        // The summaries are hidden, so the graphs take the space.
        view->setSummariesVisible(false);
        view->resize(900, 620);
        shown = view.get();
    } else if (which == QLatin1String("query")) {
        // A query under way that the bound will end: the bar counts towards
        // the 200,000 chunks it will hold.
        browser.reset(new HistoryBrowser(context));
        // The status payload is split into fields the same way the link splits a HistoryStatus
        // reply.
        browser->historyStatus(QString::fromLatin1(history.statusPayload()).split('\n'));
        // The chunk browse slot is invoked through the meta-object by name, starting a query as
        // the browse button would.
        QMetaObject::invokeMethod(browser.get(), "slotChunksBrowse");
        browser->chunksQueryAccepted({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("608690")});
        // Feeds the first 100 chunk pages, so the progress shows a query under way.
        for (int i = 0; i < 100; ++i)
            browser->chunkPageReceived(history.chunks().at(i).Marshall());
        shown = browser.get();
    } else {
        // The history browser with its chunk range and a job-name filter filled in, before any
        // query runs.
        browser.reset(new HistoryBrowser(context));
        browser->historyStatus(QString::fromLatin1(history.statusPayload()).split('\n'));
        browser->findChild<QComboBox *>(QStringLiteral("chunksRangeSelector"))->setCurrentIndex(2);
        browser->findChild<QComboBox *>(QStringLiteral("filter"))->setCurrentIndex(2);
        browser->findChild<QLineEdit *>(QStringLiteral("filterText"))
            ->setText(QStringLiteral("job_00"));
        shown = browser.get();
    }
    shown->move(40, 40);
    shown->show();

    const int result = Screenshot::grabWindowAfter(app, *shown, 900, 16, output);
    // The report is destroyed before its chunks are released, since it was built on the chunk
    // list.
    report.reset();
    // Each copied chunk is released, ending the ownership the list took when the chunks were made.
    for (historyChunk *chunk : chunks)
        chunk->Release();
    return result;
}
