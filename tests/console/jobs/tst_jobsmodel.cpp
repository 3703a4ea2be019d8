#include "JobsTestSupport.h"

#include <jobs/JobIdIndex.h>
#include <jobs/jobsProxyModel.h>

#include <rclientlib/RFarmConstants.h>
#include <rframework/Pacer.h>
#include <rframework/ShownText.h>

#include <core/SortFilterTreeProxyModel.h>
#include <core/ValueOrder.h>

#include <QAbstractItemModelTester>
#include <QFile>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QPointer>
#include <QSet>
#include <QStandardItemModel>
#include <QtTest>

#include <algorithm>
#include <numeric>

namespace JobStatus = RClientLib::JobStatus;

using RFramework::TurnPacer;

namespace {

// The thread's pacer with its clock standing still and no budget: each
// turn gives its first task one stretch of work (up to the task's first
// look at the clock) and the other tasks nothing.
struct PacerAtItsLeast
{
    TurnPacer *pacer = TurnPacer::forThread();
    PacerAtItsLeast()
    {
        pacer->setClock([] { return qint64(0); });
        pacer->setBudgetNs(0);
    }
    ~PacerAtItsLeast()
    {
        pacer->setClock({});
        pacer->setBudgetNs(TurnPacer::DefaultBudgetNs);
    }
};

// Takes every row in a first pass in steps, noting the pacer's turns in
// which it filtered some while the model built its queue.
class BuildWatchingProxy : public SortFilterTreeProxyModel
{
public:
    explicit BuildWatchingProxy(const jobsBaseModel &model) : m_model(model) { setFirstPassInSteps(true); }

    bool watching = false;
    mutable QSet<int> turnsDuringTheBuild;

protected:
    bool filterAcceptsRow(int, const QModelIndex &) const override
    {
        if (watching && m_model.isBuilding())
            turnsDuringTheBuild.insert(TurnPacer::forThread()->turnsRun());
        return true;
    }

private:
    const jobsBaseModel &m_model;
};

// A model with the tester watching it and a sorted, filtered proxy over it,
// the way a queue view sees it.
struct WatchedModel
{
    WatchedModel()
        : columns{new HeaderColumn(QStringLiteral("Name"), QStringLiteral("_builtin_name"), 1, 100),
                  new HeaderColumn(QStringLiteral("Progress"), QStringLiteral("_builtin_progress"), 132, 60)},
          proxy(nullptr, &columns, false, nullptr),
          modelTester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest),
          proxyTester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest)
    {
    }
    ~WatchedModel() { clearHeaderColumns(columns); }

    void prepare()
    {
        proxy.setSourceModel(&model);
        proxy.setStatusFilter(0x7fffff & ~jobsProxyModel::ArchivedBit);
        proxy.sort(1, Qt::DescendingOrder);
    }

    jobsBaseModel model;
    HeaderColumnList columns;
    jobsProxyModel proxy;
    QAbstractItemModelTester modelTester;
    QAbstractItemModelTester proxyTester;
};

QList<int> rootIds(const jobsBaseModel &model)
{
    QList<int> ids;
    for (const job *item : model.rootJobs())
        ids.append(item->getJobId());
    return ids;
}

QList<int> childIds(const jobsBaseModel &model, int folderId)
{
    QList<int> ids;
    if (const job *folder = model.findJob(folderId)) {
        for (const job *item : folder->children())
            ids.append(item->getJobId());
    }
    return ids;
}

// Builds the queue from incoming, at once or a job per event-loop turn.
// False when a build in slices showed any of its tree before it was done
// or never ended.
bool build(jobsBaseModel &model, bool sliced)
{
    if (!sliced) {
        model.buildFromIncoming();
        return true;
    }
    model.setBuildSliceJobs(1);
    const QVector<job *> shown = model.rootJobs();
    const int held = model.jobCount();
    bool built = false;
    model.buildInSlices([&built] { built = true; });
    const bool apart = model.isBuilding() && model.rootJobs() == shown && model.jobCount() == held;
    return QTest::qWaitFor([&built] { return built; }) && apart && !model.isBuilding();
}

// Folders 1 and 2 at the root, jobs 10 and 11 in folder 1, job 20 in
// folder 2, folder 3 inside folder 1 with job 30, job 40 at the root.
void buildSample(jobsBaseModel &model, bool sliced = false)
{
    model.storeIncoming(makeJob(1, 0, 1));
    model.storeIncoming(makeJob(2, -1, 1));
    model.storeIncoming(makeJob(3, 1, 1));
    model.storeIncoming(makeJob(10, 1));
    model.storeIncoming(makeJob(11, 1, 0, JobStatus::InProgress));
    model.storeIncoming(makeJob(20, 2, 0, JobStatus::Completed));
    model.storeIncoming(makeJob(30, 3));
    model.storeIncoming(makeJob(40, 0));
    QVERIFY(build(model, sliced));
}

// Every held job as "id:parent id", in id order: what the tree holds,
// whatever the order of the rows.
QString heldJobs(const jobsBaseModel &model)
{
    QMap<int, int> parents;
    QVector<const job *> pending;
    for (const job *item : model.rootJobs())
        pending.append(item);
    while (!pending.isEmpty()) {
        const job *item = pending.takeLast();
        parents.insert(item->getJobId(), item->parentJob() ? item->parentJob()->getJobId() : 0);
        for (const job *child : item->children())
            pending.append(child);
    }
    QStringList texts;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it)
        texts << QStringLiteral("%1:%2").arg(it.key()).arg(it.value());
    return texts.join(QLatin1Char(' '));
}

// One step of messageOrders' form applied to the model.
void applyStep(jobsBaseModel &model, const QString &step)
{
    const QStringList parts = step.split(QLatin1Char(' '));
    const QString verb = parts.at(0);
    const int id = parts.at(1).toInt();
    if (verb == QLatin1String("add")) {
        model.addJob(makeJob(id, parts.at(2).toInt(), parts.at(3).toInt()));
    } else if (verb == QLatin1String("update")) {
        model.updateJob(makeJob(id, parts.at(2).toInt(), parts.at(3).toInt()));
    } else if (verb == QLatin1String("move")) {
        model.moveJob(id, parts.at(2).toInt(), parts.at(3).toInt());
    } else if (verb == QLatin1String("remove")) {
        model.removeJob(id);
    }
}

} // namespace

class TestJobsModel : public QObject
{
    Q_OBJECT

private slots:
    void emptyModel();
    void buildPlacesLevelsInIdOrder_data();
    void buildPlacesLevelsInIdOrder();
    void buildDropsOrphansAndLoops_data();
    void buildDropsOrphansAndLoops();
    void abandonedBuildReleasesEveryJob();
    void buildSharesTheTurnsBudget();
    void buildPutsTheRootInNameOrder_data();
    void buildPutsTheRootInNameOrder();
    void statusSets_data();
    void statusSets();
    void idIndexAnswersAsAHash();
    void idIndexSpreadsIdsChosenAgainstItsMixer();
    void messageOrders_data();
    void messageOrders();
    void randomMessageOrders();
    void removeFolderSignalsChildrenFirst();
    void addDuringDownloadSurvivesBuild();
    void changesFollowTheMode_data();
    void changesFollowTheMode();
    void downloadMessagesInTheirPlace();
    void teardownKeepsTheCacheAndReleasesEveryJob_data();
    void teardownKeepsTheCacheAndReleasesEveryJob();
    void abandonedTeardownReleasesEveryJob();
    void unwrittenCacheLeavesNoCache();
    void changeDownloadDropsRemovedIds();
    void nameTables();
    void updatesBatchedPerRange();
    void updateTextsAgainstHeldRecord_data();
    void updateTextsAgainstHeldRecord();
    void displayValues();
    void longTextsShownByTheirStart();
    void formatDuration_data();
    void formatDuration();
    void conversions();
    void dragAndDrop_data();
    void dragAndDrop();
    void deepQueueWithoutRecursion();
    void peerFiguresCannotOverflowFolderSums();
};

