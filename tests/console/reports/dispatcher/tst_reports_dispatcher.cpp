// The history browser, the live statistics and the log view against the
// scripted dispatcher over loopback. ReportsLink plays the console's part:
// it sends the requests on a framed socket and hands each reply to the
// reports' entry points.
#include "../ReportsFakes.h"

#include <ModalDialogDriver.h>
#include <NextModal.h>
#include <TestMain.h>

#include <SimDispatcherServer.h>
#include <SimFarm.h>
#include <SimHistory.h>
#include <SimStatistics.h>
#include <SimTemplates.h>

#include <core/ConsolePreferences.h>
#include <core/DispatcherSession.h>
#include <jobs/historyChunk.h>
#include <jobs/job.h>
#include <reports/ChunksHistoryView.h>
#include <reports/HistoryBrowser.h>
#include <reports/LiveStatistics.h>
#include <reports/LogView.h>
#include <reports/LogViewBar.h>

#include "FilterBarProbe.h"
#include <reports/LogViewHolder.h>
#include <reports/StatisticsGraphs.h>
#include <reports/StatisticsPlotItems.h>
#include <reports/StatisticsSeries.h>
#include <reports/StatisticsView.h>
#include <reports/dlog.h>
#include <reports/logsBaseModel.h>
#include <rnet/DispatcherMessageCodes.h>
#include <rnet/QHFTCPSocket.h>

#include <DenyViewWidget.h>

#include <QComboBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace MC = MessageCode;

namespace {

// The console's side of the link, reduced to what the reports use.
class ReportsLink : public DispatcherSession
{
public:
    // Incoming messages are read as the socket signals them, so replies reach the reports only
    // while the event loop runs, as it does inside the QTRY and qWaitFor waits.
    ReportsLink()
    {
        connect(&socket, &QHFTCPSocket::messageReady, this, &ReportsLink::readMessages);
    }

    // Every outgoing code is counted before it is sent, so a test can check how many pages a query
    // asked for.
    bool sendRequest(int code, const QByteArray &payload) override
    {
        ++requests[code];
        return socket.send(code, payload, 0);
    }
    unsigned long long rights() const override { return rightsMask; }
    // Online means only that the socket is connected, whatever the login reply said.
    bool isOnline() const override { return socket.state() == QAbstractSocket::ConnectedState; }

    ReportsContext context(logsBaseModel *logModel = nullptr, LogViewLinks *links = nullptr)
    {
        return reportsContext(this, &preferences, &status, logModel, links);
    }

    // Returns false if the socket does not connect or no ServerStatus reply arrives within the
    // condition wait. Waiting for the status makes sure status is filled before any report reads
    // it, such as the startup time that live samples are offset from.
    bool connectAndLogin(quint16 port, const QByteArray &user, const QByteArray &password)
    {
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost).toString(), port);
        if (!socket.waitForConnected(TestWaits::ConditionMs))
            return false;
        // The login payload is a set of newline-terminated fields, with the user name and password
        // as its second and third fields.
        socket.send(MC::Login, "test\n" + user + '\n' + password + "\n1\n0\n");
        socket.send(MC::ServerStatusRequest, QByteArray());
        return QTest::qWaitFor([this] { return received.value(MC::ServerStatus) > 0; }, TestWaits::ConditionMs);
    }

    // The report windows that replies are routed to; each stays null until a test sets it.
    HistoryBrowser *browser = nullptr;
    LiveStatistics *live = nullptr;
    logsBaseModel *logs = nullptr;
    unsigned long long rightsMask = 0;
    RClientLib::RServerStatus status;
    consolePreferences preferences;
    // Counts of replies by message code, used by tests to wait for a given reply.
    QHash<int, int> received;
    // Counts of requests by message code, raised in sendRequest; the login and status requests
    // sent straight on the socket are not counted.
    QHash<int, int> requests;
    QHFTCPSocket socket;

