/*
 * Exercises the admin console's pool list model, a tree whose top-level rows are pools and whose
 * child rows are those pools' members. The tests check it cell by cell, through edits, queries,
 * staged downloads, resync state and deep copies, and through the sorting and editing proxies
 * placed over it. Each test builds a fresh fixture, so a model tester watches every change the
 * test makes and fails the test on any broken model rule.
 */
#include <TestProfile.h>

#include <admin/poolsEditingModel.h>
#include <admin/poolsModel.h>
#include <admin/poolsSortedModel.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using RClientLib::RPool;

// Builds a pool record from its two priorities and two flags. The tests expect a set flag to add
// "(A)" after that priority's cell: jobs priority 1 with autoJobs set shows "1(A)".
static RPool pool(const QByteArray &name, int nodesPriority = 1, int jobsPriority = 1,
                  bool autoNodes = false, bool autoJobs = false)
{
    RPool record;
    record.setName(name);
    record.setNodesPriority(nodesPriority);
    record.setJobsPriority(jobsPriority);
    record.setHasNodesPriority(autoNodes);
    record.setHasJobsPriority(autoJobs);
    return record;
}

struct PoolsFixture
{
    poolsModel model;
    // Declared after the model so it is built after it and destroyed before it. It checks the
    // model's structural rules on each change and reports breaches as QtTest failures.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};
    // Reads column 1 of every top-level row, which holds the pool's name, in row order.
    QStringList names() const
    {
        QStringList list;
        for (int r = 0; r < model.rowCount(); ++r)
            list << model.index(r, 1).data().toString();
        return list;
    }
};

class TestAdmin : public QObject
{
    Q_OBJECT

private slots:
    // Pool rows put nodes priority in column 4, jobs priority in 5 and member count in 3, leave
    // column 2 empty, and read 0 in column 0 for the first pool. Member rows use column 1 for the
    // host name and 2 for the IP, with nothing under count.
    void cells()
    {
        PoolsFixture f;
        QVERIFY(!f.model.hasChildren());
        f.model.addPool(pool("render", 5, 1, false, true));
        f.model.addNode("render", "node1", "10.0.0.1");
        const QModelIndex poolRow = f.model.index(0, 0);
        QCOMPARE(f.model.index(0, 4).data().toString(), QString("5"));
        QCOMPARE(f.model.index(0, 5).data().toString(), QString("1(A)"));
        QCOMPARE(f.model.index(0, 3).data().toInt(), 1);
        QVERIFY(!f.model.index(0, 2).data().isValid());
        QCOMPARE(poolRow.data().toInt(), 0);
        const QModelIndex member = f.model.index(0, 1, poolRow);
        QCOMPARE(member.data().toString(), QString("node1"));
        QCOMPARE(f.model.index(0, 2, poolRow).data().toString(), QString("10.0.0.1"));
        QVERIFY(!f.model.index(0, 3, poolRow).data().isValid());
        QCOMPARE(member.parent(), poolRow);
        QVERIFY(!f.model.hasChildren(member));
        QCOMPARE(f.model.headerData(2, Qt::Vertical).toString(), QString("IP Address"));
        f.model.addPool(pool("empty"));
        // A pool with no members counts 0 and reports no children, so a view shows no expander for
        // it.
        QCOMPARE(f.model.index(1, 3).data().toInt(), 0);
        QVERIFY(!f.model.hasChildren(f.model.index(1, 0)));
    }

    // Member rows stay right while their pool's members grow and shrink.
    void memberRowsSurviveGrowth()
    {
        PoolsFixture f;
        f.model.addPool(pool("render"));
        f.model.addNode("render", "first", "10.0.0.1");
        // The model must move a persistent index along on each insertion and removal, so reading
        // it after 200 insertions checks that member rows are announced correctly.
        QPersistentModelIndex first = f.model.index(0, 1, f.model.index(0, 0));
        for (int i = 0; i < 200; ++i)
            f.model.addNode("render", QString("node%1").arg(i), "10.0.1.1");
        QCOMPARE(first.data().toString(), QString("first"));
        QCOMPARE(f.model.memberAt(first)->getHostName(), QByteArray("first"));
        QCOMPARE(f.model.poolAt(first)->getName(), QByteArray("render"));
        f.model.removeNode("render", "node0", "10.0.1.1");
        // 201 members less the one removed.
        QCOMPARE(f.model.rowCount(f.model.index(0, 0)), 200);
        QCOMPARE(first.data().toString(), QString("first"));
        // A member held already is not announced again.
        QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
        // An already held member, an unknown pool and an unknown node: none of these may insert a
        // row.
        f.model.addNode("render", "first", "10.0.0.1");
        f.model.addNode("nothing", "first", "10.0.0.1");
        f.model.removeNode("render", "nobody", "10.0.0.1");
        QCOMPARE(inserted.count(), 0);
    }