void TestJobsModel::emptyModel()
{
    WatchedModel watched;
    watched.prepare();
    QCOMPARE(watched.model.rowCount(), 0);
    QVERIFY(!watched.model.hasChildren());
    for (int which = 0; which < jobsBaseModel::CounterCount; ++which)
        QCOMPARE(watched.model.counter(jobsBaseModel::Counter(which)), 0);
    QVERIFY(!watched.model.headerData(37, Qt::Horizontal).isValid());
    QCOMPARE(watched.model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Job name"));
}

void TestJobsModel::buildPlacesLevelsInIdOrder_data()
{
    QTest::addColumn<bool>("sliced");
    QTest::newRow("at once") << false;
    QTest::newRow("a job per turn") << true;
}

void TestJobsModel::buildPlacesLevelsInIdOrder()
{
    QFETCH(bool, sliced);
    WatchedModel watched;
    watched.prepare();
    QSignalSpy going(&watched.model, &jobsBaseModel::goingToDeleteAll);
    QSignalSpy finished(&watched.model, &jobsBaseModel::finishedDeletingAll);
    buildSample(watched.model, sliced);
    QCOMPARE(going.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(rootIds(watched.model), (QList<int>{1, 2, 40}));
    QCOMPARE(childIds(watched.model, 1), (QList<int>{3, 10, 11}));
    QCOMPARE(childIds(watched.model, 3), (QList<int>{30}));
    QCOMPARE(watched.model.incomingCount(), 0);
    QCOMPARE(checkModel(watched.model), QString());

    // A job whose parent is a plain job is placed under that job.
    watched.model.storeIncoming(makeJob(5, 0));
    watched.model.storeIncoming(makeJob(6, 5));
    QVERIFY(build(watched.model, sliced));
    QCOMPARE(childIds(watched.model, 5), (QList<int>{6}));
    QCOMPARE(checkModel(watched.model), QString());
}

void TestJobsModel::buildDropsOrphansAndLoops_data()
{
    buildPlacesLevelsInIdOrder_data();
}

void TestJobsModel::buildDropsOrphansAndLoops()
{
    QFETCH(bool, sliced);
    WatchedModel watched;
    watched.prepare();
    watched.model.storeIncoming(makeJob(1, 0, 1));
    watched.model.storeIncoming(makeJob(2, 99)); // folder never arrived
    watched.model.storeIncoming(makeJob(3, 3, 1)); // its own parent
    watched.model.storeIncoming(makeJob(4, 5, 1)); // 4 and 5 hold each other
    watched.model.storeIncoming(makeJob(5, 4, 1));
    watched.model.storeIncoming(makeJob(6, 4));
    QVERIFY(build(watched.model, sliced));
    QCOMPARE(watched.model.jobCount(), 1);
    QCOMPARE(watched.model.incomingCount(), 0);
    QCOMPARE(checkModel(watched.model), QString());
}

void TestJobsModel::abandonedBuildReleasesEveryJob()
{
    // A model that goes while its build runs, after every possible first
    // slice: the build then holds jobs gathered or not, placed, waiting for
    // their folder or never to be placed.
    bool finished = false;
    for (int slice = 1; !finished; ++slice) {
        QVERIFY(slice < 10000);
        QList<QPointer<job>> held;
        {
            jobsBaseModel model;
            for (job *item : {makeJob(1, 0, 1), makeJob(2, 1), makeJob(3, 1, 1), makeJob(4, 3), makeJob(5, 99),
                              makeJob(6, 0)}) {
                held.append(item);
                model.storeIncoming(item);
            }
            model.setBuildSliceJobs(slice);
            TurnPacer *pacer = TurnPacer::forThread();
            const int turns = pacer->turnsRun();
            model.buildInSlices({});
            QVERIFY(QTest::qWaitFor([pacer, turns] { return pacer->turnsRun() > turns; }));
            finished = !model.isBuilding();
        }
        for (const QPointer<job> &item : qAsConst(held)) {
            if (item)
                QFAIL(qPrintable(QStringLiteral("first slice of %1: job %2 kept").arg(slice).arg(item->getJobId())));
        }
    }
}

// A build's slices and a view's first pass in steps share the budget of
// a turn: where one of them spent it, the other waits for the next turn, so
// that the two together keep the window waiting no longer than one of
// them.
void TestJobsModel::buildSharesTheTurnsBudget()
{
    const PacerAtItsLeast least;
    QVERIFY(!least.pacer->isBusy());
    constexpr int Jobs = 20000;
    constexpr int Rows = 50000;
    jobsBaseModel model;
    for (int id = 1; id <= Jobs; ++id)
        model.storeIncoming(makeJob(id, 0));
    model.buildInSlices({});
    QStandardItemModel rows(Rows, 1);
    BuildWatchingProxy proxy(model);
    proxy.setSourceModel(&rows);
    QVERIFY(proxy.rowCount() < Rows);
    QVERIFY(proxy.isStepping());

    proxy.watching = true;
    for (int i = 0; i < 100000 && (!model.isSettled() || proxy.isStepping()); ++i)
        QCoreApplication::processEvents();
    QVERIFY(model.isSettled());
    QVERIFY(!proxy.isStepping());
    QCOMPARE(model.jobCount(), Jobs);
    QCOMPARE(proxy.rowCount(), Rows);
    // The build went on over hundreds of turns, taking every other one.
    QVERIFY2(proxy.turnsDuringTheBuild.size() > 100,
             qPrintable(QStringLiteral("%1 steps during the build").arg(proxy.turnsDuringTheBuild.size())));
    for (const int turn : qAsConst(proxy.turnsDuringTheBuild))
        QVERIFY2(!proxy.turnsDuringTheBuild.contains(turn + 1),
                 qPrintable(QStringLiteral("steps in turns %1 and %2").arg(turn).arg(turn + 1)));
}

void TestJobsModel::buildPutsTheRootInNameOrder_data()
{
    QTest::addColumn<bool>("sliced");
    QTest::newRow("at once") << false;
    QTest::newRow("in slices") << true;
}

void TestJobsModel::buildPutsTheRootInNameOrder()
{
    QFETCH(bool, sliced);
    // 1,000 jobs and folders at the root (a few more in a folder), with
    // names that differ in case only, are equal or empty.
    QRandomGenerator random(11);
    static const char *const stems[] = {"Shot", "shot", "SHOT", "", "b", "a shot"};
    jobsBaseModel model;
    for (int id = 1; id <= 1000; ++id) {
        job *item = makeJob(id, id > 990 ? 1 : 0, id == 1 ? 1 : 0);
        item->setName(QByteArray(stems[random.bounded(6)]) + QByteArray::number(random.bounded(40)));
        model.storeIncoming(item);
    }
    if (sliced) {
        // Slices of a few dozen steps: the sort stops and goes on anywhere.
        model.setBuildSliceJobs(97);
        bool built = false;
        model.buildInSlices([&built] { built = true; });
        QVERIFY(QTest::qWaitFor([&built] { return built; }, TestWaits::ConditionMs));
    } else {
        model.buildFromIncoming();
    }
    const QVector<job *> roots = model.rootJobs();
    QVector<int> expected(roots.size());
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(), [&roots](int a, int b) {
        return valueLess(QString::fromUtf8(roots.at(a)->getName()), QString::fromUtf8(roots.at(b)->getName()));
    });
    QCOMPARE(model.rowsByName(QModelIndex()), expected);
}

void TestJobsModel::statusSets_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("archived");
    QTest::addColumn<QList<int>>("counters");

    // completed, completedW, completedE, queued, active, paused, locked, archived
    QTest::newRow("queued") << 0 << JobStatus::OnQueue << false << false << false << QList<int>{0, 0, 0, 1, 0, 0, 0, 0};
    QTest::newRow("completed") << 0 << JobStatus::Completed << false << false << false << QList<int>{1, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("completed warn") << 0 << JobStatus::CompletedWarnings << false << false << false << QList<int>{0, 1, 0, 0, 0, 0, 0, 0};
    QTest::newRow("completed err") << 0 << JobStatus::CompletedErrors << false << false << false << QList<int>{0, 0, 1, 0, 0, 0, 0, 0};
    QTest::newRow("action") << 0 << 64 << false << false << false << QList<int>{0, 0, 0, 0, 1, 0, 0, 0};
    QTest::newRow("paused running") << 0 << JobStatus::InProgress << true << false << false << QList<int>{0, 0, 0, 0, 0, 1, 0, 0};
    QTest::newRow("paused archived") << 0 << JobStatus::InProgress << true << false << true << QList<int>{0, 0, 0, 0, 0, 1, 0, 1};
    QTest::newRow("locked queued") << 0 << JobStatus::OnQueue << false << true << false << QList<int>{0, 0, 0, 1, 0, 0, 1, 0};
    QTest::newRow("folder paused locked archived") << 1 << 1 << true << true << true << QList<int>{0, 0, 0, 0, 0, 1, 1, 0};
}

void TestJobsModel::statusSets()
{
    QFETCH(int, type);
    QFETCH(int, status);
    QFETCH(bool, paused);
    QFETCH(bool, locked);
    QFETCH(bool, archived);
    QFETCH(QList<int>, counters);

    jobsBaseModel model;
    job *item = makeJob(7, 0, type, status);
    item->setPaused(paused);
    item->setLocked(locked);
    item->setArchivied(archived);
    model.addJob(item);
    QList<int> actual;
    for (int which = 0; which < jobsBaseModel::CounterCount; ++which)
        actual.append(model.counter(jobsBaseModel::Counter(which)));
    QCOMPARE(actual, counters);

    // A record changed behind the model's back, then an update bringing
    // that same record: the sets follow the record, not what it was.
    job *held = model.findJob(7);
    held->setPaused(!paused);
    job *same = new job(-1);
    same->copyFrom(held, true, true);
    model.updateJob(same);
    QCOMPARE(checkModel(model), QString());

    // A change back to a plain queued job re-files it.
    model.updateJob(makeJob(7, 0));
    QCOMPARE(model.counter(jobsBaseModel::QueuedCount), 1);
    QCOMPARE(checkModel(model), QString());
    model.removeJob(7);
    for (int which = 0; which < jobsBaseModel::CounterCount; ++which)
        QCOMPARE(model.counter(jobsBaseModel::Counter(which)), 0);
}

void TestJobsModel::messageOrders_data()
{
    // Each step: "add id parent type", "update id parent", "move id old new",
    // "remove id"; the expected tree as "folder:children" groups, root "0".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");

    QTest::newRow("update moves row to new folder")
        << QStringList{"update 10 2"} << "0:1,2,40 1:3,11 2:20,10 3:30";
    QTest::newRow("update to a folder not held keeps the row")
        << QStringList{"update 10 77"} << "0:1,2,40 1:3,10,11 2:20 3:30";
    QTest::newRow("update of folder into own subtree refused")
        << QStringList{"update 1 3"} << "0:1,2,40 1:3,10,11 2:20 3:30";
    QTest::newRow("update to the root")
        << QStringList{"update 30 -1"} << "0:1,2,40,30 1:3,10,11 2:20 3:";
    QTest::newRow("move with stale old parent ignored")
        << QStringList{"move 10 2 0"} << "0:1,2,40 1:3,10,11 2:20 3:30";
    QTest::newRow("move root ids 0 and -1 alike")
        << QStringList{"move 40 -1 2"} << "0:1,2 1:3,10,11 2:20,40 3:30";
    QTest::newRow("move folder into own subtree refused")
        << QStringList{"move 1 0 3"} << "0:1,2,40 1:3,10,11 2:20 3:30";
    QTest::newRow("move folder into itself refused")
        << QStringList{"move 1 0 1"} << "0:1,2,40 1:3,10,11 2:20 3:30";
    QTest::newRow("move to a folder not held refused")
        << QStringList{"move 10 1 77"} << "0:1,2,40 1:3,10,11 2:20 3:30";
    QTest::newRow("add of a held id applied as change")
        << QStringList{"add 10 2 0"} << "0:1,2,40 1:3,11 2:20,10 3:30";
    QTest::newRow("add under a folder not held dropped")
        << QStringList{"add 50 77 0"} << "0:1,2,40 1:3,10,11 2:20 3:30";
    QTest::newRow("add under a plain job")
        << QStringList{"add 50 40 0"} << "0:1,2,40 1:3,10,11 2:20 3:30 40:50";
    QTest::newRow("remove then change then move of the gone job")
        << QStringList{"remove 10", "update 10 2", "move 10 1 2"} << "0:1,2,40 1:3,11 2:20 3:30";
    QTest::newRow("move then remove the old folder")
        << QStringList{"move 30 3 2", "remove 3"} << "0:1,2,40 1:10,11 2:20,30";
    QTest::newRow("remove folder with subtree then add under it")
        << QStringList{"remove 1", "add 12 1 0"} << "0:2,40 2:20";
    QTest::newRow("folder emptied and refilled")
        << QStringList{"move 20 2 1", "move 20 1 2"} << "0:1,2,40 1:3,10,11 2:20 3:30";
}

void TestJobsModel::messageOrders()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);

    WatchedModel watched;
    watched.prepare();
    buildSample(watched.model);
    for (const QString &step : steps) {
        const QStringList parts = step.split(QLatin1Char(' '));
        const QString verb = parts.at(0);
        const int id = parts.at(1).toInt();
        if (verb == QLatin1String("add")) {
            watched.model.addJob(makeJob(id, parts.at(2).toInt(), parts.at(3).toInt()));
        } else if (verb == QLatin1String("update")) {
            const job *held = watched.model.findJob(id);
            watched.model.updateJob(makeJob(id, parts.at(2).toInt(), held ? held->getJobType() : 0));
        } else if (verb == QLatin1String("move")) {
            watched.model.moveJob(id, parts.at(2).toInt(), parts.at(3).toInt());
        } else if (verb == QLatin1String("remove")) {
            watched.model.removeJob(id);
        }
        QCoreApplication::processEvents();
        QCOMPARE(checkModel(watched.model), QString());
    }
    QStringList groups;
    for (const QString &group : expected.split(QLatin1Char(' '))) {
        const QStringList halves = group.split(QLatin1Char(':'));
        const int folder = halves.at(0).toInt();
        const QList<int> ids = folder == 0 ? rootIds(watched.model) : childIds(watched.model, folder);
        QStringList texts;
        for (int id : ids)
            texts.append(QString::number(id));
        groups.append(halves.at(0) + QLatin1Char(':') + texts.join(QLatin1Char(',')));
    }
    QCOMPARE(groups.join(QLatin1Char(' ')), expected);
}

