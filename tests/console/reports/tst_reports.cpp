/*
 * Tests the event log model and its proxy without a view: cells and headers of each entry, lookup
 * by event id, downloads gathered as pending entries and swapped in with one reset at
 * flushPending, clearing, and the entries' reference counts. The proxy tests set one filter or
 * sort on columns keyed by names such as _builtin_time, then read the shown event ids back through
 * mapToSource and logAt. In several tests a QAbstractItemModelTester watches the model or proxy,
 * so inconsistent change signals fail the test. The main at the end runs this class and the test
 * functions declared before it.
 */
#include <TestMain.h>

#include <reports/dlog.h>
#include <reports/logsBaseModel.h>
#include <reports/logsProxyModel.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

// The payload lines of one event log entry.
static QList<QByteArray> logFields(int eventId, int type = 1, const QByteArray &user = "jane",
                                   qint64 time = 1700000000, int jobId = 0,
                                   const QByteArray &ip = "10.0.0.1",
                                   const QByteArray &hostName = "node01")
{
    RClientLib::RLog entry;
    entry.setJobID(jobId);
    entry.setEventID(eventId);
    entry.setType(type);
    entry.setTime(time);
    entry.setSourceIp(ip);
    entry.setSourceHost(hostName);
    entry.setUser(user);
    entry.setDescription("event " + QByteArray::number(eventId));
    return entry.Marshall().split('\n');
}

struct LogsFixture
{
    logsBaseModel model;
    // Reports through QtTest, so a broken model contract fails the running test.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    // Event ids in the model's row order.
    QList<int> ids() const
    {
        QList<int> list;
        for (const dlog *entry : model.logs())
            list << entry->getEventID();
        return list;
    }
};

