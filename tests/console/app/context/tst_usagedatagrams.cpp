/*
 * Tests the listener for usage datagrams: its static parser, which turns raw bytes into CPU and
 * memory texts, the hand-off of those texts by sender address into the instances model, its
 * warnings under a flood, how its socket follows the on and off switch, and the instance directory
 * over the node models. A datagram is a tag line, four filler lines, a CPU line and a memory line.
 * The parse rows show that blank lines are skipped, only the first 512 bytes are read, and the
 * figures pass on as text. The live tests use real UDP sockets bound to loopback addresses, and a
 * final marker datagram from another address tells when the earlier ones were handled.
 */
#include "tst_context.h"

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

// Builds seven lines: the tag, four fillers, then the CPU line as the sixth and the memory line as
// the seventh. The tag can be replaced to test refusals.
QByteArray datagram(const QByteArray &cpu, const QByteArray &ram, const QByteArray &tag = "ROVANE_BROADCAST")
{
    // Every line ends with a newline, the memory line included, so sizes computed from this text
    // count the final newline.
    return tag + "\nnode\n1\n2\n3\n" + cpu + '\n' + ram + '\n';
}

QString figures(const RClientLib::RNode *node)
{
    // Joins both figures of a node with " / ", so one compare checks both, for example "40 60 /
    // 1000 500 100 10".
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
    QTest::newRow("five memory fields, as farmhands send")
        << datagram("40 60 50", "16384 8192 8192 0 4096") << true << QStringLiteral("40 60 50")
        << QStringLiteral("16384 8192 8192 0 4096");
    // Empty lines are not counted. The tag is the first non-empty line, a to d are the fillers,
    // "50" and "10 5 0 0" are the sixth and seventh, and the "extra" line after them is ignored.
    QTest::newRow("blank lines between") << QByteArray("\nROVANE_BROADCAST\n\na\nb\n\nc\nd\n50\n\n10 5 0 0\nextra\n")
                                         << true << QStringLiteral("50") << QStringLiteral("10 5 0 0");
    // With no seventh line there is no memory figure, and the datagram is refused.
    QTest::newRow("six lines") << QByteArray("ROVANE_BROADCAST\na\nb\nc\nd\n50\n") << false
                               << QString() << QString();
    // The tag must match exactly: letter case and a trailing space both cause a refusal.
    QTest::newRow("lower-case tag") << datagram("50", "10 5 0 0", "rovane_broadcast") << false
                                    << QString() << QString();
    QTest::newRow("tag with a space") << datagram("50", "10 5 0 0", "ROVANE_BROADCAST ") << false
                                      << QString() << QString();

    // Longer than 512 bytes: the first 512 are read.
    const QByteArray sound = datagram("50", "10 5 0 0");
    // sound is 40 bytes here: a 17-byte tag line, 11 bytes of fillers, 3 for the CPU line and 9
    // for the memory line. Padding brings the total to exactly 512.
    QTest::newRow("512 bytes") << sound + QByteArray(512 - sound.size(), 'x') << true
                               << QStringLiteral("50") << QStringLiteral("10 5 0 0");
    // One byte past the limit is simply not read; the padding is after the memory line, so the
    // result is the same.
    QTest::newRow("513 bytes") << sound + QByteArray(513 - sound.size(), 'x') << true
                               << QStringLiteral("50") << QStringLiteral("10 5 0 0");
    // The CPU line ends at byte 31, leaving 481 of the first 512 bytes to the memory line. That is
    // "10 5 0 0" plus 473 sevens, which equals 513 - sound.size().
    QTest::newRow("memory line cut at byte 512")
        << datagram("50", "10 5 0 0" + QByteArray(600, '7')) << true << QStringLiteral("50")
        << QString(QStringLiteral("10 5 0 0") + QString(512 - sound.size() + 1, QLatin1Char('7')));
    // A 520-byte CPU line pushes the memory line past byte 512, so only six lines are read and the
    // datagram is refused.
    QTest::newRow("memory line past byte 512")
        << datagram(QByteArray(520, '1'), "10 5 0 0") << false << QString() << QString();

    // The texts are stored as received, neither parsed nor range-checked.
    QTest::newRow("cpu not a number") << datagram("fast", "10 5 0 0") << true
                                      << QStringLiteral("fast") << QStringLiteral("10 5 0 0");
    QTest::newRow("cpu above 100") << datagram("50 101", "10 5 0 0") << true
                                   << QStringLiteral("50 101") << QStringLiteral("10 5 0 0");
    QTest::newRow("cpu not finite") << datagram("nan -inf", "10 5 0 0") << true
                                    << QStringLiteral("nan -inf") << QStringLiteral("10 5 0 0");
    QTest::newRow("memory three fields") << datagram("50", "10 5 0") << true
                                         << QStringLiteral("50") << QStringLiteral("10 5 0");
    QTest::newRow("memory used above total") << datagram("50", "10 11 1 2") << true
                                             << QStringLiteral("50") << QStringLiteral("10 11 1 2");
    QTest::newRow("memory beyond 64 bits") << datagram("50", "99999999999999999999 -5 0 0") << true
                                           << QStringLiteral("50")
                                           << QStringLiteral("99999999999999999999 -5 0 0");
    // The texts are decoded as UTF-8. Here the two bad bytes give two replacement characters, and
    // the lone lead byte gives one.
    QTest::newRow("texts not UTF-8") << datagram("\xff\xfe", "\xc3") << true
                                     << QString(2, QChar::ReplacementCharacter)
                                     << QString(QChar::ReplacementCharacter);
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
    QTest::addColumn<bool>("dropped");   // not a usage datagram: a warning says so

    const QByteArray valid = datagram("40 60", "1000 500 100 10");
    const QString untouched = QStringLiteral("1 / 1 1 0 0");
    QTest::newRow("valid") << QStringLiteral("127.0.0.2") << valid
                           << QStringLiteral("40 60 / 1000 500 100 10") << untouched << false;
    QTest::newRow("six lines") << QStringLiteral("127.0.0.2")
                               << QByteArray("ROVANE_BROADCAST\na\nb\nc\nd\n50\n") << untouched << untouched << true;
    QTest::newRow("wrong first line") << QStringLiteral("127.0.0.2")
                                      << datagram("40 60", "1000 500 100 10", "ROVANE_BROADCAST_")
                                      << untouched << untouched << true;
    QTest::newRow("five memory fields") << QStringLiteral("127.0.0.2")
                                        << datagram("40 60", "1000 500 100 10 250")
                                        << QStringLiteral("40 60 / 1000 500 100 10 250") << untouched << false;
    // The 600 padding bytes follow the memory line, so the cut at 512 bytes leaves the figures
    // whole.
    QTest::newRow("longer than 512 bytes") << QStringLiteral("127.0.0.2") << valid + QByteArray(600, 'x')
                                           << QStringLiteral("40 60 / 1000 500 100 10") << untouched << false;
    QTest::newRow("figures out of range") << QStringLiteral("127.0.0.2") << datagram("250 x", "5 9 -1")
                                          << QStringLiteral("250 x / 5 9 -1") << untouched << false;
    // A valid datagram from an address with no instances changes nothing and is not treated as
    // dropped, so no warning is expected.
    QTest::newRow("wrong sender") << QStringLiteral("127.0.0.4") << valid << untouched << untouched << false;
    QTest::newRow("other host") << QStringLiteral("127.0.0.3") << valid << untouched
                                << QStringLiteral("40 60 / 1000 500 100 10") << false;
}