    void editing()
    {
        PoolsFixture f;
        f.model.addPool(pool("a"));
        f.model.addPool(pool("b"));
        RPool *a = f.model.poolAt(f.model.index(0, 0));
        f.model.addNode("a", "n", "1.1.1.1");
        // Duplicating onto a name another pool already uses does nothing; onto a free name it
        // appends a copy that carries the members.
        f.model.duplicatePool(a, "b");
        QCOMPARE(f.names(), QStringList({"a", "b"}));
        f.model.duplicatePool(a, "c");
        QCOMPARE(f.names(), QStringList({"a", "b", "c"}));
        QVERIFY(f.model.containsNode("c", "n", "1.1.1.1"));
        f.model.renamePool(a, "z");
        // Row 1 is still "b", since renaming keeps positions.
        f.model.removePool(f.model.poolAt(f.model.index(1, 0)));
        QCOMPARE(f.names(), QStringList({"z", "c"}));
        // Of two pools with one name, the one asked for goes.
        f.model.addPool(pool("z", 7));
        // Held across the removal to check that taking out the later pool leaves the first pool's
        // member rows intact.
        QPersistentModelIndex member = f.model.index(0, 1, f.model.index(0, 0));
        f.model.removePool(f.model.poolAt(f.model.index(2, 0)));
        QCOMPARE(f.names(), QStringList({"z", "c"}));
        QCOMPARE(f.model.index(0, 4).data().toString(), QString("1"));
        QCOMPARE(member.data().toString(), QString("n"));
    }

    void queries()
    {
        PoolsFixture f;
        f.model.addPool(pool("gpu"));
        f.model.addPool(pool("cpu"));
        f.model.addNode("cpu", "n1", "10.0.0.1");
        f.model.addNode("gpu", "n1", "10.0.0.1");
        f.model.addNode("gpu", "n2", "10.0.0.2");
        // An empty list of pool names matches nothing; names of absent pools are skipped rather
        // than failing the query.
        QVERIFY(!f.model.anyPoolContainsNode({}, "n1", "10.0.0.1"));
        QVERIFY(f.model.anyPoolContainsNode({"none", "cpu"}, "n1", "10.0.0.1"));
        QVERIFY(!f.model.anyPoolContainsNode({"cpu"}, "n1", "10.0.0.2"));
        QCOMPARE(f.model.getPoolNodeNames("gpu"), QSet<QString>({"n1", "n2"}));
        QVERIFY(f.model.getPoolNodeNames("none").isEmpty());
        QCOMPARE(f.model.hostPools("n1", "10.0.0.1"), QSet<QString>({"gpu", "cpu"}));
        QVERIFY(f.model.hostPools("n9", "10.0.0.1").isEmpty());
        // The list starts non-empty. Afterwards it must hold exactly one entry per pool in model
        // order, with "gpu" first holding two members, and the caller frees them.
        QList<RPool *> copies{new RPool};
        f.model.getPools(copies);
        QCOMPARE(copies.size(), 2);
        QCOMPARE(copies.at(0)->getNodesCount(), 2);
        qDeleteAll(copies);
    }