void TestJobsModel::randomMessageOrders()
{
    // Messages in any order, valid or stale, never break the tree.
    WatchedModel watched;
    watched.prepare();
    buildSample(watched.model);
    QRandomGenerator random(862);
    for (int step = 0; step < 3000; ++step) {
        const int id = 1 + int(random.bounded(60));
        const int parent = int(random.bounded(62)) - 1;
        switch (random.bounded(6)) {
        case 0: {
            job *item = makeJob(id, parent, random.bounded(3) == 0 ? 1 : 0, 1 << random.bounded(13));
            item->setProgress(random.bounded(101));
            item->setWorkingNodes(int(random.bounded(5)));
            item->setPaused(random.bounded(4) == 0);
            watched.model.addJob(item);
            break;
        }
        case 1:
        case 2: {
            const job *held = watched.model.findJob(id);
            job *item = makeJob(id, random.bounded(4) == 0 ? parent : (held ? held->getParentId() : parent),
                                held ? held->getJobType() : 0, 1 << random.bounded(13));
            item->setProgress(random.bounded(101));
            item->setOwner(QByteArray("user") + QByteArray::number(random.bounded(3)));
            watched.model.updateJob(item);
            break;
        }
        case 3: {
            const job *held = watched.model.findJob(id);
            const int old = held && random.bounded(4) != 0 ? held->getParentId() : parent;
            watched.model.moveJob(id, old, int(random.bounded(62)) - 1);
            break;
        }
        case 4:
            if (random.bounded(3) == 0)
                watched.model.removeJob(id);
            break;
        default:
            if (random.bounded(200) == 0) {
                watched.model.cacheJobs();
                // A build in slices holds the messages that come meanwhile.
                if (random.bounded(2) == 0) {
                    watched.model.buildFromIncoming();
                } else {
                    watched.model.setBuildSliceJobs(1 + int(random.bounded(8)));
                    watched.model.buildInSlices({});
                }
            }
            break;
        }
        if (step % 50 == 0)
            QCoreApplication::processEvents();
        if (step % 100 == 0) {
            const QString problems = checkModel(watched.model);
            QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(problems)));
        }
    }
    QCOMPARE(checkModel(watched.model), QString());
}

