#include "JobsTestSupport.h"

#include <jobs/jobsProxyModel.h>

#include <rclientlib/RFarmConstants.h>

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QtTest>

#include <algorithm>

namespace JobStatus = RClientLib::JobStatus;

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
        add(1, 0, 1, JobStatus::OnQueue, [](job *j) { j->setProject("fx"); });
        add(10, 1, 0, JobStatus::OnQueue, [](job *j) {
            j->setTemplateID(12);
            j->setIncludedPools("a,b");
            j->setAttributeString(QStringLiteral("start_frame"), QStringLiteral("12.5"), true, false);
        });
        add(11, 1, 0, JobStatus::Completed, [](job *j) {
            j->setTemplateID(120);
            j->setPaused(true);
            j->setStartTime(1000);
            j->setEndTime(1100);
            j->setProgress(100);
            j->setAttributeString(QStringLiteral("memo"), QStringLiteral("Needle in notes"), true, false);
        });
        add(20, 0, 0, JobStatus::Completed, [](job *j) {
            j->setArchivied(true);
            j->setStartTime(1000);
            j->setEndTime(1010);
        });
        add(30, 0, 0, JobStatus::InProgress, [](job *j) {
            j->setLocked(true);
            j->setTemplateID(1);
        });
        add(2, 0, 1, JobStatus::OnQueue, [](job *) {});
        add(21, 2, 0, JobStatus::Completed, [](job *j) { j->setProgress(100); });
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

// The proxy under test, with its filter and comparison open to the
// reference below.
class OpenJobsProxy : public jobsProxyModel
{
public:
    using jobsProxyModel::jobsProxyModel;
    using jobsProxyModel::setFirstPassInSteps;
    bool accepts(int row, const QModelIndex &parent) const { return filterAcceptsRow(row, parent); }
    bool less(const QModelIndex &left, const QModelIndex &right) const { return lessThan(left, right); }
};

// Qt's own sorting proxy over the same filter and comparison, rebuilt from
// scratch: the full re-sort the proxy under test must agree with.
class ReferenceProxy : public QSortFilterProxyModel
{
public:
    explicit ReferenceProxy(const OpenJobsProxy *subject) : m_subject(subject)
    {
        setDynamicSortFilter(false);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        return m_subject->accepts(row, parent);
    }
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        return m_subject->less(left, right);
    }

private:
    const OpenJobsProxy *m_subject;
};

// Shown rows depth first: each job id, then its rows, then 0.
template <class IdOf>
void shownTree(const QAbstractItemModel &model, const QModelIndex &parent, IdOf idOf, QVector<int> &out)
{
    const int rows = model.rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        out.append(idOf(index));
        shownTree(model, index, idOf, out);
    }
    out.append(0);
}

// A queue of 20,000 rows, 2,000 of them folders (a tenth of those inside
// other folders), and random dispatcher messages on it.
class RandomQueue
{
public:
    explicit RandomQueue(quint32 seed) : m_random(seed)
    {
        for (int i = 0; i < 2000; ++i) {
            const int id = FirstFolder + i;
            const int parent = i < 1800 ? 0 : FirstFolder + int(m_random.bounded(1800));
            m_parentOf.insert(id, parent);
            m_folders.append(id);
            job *folder = makeJob(id, parent, 1, JobStatus::OnQueue);
            folder->setName(randomName());
            model.storeIncoming(folder);
        }
        for (int i = 0; i < 18000; ++i)
            model.storeIncoming(newJob(m_nextId++, randomFolder()));
        model.buildFromIncoming();
    }

    // One message of the dispatcher: mostly job changes, some added,
    // removed, moved and renamed folders.
    void message(bool structural)
    {
        const int kind = structural ? int(m_random.bounded(4)) : 0;
        if (kind == 0 || m_jobs.size() < 100) {
            const int id = m_jobs.at(int(m_random.bounded(quint32(m_jobs.size()))));
            model.updateJob(newJob(id, m_parentOf.value(id), false));
        } else if (kind == 1) {
            model.addJob(newJob(m_nextId++, randomFolder()));
        } else if (kind == 2) {
            const int at = int(m_random.bounded(quint32(m_jobs.size())));
            const int id = m_jobs.at(at);
            m_jobs.remove(at);
            m_parentOf.remove(id);
            model.removeJob(id);
        } else if (m_random.bounded(2) == 0) {
            const int id = m_jobs.at(int(m_random.bounded(quint32(m_jobs.size()))));
            const int to = randomFolder();
            if (model.moveJob(id, m_parentOf.value(id), to))
                m_parentOf[id] = to;
        } else {
            const int id = m_folders.at(int(m_random.bounded(quint32(m_folders.size()))));
            job *folder = makeJob(id, m_parentOf.value(id), 1, 1);
            folder->setName(randomName());
            model.updateJob(folder);
        }
    }

    jobsBaseModel model;

private:
    static constexpr int FirstFolder = 1000000;

    int randomFolder() { return m_folders.at(int(m_random.bounded(quint32(m_folders.size())))); }
    // Few distinct names, progress values and priorities: many ties.
    QByteArray randomName() { return "job " + QByteArray::number(m_random.bounded(300)); }