private:
    // Drains every complete message the socket holds on each signal, not just one.
    void readMessages()
    {
        int code = 0;
        QByteArray payload;
        while (socket.getMessage(&code, &payload)) {
            // A trailing NUL is dropped so that the last field split from the payload carries no
            // terminator.
            if (payload.endsWith('\0'))
                payload.chop(1);
            ++received[code];
            dispatch(code, payload);
            payload.clear();
        }
    }

    // Mirrors the console's routing: each reply code goes to the report entry point that handles
    // it, and codes without a case are only counted.
    void dispatch(int code, const QByteArray &payload)
    {
        // Most handlers take the payload as newline-separated text fields; the chunk pages, the
        // server status and the log records are handed on in other forms.
        const QStringList fields = QString::fromUtf8(payload).split('\n');
        switch (code) {
        case MC::LoginReply:
            // The rights mask is the second field of the login reply.
            rightsMask = fields.value(1).toULongLong();
            break;
        case MC::ServerStatus:
            // Parsing the status here fills the status object that every context from this link
            // points to.
            status.Unmarshall(payload);
            break;
        case MC::HistoryStatus:
            if (browser)
                browser->historyStatus(fields);
            break;
        case MC::HistoryStatusRefresh:
        case MC::HistoryStatusRefreshAlt:
            if (browser)
                browser->historyStatusRefreshed(fields);
            break;
        case MC::StatsHistoryAccepted:
            browser->statsQueryAccepted(fields);
            break;
        case MC::StatsHistoryPage:
            browser->statsPageReceived(fields);
            break;
        case MC::StatsHistoryDone:
            browser->statsQueryDone();
            break;
        case MC::ChunkHistoryAccepted:
            browser->chunksQueryAccepted(fields);
            break;
        case MC::ChunkHistoryPage:
            browser->chunkPageReceived(payload);
            break;
        case MC::ChunkHistoryDone:
            browser->chunksQueryDone();
            break;
        // Each live sample is offset from the dispatcher's startup time as the server status
        // reported it.
        case MC::LiveStatsSample:
            if (live)
                live->receiveSample(fields, status.getStartupTime());
            break;
        // Every LogsBegin and LogsItem is answered with LogsAck. An item is acknowledged before
        // its record is added, and the pending records are only flushed into the model on LogsEnd.
        case MC::LogsBegin:
            logs->beginDownload();
            socket.send(MC::LogsAck, QByteArray());
            break;
        case MC::LogsItem:
            socket.send(MC::LogsAck, QByteArray());
            logs->addPendingRecord(payload.split('\n'));
            break;
        case MC::LogsEnd:
            logs->flushPending();
            break;
        default:
            break;
        }
    }
};

// A scripted dispatcher listening on loopback, with a generated farm and templates; each test
// builds its own, so tests share no server state.
struct Dispatcher
{
    SimTemplates templates;
    SimFarm farm;
    std::unique_ptr<SimDispatcherServer> server;

    Dispatcher()
    {
        QString error;
        templates.generate(1, &error);
        SimDispatcherOptions options;
        // Port 0 lets the system pick a free port, which the tests read back through
        // server->port().
        options.port = 0;
        // The live statistics test pushes its samples itself through sendSample.
        options.statsInterval = 0;
        SimAccount admin;
        // Two accounts with different rights: the history tests log in as admin, and the log view
        // test as viewer, who may not clear the log.
        SimAccount::parse(QStringLiteral("admin:secret:0x10000000"), &admin, &error);
        SimAccount viewer;
        SimAccount::parse(QStringLiteral("viewer:pw:0x22000000000"), &viewer, &error);
        options.accounts = {admin, viewer};
        // A fixed seed and fixed sizes give the same farm and history on every run, so counts such
        // as the stored chunks are the same each time.
        options.farm.seed = 11;
        options.farm.jobs = 30;
        options.farm.hosts = 4;
        options.farm.logs = 40;
        options.farm.now = 1700000000;
        options.farm.templateIds = templates.ids();
        farm.generate(options.farm);
        server.reset(new SimDispatcherServer(&farm, &templates, options));
        // qFatal aborts the whole test run, since no test can go on without a server.
        if (!server->listen(&error))
            qFatal("cannot listen: %s", qPrintable(error));
    }
};

} // namespace

