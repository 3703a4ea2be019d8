#include <SimFarmhandServer.h>

#include <nodecontrol/NodeMessageCodes.h>
#include <nodecontrol/hostSocket.h>
#include <nodecontrol/nodeSettingsActions.h>
#include <nodecontrol/nodeSettingsRecord.h>

#include <QHostAddress>
#include <QtTest>

#include <memory>

namespace NC = NodeMessageCode;
using Field = nodeSettingsRecord::Field;

namespace {

// A simulated farmhand listening on one address, keeping every message it receives as a (code,
// payload) pair in arrival order.
struct ActionsFarmhand
{
    std::unique_ptr<SimFarmhandServer> server;
    // Filled by the connection below, so tests can compare exactly what a host was sent.
    QList<QPair<int, QByteArray>> frames;

    ActionsFarmhand(const QString &address, quint16 port)
    {
        SimFarmhandOptions options;
        options.address = QHostAddress(address);
        options.port = port;
        // The host name is the address itself, so each farmhand reports the address it listens on.
        options.hostName = address;
        server.reset(new SimFarmhandServer(options));
        QObject::connect(server.get(), &SimFarmhandServer::messageReceived,
                         [this](int, int code, const QByteArray &payload) { frames.append({code, payload}); });
        QString error;
        // Failing to listen aborts the whole test run, since no later check could mean anything
        // without the server.
        if (!server->listen(&error))
            qFatal("cannot listen: %s", qPrintable(error));
    }
};

// Builds a marshalled record with the given priority, the password flag off and both password
// fields filled, so tests can check that those values never survive.
QByteArray recordWithPasswords(const QString &priority)
{
    nodeSettingsRecord record;
    record.setValue(Field::nodePriority, priority);
    record.setFlag(Field::enablePassword, false);
    record.setValue(Field::managementPassword, QStringLiteral("secret"));
    record.setValue(Field::password, QStringLiteral("hunter2"));
    return record.Marshall();
}

} // namespace

class NodeSettingsActionsTest : public QObject
{
    Q_OBJECT
private slots:
    void passwordsNeverReachClipboardsOrPresets()
    {
        // With a copy from platform 7, the test expects the Windows clipboard to stay empty and
        // clipboard 2 to hold the record.
        nodeSettingsActions actions(9785);
        actions.copyReceived(7, recordWithPasswords("5"));
        QVERIFY(actions.clipboard(nodeSettingsActions::Windows).isEmpty());
        nodeSettingsRecord copied;
        QVERIFY(copied.Unmarshall(actions.clipboard(2)));
        QCOMPARE(copied.value(Field::nodePriority), QStringLiteral("5"));
        // Both password fields come back empty while the priority is kept, so stripping touches
        // only the passwords.
        QVERIFY(copied.value(Field::managementPassword).isEmpty());
        QVERIFY(copied.value(Field::password).isEmpty());

        QVERIFY(actions.addPreset(4, QStringLiteral("Night"), recordWithPasswords("6")));
        // A second "Night" is refused, but "night" is accepted, so names are compared with case;
        // an empty name is accepted too, giving three presets.
        QVERIFY(!actions.addPreset(4, QStringLiteral("Night"), recordWithPasswords("7")));
        QVERIFY(actions.addPreset(4, QStringLiteral("night"), recordWithPasswords("8")));
        QVERIFY(actions.addPreset(4, QString(), recordWithPasswords("9")));
        QCOMPARE(actions.presets(4).size(), 3);
        // The stored preset bytes must not contain the management password anywhere.
        QVERIFY(!actions.presets(4).value(QStringLiteral("Night")).contains("secret"));
        // The count goes first on its own line: 12 with "1\n0\n" gives "12\n1\n0\n".
        QCOMPARE(nodeSettingsActions::rulesSummaryMessage(12, QStringLiteral("1\n0\n")),
                 QByteArray("12\n1\n0\n"));
    }

    // Each host gets its own platform's clipboard once; an empty clipboard
    // skips its hosts; a preset goes only to hosts of its platform.
    void pasteAndApplyReachEachHostOnce()
    {
        // Port 0 lets the system choose; the second farmhand and the actions object reuse that
        // port, so hosts differ only by address.
        ActionsFarmhand first(QStringLiteral("127.0.0.1"), 0);
        ActionsFarmhand second(QStringLiteral("127.0.0.2"), first.server->port());
        nodeSettingsActions actions(first.server->port());
        int stored = 0;
        // Takes a socket for the address (creating it) and releases it once the host confirms the
        // store, counting confirmations so the test can wait for each one.
        const auto releaseOnStore = [&](const QString &address) {
            hostSocket *socket = hostSocket::getSocket(address, first.server->port(), true);
            connect(socket, &hostSocket::preferencesStored, this, [socket, &stored] {
                socket->release();
                ++stored;
            });
        };
        const QList<nodeSettingsActions::Target> targets = {
            {QStringLiteral("127.0.0.1"), 1}, {QStringLiteral("127.0.0.2"), 2}, {QStringLiteral("127.0.0.1"), 1}};

        actions.copyReceived(1, recordWithPasswords("41"));
        releaseOnStore(QStringLiteral("127.0.0.1"));
        QCOMPARE(actions.pasteClipboard(targets), QStringList{"127.0.0.1"});
        QTRY_COMPARE(stored, 1);
        const QByteArray windows = nodeSettingsActions::withoutPasswords(recordWithPasswords("41"));
        // Exactly one frame reached the first host, and it is the password-free record, not the
        // one that was copied.
        QCOMPARE(first.frames, (QList<QPair<int, QByteArray>>{{int(NC::SettingsRecord), windows}}));
        QVERIFY(second.frames.isEmpty());
        // After the release, the socket for the first host must go away by itself; a leftover
        // socket would fail the test here.
        QTRY_VERIFY(!hostSocket::getSocket(QStringLiteral("127.0.0.1"), 0, false));

        QVERIFY(actions.addPreset(2, QStringLiteral("Linux farm"), recordWithPasswords("42")));
        releaseOnStore(QStringLiteral("127.0.0.2"));
        QCOMPARE(actions.applyPreset(2, QStringLiteral("Linux farm"), targets), QStringList{"127.0.0.2"});
        QTRY_COMPARE(stored, 2);
        QCOMPARE(second.frames.size(), 1);
        // The simulated node applied the preset's priority, which shows that the frame was a valid
        // record and not just delivered.
        QCOMPARE(second.server->node().settings().value(Field::nodePriority), QStringLiteral("42"));
        // The first host's frame count is unchanged, so the preset did not also go to the platform
        // 1 host.
        QCOMPARE(first.frames.size(), 1);
        QTRY_VERIFY(!hostSocket::getSocket(QStringLiteral("127.0.0.2"), 0, false));
    }
};

int runNodeSettingsActionsTests(int argc, char **argv)
{
    NodeSettingsActionsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_nodesettingsactions.moc"