void TestContext::datagramsUpdateInstances()
{
    QFETCH(QString, sender);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, first);
    QFETCH(QString, other);
    QFETCH(bool, dropped);

    // The console's instances model: two instances on 127.0.0.2, one on
    // 127.0.0.3.
    instancesBaseModel nodes;
    for (int id : {1, 2, 3}) {
        auto *node = new instance(id);
        node->setHostIP(id == 3 ? "127.0.0.3" : "127.0.0.2");
        node->setCpuUsage("1");
        node->setRamUsage("1 1 0 0");
        nodes.addInstance(node);
    }
    UsageDatagramListener listener;
    listener.setBindAddress(QHostAddress::LocalHost);
    // Port 0 lets the system pick a free port, which is read back through boundPort().
    listener.setListening(true, 0);
    QVERIFY(listener.isListening());
    // Forwards each report to the model as UTF-8 bytes. Because this lambda is connected before
    // the spy, it runs first, so the model is already updated when the spy records the marker.
    QObject::connect(&listener, &UsageDatagramListener::usageReceived,
                     [&nodes](const QString &ip, const QString &cpu, const QString &ram) {
                         nodes.applyHostUsage(ip, cpu.toUtf8(), ram.toUtf8());
                     });
    QSignalSpy received(&listener, &UsageDatagramListener::usageReceived);
    QSignalSpy rows(&nodes, &QAbstractItemModel::dataChanged);
    QSignalSpy hostRows(nodes.hostsModel(), &QAbstractItemModel::dataChanged);

    // The address may appear with or without quotes. The test fails if the expected warning never
    // arrives or if any other warning is printed.
    if (dropped)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^usage datagram of \\d+ bytes from \"?%1\"? dropped")
                                                    .arg(sender)));
    QUdpSocket out;
    // Binding the sender to the row's loopback address makes that address the datagram's source,
    // which is what the listener passes on as the IP.
    QVERIFY(out.bind(QHostAddress(sender), 0));
    // A full-size return confirms the whole datagram went out, including the rows longer than 512
    // bytes.
    QCOMPARE(out.writeDatagram(bytes, QHostAddress::LocalHost, listener.boundPort()), qint64(bytes.size()));
    // A marker from another address, sent after it, tells when the datagram
    // has been dealt with.
    QUdpSocket marker;
    QVERIFY(marker.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0));
    marker.writeDatagram(datagram("0", "0 0 0 0"), QHostAddress::LocalHost, listener.boundPort());
    // A valid test datagram also emits usageReceived, so the wait is for a signal from the
    // marker's own address.
    QTRY_VERIFY(!received.isEmpty() && received.last().at(0).toString() == QLatin1String("127.0.0.9"));

    QCOMPARE(figures(nodes.getInstance(1)), first);
    QCOMPARE(figures(nodes.getInstance(2)), first);
    QCOMPARE(figures(nodes.getInstance(3)), other);
    // Only the sending host's rows change: its instances' rows, in order.
    QList<int> changed;
    // Collects the top-left row of every dataChanged emitted by the instances model.
    for (const QList<QVariant> &signal : qAsConst(rows))
        changed << signal.at(0).toModelIndex().row();
    const QString untouched = QStringLiteral("1 / 1 1 0 0");
    if (first != untouched)
        QCOMPARE(changed, QList<int>({0, 1}));
    else if (other != untouched)
        QCOMPARE(changed, QList<int>({2}));
    else
        QVERIFY(changed.isEmpty() && hostRows.isEmpty());
}