class TestReportsDispatcher : public QObject
{
    Q_OBJECT

private slots:
    // Drives the history browser end to end: the status request opens it, then a statistics query,
    // a chunk query filtered by job name and a chunk clear, each through the modal dialogs the
    // browser raises.
    void historyQueries()
    {
        Dispatcher dispatcher;
        ReportsLink link;
        QVERIFY(link.connectAndLogin(dispatcher.server->port(), "admin", "secret"));
        HistoryBrowser browser(link.context());
        link.browser = &browser;

        // The HistoryStatus reply reaches browser->historyStatus, which shows the browser; its
        // visibility is the sign that the reply arrived.
        link.sendRequest(MC::HistoryStatusRequest, QByteArray());
        QTRY_VERIFY(browser.isVisible());
        // The driver must not take the browser itself for a message box.
        browser.hide();
        browser.setWindowModality(Qt::NonModal);
        const SimHistory &history = dispatcher.server->history();

        // The whole stored range, as the status set the edits.
        browser.findChild<QComboBox *>("statsRangeSelector")->setCurrentIndex(0);
        // The driver closes, or presses a button in, the next modal dialog and records the text of
        // each dialog it meets, so the blocking clicks below return.
        ModalDialogDriver driver;
        driver.closeDialog();
        browser.findChild<QPushButton *>("statsBrowse")->click();
        QVERIFY(driver.waitUntilDone());
        QVERIFY2(driver.seenDialogs().first().contains("Visible time frame:"),
                 qPrintable(driver.seenDialogs().join('\n')));
        QCOMPARE(browser.samples().size(), history.samples().size());
        // With PastSamples samples spaced PastInterval apart, the last one lies PastSamples - 1
        // intervals in.
        QCOMPARE(browser.samples().last()->statsOffset(),
                 quint64(SimHistory::PastInterval * (SimHistory::PastSamples - 1)));
        // One request per page, one more that found the end.
        QCOMPARE(link.requests.value(MC::StatsHistoryNextPage), history.samples().size() + 1);
        // The query is over once the done message has been handled.
        QVERIFY(!browser.isQuerying());

        // Chunks of one job, by name.
        const QByteArray name = history.chunks().first().getJobName();
        // The expected count is taken from the dispatcher's own history, independent of the
        // browser.
        int expected = 0;
        for (const auto &chunk : history.chunks())
            expected += chunk.getJobName() == name ? 1 : 0;
        // The filter at index 2 is the one the job name is matched against here.
        browser.findChild<QComboBox *>("chunksRangeSelector")->setCurrentIndex(0);
        browser.findChild<QComboBox *>("filter")->setCurrentIndex(2);
        browser.findChild<QLineEdit *>("filterText")->setText(QString::fromUtf8(name));
        driver.closeDialog();
        browser.findChild<QPushButton *>("chunksBrowse")->click();
        QVERIFY(driver.waitUntilDone());
        QVERIFY(driver.seenDialogs().last().contains("Chunks ranging from:"));
        QCOMPARE(browser.chunks().size(), expected);
        for (const historyChunk *chunk : browser.chunks())
            QCOMPARE(chunk->getJobName(), name);

        // Clearing the whole chunk range with the right.
        browser.findChild<QComboBox *>("filter")->setCurrentIndex(0);
        // The clear is confirmed with the yes button of the question it raises.
        driver.pressButton("yes");
        browser.findChild<QPushButton *>("chunksClear")->click();
        QVERIFY(driver.waitUntilDone());
        QTRY_VERIFY(!browser.isQuerying());
        // The clear reaches the scripted dispatcher: its stored chunks shrink, and the browser's
        // total label follows the new count.
        QVERIFY(history.chunks().size() < expected || history.chunks().isEmpty());
        QCOMPARE(browser.findChild<QLabel *>("chunksHistoryTotSamples")->text(),
                 QString::number(history.chunks().size()));
        // No busy cursor may be left behind after the queries, and the driver must have seen no
        // unexpected dialog.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
    }