    job *newJob(int id, int parent, bool added = true)
    {
        static const int statuses[] = {JobStatus::OnQueue, JobStatus::InProgress,
                                       JobStatus::InProgressErrors, JobStatus::Completed};
        job *item = makeJob(id, parent, 0, statuses[m_random.bounded(4)]);
        item->setName(randomName());
        item->setProgress(double(m_random.bounded(11) * 10));
        item->setPriority(int(m_random.bounded(5)));
        item->setPaused(m_random.bounded(10) == 0);
        item->setLocked(m_random.bounded(20) == 0);
        if (added) {
            m_jobs.append(id);
            m_parentOf.insert(id, parent);
        }
        return item;
    }

    QRandomGenerator m_random;
    QVector<int> m_jobs;
    QVector<int> m_folders;
    QHash<int, int> m_parentOf;
    int m_nextId = 1;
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
    void timesSortByTheirOwnTime_data();
    void timesSortByTheirOwnTime();
    void columnsAndCounts();
    void liveUpdateRefilters();
    void liveUpdateResortsLater();
    void nameOrderIsTheSameEverywhere_data();
    void nameOrderIsTheSameEverywhere();
    void changedRowsReachTheView();
    void heldBackChangesComeBeforePlacing();
    void randomMessagesKeepAFullSortsOrder_data();
    void randomMessagesKeepAFullSortsOrder();
    void textMatchFoldsCaseAsText_data();
    void textMatchFoldsCaseAsText();
    void preparedSearchFollowsChanges();
    void foldersTellShownRowsAfterChanges();
    void countInStepsFollowsChanges_data();
    void countInStepsFollowsChanges();
    void firstPassInStepsEndsAsAWholeOne_data();
    void firstPassInStepsEndsAsAWholeOne();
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
    QTest::newRow("complete folder shown for completed") << JobStatus::AnyCompleted << true << "" << "" << QStringList() << ""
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
    int jobs = -1;
    int folders = -1;
    fixture.proxy.countItems(jobs, folders);
    QCOMPARE(fixture.visibleIds(), visible);
    QCOMPARE(jobs + folders, visible.size());

    // The same text matched ahead of filtering shows the same rows.
    if (text.isEmpty())
        return;
    QSignalSpy prepared(&fixture.proxy, &jobsProxyModel::textFilterPrepared);
    fixture.proxy.prepareTextFilter(text);
    QVERIFY(prepared.wait(TestWaits::ConditionMs));
    QCOMPARE(prepared.first().first().toString(), text);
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

void TestJobsProxy::timesSortByTheirOwnTime_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<int>>("ascending");
    // Each time puts the jobs of timedQueue in another order; the job never
    // started has the time 0.
    QTest::newRow("submission time") << "_builtin_submissiontime" << QList<int>{2, 3, 1, 4};
    QTest::newRow("started on") << "_builtin_startedon" << QList<int>{4, 1, 2, 3};
    QTest::newRow("completed on") << "_builtin_completedon" << QList<int>{4, 2, 1, 3};
}