void TestJobsModel::removeFolderSignalsChildrenFirst()
{
    WatchedModel watched;
    watched.prepare();
    buildSample(watched.model);
    QSignalSpy removed(&watched.model, &jobsBaseModel::jobRemoved);
    watched.model.removeJob(1);
    QList<long> ids;
    for (const QList<QVariant> &args : removed)
        ids.append(args.at(0).value<long>());
    QCOMPARE(ids, (QList<long>{30, 3, 10, 11, 1}));
    QCOMPARE(checkModel(watched.model), QString());

    removed.clear();
    watched.model.removeJob(12345);
    QCOMPARE(removed.count(), 0);
}

void TestJobsModel::addDuringDownloadSurvivesBuild()
{
    WatchedModel watched;
    watched.prepare();
    buildSample(watched.model);
    // A resync: the tree stays until the end of the download.
    watched.model.setTransferRunning(true);
    watched.model.clearIncoming();
    watched.model.storeIncoming(makeJob(1, 0, 1));
    watched.model.addJob(makeJob(60, 1));   // live add during the download
    job *changed = makeJob(1, 0, 1);
    changed->setName("renamed");
    watched.model.updateJob(changed);       // replaces the received copy
    watched.model.updateJob(makeJob(99, 0)); // not received: dropped
    watched.model.removeJob(40);             // not received yet: nothing
    watched.model.moveJob(60, 1, 0);         // move of a received job
    QCOMPARE(watched.model.jobCount(), 8);   // the tree was not touched
    watched.model.buildFromIncoming();
    QVERIFY(!watched.model.isTransferRunning());
    QCOMPARE(rootIds(watched.model), (QList<int>{1, 60}));
    QCOMPARE(watched.model.findJob(1)->getName(), QByteArray("renamed"));
    QCOMPARE(checkModel(watched.model), QString());
}

void TestJobsModel::changesFollowTheMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("step");
    const QStringList steps{"add 50 1 0", "update 10 2 0", "remove 1", "move 30 3 2"};
    for (const char *mode : {"download", "build"}) {
        for (const QString &step : steps)
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(mode), step)))
                << QString::fromLatin1(mode) << step;
    }
}

// A live change that comes while a download runs or its tree is built ends
// up in the queue as if it had come after: whatever the mode, no change is
// lost or applied to a tree about to be replaced.
void TestJobsModel::changesFollowTheMode()
{
    QFETCH(QString, mode);
    QFETCH(QString, step);
    WatchedModel reference;
    reference.prepare();
    buildSample(reference.model);
    applyStep(reference.model, step);
    QCoreApplication::processEvents();

    WatchedModel watched;
    watched.prepare();
    buildSample(watched.model);
    const QString before = heldJobs(watched.model);
    bool built = false;
    if (mode == QLatin1String("download")) {
        watched.model.setTransferRunning(true);
        QVERIFY(watched.model.beginReceiving());
        watched.model.clearIncoming();
        watched.model.cacheJobs();
        applyStep(watched.model, step);
        QCOMPARE(heldJobs(watched.model), before);
        QVERIFY(watched.model.endReceiving([&built] { built = true; }));
    } else {
        watched.model.cacheJobs();
        watched.model.setBuildSliceJobs(1);
        watched.model.buildInSlices([&built] { built = true; });
        QVERIFY(watched.model.isBuilding());
        applyStep(watched.model, step);
        QCOMPARE(heldJobs(watched.model), before);
    }
    QVERIFY(QTest::qWaitFor([&built] { return built; }));
    QCOMPARE(watched.model.mode(), jobsBaseModel::Mode::Live);
    QCOMPARE(heldJobs(watched.model), heldJobs(reference.model));
    QVERIFY(heldJobs(watched.model) != before);
    QCOMPARE(checkModel(watched.model), QString());
}

// The messages of a download in and out of their place: one out of it is
// refused and changes neither the mode nor the queue.
void TestJobsModel::downloadMessagesInTheirPlace()
{
    using Mode = jobsBaseModel::Mode;
    WatchedModel watched;
    watched.prepare();
    buildSample(watched.model);
    jobsBaseModel &model = watched.model;
    const auto neither = [&model](Mode mode) {
        return model.mode() == mode && !model.beginReceiving() && !model.endReceiving({}) && model.mode() == mode
               && model.jobCount() == 8;
    };
    QVERIFY(neither(Mode::Live));
    QVERIFY(!model.isReceiving());
    model.setTransferRunning(true);
    QCOMPARE(model.mode(), Mode::Awaiting);
    QVERIFY(!model.isReceiving());
    QVERIFY(!model.endReceiving({}));
    QCOMPARE(model.mode(), Mode::Awaiting);
    QVERIFY(model.beginReceiving());
    QCOMPARE(model.mode(), Mode::Receiving);
    QVERIFY(model.isReceiving());
    QVERIFY(!model.beginReceiving());
    // Asked again mid-download (a login's flag): the download goes on.
    model.setTransferRunning(true);
    QCOMPARE(model.mode(), Mode::Receiving);
    model.cacheJobs();
    model.setBuildSliceJobs(1);
    bool built = false;
    QVERIFY(model.endReceiving([&built] { built = true; }));
    QVERIFY(neither(Mode::Building));
    QVERIFY(QTest::qWaitFor([&built] { return built; }));
    QVERIFY(neither(Mode::Live));
    QCOMPARE(checkModel(model), QString());
}