    // A chunk query that stops at the browser's bound: the report says it
    // holds the first chunks of how many, and its resume is of those; a
    // query within the bound says nothing of the kind, also when it follows
    // one that the bound ended in the same browser.
    void chunkReportTellsWhereTheBoundEndedIt_data()
    {
        // The bound: the stored chunks over the divisor, plus the extra.
        QTest::addColumn<int>("divisor");
        QTest::addColumn<int>("extra");
        QTest::newRow("a third") << 3 << 0;
        QTest::newRow("all but one") << 1 << -1;
        // The dispatcher counted them all: there is nothing past the bound.
        QTest::newRow("exactly all") << 1 << 0;
        QTest::newRow("within") << 1 << 5;
    }
    // Runs one chunk query with a bound derived from the stored count, checks the report's figures
    // against the first chunks held, then runs a job-id query far inside the same bound.
    void chunkReportTellsWhereTheBoundEndedIt()
    {
        QFETCH(int, divisor);
        QFETCH(int, extra);
        Dispatcher dispatcher;
        const QVector<RClientLib::RHistoryChunk> stored = dispatcher.server->history().chunks();
        const int count = stored.size();
        QVERIFY(count >= 6);
        // With 30 stored chunks the rows give bounds of 10, 29, 30 and 35. The next-page requests
        // checked below are then 10, 29, 30 and 31, since only a bound above the count lets the
        // browser ask once more and find the end.
        const int limit = count / divisor + extra;
        ReportsLink link;
        QVERIFY(link.connectAndLogin(dispatcher.server->port(), "admin", "secret"));
        // The third argument is the chunk bound the browser stops at.
        HistoryBrowser browser(link.context(), nullptr, limit);
        link.browser = &browser;
        link.sendRequest(MC::HistoryStatusRequest, QByteArray());
        QTRY_VERIFY(browser.isVisible());
        browser.hide();
        browser.setWindowModality(Qt::NonModal);
        browser.findChild<QComboBox *>("chunksRangeSelector")->setCurrentIndex(0);

        QString note, number, jobs, departments;
        bool noteShown = false;
        // Each call opens one report, reads its note and resume figures, and rejects it so the
        // modal report returns.
        auto browse = [&] {
            // Clearing the number first lets the wait below tell the new report from the previous
            // one.
            number.clear();
            // The handler runs on the next ChunksHistoryView shown modally, which the click below
            // opens.
            onNextModal<ChunksHistoryView>([&](ChunksHistoryView *report) {
                const auto *label = report->findChild<QLabel *>(QStringLiteral("boundNote"));
                // "no note" marks a missing label, so any comparison against it fails.
                note = label ? label->text() : QStringLiteral("no note");
                noteShown = label && label->isVisibleTo(report);
                number = report->resumeText(QStringLiteral("chunksNumber"));
                jobs = report->resumeText(QStringLiteral("uniqueJobs"));
                departments = report->resumeText(QStringLiteral("uniqueDepartments"));
                report->reject();
            });
            browser.findChild<QPushButton *>("chunksBrowse")->click();
        };
        browse();
        QTRY_VERIFY_WITH_TIMEOUT(!number.isEmpty(), 20000);
        // A bound above the count holds every stored chunk; for example, a bound of 35 over 30
        // chunks holds 30.
        const int held = qMin(limit, count);
        QCOMPARE(browser.chunks().size(), held);
        // The figures are of the chunks held: the first ones by id.
        QSet<QByteArray> heldJobs, heldDepartments;
        for (int i = 0; i < held; ++i) {
            heldJobs.insert(stored.at(i).getJobName());
            heldDepartments.insert(stored.at(i).getJobDepartment());
        }
        QCOMPARE(jobs, QString::number(heldJobs.size()));
        QCOMPARE(departments, QString::number(heldDepartments.size()));
        // The bound ended the query only when it was below the count. In the exactly-all case the
        // browser holds everything, and it reports no chunks left out.
        if (limit < count) {
            QCOMPARE(browser.chunksLeftOutOf(), qint64(count));
            QCOMPARE(number, QStringLiteral("%1 of %2").arg(limit).arg(count));
            QVERIFY(noteShown);
            QCOMPARE(note, QStringLiteral("This report holds the first %1 of the %2 chunks of the "
                                          "query; the resume below covers these %1 chunks only.")
                               .arg(limit)
                               .arg(count));
        } else {
            QCOMPARE(browser.chunksLeftOutOf(), qint64(0));
            QCOMPARE(number, QString::number(count));
            QVERIFY(!noteShown);
            QVERIFY(note.isEmpty());
        }
        // Nothing asked past the bound; within it, one more that found the end.
        QCOMPARE(link.requests.value(MC::ChunkHistoryNextPage), limit <= count ? limit : count + 1);

        // Then the chunks of one job, well within the bound.
        const int jobId = stored.first().getJobId();
        // The job of the first stored chunk, counted directly in the stored list.
        const int ofJob = int(std::count_if(stored.cbegin(), stored.cend(), [jobId](const RClientLib::RHistoryChunk &chunk) {
            return chunk.getJobId() == jobId;
        }));
        QVERIFY(ofJob < limit);
        // The filter at index 4 takes the job id as its text.
        browser.findChild<QComboBox *>("filter")->setCurrentIndex(4);
        browser.findChild<QLineEdit *>("filterText")->setText(QString::number(jobId));
        browse();
        QTRY_VERIFY_WITH_TIMEOUT(!number.isEmpty(), 20000);
        QCOMPARE(browser.chunks().size(), ofJob);
        QCOMPARE(browser.chunksLeftOutOf(), qint64(0));
        QCOMPARE(number, QString::number(ofJob));
        QCOMPARE(jobs, QStringLiteral("1"));
        QVERIFY(!noteShown);
        QVERIFY(note.isEmpty());
    }