// A time column sorts by its own time, both ways.
void TestJobsProxy::timesSortByTheirOwnTime()
{
    QFETCH(QString, key);
    QFETCH(QList<int>, ascending);

    // id: submitted, started, completed.
    const struct
    {
        int id;
        qint64 submitted, started, completed;
    } jobs[] = {{1, 300, 1000, 3000}, {2, 100, 2000, 2500}, {3, 200, 3000, 3100}, {4, 400, 0, 0}};
    jobsBaseModel model;
    for (const auto &times : jobs) {
        job *item = makeJob(times.id, 0, 0, times.started ? JobStatus::Completed : JobStatus::OnQueue);
        item->setSubmissionTime(times.submitted);
        item->setStartTime(times.started);
        item->setEndTime(times.completed);
        model.storeIncoming(item);
    }
    model.buildFromIncoming();
    HeaderColumnList columns{new HeaderColumn(QStringLiteral("Time"), key, 132, 100)};
    jobsProxyModel proxy(nullptr, &columns, false, nullptr);
    proxy.setSourceModel(&model);
    proxy.setStatusFilter(0x7fffff & ~jobsProxyModel::ArchivedBit);
    const auto shown = [&proxy] {
        QList<int> ids;
        for (int row = 0; row < proxy.rowCount(); ++row)
            ids.append(proxy.jobAt(proxy.index(row, 0))->getJobId());
        return ids;
    };
    proxy.sort(0, Qt::AscendingOrder);
    QCOMPARE(shown(), ascending);
    proxy.sort(0, Qt::DescendingOrder);
    std::reverse(ascending.begin(), ascending.end());
    QCOMPARE(shown(), ascending);
    clearHeaderColumns(columns);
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
    fixture.proxy.countItems(jobs, folders);
    QCOMPARE(jobs, 4);
    QCOMPARE(folders, 2);

    const QModelIndex folderIndex = fixture.proxy.index(0, 0);
    const QModelIndex job10 = fixture.proxy.index(0, 2, folderIndex);
    QCOMPARE(fixture.proxy.jobAt(job10)->getJobId(), 10);
    QCOMPARE(job10.data().toString(), QStringLiteral("12"));
    fixture.model.setShowFloating(true);
    QCOMPARE(job10.data().toString(), QStringLiteral("12.500"));
    QCOMPARE(job10.data(Qt::TextAlignmentRole).toInt(), 132 | Qt::AlignVCenter);
    // Frames that are no number a frame can be show as the dispatcher sent them.
    for (bool floating : {true, false}) {
        fixture.model.setShowFloating(floating);
        for (const QString &sent : {QStringLiteral("nan"), QStringLiteral("-inf"),
                                    QStringLiteral("1e999"), QStringLiteral("-1e300")}) {
            fixture.model.findJob(10)->setAttributeString(QStringLiteral("start_frame"), sent, true, false);
            QCOMPARE(job10.data().toString(), sent);
        }
    }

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
    job *update = makeJob(10, 1, 0, JobStatus::Completed);
    fixture.model.updateJob(update);
    fixture.settle();
    QCOMPARE(fixture.visibleIds(), (QList<int>{1, 2}));
    fixture.model.addJob(makeJob(5, 2, 0, JobStatus::OnQueue));
    QCOMPARE(fixture.visibleIds(), (QList<int>{1, 2, 5}));
    fixture.model.moveJob(5, 2, 1);
    QCOMPARE(fixture.visibleIds(), (QList<int>{1, 5, 2}));

    // A change of the lock flag alone still re-filters the row.
    job *locked = makeJob(5, 1, 0, JobStatus::OnQueue);
    locked->setLocked(true);
    fixture.model.updateJob(locked);
    fixture.settle();
    QCOMPARE(fixture.visibleIds(), (QList<int>{1, 2}));

    // A search finds a job in a folder once it is renamed to match.
    fixture.proxy.setStatusFilter(0x7fffff & ~jobsProxyModel::ArchivedBit);
    fixture.proxy.setTextFilter(QStringLiteral("target"));
    QCOMPARE(fixture.visibleIds(), (QList<int>{}));
    job *renamed = makeJob(21, 2, 0, JobStatus::Completed);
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
    job *renamed = makeJob(30, 0, 0, JobStatus::InProgress);
    renamed->setName("a first");
    fixture.model.updateJob(renamed);
    fixture.model.flushPendingChanges();
    QCOMPARE(fixture.proxy.index(2, 0).data().toString(), QStringLiteral("a first"));
    QCOMPARE(fixture.rootIds(), (QList<int>{1, 2, 30}));
    fixture.proxy.applyPendingResort();
    QCOMPARE(fixture.rootIds(), (QList<int>{30, 1, 2}));

    // An added row shows at once; it is in its place after the re-sort.
    QVERIFY(fixture.model.addJob(makeJob(40, 0, 0, JobStatus::OnQueue)));
    job *early = makeJob(41, 0, 0, JobStatus::OnQueue);
    early->setName("a");
    QVERIFY(fixture.model.addJob(early));
    QVERIFY(fixture.rootIds().contains(41));
    QCOMPARE(fixture.rootIds().size(), 5);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.rootIds(), (QList<int>{41, 30, 1, 2, 40}), 200);

    // Left alone, the re-sort comes by itself.
    job *again = makeJob(30, 0, 0, JobStatus::InProgress);
    again->setName("job 31");
    fixture.model.updateJob(again);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.rootIds(), (QList<int>{41, 1, 2, 30, 40}), 3000);

    // A removed row goes at once.
    fixture.model.removeJob(2);
    QCOMPARE(fixture.rootIds(), (QList<int>{41, 1, 30, 40}));
}

void TestJobsProxy::nameOrderIsTheSameEverywhere_data()
{
    QTest::addColumn<QList<QByteArray>>("names");
    QTest::addColumn<int>("order");

    const QList<QByteArray> cases{"beta", "Alpha", "alpha", "ALPHA", "Beta", "alphabet", "b"};
    // e, e acute, f, E acute, e diaeresis, "ea", E grave
    const QList<QByteArray> accents{"e", "\xC3\xA9", "f", "\xC3\x89", "\xC3\xAB", "ea", "\xC3\x88"};
    const QList<QByteArray> digits{"job 10", "job 9", "job 1", "job 09", "job 1a", "job", "10"};
    const QList<QByteArray> punctuation{"a-b", "a_b", "a b", "a.b", "ab", "a", "A.B", "(a)"};
    // A grinning face (outside the basic plane, two UTF-16 units), U+FFFD,
    // U+E000 (private use) and a letter: UTF-8 and UTF-16 order the first
    // three differently.
    const QList<QByteArray> planes{"\xF0\x9F\x98\x80", "\xEF\xBF\xBD", "\xEE\x80\x80", "z", "\xF0\x9F\x98\x80" "a"};
    const QList<QByteArray> blanks{"", "b", "", "a", "same", "Same", "same"};
    for (int order : {int(Qt::AscendingOrder), int(Qt::DescendingOrder)}) {
        const char *way = order == Qt::AscendingOrder ? "ascending" : "descending";
        QTest::addRow("case, %s", way) << cases << order;
        QTest::addRow("accents, %s", way) << accents << order;
        QTest::addRow("digits, %s", way) << digits << order;
        QTest::addRow("punctuation, %s", way) << punctuation << order;
        QTest::addRow("beyond the basic plane, %s", way) << planes << order;
        QTest::addRow("empty and equal names, %s", way) << blanks << order;
    }
}

