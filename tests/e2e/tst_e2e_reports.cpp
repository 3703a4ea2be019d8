#include "TestProfile.h"
#include "E2eFixture.h"
#include "ModalDialogDriver.h"

#include <Console.h>
#include <ConsoleReports.h>
#include <SimDispatcherServer.h>
#include <SimHistory.h>
#include <SimStatistics.h>
#include <reports/HistoryBrowser.h>
#include <reports/LiveStatistics.h>
#include <reports/LogView.h>
#include <reports/LogViewHolder.h>
#include <reports/StatisticsView.h>
#include <reports/logsBaseModel.h>
#include <prefs/preferencesDialog.h>
#include <reports/StatisticsGraphs.h>
#include <reports/StatisticsPlotItems.h>
#include <QSkinnedDockWidget.h>
#include <layouts/Workspace.h>
#include <layouts/WorkspaceItem.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

constexpr int ReportsTimeout = TestWaits::ConditionMs;

SimFarmSettings reportsFarm()
{
    SimFarmSettings settings;
    settings.seed = 23;
    settings.jobs = 40;
    settings.hosts = 6;
    settings.logs = 120;
    settings.pools = 2;
    settings.maxChunksPerJob = 4;
    return settings;
}

} // namespace

// The console's report windows against the scripted dispatcher: the event
// log docks, the live statistics view and the history browser, reached the
// way a user reaches them.
class tst_E2eReports : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void eventLogDockFillsAndFollows();
    void statisticsViewDrawsLiveSamples();
    void historyBrowserStreamsHistory();
    void preferencesColoursReachStatisticsView();

private:
    std::unique_ptr<E2eFixture> fixture;
};

void tst_E2eReports::initTestCase()
{
    E2eFixture::prepareProcess();
}

void tst_E2eReports::init()
{
    E2eFixture::resetProfile();
    fixture.reset(new E2eFixture);
    const QString error = fixture->startAndConnect(reportsFarm());
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void tst_E2eReports::cleanup()
{
    fixture.reset();
}

// A logs dock made from the View menu shows the console's event log and
// the entries the dispatcher adds afterwards; its workspace keeps its
// filters.
void tst_E2eReports::eventLogDockFillsAndFollows()
{
    Console *console = fixture->console();
    QAction *create = console->action(QStringLiteral("viewCreateLogsView"));
    QVERIFY(create);
    const int before = console->findChildren<LogViewHolder *>().size();
    create->trigger();
    const QList<LogViewHolder *> holders = console->findChildren<LogViewHolder *>();
    QCOMPARE(holders.size(), before + 1);
    LogViewHolder *holder = holders.last();
    QVERIFY(holder->view()->isVisibleTo(holder));
    QTRY_COMPARE_WITH_TIMEOUT(holder->view()->model()->rowCount(), 120, ReportsTimeout);

    fixture->farm().addLog(1, "reports e2e entry");
    QTRY_COMPARE_WITH_TIMEOUT(holder->view()->model()->rowCount(), 121, ReportsTimeout);
    QCOMPARE(fixture->logsMismatch(), QString());

    // A filter typed into the bar is kept with the workspace.
    holder->jobFilterChanged(QStringLiteral("12"));
    console->storeCurrentWorkspace();
    WorkspaceItem *kept = nullptr;
    for (WorkspaceItem *item : console->currentWorkspace()->items())
        if (item->dock && item->dock->contentWidget() == holder)
            kept = item;
    QVERIFY(kept);
    QCOMPARE(kept->statusMap.value(QStringLiteral("jobFilter")), QStringLiteral("12"));
}

// The first sample arrives with the end of the connection steps and enables
// View > Statistics view; the view opens over the live samples and follows
// every new one.
void tst_E2eReports::statisticsViewDrawsLiveSamples()
{
    Console *console = fixture->console();
    QAction *show = console->action(QStringLiteral("viewShowStatisticsView"));
    QVERIFY(show);
    QTRY_VERIFY_WITH_TIMEOUT(show->isEnabled(), ReportsTimeout);
    LiveStatistics *live = console->reports()->live();
    const int first = live->samples()->size();
    QVERIFY(first >= 1);

    show->trigger();
    StatisticsView *view = console->reports()->statisticsView();
    QVERIFY(view);
    QVERIFY(view->isVisible());
    QVERIFY(view->connectionsGraph() && view->bandwidthGraph() && view->bytesGraph());
    QVERIFY(view->summaryText(QStringLiteral("lastUpdate")) != QLatin1String("Unavailable"));

    for (int i = 0; i < 3; ++i)
        fixture->server()->statistics()->sendSample();
    QTRY_COMPARE_WITH_TIMEOUT(live->samples()->size(), first + 3, ReportsTimeout);
    const RConsoleStatisticsSample *newest = live->samples()->last();
    QCOMPARE(view->summaryText(QStringLiteral("clientsConnections")),
             QString::number(newest->getConnectedNodes()));

    // The link's end hides the view and lets its samples go: the next
    // link's graphs draw only what that link brought.
    QVERIFY(fixture->disconnectConsole());
    QVERIFY(!view->isVisible());
    QVERIFY(live->samples()->isEmpty());
    QVERIFY(!show->isEnabled());
    QSignalSpy arrived(live->currentSample(), &RConsoleStatisticsSample::statsUpdated);
    fixture->connectConsole();
    QVERIFY(fixture->waitConnected());
    QTRY_VERIFY_WITH_TIMEOUT(show->isEnabled(), ReportsTimeout);
    show->trigger();
    QVERIFY(view->isVisible());
    QCOMPARE(live->samples()->size(), arrived.count());
    for (const StatisticsGraphCurve *curve : view->connectionsGraph()->curves())
        QCOMPARE(int(curve->dataSize()), live->samples()->size());
}

// View > History view asks the dispatcher for its stored ranges; the
// browser comes up with them, streams a statistics query into a statistics
// view and a chunk history query into a report.
void tst_E2eReports::historyBrowserStreamsHistory()
{
    Console *console = fixture->console();
    const SimHistory &stored = fixture->server()->history();
    ModalDialogDriver driver;
    driver.setIgnoredClasses({QStringLiteral("HistoryBrowser"), QStringLiteral("WaitDialog")});

    console->action(QStringLiteral("viewShowHistoryView"))->trigger();
    HistoryBrowser *browser = console->reports()->historyBrowser();
    QTRY_VERIFY_WITH_TIMEOUT(browser->isVisible(), ReportsTimeout);
    auto *count = browser->findChild<QLabel *>(QStringLiteral("statHistoryTotSamples"));
    QVERIFY(count);
    QCOMPARE(count->text(), QString::number(stored.samples().size()));

    driver.closeDialog();
    browser->findChild<QPushButton *>(QStringLiteral("statsBrowse"))->click();
    QVERIFY2(E2eFixture::waitFor([&] { return driver.pendingActions() == 0; }, ReportsTimeout),
             qPrintable(QStringLiteral("%1 samples; %2").arg(browser->samples().size())
                            .arg(driver.seenDialogs().join('|'))));
    QCOMPARE(browser->samples().size(), stored.samples().size());
    // Each page was the stored sample's text as a whole.
    QVERIFY(browser->samples().last()->fields() == stored.samples().last().sample.fields());
    QVERIFY2(driver.seenDialogs().join('\n').contains(QLatin1String("Visible time frame:")),
             qPrintable(driver.seenDialogs().join('\n')));
    QTRY_VERIFY_WITH_TIMEOUT(!browser->isQuerying(), ReportsTimeout);

    driver.closeDialog();
    browser->findChild<QPushButton *>(QStringLiteral("chunksBrowse"))->click();
    QVERIFY(E2eFixture::waitFor([&] { return driver.pendingActions() == 0; }, ReportsTimeout));
    QCOMPARE(browser->chunks().size(), stored.chunks().size());
    QTRY_VERIFY_WITH_TIMEOUT(!browser->isQuerying(), ReportsTimeout);
    QCOMPARE(driver.errors(), QStringList());
    browser->hide();
}

namespace {

// Runs `act` on the preferences dialog once the console has it up.
void onPreferencesDialog(const std::function<void(preferencesDialog *)> &act)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto *dialog = qobject_cast<preferencesDialog *>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(dialog);
        }
    });
    poll->start();
}

