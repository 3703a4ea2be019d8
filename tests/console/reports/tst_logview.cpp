// The event log view: its bar, list, holder and details, through recording
// fakes of the console.
#include "ReportsFakes.h"

#include <DenyViewWidget.h>
#include <FilterBarProbe.h>
#include <ModalDialogDriver.h>
#include <TestMain.h>

#include <jobs/JobWindows.h>
#include <jobs/job.h>
#include <reports/LogDetails.h>
#include <reports/LogView.h>
#include <reports/LogViewBar.h>
#include <reports/LogViewHolder.h>
#include <reports/ReportFiles.h>
#include <reports/dlog.h>
#include <reports/logsBaseModel.h>
#include <reports/logsProxyModel.h>
#include <layouts/HeaderManager.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Entry
{
    int id;
    int type;
    QByteArray user;
    int jobId;
    int chunkId;
    int instanceId;
    QByteArray host;
    QByteArray ip;
};

// Builds an entry's payload in the form the model takes it: an RLog filled from the row,
// marshalled and split at each newline into the list addLogRecord reads. The time is 1700000000
// plus the id, so event 1 is at 1700000001, the value the text export test formats. The
// description is "event" and the id.
QList<QByteArray> entryFields(const Entry &e)
{
    RClientLib::RLog entry;
    entry.setEventID(e.id);
    entry.setType(e.type);
    entry.setTime(1700000000 + e.id);
    entry.setUser(e.user);
    entry.setJobID(e.jobId);
    entry.setChunkID(e.chunkId);
    entry.setInstanceID(e.instanceId);
    entry.setSourceHost(e.host);
    entry.setSourceIp(e.ip);
    entry.setDescription("event " + QByteArray::number(e.id));
    return entry.Marshall().split('\n');
}

// A log view over a small log, with the console faked.
struct LogViewFixture
{
    // View id handed to the holder; customizeHeaders expects it to name the settings group
    // HostView2Headers7.
    static constexpr int ViewId = 7;
    // The rights test shows AllRights alone leaves Clear log disabled, so the fixture's default
    // adds ClearDispatcherLogs to give every command.
    static constexpr unsigned long long EveryRight =
        RClientLib::Rights::AllRights | RClientLib::Rights::ClearDispatcherLogs;
    logsBaseModel model;
    // Stands in for the session: tests set its rights mask and read back the requests it was asked
    // to send, through sentWith and lastPayload.
    RecordingSession requests;
    // Stands in for the console's other windows: tests fill its queues, instances, jobs and
    // scripts, then read the calls it records as strings such as "flow 0".
    RecordingLinks links;
    // Declared after model, requests and links, so it is destroyed before the objects its context
    // points to.
    std::unique_ptr<LogViewHolder> holder;

    explicit LogViewFixture(unsigned long long rights = EveryRight,
                            const JobWindowFactories &jobWindows = {})
    {
        requests.rightsMask = rights;
        // One entry per type 1, 2, 4 and 8. Events 1 and 3 share job 12 and host node01, so the
        // job filter "12" shows two rows. A zero job, chunk or instance stands for none, as the
        // context menu test shows for events 2 and 4.
        const Entry entries[] = {
            {1, 1, "@directory@jane", 12, 3, 7, "node01", "10.0.0.5"},
            {2, 2, "bob", 13, 0, 0, "node02", "10.0.0.6"},
            {3, 4, "bob", 12, 4, 0, "node01", "10.0.0.5"},
            {4, 8, "alice", 0, 0, 9, "node03", "10.0.0.7"},
        };
        // Entries arrive live, one by one, before the holder exists, so the view opens on four
        // rows.
        for (const Entry &e : entries)
            model.addLogRecord(entryFields(e));
        // The context comes from the session fake and points at this model and the links fake;
        // jobWindows is then replaced so that selectChunk can supply a chunks factory.
        ReportsContext context = requests.context(&model, &links);
        context.jobWindows = jobWindows;
        holder.reset(new LogViewHolder(context, ViewId));
        holder->resize(800, 400);
    }
    LogView *view() const { return holder->view(); }
    LogViewBar *bar() const { return holder->bar(); }
    FilterBarProbe probe() const { return FilterBarProbe(holder->bar()); }
    // Counts the rows the view shows after its filters, on the view's model and not on the log
    // model.
    int shownRows() const { return view()->model()->rowCount(); }
    // Selects the row of the event id, alone.
    void select(int eventId)
    {
        // Sorting and filtering make a shown row differ from its arrival row, so each shown row is
        // mapped through the proxy to the log model and that entry's event id is compared.
        QAbstractItemModel *shown = view()->model();
        for (int row = 0; row < shown->rowCount(); ++row) {
            const QModelIndex source = view()->proxy()->mapToSource(shown->index(row, 0));
            if (logsBaseModel::logAt(model.index(source.row(), 0))->getEventID() == eventId) {
                // ClearAndSelect with Rows drops any earlier selection, so the context menu sees
                // this entry alone.
                view()->selectionModel()->select(shown->index(row, 0),
                                                 QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
                return;
            }
        }
        // QFAIL returns from select and fails the running test.
        QFAIL("no such row");
    }
};

// A chunks window that records what it is asked.
class FakeChunksWindow : public QWidget, public JobChunksWindow
{
public:
    // The window is its own widget; the other calls do nothing, so selectChunk judges the outcome
    // from the calls the links fake records.
    QWidget *chunksWidget() override { return this; }
    void setChunksTitle(const QString &) override {}
    void clearTree() override {}
    void updateChunk(chunk *) override {}
};

} // namespace