    // A statistics query that stops at the browser's bound: the view says
    // it holds the first samples of how many, and its graphs are of those;
    // a query within the bound says nothing of the kind.
    void statsViewTellsWhereTheBoundEndedIt_data()
    {
        // The bound: the stored samples over the divisor, plus the extra.
        QTest::addColumn<int>("divisor");
        QTest::addColumn<int>("extra");
        QTest::newRow("a third") << 3 << 0;
        QTest::newRow("all but one") << 1 << -1;
        // The dispatcher counted them all: there is nothing past the bound.
        QTest::newRow("exactly all") << 1 << 0;
        QTest::newRow("within") << 1 << 5;
    }
    // The statistics counterpart of the chunk test: the bound is applied to samples, and the
    // view's note and bandwidth graph are checked.
    void statsViewTellsWhereTheBoundEndedIt()
    {
        QFETCH(int, divisor);
        QFETCH(int, extra);
        Dispatcher dispatcher;
        const SimHistory &history = dispatcher.server->history();
        const int count = history.samples().size();
        QVERIFY(count >= 9);
        // As with the chunks, 30 samples give bounds of 10, 29, 30 and 35, and next-page requests
        // of 10, 29, 30 and 31.
        const int limit = count / divisor + extra;
        ReportsLink link;
        QVERIFY(link.connectAndLogin(dispatcher.server->port(), "admin", "secret"));
        // The chunk bound stays at MaxChunks; the fourth argument bounds the samples.
        HistoryBrowser browser(link.context(), nullptr, HistoryBrowser::MaxChunks, limit);
        link.browser = &browser;
        link.sendRequest(MC::HistoryStatusRequest, QByteArray());
        QTRY_VERIFY(browser.isVisible());
        browser.hide();
        browser.setWindowModality(Qt::NonModal);
        browser.findChild<QComboBox *>("statsRangeSelector")->setCurrentIndex(0);

        // "no view" stays in place if the view never opens, which fails the note checks.
        QString note = QStringLiteral("no view");
        bool noteShown = false;
        // -1 means no view has been seen yet, and -2 that the view had no bandwidth graph; neither
        // can equal a sample count.
        int plotted = -1;
        onNextModal<StatisticsView>([&](StatisticsView *view) {
            const auto *label = view->findChild<QLabel *>(QStringLiteral("boundNote"));
            note = label ? label->text() : QStringLiteral("no note");
            noteShown = label && label->isVisibleTo(view);
            plotted = view->bandwidthGraph() ? view->bandwidthGraph()->series()->samples()->size() : -2;
            view->reject();
        });
        browser.findChild<QPushButton *>("statsBrowse")->click();
        // Waits until the handler has run, which sets plotted to something other than -1.
        QTRY_VERIFY_WITH_TIMEOUT(plotted != -1, 20000);
        const int held = qMin(limit, count);
        QCOMPARE(plotted, held);
        QCOMPARE(browser.samples().size(), held);
        // The first ones by time.
        QCOMPARE(browser.samples().last()->getSampleTime(),
                 history.samples().at(held - 1).sample.getSampleTime());
        // A bound below the count ended the query; otherwise all samples were received and none
        // are reported as left out.
        if (limit < count) {
            QCOMPARE(browser.samplesLeftOutOf(), qint64(count));
            QVERIFY(noteShown);
            QCOMPARE(note, QStringLiteral("This view holds the first %1 of the %2 samples of the "
                                          "query; the graphs below and the exports cover these %1 "
                                          "samples only.")
                               .arg(limit)
                               .arg(count));
        } else {
            QCOMPARE(browser.samplesLeftOutOf(), qint64(0));
            QVERIFY(!noteShown);
            QVERIFY(note.isEmpty());
        }
        // Nothing asked past the bound; within it, one more that found the end.
        QCOMPARE(link.requests.value(MC::StatsHistoryNextPage), limit <= count ? limit : count + 1);
    }