// Jobs sorted by name come in one order whether the whole queue is sorted,
// renamed rows are moved into place one at a time, or two rows are
// compared: the order the user reads from the shown names.
void TestJobsProxy::nameOrderIsTheSameEverywhere()
{
    QFETCH(QList<QByteArray>, names);
    QFETCH(int, order);

    // The name order as the shown texts give it: case-insensitively in the
    // user's locale, the exact texts breaking ties, empty names last.
    const auto byName = [](const QString &left, const QString &right) {
        if (left.isEmpty() || right.isEmpty())
            return !left.isEmpty();
        const int byLocale = QString::localeAwareCompare(left.toCaseFolded(), right.toCaseFolded());
        return byLocale != 0 ? byLocale < 0 : left < right;
    };
    const int count = names.size();
    const auto nameOf = [&](int id) { return QString::fromUtf8(names.at(id - 1)); };
    // Equal names keep the source order (by id).
    QList<int> expected;
    for (int id = 1; id <= count; ++id)
        expected.append(id);
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
        return order == Qt::AscendingOrder ? byName(nameOf(a), nameOf(b)) : byName(nameOf(b), nameOf(a));
    });

    // The jobs first bear each other's names (in reverse), and a view sorts
    // them by those.
    jobsBaseModel model;
    for (int id = 1; id <= count; ++id) {
        job *item = makeJob(id, 0, 0, JobStatus::OnQueue);
        item->setName(names.at(count - id));
        model.storeIncoming(item);
    }
    model.buildFromIncoming();
    HeaderColumnList columns{new HeaderColumn(QStringLiteral("Name"), QStringLiteral("_builtin_name"), 1, 100)};
    const int mask = 0x7fffff & ~jobsProxyModel::ArchivedBit;
    OpenJobsProxy live(nullptr, &columns, false, nullptr);
    live.setSourceModel(&model);
    live.setStatusFilter(mask);
    live.sort(0, Qt::SortOrder(order));
    QCOMPARE(live.rowCount(), count);

    const auto shownIds = [](const jobsProxyModel &proxy) {
        QList<int> ids;
        for (int row = 0; row < proxy.rowCount(); ++row)
            ids.append(proxy.jobAt(proxy.index(row, 0))->getJobId());
        return ids;
    };
    // Then they are renamed, each by its own update, and moved into place.
    for (int id = 1; id <= count; ++id) {
        job *renamed = makeJob(id, 0, 0, JobStatus::OnQueue);
        renamed->setName(names.at(id - 1));
        QVERIFY(model.updateJob(renamed));
    }
    model.flushPendingChanges();
    live.applyPendingResort();
    for (int row = 0; row < count; ++row)
        QCOMPARE(live.index(row, 0).data().toString(), nameOf(live.jobAt(live.index(row, 0))->getJobId()));
    QCOMPARE(shownIds(live), expected);

    // A view opened now sorts the whole queue.
    OpenJobsProxy fresh(nullptr, &columns, false, nullptr);
    fresh.setSourceModel(&model);
    fresh.setStatusFilter(mask);
    fresh.sort(0, Qt::SortOrder(order));
    QCOMPARE(shownIds(fresh), expected);

    // Two rows compared (the comparison is the ascending one): of every
    // two rows in that order, the lesser name comes first, and equal names
    // are equal.
    const bool ascending = order == Qt::AscendingOrder;
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count; ++j) {
            const QModelIndex first = model.indexOfJob(expected.at(i));
            const QModelIndex later = model.indexOfJob(expected.at(j));
            const QModelIndex lesser = ascending ? first : later;
            const QModelIndex greater = ascending ? later : first;
            const bool differ = names.at(expected.at(i) - 1) != names.at(expected.at(j) - 1);
            const QString pair = nameOf(expected.at(i)) + QStringLiteral(" | ") + nameOf(expected.at(j));
            QVERIFY2(!live.less(greater, lesser), qPrintable(pair));
            QVERIFY2(live.less(lesser, greater) == differ, qPrintable(pair));
        }
    }
    clearHeaderColumns(columns);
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
    job *update = makeJob(30, 0, 0, JobStatus::InProgress);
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

    // Many changed rows at once make one notice over every top row.
    for (int id = 100; id < 180; ++id)
        QVERIFY(fixture.model.addJob(makeJob(id, 0, 0, JobStatus::InProgress)));
    fixture.settle();
    QCoreApplication::processEvents();
    changed.clear();
    layout.clear();
    for (int id = 100; id < 180; ++id) {
        job *moved = makeJob(id, 0, 0, JobStatus::InProgress);
        moved->setPriority(id % 7);
        fixture.model.updateJob(moved);
    }
    fixture.model.flushPendingChanges();
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), fixture.proxy.index(0, 1));
    QCOMPARE(changed.at(0).at(1).toModelIndex(),
             fixture.proxy.index(fixture.proxy.rowCount() - 1, fixture.proxy.columnCount() - 1));
    QCOMPARE(layout.count(), 0);
    QCOMPARE(fixture.rootIds().size(), 83);
}

void TestJobsProxy::heldBackChangesComeBeforePlacing()
{
    // A row the model has changed but not yet announced stands out of
    // order in the proxy; rows placed meanwhile must not be led astray by it.
    Fixture fixture;
    fixture.proxy.setStatusFilter(0x7fffff & ~jobsProxyModel::ArchivedBit);
    fixture.proxy.sort(0, Qt::AscendingOrder);
    QCOMPARE(fixture.rootIds(), (QList<int>{1, 2, 30}));
    const auto rename = [&fixture](int id, int type, int status, const char *name) {
        job *update = makeJob(id, 0, type, status);
        update->setName(name);
        fixture.model.updateJob(update);
    };

    // An added row.
    rename(2, 1, JobStatus::OnQueue, "zz");
    QVERIFY(fixture.model.addJob(makeJob(40, 0, 0, JobStatus::OnQueue)));
    fixture.settle();
    QCOMPARE(fixture.rootIds(), (QList<int>{1, 30, 40, 2}));

    // A changed row placed again while another change waits.
    rename(1, 1, JobStatus::OnQueue, "job 6");
    fixture.model.flushPendingChanges();
    rename(30, 0, JobStatus::InProgress, "zzz");
    fixture.proxy.applyPendingResort();
    fixture.settle();
    QCOMPARE(fixture.rootIds(), (QList<int>{40, 1, 2, 30}));
}

