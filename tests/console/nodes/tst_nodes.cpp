/*
 * Exercises the console's node models end to end. Records built from NodeSpec values are fed to
 * instancesBaseModel, and the tests read back its flat rows, the hosts tree it keeps in step, the
 * sorting and filtering proxies, the alarm bookkeeping and the realtime log window. NodesFixture
 * pairs one model with QAbstractItemModelTester instances on both the flat and tree models, so any
 * breach of the item-model contract fails the running test. Icons are loaded once through
 * namedIcon, which records each icon's cacheKey under its skin name so that iconName can later say
 * which picture a cell returned. Transfers are opened with beginHostsTransfer and end through
 * commitPendingInstances or connectionLost.
 */
#include "NodeRecords.h"
#include <RovaneRelease.h>

#include <TestProfile.h>

#include <rclientlib/RFarmConstants.h>

#include <QPushButton>

#include <admin/poolsModel.h>
#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/instancesProxyModel.h>
#include <nodes/instancesSortedModel.h>
#include <nodes/nodeColumns.h>
#include <nodes/rtlogView.h>

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

#include <malloc.h>

namespace NodeStatus = RClientLib::NodeStatus;

using namespace nodeColumns;

// Registers NodeSpec with the meta-type system, which QTest::addColumn and QFETCH need for the
// QList<NodeSpec> column of proxySort_data.
Q_DECLARE_METATYPE(NodeSpec)

// One model with testers on both node models, as the console keeps them.
struct NodesFixture
{
    // Declared before both testers so it is built first and destroyed last, since each tester
    // points at it or at its hosts tree.
    instancesBaseModel model;
    // Checks the flat model after every change and reports any breach as a QtTest failure.
    QAbstractItemModelTester flatTester{&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest};
    // Watches the hosts tree, which the base model updates alongside its flat rows.
    QAbstractItemModelTester treeTester{model.hostsModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest};

    instance *add(const NodeSpec &spec)
    {
        // Goes through addNodeRecord, the path live records take, then returns the model's
        // instance for the id so a test can inspect its state.
        model.addNodeRecord(nodeFields(spec));
        return model.getInstance(spec.id);
    }
    QStringList hostIps() const
    {
        // Lists host addresses in tree row order, which the tests use to check that hosts appear
        // in first-seen order and vanish with their last instance.
        QStringList ips;
        for (const host *entry : model.hostsModel()->hosts())
            ips << entry->getHostIP();
        return ips;
    }
    QList<int> childIds(const QString &ip) const
    {
        QList<int> list;
        // An unknown address yields an empty list instead of failing, so a test can check that a
        // host is gone.
        if (const host *entry = model.hostsModel()->getHost(ip))
            for (const instance *node : entry->instances())
                list << node->getNodeId();
        return list;
    }
    QList<int> counts() const
    {
        // statusCounts fills the four counters through references, and the list keeps that order:
        // {1, 2, 0, 0} means one offline node and two idle ones.
        int offline, idle, other, paused;
        model.statusCounts(offline, idle, other, paused);
        return {offline, idle, other, paused};
    }
};

// Icons told apart by the skin name they were loaded under.
static QHash<qint64, QString> s_iconNames;

// Icon loader handed to instance::loadIcons and host::loadIcons. Every call makes a fresh white
// 4x4 icon, so all pictures look alike and only the cacheKey, stored with the requested name,
// tells them apart. QIcon is implicitly shared, so the returned copy and any copies the models
// keep carry the same key.
static QIcon namedIcon(const QString &name)
{
    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::white);
    QIcon icon(pixmap);
    s_iconNames.insert(icon.cacheKey(), name);
    return icon;
}

// Maps a DecorationRole value back to the name namedIcon stored. An invalid variant, or an icon
// namedIcon did not make, gives an empty string, which the tests read as no picture.
static QString iconName(const QVariant &value)
{
    return value.isValid() ? s_iconNames.value(value.value<QIcon>().cacheKey()) : QString();
}