    // Live statistics from connection to counter reset: samples arrive through the link, join the
    // shared list, and drive the view through statsUpdated.
    void liveStatistics()
    {
        Dispatcher dispatcher;
        ReportsLink link;
        // Registered with the link before login, so no sample that arrives during the connection
        // steps is dropped.
        LiveStatistics live;
        link.live = &live;
        QVERIFY(link.connectAndLogin(dispatcher.server->port(), "admin", "secret"));
        // The first sample comes with the end of the connection steps.
        link.socket.send(MC::ConnectionStepsDone, QByteArray());
        // The one sample sent on ConnectionStepsDone.
        QTRY_COMPARE(live.samples()->size(), 1);
        // The same live series serves all three series slots, and the view reads the live sample
        // list directly.
        StatisticsView view(live.series(), live.series(), live.series(), live.samples(),
                            link.context());
        // Updates reach the view from the current sample's statsUpdated signal.
        connect(live.currentSample(), &RConsoleStatisticsSample::statsUpdated, &view,
                &StatisticsView::updateStats);
        // Four more samples, for five in all.
        for (int i = 0; i < 4; ++i)
            dispatcher.server->statistics()->sendSample();
        QTRY_COMPARE(live.samples()->size(), 5);
        const RConsoleStatisticsSample *last = live.samples()->last();
        // The offset is the sample time minus the farm's start time, which shows that the startup
        // time in the server status matches the farm's.
        QCOMPARE(last->statsOffset(), quint64(last->getSampleTime() - dispatcher.farm.startTime()));
        // Every curve reads the live list as it is.
        for (TimeStatisticsGraph *graph :
             {static_cast<TimeStatisticsGraph *>(view.connectionsGraph()),
              static_cast<TimeStatisticsGraph *>(view.bandwidthGraph())})
            for (StatisticsGraphCurve *curve : graph->curves())
                QCOMPARE(curve->dataSize(), size_t(5));
        // The view updates as a sample arrives, before it joins the list: the
        // bars stand for the one before it, the summary for the new one.
        const RConsoleStatisticsSample *before = live.samples()->at(live.samples()->size() - 2);
        QCOMPARE(view.bytesGraph()->bars().at(4)->data().first().value,
                 double(before->totalInBytes()));
        QCOMPARE(view.summaryText("lastUpdate"),
                 QLocale::system().toString(QDateTime::fromSecsSinceEpoch(last->getSampleTime()),
                                            QLocale::ShortFormat));
        // The reset reaches the dispatcher: its next counters start again.
        link.sendRequest(MC::ResetStatsCounters, QByteArray());
        // The short wait gives the reset request time to reach the dispatcher before the next
        // sample is taken.
        QTest::qWait(100);
        // The last sample before the reset; the next one must count fewer bytes.
        const quint64 counted = last->totalInBytes();
        dispatcher.server->statistics()->sendSample();
        QTRY_COMPARE(live.samples()->size(), 6);
        QVERIFY(live.samples()->last()->totalInBytes() < counted);
    }

