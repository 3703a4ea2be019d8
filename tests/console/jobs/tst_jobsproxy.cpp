#include "JobsTestSupport.h"

#include <jobs/jobsProxyModel.h>

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

struct Fixture
{
    Fixture()
        : columns{new HeaderColumn(QStringLiteral("Name"), QStringLiteral("_builtin_name"), 1, 100),
                  new HeaderColumn(QStringLiteral("Total"), QStringLiteral("_builtin_totaltime"), 132, 60),
                  new HeaderColumn(QStringLiteral("Start"), QStringLiteral("start_frame"), 132, 60)},
          proxy(nullptr, &columns, false, nullptr),
          tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
        // Folder 1 (project "fx") holds 10 (queued, template 12, pools a,b)
        // and 11 (completed in 100 s, template 120, paused); 20 at the root
        // is archived; 30 at the root is locked and in progress; folder 2
        // holds 21, complete.
        add(1, 0, 1, 1, [](job *j) { j->setProject("fx"); });
        add(10, 1, 0, 1, [](job *j) {
            j->setTemplateID(12);
            j->setIncludedPools("a,b");
            j->setAttributeString(QStringLiteral("start_frame"), QStringLiteral("12.5"), true, false);
        });
        add(11, 1, 0, 1024, [](job *j) {
            j->setTemplateID(120);
            j->setPaused(true);
            j->setStartTime(1000);
            j->setEndTime(1100);
            j->setProgress(100);
            j->setAttributeString(QStringLiteral("memo"), QStringLiteral("Needle in notes"), true, false);
        });
        add(20, 0, 0, 1024, [](job *j) {
            j->setArchivied(true);
            j->setStartTime(1000);
            j->setEndTime(1010);
        });
        add(30, 0, 0, 2, [](job *j) {
            j->setLocked(true);
            j->setTemplateID(1);
        });
        add(2, 0, 1, 1, [](job *) {});
        add(21, 2, 0, 1024, [](job *j) { j->setProgress(100); });
        model.buildFromIncoming();
        proxy.setSourceModel(&model);
    }
    ~Fixture() { clearHeaderColumns(columns); }

    template <class Setup>
    void add(int id, int parent, int type, int status, Setup setup)
    {
        job *item = makeJob(id, parent, type, status);
        setup(item);
        model.storeIncoming(item);
    }

    // Sends what the model and the proxy hold back for a moment.
    void settle()
    {
        model.flushPendingChanges();
        proxy.applyPendingResort();
    }

    QList<int> rootIds() const
    {
        QList<int> ids;
        for (int row = 0; row < proxy.rowCount(); ++row)
            ids.append(proxy.jobAt(proxy.index(row, 0))->getJobId());
        return ids;
    }

    QList<int> visibleIds(const QModelIndex &parent = QModelIndex()) const
    {
        QList<int> ids;
        for (int row = 0; row < proxy.rowCount(parent); ++row) {
            const QModelIndex index = proxy.index(row, 0, parent);
            ids.append(proxy.jobAt(index)->getJobId());
            ids += visibleIds(index);
        }
        return ids;
    }

    jobsBaseModel model;
    HeaderColumnList columns;
    jobsProxyModel proxy;
    QAbstractItemModelTester tester;
};

} // namespace

class TestJobsProxy : public QObject
{
    Q_OBJECT

private slots:
    void filters_data();
    void filters();
    void sortOrders_data();
    void sortOrders();
    void columnsAndCounts();
    void liveUpdateRefilters();
    void liveUpdateResortsLater();
    void changedRowsReachTheView();
};