void TestJobsProxy::randomMessagesKeepAFullSortsOrder_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("mask");
    QTest::addColumn<bool>("folderFilter");
    QTest::addColumn<QString>("text");

    QTest::newRow("progress descending, unfinished") << "_builtin_progress" << int(Qt::DescendingOrder)
                                                     << (1 | 2 | 8 | jobsProxyModel::PausedBit) << false
                                                     << QString();
    QTest::newRow("name ascending, searched") << "_builtin_name" << int(Qt::AscendingOrder)
                                              << (0x7fffff & ~jobsProxyModel::ArchivedBit) << false
                                              << QStringLiteral("job 1");
    QTest::newRow("priority, folders filtered too") << "_builtin_priority" << int(Qt::AscendingOrder)
                                                    << (JobStatus::OnQueue | JobStatus::Completed | jobsProxyModel::LockedBit) << true
                                                    << QString();
}

void TestJobsProxy::randomMessagesKeepAFullSortsOrder()
{
    QFETCH(QString, key);
    QFETCH(int, order);
    QFETCH(int, mask);
    QFETCH(bool, folderFilter);
    QFETCH(QString, text);

    RandomQueue queue(quint32(qHash(key) + uint(order)));
    // One column, the sorted one: the tester checks every cell after each
    // change notice, so fewer cells keep the run short.
    HeaderColumnList columns{new HeaderColumn(QStringLiteral("Sorted"), key, 1, 100)};
    OpenJobsProxy proxy(nullptr, &columns, false, nullptr);
    proxy.setSourceModel(&queue.model);
    proxy.setFolderFilter(folderFilter, false);
    proxy.setTextFilter(text, false);
    proxy.setStatusFilter(mask);
    proxy.sort(0, Qt::SortOrder(order));
    // Fatal: the QtTest mode formats every value it compares, which on
    // 20,000 rows costs more than the checks themselves.
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The reference filters through a proxy of its own, which matches the
    // search text job by job while the one under test uses its prepared
    // verdicts.
    OpenJobsProxy judge(nullptr, &columns, false, nullptr);
    judge.setSourceModel(&queue.model);
    judge.setFolderFilter(folderFilter, false);
    judge.setTextFilter(text, false);
    judge.setStatusFilter(mask);
    judge.sort(0, Qt::SortOrder(order));
    ReferenceProxy reference(&judge);
    reference.setSourceModel(&queue.model);
    reference.sort(proxy.sortColumn(), Qt::SortOrder(order));

    const auto subjectId = [&](const QModelIndex &index) { return proxy.jobAt(index)->getJobId(); };
    const auto referenceId = [&](const QModelIndex &index) {
        return jobsBaseModel::jobAt(reference.mapToSource(index))->getJobId();
    };
    for (int batch = 0; batch < 5; ++batch) {
        // A search prepared while the messages come starts over with each
        // change it reads.
        if (!text.isEmpty())
            proxy.prepareTextFilter(text);
        // Changes of many rows, with a few rows added, removed and moved
        // among them (each of which the tester checks in full).
        for (int i = 0; i < 400; ++i) {
            queue.message(i % 100 == 0);
            if (i % 50 == 0)
                QCoreApplication::processEvents();
        }
        if (!text.isEmpty()) {
            // Verdicts made before the last changes, which rename jobs.
            QSignalSpy prepared(&proxy, &jobsProxyModel::textFilterPrepared);
            proxy.prepareTextFilter(text);
            QVERIFY(prepared.wait(TestWaits::ConditionMs));
            for (int i = 0; i < 100; ++i)
                queue.message(false);
        }
        queue.model.flushPendingChanges();
        proxy.applyPendingResort();
        QCoreApplication::processEvents();
        if (!text.isEmpty()) {
            QTRY_VERIFY(!proxy.isPreparingTextFilter());
            // Every row filtered again by the verdicts.
            proxy.invalidate();
        }
        judge.applyPendingResort();
        reference.invalidate();
        int jobs = 0;
        int folders = 0;
        proxy.countItems(jobs, folders);
        QVector<int> shown;
        QVector<int> expected;
        shownTree(proxy, QModelIndex(), subjectId, shown);
        shownTree(reference, QModelIndex(), referenceId, expected);
        QVERIFY2(shown.size() > 1000, qPrintable(QString::number(shown.size())));
        QCOMPARE(jobs + folders, int(shown.size() - std::count(shown.cbegin(), shown.cend(), 0)));
        // Compared by hand: QCOMPARE would print both lists first.
        const auto compareTrees = [&](const QVector<int> &tree, const char *which) {
            if (tree == expected)
                return true;
            int at = 0;
            while (at < tree.size() && at < expected.size() && tree.at(at) == expected.at(at))
                ++at;
            qWarning("batch %d, %s: the trees part at entry %d (%d shown, %d expected)", batch, which, at,
                     tree.value(at), expected.value(at));
            return false;
        };
        QVERIFY(compareTrees(shown, "the live view"));
        // A view opened now sorts the queue as it stands (or takes the
        // order the model keeps).
        OpenJobsProxy fresh(nullptr, &columns, false, nullptr);
        fresh.setSourceModel(&queue.model);
        fresh.setFolderFilter(folderFilter, false);
        fresh.setTextFilter(text, false);
        fresh.setStatusFilter(mask);
        fresh.sort(0, Qt::SortOrder(order));
        const auto freshId = [&](const QModelIndex &index) { return fresh.jobAt(index)->getJobId(); };
        QVector<int> opened;
        shownTree(fresh, QModelIndex(), freshId, opened);
        QVERIFY(compareTrees(opened, "a view opened after the changes"));
    }
    clearHeaderColumns(columns);
}