void TestJobsModel::teardownKeepsTheCacheAndReleasesEveryJob_data()
{
    QTest::addColumn<int>("keep");
    QTest::addColumn<bool>("building");
    QTest::newRow("as the cache") << int(jobsBaseModel::Keep::Cache) << false;
    QTest::newRow("incoming kept") << int(jobsBaseModel::Keep::Incoming) << false;
    QTest::newRow("nothing kept") << int(jobsBaseModel::Keep::Nothing) << false;
    QTest::newRow("nothing kept, a build dropped") << int(jobsBaseModel::Keep::Nothing) << true;
}

// The ended link's queue leaves the views at once and goes a job per turn:
// written as the cache and copied as the jobs the next link starts from,
// or not, every job released; a download asked for meanwhile waits for
// the end, and the changes that came meanwhile follow it.
void TestJobsModel::teardownKeepsTheCacheAndReleasesEveryJob()
{
    using Mode = jobsBaseModel::Mode;
    QFETCH(int, keep);
    QFETCH(bool, building);
    const auto kept = jobsBaseModel::Keep(keep);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("queue.xml"));
    WatchedModel watched;
    watched.prepare();
    jobsBaseModel &model = watched.model;
    buildSample(model);
    model.storeIncoming(makeJob(70, 0));
    QList<QPointer<job>> held;
    QVector<const job *> pending(model.rootJobs().cbegin(), model.rootJobs().cend());
    while (!pending.isEmpty()) {
        const job *item = pending.takeLast();
        held << const_cast<job *>(item);
        for (const job *child : item->children())
            pending << child;
    }
    // Kept with the incoming map, or released.
    QPointer<job> cached = model.findIncoming(70);
    model.setBuildSliceJobs(1);
    if (building) {
        model.setTransferRunning(true);
        QVERIFY(model.beginReceiving());
        for (int id = 80; id < 90; ++id) {
            job *item = makeJob(id, id == 80 ? 0 : 80 + (id % 3), id < 83 ? 1 : 0);
            held << item;
            model.storeIncoming(item);
        }
        QVERIFY(model.endReceiving({}));
        QVERIFY(model.isBuilding());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QVERIFY(model.isBuilding());
    }

    model.tearDown(kept, path, QStringLiteral("farm:9781"), QStringLiteral("alice"));
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.jobCount(), 0);
    QCOMPARE(model.mode(), Mode::TearingDown);
    // A new login and its live change while the old queue goes.
    model.setTransferRunning(true);
    QCOMPARE(model.mode(), Mode::TearingDownAwaiting);
    QVERIFY(!model.beginReceiving());
    model.addJob(makeJob(91, 0));
    bool after = false;
    model.afterTeardown([&after, &model] { after = model.mode() == Mode::Awaiting; });
    QVERIFY(QTest::qWaitFor([&model] { return model.isSettled(); }, 30000));
    QVERIFY(after);
    QCOMPARE(model.mode(), Mode::Awaiting);
    for (const QPointer<job> &item : qAsConst(held))
        QVERIFY2(!item, qPrintable(QStringLiteral("job %1 kept").arg(item ? item->getJobId() : 0)));
    QCOMPARE(!cached.isNull(), kept == jobsBaseModel::Keep::Incoming);
    QList<int> incoming;
    for (int id = 1; id <= 100; ++id) {
        if (model.findIncoming(id))
            incoming << id;
    }
    QList<int> expected;
    if (kept == jobsBaseModel::Keep::Cache)
        expected = {1, 2, 3, 10, 11, 20, 30, 40};
    else if (kept == jobsBaseModel::Keep::Incoming)
        expected = {70};
    expected << 91;
    QCOMPARE(incoming, expected);
    QCOMPARE(QFile::exists(path), kept == jobsBaseModel::Keep::Cache);
    if (kept == jobsBaseModel::Keep::Cache) {
        QVERIFY(model.cacheMatches(QStringLiteral("farm:9781"), QStringLiteral("alice")));
        QVERIFY(model.lastUpdateTime() > 0);
        jobsBaseModel reread;
        QVERIFY(reread.loadCache(path));
        QCOMPARE(reread.incomingCount(), 8);
        QCOMPARE(reread.cacheAddress(), QStringLiteral("farm:9781"));
    }
}

void TestJobsModel::abandonedTeardownReleasesEveryJob()
{
    // A model that goes while its teardown runs, after every possible
    // first slice: the jobs are then ordered or not, written, copied or
    // partly released, the file on its way to the disk or there.
    QTemporaryDir folder;
    for (int slice = 1; slice < 40; ++slice) {
        QList<QPointer<job>> held;
        {
            jobsBaseModel model;
            for (job *item : {makeJob(1, 0, 1), makeJob(2, 1), makeJob(3, 1, 1), makeJob(4, 3), makeJob(6, 0)}) {
                held.append(item);
                model.storeIncoming(item);
            }
            model.buildFromIncoming();
            model.setBuildSliceJobs(slice);
            model.tearDown(jobsBaseModel::Keep::Cache, folder.filePath(QStringLiteral("queue.xml")));
            QCoreApplication::processEvents();
        }
        for (const QPointer<job> &item : qAsConst(held)) {
            if (item)
                QFAIL(qPrintable(QStringLiteral("first slice of %1: job %2 kept").arg(slice).arg(item->getJobId())));
        }
    }
}

// A cache file that could not be written leaves no cache: the copies of
// the ended link's queue must not pass for the queue an earlier link left,
// under that link's dispatcher and stamp.
void TestJobsModel::unwrittenCacheLeavesNoCache()
{
    QTemporaryDir folder;
    jobsBaseModel model;
    model.addJob(makeJob(1, 0));
    model.tearDown(jobsBaseModel::Keep::Cache, folder.filePath(QStringLiteral("queue.xml")),
                   QStringLiteral("farm:9781"), QStringLiteral("alice"));
    QVERIFY(QTest::qWaitFor([&model] { return model.isSettled(); }));
    QVERIFY(model.cacheMatches(QStringLiteral("farm:9781"), QStringLiteral("alice")));

    // The next link, to another dispatcher, downloads its whole queue; the
    // cache of it cannot be written.
    model.clearIncoming();
    model.addJob(makeJob(5001, 0));
    model.tearDown(jobsBaseModel::Keep::Cache, folder.filePath(QStringLiteral("no/such/folder/queue.xml")),
                   QStringLiteral("farm:9782"), QStringLiteral("alice"));
    QVERIFY(QTest::qWaitFor([&model] { return model.isSettled(); }));
    QVERIFY(!model.cacheMatches(QStringLiteral("farm:9781"), QStringLiteral("alice")));
    QVERIFY(!model.cacheMatches(QStringLiteral("farm:9782"), QStringLiteral("alice")));
    QCOMPARE(model.lastUpdateTime(), qint64(0));
}

void TestJobsModel::changeDownloadDropsRemovedIds()
{
    jobsBaseModel model;
    for (int id = 4; id <= 8; ++id)
        model.storeIncoming(makeJob(id, 0));
    // 1079 with the removed ids "5,,7," drops 5 and 7 only.
    for (const QString &part : QStringLiteral("5,,7,").split(QLatin1Char(','), Qt::SkipEmptyParts))
        model.dropIncoming(part.toInt());
    QCOMPARE(model.incomingCount(), 3);
    QVERIFY(!model.findIncoming(5) && !model.findIncoming(7) && model.findIncoming(6));
}