void TestJobsProxy::filters_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("folderFilter");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("pools");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("visible");

    const int all = 0x7fffff & ~jobsProxyModel::ArchivedBit;
    const int noFlags = 0xffff;
    QTest::newRow("initial mask shows archived only") << -1 << false << "" << "" << QStringList() << ""
                                                      << QList<int>{1, 2, 20};
    QTest::newRow("everything but archived") << all << false << "" << "" << QStringList() << ""
                                             << QList<int>{1, 10, 11, 2, 21, 30};
    QTest::newRow("paused and locked need their bits") << noFlags << false << "" << "" << QStringList() << ""
                                                       << QList<int>{1, 10, 2, 21};
    QTest::newRow("queued only") << 1 << false << "" << "" << QStringList() << "" << QList<int>{1, 10, 2};
    QTest::newRow("complete folder hidden with folder filter") << 1 << true << "" << "" << QStringList() << ""
                                                               << QList<int>{1, 10};
    QTest::newRow("complete folder shown for completed") << 0x1c00 << true << "" << "" << QStringList() << ""
                                                         << QList<int>{1, 2, 21};
    QTest::newRow("engine 12 only") << all << false << "12," << "" << QStringList() << ""
                                    << QList<int>{1, 10, 2};
    QTest::newRow("project none") << all << false << "" << "None" << QStringList() << ""
                                  << QList<int>{1, 10, 11, 2, 21, 30};
    QTest::newRow("project none on folders too") << all << true << "" << "None" << QStringList() << ""
                                                 << QList<int>{2, 21, 30};
    QTest::newRow("pool a") << all << false << "" << "" << QStringList{"a"} << "" << QList<int>{1, 10, 2};
    QTest::newRow("text inside folder") << all << false << "" << "" << QStringList() << "needle"
                                        << QList<int>{1, 11};
    QTest::newRow("text with folder filter") << all << true << "" << "" << QStringList() << "needle"
                                             << QList<int>{};
}

void TestJobsProxy::filters()
{
    QFETCH(int, mask);
    QFETCH(bool, folderFilter);
    QFETCH(QString, engine);
    QFETCH(QString, group);
    QFETCH(QStringList, pools);
    QFETCH(QString, text);
    QFETCH(QList<int>, visible);

    Fixture fixture;
    fixture.proxy.setFolderFilter(folderFilter, false);
    fixture.proxy.setEngineFilter(engine, false);
    fixture.proxy.setGroupFilter(group, false);
    fixture.proxy.setPoolFilter(pools, false);
    fixture.proxy.setTextFilter(text, false);
    fixture.proxy.setStatusFilter(mask);
    QCOMPARE(fixture.visibleIds(), visible);
}

void TestJobsProxy::sortOrders_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QList<int>>("roots");

    QTest::newRow("name ascending") << 0 << int(Qt::AscendingOrder) << QList<int>{1, 2, 30};
    QTest::newRow("name descending") << 0 << int(Qt::DescendingOrder) << QList<int>{30, 2, 1};
    // Folders and unfinished jobs all last 0: the order stays stable.
    QTest::newRow("total time") << 1 << int(Qt::AscendingOrder) << QList<int>{1, 2, 30};
}

void TestJobsProxy::sortOrders()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QList<int>, roots);

    Fixture fixture;
    fixture.proxy.setStatusFilter(0x7fffff & ~jobsProxyModel::ArchivedBit);
    fixture.proxy.sort(column, Qt::SortOrder(order));
    QList<int> ids;
    for (int row = 0; row < fixture.proxy.rowCount(); ++row)
        ids.append(fixture.proxy.jobAt(fixture.proxy.index(row, 0))->getJobId());
    QCOMPARE(ids, roots);

    // Completed jobs order by their duration inside the folder.
    fixture.proxy.sort(1, Qt::DescendingOrder);
    QModelIndex folder;
    for (int row = 0; row < fixture.proxy.rowCount(); ++row) {
        if (fixture.proxy.jobAt(fixture.proxy.index(row, 0))->getJobId() == 1)
            folder = fixture.proxy.index(row, 0);
    }
    QCOMPARE(fixture.proxy.jobAt(fixture.proxy.index(0, 0, folder))->getJobId(), 11);
    QCOMPARE(fixture.proxy.jobAt(fixture.proxy.index(1, 0, folder))->getJobId(), 10);
}