void TestJobsProxy::textMatchFoldsCaseAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");

    QTest::newRow("ascii, other case") << "Shot_010 Comp" << "shot_010 c";
    QTest::newRow("ascii, absent") << "job_0123" << "job_124";
    QTest::newRow("ascii, at the end") << "plate_v2" << "V2";
    QTest::newRow("punctuation is not folded") << "a[b]" << "A{B}";
    QTest::newRow("accented text, ascii needle") << "Ärger im Büro" << "BÜRO";
    QTest::newRow("kelvin sign folds to k") << QString::fromUtf8("5 \u212a lamp") << "k lamp";
    QTest::newRow("accented needle") << "Ärger" << "är";
    QTest::newRow("sharp s needle") << "Straße" << "SS";
    QTest::newRow("needle longer than text") << "ab" << "abc";
}

void TestJobsProxy::textMatchFoldsCaseAsText()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    // Whatever path the match takes, it answers as a case-blind search of
    // the decoded text does.
    const bool expected = text.contains(needle, Qt::CaseInsensitive);
    QCOMPARE(JobTextMatch(needle).contains(text.toUtf8()), expected);
    // A text ends at its first NUL byte, as it does once decoded.
    QByteArray cut = text.toUtf8();
    cut.insert(1, '\0');
    QCOMPARE(JobTextMatch(needle).contains(cut), QString::fromUtf8(cut).contains(needle, Qt::CaseInsensitive));
}

void TestJobsProxy::preparedSearchFollowsChanges()
{
    Fixture fixture;
    fixture.proxy.setStatusFilter(0x7fffff & ~jobsProxyModel::ArchivedBit);
    const QString text = QStringLiteral("needle");
    QSignalSpy prepared(&fixture.proxy, &jobsProxyModel::textFilterPrepared);
    fixture.proxy.prepareTextFilter(text);
    QVERIFY(prepared.wait(TestWaits::ConditionMs));
    fixture.proxy.setTextFilter(text);
    QCOMPARE(fixture.visibleIds(), (QList<int>{1, 11}));

    // A job renamed to match after the search shows.
    job *renamed = makeJob(21, 2, 0, JobStatus::Completed);
    renamed->setName("a needle too");
    renamed->setProgress(100);
    fixture.model.updateJob(renamed);
    fixture.settle();
    QCOMPARE(fixture.visibleIds(), (QList<int>{1, 11, 2, 21}));

    // A job added under a folder while a search runs counts in it.
    fixture.proxy.setTextFilter(QString());
    prepared.clear();
    fixture.proxy.prepareTextFilter(QStringLiteral("fresh"));
    job *added = makeJob(40, 2, 0, JobStatus::OnQueue);
    added->setName("fresh one");
    fixture.model.addJob(added);
    QVERIFY(prepared.wait(TestWaits::ConditionMs));
    fixture.proxy.setTextFilter(QStringLiteral("fresh"));
    QCOMPARE(fixture.visibleIds(), (QList<int>{2, 40}));

    // A new text ends the search under way without a verdict.
    prepared.clear();
    fixture.proxy.prepareTextFilter(QStringLiteral("first"));
    fixture.proxy.prepareTextFilter(QStringLiteral("second"));
    QVERIFY(prepared.wait(TestWaits::ConditionMs));
    QCOMPARE(prepared.size(), 1);
    QCOMPARE(prepared.first().first().toString(), QStringLiteral("second"));
}

void TestJobsProxy::foldersTellShownRowsAfterChanges()
{
    Fixture fixture;
    fixture.proxy.setStatusFilter(JobStatus::OnQueue);
    // Folder 2 holds only job 21, which is complete: nothing to open.
    const QModelIndex folder = fixture.proxy.mapFromSource(fixture.model.indexOfJob(2));
    QVERIFY(folder.isValid());
    QVERIFY(!fixture.proxy.hasChildren(folder));
    // The job queued again: the folder opens on the next look.
    fixture.model.updateJob(makeJob(21, 2, 0, JobStatus::OnQueue));
    fixture.settle();
    const QModelIndex opened = fixture.proxy.mapFromSource(fixture.model.indexOfJob(2));
    QVERIFY(fixture.proxy.hasChildren(opened));
    QCOMPARE(fixture.proxy.rowCount(opened), 1);
    // Filters that hide it again answer at once.
    fixture.proxy.setStatusFilter(JobStatus::Completed);
    const QModelIndex again = fixture.proxy.mapFromSource(fixture.model.indexOfJob(2));
    QVERIFY(again.isValid());
    QVERIFY(!fixture.proxy.hasChildren(again));
    // Cells past the first column never hold rows; a folder's first does.
    QVERIFY(fixture.model.flags(fixture.model.indexOfJob(2).sibling(fixture.model.indexOfJob(2).row(), 4))
            & Qt::ItemNeverHasChildren);
    QVERIFY(!(fixture.model.flags(fixture.model.indexOfJob(2)) & Qt::ItemNeverHasChildren));
}