class TestReports : public QObject
{
    Q_OBJECT

private slots:
    void userDisplay_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("shown");
        // Only a leading @directory@ becomes a (D) suffix; the bare prefix gives just "(D)", and
        // elsewhere the text is kept.
        QTest::newRow("directory") << QByteArray("@directory@jane") << "jane(D)";
        QTest::newRow("prefix only") << QByteArray("@directory@") << "(D)";
        QTest::newRow("not at start") << QByteArray("x@directory@") << "x@directory@";
        QTest::newRow("plain") << QByteArray("jane") << "jane";
    }
    void userDisplay()
    {
        QFETCH(QByteArray, stored);
        QTEST(dlog::userDisplayText(stored), "shown");
    }

    void cells()
    {
        LogsFixture f;
        QIcon system(QPixmap(2, 2));
        // The first icon is the one shown for type 1, as row 0 checks; type 16 in row 1 gets no
        // icon.
        f.model.setTypeIcons(system, QIcon(), QIcon(), QIcon());
        QVERIFY(f.model.addLogRecord(logFields(1, 1, "@directory@zed")));
        QVERIFY(f.model.addLogRecord(logFields(2, 16)));
        QCOMPARE(f.model.index(0, 4).data().toString(), QString("zed(D)"));
        QCOMPARE(f.model.index(0, 1).data().toDateTime(),
                 QDateTime::fromSecsSinceEpoch(1700000000));
        QCOMPARE(f.model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
                 system.cacheKey());
        QVERIFY(!f.model.index(1, 0).data(Qt::DecorationRole).isValid());
        QCOMPARE(f.model.index(1, 5).data(Qt::SizeHintRole).toSize(), QSize(16, 20));
        // Six columns, 0 to 5; column 0's header has no text, and column 3 is Source Hostname.
        QVERIFY(!f.model.index(0, 6).isValid());
        QVERIFY(!f.model.headerData(0, Qt::Horizontal).isValid());
        QCOMPARE(f.model.headerData(3, Qt::Horizontal).toString(), QString("Source Hostname"));
        QVERIFY(!f.model.headerData(6, Qt::Horizontal).isValid());
    }

    void idsAndBadRecords()
    {
        LogsFixture f;
        f.model.addLogRecord(logFields(5));
        // The same event id twice keeps both rows; getLog returns the later entry, logs().at(1).
        f.model.addLogRecord(logFields(5, 2));
        QCOMPARE(f.model.rowCount(), 2);
        QCOMPARE(f.model.getLog(5), f.model.logs().at(1));
        QVERIFY(!f.model.getLog(6));
        // A payload that is not a log is refused and adds no row; so is an empty pending record.
        QVERIFY(!f.model.addLogRecord({"not", "a", "log"}));
        QVERIFY(!f.model.addPendingRecord({}));
        QCOMPARE(f.model.rowCount(), 2);
        QCOMPARE(f.model.pendingCount(), 0);
    }

    void pendingAndFlush()
    {
        LogsFixture f;
        f.model.addLogRecord(logFields(1));
        // While a download runs, pending entries 10 and 11 do not show.
        f.model.beginDownload();
        f.model.addPendingRecord(logFields(10));
        f.model.addPendingRecord(logFields(11));
        // Live events during a download show at once and stay after the
        // flush, after the download's entries and once only.
        f.model.addLogRecord(logFields(2));
        f.model.addLogRecord(logFields(11));
        // Event 1 from before the download, then live events 2 and 11.
        QCOMPARE(f.ids(), QList<int>({1, 2, 11}));
        QSignalSpy reset(&f.model, &QAbstractItemModel::modelReset);
        f.model.flushPending();
        // The flush replaces every row: pending 10 and 11, then live 2. The live 11 is dropped as
        // a duplicate, event 1 is gone, and one reset covers it all.
        QCOMPARE(f.ids(), QList<int>({10, 11, 2}));
        QCOMPARE(reset.count(), 1);
        QVERIFY(!f.model.getLog(1));
        QCOMPARE(f.model.pendingCount(), 0);
        // An empty flush leaves the model empty.
        f.model.flushPending();
        QCOMPARE(f.model.rowCount(), 0);
    }

    void cutShortDownload()
    {
        LogsFixture f;
        f.model.beginDownload();
        f.model.addPendingRecord(logFields(1));
        // A lost connection drops the pending entries, and a new download then works as usual.
        f.model.connectionLost();
        QCOMPARE(f.model.pendingCount(), 0);
        f.model.beginDownload();
        f.model.addPendingRecord(logFields(1));
        f.model.flushPending();
        QCOMPARE(f.ids(), QList<int>({1}));
        // A download begun again drops what the last one left.
        f.model.addPending(new dlog);
        f.model.beginDownload();
        QCOMPARE(f.model.pendingCount(), 0);
    }

    void clearSignalsOnlyWithRows()
    {
        LogsFixture f;
        QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
        // Clearing an empty model emits no removal; with one row there is exactly one rowsRemoved,
        // and lookup by id is emptied too.
        f.model.clear();
        QCOMPARE(removed.count(), 0);
        f.model.addLogRecord(logFields(3));
        f.model.clear();
        QCOMPARE(removed.count(), 1);
        QVERIFY(!f.model.getLog(3));
    }

    void entriesLiveByReference()
    {
        LogsFixture f;
        f.model.addLogRecord(logFields(1));
        dlog *kept = f.model.getLog(1);
        // The extra reference keeps the entry readable after clear; a count of 1 shows the model
        // gave up its own; Release drops the test's.
        kept->Retain();
        f.model.clear();
        QCOMPARE(kept->getEventID(), 1);
        QCOMPARE(kept->referenceCount(), 1);
        kept->Release();
    }

    void proxyFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("shown");
        // 15 covers types 1, 2, 4 and 8; 0 passes none; 8 passes only event 4.
        QTest::newRow("all types") << "status" << "15" << QList<int>{1, 2, 3, 4};
        QTest::newRow("no type") << "status" << "0" << QList<int>{};
        QTest::newRow("failures") << "status" << "8" << QList<int>{4};
        // Empty items between commas are ignored.
        QTest::newRow("job list") << "job" << ",12,,13," << QList<int>{2, 3};
        // " 13" with its blank does not match job 13, so only job 12 passes.
        QTest::newRow("job blank kept") << "job" << "12, 13" << QList<int>{2};
        // Ids compare as text, so 012 does not match 12.
        QTest::newRow("job leading zero") << "job" << "012" << QList<int>{};
        // Only event 4's host is Node04; node01 to node03 do not match.
        QTest::newRow("host case") << "host" << "Node" << QList<int>{4};
        QTest::newRow("ip part") << "ip" << "10.0.0" << QList<int>{1, 2};
        // Matches the stored @directory@zed, not its display form.
        QTest::newRow("user stored form") << "user" << "@dir" << QList<int>{3};
    }
    void proxyFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, text);
        logsBaseModel model;
        // Types 1, 2, 4 and 8 with jobs 0, 12, 13 and 14; event 4 has an empty address and host
        // Node04.
        model.addLogRecord(logFields(1, 1, "jane", 10, 0, "10.0.0.9", "node01"));
        model.addLogRecord(logFields(2, 2, "jane", 20, 12, "10.0.0.10", "node02"));
        model.addLogRecord(logFields(3, 4, "@directory@zed", 30, 13, "::1", "node03"));
        model.addLogRecord(logFields(4, 8, "amy", 40, 14, "", "Node04"));
        HeaderColumnList columns{new HeaderColumn("", "_builtin_statusicon", 1, 20)};
        logsProxyModel proxy(nullptr, &columns);
        QAbstractItemModelTester tester(&proxy,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setSourceModel(&model);
        // One filter per row.
        if (filter == "status")
            proxy.setStatusFilter(text.toInt());
        else if (filter == "job")
            proxy.setJobFilter(text);
        else if (filter == "host")
            proxy.setHostFilter(text);
        else if (filter == "ip")
            proxy.setIpFilter(text);
        else
            proxy.setUserFilter(text);
        QList<int> shown;
        for (int r = 0; r < proxy.rowCount(); ++r)
            shown << logsBaseModel::logAt(proxy.mapToSource(proxy.index(r, 0)))->getEventID();
        QTEST(shown, "shown");
        // Frees the columns the test allocated.
        clearHeaderColumns(columns);
    }

    void proxySort_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<qint64>("secondTime");   // of event 2
        QTest::newRow("address") << "_builtin_ip" << QList<int>{2, 1, 3, 4} << qint64(30);
        // Sorted by display form: amy, bob, carl, zed(D); the stored @directory@zed would come
        // first.
        QTest::newRow("user display") << "_builtin_user" << QList<int>{4, 1, 3, 2} << qint64(30);
        // Times 10, 20, 30 and 40 give events 3, 1, 2 and 4.
        QTest::newRow("time") << "_builtin_time" << QList<int>{3, 1, 2, 4} << qint64(30);
        // Times are 64 bits: one past 32 bits is later, not 30 s after 1970.
        QTest::newRow("time past 32 bits") << "_builtin_time" << QList<int>{3, 1, 4, 2} << qint64(4294967296 + 30);
        // Types 1, 2, 4 and 8 give events 4, 1, 2 and 3.
        QTest::newRow("type") << "_builtin_statusicon" << QList<int>{4, 1, 2, 3} << qint64(30);
    }
    void proxySort()
    {
        QFETCH(QString, key);
        QFETCH(qint64, secondTime);
        logsBaseModel model;
        model.addLogRecord(logFields(1, 2, "bob", 20, 0, "10.0.0.9"));
        model.addLogRecord(logFields(2, 4, "@directory@zed", secondTime, 0, "9.1.1.1"));
        model.addLogRecord(logFields(3, 8, "carl", 10, 0, "10.0.0.10"));
        model.addLogRecord(logFields(4, 1, "amy", 40, 0, "::1"));
        HeaderColumnList columns{new HeaderColumn("Sorted", key, 1, 20),
                                 new HeaderColumn("Other", "custom", 1, 20)};
        logsProxyModel proxy(nullptr, &columns);
        proxy.setSourceModel(&model);
        proxy.sort(0);
        QList<int> order;
        for (int r = 0; r < proxy.rowCount(); ++r)
            order << logsBaseModel::logAt(proxy.mapToSource(proxy.index(r, 0)))->getEventID();
        QTEST(order, "order");
        // The column keyed custom gives neither data nor a header.
        QVERIFY(!proxy.index(0, 1).data().isValid());
        QVERIFY(!proxy.headerData(1, Qt::Horizontal).isValid());
        // The time column shows the system locale's short format; row 0 is event 3, at 10 seconds.
        if (key == "_builtin_time")
            QCOMPARE(proxy.index(0, 0).data().toString(),
                     QLocale::system().toString(QDateTime::fromSecsSinceEpoch(10),
                                                QLocale::ShortFormat));
        clearHeaderColumns(columns);
    }

    // The sort keeps what it read of each row; rows that come, go or are
    // replaced by a download are sorted by their own entries.
    void proxySortFollowsReplacedRows()
    {
        logsBaseModel model;
        HeaderColumnList columns{new HeaderColumn("Time", "_builtin_time", 1, 20),
                                 new HeaderColumn("Type", "_builtin_statusicon", 1, 20)};
        logsProxyModel proxy(nullptr, &columns);
        QAbstractItemModelTester tester(&proxy,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setSourceModel(&model);
        // Sorted newest first before any row exists, so each arrival must find its place.
        proxy.sort(0, Qt::DescendingOrder);
        auto shown = [&proxy]() {
            QList<int> ids;
            for (int r = 0; r < proxy.rowCount(); ++r)
                ids << logsBaseModel::logAt(proxy.mapToSource(proxy.index(r, 0)))->getEventID();
            return ids;
        };
        model.addLogRecord(logFields(1, 1, "jane", 20));
        model.addLogRecord(logFields(2, 8, "jane", 40));
        model.addLogRecord(logFields(3, 2, "jane", 30));
        // Times 40, 30 and 20; QTRY waits in case the order settles only after events are
        // processed.
        QTRY_COMPARE(shown(), QList<int>({2, 3, 1}));

        // A download replaces the rows: same rows, other entries.
        model.beginDownload();
        model.addPendingRecord(logFields(11, 4, "jane", 50));
        model.addPendingRecord(logFields(12, 1, "jane", 10));
        model.addPendingRecord(logFields(13, 8, "jane", 70));
        model.flushPending();
        // Right after the flush the rows are sorted by their new entries: 70, 50, 10.
        QCOMPARE(shown(), QList<int>({13, 11, 12}));
        model.addLogRecord(logFields(14, 2, "jane", 60));
        // Live event 14 at 60 goes between 70 and 50.
        QTRY_COMPARE(shown(), QList<int>({13, 14, 11, 12}));

        // Cleared and filled again one by one, then sorted by type.
        model.clear();
        model.addLogRecord(logFields(21, 8, "jane", 5));
        model.addLogRecord(logFields(22, 1, "jane", 15));
        QTRY_COMPARE(shown(), QList<int>({22, 21}));
        // By type ascending, 22 (type 1) comes before 21 (type 8); the status filter 8 then leaves
        // 21 alone.
        proxy.sort(1, Qt::AscendingOrder);
        QCOMPARE(shown(), QList<int>({22, 21}));
        proxy.setStatusFilter(8);
        QCOMPARE(shown(), QList<int>({21}));
        clearHeaderColumns(columns);
    }

    // Events of one second keep their order of arrival: under a newest-first
    // sort the last of them comes first, whether they came in a download or
    // one by one.
    // Rows that came in time order are taken in that order (or its reverse)
    // without a sort, and must come out as the sort has them.
    void sameSecondKeepsArrival_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<QList<qint64>>("times"); // of the events 1, 2, ...
        QTest::addColumn<QList<int>>("newestFirst");
        QTest::addColumn<QList<int>>("oldestFirst");
        // Event 6 at 30 arrives after event 5 at 40. Newest first: 5, then 6, 4, 3 and 2 at 30,
        // latest arrival first, then 1; oldest first is the exact reverse.
        const QList<qint64> late{20, 30, 30, 30, 40, 30};
        const QList<qint64> inOrder{20, 30, 30, 30, 40, 40};
        for (bool live : {false, true}) {
            const char *how = live ? "live, one by one" : "download";
            QTest::addRow("%s, one out of time order", how)
                << live << late << QList<int>{5, 6, 4, 3, 2, 1} << QList<int>{1, 2, 3, 4, 6, 5};
            QTest::addRow("%s, in time order", how)
                << live << inOrder << QList<int>{6, 5, 4, 3, 2, 1} << QList<int>{1, 2, 3, 4, 5, 6};
        }
    }
    void sameSecondKeepsArrival()
    {
        QFETCH(bool, live);
        QFETCH(QList<qint64>, times);
        logsBaseModel model;
        HeaderColumnList columns{new HeaderColumn("Time", "_builtin_time", 1, 20)};
        logsProxyModel proxy(nullptr, &columns);
        proxy.setSourceModel(&model);
        proxy.sort(0, Qt::DescendingOrder);
        // A download gathers the rows as pending entries; the live case adds them one by one.
        if (!live)
            model.beginDownload();
        for (int i = 0; i < times.size(); ++i) {
            if (live)
                model.addLogRecord(logFields(i + 1, 1, "jane", times.at(i)));
            else
                model.addPendingRecord(logFields(i + 1, 1, "jane", times.at(i)));
        }
        if (!live)
            model.flushPending();
        auto shown = [](const logsProxyModel &view) {
            QList<int> ids;
            for (int r = 0; r < view.rowCount(); ++r)
                ids << logsBaseModel::logAt(view.mapToSource(view.index(r, 0)))->getEventID();
            return ids;
        };
        QFETCH(QList<int>, newestFirst);
        QFETCH(QList<int>, oldestFirst);
        QTRY_COMPARE(shown(proxy), newestFirst);
        proxy.sort(0, Qt::AscendingOrder);
        QCOMPARE(shown(proxy), oldestFirst);
        // A view opened now sorts the rows as they stand.
        logsProxyModel opened(nullptr, &columns);
        opened.setSourceModel(&model);
        opened.sort(0, Qt::DescendingOrder);
        QCOMPARE(shown(opened), newestFirst);
        clearHeaderColumns(columns);
    }

    // Filters set to what they are and the order asked again leave the rows
    // (and a view's selection and scrolling) as they are.
    void proxyRepeatsLeaveRowsAlone()
    {
        logsBaseModel model;
        model.addLogRecord(logFields(1, 1, "jane", 20, 12));
        model.addLogRecord(logFields(2, 8, "jane", 10, 13));
        HeaderColumnList columns{new HeaderColumn("Time", "_builtin_time", 1, 20)};
        logsProxyModel proxy(nullptr, &columns);
        proxy.setSourceModel(&model);
        proxy.sort(0, Qt::DescendingOrder);
        QCOMPARE(proxy.rowCount(), 2);
        // Counts layout changes; the repeated sort and the filters set to values the test expects
        // them to hold already must cause none.
        QSignalSpy layouts(&proxy, &QAbstractItemModel::layoutAboutToBeChanged);
        proxy.sort(0, Qt::DescendingOrder);
        proxy.setStatusFilter(-1);
        proxy.setJobFilter(QString());
        proxy.setUserFilter(QString());
        QCOMPARE(layouts.count(), 0);
        // A real filter change makes one layout change and leaves event 2; a change of order makes
        // the second.
        proxy.setJobFilter(QStringLiteral("13"));
        QCOMPARE(layouts.count(), 1);
        QCOMPARE(proxy.rowCount(), 1);
        proxy.sort(0, Qt::AscendingOrder);
        QCOMPARE(layouts.count(), 2);
        clearHeaderColumns(columns);
    }

    // 100,000 entries: one reset for the whole download, every entry kept
    // (its time is a benchmark's: bench_reports, the logs case).
    void largeDownload()
    {
        logsBaseModel model;
        QList<QList<QByteArray>> payloads;
        // Types cycle 1, 2, 4, 8; the payloads are built before the spy and the download begin.
        for (int i = 0; i < 100000; ++i)
            payloads << logFields(i + 1, 1 << (i % 4));
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.beginDownload();
        for (const auto &fields : payloads)
            model.addPendingRecord(fields);
        model.flushPending();
        QCOMPARE(model.rowCount(), 100000);
        // One reset for all 100,000 entries, and lookup by id finds the first and the last.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.getLog(1), model.logs().first());
        QCOMPARE(model.getLog(100000), model.logs().last());
    }
};

// Declared here so that the main below can run them after this class.
int runLogViewTests(int argc, char **argv);
int runStatisticsTests(int argc, char **argv);
int runHistoryTests(int argc, char **argv);

ROVANE_TEST_MAIN_MULTI(runTestClass<TestReports>, runLogViewTests, runStatisticsTests, runHistoryTests)
#include "tst_reports.moc"