void TestJobsProxy::columnsAndCounts()
{
    Fixture fixture;
    fixture.proxy.setStatusFilter(0x7fffff);
    fixture.proxy.setStatusFilter(0x7fffff & ~jobsProxyModel::ArchivedBit);
    QCOMPARE(fixture.proxy.columnCount(), 3);
    QCOMPARE(fixture.proxy.headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 1);
    QCOMPARE(fixture.proxy.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 132);
    int jobs = -1;
    int folders = -1;
    fixture.proxy.countItems(QModelIndex(), jobs, folders);
    QCOMPARE(jobs, 4);
    QCOMPARE(folders, 2);

    const QModelIndex folderIndex = fixture.proxy.index(0, 0);
    const QModelIndex job10 = fixture.proxy.index(0, 2, folderIndex);
    QCOMPARE(fixture.proxy.jobAt(job10)->getJobId(), 10);
    QCOMPARE(job10.data().toString(), QStringLiteral("12"));
    fixture.model.setShowFloating(true);
    QCOMPARE(job10.data().toString(), QStringLiteral("12.500"));
    QCOMPARE(job10.data(Qt::TextAlignmentRole).toInt(), 132 | Qt::AlignVCenter);

    // A column list longer than the model's columns still maps its rows.
    fixture.proxy.beginColumnsReset();
    for (int i = 0; i < 40; ++i)
        fixture.columns.append(new HeaderColumn(QStringLiteral("Memo"), QStringLiteral("memo"), 1, 50));
    fixture.proxy.endColumnsReset();
    QCOMPARE(fixture.proxy.columnCount(), 43);
    const QModelIndex folderAgain = fixture.proxy.index(0, 0);
    const QModelIndex far = fixture.proxy.index(1, 42, folderAgain);
    QVERIFY(far.isValid());
    QCOMPARE(far.parent(), folderAgain);
    QCOMPARE(fixture.proxy.jobAt(far)->getJobId(), 11);
    QCOMPARE(far.data().toString(), QStringLiteral("Needle in notes"));
}

void TestJobsProxy::liveUpdateRefilters()
{
    Fixture fixture;
    fixture.proxy.setStatusFilter(1);
    fixture.proxy.sort(0, Qt::AscendingOrder);
    QCOMPARE(fixture.visibleIds(), (QList<int>{1, 10, 2}));
    job *update = makeJob(10, 1, 0, 1024);
    fixture.model.updateJob(update);
    fixture.settle();
    QCOMPARE(fixture.visibleIds(), (QList<int>{1, 2}));
    fixture.model.addJob(makeJob(5, 2, 0, 1));
    QCOMPARE(fixture.visibleIds(), (QList<int>{1, 2, 5}));
    fixture.model.moveJob(5, 2, 1);
    QCOMPARE(fixture.visibleIds(), (QList<int>{1, 5, 2}));

    // A change of the lock flag alone still re-filters the row.
    job *locked = makeJob(5, 1, 0, 1);
    locked->setLocked(true);
    fixture.model.updateJob(locked);
    fixture.settle();
    QCOMPARE(fixture.visibleIds(), (QList<int>{1, 2}));

    // A search finds a job in a folder once it is renamed to match.
    fixture.proxy.setStatusFilter(0x7fffff & ~jobsProxyModel::ArchivedBit);
    fixture.proxy.setTextFilter(QStringLiteral("target"));
    QCOMPARE(fixture.visibleIds(), (QList<int>{}));
    job *renamed = makeJob(21, 2, 0, 1024);
    renamed->setName("the target");
    renamed->setProgress(100); // the folder's own values stay as they were
    fixture.model.updateJob(renamed);
    fixture.settle();
    QCOMPARE(fixture.visibleIds(), (QList<int>{2, 21}));
}