namespace {
// A message handler is a plain function without captures, so the caught texts live at namespace
// scope and are cleared before each use.
QStringList caughtWarnings;
void catchWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Only warnings are kept; other message types are swallowed while the handler is installed.
    if (type == QtWarningMsg)
        caughtWarnings << message;
}
} // namespace

// Anyone on the network can send to the port: a flood of stray datagrams
// leaves one warning, not one each.
void TestContext::floodOfStrayDatagramsWarnsOnce()
{
    constexpr int Flood = 200;
    UsageDatagramListener listener;
    listener.setBindAddress(QHostAddress::LocalHost);
    listener.setListening(true, 0);
    QVERIFY(listener.isListening());
    QSignalSpy received(&listener, &UsageDatagramListener::usageReceived);

    caughtWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(catchWarning);
    QUdpSocket out;
    for (int i = 0; i < Flood; ++i)
        out.writeDatagram(QByteArray("not usage"), QHostAddress::LocalHost, listener.boundPort());
    // One valid datagram after the flood serves as the marker; once it arrives, the stray ones
    // before it have been handled.
    out.writeDatagram(datagram("0", "0 0 0 0"), QHostAddress::LocalHost, listener.boundPort());
    // The result is only stored here and checked after the handler is restored.
    const bool markerSeen = QTest::qWaitFor([&] { return !received.isEmpty(); });
    qInstallMessageHandler(previous);

    QVERIFY(markerSeen);
    // Two hundred stray datagrams must give exactly one warning.
    QCOMPARE(caughtWarnings.size(), 1);
    QVERIFY2(caughtWarnings.first().contains(QLatin1String("dropped: not a usage datagram")),
             qPrintable(caughtWarnings.first()));
}