void TestJobsModel::nameTables()
{
    jobsBaseModel model;
    QSignalSpy added(&model, &jobsBaseModel::newUser);
    QSignalSpy gone(&model, &jobsBaseModel::userRemoved);
    job *first = makeJob(1, 0);
    first->setOwner("@directory@alice");
    job *second = makeJob(2, 0);
    second->setOwner("@directory@alice");
    model.addJob(first);
    model.addJob(second);
    QCOMPARE(added.count(), 1);
    QCOMPARE(model.users(), QStringList{QStringLiteral("alice(D)")});
    model.removeJob(1);
    QCOMPARE(gone.count(), 0);
    model.removeJob(2);
    QCOMPARE(gone.count(), 1);

    // An update that changes the owner moves the count.
    job *third = makeJob(3, 0);
    third->setOwner("bob");
    model.addJob(third);
    job *update = makeJob(3, 0);
    update->setOwner("carol");
    model.updateJob(update);
    QCOMPARE(model.users(), QStringList{QStringLiteral("carol")});

    // A queue built from a download counts every job of a name: the name
    // goes with the last of them.
    jobsBaseModel built;
    QSignalSpy builtAdded(&built, &jobsBaseModel::newUser);
    QSignalSpy builtGone(&built, &jobsBaseModel::userRemoved);
    for (int id = 1; id <= 3; ++id) {
        job *item = makeJob(id, 0);
        item->setOwner(id == 3 ? "dave" : "erin");
        built.storeIncoming(item);
    }
    built.buildFromIncoming();
    QCOMPARE(builtAdded.count(), 2);
    QCOMPARE(built.users(), (QStringList{QStringLiteral("dave"), QStringLiteral("erin")}));
    built.removeJob(1);
    QCOMPARE(builtGone.count(), 0);
    built.removeJob(2);
    QCOMPARE(builtGone.count(), 1);
    QCOMPARE(built.users(), QStringList{QStringLiteral("dave")});
}

void TestJobsModel::updatesBatchedPerRange()
{
    jobsBaseModel model;
    for (int id = 1; id <= 10; ++id)
        model.addJob(makeJob(id, 0));
    QCoreApplication::processEvents();
    QSignalSpy changed(&model, &jobsBaseModel::dataChanged);
    QSignalSpy updated(&model, &jobsBaseModel::jobUpdated);
    for (int id : {2, 3, 4, 7, 8, 3})
        model.updateJob(makeJob(id, 0, 0, JobStatus::InProgress));
    QCOMPARE(updated.count(), 6);
    QCOMPARE(changed.count(), 0);
    // The notices go out on their own a moment later, together.
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 2, 2000);
    QSet<QPair<int, int>> ranges;
    for (const QList<QVariant> &args : changed) {
        const QModelIndex top = args.at(0).toModelIndex();
        const QModelIndex bottom = args.at(1).toModelIndex();
        // A status change shows in the icon, status, paused and total
        // time columns.
        QCOMPARE(top.column(), 0);
        QCOMPARE(bottom.column(), 34);
        ranges.insert(qMakePair(top.row(), bottom.row()));
    }
    QCOMPARE(ranges, (QSet<QPair<int, int>>{{1, 3}, {6, 7}}));

    // A progress change touches the progress column alone, so a view
    // sorted by another column need not re-sort.
    changed.clear();
    job *update = makeJob(5, 0, 0, JobStatus::OnQueue);
    update->setProgress(40);
    model.updateJob(update);
    model.flushPendingChanges();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().column(), 16);
    QCOMPARE(changed.at(0).at(1).toModelIndex().column(), 16);
}

// An update's texts and attributes are looked at only when they differ from
// what the held job was last given; whatever changed them since, on either
// side, must still reach the held record and the views.
enum class TextChange {
    UpdateName,
    UpdateAttribute,
    UpdatePools,
    UpdateOwner,
    HeldNameSet,
    HeldAttributeEdited
};
Q_DECLARE_METATYPE(TextChange)

void TestJobsModel::updateTextsAgainstHeldRecord_data()
{
    QTest::addColumn<TextChange>("change");
    QTest::addColumn<int>("column"); // expected in the change notice, -1: none
    QTest::newRow("update renames") << TextChange::UpdateName << 0;
    QTest::newRow("update edits an attribute") << TextChange::UpdateAttribute << 33;
    QTest::newRow("update changes the pools") << TextChange::UpdatePools << 6;
    QTest::newRow("update changes the owner") << TextChange::UpdateOwner << 9;
    QTest::newRow("held job renamed meanwhile") << TextChange::HeldNameSet << 0;
    QTest::newRow("held attribute edited in place") << TextChange::HeldAttributeEdited << 33;
}

void TestJobsModel::updateTextsAgainstHeldRecord()
{
    QFETCH(TextChange, change);
    QFETCH(int, column);
    auto sample = [] {
        job *item = makeJob(5, 0);
        item->setName("render");
        item->setOwner("bob");
        item->attributeSetString("memo", "first", true, false);
        return item;
    };
    jobsBaseModel model;
    model.addJob(sample());
    job *held = model.findJob(5);
    QVERIFY(held);
    // An update with the same texts changes only what it changes.
    job *same = sample();
    same->setPriority(7);
    QSignalSpy changed(&model, &jobsBaseModel::dataChanged);
    model.updateJob(same);
    model.flushPendingChanges();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().column(), 5);
    QCOMPARE(changed.at(0).at(1).toModelIndex().column(), 5);

    job *update = sample();
    switch (change) {
    case TextChange::UpdateName:
        update->setName("renamed");
        break;
    case TextChange::UpdateAttribute:
        update->attributeSetString("memo", "second", true, false);
        break;
    case TextChange::UpdatePools:
        update->setIncludedPools("gpu");
        break;
    case TextChange::UpdateOwner:
        update->setOwner("carol");
        break;
    case TextChange::HeldNameSet:
        held->setName("local");
        break;
    case TextChange::HeldAttributeEdited:
        held->attributeSetString("memo", "local", true, false);
        break;
    }
    job *expected = makeJob(5, 0);
    expected->copyFrom(update, true, true);
    changed.clear();
    model.updateJob(update);
    model.flushPendingChanges();
    QCOMPARE(held->fields(), expected->fields());
    QCOMPARE(model.users(), QStringList{QString::fromUtf8(expected->getOwner())});
    QCOMPARE(changed.count(), 1);
    QVERIFY(changed.at(0).at(0).toModelIndex().column() <= column);
    QVERIFY(changed.at(0).at(1).toModelIndex().column() >= column);
    expected->Release();
}