    // The log view as viewer: downloads the whole log, filters it to one line, follows the context
    // menu to other views, asks for chunks, and finds the clear action disabled.
    void logViewOnline()
    {
        Dispatcher dispatcher;
        ReportsLink link;
        logsBaseModel logs;
        link.logs = &logs;
        QVERIFY(link.connectAndLogin(dispatcher.server->port(), "viewer", "pw"));
        // The download runs through the LogsBegin, LogsItem and LogsEnd handling in dispatch,
        // until the model holds every farm log.
        link.socket.send(MC::LogsRequest, QByteArray());
        QTRY_COMPARE(logs.rowCount(), dispatcher.farm.logs().size());

        RecordingLinks links;
        // The session side is the real link, and the console side is a recording.
        LogViewHolder holder(link.context(&logs, &links), 1);
        // The deny widget stays hidden because this user may view the log.
        QVERIFY(!holder.denyWidget()->isVisibleTo(&holder));
        // A line that names a job, a chunk and an instance.
        const dlog *line = nullptr;
        // The last matching line is kept.
        for (const dlog *entry : logs.logs())
            if (entry->getJobID() > 0 && entry->getChunkID() > 0 && entry->getInstanceID() > 0)
                line = entry;
        QVERIFY(line);
        const int jobId = line->getJobID();
        QTest::keyClicks(FilterBarProbe(holder.bar()).edit("Job ID:"), QString::number(jobId));
        QTest::keyClicks(FilterBarProbe(holder.bar()).edit("Chunk ID:"), QString::number(line->getChunkID()));
        QVERIFY(holder.view()->model()->rowCount() >= 1);
        holder.view()->selectionModel()->select(holder.view()->model()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
        const dlog *selected = holder.view()->selectedLog();
        QCOMPARE(selected->getJobID(), jobId);
        // A job with this id is registered in the links, so findJob resolves it when the menu is
        // prepared.
        job owner(jobId);
        owner.setJobType(0);
        owner.setPacketType(1);
        // One queue view with id 3 and one instances view with id 4, so each menu has a single
        // action whose trigger names that id.
        links.jobs = {{jobId, &owner}};
        links.queues = {{3, "Queue"}};
        links.instances = {{4, "Nodes"}};
        // Must succeed before the job and instance view menus hold any actions.
        QVERIFY(holder.view()->prepareContextMenu());
        holder.view()->jobViewsMenu()->actions().first()->trigger();
        holder.view()->instanceViewsMenu()->actions().first()->trigger();
        QVERIFY(links.calls.contains(QStringLiteral("job %1 in view 3").arg(jobId)));
        QVERIFY(links.calls.contains(
            QStringLiteral("instance %1 in view 4").arg(selected->getInstanceID())));
        // No window yet: the chunks are asked for, and the dispatcher answers.
        holder.view()->actionSelectChunk();
        QTRY_VERIFY(link.received.value(MC::ChunksBegin) > 0);
        // Clearing the log takes a right this user lacks: nothing is sent.
        QVERIFY(!FilterBarProbe(holder.bar()).named("Clear log")->isEnabled());
    }
};

int main(int argc, char **argv)
{
    TestProfile profile;
    // Runs offscreen unless a platform is already set, so the tests need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QSettings files that the console writes go under this organization name.
    QCoreApplication::setOrganizationName(QStringLiteral("RovaneTests"));
    TestReportsDispatcher test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reports_dispatcher.moc"