void TestContext::listenerFollowsTheSwitch()
{
    UsageDatagramListener listener;
    listener.setBindAddress(QHostAddress::LocalHost);
    listener.setListening(true, 0);
    // The system picked a free port, which must be non-zero while listening.
    const quint16 port = listener.boundPort();
    QVERIFY(port != 0);
    // Asking again keeps the socket that is open.
    listener.setListening(true, 0);
    QCOMPARE(listener.boundPort(), port);

    // Closed, the port is free again: the socket is gone, not just idle.
    listener.setListening(false, port);
    QVERIFY(!listener.isListening());
    QCOMPARE(listener.boundPort(), quint16(0));
    QUdpSocket taker;
    // An exclusive bind on the old port succeeds only if nothing still holds it.
    QVERIFY(taker.bind(QHostAddress::LocalHost, port, QAbstractSocket::DontShareAddress));
    taker.close();

    // Another program holding the port exclusively: nothing opens, and
    // the link's category says why.
    QUdpSocket holder;
    // The holder takes a free port exclusively, so the listener below cannot bind it.
    QVERIFY(holder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    UsageDatagramListener blocked;
    blocked.setBindAddress(QHostAddress::LocalHost);
    // The warning is expected before the call because setListening prints it while failing to
    // bind.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^usage datagrams: port %1 not bound")
                                                .arg(holder.localPort())));
    blocked.setListening(true, holder.localPort());
    QVERIFY(!blocked.isListening());
}

void TestContext::instanceDirectoryOverTheNodeModels()
{
    // The console's directory over the real instances and hosts models.
    instancesBaseModel model;
    for (int id : {1, 2, 3}) {
        auto *node = new instance(id);
        node->setHostIP(id == 3 ? "127.0.0.3" : "127.0.0.2");
        // Names node1 to node3 follow the ids, so name and id lookups can be checked against each
        // other.
        node->setInstanceName("node" + QByteArray::number(id));
        model.addInstance(node);
    }
    InstanceModelDirectory directory(&model);
    QCOMPARE(directory.instances().size(), 3);
    QCOMPARE(directory.instanceByName(QStringLiteral("node2")), model.getInstance(2));
    // An id with no instance gives a null pointer.
    QCOMPARE(directory.instanceById(4), nullptr);

    // A host row stands for its first instance, an instance row for itself.
    hostsBaseModel *hosts = model.hostsModel();
    // The hosts model is reached through the instances model, and its host is looked up by IP
    // text.
    const host *pair = hosts->getHost(QStringLiteral("127.0.0.2"));
    QVERIFY(pair);
    int hostRow = -1;
    // The host's row is found by scanning, so the test does not depend on the hosts model's row
    // order.
    for (int row = 0; row < hosts->rowCount(); ++row)
        if (hostsBaseModel::hostAt(hosts->index(row, 0)) == pair)
            hostRow = row;
    QVERIFY(hostRow >= 0);
    // A host row resolves to the node id of the first instance listed under that host.
    QCOMPARE(directory.nodeIdAt(hosts->index(hostRow, 0)), pair->instances().first()->getNodeId());
    // Row 2 of the instances model holds the third instance added, whose node id is 3.
    QCOMPARE(directory.nodeIdAt(model.index(2, 0)), 3);
    // An invalid index resolves to -1.
    QCOMPARE(directory.nodeIdAt(QModelIndex()), -1);
}