void TestJobsProxy::countInStepsFollowsChanges_data()
{
    // Between the first steps: nothing; a job of the folder being counted
    // that the count has not reached goes; that folder is opened by a view
    // (its rows are then the shown ones, numbered otherwise).
    QTest::addColumn<QString>("change");
    QTest::newRow("no change") << "none";
    QTest::newRow("job ahead removed") << "remove";
    QTest::newRow("folder under count opened") << "open";
}

void TestJobsProxy::countInStepsFollowsChanges()
{
    QFETCH(QString, change);
    // 100 jobs and a small folder at the root, then a folder of 600 jobs of
    // which every third is complete; queued rows only are shown. A step
    // with no time left stops every 256 rows: the first ends in the big
    // folder.
    jobsBaseModel model;
    for (int id = 1000; id < 1100; ++id)
        model.storeIncoming(makeJob(id, 0, 0, id % 2 ? JobStatus::OnQueue : JobStatus::Completed));
    model.storeIncoming(makeJob(2, 0, 1));
    model.storeIncoming(makeJob(3, 2, 0));
    model.storeIncoming(makeJob(1, 0, 1));
    for (int id = 5000; id < 5600; ++id)
        model.storeIncoming(makeJob(id, 1, 0, id % 3 ? JobStatus::OnQueue : JobStatus::Completed));
    model.buildFromIncoming();
    HeaderColumnList columns{new HeaderColumn(QStringLiteral("Name"), QStringLiteral("_builtin_name"), 1, 100)};
    jobsProxyModel proxy(nullptr, &columns, false, nullptr);
    proxy.setSourceModel(&model);
    proxy.setStatusFilter(JobStatus::OnQueue);

    jobsProxyModel::RowCount count;
    int steps = 0;
    while (!proxy.countSome(count, RFramework::PaceSlice::exhausted())) {
        if (++steps > 1)
            continue;
        if (change == QLatin1String("remove")) {
            QCOMPARE(count.parentId, 1);
            model.removeJob(5599);
        } else if (change == QLatin1String("open")) {
            QCOMPARE(count.parentId, 1);
            QCOMPARE(proxy.rowCount(proxy.mapFromSource(model.indexOfJob(1))), 400);
        }
    }
    QVERIFY(steps > 1);
    int jobs = -1;
    int folders = -1;
    proxy.countItems(jobs, folders);
    QCOMPARE(count.jobs, jobs);
    QCOMPARE(count.folders, folders);
    QCOMPARE(jobs, change == QLatin1String("remove") ? 50 + 1 + 399 : 50 + 1 + 400);
    clearHeaderColumns(columns);
}

void TestJobsProxy::firstPassInStepsEndsAsAWholeOne_data()
{
    // What happens between the first page and the end of a first pass over
    // a large root: `ahead` names a row the pass has not reached yet, and
    // data changes are placed at once (as a quarter second would).
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << "none";
    QTest::newRow("job added") << "add";
    QTest::newRow("shown job removed") << "remove shown";
    QTest::newRow("job ahead removed") << "remove ahead";
    QTest::newRow("job ahead moved into a folder") << "move ahead";
    QTest::newRow("shown job renamed to the end") << "rename shown";
    QTest::newRow("job ahead renamed to the front") << "rename ahead";
    QTest::newRow("job ahead hidden by its status") << "status ahead";
    QTest::newRow("sorted by another column") << "sort";
    QTest::newRow("sorted by name descending") << "descending";
    QTest::newRow("status filter widened") << "filter";
}