// Each slot builds its own fixture, so nothing carries from one slot to the next except QSettings,
// which customizeHeaders clears and exports writes.
class TestLogView : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the rights sent after construction, whether the network flow ends switched
    // on, and whether the list shows and Clear log is enabled.
    void rights_data()
    {
        QTest::addColumn<qulonglong>("rights");
        QTest::addColumn<bool>("flow");
        QTest::addColumn<bool>("listShown");
        QTest::addColumn<bool>("clearEnabled");
        const qulonglong receive = RClientLib::Rights::ReceiveLogs;
        const qulonglong clear = RClientLib::Rights::ClearDispatcherLogs;
        QTest::newRow("nothing") << 0ULL << true << false << false;
        QTest::newRow("receive") << receive << true << true << false;
        QTest::newRow("receive and clear") << (receive | clear) << true << true << true;
        // AllRights without ClearDispatcherLogs shows the list but does not enable clearing.
        QTest::newRow("all rights alone")
            << qulonglong(RClientLib::Rights::AllRights) << true << true << false;
        // Turning the flow on gives no right to clear.
        QTest::newRow("flow off") << (receive | clear) << false << true << false;
    }
    void rights()
    {
        QFETCH(qulonglong, rights);
        QFETCH(bool, flow);
        // The holder starts with no rights, so every row's rights arrive as a change.
        LogViewFixture f(0);
        f.holder->show();
        // The flow is first set to the opposite of the row's value, so the change after the rights
        // arrive is a real switch; the flow off row then expects clearing disabled even with
        // ClearDispatcherLogs granted.
        f.bar()->changeNetFilter(!flow);
        // The holder follows the session's rights by itself.
        emit f.requests.rightsChanged(rights);
        f.bar()->changeNetFilter(flow);
        QTEST(f.view()->isVisible(), "listShown");
        // Bar and list show together, and the deny widget shows exactly when the list is hidden.
        QCOMPARE(f.bar()->isVisible(), f.view()->isVisible());
        QCOMPARE(f.holder->denyWidget()->isVisible(), !f.view()->isVisible());
        QTEST(f.probe().named("Clear log")->isEnabled(), "clearEnabled");
    }

    // A screen of many dots per inch has the style draw icons larger: the
    // status icons keep within the view's rows all the same.
    void statusIconsKeepWithinTheirRows()
    {
        class LargeIcons : public QProxyStyle
        {
        public:
            int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
            {
                // 16 pixels at 96 dots per inch, on a screen of 150.
                return metric == PM_SmallIconSize ? 25 : QProxyStyle::pixelMetric(metric, option, widget);
            }
        } style;
        LogViewFixture f;
        f.view()->setStyle(&style);
        f.holder->show();
        QVERIFY(f.shownRows() > 0);
        // The size an icon is drawn at: the view's icon size when set, otherwise the style's small
        // icon metric, 25 pixels here.
        const int icon = f.view()->iconSize().isValid() ? f.view()->iconSize().height()
                                                        : style.pixelMetric(QStyle::PM_SmallIconSize, nullptr, f.view());
        // Height of the first row; the message reports both numbers when the icon is taller.
        const int row = f.view()->visualRect(f.view()->model()->index(0, 0)).height();
        QVERIFY2(icon <= row, qPrintable(QStringLiteral("icons of %1 px in rows of %2 px").arg(icon).arg(row)));
        f.view()->setStyle(nullptr);
    }

    void networkFlow()
    {
        LogViewFixture f;
        // Answers the modal dialogs the code opens with the buttons queued by pressButton, in
        // queued order.
        ModalDialogDriver driver;
        // Switching off asks nothing; list and filters follow.
        QVERIFY(f.probe().choose("Network flow:", "Disabled"));
        // Switching off is sent at once as "flow 0", with no dialog; the view and the Job ID edit
        // are disabled, and the button reads Disabled with a red border.
        QCOMPARE(f.links.calls, QStringList{"flow 0"});
        QVERIFY(!f.view()->isEnabled());
        QVERIFY(!f.probe().edit("Job ID:")->isEnabled());
        QCOMPARE(f.probe().button("Network flow:")->text(), QString("Disabled"));
        QCOMPARE(f.probe().button("Network flow:")->styleSheet(), QString("border: 1px solid red;"));
        // Switching on asks; No leaves everything as it was.
        driver.pressButton("no");
        QVERIFY(f.probe().choose("Network flow:", "Enabled"));
        // Waits for the driver to finish with the queued No; no further flow call is recorded and
        // Enabled stays unchecked.
        QVERIFY(driver.waitUntilDone());
        QCOMPARE(f.links.calls, QStringList{"flow 0"});
        QVERIFY(!f.view()->isEnabled());
        QVERIFY(!f.probe().entry("Network flow:", "Enabled")->isChecked());
        // Yes switches it on and asks for the whole log again.
        driver.pressButton("yes");
        QVERIFY(f.probe().choose("Network flow:", "Enabled"));
        QVERIFY(driver.waitUntilDone());
        // Yes adds two calls in order: the flow switched on, then the resync the dialog warned of.
        QCOMPARE(f.links.calls, (QStringList{"flow 0", "flow 1", "resync"}));
        QVERIFY(f.view()->isEnabled());
        // The first dialog the driver saw is that confirmation.
        QVERIFY(driver.seenDialogs().first().contains("require a full resync"));
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));
    }

    void sourceFilter()
    {
        LogViewFixture f;
        QCOMPARE(f.shownRows(), 4);
        // Each choice toggles one type off; with all four of the fixture's types off, no row
        // passes.
        for (const char *source : {"System", "User", "Success", "Failure"})
            QVERIFY(f.probe().choose("Source:", source));
        QCOMPARE(f.shownRows(), 0);
        QCOMPARE(f.probe().button("Source:")->text(), QString("Filtered"));
        QCOMPARE(f.probe().button("Source:")->styleSheet(), QString("border: 1px solid red;"));
        // Reset filter brings back all four types, the Not filtered text and the plain border.
        QVERIFY(f.probe().choose("Source:", "Reset filter"));
        QCOMPARE(f.shownRows(), 4);
        QCOMPARE(f.probe().button("Source:")->text(), QString("Not filtered"));
        QVERIFY(f.probe().button("Source:")->styleSheet().isEmpty());
    }

    void textFilters_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("rows");
        // Job 12 matches events 1 and 3.
        QTest::newRow("job") << "job"
                             << "12" << 2;
        // A chunk id followed by a separator matches only event 3, whose chunk is 4.
        QTest::newRow("chunk") << "chunk"
                               << "4," << 1;
        // The user filter matches the stored form with its prefix, so only event 1 passes.
        QTest::newRow("user as stored") << "user"
                                        << "@directory@" << 1;
        QTest::newRow("ip") << "ip"
                            << "10.0.0.6" << 1;
        // The hosts are stored as node01 to node03, so Node matches none.
        QTest::newRow("host is case-sensitive") << "host"
                                                << "Node" << 0;
    }
    void textFilters()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        LogViewFixture f;
        // Picks the edit by the label beside it on the bar.
        QLineEdit *line = edit == "job"     ? f.probe().edit("Job ID:")
                          : edit == "chunk" ? f.probe().edit("Chunk ID:")
                          : edit == "user"  ? f.probe().edit("User:")
                          : edit == "ip"    ? f.probe().edit("IP:")
                                            : f.probe().edit("Hostname:");
        // The edits filter on what the user types only.
        QTest::keyClicks(line, typed);
        QTEST(f.shownRows(), "rows");
        // Any text in an edit turns its border red.
        QCOMPARE(line->styleSheet(), QString("border: 1px solid red;"));
        // Cleared by keys as a user would, the edit shows all four rows again and drops the red
        // border.
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        QCOMPARE(f.shownRows(), 4);
        QVERIFY(line->styleSheet().isEmpty());
        line->setText(typed);
        QCOMPARE(f.shownRows(), 4);
    }

    void stateRoundTrip()
    {
        // Outlives the first fixture, so the restore runs on a holder built afresh.
        QMap<QString, QString> state;
        {
            LogViewFixture f;
            QTest::keyClicks(f.probe().edit("Job ID:"), "12");
            QVERIFY(f.probe().choose("Source:", "Success"));
            HeaderColumnList columns;
            copyHeaderColumns(f.view()->defaultColumns(), columns);
            // Drops the third of the six default columns, leaving the five checked after the
            // restore; the test deletes the taken column and clearHeaderColumns the rest.
            delete columns.takeAt(2);
            f.view()->setConfiguredColumns(columns);
            clearHeaderColumns(columns);
            // Column 3 ascending, unlike the default of column 1 descending that restoreDefaults
            // checks.
            f.view()->sortByColumn(3, Qt::AscendingOrder);
            f.bar()->setFiltersHidden(true);
            f.holder->saveState(&state);
        }
        // The four types make 15; with Success unchecked, 11 remains, so Success is type 4, the
        // type of event 3 that the comment below leaves out.
        QCOMPARE(state.value("statusFilter"), QString("11"));
        QCOMPARE(state.value("jobFilter"), QString("12"));
        QCOMPARE(state.value("filtersHidden"), QString("1"));

        LogViewFixture g;
        // Unlike setText in textFilters, the restore applies the job filter and its red border: of
        // job 12's events 1 (type 1) and 3 (type 4), only event 1 remains.
        g.holder->restoreState(&state);
        QCOMPARE(g.probe().edit("Job ID:")->text(), QString("12"));
        QCOMPARE(g.probe().edit("Job ID:")->styleSheet(), QString("border: 1px solid red;"));
        QCOMPARE(g.shownRows(), 1); // job 12, not the success entry
        QVERIFY(!g.probe().entry("Source:", "Success")->isChecked());
        QCOMPARE(g.probe().button("Source:")->text(), QString("Filtered"));
        QCOMPARE(g.view()->configuredColumns().size(), 5);
        QCOMPARE(g.view()->header()->sortIndicatorSection(), 3);
        QCOMPARE(g.view()->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        QVERIFY(g.bar()->filtersHidden());
        // With the filters hidden, the hide button carries an icon.
        QVERIFY(!g.probe().hideButton()->icon().isNull());
    }

    void restoreDefaults()
    {
        QMap<QString, QString> state;
        // Header text that is not a headers document and an empty status filter; the checks below
        // expect the defaults instead.
        state.insert("headers", "<not a headers document");
        state.insert("statusFilter", "");
        LogViewFixture f;
        f.holder->restoreState(&state);
        // Defaults: six columns, all four rows, sorted by column 1 descending.
        QCOMPARE(f.view()->configuredColumns().size(), 6);
        QCOMPARE(f.shownRows(), 4);
        QCOMPARE(f.view()->header()->sortIndicatorSection(), 1);
        QCOMPARE(f.view()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
        // The status icon column is 25 pixels and fixed, whatever was stored.
        QCOMPARE(f.view()->header()->sectionSize(0), 25);
        QCOMPARE(f.view()->header()->sectionResizeMode(0), QHeaderView::Fixed);
        // A null state is accepted; the test requires only that the call returns.
        f.holder->restoreState(nullptr);
    }

    void contextMenu()
    {
        LogViewFixture f;
        // Two queue views and one instance view; the ids 4, 9 and 5 name the views in the recorded
        // calls.
        f.links.queues = {{4, "Queue A"}, {9, "Queue B"}};
        f.links.instances = {{5, "Nodes"}};
        // With nothing selected, prepareContextMenu reports false, and the scripts menu call is
        // the only call recorded.
        QVERIFY(!f.view()->prepareContextMenu());
        QCOMPARE(f.links.calls, QStringList{"scripts menu 2"});

        // Event 1 has job 12, chunk 3 and instance 7, so every entry is enabled.
        f.select(1);
        QVERIFY(f.view()->prepareContextMenu());
        QVERIFY(f.view()->jobViewsMenu()->isEnabled());
        QCOMPARE(f.view()->jobViewsMenu()->actions().size(), 2);
        QVERIFY(f.view()->selectChunkAction()->isEnabled());
        // Refilled, not appended to, on every opening.
        QVERIFY(f.view()->prepareContextMenu());
        QCOMPARE(f.view()->jobViewsMenu()->actions().size(), 2);
        // The second queue entry opens job 12 in view 9, and the one instance entry opens instance
        // 7 in view 5.
        f.view()->jobViewsMenu()->actions().at(1)->trigger();
        f.view()->instanceViewsMenu()->actions().at(0)->trigger();
        QVERIFY(f.links.calls.contains("job 12 in view 9"));
        QVERIFY(f.links.calls.contains("instance 7 in view 5"));

        f.select(2); // no chunk, no instance
        QVERIFY(f.view()->prepareContextMenu());
        QVERIFY(!f.view()->selectChunkAction()->isEnabled());
        QVERIFY(!f.view()->openChunkLogAction()->isEnabled());
        QVERIFY(!f.view()->instanceViewsMenu()->isEnabled());
        f.select(4); // no job
        QVERIFY(f.view()->prepareContextMenu());
        QVERIFY(!f.view()->jobViewsMenu()->isEnabled());
    }

    void selectChunk_data()
    {
        QTest::addColumn<int>("jobType");
        QTest::addColumn<int>("packetType");
        QTest::addColumn<bool>("window");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("selected");
        // Event 1 is selected in every row: its job 12 is requested as "12\n", and its chunk 3 is
        // selected in the opened window.
        QTest::newRow("window opens") << 0 << 1 << true << QByteArray("12\n") << "chunk 3 log 1";
        // Without a chunks factory, the request is still sent, but no chunk is selected.
        QTest::newRow("no factory") << 0 << 1 << false << QByteArray("12\n") << "";
        QTest::newRow("packet type 8") << 0 << 8 << true << QByteArray("<none>") << "";
        QTest::newRow("folder") << 1 << 1 << true << QByteArray("<none>") << "";
    }
    void selectChunk()
    {
        QFETCH(int, jobType);
        QFETCH(int, packetType);
        QFETCH(bool, window);
        QFETCH(QString, selected);
        JobWindowFactories factories;
        if (window)
            factories.chunksView = [](job *) { return new FakeChunksWindow; };
        LogViewFixture f(LogViewFixture::EveryRight, factories);
        // Job 12 lives on the stack for the whole test and is reached through links.jobs by
        // pointer.
        job owner(12);
        owner.setJobType(jobType);
        owner.setPacketType(packetType);
        f.links.jobs = {{12, &owner}};
        f.select(1);
        f.view()->actionSelectChunkAndOpenLog();
        QTEST(f.requests.lastPayload(MessageCode::ChunksRequest), "request");
        // value(0) gives an empty string when no call mentions a chunk, matching the rows that
        // expect none.
        QCOMPARE(f.links.calls.filter("chunk").value(0), selected);
    }

    void scripts()
    {
        LogViewFixture f;
        // The script entry's text comes from this object's name.
        QObject script;
        script.setObjectName("tag hosts");
        f.links.scripts = {&script};
        f.select(3);
        QVERIFY(f.view()->prepareContextMenu());
        f.view()->scriptsMenu()->actions().first()->trigger();
        QVERIFY(f.links.calls.contains("launch tag hosts"));
        // launchedFrom records the widget the script was started from.
        QCOMPARE(f.links.launchedFrom, f.view());
    }

    void details()
    {
        LogViewFixture f;
        LogDetails details;
        // getLog looks up by event id, not by row.
        details.setLog(*f.model.getLog(1));
        // The source shows as host then address in parentheses, the user in its stored form, and
        // type 1 as System.
        QCOMPARE(details.sourceText(), QString("node01(10.0.0.5)"));
        QCOMPARE(details.userText(), QString("@directory@jane"));
        QCOMPARE(details.typeText(), QString("System"));
        QCOMPARE(details.contentText(), QString("event 1"));
        // Type 16, outside the four known types, gives Unknown.
        QCOMPARE(LogDetails::typeName(16), QString("Unknown"));
    }

    // A bar too short for its filters beside the list's rows folds them,
    // and an arrow beside its hide button offers the commands folded away.
    // Opened by the user, the rows scroll, and an arrow shows while a
    // command is out of sight; its menu offers those commands, and they act
    // as their buttons.
    void commandsOutOfSightBehindTheArrow()
    {
        LogViewFixture f;
        // At 320 by 140 the filters do not fit beside the list's rows; QTRY waits for the layout
        // to settle after showing.
        f.holder->resize(320, 140);
        f.holder->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.holder.get()));
        QTRY_VERIFY(f.bar()->foldedForRoom());
        QToolButton *folded = f.bar()->foldedMoreButton();
        QTRY_VERIFY(folded->isVisible());
        QMenu *menu = folded->menu();
        // Emits the menu's aboutToShow so that it fills as when opened, then reads the entry
        // texts; the menu is refilled on each call.
        const auto offeredNow = [menu] {
            QMetaObject::invokeMethod(menu, "aboutToShow");
            QStringList offered;
            for (const QAction *entry : menu->actions())
                offered << entry->text();
            return offered;
        };
        QCOMPARE(offeredNow(), QStringList({"Clear log", "Export log"}));

        // Opening the filters with the hide button replaces the folded arrow with the scrolling
        // arrow, which carries the same menu.
        QTest::mouseClick(f.probe().hideButton(), Qt::LeftButton);
        QVERIFY(f.bar()->openedByUser());
        QTRY_VERIFY(!folded->isVisible());
        QToolButton *more = f.bar()->moreButton();
        QTRY_VERIFY(more->isVisible());
        QCOMPARE(more->menu(), menu);
        QCOMPARE(offeredNow(), QStringList({"Clear log", "Export log"}));
        // The export entry carries a submenu holding the same actions as the Export log button's
        // menu.
        QMenu *exports = menu->actions().at(1)->menu();
        QVERIFY(exports);
        QCOMPARE(exports->actions(), f.probe().named("Export log")->menu()->actions());

        ModalDialogDriver driver;
        // Clear log asks to confirm; the queued Yes lets one ClearLogs request go out.
        driver.pressButton("yes");
        menu->actions().at(0)->trigger();
        QVERIFY(driver.waitUntilDone());
        QCOMPARE(f.requests.sentWith(MessageCode::ClearLogs).size(), 1);
        // The chosen command was scrolled into sight, so the arrow went.
        QTRY_VERIFY(!more->isVisible());
        // Scrolling the bar's rows back to the top puts the commands out of sight again, so the
        // arrow returns.
        QScrollBar *rows = f.bar()->findChild<QScrollArea *>()->verticalScrollBar();
        rows->setValue(0);
        QTRY_VERIFY(more->isVisible());

        // A command the user may not use is offered disabled.
        f.bar()->setClearAllowed(false);
        QMetaObject::invokeMethod(menu, "aboutToShow");
        QVERIFY(!menu->actions().at(0)->isEnabled());

        // Scrolled into sight, hidden with the filters or given room, the
        // commands need no arrow.
        rows->setValue(rows->maximum());
        QTRY_VERIFY(!more->isVisible());
        rows->setValue(0);
        QTRY_VERIFY(more->isVisible());
        f.bar()->setFiltersHidden(true);
        QTRY_VERIFY(!more->isVisible());
        f.bar()->setFiltersHidden(false);
        QTRY_VERIFY(more->isVisible());
        // With room for every command, neither scrolling nor the arrow is needed.
        f.holder->resize(1200, 500);
        QTRY_VERIFY(!more->isVisible());
    }

    void clearLog()
    {
        LogViewFixture f;
        ModalDialogDriver driver;
        // Answers are used in order: the first clearLog gets No and sends nothing, the second gets
        // Yes.
        driver.pressButton("no").pressButton("yes");
        f.holder->clearLog();
        QVERIFY(f.requests.sentWith(MessageCode::ClearLogs).isEmpty());
        f.holder->clearLog();
        QVERIFY(driver.waitUntilDone());
        QCOMPARE(f.requests.sentWith(MessageCode::ClearLogs).size(), 1);
        // The rows stay until the dispatcher says the log is cleared.
        QCOMPARE(f.model.rowCount(), 4);
    }

    void exports()
    {
        LogViewFixture f;
        // Job 13 narrows the view to event 2, so the export can be seen to ignore the view's
        // filter.
        QTest::keyClicks(f.probe().edit("Job ID:"), "13");
        QCOMPARE(f.shownRows(), 1);
        QTemporaryDir dir;
        ModalDialogDriver driver;
        const QString text = dir.filePath("log.txt");
        const QString xml = dir.filePath("log.xml");
        // The names are typed into the two file dialogs in the order the formats are triggered.
        driver.typeText(text).typeText(xml);
        // Chosen from the bar's menu, as a user does.
        const QList<QAction *> formats = f.probe().named("Export log")->menu()->actions();
        QCOMPARE(formats.size(), 2);
        QCOMPARE(formats.at(0)->text(), QStringLiteral("Textual (.txt)"));
        QCOMPARE(formats.at(1)->text(), QStringLiteral("XML (.xml)"));
        formats.at(0)->trigger();
        formats.at(1)->trigger();
        QVERIFY(driver.waitUntilDone());
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));

        QFile textFile(text);
        QVERIFY(textFile.open(QIODevice::ReadOnly | QIODevice::Text));
        // Empty parts are skipped, so a trailing newline is not counted as a line.
        const QStringList lines =
            QString::fromLocal8Bit(textFile.readAll()).split('\n', Qt::SkipEmptyParts);
        // Every entry, in arrival order, whatever the view shows.
        QCOMPARE(lines.size(), 4);
        // Event 1's time, 1700000001, in the system locale's short format; then host(address), the
        // stored user and the description, separated by spaces.
        const QString time = QLocale::system().toString(QDateTime::fromSecsSinceEpoch(1700000001),
                                                        QLocale::ShortFormat);
        QCOMPARE(lines.first(), time + " node01(10.0.0.5) @directory@jane event 1");

        QFile xmlFile(xml);
        QVERIFY(xmlFile.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&xmlFile);
        QStringList hosts;
        while (!reader.atEnd()) {
            reader.readNext();
            // Collects the text of each host element, in document order.
            if (reader.isStartElement() && reader.name() == QLatin1String("host"))
                hosts << reader.readElementText();
        }
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(hosts, (QStringList{"node01", "node02", "node01", "node03"}));
        // Both exports remember one folder.
        QCOMPARE(QSettings().value("fileSelectorsCaches/ExportTxt").toString(), dir.path());
    }

    void foldedArrowOnlyWhereTheBarFolds_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("hiddenByUser");
        QTest::addColumn<bool>("arrow");
        QTest::newRow("folded for the list's rows") << QSize(320, 140) << false << true;
        QTest::newRow("hidden with the button, room to spare") << QSize(1200, 600) << true << false;
        QTest::newRow("room to spare") << QSize(1200, 600) << false << false;
    }

    // The arrow beside the hide button stands for the commands the bar
    // folds away by itself to leave the list its rows; filters the user hid
    // take their commands with them, and the button brings both back.
    void foldedArrowOnlyWhereTheBarFolds()
    {
        QFETCH(QSize, size);
        QFETCH(bool, hiddenByUser);
        QFETCH(bool, arrow);
        LogViewFixture f;
        f.holder->resize(size);
        f.holder->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.holder.get()));
        // 320 by 140 folds the bar by itself; 1200 by 600 does not.
        QTRY_COMPARE(f.bar()->foldedForRoom(), arrow);
        if (hiddenByUser) {
            // At full size the user hides the filters with the button instead.
            QTest::mouseClick(f.probe().hideButton(), Qt::LeftButton);
            QVERIFY(f.bar()->filtersHidden());
        }
        // Clear log is visible within the bar only when the bar neither folded it nor had its
        // filters hidden by the user.
        QCOMPARE(f.probe().named("Clear log")->isVisibleTo(f.bar()), !arrow && !hiddenByUser);
        // The arrow shows only when the bar folded by itself, not when the user hid the filters.
        QTRY_COMPARE(f.bar()->foldedMoreButton()->isVisible(), arrow);
    }

    void exportsAddTheExtension_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("text, bare name") << 0 << "log" << "log.txt";
        QTest::newRow("xml, bare name") << 1 << "log" << "log.xml";
        QTest::newRow("text, its extension") << 0 << "log.txt" << "log.txt";
        // A name that already has an extension keeps it, even one other than the format's.
        QTest::newRow("text, another extension") << 0 << "run.log" << "run.log";
        QTest::newRow("xml, another extension") << 1 << "run.log" << "run.log";
        // The dot in the folder name is not an extension, so .xml is added to log.
        QTest::newRow("xml, a folder with a dot") << 1 << "a.d/log" << "a.d/log.xml";
    }

    // A name typed without an extension gets the format's, so that the file
    // shows under the format's filter; a name with one is kept as typed.
    void exportsAddTheExtension()
    {
        QFETCH(int, format);
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        LogViewFixture f;
        QTemporaryDir dir;
        // Where the saved file should end up; mkpath creates its folder, such as a.d, before the
        // dialog is answered.
        const QFileInfo file(dir.filePath(saved));
        QVERIFY(QDir().mkpath(file.path()));
        ModalDialogDriver driver;
        driver.typeText(dir.filePath(typed));
        f.probe().named("Export log")->menu()->actions().at(format)->trigger();
        QVERIFY(driver.waitUntilDone());
        // Exactly one file, with the expected name, lies in that folder.
        QCOMPARE(file.dir().entryList(QDir::Files), QStringList{file.fileName()});
    }

    void exportFailures()
    {
        LogViewFixture f;
        QTemporaryDir dir;
        ModalDialogDriver driver;
        // The folder "missing" is never created, so opening fails; the driver types the name, then
        // presses OK on the error.
        driver.typeText(dir.filePath("missing/log.txt")).pressButton("ok");
        f.holder->actionExportTxt();
        QVERIFY(driver.waitUntilDone());
        // Two dialogs: the file dialog, then the error message.
        QCOMPARE(driver.seenDialogs().size(), 2);
        QVERIFY2(driver.seenDialogs().at(1).contains("Cannot open file for writing!"),
                 qPrintable(driver.seenDialogs().join('\n')));
        // No override cursor is left behind after the failed export.
        QVERIFY(!QApplication::overrideCursor());
    }

    // A write that fails once the file is open is a failure, and the file
    // that was there stays as it was.
    void failedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("old.txt");
        QFile old(name);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("before");
        old.close();
        QString error;
        // The writer callback writes part of the text, then reports failure.
        const auto result = ReportFiles::writeTextFile(
            name,
            [](QIODevice &device) {
                device.write("half");
                return false;
            },
            &error);
        // NotWritten, and the file still holds "before", not "half".
        QCOMPARE(int(result), int(ReportFiles::WriteResult::NotWritten));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("before"));
        // A path in a folder that does not exist gives NotOpened and fills the error text.
        QCOMPARE(int(ReportFiles::writeTextFile(
                     dir.filePath("none/x.txt"), [](QIODevice &) { return true; }, &error)),
                 int(ReportFiles::WriteResult::NotOpened));
        QVERIFY(!error.isEmpty());
    }

    // The column editor's result goes to the view and to the settings group
    // of that view; a cancelled editor changes and stores nothing.
    void customizeHeaders_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("applied");
        QTest::newRow("OK") << QStringLiteral("OK") << true;
        QTest::newRow("Cancel") << QStringLiteral("Cancel") << false;
    }
    void customizeHeaders()
    {
        QFETCH(QString, button);
        QFETCH(bool, applied);
        // The group name is built from view id 7.
        const QString group = LogView::headersSettingsGroup(LogViewFixture::ViewId);
        QCOMPARE(group, QStringLiteral("HostView2Headers7"));
        // Removed first, so that a value left by another test or run can neither pass the OK row
        // nor fail the Cancel row.
        QSettings().remove(group);
        LogViewFixture f;
        // Two of the defaults, so that the stored list is not the defaults'.
        HeaderColumnList chosen;
        // Copies of default columns 5 and 1, in that order; the test frees its own list
        // afterwards.
        chosen << new HeaderColumn(*f.view()->defaultColumns().at(5))
               << new HeaderColumn(*f.view()->defaultColumns().at(1));
        f.view()->setConfiguredColumns(chosen);
        clearHeaderColumns(chosen);

        ModalDialogDriver driver;
        driver.pressButton(button);
        // Opens the column editor; the driver presses the row's button.
        f.view()->contextMenuCustomize();
        QVERIFY(driver.waitUntilDone());
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join('\n')));

        // Either way, the view keeps the two columns set before, the first headed Event.
        QCOMPARE(f.view()->model()->columnCount(), 2);
        QCOMPARE(f.view()->model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Event"));
        // OK stores columnsToXml of the view's columns under encodedContent in the group; Cancel
        // stores nothing.
        const QVariant stored = QSettings().value(group + QStringLiteral("/encodedContent"));
        if (applied)
            QCOMPARE(stored.toString(),
                     HeaderManager::columnsToXml(f.view()->configuredColumns()));
        else
            QVERIFY(!stored.isValid());
    }

    void hiddenFiltersIcon()
    {
        LogViewFixture f;
        f.holder->show();
        f.bar()->setFiltersHidden(true);
        QVERIFY(!f.probe().edit("Job ID:")->isVisible());
        QVERIFY(f.probe().hideButton()->isVisible());
        // The cache key tells the icons apart.
        const qint64 plain = f.probe().hideButton()->icon().cacheKey();
        f.bar()->setFiltersHidden(false);
        // Unchecking User makes a source filter active, so the hidden filters' icon differs from
        // the plain one.
        QVERIFY(f.probe().choose("Source:", "User"));
        f.bar()->setFiltersHidden(true);
        QVERIFY(f.probe().hideButton()->icon().cacheKey() != plain);
    }
};

// Entry point for this class, called by the shared main in tst_reports.cpp.
int runLogViewTests(int argc, char **argv)
{
    return runTestClass<TestLogView>(argc, argv);
}

#include "tst_logview.moc"