void TestJobsModel::displayValues()
{
    jobsBaseModel model;
    model.setTemplateNameResolver([](int id) { return id == 3 ? QStringLiteral("Bristle") : QString(); });
    job *root = makeJob(1, -1);
    root->setTemplateID(3);
    model.addJob(root);
    model.addJob(makeJob(2, 0, 1));
    job *inner = makeJob(3, 2);
    inner->setTemplateID(4);
    inner->setAttributeString(QStringLiteral("memo"), QStringLiteral("note"), true, false);
    model.addJob(inner);
    const QModelIndex rootIndex = model.indexOfJob(1);
    const QModelIndex folderIndex = model.indexOfJob(2);
    const QModelIndex innerIndex = model.indexOfJob(3);
    QCOMPARE(rootIndex.sibling(0, 6).data().toString(), QStringLiteral("Entire Farm"));
    QCOMPARE(rootIndex.sibling(0, 7).data().toString(), QString());
    QCOMPARE(innerIndex.sibling(0, 6).data().toString(), QStringLiteral("Derived from parent"));
    QCOMPARE(innerIndex.sibling(0, 7).data().toString(), QStringLiteral("Derived from parent"));
    QCOMPARE(rootIndex.sibling(0, 12).data().toString(), QStringLiteral("Bristle"));
    QCOMPARE(innerIndex.sibling(0, 12).data().toString(), QStringLiteral("Unavailable"));
    QCOMPARE(innerIndex.sibling(0, 33).data().toString(), QStringLiteral("note"));
    QCOMPARE(innerIndex.sibling(0, 23).data().toString(), QStringLiteral("Not started yet!"));
    QCOMPARE(innerIndex.data(Qt::ToolTipRole).toString(), QStringLiteral("note"));
    QCOMPARE(rootIndex.data(Qt::ToolTipRole).toString(), QStringLiteral("No notes available..."));
    QVERIFY(innerIndex.sibling(0, 37).data().isValid());

    QSet<int> shown;
    for (int column = 0; column < jobsBaseModel::ColumnCount; ++column) {
        if (folderIndex.sibling(folderIndex.row(), column).data().isValid())
            shown.insert(column);
    }
    QCOMPARE(shown, (QSet<int>{0, 4, 5, 6, 7, 8, 9, 10, 11, 16, 19, 33, 35, 36}));
    QVERIFY(model.flags(folderIndex) & Qt::ItemIsDropEnabled);
    QVERIFY(!(model.flags(rootIndex) & Qt::ItemIsDropEnabled));
    QVERIFY(!(model.flags(rootIndex.sibling(0, 1)) & Qt::ItemIsDragEnabled));
    // Views with every folder open rely on jobs saying they have no rows.
    QVERIFY(model.flags(rootIndex) & Qt::ItemNeverHasChildren);
    QVERIFY(!(model.flags(folderIndex) & Qt::ItemNeverHasChildren));
    QVERIFY(model.isTemplateUsed(4));
    QCOMPARE(model.templatesInUse(), (QSet<int>{3, 4}));
}

// A name, a memo or an attribute in a column the user added, of a
// megabyte, shows its start with an ellipsis, as much as a line can show;
// what is edited keeps the whole text.
void TestJobsModel::longTextsShownByTheirStart()
{
    jobsBaseModel model;
    model.setShowJobsPopups(true);
    job *item = makeJob(1, -1);
    const QByteArray name = "longname" + QByteArray(900000, 'n');
    const QString memo = QStringLiteral("memo") + QString(900000, QLatin1Char('m'));
    const QString notes = QStringLiteral("notes") + QString(900000, QLatin1Char('s'));
    item->setName(name);
    item->setAttributeString(QStringLiteral("memo"), memo, true, false);
    item->setAttributeString(QStringLiteral("shot_notes"), notes, true, false);
    model.addJob(item);
    const QModelIndex index = model.indexOfJob(1);
    const QString ellipsis(QChar(0x2026));
    const QString shownName = index.data(Qt::DisplayRole).toString();
    QCOMPARE(shownName.size(), RFramework::MostShownChars);
    QVERIFY(shownName.startsWith(QLatin1String("longnamennn")));
    QVERIFY(shownName.endsWith(ellipsis));
    QCOMPARE(index.data(Qt::EditRole).toString().toUtf8(), name);
    const QString shownMemo = index.data(Qt::ToolTipRole).toString();
    QCOMPARE(shownMemo.size(), RFramework::MostShownChars);
    QVERIFY(shownMemo.startsWith(QLatin1String("memommm")) && shownMemo.endsWith(ellipsis));
    QCOMPARE(index.sibling(0, 33).data(Qt::DisplayRole).toString(), shownMemo);
    QCOMPARE(index.sibling(0, 33).data(Qt::EditRole).toString(), memo);

    HeaderColumnList columns{new HeaderColumn(QStringLiteral("Shot notes"), QStringLiteral("shot_notes"), 1, 100)};
    jobsProxyModel proxy(nullptr, &columns, false, nullptr);
    proxy.setSourceModel(&model);
    proxy.setStatusFilter(0x7fffff & ~jobsProxyModel::ArchivedBit);
    const QModelIndex cell = proxy.index(0, 0);
    const QString shownNotes = cell.data(Qt::DisplayRole).toString();
    QCOMPARE(shownNotes.size(), RFramework::MostShownChars);
    QVERIFY(shownNotes.startsWith(QLatin1String("notessss")) && shownNotes.endsWith(ellipsis));
    QCOMPARE(cell.data(Qt::EditRole).toString(), notes);
    clearHeaderColumns(columns);
}

void TestJobsModel::formatDuration_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << qint64(0) << "Not available yet!";
    QTest::newRow("59") << qint64(59) << "59 secs";
    QTest::newRow("60") << qint64(60) << "1 Mins 0 secs";
    QTest::newRow("3600") << qint64(3600) << "1 Hours 0 Mins 0 Secs";
    QTest::newRow("d h m s") << qint64(86400 + 3600 + 61) << "1 Days 1 Hours 1 Mins 1 Secs";
}

void TestJobsModel::formatDuration()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(jobsBaseModel::formatDuration(seconds), text);
}

void TestJobsModel::conversions()
{
    QCOMPARE(jobsBaseModel::ownerDisplayName(QStringLiteral("@directory@alice")), QStringLiteral("alice(D)"));
    QCOMPARE(jobsBaseModel::ownerDisplayName(QStringLiteral("@Directory@alice")), QStringLiteral("@Directory@alice"));
    QCOMPARE(jobsBaseModel::builtinColumn(QStringLiteral("_builtin_department")), 36);
    QCOMPARE(jobsBaseModel::builtinColumn(QStringLiteral("memo")), -1);
}

void TestJobsModel::dragAndDrop_data()
{
    QTest::addColumn<QByteArray>("dragged");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("payload");

    QTest::newRow("into folder") << QByteArray("10\n40\n") << 2 << int(Qt::MoveAction) << true << QByteArray("2\n10,40,\n");
    QTest::newRow("onto the folder holding it") << QByteArray("20\n") << 2 << int(Qt::MoveAction) << true << QByteArray("2\n\n");
    QTest::newRow("root job onto the root") << QByteArray("40\n10\n") << 0 << int(Qt::MoveAction) << true << QByteArray("-1\n10,\n");
    QTest::newRow("unknown ids still send") << QByteArray("999\n") << 2 << int(Qt::MoveAction) << true << QByteArray("2\n\n");
    QTest::newRow("onto a plain job") << QByteArray("10\n") << 40 << int(Qt::MoveAction) << true << QByteArray();
    QTest::newRow("copy refused") << QByteArray("10\n") << 2 << int(Qt::CopyAction) << false << QByteArray();
    QTest::newRow("ignore") << QByteArray("10\n") << 2 << int(Qt::IgnoreAction) << true << QByteArray();
    QTest::newRow("empty list") << QByteArray("\n") << 2 << int(Qt::MoveAction) << true << QByteArray();
}