void TestJobsProxy::firstPassInStepsEndsAsAWholeOne()
{
    QFETCH(QString, change);
    // 9,000 jobs and 40 folders at the root, sharing 700 names; a fifth
    // complete (hidden), a few in folders.
    jobsBaseModel model;
    const auto record = [](int id, int parent, int type, int status, const QByteArray &name, int priority) {
        job *item = makeJob(id, parent, type, status);
        item->setName(name);
        item->setPriority(priority);
        return item;
    };
    const auto statusOf = [](int id) { return id % 5 == 0 ? JobStatus::Completed : JobStatus::OnQueue; };
    const auto nameOf = [](int id) { return "shot " + QByteArray::number((id * 7919) % 700); };
    for (int id = 1; id <= 40; ++id)
        model.storeIncoming(record(id, 0, 1, JobStatus::OnQueue, nameOf(id), id % 9));
    for (int id = 100; id < 9100; ++id)
        model.storeIncoming(record(id, id < 200 ? 1 + id % 40 : 0, 0, statusOf(id), nameOf(id), id % 13));
    model.buildFromIncoming();

    HeaderColumnList columns{new HeaderColumn(QStringLiteral("Name"), QStringLiteral("_builtin_name"), 1, 100),
                             new HeaderColumn(QStringLiteral("Priority"), QStringLiteral("_builtin_priority"), 132, 50)};
    const int mask = JobStatus::OnQueue;
    OpenJobsProxy proxy(nullptr, &columns, false, nullptr);
    proxy.setSourceModel(&model);
    proxy.setStatusFilter(mask);
    proxy.sort(0, Qt::AscendingOrder);
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);

    // The first page, the rest to come.
    const int firstPage = proxy.rowCount();
    QVERIFY(proxy.isStepping());
    QVERIFY2(firstPage > 10 && firstPage <= 256, qPrintable(QString::number(firstPage)));
    // A selection and a current row on it, one at the end of the page.
    QItemSelectionModel selection(&proxy);
    const auto idAt = [&proxy](const QModelIndex &index) { return proxy.jobAt(index)->getJobId(); };
    const int last = firstPage - 1;
    selection.select(QItemSelection(proxy.index(1, 0), proxy.index(3, 1)), QItemSelectionModel::Select);
    selection.select(QItemSelection(proxy.index(last, 0), proxy.index(last, 1)), QItemSelectionModel::Select);
    selection.setCurrentIndex(proxy.index(2, 0), QItemSelectionModel::NoUpdate);
    const QList<int> selected{idAt(proxy.index(1, 0)), idAt(proxy.index(2, 0)), idAt(proxy.index(3, 0)),
                              idAt(proxy.index(last, 0))};
    const int current = idAt(proxy.index(2, 0));

    // The last row a whole pass shows is one the steps have not reached.
    OpenJobsProxy judge(nullptr, &columns, false, nullptr);
    judge.setFirstPassInSteps(false);
    judge.setSourceModel(&model);
    judge.setStatusFilter(mask);
    judge.sort(0, Qt::AscendingOrder);
    const int ahead = judge.jobAt(judge.index(judge.rowCount() - 1, 0))->getJobId();
    QVERIFY(!proxy.mapFromSource(model.indexOfJob(ahead)).isValid());
    const int shown = idAt(proxy.index(10, 0));

    if (change == QLatin1String("add")) {
        QVERIFY(model.addJob(record(20000, 0, 0, JobStatus::OnQueue, "shot 350", 1)));
    } else if (change == QLatin1String("remove shown")) {
        model.removeJob(shown);
    } else if (change == QLatin1String("remove ahead")) {
        model.removeJob(ahead);
    } else if (change == QLatin1String("move ahead")) {
        QVERIFY(model.moveJob(ahead, 0, 1));
    } else if (change == QLatin1String("rename shown")) {
        QVERIFY(model.updateJob(record(shown, 0, 0, JobStatus::OnQueue, "zzz", 1)));
    } else if (change == QLatin1String("rename ahead")) {
        QVERIFY(model.updateJob(record(ahead, 0, 0, JobStatus::OnQueue, "aaa", 1)));
    } else if (change == QLatin1String("status ahead")) {
        QVERIFY(model.updateJob(record(ahead, 0, 0, JobStatus::Completed, nameOf(ahead), 1)));
    } else if (change == QLatin1String("sort")) {
        // Rows not in an order known ahead are all shown at once.
        proxy.sort(1, Qt::AscendingOrder);
        judge.sort(1, Qt::AscendingOrder);
        QVERIFY(!proxy.isStepping());
    } else if (change == QLatin1String("descending")) {
        proxy.sort(0, Qt::DescendingOrder);
        judge.sort(0, Qt::DescendingOrder);
        QVERIFY(!proxy.isStepping());
    } else if (change == QLatin1String("filter")) {
        proxy.setStatusFilter(mask | JobStatus::Completed);
        judge.setStatusFilter(mask | JobStatus::Completed);
    }
    model.flushPendingChanges();
    proxy.applyPendingResort();
    // The queue bar's count tells every row, shown yet or not.
    int countedJobs = -1;
    int countedFolders = -1;
    proxy.countItems(countedJobs, countedFolders);
    QTRY_VERIFY(!proxy.isStepping());
    QVERIFY(proxy.rowCount() > firstPage);
    judge.applyPendingResort();

    ReferenceProxy reference(&judge);
    reference.setSourceModel(&model);
    reference.sort(judge.sortColumn(), judge.sortOrder());
    QVector<int> steps;
    QVector<int> expected;
    shownTree(proxy, QModelIndex(), idAt, steps);
    shownTree(reference, QModelIndex(), [&](const QModelIndex &index) {
        return jobsBaseModel::jobAt(reference.mapToSource(index))->getJobId();
    }, expected);
    if (steps != expected) {
        int at = 0;
        while (at < steps.size() && at < expected.size() && steps.at(at) == expected.at(at))
            ++at;
        QFAIL(qPrintable(QStringLiteral("the rows part at entry %1 of %2 (%3 shown, %4 expected)")
                             .arg(at).arg(expected.size()).arg(steps.value(at)).arg(expected.value(at))));
    }
    int jobs = 0;
    int folders = 0;
    proxy.countItems(jobs, folders);
    QCOMPARE(countedJobs, jobs);
    QCOMPARE(countedFolders, folders);
    QCOMPARE(jobs + folders, int(steps.size() - std::count(steps.cbegin(), steps.cend(), 0)));

    // The selection and the current row stayed on their jobs.
    QList<int> stillSelected;
    for (const QModelIndex &index : selection.selectedRows())
        stillSelected.append(idAt(index));
    std::sort(stillSelected.begin(), stillSelected.end());
    QList<int> wanted = selected;
    std::sort(wanted.begin(), wanted.end());
    QCOMPARE(stillSelected, wanted);
    QCOMPARE(idAt(selection.currentIndex()), current);
    clearHeaderColumns(columns);
}

int runJobsProxyTests(int argc, char **argv)
{
    TestJobsProxy test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_jobsproxy.moc"
