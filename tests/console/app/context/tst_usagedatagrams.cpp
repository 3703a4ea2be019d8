#include "tst_context.h"

#include "FakeInstances.h"
#include "InstanceModelDirectory.h"
#include "UsageDatagramListener.h"

#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <rclientlib/RNode.h>

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {

QByteArray datagram(const QByteArray &cpu, const QByteArray &ram, const QByteArray &tag = "ROVANE_BROADCAST")
{
    return tag + "\nnode\n1\n2\n3\n" + cpu + '\n' + ram + '\n';
}

QString figures(const RClientLib::RNode *node)
{
    return QString::fromUtf8(node->getCpuUsage() + " / " + node->getRamUsage());
}

} // namespace

void TestContext::datagramParsing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("cpu");
    QTest::addColumn<QString>("ram");

    QTest::newRow("valid") << datagram("12.5 80 0", "1000 950 200 0") << true
                           << QStringLiteral("12.5 80 0") << QStringLiteral("1000 950 200 0");
    QTest::newRow("blank lines between") << QByteArray("\nROVANE_BROADCAST\n\na\nb\n\nc\nd\n50\n\n10 5 0 0\nextra\n")
                                         << true << QStringLiteral("50") << QStringLiteral("10 5 0 0");
    QTest::newRow("six lines") << QByteArray("ROVANE_BROADCAST\na\nb\nc\nd\n50\n") << false
                               << QString() << QString();
    QTest::newRow("lower-case tag") << datagram("50", "10 5 0 0", "rovane_broadcast") << false
                                    << QString() << QString();
    QTest::newRow("tag with a space") << datagram("50", "10 5 0 0", "ROVANE_BROADCAST ") << false
                                      << QString() << QString();
    QTest::newRow("513 bytes") << datagram("50", "10 5 0 0") + QByteArray(513 - datagram("50", "10 5 0 0").size(), 'x')
                               << false << QString() << QString();
    QTest::newRow("512 bytes") << datagram("50", "10 5 0 0") + QByteArray(512 - datagram("50", "10 5 0 0").size(), 'x')
                               << true << QStringLiteral("50") << QStringLiteral("10 5 0 0");
    QTest::newRow("cpu not a number") << datagram("fast", "10 5 0 0") << false << QString() << QString();
    QTest::newRow("cpu above 100") << datagram("50 101", "10 5 0 0") << false << QString() << QString();
    QTest::newRow("cpu negative") << datagram("-1", "10 5 0 0") << false << QString() << QString();
    QTest::newRow("cpu not finite") << datagram("nan", "10 5 0 0") << false << QString() << QString();
    QTest::newRow("ram three fields") << datagram("50", "10 5 0") << false << QString() << QString();
    QTest::newRow("ram used above total") << datagram("50", "10 11 0 0") << false << QString() << QString();
    QTest::newRow("swap used above total") << datagram("50", "10 5 1 2") << false << QString() << QString();
    QTest::newRow("ram negative") << datagram("50", "10 -5 0 0") << false << QString() << QString();
    QTest::newRow("ram overflows") << datagram("50", "99999999999999999999 5 0 0") << false << QString() << QString();
}

void TestContext::datagramParsing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    QFETCH(QString, cpu);
    QFETCH(QString, ram);
    // A refused datagram leaves the outputs alone.
    QString gotCpu = QStringLiteral("before");
    QString gotRam = QStringLiteral("before");
    QCOMPARE(UsageDatagramListener::parse(bytes, gotCpu, gotRam), accepted);
    QCOMPARE(gotCpu, accepted ? cpu : QStringLiteral("before"));
    QCOMPARE(gotRam, accepted ? ram : QStringLiteral("before"));
}

void TestContext::datagramsUpdateInstances_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("first");  // the figures of both 127.0.0.2 instances
    QTest::addColumn<QString>("other");  // the figure of the 127.0.0.3 instance

    const QByteArray valid = datagram("40 60", "1000 500 100 10");
    const QString untouched = QStringLiteral("1 / 1 1 0 0");
    QTest::newRow("valid") << QStringLiteral("127.0.0.2") << valid
                           << QStringLiteral("40 60 / 1000 500 100 10") << untouched;
    QTest::newRow("six lines") << QStringLiteral("127.0.0.2")
                               << QByteArray("ROVANE_BROADCAST\na\nb\nc\nd\n50\n") << untouched << untouched;
    QTest::newRow("wrong first line") << QStringLiteral("127.0.0.2")
                                      << datagram("40 60", "1000 500 100 10", "ROVANE_BROADCAST_")
                                      << untouched << untouched;
    QTest::newRow("oversized") << QStringLiteral("127.0.0.2") << valid + QByteArray(600, 'x')
                               << untouched << untouched;
    QTest::newRow("wrong sender") << QStringLiteral("127.0.0.4") << valid << untouched << untouched;
    QTest::newRow("other host") << QStringLiteral("127.0.0.3") << valid << untouched
                                << QStringLiteral("40 60 / 1000 500 100 10");
}