bool curveDrawnIn(const ConnectionsStatisticsGraph *graph, const QColor &color)
{
    for (const StatisticsGraphCurve *curve : graph->curves())
        if (curve->pen().color().rgb() == color.rgb()) // drawn translucent
            return true;
    return false;
}

QByteArray settingsFileBytes()
{
    QSettings().sync();
    QFile file(QSettings().fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// File > Preferences over the running console: Cancel leaves the settings
// file as it was; a graph colour changed and accepted redraws the open
// statistics view's curve in it and is stored.
void tst_E2eReports::preferencesColoursReachStatisticsView()
{
    Console *console = fixture->console();
    QAction *showStats = console->action(QStringLiteral("viewShowStatisticsView"));
    QTRY_VERIFY_WITH_TIMEOUT(showStats->isEnabled(), ReportsTimeout);
    showStats->trigger();
    StatisticsView *view = console->reports()->statisticsView();
    const QColor picked(12, 200, 99);
    QVERIFY(!curveDrawnIn(view->connectionsGraph(), picked));

    QAction *preferences = console->action(QStringLiteral("filePreferences"));
    QVERIFY(preferences && preferences->isEnabled());
    console->savePreferences();
    const QByteArray before = settingsFileBytes();
    onPreferencesDialog([&](preferencesDialog *dialog) {
        dialog->pickColor = [&](const QColor &, QWidget *) { return picked; };
        dialog->colorButton(0)->click();
        dialog->findChild<QLineEdit *>(QStringLiteral("packetSize"))->setText("77");
        dialog->reject();
    });
    preferences->trigger();
    QVERIFY(!curveDrawnIn(view->connectionsGraph(), picked));
    QCOMPARE(settingsFileBytes(), before);

    onPreferencesDialog([&](preferencesDialog *dialog) {
        dialog->pickColor = [&](const QColor &, QWidget *) { return picked; };
        dialog->colorButton(0)->click();
        dialog->accept();
    });
    preferences->trigger();
    QCOMPARE(console->preferences().color(0), picked);
    QVERIFY(curveDrawnIn(view->connectionsGraph(), picked));
    QCOMPARE(QSettings().value(QStringLiteral("Statistics/0")).value<QColor>(), picked);
}

ROVANE_TEST_MAIN(tst_E2eReports)
#include "tst_e2e_reports.moc"