    void download()
    {
        PoolsFixture f;
        poolsSortedModel sorted;
        sorted.setSourceModel(&f.model);
        // The proxy is set up and sorted before any rows exist, so it must pick up rows that
        // arrive later.
        sorted.sort(1);
        f.model.addPool(pool("old"));
        f.model.beginDownload();
        // Each record is a marshalled pool split into lines. A lone unparsable line is refused,
        // while the records around it still count.
        QVERIFY(f.model.addReceivedRecord(pool("beta").Marshall().split('\n')));
        QVERIFY(f.model.addReceivedRecord(pool("Alpha").Marshall().split('\n')));
        QVERIFY(!f.model.addReceivedRecord({"broken"}));
        QVERIFY(f.model.addReceivedRecord(pool("gamma").Marshall().split('\n')));
        // The views still show the old set until the end of the download.
        QCOMPARE(f.names(), QStringList({"old"}));
        // Finishing swaps the staged pools in for the old set, in arrival order, and empties the
        // staging area.
        f.model.finishDownload();
        QCOMPARE(f.names(), QStringList({"beta", "Alpha", "gamma"}));
        QCOMPARE(f.model.receivedCount(), 0);
        QStringList order;
        for (int r = 0; r < sorted.rowCount(); ++r)
            order << sorted.index(r, 1).data().toString();
        // The sorted proxy orders by name, while the source keeps arrival order.
        QCOMPARE(order, QStringList({"Alpha", "beta", "gamma"}));
    }

    void resyncFlagFollowsTheConnection()
    {
        PoolsFixture f;
        // Starting a resync succeeds only when none is running.
        QVERIFY(f.model.beginResync());
        QVERIFY(!f.model.beginResync());
        f.model.addPool(pool("x"));
        f.model.beginDownload();
        f.model.addReceivedPool(pool("y"));
        // The connection drops in the middle of the resync.
        f.model.connectionLost();
        // Losing the connection empties both the shown pools and the staged ones. It also ends the
        // resync, so a new one may begin.
        QCOMPARE(f.model.rowCount(), 0);
        QCOMPARE(f.model.receivedCount(), 0);
        QVERIFY(!f.model.isResyncing());
        QVERIFY(f.model.beginResync());
        // Finishing a download also ends a running resync.
        f.model.finishDownload();
        QVERIFY(!f.model.isResyncing());
    }

    void copyToIsIndependent()
    {
        PoolsFixture f;
        f.model.addPool(pool("a", 3));
        f.model.addNode("a", "n", "1.1.1.1");
        poolsModel target;
        QAbstractItemModelTester tester(&target,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        target.addPool(pool("other"));
        // Copying replaces the target's pools ("other" goes) and carries over priorities and
        // members.
        f.model.copyTo(&target);
        QCOMPARE(target.rowCount(), 1);
        QCOMPARE(target.index(0, 4).data().toString(), QString("3"));
        QCOMPARE(target.rowCount(target.index(0, 0)), 1);
        // Edits on either side after the copy leave the other untouched, so members are copied,
        // not shared.
        target.addNode("a", "m", "2.2.2.2");
        f.model.removeNode("a", "n", "1.1.1.1");
        QCOMPARE(f.model.rowCount(f.model.index(0, 0)), 0);
        QCOMPARE(target.rowCount(target.index(0, 0)), 2);
    }

    void editingProxyHidesTheId()
    {
        PoolsFixture f;
        // A non-null icon, so its cache key can be matched in the proxy's decoration role.
        QIcon poolIcon(QPixmap(2, 2));
        f.model.setIcons(poolIcon, QIcon());
        f.model.addPool(pool("b", 2, 3, true));
        f.model.addPool(pool("a"));
        f.model.addNode("b", "n", "1.1.1.1");
        poolsEditingModel editing;
        QAbstractItemModelTester tester(&editing,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        editing.setSourceModel(&f.model);
        editing.sort(1);
        // The editing proxy shows one column fewer than the source, and every later column shifts
        // left by one. Source column 4, nodes priority, reads at column 3, and a member's IP at
        // column 1.
        QCOMPARE(editing.columnCount(), 5);
        QCOMPARE(editing.headerData(0, Qt::Horizontal).toString(), QString("Name"));
        // After sorting, "a", though added second, comes first.
        QCOMPARE(editing.index(0, 0).data().toString(), QString("a"));
        QCOMPARE(editing.index(1, 3).data().toString(), QString("2(A)"));
        QCOMPARE(editing.index(1, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey(),
                 poolIcon.cacheKey());
        const QModelIndex member = editing.index(0, 1, editing.index(1, 0));
        QCOMPARE(member.data().toString(), QString("1.1.1.1"));
    }

    void clearSignalsOnlyWithPools()
    {
        PoolsFixture f;
        // Qt accepts no removal of an empty row range, so clearing an empty model must announce
        // none.
        QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
        f.model.clear();
        QCOMPARE(removed.count(), 0);
    }
};

ROVANE_TEST_MAIN(TestAdmin)
#include "tst_admin.moc"