void TestContext::datagramsUpdateInstances()
{
    QFETCH(QString, sender);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, first);
    QFETCH(QString, other);

    FakeInstances nodes;
    for (RClientLib::RNode *node : {nodes.add(1, QStringLiteral("a"), QStringLiteral("127.0.0.2")),
                                   nodes.add(2, QStringLiteral("b"), QStringLiteral("127.0.0.2")),
                                   nodes.add(3, QStringLiteral("c"), QStringLiteral("127.0.0.3"))}) {
        node->setCpuUsage("1");
        node->setRamUsage("1 1 0 0");
    }
    UsageDatagramListener listener;
    listener.setBindAddress(QHostAddress::LocalHost);
    listener.setListening(true, 0);
    QVERIFY(listener.isListening());
    QObject::connect(&listener, &UsageDatagramListener::usageReceived,
                     [&nodes](const QString &ip, const QString &cpu, const QString &ram) {
                         nodes.applyUsage(ip, cpu, ram);
                     });
    QSignalSpy received(&listener, &UsageDatagramListener::usageReceived);

    QUdpSocket out;
    QVERIFY(out.bind(QHostAddress(sender), 0));
    QCOMPARE(out.writeDatagram(bytes, QHostAddress::LocalHost, listener.boundPort()), qint64(bytes.size()));
    // A marker from another address, sent after it, tells when the datagram
    // has been dealt with.
    QUdpSocket marker;
    QVERIFY(marker.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0));
    marker.writeDatagram(datagram("0", "0 0 0 0"), QHostAddress::LocalHost, listener.boundPort());
    QTRY_VERIFY(!received.isEmpty() && received.last().at(0).toString() == QLatin1String("127.0.0.9"));

    QList<RClientLib::RNode *> all = nodes.instances();
    QCOMPARE(figures(all[0]), first);
    QCOMPARE(figures(all[1]), first);
    QCOMPARE(figures(all[2]), other);
    if (first != QLatin1String("1 / 1 1 0 0")) {
        QCOMPARE(nodes.changedInstances, QList<int>({1, 2}));
        QCOMPARE(nodes.changedHosts, QStringList{sender});
    } else if (other == QLatin1String("1 / 1 1 0 0")) {
        QVERIFY(nodes.changedInstances.isEmpty());
        QVERIFY(nodes.changedHosts.isEmpty());
    }
}

void TestContext::listenerFollowsTheSwitch()
{
    UsageDatagramListener listener;
    listener.setBindAddress(QHostAddress::LocalHost);
    listener.setListening(true, 0);
    const quint16 port = listener.boundPort();
    QVERIFY(port != 0);
    // Asking again keeps the socket that is open.
    listener.setListening(true, 0);
    QCOMPARE(listener.boundPort(), port);

    QSignalSpy received(&listener, &UsageDatagramListener::usageReceived);
    listener.setListening(false, port);
    QVERIFY(!listener.isListening());
    QUdpSocket out;
    out.writeDatagram(datagram("5", "1 1 0 0"), QHostAddress::LocalHost, port);
    QTest::qWait(100);
    QVERIFY(received.isEmpty());

    // Another program holding the port exclusively: nothing opens, silently.
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    UsageDatagramListener blocked;
    blocked.setBindAddress(QHostAddress::LocalHost);
    blocked.setListening(true, holder.localPort());
    QVERIFY(!blocked.isListening());
}

void TestContext::usageReachesTheNodeModels()
{
    // The console's directory over the real instances and hosts models.
    instancesBaseModel model;
    for (int id : {1, 2, 3}) {
        auto *node = new instance(id);
        node->setHostIP(id == 3 ? "127.0.0.3" : "127.0.0.2");
        node->setInstanceName("node" + QByteArray::number(id));
        model.addInstance(node);
    }
    InstanceModelDirectory directory(&model);
    QCOMPARE(directory.instances().size(), 3);
    QCOMPARE(directory.instanceByName(QStringLiteral("node2")), model.getInstance(2));
    QCOMPARE(directory.instanceById(4), nullptr);

    QSignalSpy instanceRows(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy hostRows(model.hostsModel(), &QAbstractItemModel::dataChanged);
    directory.applyUsage(QStringLiteral("127.0.0.2"), QStringLiteral("10 20"),
                         QStringLiteral("8 4 2 1"));
    QCOMPARE(figures(model.getInstance(1)), QStringLiteral("10 20 / 8 4 2 1"));
    QCOMPARE(figures(model.getInstance(2)), QStringLiteral("10 20 / 8 4 2 1"));
    QCOMPARE(figures(model.getInstance(3)), QStringLiteral(" / "));
    QVERIFY(instanceRows.count() >= 2);
    QVERIFY(!hostRows.isEmpty());
    instanceRows.clear();
    directory.applyUsage(QStringLiteral("127.0.0.9"), QStringLiteral("1"), QStringLiteral("1 1 0 0"));
    QVERIFY(instanceRows.isEmpty());

    // A host row stands for its first instance, an instance row for itself.
    hostsBaseModel *hosts = model.hostsModel();
    const host *pair = hosts->getHost(QStringLiteral("127.0.0.2"));
    QVERIFY(pair);
    int hostRow = -1;
    for (int row = 0; row < hosts->rowCount(); ++row)
        if (hostsBaseModel::hostAt(hosts->index(row, 0)) == pair)
            hostRow = row;
    QVERIFY(hostRow >= 0);
    QCOMPARE(directory.nodeIdAt(hosts->index(hostRow, 0)), pair->instances().first()->getNodeId());
    QCOMPARE(directory.nodeIdAt(model.index(2, 0)), 3);
    QCOMPARE(directory.nodeIdAt(QModelIndex()), -1);
}