void TestJobsModel::dragAndDrop()
{
    QFETCH(QByteArray, dragged);
    QFETCH(int, target);
    QFETCH(int, action);
    QFETCH(bool, result);
    QFETCH(QByteArray, payload);

    jobsBaseModel model;
    buildSample(model);
    model.findJob(40)->setParentId(-1);
    QSignalSpy requests(&model, &jobsBaseModel::requestToDispatcher);
    QMimeData data;
    data.setData(QStringLiteral("application/rovane.job.internal"), dragged);
    const QModelIndex parent = target ? model.indexOfJob(target) : QModelIndex();
    QCOMPARE(model.dropMimeData(&data, Qt::DropAction(action), -1, -1, parent), result);
    if (payload.isEmpty()) {
        QCOMPARE(requests.count(), 0);
    } else {
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).toUInt(), 809u);
        QCOMPARE(requests.at(0).at(2).toByteArray(), payload);
    }

    // The drag side: one line per dragged job.
    QScopedPointer<QMimeData> drag(model.mimeData({model.indexOfJob(10), model.indexOfJob(2)}));
    QCOMPARE(drag->data(QStringLiteral("application/rovane.job.internal")), QByteArray("10\n2\n"));
}

void TestJobsModel::deepQueueWithoutRecursion()
{
    // Folders nested 200000 deep: building, aggregates, removal and release
    // all run without recursing down the tree.
    const int depth = 200000;
    jobsBaseModel model;
    for (int id = 1; id <= depth; ++id)
        model.storeIncoming(makeJob(id, id - 1, 1));
    model.buildFromIncoming();
    QCOMPARE(model.jobCount(), depth);
    QCOMPARE(model.findJob(1)->getProgress(), 100.0);
    job *leaf = makeJob(depth + 1, depth);
    leaf->setProgress(50);
    model.addJob(leaf);
    QCOMPARE(model.findJob(1)->getProgress(), 50.0);
    model.cacheJobs();
    QCOMPARE(model.incomingCount(), depth + 1);
    model.clearIncoming();
    job *top = model.findJob(1);
    top->Retain();
    model.clear();
    top->Release();
    model.storeIncoming(makeJob(1, 0, 1));
    for (int id = 2; id <= depth; ++id)
        model.storeIncoming(makeJob(id, id - 1, 1));
    model.buildFromIncoming();
    QSignalSpy removed(&model, &jobsBaseModel::jobRemoved);
    model.removeJob(1);
    QCOMPARE(removed.count(), depth);
    QCOMPARE(removed.first().at(0).value<long>(), long(depth));
    QCOMPARE(model.jobCount(), 0);
}

// Progress and working nodes come from the dispatcher: a folder's sums stay
// sound whatever its children say, on a build, an addition and an update.
void TestJobsModel::peerFiguresCannotOverflowFolderSums()
{
    WatchedModel watched;
    jobsBaseModel &model = watched.model;
    watched.prepare();
    model.storeIncoming(makeJob(1, 0, 1));
    for (int id = 10; id < 20; ++id) {
        job *item = makeJob(id, 1);
        item->setProgress(1e12);
        item->setWorkingNodes(INT_MAX);
        model.storeIncoming(item);
    }
    model.buildFromIncoming();
    job *folder = model.findJob(1);
    QCOMPARE(folder->getProgress(), 100.0);
    QCOMPARE(folder->getWorkingNodes(), INT_MAX);

    job *added = makeJob(20, 1);
    added->setProgress(-1e12);
    added->setWorkingNodes(INT_MIN);
    QVERIFY(model.addJob(added));
    QCOMPARE(folder->getProgress(), 1000.0 / 11);
    QCOMPARE(folder->getWorkingNodes(), INT_MAX);

    // A second folder whose one job swings from the lowest count to the
    // highest and back.
    model.addJob(makeJob(2, 0, 1));
    job *swinging = makeJob(30, 2);
    swinging->setWorkingNodes(INT_MIN);
    QVERIFY(model.addJob(swinging));
    job *other = model.findJob(2);
    QCOMPARE(other->getWorkingNodes(), 0);
    for (int working : {INT_MAX, INT_MIN, 7}) {
        job *update = makeJob(30, 2);
        update->setWorkingNodes(working);
        update->setProgress(std::nan(""));
        QVERIFY(model.updateJob(update));
        QCOMPARE(other->getWorkingNodes(), qMax(0, working));
        QCOMPARE(other->getProgress(), 0.0);
    }
    QCOMPARE(checkModel(model), QString());

    // What a peer sends is bounded as it is read.
    job *sent = makeJob(40, 0);
    sent->setProgress(1e300);
    sent->setWorkingNodes(-5);
    QByteArray payload;
    marshallJob(payload, sent);
    sent->Release();
    QScopedPointer<job, ReleaseJob> received(new job);
    QVERIFY(unmarshallJob(payload, received.data()));
    QCOMPARE(received->getProgress(), 100.0);
    QCOMPARE(received->getWorkingNodes(), 0);
}


void TestJobsModel::idIndexAnswersAsAHash()
{
    // Ids crowded into a small range, so that runs of neighbours form,
    // wrap around the table's end and lose members from their middle.
    QRandomGenerator random(7);
    QVector<job *> jobs;
    for (int i = 0; i < 4; ++i)
        jobs.append(reinterpret_cast<job *>(quintptr(0x1000 * (i + 1))));
    JobIdIndex index;
    QHash<int, job *> expected;
    for (int step = 0; step < 20000; ++step) {
        const int id = int(random.bounded(600)) - 100;
        if (random.bounded(3) == 0) {
            index.remove(id);
            expected.remove(id);
        } else {
            job *item = jobs.at(int(random.bounded(quint32(jobs.size()))));
            index.insert(id, item);
            expected.insert(id, item);
        }
        if (step % 500 == 0 || step == 19999) {
            QCOMPARE(index.size(), expected.size());
            for (int probe = -100; probe < 500; ++probe)
                QCOMPARE(index.value(probe), expected.value(probe, nullptr));
            int seen = 0;
            for (job *item : index) {
                QVERIFY(item);
                ++seen;
            }
            QCOMPARE(seen, expected.size());
        }
    }
    index.clear();
    QCOMPARE(index.size(), 0);
    QVERIFY(!index.contains(1));
}

// Ids a peer chose so that the table's mixer, without its seed, sends them
// all to one slot: the seed must go into the mixer, not onto its result, or
// they would still share a home and every insert walk the whole run.
void TestJobsModel::idIndexSpreadsIdsChosenAgainstItsMixer()
{
    // The table's mixer as a peer reading the source would compute it.
    const auto unseeded = [](quint32 id) {
        quint64 h = id;
        h ^= h >> 33;
        h *= Q_UINT64_C(0xff51afd7ed558ccd);
        h ^= h >> 33;
        h *= Q_UINT64_C(0xc4ceb9fe1a85ec53);
        h ^= h >> 33;
        return h;
    };
    constexpr int Count = 2000;
    JobIdIndex index;
    index.reserve(Count);
    const quint64 mask = quint64(index.slotCount() - 1);
    job *const item = reinterpret_cast<job *>(quintptr(0x1000));
    int chosen = 0;
    for (quint32 id = 1; chosen < Count; ++id) {
        if ((unseeded(id) & mask) == 0) {
            index.insert(int(id), item);
            ++chosen;
        }
    }
    QCOMPARE(index.size(), Count);
    QCOMPARE(index.slotCount(), int(mask) + 1);

    // The longest run of filled slots, around the table's end too. Spread
    // at this load, runs stay within some tens of slots.
    int longest = 0;
    int run = 0;
    for (int slot = 0; slot < 2 * index.slotCount(); ++slot) {
        run = index.jobAt(slot % index.slotCount()) ? run + 1 : 0;
        longest = qMax(longest, run);
    }
    QVERIFY2(longest < Count / 10, qPrintable(QStringLiteral("a run of %1 filled slots").arg(longest)));
}

int runJobsModelTests(int argc, char **argv)
{
    TestJobsModel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_jobsmodel.moc"