void TestJobsProxy::liveUpdateResortsLater()
{
    Fixture fixture;
    fixture.proxy.setStatusFilter(0x7fffff & ~jobsProxyModel::ArchivedBit);
    fixture.proxy.sort(0, Qt::AscendingOrder);
    QCOMPARE(fixture.rootIds(), (QList<int>{1, 2, 30}));

    // A renamed row shows its new name at once and moves with the re-sort.
    job *renamed = makeJob(30, 0, 0, 2);
    renamed->setName("a first");
    fixture.model.updateJob(renamed);
    fixture.model.flushPendingChanges();
    QCOMPARE(fixture.proxy.index(2, 0).data().toString(), QStringLiteral("a first"));
    QCOMPARE(fixture.rootIds(), (QList<int>{1, 2, 30}));
    fixture.proxy.applyPendingResort();
    QCOMPARE(fixture.rootIds(), (QList<int>{30, 1, 2}));

    // An added row shows at once; it is in its place after the re-sort.
    QVERIFY(fixture.model.addJob(makeJob(40, 0, 0, 1)));
    job *early = makeJob(41, 0, 0, 1);
    early->setName("a");
    QVERIFY(fixture.model.addJob(early));
    QVERIFY(fixture.rootIds().contains(41));
    QCOMPARE(fixture.rootIds().size(), 5);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.rootIds(), (QList<int>{41, 30, 1, 2, 40}), 200);

    // Left alone, the re-sort comes by itself.
    job *again = makeJob(30, 0, 0, 2);
    again->setName("job 31");
    fixture.model.updateJob(again);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.rootIds(), (QList<int>{41, 1, 2, 30, 40}), 3000);

    // A removed row goes at once.
    fixture.model.removeJob(2);
    QCOMPARE(fixture.rootIds(), (QList<int>{41, 1, 30, 40}));
}

void TestJobsProxy::changedRowsReachTheView()
{
    qRegisterMetaType<QList<QPersistentModelIndex>>();
    qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
    Fixture fixture;
    fixture.proxy.setStatusFilter(0x7fffff & ~jobsProxyModel::ArchivedBit);
    fixture.proxy.sort(0, Qt::AscendingOrder);
    QSignalSpy changed(&fixture.proxy, &QAbstractItemModel::dataChanged);
    QSignalSpy layout(&fixture.proxy, &QAbstractItemModel::layoutChanged);

    // A few changed rows are announced one run of rows at a time, over
    // every column the view shows.
    job *update = makeJob(30, 0, 0, 2);
    update->setLocked(true);
    update->setPriority(90);
    fixture.model.updateJob(update);
    fixture.model.flushPendingChanges();
    QTRY_COMPARE(changed.count(), 1);
    const QModelIndex top = changed.at(0).at(0).toModelIndex();
    const QModelIndex bottom = changed.at(0).at(1).toModelIndex();
    QCOMPARE(fixture.proxy.jobAt(top)->getJobId(), 30);
    QCOMPARE(bottom.row(), top.row());
    QCOMPARE(top.column(), 0);
    QCOMPARE(bottom.column(), fixture.proxy.columnCount() - 1);
    QCOMPARE(layout.count(), 0);

    // Many changed rows at once make one layout change instead.
    for (int id = 100; id < 180; ++id)
        QVERIFY(fixture.model.addJob(makeJob(id, 0, 0, 2)));
    fixture.settle();
    changed.clear();
    layout.clear();
    for (int id = 100; id < 180; ++id) {
        job *moved = makeJob(id, 0, 0, 2);
        moved->setPriority(id % 7);
        fixture.model.updateJob(moved);
    }
    fixture.model.flushPendingChanges();
    QTRY_COMPARE(layout.count(), 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(fixture.rootIds().size(), 83);
}

int runJobsProxyTests(int argc, char **argv)
{
    TestJobsProxy test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_jobsproxy.moc"