class TestNodes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Runs once before any test function, so the icons of both classes are named before any
        // model asks for them.
        instance::loadIcons(namedIcon);
        host::loadIcons(namedIcon);
    }

    // ---- instance cells ----------------------------------------------------

    void instanceCells_data()
    {
        // Each row sets a node status and a pause flag, and names the icon and progress visibility
        // expected. The row named unknown passes a bare 3 and expects no icon at all.
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("willPause");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("progress");
        QTest::newRow("idle") << NodeStatus::Idle << false << "instances/idle" << false;
        // An idle node that is flagged to pause already shows the paused icon.
        QTest::newRow("will pause") << NodeStatus::Idle << true << "instances/paused" << false;
        QTest::newRow("working") << NodeStatus::Working << false << "instances/started" << true;
        // WillingToConnect shares the started icon with Working but, unlike Working, shows no
        // progress.
        QTest::newRow("0x2000 not busy") << NodeStatus::WillingToConnect << false << "instances/started" << false;
        QTest::newRow("offline") << NodeStatus::Offline << false << "instances/offline" << false;
        QTest::newRow("python") << NodeStatus::PythonLocked << false << "instances/python" << false;
        QTest::newRow("unknown") << 3 << false << "" << false;
    }
    void instanceCells()
    {
        QFETCH(int, status);
        QFETCH(bool, willPause);
        NodesFixture f;
        NodeSpec spec = node(7, "10.0.0.7", status);
        // Started 30 seconds ago, so the Elapsed cell has a non-zero span to show whenever the
        // status counts as busy.
        spec.startTime = QDateTime::currentSecsSinceEpoch() - 30;
        // Built as a full RNode instead of through nodeFields so that the pause flag, progress and
        // realtime-log flag can be set. The Marshall text is split on newlines into the field list
        // addNodeRecord expects.
        RClientLib::RNode record = nodeRecord(spec);
        record.setWillPause(willPause);
        record.setCurrentJobTotalProgress(42.5);
        record.setRealtimeLogEnabled(true);
        f.model.addNodeRecord(record.Marshall().split('\n'));
        const QModelIndex name = f.model.index(0, InstanceName);
        QTEST(iconName(name.data(Qt::DecorationRole)), "icon");
        // Progress is 42.5 in every row, so only the status decides whether the cell has data.
        QTEST(f.model.index(0, Progress).data().isValid(), "progress");
        // The Elapsed text follows instance::isBusyStatus, which keeps the test in step with
        // whatever statuses that helper treats as busy.
        QCOMPARE(f.model.index(0, Elapsed).data().toString().isEmpty(), !instance::isBusyStatus(status));
        // The realtime log mark is not shown for an offline node.
        QCOMPARE(iconName(f.model.index(0, RealtimeLog).data(Qt::DecorationRole)).isEmpty(),
                 status == NodeStatus::Offline);
    }

    void instanceTexts()
    {
        NodesFixture f;
        NodeSpec spec = node(1, "10.0.0.1");
        spec.platform = 3;
        RClientLib::RNode record = nodeRecord(spec);
        // Priority 5 and platform 3 both have no named text: the priority cell falls back to
        // Undefined and the platform cell returns no data.
        record.setProcessPriority(5);
        f.model.addNodeRecord(record.Marshall().split('\n'));
        QCOMPARE(f.model.index(0, ProcessPriority).data().toString(), QString("Undefined"));
        QVERIFY(!f.model.index(0, Platform).data().isValid());
        QCOMPARE(f.model.index(0, Id).data().toInt(), 1);
        // A node without drives averages to 0.
        QCOMPARE(f.model.index(0, AverageDisksUsage).data().toDouble(), 0.0);
        // Drive figures out of range: no size, more free than total.
        NodeSpec odd = node(2, "10.0.0.1");
        // Each drive is {total, free}. None of the three gives a usable percentage, so the average
        // stays 0 instead of going negative or dividing by zero.
        odd.drives = {{0, 0}, {100, 500}, {0, 7}};
        QCOMPARE(f.add(odd)->getAverageDisksUsage(), 0.0);
        // Column 30 lies past the model's columns, so the index is invalid.
        QVERIFY(!f.model.index(0, 30).isValid());
        QCOMPARE(f.model.headerData(IpAddress, Qt::Horizontal).toString(), QString("IP Address"));
        // With popups off, cells return no tooltip.
        f.model.setShowInstancesPopups(false);
        QVERIFY(!f.model.index(0, 0).data(Qt::ToolTipRole).isValid());
        // The tree: size hints only for the three narrow columns.
        const QModelIndex hostRow = f.model.hostsModel()->index(0, 0);
        // Column 0 of a host row has no size hint, while column 1 has a fixed 16 by 20 hint and
        // the hostunknown icon.
        QVERIFY(!hostRow.data(Qt::SizeHintRole).isValid());
        QCOMPARE(f.model.hostsModel()->index(0, 1).data(Qt::SizeHintRole).toSize(), QSize(16, 20));
        QCOMPARE(iconName(f.model.hostsModel()->index(0, 1).data(Qt::DecorationRole)),
                 QString("instances/hostunknown"));
        // No connection to the machine: no picture.
        QVERIFY(!hostRow.data(Qt::DecorationRole).isValid());
    }

    // The host's picture tells the state of the console's own connection
    // to the machine, and claims nothing without one.
    void hostConnectionPicture_data()
    {
        // Each row gives a connection state and the icon name expected for it. Lookup, unconnected
        // and closing all map to hostdown, and NoConnection maps to no icon.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("icon");
        QTest::newRow("no connection") << int(host::NoConnection) << QString();
        QTest::newRow("looking up")
            << int(QAbstractSocket::HostLookupState) << "instances/hostdown";
        QTest::newRow("connecting")
            << int(QAbstractSocket::ConnectingState) << "instances/hostconnecting";
        QTest::newRow("connected") << int(QAbstractSocket::ConnectedState) << "instances/hostup";
        QTest::newRow("connection down")
            << int(QAbstractSocket::UnconnectedState) << "instances/hostdown";
        QTest::newRow("closing") << int(QAbstractSocket::ClosingState) << "instances/hostdown";
    }
    void hostConnectionPicture()
    {
        QFETCH(int, state);
        NodesFixture f;
        f.add(node(1, "10.0.0.1"));
        f.add(node(2, "10.0.0.2"));
        f.model.hostsModel()->setConnectionStateLookup([state](const QString &ip) {
            return ip == QLatin1String("10.0.0.1") ? state : int(host::NoConnection);
        });
        const QModelIndex first = f.model.hostsModel()->index(0, 0);
        // Host rows keep first-seen order, so row 0 is 10.0.0.1.
        QCOMPARE(first.sibling(0, IpAddress).data().toString(), QString("10.0.0.1"));
        QTEST(iconName(first.data(Qt::DecorationRole)), "icon");
        QVERIFY(!f.model.hostsModel()->index(1, 0).data(Qt::DecorationRole).isValid());
    }

    void elapsedText_data()
    {
        // Units appear only as needed. Spans under an hour end in lowercase secs, and spans from
        // an hour up end in Secs. 90061 = 86400 + 3600 + 60 + 1, one of each unit.
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("future start") << qint64(0) << "0 secs";
        QTest::newRow("59") << qint64(59) << "59 secs";
        QTest::newRow("60") << qint64(60) << "1 Mins 0 secs";
        QTest::newRow("3600") << qint64(3600) << "1 Hours 0 Mins 0 Secs";
        QTest::newRow("1d1h1m1s") << qint64(90061) << "1 Days 1 Hours 1 Mins 1 Secs";
    }
    void elapsedText()
    {
        QFETCH(qint64, seconds);
        // elapsedText is static, so no model is needed.
        QTEST(instance::elapsedText(seconds), "text");
    }

    // ---- models ------------------------------------------------------------

    void hostsFollowInstances()
    {
        NodesFixture f;
        f.add(node(1, "10.0.0.1"));
        f.add(node(2, "10.0.0.1"));
        f.add(node(3, "10.0.0.2", NodeStatus::Offline));
        QCOMPARE(f.model.rowCount(), 3);
        QCOMPARE(f.hostIps(), QStringList({"10.0.0.1", "10.0.0.2"}));
        QCOMPARE(f.childIds("10.0.0.1"), QList<int>({1, 2}));
        QCOMPARE(f.counts(), QList<int>({1, 2, 0, 0}));
        // In the tree, indexOfInstance gives the row under the host, so node 2 is the second
        // child. In the flat model node 3 is row 2.
        QCOMPARE(f.model.hostsModel()->indexOfInstance(2).row(), 1);
        QCOMPARE(f.model.indexOfInstance(3).row(), 2);

        f.model.removeInstanceById(1);
        QCOMPARE(f.childIds("10.0.0.1"), QList<int>({2}));
        // Removing node 1 moves node 3 up from flat row 2 to row 1.
        QCOMPARE(f.model.indexOfInstance(3).row(), 1);
        f.model.removeInstanceById(2);
        QCOMPARE(f.hostIps(), QStringList({"10.0.0.2"}));
        // Once its last instance is gone, the host itself leaves the tree.
        QVERIFY(!f.model.hostsModel()->getHost("10.0.0.1"));
        QCOMPARE(f.counts(), QList<int>({1, 0, 0, 0}));
        // Unknown ids change nothing.
        f.model.removeInstanceById(99);
        QCOMPARE(f.model.rowCount(), 1);
        // A host that went comes back with its next instance.
        f.add(node(4, "10.0.0.1"));
        QCOMPARE(f.hostIps(), QStringList({"10.0.0.2", "10.0.0.1"}));
    }

    void updateRecountsAndRefiles()
    {
        NodesFixture f;
        f.add(node(1, "10.0.0.1"));
        f.add(node(2, "10.0.0.1"));
        // The spy is set after the adds so that only update signals count.
        QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
        // Idle to offline, and to another machine.
        QVERIFY(f.model.updateNodeRecord(nodeFields(node(1, "10.0.0.9", NodeStatus::Offline))));
        QCOMPARE(f.counts(), QList<int>({1, 1, 0, 0}));
        QCOMPARE(f.childIds("10.0.0.1"), QList<int>({2}));
        QCOMPARE(f.childIds("10.0.0.9"), QList<int>({1}));
        QCOMPARE(f.model.hostsModel()->indexOfInstance(1).parent().row(), 1);
        // The flat row is updated in place with one dataChanged. Refiling touches only the tree,
        // so node 1 stays at flat row 0.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.model.index(0, IpAddress).data().toString(), QString("10.0.0.9"));
        // The last instance of a host moving away takes the host row along.
        QVERIFY(f.model.updateNodeRecord(nodeFields(node(2, "10.0.0.9"))));
        QCOMPARE(f.hostIps(), QStringList({"10.0.0.9"}));
        QCOMPARE(f.childIds("10.0.0.9"), QList<int>({1, 2}));
        // Updates of unknown nodes and bad ids do nothing.
        QVERIFY(!f.model.updateNodeRecord(nodeFields(node(5, "10.0.0.9"))));
        // A single field is no parsable record, so the update returns false, as it does for the
        // unknown id 5.
        QVERIFY(!f.model.updateNodeRecord({"x"}));
    }

    void newNodeForHeldIdUpdates()
    {
        NodesFixture f;
        f.add(node(1, "10.0.0.1", NodeStatus::Idle, "first"));
        // A second add with the held id 1 must update the row, not insert another.
        QSignalSpy inserted(&f.model, &QAbstractItemModel::rowsInserted);
        f.add(node(1, "10.0.0.2", NodeStatus::Paused, "again"));
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(f.model.rowCount(), 1);
        QCOMPARE(f.model.index(0, 0).data().toString(), QString("again"));
        QCOMPARE(f.hostIps(), QStringList({"10.0.0.2"}));
        // Idle became paused, so the counts read one paused node and nothing else.
        QCOMPARE(f.counts(), QList<int>({0, 0, 0, 1}));
    }

    void badRecordReportsAndAddsNothing()
    {
        NodesFixture f;
        // dataException fires once per rejected record, from either add path.
        QSignalSpy fault(&f.model, &instancesBaseModel::dataException);
        QVERIFY(!f.model.addNodeRecord({"10.0.0.1", "1", "x"}));
        QVERIFY(!f.model.addTransferredRecord({"garbage"}));
        QCOMPARE(fault.count(), 2);
        QCOMPARE(f.model.rowCount(), 0);
        // The rejected transferred record does not linger in the pending list either.
        QCOMPARE(f.model.pendingCount(), 0);
    }

    void transfer()
    {
        NodesFixture f;
        f.add(node(1, "10.0.0.1"));
        f.add(node(2, "10.0.0.2"));
        // From here on, records go to a pending list, and the visible rows stay those of nodes 1
        // and 2 until the commit.
        f.model.beginHostsTransfer();
        QVERIFY(f.model.addTransferredRecord(nodeFields(node(2, "10.0.0.2"))));
        QVERIFY(f.model.addTransferredRecord(nodeFields(node(3, "10.0.0.2"))));
        QVERIFY(f.model.addTransferredRecord(nodeFields(node(4, "10.0.0.3"))));
        QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
        // Live messages during the download work on the transfer list.
        QVERIFY(f.model.updateNodeRecord(nodeFields(node(3, "10.0.0.2", NodeStatus::Paused))));
        f.model.removeNode(4);
        // applyUsage reports false while a transfer runs, so no usage lands on the visible rows.
        QVERIFY(!f.model.applyUsage(2, "1", "2"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.model.rowCount(), 2);
        // Node 1 still shows because the visible list is untouched before the commit.
        QCOMPARE(f.model.index(0, 0).data().toString(), QString("node1"));

        f.model.commitPendingInstances();
        QVERIFY(!f.model.isTransferRunning());
        QCOMPARE(f.model.rowCount(), 2);
        QCOMPARE(f.model.getInstance(3)->getStatus(), 2);
        QVERIFY(!f.model.hasInstance(1));
        QVERIFY(!f.model.hasInstance(4));
        QCOMPARE(f.hostIps(), QStringList({"10.0.0.2"}));
        QCOMPARE(f.childIds("10.0.0.2"), QList<int>({2, 3}));
        // Node 2 is idle and node 3 is paused, which gives {0, 1, 0, 1}.
        QCOMPARE(f.counts(), QList<int>({0, 1, 0, 1}));
    }

    void cutShortTransferLeavesNothing()
    {
        NodesFixture f;
        f.model.beginHostsTransfer();
        f.model.addTransferredRecord(nodeFields(node(1, "10.0.0.1")));
        // connectionLost ends the transfer and drops everything pending.
        f.model.connectionLost();
        QVERIFY(!f.model.isTransferRunning());
        QCOMPARE(f.model.pendingCount(), 0);
        // The next download starts from an empty list: no duplicate rows.
        f.model.beginHostsTransfer();
        f.model.addTransferredRecord(nodeFields(node(1, "10.0.0.1")));
        // The same id twice in one download keeps one row, with the status of the later record.
        f.model.addTransferredRecord(nodeFields(node(1, "10.0.0.1", NodeStatus::Paused)));
        f.model.commitPendingInstances();
        QCOMPARE(f.model.rowCount(), 1);
        QCOMPARE(f.model.getInstance(1)->getStatus(), 2);
    }

    void clearSignalsOnlyWithRows()
    {
        NodesFixture f;
        QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy treeRemoved(f.model.hostsModel(), &QAbstractItemModel::rowsRemoved);
        // Clearing an empty model must not emit rowsRemoved in either model.
        f.model.clear();
        QCOMPARE(removed.count() + treeRemoved.count(), 0);
        f.add(node(1, "10.0.0.1"));
        // connectionLost clears both models, with one removal signal each, and resets the counts
        // to zero.
        f.model.connectionLost();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(treeRemoved.count(), 1);
        QCOMPARE(f.counts(), QList<int>({0, 0, 0, 0}));
    }

    void usageTouchesOneRow()
    {
        NodesFixture f;
        f.add(node(1, "10.0.0.1"));
        f.add(node(2, "10.0.0.1"));
        f.add(node(3, "10.0.0.2"));
        QSignalSpy flat(&f.model, &QAbstractItemModel::dataChanged);
        QSignalSpy tree(f.model.hostsModel(), &QAbstractItemModel::dataChanged);
        // Node 2 is flat row 1. Its usage change emits a single dataChanged that covers
        // MemoryUsage to CpuUsage of that row only.
        QVERIFY(f.model.applyUsage(2, "50 50", "100 10 0 0"));
        QCOMPARE(flat.count(), 1);
        const auto args = flat.takeFirst();
        QCOMPARE(args.at(0).toModelIndex(), f.model.index(1, MemoryUsage));
        QCOMPARE(args.at(1).toModelIndex(), f.model.index(1, CpuUsage));
        QCOMPARE(tree.count(), 1); // the child only: it is not the host's first
        QCOMPARE(f.model.index(1, CpuUsage).data().toString(), QString("50 50"));
        // applyHostUsage returns how many instances it set, and an unknown address sets none.
        QCOMPARE(f.model.applyHostUsage("10.9.9.9", "7", "1"), 0);
    }

    // A datagram for a machine sets every instance of it: each instance's
    // whole row changes, in the host's order, then the host's row.
    void hostUsageSignalsEachRowThenTheHost()
    {
        NodesFixture f;
        f.add(node(1, "10.0.0.1"));
        f.add(node(2, "10.0.0.1"));
        f.add(node(3, "10.0.0.2"));
        hostsBaseModel *hosts = f.model.hostsModel();
        // One record of both models' notices, in the order they came.
        QStringList notices;
        // Builds one slot per model. Each slot logs a dataChanged as the model name, the parent
        // row and a slash for tree children, the row, and the column span.
        auto record = [&notices](const QString &model) {
            return [&notices, model](const QModelIndex &from, const QModelIndex &to) {
                const QString parent = from.parent().isValid()
                                           ? QString::number(from.parent().row()) + QLatin1Char('/')
                                           : QString();
                notices << QStringLiteral("%1 %2%3 %4-%5")
                               .arg(model, parent)
                               .arg(from.row())
                               .arg(from.column())
                               .arg(to.column());
            };
        };
        QObject::connect(&f.model, &QAbstractItemModel::dataChanged, record(QStringLiteral("flat")));
        QObject::connect(hosts, &QAbstractItemModel::dataChanged, record(QStringLiteral("tree")));
        QCOMPARE(f.model.applyHostUsage("10.0.0.1", "7", "1 1 1 1"), 2);
        // Count - 1 is the last column, so each expected notice spans the whole row.
        const QString last = QString::number(Count - 1);
        // For each instance the notices come as its flat row, its tree child row and then the host
        // row. One more host-row notice closes the update.
        QCOMPARE(notices, QStringList({"flat 0 0-" + last, "tree 0/0 0-" + last, "tree 0 0-" + last,
                                       "flat 1 0-" + last, "tree 0/1 0-" + last, "tree 0 0-" + last,
                                       "tree 0 0-" + last}));
        for (int id : {1, 2}) {
            QCOMPARE(f.model.getInstance(id)->getCpuUsage(), QByteArray("7"));
            QCOMPARE(f.model.getInstance(id)->getRamUsage(), QByteArray("1 1 1 1"));
        }
        // Node 3 is on another machine and keeps its own figures.
        QVERIFY(f.model.getInstance(3)->getCpuUsage() != "7");
        // The host row shows the CPU figure just applied.
        QCOMPARE(hosts->index(0, CpuUsage).data().toString(), QString("7"));
    }

    // 5,000 instances on 500 machines, one usage update per instance.
    void usageAtFarmScale()
    {
        instancesBaseModel model;
        HeaderColumnList list;
        // One header column per node column, so the proxy exposes all of them.
        for (int c = 0; c < Count; ++c)
            list << new HeaderColumn(nodeColumns::title(c), nodeColumns::key(c), 1, 50);
        instancesProxyModel proxy(nullptr, &list);
        proxy.setSourceModel(model.hostsModel());
        model.beginHostsTransfer();
        for (int i = 0; i < 5000; ++i) {
            // i % 500 / 250 gives 0 or 1 and i % 250 gives 0 to 249, so the 5000 nodes spread over
            // 500 distinct addresses, 10 per address. For example, i = 751 gives 10.1.1.1.
            NodeSpec spec = node(i + 1, "10.1." + QByteArray::number(i % 500 / 250) + "."
                                            + QByteArray::number(i % 250));
            spec.cpu = "10 20";
            spec.ram = "1000 500 100 0";
            model.addTransferredRecord(nodeFields(spec));
        }
        model.commitPendingInstances();
        QCOMPARE(model.hostsModel()->rowCount(), 500);
        // Sorted first, so the timed loop runs with an active sort on the proxy.
        proxy.sort(0);

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 5000; ++i)
            model.applyUsage(i + 1, "30 40", "1000 600 100 0");
        const qint64 spent = timer.elapsed();
        // Exactly one dataChanged per update and no reset or layout change means each update
        // touches only its own row.
        QCOMPARE(changed.count(), 5000);
        QCOMPARE(reset.count() + layout.count(), 0);
        for (const auto &args : changed) {
            const QModelIndex a = args.at(0).toModelIndex();
            const QModelIndex b = args.at(1).toModelIndex();
            QVERIFY(a.row() == b.row() && a.column() == MemoryUsage && b.column() == CpuUsage);
        }
        qInfo("5000 usage updates in %lld ms", spent);
        // The 3-second bound covers the whole loop of 5000 updates.
        QVERIFY2(spent < 3000, qPrintable(QString("%1 ms").arg(spent)));
        clearHeaderColumns(list);
    }

    void memoryPerInstance()
    {
        instancesBaseModel model;
        // Long field values make the record resemble a busy node, so short strings do not shrink
        // the measured size.
        NodeSpec spec = node(1, "192.168.100.200");
        spec.cpu = "12.5 13.5 14.5 15.5 16.5 17.5 18.5 19.5 12.5 13.5 14.5 15.5 16.5 17.5";
        spec.ram = "34359738368 17179869184 8589934592 1073741824";
        spec.drives = {{1000000000000ull, 500000000000ull}, {2000000000000ull, 1ull}};
        RClientLib::RNode record = nodeRecord(spec);
        record.setStatusDescription("Rendering frame 1001 of shot_042_comp_v012");
        record.setPlatformDescription("Linux 6.1.0-13-amd64 x86_64 Debian GNU/Linux 12");
        record.setPhysicalCoreType("AMD EPYC 7543 32-Core Processor");
        record.setHostMacAddresses("00:11:22:33:44:55 66:77:88:99:aa:bb");
        record.setCurrentCommandLine("render -s 1001 -e 1001 /projects/show/shot_042/comp.nk");
        record.setClientVersion(ROVANE_RELEASE);
        const int count = 2000;
        QList<QList<QByteArray>> payloads;
        // The payloads are built before the first heap reading, so their own memory does not count
        // toward the per-instance figure.
        for (int i = 0; i < count; ++i) {
            record.setNodeId(i + 1);
            record.setInstanceName("render-node-" + QByteArray::number(i));
            payloads << record.Marshall().split('\n');
        }
        // uordblks from glibc's mallinfo2 counts the bytes in allocated heap blocks. The
        // difference across the transfer and commit, divided by the 2000 instances, gives the
        // bytes each held instance costs.
        const size_t before = mallinfo2().uordblks;
        model.beginHostsTransfer();
        for (const auto &fields : payloads)
            model.addTransferredRecord(fields);
        model.commitPendingInstances();
        const size_t after = mallinfo2().uordblks;
        const double perInstance = double(after - before) / count;
        qInfo("%.0f bytes per held instance", perInstance);
        QVERIFY2(perInstance < 4096, qPrintable(QString::number(perInstance)));
    }

    // ---- proxy -------------------------------------------------------------

    void proxySort_data()
    {
        // Each row names a sort key, the nodes to add, and the node ids expected in ascending and
        // in descending order.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<NodeSpec>>("nodes");
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<QList<int>>("descending");
        auto spec = [](int id, const QByteArray &ip, const QByteArray &cpu, const QByteArray &ram) {
            NodeSpec s = node(id, ip);
            s.cpu = cpu;
            s.ram = ram;
            return s;
        };
        QTest::newRow("address")
            << "_builtin_ipaddress"
            << QList<NodeSpec>{spec(1, "192.168.0.1", "", ""), spec(2, "10.0.0.10", "", ""),
                               spec(3, "10.0.0.9", "", "")}
            << QList<int>{3, 2, 1} << QList<int>{1, 2, 3};
        QTest::newRow("memory")
            << "_builtin_memusage"
            << QList<NodeSpec>{spec(1, "10.0.0.1", "", "100 40 100 30"),
                               spec(2, "10.0.0.2", "", "100 50 100 0"),
                               spec(3, "10.0.0.3", "", "100 99 1")}
            << QList<int>{3, 2, 1} << QList<int>{1, 2, 3};
        // Farmhands send a fifth memory field; the first four still score.
        QTest::newRow("memory, five fields")
            << "_builtin_memusage"
            << QList<NodeSpec>{spec(1, "10.0.0.1", "", "100 40 100 30 20"),
                               spec(2, "10.0.0.2", "", "100 50 100 0 90"),
                               spec(3, "10.0.0.3", "", "100 99 1")}
            << QList<int>{3, 2, 1} << QList<int>{1, 2, 3};
        // A figure that is no finite number counts 0 and leaves an order.
        QTest::newRow("cpu, not finite")
            << "_builtin_cpuusage"
            << QList<NodeSpec>{spec(1, "10.0.0.1", "nan 50", ""), spec(2, "10.0.0.2", "inf", ""),
                               spec(3, "10.0.0.3", "20", ""), spec(4, "10.0.0.4", "-inf 4e38 4e38", "")}
            << QList<int>{2, 3, 1, 4} << QList<int>{4, 1, 3, 2};
        // The unparsable figure x sorts first when ascending.
        QTest::newRow("cpu")
            << "_builtin_cpuusage"
            << QList<NodeSpec>{spec(1, "10.0.0.1", "25", ""), spec(2, "10.0.0.2", "10 30", ""),
                               spec(3, "10.0.0.3", "x", "")}
            << QList<int>{3, 2, 1} << QList<int>{1, 2, 3};
        QTest::newRow("name") << "_builtin_instancename"
                              << QList<NodeSpec>{node(1, "10.0.0.1", NodeStatus::Idle, "b"),
                                                 node(2, "10.0.0.2", NodeStatus::Idle, "c"),
                                                 node(3, "10.0.0.3", NodeStatus::Idle, "a")}
                              << QList<int>{3, 1, 2} << QList<int>{2, 1, 3};
        // Equal values keep the model's order, in both directions.
        QTest::newRow("status")
            << "_builtin_status"
            << QList<NodeSpec>{node(1, "10.0.0.1", NodeStatus::Offline), node(2, "10.0.0.2", NodeStatus::Idle),
                               node(3, "10.0.0.3", NodeStatus::Paused), node(4, "10.0.0.4", NodeStatus::Idle)}
            << QList<int>{2, 4, 3, 1} << QList<int>{1, 3, 2, 4};
        // Builds a node on its own address with the given start time.
        auto started = [](int id, qint64 time) {
            NodeSpec s = node(id, "10.0.0." + QByteArray::number(id));
            s.startTime = time;
            return s;
        };
        // Nodes 2 and 4 share start time 0 and stay in the order 2 then 4 in both directions.
        QTest::newRow("elapsed")
            << "_builtin_elapsed"
            << QList<NodeSpec>{started(1, 3000), started(2, 0), started(3, 1000), started(4, 0)}
            << QList<int>{2, 4, 3, 1} << QList<int>{1, 3, 2, 4};
    }
    void proxySort()
    {
        QFETCH(QString, key);
        QFETCH(QList<NodeSpec>, nodes);
        NodesFixture f;
        for (const NodeSpec &spec : nodes)
            f.add(spec);
        // Column 1 carries the key under test, and column 2 has a key the proxy does not know.
        HeaderColumnList columns{new HeaderColumn("Name", "_builtin_instancename", 1, 50),
                                 new HeaderColumn("Sorted", key, 132, 50),
                                 new HeaderColumn("Unknown", "custom", 1, 50)};
        instancesProxyModel proxy(nullptr, &columns);
        QAbstractItemModelTester tester(&proxy,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The tester is attached before the source is set, so the source change itself is checked
        // too.
        proxy.setSourceModel(&f.model);
        QCOMPARE(proxy.columnCount(), 3);
        proxy.sort(1);
        QList<int> order;
        for (int r = 0; r < proxy.rowCount(); ++r)
            order << instancesBaseModel::instanceAt(proxy.mapToSource(proxy.index(r, 0)))
                         ->getNodeId();
        QTEST(order, "order");
        // Descending reverses the order, but not that of equal rows.
        proxy.sort(1, Qt::DescendingOrder);
        QList<int> descending;
        for (int r = 0; r < proxy.rowCount(); ++r)
            descending << instancesBaseModel::instanceAt(proxy.mapToSource(proxy.index(r, 0)))
                              ->getNodeId();
        QTEST(descending, "descending");
        // The unknown key shows nothing and its header aligns left.
        QVERIFY(!proxy.index(0, 2).data().isValid());
        QCOMPARE(proxy.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignLeft));
        clearHeaderColumns(columns);
    }

    void sortedByName()
    {
        NodesFixture f;
        f.add(node(1, "10.0.0.1", NodeStatus::Idle, "delta"));
        f.add(node(2, "10.0.0.1", NodeStatus::Idle, "alpha"));
        f.add(node(3, "10.0.0.2", NodeStatus::Idle, "charlie"));
        instancesSortedModel sorted;
        sorted.setSourceModel(&f.model);
        sorted.sort(0);
        QStringList names;
        for (int r = 0; r < sorted.rowCount(); ++r)
            names << sorted.index(r, 0).data().toString();
        QCOMPARE(names, QStringList({"alpha", "charlie", "delta"}));
    }

    void proxyFollowsUsageUnderItsOwnColumns()
    {
        NodesFixture f;
        NodeSpec a = node(1, "10.0.0.1");
        a.cpu = "10";
        NodeSpec b = node(2, "10.0.0.2");
        b.cpu = "20";
        // Ascending by CPU, node 1 at 10 sorts above node 2 at 20.
        f.add(a);
        f.add(b);
        HeaderColumnList columns{new HeaderColumn("Cpu", "_builtin_cpuusage", 1, 50)};
        instancesProxyModel proxy(nullptr, &columns);
        proxy.setSourceModel(&f.model);
        proxy.sort(0);
        QSignalSpy changed(&proxy, &QAbstractItemModel::dataChanged);
        // Raising node 1 to 90 should both repaint proxy column 0 and move node 1 below node 2.
        f.model.applyUsage(1, "90", "");
        // The view column showing the CPU key repaints...
        bool repainted = false;
        for (const auto &args : changed)
            repainted |= args.at(0).toModelIndex().column() == 0;
        QVERIFY(repainted);
        // ...and the order follows shortly after.
        QTRY_COMPARE(proxy.index(1, 0).data().toString(), QString("90"));
        clearHeaderColumns(columns);
    }

    void proxyFilters()
    {
        NodesFixture f;
        NodeSpec linux = node(2, "10.0.0.1");
        // Node 2 gets platform 2, and the others keep the default platform of node.
        linux.platform = 2;
        f.add(node(1, "10.0.0.1"));
        f.add(linux);
        f.add(node(3, "10.0.0.2", NodeStatus::Offline));
        poolsModel pools;
        RClientLib::RPool pool;
        pool.setName("farm");
        pools.addPool(pool);
        pools.addNode("farm", "node3", "10.0.0.2");
        HeaderColumnList columns{new HeaderColumn("Name", "_builtin_instancename", 1, 50)};
        instancesProxyModel proxy(nullptr, &columns);
        QAbstractItemModelTester tester(&proxy,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        proxy.setPoolsModel(&pools);
        // Filters apply to the hosts tree, so instances are counted under each host row.
        proxy.setSourceModel(f.model.hostsModel());
        // Walks every host row and lists the node ids shown beneath it.
        auto visible = [&] {
            QList<int> ids;
            for (int h = 0; h < proxy.rowCount(); ++h) {
                const QModelIndex hostRow = proxy.index(h, 0);
                for (int r = 0; r < proxy.rowCount(hostRow); ++r)
                    ids << instancesBaseModel::instanceAt(proxy.mapToSource(proxy.index(r, 0, hostRow)))
                               ->getNodeId();
            }
            return ids;
        };
        QCOMPARE(visible(), QList<int>({1, 2, 3}));
        // Platform filter 5 keeps nodes 1 and 3 and hides node 2, the one with platform 2.
        proxy.setPlatformFilter(5);
        QCOMPARE(visible(), QList<int>({1, 3}));
        proxy.setStatusFilter(0);
        // Status filter 0 hides every instance.
        QCOMPARE(visible(), QList<int>());
        QCOMPARE(proxy.rowCount(), 2); // host rows stay
        // A false second argument turns a filter off. Node 3 then shows again despite its status,
        // so the value passed with the flag no longer matters.
        proxy.setStatusFilter(-1, false);
        proxy.setPlatformFilter(7, false);
        // A node passes if it belongs to any listed pool, and the pool named nothing matches no
        // node.
        proxy.setPoolFilter({"nothing", "farm"});
        QCOMPARE(visible(), QList<int>({3}));
        proxy.setPoolFilter({}, false);
        // Excluding farm hides node 3 and brings back nodes 1 and 2.
        proxy.setExcludedPoolFilter({"farm"});
        QCOMPARE(visible(), QList<int>({1, 2}));
        clearHeaderColumns(columns);
    }

    // ---- alarms ------------------------------------------------------------

    void cpuAlarmTiming()
    {
        NodesFixture f;
        QDateTime now = QDateTime::currentDateTime();
        instanceAlarms *alarms = f.model.alarms();
        // The alarm clock reads the local now, so the test advances time by editing it instead of
        // waiting.
        alarms->setClock([&] { return now; });
        alarmSettings set;
        set.enableCpuAlarm = true;
        alarms->setSettings(set);
        NodeSpec spec = node(1, "10.0.0.1", NodeStatus::Working);
        // The figures 5 and 50 over two threads count as low CPU for a working node. The first
        // reading only starts the low-CPU timer.
        spec.cpu = "5 50";
        spec.threads = 2;
        f.add(spec);
        instance *n = f.model.getInstance(1);
        QVERIFY(!n->getAlarmState().getLowCpuStart().isNull());
        QVERIFY(!n->getAlarmState().cpuAlarm);
        // After 30 seconds of low readings the alarm is still down, and after 60 it is raised, so
        // the default threshold lies between those spans.
        now = now.addSecs(30);
        f.model.updateNodeRecord(nodeFields(spec));
        QVERIFY(!n->getAlarmState().cpuAlarm);
        now = now.addSecs(30);
        f.model.updateNodeRecord(nodeFields(spec));
        QVERIFY(n->getAlarmState().cpuAlarm);
        QVERIFY(alarms->raised(instanceAlarms::Cpu).contains(1));
        QCOMPARE(iconName(f.model.index(0, Alarm).data(Qt::DecorationRole)),
                 QString("instances/warning"));
        // A reading of 15 ends the low spell: the alarm clears, the start time resets and the
        // raised set empties.
        spec.cpu = "15 50";
        f.model.updateNodeRecord(nodeFields(spec));
        QVERIFY(!n->getAlarmState().cpuAlarm);
        QVERIFY(n->getAlarmState().getLowCpuStart().isNull());
        QVERIFY(alarms->raised(instanceAlarms::Cpu).isEmpty());
    }

    void cpuAlarmConditions_data()
    {
        // Each row gives the status, CPU text, thread count and affinity mask of one reading, and
        // whether that reading raises the CPU alarm.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cpu");
        QTest::addColumn<int>("threads");
        QTest::addColumn<quint64>("mask");
        QTest::addColumn<bool>("raised");
        QTest::newRow("low") << 4 << QByteArray("5 50") << 2 << quint64(0) << true;
        // Mask 2 stops the alarm that the same figures raise with mask 0.
        QTest::newRow("masked out") << 4 << QByteArray("5 50") << 2 << quint64(2) << false;
        QTest::newRow("too few values") << 4 << QByteArray("5") << 2 << quint64(0) << false;
        QTest::newRow("idle") << 1 << QByteArray("5 50") << 2 << quint64(0) << false;
        // The huge and the negative thread counts both come with a single value, and only the
        // negative one raises the alarm.
        QTest::newRow("huge thread count") << 4 << QByteArray("5") << 2000000000 << quint64(0)
                                           << false;
        QTest::newRow("negative thread count") << 4 << QByteArray("5") << -3 << quint64(0)
                                               << true;
    }
    void cpuAlarmConditions()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cpu);
        QFETCH(int, threads);
        QFETCH(quint64, mask);
        NodesFixture f;
        alarmSettings set;
        set.enableCpuAlarm = true;
        set.cpuAlarmThresold = 0; // raised at the first low reading
        f.model.alarms()->setSettings(set);
        NodeSpec spec = node(1, "10.0.0.1", status);
        spec.cpu = cpu;
        spec.threads = threads;
        spec.affinity = mask;
        QTEST(f.add(spec)->getAlarmState().cpuAlarm, "raised");
    }

    void ramAndDiskAlarms_data()
    {
        QTest::addColumn<QByteArray>("ram");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("swapOnly");
        QTest::addColumn<bool>("ramRaised");
        // 1000 950 0 0 means 950 of 1000 used, which is 95 %.
        QTest::newRow("95 percent") << QByteArray("1000 950 0 0") << NodeStatus::Idle << false << true;
        QTest::newRow("swap only enabled") << QByteArray("1000 950 0 0") << NodeStatus::Idle << true << true;
        QTest::newRow("three fields") << QByteArray("1000 950 0") << 1 << false << false;
        // Swap at 600 of 1000 is 60 % and raises the RAM alarm even though only 100 of 1000 RAM is
        // used.
        QTest::newRow("swap 60") << QByteArray("1000 100 1000 600") << 1 << false << true;
        // Offline nodes raise neither the RAM alarm nor the disk alarm.
        QTest::newRow("offline") << QByteArray("1000 950 0 0") << NodeStatus::Offline << false << false;
    }
    void ramAndDiskAlarms()
    {
        QFETCH(QByteArray, ram);
        QFETCH(int, status);
        QFETCH(bool, swapOnly);
        NodesFixture f;
        alarmSettings set;
        // Each row turns on only one of the RAM and swap switches.
        set.enableRamAlarm = !swapOnly;
        set.enableSwapAlarm = swapOnly;
        set.enableDiskAlarm = true;
        f.model.alarms()->setSettings(set);
        NodeSpec spec = node(1, "10.0.0.1", status);
        spec.ram = ram;
        // 95 % and 91 % used; a drive without size does not count.
        spec.drives = {{100, 5}, {100, 13}, {0, 0}};
        instance *n = f.add(spec);
        QTEST(n->getAlarmState().ramAlarm, "ramRaised");
        QCOMPARE(n->getAlarmState().diskAlarm, status != NodeStatus::Offline);
        // Drives {100, 5} and {100, 13} are 95 % and 87 % used. Their mean is 91, with the
        // zero-size drive skipped.
        QVERIFY(qAbs(n->getAverageDisksUsage() - 91.0) < 0.01);
    }

    void alarmsAcceptedAndForgotten()
    {
        NodesFixture f;
        instanceAlarms *alarms = f.model.alarms();
        alarmSettings set;
        set.enableRamAlarm = true;
        set.enableDiskAlarm = true;
        alarms->setSettings(set);
        QSignalSpy raisedSpy(alarms, &instanceAlarms::alarmRaised);
        QSignalSpy clearedSpy(alarms, &instanceAlarms::alarmCleared);
        NodeSpec spec = node(1, "10.0.0.1");
        spec.ram = "1000 950 0 0";
        // One drive with 1 free of 100 is 99 % used, so the RAM and disk alarms are both raised at
        // once.
        spec.drives = {{100, 1}};
        instance *n = f.add(spec);
        QCOMPARE(raisedSpy.count(), 2);
        QCOMPARE(clearedSpy.count(), 1); // CPU reported clear
        // Accepting moves the node from the raised set to the accepted one.
        n->acceptAlarm(instanceAlarms::Ram);
        QVERIFY(alarms->isAccepted(instanceAlarms::Ram, 1));
        QVERIFY(!alarms->raised(instanceAlarms::Ram).contains(1));
        // Accepted RAM, unaccepted disk: the warning wins.
        QCOMPARE(iconName(f.model.index(0, Alarm).data(Qt::DecorationRole)),
                 QString("instances/warning"));
        n->acceptAlarm(instanceAlarms::Disk);
        QCOMPARE(iconName(f.model.index(0, Alarm).data(Qt::DecorationRole)),
                 QString("instances/warningaccepted"));
        // The acceptance holds while the condition does.
        f.model.updateNodeRecord(nodeFields(spec));
        QVERIFY(n->getAlarmState().ramAccepted);
        // A removed node leaves every set.
        QSignalSpy dropped(alarms, &instanceAlarms::acceptedDropped);
        // Node 2 raises nothing. Node 3 copies node 1's readings, so it is raised but never
        // accepted.
        f.add(node(2, "10.0.0.2"));
        NodeSpec other = spec;
        other.id = 3;
        f.add(other);
        QVERIFY(alarms->raised(instanceAlarms::Ram).contains(3));
        f.model.removeInstanceById(1);
        f.model.removeInstanceById(3);
        // The two removals bring two acceptedDropped signals.
        QCOMPARE(dropped.count(), 2);
        for (int k = 0; k < instanceAlarms::KindCount; ++k) {
            QVERIFY(alarms->raised(instanceAlarms::Kind(k)).isEmpty());
            QVERIFY(alarms->accepted(instanceAlarms::Kind(k)).isEmpty());
        }
    }

    void acceptedAlarmsSurviveADisconnection()
    {
        NodesFixture f;
        instanceAlarms *alarms = f.model.alarms();
        alarmSettings set;
        set.enableRamAlarm = true;
        alarms->setSettings(set);
        // Loaded from the alarms file at start-up.
        alarms->setAccepted(instanceAlarms::Ram, {1});
        NodeSpec spec = node(1, "10.0.0.1");
        spec.ram = "1000 950 0 0";
        NodeSpec other = node(2, "10.0.0.1");
        other.ram = spec.ram;
        // Node 1 is accepted the moment it arrives, so only node 2 appears raised.
        QVERIFY(f.add(spec)->getAlarmState().ramAccepted);
        f.add(other);
        QCOMPARE(alarms->raised(instanceAlarms::Ram), QSet<int>({2}));
        // A lost connection empties the raised set but keeps the accepted list.
        f.model.connectionLost();
        QVERIFY(alarms->raised(instanceAlarms::Ram).isEmpty());
        QCOMPARE(alarms->accepted(instanceAlarms::Ram), QSet<int>({1}));
    }

    // ---- realtime log ------------------------------------------------------

    void realtimeLogWindow()
    {
        NodesFixture f;
        NodeSpec spec = node(1, "10.0.0.1");
        instance *n = f.add(spec);
        // A line for a known node without a view returns true and is dropped, while an unknown id
        // returns false.
        QVERIFY(f.model.appendRealtimeLog(1, "dropped"));
        QVERIFY(!n->realtimeLogView());
        QVERIFY(!f.model.appendRealtimeLog(5, "nobody"));
        // The request takes effect once a record reports the realtime log enabled.
        n->requestRealtimeLogView();
        RClientLib::RNode record = nodeRecord(spec);
        record.setRealtimeLogEnabled(true);
        f.model.updateNodeRecord(record.Marshall().split('\n'));
        QVERIFY(n->isRealtimeLogVisible());
        QVERIFY(n->getRealtimeLogEnabled());
        rtlogView *view = n->realtimeLogView();
        QCOMPARE(view->headerTitle(), QString("Realtime log streaming from instance node1 (10.0.0.1)"));
        f.model.appendRealtimeLog(1, "one ");
        f.model.appendRealtimeLog(1, "line\n");
        // The user's cursor in the middle does not move where text goes.
        auto *edit = view->findChild<QTextEdit *>("logContent");
        // The cursor is placed at position 2, inside the text, to check that appends still go to
        // the end.
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(2);
        edit->setTextCursor(cursor);
        f.model.appendRealtimeLog(1, "two");
        QCOMPARE(view->text(), QString("one line\ntwo"));
        // Text sent while the view is hidden still reaches it, and reopening gives back the same
        // view.
        view->hide();
        f.model.appendRealtimeLog(1, "!");
        n->openRealtimeLogView();
        QCOMPARE(n->realtimeLogView(), view);
        QCOMPARE(view->text(), QString("one line\ntwo!"));
        // A stream kept once: no undo history holds it again.
        QVERIFY(!edit->document()->isUndoAvailable());
        // The clearLog button empties the text, so later lines start afresh.
        QTest::mouseClick(view->findChild<QPushButton *>("clearLog"), Qt::LeftButton);
        f.model.appendRealtimeLog(1, "next");
        QCOMPARE(view->text(), QString("next"));
        // deallocLogView releases the view, after which the node reports none.
        n->deallocLogView();
        QVERIFY(!n->realtimeLogView());
    }
};

ROVANE_TEST_MAIN(TestNodes)
#include "tst_nodes.moc"
