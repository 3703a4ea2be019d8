// Shows the live statistics view or the history browser over the scripted
// dispatcher's generated history and saves a picture of the screen.
// Usage: reports_screenshot statistics|history <output.png>

#include <SimFarm.h>
#include <SimHistory.h>

#include <core/ConsolePreferences.h>
#include <core/DispatcherSession.h>
#include <rclientlib/RFarmConstants.h>
#include <rclientlib/RServerStatus.h>
#include <reports/HistoryBrowser.h>
#include <reports/LiveStatistics.h>
#include <reports/ReportsContext.h>
#include <reports/StatisticsSeries.h>
#include <reports/StatisticsView.h>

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
    bool sendRequest(int, const QByteArray &) override { return true; }
    unsigned long long rights() const override { return RClientLib::Rights::AllRights; }
    bool isOnline() const override { return true; }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        qWarning("usage: reports_screenshot statistics|history <output.png>");
        return 2;
    }
    const QString which = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    Screenshot::applySkin(app, QStringLiteral("Flat dark"));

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
    RClientLib::RServerStatus server;
    server.setReleaseVersion("8.6.11");
    server.setReleaseBuild("scripted");
    server.setManagementProtocolVersion(862);
    const qint64 startup = history.samples().first().sample.getSampleTime();
    server.setStartupTime(startup);
    ReportsContext context;
    context.session = &session;
    context.preferences = &preferences;
    context.serverStatus = &server;

    QWidget *shown = nullptr;
    LiveStatistics live(64);
    std::unique_ptr<StatisticsView> view;
    std::unique_ptr<HistoryBrowser> browser;
    if (which == QLatin1String("statistics")) {
        for (const SimHistory::Sample &stored : history.samples())
            live.receiveSample({QString::fromLatin1(stored.sample.Marshall().toBase64())}, startup);
        view.reset(new StatisticsView(live.series(), live.series(), live.series(), live.samples(),
                                      context));
        view->resize(900, 620);
        shown = view.get();
    } else {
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

    return Screenshot::grabWindowAfter(app, *shown, 900, 16, output);
}
