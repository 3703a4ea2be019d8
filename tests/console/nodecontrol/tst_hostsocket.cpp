/*
 * Tests hostSocket, the console's shared link to a render node, against a simulated farmhand
 * (SimFarmhandServer) or a ScriptedPeer listening on 127.0.0.1. Before each test, init installs a
 * fresh RecordingContext through hostSocket::setContext. The context records every wait text, busy
 * cursor, critical message and password prompt, and answers prompts from a list. A test gets a
 * socket with getSocket, takes a user with acquire, issues settings, log or removal requests,
 * waits on signal spies, compares the frames the node received, and gives the user back with
 * release. cleanup then checks that no socket for the address is still registered and that the
 * cursors balance.
 */
#include "ScriptedPeer.h"

#include <SimFarmhandServer.h>

#include <rnet/PeerFrameCodec.h>
#include <rnet/QHFTCPSocket.h>
#include <nodecontrol/NodeMessageCodes.h>
#include <nodecontrol/hostSocket.h>
#include <nodecontrol/hostSocketContext.h>
#include <nodecontrol/nodeSettingsRecord.h>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace NC = NodeMessageCode;
using Field = nodeSettingsRecord::Field;

namespace {

// The only address RecordingContext names, so the messages hostSocket shows carry Host, the node
// name with the address in brackets.
const QString Address = QStringLiteral("127.0.0.1");
const QString Host = QStringLiteral("render3(127.0.0.1)");

// The console as a node connection sees it: every wait, cursor, message and
// prompt recorded; password answers given from a list (none: cancelled).
class RecordingContext : public hostSocketContext
{
public:
    // Any address but Address gets an empty name.
    QString hostName(const QString &address) const override { return address == Address ? "render3" : QString(); }
    // Read by hostSocket after the last release; sharedLinkClosesWithItsLastUser turns it on to
    // check that the link stays connected with no users.
    bool keepManagementSocket() const override { return keep; }
    // Lets tests check that getSocket made exactly one socket for an address, however many times
    // it was asked.
    void socketCreated(hostSocket *socket) override { created << socket; }
    // Every wait sets waitOpen and closeWait clears it; tests check waitOpen is false after each
    // exchange, so no wait shown is left open.
    void showWait(const QString &text) override
    {
        waits << text;
        waitOpen = true;
    }
    void closeWait() override { waitOpen = false; }
    // cursors goes up with each push and down with each restore; cleanup requires 0, so every busy
    // cursor must be restored by the end of a test.
    void pushBusyCursor() override { ++cursors; }
    void restoreBusyCursor() override { --cursors; }
    void critical(const QString &text) override { criticals << text; }
    // Each call records its label, then runs duringPrompt, which may spin an event loop while the
    // prompt is up. Then it takes the next answer in order; an exhausted list or a nullopt returns
    // false, which is how a cancel is given. Example: answers {QString(), nullopt} give an empty
    // password first and a cancel second.
    bool askPassword(const QString &label, QString *password) override
    {
        labels << label;
        if (duringPrompt)
            duringPrompt();
        if (answers.isEmpty())
            return false;
        const std::optional<QString> answer = answers.takeFirst();
        if (!answer)
            return false;
        *password = *answer;
        return true;
    }

    bool keep = false;
    QList<hostSocket *> created;
    QStringList waits;
    bool waitOpen = false;
    int cursors = 0;
    QStringList criticals;
    QStringList labels;
    QList<std::optional<QString>> answers;
    std::function<void()> duringPrompt;
};

// One message the farmhand received, as its code and decoded payload; operator== lets QCOMPARE
// compare whole lists of them.
struct Frame
{
    int code;
    QByteArray payload;
    bool operator==(const Frame &other) const { return code == other.code && payload == other.payload; }
};

// QTest calls this to print a Frame when a comparison fails: "code:" and at most 60 bytes of the
// payload, percent-encoded except spaces. The buffer comes from qstrdup because QTest frees it
// with delete[].
char *toString(const Frame &frame)
{
    return qstrdup(QByteArray(QByteArray::number(frame.code) + ':' + frame.payload.left(60).toPercentEncoding(" "))
                       .constData());
}

// A scripted farmhand on 127.0.0.1 recording every frame it receives.
struct Farmhand
{
    std::unique_ptr<SimFarmhandServer> server;
    QList<Frame> frames;
    int opened = 0;
    int closed = 0;

    // Whatever options are passed, port 0 picks a free port and hostName matches RecordingContext.
    // seed 3 keeps the logs repeatable, and pageSize 5 and chunkSize 1000 fix the page and chunk
    // counts that logsArePagedAndStreamed works out.
    explicit Farmhand(SimFarmhandOptions options = {})
    {
        options.port = 0;
        options.hostName = QStringLiteral("render3");
        options.seed = 3;
        options.pageSize = 5;
        options.chunkSize = 1000;
        server.reset(new SimFarmhandServer(options));
        // The lambdas hold this, so a Farmhand must stay where it was built; frames keeps the
        // received messages in arrival order.
        QObject::connect(server.get(), &SimFarmhandServer::messageReceived,
                         [this](int, int code, const QByteArray &payload) { frames << Frame{code, payload}; });
        QObject::connect(server.get(), &SimFarmhandServer::connectionOpened, [this] { ++opened; });
        QObject::connect(server.get(), &SimFarmhandServer::connectionClosed, [this] { ++closed; });
        QString error;
        if (!server->listen(&error))
            qFatal("cannot listen: %s", qPrintable(error));
    }
    SimNode &node() { return server->node(); }
    quint16 port() const { return server->port(); }
};

// With true, getSocket makes the socket when none is registered for the address; tests pass false
// to only look one up, which yields null once it is gone.
hostSocket *connection(const Farmhand &farmhand)
{
    return hostSocket::getSocket(Address, farmhand.port(), true);
}

} // namespace

// Lets these types be columns of the _data tables.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(Frame)

class HostSocketTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void settingsAreReadAndStored_data();
    void settingsAreReadAndStored();
    void requestWaitsForTheLink();
    void requestsOfTwoFamiliesGoSideBySide_data();
    void requestsOfTwoFamiliesGoSideBySide();
    void editFlowOutlivesItsDialog();
    void passwordExchange_data();
    void passwordExchange();
    void sharedLinkClosesWithItsLastUser_data();
    void sharedLinkClosesWithItsLastUser();
    void droppedLinkLeavesEveryUserWorking();
    void droppedLinkDuringThePasswordPrompt();
    void refusedConnectionIsReported_data();
    void refusedConnectionIsReported();
    void logsArePagedAndStreamed_data();
    void logsArePagedAndStreamed();
    void badRepliesEndTheExchange_data();
    void badRepliesEndTheExchange();

private:
    std::unique_ptr<RecordingContext> m_context;
};

// Installed before any socket exists, so every socket a test makes reports to this test's context.
void HostSocketTest::init()
{
    m_context.reset(new RecordingContext);
    hostSocket::setContext(m_context.get());
}

// QTRY_VERIFY waits, since a released socket may only be unregistered and disposed of later, from
// the event loop.
void HostSocketTest::cleanup()
{
    // Every test gives back what it took: nothing stays registered.
    QTRY_VERIFY(!hostSocket::getSocket(Address, 0, false));
    // A failing test can leave a cursor pushed; this catches it even when the test body did not.
    QCOMPARE(m_context->cursors, 0);
    hostSocket::setContext(nullptr);
    m_context.reset();
}

// Each kind sends the same request but is answered on its own signal.
void HostSocketTest::settingsAreReadAndStored_data()
{
    QTest::addColumn<int>("request");
    QTest::newRow("for editing") << int(hostSocket::EditPreferences);
    QTest::newRow("for the clipboard") << int(hostSocket::CopyPreferences);
    QTest::newRow("for a preset") << int(hostSocket::PresetPreferences);
}

void HostSocketTest::settingsAreReadAndStored()
{
    QFETCH(int, request);
    Farmhand farmhand;
    hostSocket *socket = connection(farmhand);
    QCOMPARE(m_context->created, QList<hostSocket *>{socket});
    QSignalSpy edit(socket, &hostSocket::preferencesAvailable);
    QSignalSpy copy(socket, &hostSocket::copyPreferencesAvailable);
    QSignalSpy preset(socket, &hostSocket::presetPreferencesAvailable);
    QSignalSpy stored(socket, &hostSocket::preferencesStored);
    QSignalSpy available(socket, &hostSocket::connectionAvailable);

    socket->acquire();
    if (request == hostSocket::EditPreferences)
        socket->requestPreferences();
    else if (request == hostSocket::CopyPreferences)
        socket->copyPreferences();
    else
        socket->newPresetPreferences();
    // Picks the spy matching the request, so exactly that one of the three signals must fire.
    QSignalSpy &wanted = request == hostSocket::EditPreferences ? edit
                         : request == hostSocket::CopyPreferences ? copy
                                                                  : preset;
    QVERIFY(wanted.wait(TestWaits::ConditionMs));
    QCOMPARE(edit.count() + copy.count() + preset.count(), 1);
    // connectionAvailable fires once, when the link comes up, not once per request.
    QCOMPARE(available.count(), 1);

    // The record exactly as the node sent it, without the socket's zero.
    const QByteArray record = wanted.first().first().toByteArray();
    QCOMPARE(record, farmhand.node().settingsForConsole());
    // All three kinds send a single Settings frame with an empty payload.
    QCOMPARE(farmhand.frames, (QList<Frame>{{NC::Settings, QByteArray()}}));
    // Two waits in order: one while connecting, then one while the reply is awaited.
    QCOMPARE(m_context->waits, (QStringList{"Connecting to host " + Host + "...",
                                            "Requesting settings from " + Host + "..."}));
    QVERIFY(!m_context->waitOpen);
    QCOMPARE(socket->pendingRequest(), hostSocket::NoRequest);

    // The node's own record is unmarshalled, changed and marshalled again, then stored; the node
    // must apply it, as checked on nodePriority.
    nodeSettingsRecord edited;
    QVERIFY(edited.Unmarshall(record));
    edited.setValue(Field::nodePriority, QStringLiteral("77"));
    socket->storePreferences(edited.Marshall());
    QVERIFY(stored.wait(TestWaits::ConditionMs));
    QCOMPARE(farmhand.frames, (QList<Frame>{{NC::Settings, QByteArray()}, {NC::SettingsRecord, edited.Marshall()}}));
    QCOMPARE(m_context->waits.last(), "Pasting settings to " + Host + "...");
    QVERIFY(!m_context->waitOpen);
    QCOMPARE(farmhand.node().settings().value(Field::nodePriority), QStringLiteral("77"));
    // Storing reuses the link opened for the request; no second connection is made.
    QCOMPARE(farmhand.opened, 1);
    QVERIFY(m_context->criticals.isEmpty());
    socket->release();
}

// Requests made before acquire are only recorded: each replaces the last, and a paste of an empty
// record leaves the copy pending.
void HostSocketTest::requestWaitsForTheLink()
{
    Farmhand farmhand;
    hostSocket *socket = connection(farmhand);
    QSignalSpy copied(socket, &hostSocket::copyPreferencesAvailable);
    QSignalSpy stored(socket, &hostSocket::preferencesStored);

    // Recorded before the link is up: only the last request goes out, once.
    socket->requestPreferences();
    socket->copyPreferences();
    socket->pastePreferences(QByteArray());   // an empty record is no request
    QCOMPARE(socket->pendingRequest(), hostSocket::CopyPreferences);
    socket->acquire();
    QVERIFY(copied.wait(TestWaits::ConditionMs));
    // Edit and copy share the NC::Settings code, so a single frame shows only one request went
    // out.
    QCOMPARE(farmhand.frames, (QList<Frame>{{NC::Settings, QByteArray()}}));

    // A settings record that nobody asked for changes nothing and
    // confirms nothing.
    socket->pastePreferences(farmhand.node().settingsForConsole());
    QVERIFY(stored.wait(TestWaits::ConditionMs));
    // The unrequested paste still goes out as a second frame and is confirmed by
    // preferencesStored.
    QCOMPARE(farmhand.frames.size(), 2);
    socket->release();
}

void HostSocketTest::requestsOfTwoFamiliesGoSideBySide_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    // When false, both requests are made before acquire and must still both be pending when the
    // link comes up.
    QTest::addColumn<bool>("linkUp");   // both asked once connected, else before

    QTest::newRow("a log, then the list") << int(hostSocket::ProcessLogContent) << int(hostSocket::ProcessLogList) << true;
    QTest::newRow("the list, then a log") << int(hostSocket::ProcessLogList) << int(hostSocket::ProcessLogContent) << true;
    QTest::newRow("a log, then the settings") << int(hostSocket::ProcessLogContent) << int(hostSocket::EditPreferences) << true;
    QTest::newRow("a removal, then an activity log") << int(hostSocket::RemoveProcessLog) << int(hostSocket::ActivityLogContent) << true;
    QTest::newRow("a log and the list before the link is up") << int(hostSocket::ProcessLogContent) << int(hostSocket::ProcessLogList) << false;
}

// A request of one family leaves the pending one of another alone: each
// gets its whole reply.
void HostSocketTest::requestsOfTwoFamiliesGoSideBySide()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, linkUp);
    Farmhand farmhand;
    hostSocket *socket = connection(farmhand);
    QSignalSpy list(socket, &hostSocket::logsListAvailable);
    QSignalSpy content(socket, &hostSocket::logContent);
    QSignalSpy settings(socket, &hostSocket::preferencesAvailable);
    QSignalSpy removed(socket, &hostSocket::logRemoved);
    SimNode &node = farmhand.node();
    // at(1) and at(2) require the simulated node to hold at least three process logs.
    const QString processLog = node.logNames(SimNode::LogKind::Process).at(1);
    const QString activityLog = node.logNames(SimNode::LogKind::Activity).at(0);
    const QString removedLog = node.logNames(SimNode::LogKind::Process).at(2);
    QString streamed;
    // streamed remembers which log's content the spy must add up to; it stays empty when no log
    // content was asked for.
    const auto ask = [&](int kind) {
        switch (kind) {
        case hostSocket::ProcessLogContent: socket->requestLog(processLog); streamed = processLog; break;
        case hostSocket::ActivityLogContent: socket->requestActivityLog(activityLog); streamed = activityLog; break;
        case hostSocket::ProcessLogList: socket->requestLogs(); break;
        case hostSocket::EditPreferences: socket->requestPreferences(); break;
        case hostSocket::RemoveProcessLog: socket->removeLog(removedLog); break;
        default: QFAIL("no such request in this test");
        }
    };
    if (linkUp) {
        socket->acquire();
        QTRY_COMPARE(socket->state(), QAbstractSocket::ConnectedState);
    }
    ask(first);
    ask(second);
    // Pending is tracked per family, so asking the second does not clear the first.
    QVERIFY(socket->isPending(hostSocket::Request(first)));
    QVERIFY(socket->isPending(hostSocket::Request(second)));
    if (!linkUp)
        socket->acquire();

    QTRY_COMPARE(socket->pendingRequest(), hostSocket::NoRequest);
    // The last signals may come after pendingRequest is already NoRequest; the short wait lets
    // them arrive before the counts are taken.
    QTest::qWait(20);
    const QList<int> asked{first, second};
    if (!streamed.isEmpty()) {
        const SimNode::LogKind kind = asked.contains(hostSocket::ActivityLogContent) ? SimNode::LogKind::Activity
                                                                                     : SimNode::LogKind::Process;
        QString text;
        // The third argument of logContent is the chunk text; joined in order, the chunks must
        // equal the whole log.
        for (const QList<QVariant> &chunk : qAsConst(content))
            text += chunk.at(2).toString();
        QCOMPARE(text.toLatin1(), node.logContent(kind, streamed));
    }
    if (asked.contains(hostSocket::ProcessLogList)) {
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.first().first().toStringList(), node.logNames(SimNode::LogKind::Process));
    }
    // Zero when no settings were asked for, one when they were: the settings request is answered
    // once, next to the log request.
    QCOMPARE(settings.count(), asked.count(hostSocket::EditPreferences));
    if (asked.contains(hostSocket::RemoveProcessLog)) {
        QCOMPARE(removed.count(), 1);
        QVERIFY(!node.hasLog(SimNode::LogKind::Process, removedLog));
    }
    QCOMPARE(m_context->cursors, 0);
    QVERIFY(!m_context->waitOpen);
    socket->release();
}

// Releasing inside preferencesAvailable drops the last user, so the socket is unregistered. The
// QPointer shows that the object itself survives the 150 ms event loop that acts as the dialog.
// Acquiring again registers it again, and the store goes out on a new connection.
void HostSocketTest::editFlowOutlivesItsDialog()
{
    Farmhand farmhand;
    QPointer<hostSocket> socket = connection(farmhand);
    QSignalSpy stored(socket.data(), &hostSocket::preferencesStored);
    bool edited = false;

    // As the console does: give the user back, run the settings dialog,
    // then take the same connection again to store what was edited.
    connect(socket.data(), &hostSocket::preferencesAvailable, this, [&](const QByteArray &record) {
        socket->release();
        QVERIFY(!socket->isRegistered());
        // A local event loop, as a modal dialog runs, during which deferred deletions and socket
        // events may be processed.
        QEventLoop dialog;
        QTimer::singleShot(150, &dialog, &QEventLoop::quit);
        dialog.exec();
        QVERIFY(socket);
        nodeSettingsRecord settings;
        QVERIFY(settings.Unmarshall(record));
        settings.setFlag(Field::startPaused, true);
        socket->acquire();
        QVERIFY(socket->isRegistered());
        socket->storePreferences(settings.Marshall());
        edited = true;
    });
    // The second user is given back once the store is confirmed, which leaves the socket with no
    // users.
    connect(socket.data(), &hostSocket::preferencesStored, this, [&] { socket->release(); });

    socket->acquire();
    socket->requestPreferences();
    QVERIFY(stored.wait(TestWaits::ConditionMs));
    QVERIFY(edited);
    QVERIFY(farmhand.node().settings().flag(Field::startPaused));
    // Two connections: the first closed when its last user was released, the second was opened by
    // the acquire after the dialog.
    QCOMPARE(farmhand.opened, 2);
    // Dropped with its last user and disposed of once idle.
    QTRY_VERIFY(socket.isNull());
    QTRY_COMPARE(farmhand.closed, 2);
}

void HostSocketTest::passwordExchange_data()
{
    QTest::addColumn<QList<std::optional<QString>>>("answers");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QList<Frame>>("after");   // frames after the first store

    // Password frames carry the answer as UTF-8 in Base64, as built here for the right one.
    const QByteArray right = QStringLiteral("s3crét").toUtf8().toBase64();
    QTest::newRow("right") << QList<std::optional<QString>>{QStringLiteral("s3crét")} << true
                           << QList<Frame>{{NC::Password, right}, {NC::SettingsRecord, {}}};
    QTest::newRow("wrong, then right")
        << QList<std::optional<QString>>{QStringLiteral("nope"), QStringLiteral("s3crét")} << true
        << QList<Frame>{{NC::Password, "bm9wZQ=="}, {NC::SettingsRecord, {}}, {NC::Password, right},
                        {NC::SettingsRecord, {}}};
    // An empty answer is still sent, with an empty payload, and followed by the store again; the
    // cancel that follows sends nothing.
    QTest::newRow("empty, then cancelled")
        << QList<std::optional<QString>>{QString(), std::nullopt} << false
        << QList<Frame>{{NC::Password, {}}, {NC::SettingsRecord, {}}};
    // Cancelled at the first prompt: nothing follows the first store.
    QTest::newRow("cancelled") << QList<std::optional<QString>>{std::nullopt} << false << QList<Frame>{};
}

void HostSocketTest::passwordExchange()
{
    QFETCH(QList<std::optional<QString>>, answers);
    QFETCH(bool, stored);
    QFETCH(QList<Frame>, after);
    SimFarmhandOptions options;
    options.password = QStringLiteral("s3crét");
    Farmhand farmhand(options);
    QPointer<hostSocket> socket = connection(farmhand);
    QSignalSpy storedSpy(socket.data(), &hostSocket::preferencesStored);
    m_context->answers = answers;
    const QByteArray record = farmhand.node().settingsForConsole();

    socket->acquire();
    socket->storePreferences(record);
    // On a cancel no stored signal comes, and the socket is expected to give up the requester's
    // user itself and be disposed of.
    if (stored) {
        QVERIFY(storedSpy.wait(TestWaits::ConditionMs));
        socket->release();
    } else {
        // The requester's user is given back with the cancel: the link
        // closes as after its last release.
        QTRY_VERIFY(socket.isNull());
        QTRY_COMPARE(farmhand.closed, 1);
        QCOMPARE(storedSpy.count(), 0);
    }
    QList<Frame> expected{{NC::SettingsRecord, record}};
    // Every SettingsRecord in after is compared with the record stored here, so the store is
    // resent after each password sent.
    for (Frame frame : after) {
        if (frame.code == NC::SettingsRecord)
            frame.payload = record;
        expected << frame;
    }
    QCOMPARE(farmhand.frames, expected);
    // One prompt per answer used: the answers run out exactly when the exchange ends.
    QCOMPARE(m_context->labels.size(), answers.size());
    QCOMPARE(m_context->labels.first(), "Changing configuration on " + Host + " requires a password:");
    // The node applies the record only after the right password, and only once.
    QCOMPARE(farmhand.node().storedCount(), stored ? 1 : 0);
    QVERIFY(!m_context->waitOpen);
    QVERIFY(m_context->criticals.isEmpty());
}

void HostSocketTest::sharedLinkClosesWithItsLastUser_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("closed with the last user") << false;
    QTest::newRow("kept open") << true;
}

void HostSocketTest::sharedLinkClosesWithItsLastUser()
{
    QFETCH(bool, keep);
    m_context->keep = keep;
    Farmhand farmhand;
    QPointer<hostSocket> socket = connection(farmhand);
    // Sockets are found by address alone: asking with another port returns the same one, and the
    // port passed is not used.
    QCOMPARE(hostSocket::getSocket(Address, 1, true), socket.data());
    QCOMPARE(hostSocket::getSocket(Address, 0, false), socket.data());
    // A socket for another address is not made when creation is not asked for.
    QVERIFY(!hostSocket::getSocket(QStringLiteral("127.0.0.2"), farmhand.port(), false));
    QCOMPARE(m_context->created.size(), 1);
    QSignalSpy connecting(socket.data(), &hostSocket::connecting);

    socket->acquire();   // a settings dialog
    socket->acquire();   // a log browser
    QTRY_COMPARE(socket->state(), QAbstractSocket::ConnectedState);
    // Two users share one connection: one connecting signal and one connection opened.
    QCOMPARE(socket->userCount(), 2);
    QCOMPARE(connecting.count(), 1);
    QCOMPARE(farmhand.opened, 1);

    // Releasing one of two users must leave the link registered and connected.
    socket->release();
    QTest::qWait(50);
    QVERIFY(socket);
    QCOMPARE(hostSocket::getSocket(Address, 0, false), socket.data());
    QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(farmhand.closed, 0);

    socket->release();
    // With keep set, the last release leaves the link registered and connected. After keep is
    // cleared, one acquire and release closes it as usual.
    if (keep) {
        QTest::qWait(50);
        QCOMPARE(hostSocket::getSocket(Address, 0, false), socket.data());
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(farmhand.closed, 0);
        m_context->keep = false;
        socket->acquire();
        socket->release();
    }
    // The socket is unregistered at once on the last release, while the closing and the disposal
    // are checked later with QTRY.
    QVERIFY(!hostSocket::getSocket(Address, 0, false));
    QTRY_COMPARE(farmhand.closed, 1);
    QTRY_VERIFY(socket.isNull());
    QCOMPARE(farmhand.opened, 1);
}

void HostSocketTest::droppedLinkLeavesEveryUserWorking()
{
    SimFarmhandOptions options;
    // The farmhand drops the connection when it gets a Settings message.
    options.dropOn = {NC::Settings};
    Farmhand farmhand(options);
    QPointer<hostSocket> socket = connection(farmhand);
    QSignalSpy lost(socket.data(), &hostSocket::connectionLost);
    QSignalSpy edit(socket.data(), &hostSocket::preferencesAvailable);

    // A log browser holds the link and, as it does, lets go of it when the
    // link is lost.
    socket->acquire();
    // This handler must be connected after the first acquire, and it stands for the log browser's
    // user, released on connectionLost.
    connect(socket.data(), &hostSocket::connectionLost, this, [&] { socket->release(); });
    // A settings request goes out on the same link; the node drops it.
    socket->acquire();
    socket->requestPreferences();
    QVERIFY(lost.wait(TestWaits::ConditionMs));
    // One critical per lost link, even though two users held it.
    QTRY_COMPARE(m_context->criticals.size(), 1);
    QVERIFY2(m_context->criticals.first().startsWith("Connection to " + Host + ": "),
             qPrintable(m_context->criticals.first()));
    QVERIFY(!m_context->waitOpen);
    QCOMPARE(edit.count(), 0);
    // Both users are gone: the request's with the link, the browser's by
    // itself.
    QTRY_VERIFY(socket.isNull());

    // Reconnecting gives a working link.
    hostSocket *again = connection(farmhand);
    QSignalSpy list(again, &hostSocket::logsListAvailable);
    again->acquire();
    again->requestLogs();
    QVERIFY(list.wait(TestWaits::ConditionMs));
    QCOMPARE(list.first().first().toStringList(), farmhand.node().logNames(SimNode::LogKind::Process));
    again->release();
}

void HostSocketTest::droppedLinkDuringThePasswordPrompt()
{
    SimFarmhandOptions options;
    options.password = QStringLiteral("s3cret");
    Farmhand farmhand(options);
    QPointer<hostSocket> socket = connection(farmhand);
    QSignalSpy lost(socket.data(), &hostSocket::connectionLost);
    QSignalSpy stored(socket.data(), &hostSocket::preferencesStored);
    // The node goes away while the prompt runs its own event loop.
    m_context->duringPrompt = [&] {
        farmhand.server->dropConnections();
        QTRY_COMPARE(lost.count(), 1);
    };
    m_context->answers = {QStringLiteral("s3cret")};

    socket->acquire();
    socket->storePreferences(farmhand.node().settingsForConsole());
    QTRY_COMPARE(m_context->labels.size(), 1);
    // The answer is not sent on a link that is gone; the store's user was
    // given back when the link went.
    QTRY_VERIFY(socket.isNull());
    QCOMPARE(stored.count(), 0);
    // Only the first store frame reached the node; the answer was not sent after the link went.
    QCOMPARE(farmhand.frames.size(), 1);
    QCOMPARE(m_context->criticals.size(), 1);
    QVERIFY(!m_context->waitOpen);
}

void HostSocketTest::refusedConnectionIsReported_data()
{
    QTest::addColumn<bool>("outOfRange");
    QTest::newRow("nothing listens") << false;
    QTest::newRow("port out of range") << true;
}

void HostSocketTest::refusedConnectionIsReported()
{
    QFETCH(bool, outOfRange);
    // 70000 is beyond a 16-bit port, so the socket reports a management port of 0.
    int port = 70000;
    if (!outOfRange) {
        // The Farmhand ends with this block, leaving a port on which nothing listens.
        Farmhand gone;
        port = gone.port();
    }
    hostSocket *socket = hostSocket::getSocket(Address, port, true);
    QCOMPARE(int(socket->managementPort()), outOfRange ? 0 : port);
    QSignalSpy error(socket, &hostSocket::connectionError);
    socket->acquire();
    socket->requestPreferences();
    QVERIFY(error.wait(TestWaits::ConditionMs));
    QTRY_COMPARE(m_context->criticals.size(), 1);
    QVERIFY(m_context->criticals.first().startsWith("Connection to " + Host + ": "));
    QVERIFY(!m_context->waitOpen);
    // The failed request stays pending for a later link.
    QCOMPARE(socket->pendingRequest(), hostSocket::EditPreferences);
    socket->release();
}

void HostSocketTest::logsArePagedAndStreamed_data()
{
    QTest::addColumn<bool>("activity");
    QTest::newRow("process logs") << false;
    QTest::newRow("activity logs") << true;
}

void HostSocketTest::logsArePagedAndStreamed()
{
    QFETCH(bool, activity);
    const SimNode::LogKind kind = activity ? SimNode::LogKind::Activity : SimNode::LogKind::Process;
    const int listCode = activity ? NC::ActivityLogList : NC::ProcessLogList;
    const int contentCode = activity ? NC::ActivityLogContent : NC::ProcessLogContent;
    SimFarmhandOptions options;
    // Seven activity logs with page size 5 give list requests at offsets 0 and 5, then a last one
    // at 7.
    options.activityLogs = 7;
    Farmhand farmhand(options);
    hostSocket *socket = connection(farmhand);
    QSignalSpy list(socket, &hostSocket::logsListAvailable);
    QSignalSpy content(socket, &hostSocket::logContent);
    QSignalSpy invalid(socket, &hostSocket::invalidLog);
    QSignalSpy removed(socket, &hostSocket::logRemoved);
    socket->acquire();

    activity ? socket->requestActivityLogs() : socket->requestLogs();
    QVERIFY(list.wait(TestWaits::ConditionMs));
    const QStringList names = farmhand.node().logNames(kind);
    QCOMPARE(list.first().first().toStringList(), names);
    QList<Frame> pages;
    // Pages are asked at offsets 0, 5, 10 and so on, and the list ends with a request at the total
    // count.
    for (int count = 0; count < names.size(); count += 5)
        pages << Frame{listCode, QByteArray::number(count) + '\n'};
    pages << Frame{listCode, QByteArray::number(names.size()) + '\n'};
    QCOMPARE(farmhand.frames, pages);
    QCOMPARE(m_context->waits.last(), "Requesting log list from " + Host + "...");
    QVERIFY(!m_context->waitOpen);

    // A log streams chunk by chunk; the receiver sees total = next at its
    // end.
    const QString name = names.at(1);
    const QByteArray expected = farmhand.node().logContent(kind, name);
    // More than one chunk of 1000 bytes, so the stream has at least two requests.
    QVERIFY(expected.size() > 1000);
    farmhand.frames.clear();
    activity ? socket->requestActivityLog(name) : socket->requestLog(name);
    // The busy cursor is pushed when the log is asked for and must be restored by the end of the
    // stream.
    QCOMPARE(m_context->cursors, 1);
    QTRY_COMPARE(socket->pendingRequest(), hostSocket::NoRequest);
    // Chunks of at most 1000 bytes: for example 2500 bytes give (2500 + 999) / 1000 = 3 chunks.
    QTRY_COMPARE(content.count(), (expected.size() + 999) / 1000);
    QString text;
    for (const QList<QVariant> &chunk : content)
        text += chunk.at(2).toString();
    QCOMPARE(text.toLatin1(), expected);
    // In the last chunk the first two arguments both equal the log size, the end-of-stream
    // condition.
    QCOMPARE(content.last().at(0).toLongLong(), qint64(expected.size()));
    QCOMPARE(content.last().at(1).toLongLong(), qint64(expected.size()));
    // Each request names the log and the offset to read from: 0 first, then 1000 after a full
    // chunk.
    QCOMPARE(farmhand.frames.first(), (Frame{contentCode, name.toUtf8() + "\n0\n"}));
    QCOMPARE(farmhand.frames.at(1), (Frame{contentCode, name.toUtf8() + "\n1000\n"}));
    QCOMPARE(m_context->cursors, 0);

    activity ? socket->requestActivityLog(QStringLiteral("gone.log")) : socket->requestLog(QStringLiteral("gone.log"));
    // An unknown log is reported through invalidLog with its name, and the cursor is still
    // restored.
    QVERIFY(invalid.wait(TestWaits::ConditionMs));
    QCOMPARE(invalid.first().first().toString(), QStringLiteral("gone.log"));
    QCOMPARE(m_context->cursors, 0);

    activity ? socket->removeActivityLog(name) : socket->removeLog(name);
    QVERIFY(removed.wait(TestWaits::ConditionMs));
    QCOMPARE(removed.first().first().toString(), name);
    QVERIFY(!farmhand.node().hasLog(kind, name));
    QCOMPARE(m_context->cursors, 0);
    socket->release();
}

void HostSocketTest::badRepliesEndTheExchange_data()
{
    QTest::addColumn<int>("request");
    // Raw bytes as they go on the wire, so damaged or unasked frames can be sent.
    QTest::addColumn<QList<QByteArray>>("replies");   // frames the node sends, as they go on the wire
    QTest::addColumn<int>("chunks");
    QTest::addColumn<QString>("message");

    const auto frame = [](int code, const QByteArray &payload) { return PeerFrameCodec::encode(code, payload); };
    // A content reply whose first two lines are equal, the form the last chunk of a stream takes.
    const QByteArray endOfStream = frame(NC::ProcessLogContent, "9\n9\n");
    // The same chunk twice: the second does not advance past the first, so the exchange ends after
    // one chunk.
    QTest::newRow("a chunk that does not move forward")
        << int(hostSocket::ProcessLogContent)
        << QList<QByteArray>{frame(NC::ProcessLogContent, "9\n3\nYWJj\n"), frame(NC::ProcessLogContent, "9\n3\nYWJj\n")}
        << 1 << QString();
    // A chunk whose second line is 0 emits nothing, and the stream continues until endOfStream.
    QTest::newRow("a chunk of offset 0 is ignored, the stream goes on")
        << int(hostSocket::ProcessLogContent)
        << QList<QByteArray>{frame(NC::ProcessLogContent, "9\n0\nYWJj\n"), endOfStream} << 0 << QString();
    // An unasked settings record is ignored, and the log chunk after it is still delivered.
    QTest::newRow("a settings record nobody asked for leaves the log streaming")
        << int(hostSocket::ProcessLogContent)
        << QList<QByteArray>{frame(NC::SettingsRecord, "a\nb\n"), frame(NC::ProcessLogContent, "9\n3\nYWJj\n"), endOfStream}
        << 1 << QString();
    // Bytes 1 to 4 of an encoded frame are overwritten, so the frame fails to read and the link is
    // given up with the message shown.
    QTest::newRow("a damaged frame")
        << int(hostSocket::EditPreferences)
        << QList<QByteArray>{PeerFrameCodec::encodeRaw(1, NC::SettingsRecord, "x").replace(1, 4, QByteArray("\x02\0\0\0", 4))}
        << 0 << "Connection to " + Host + ": Unhandled exception in network data content! Connection will be terminated.";
    // A frame whose payload cannot be inflated ends the link with the decompression message.
    QTest::newRow("a payload that does not inflate")
        << int(hostSocket::EditPreferences)
        << QList<QByteArray>{PeerFrameCodec::encodeRaw(2, NC::SettingsRecord, QByteArray("\x10\0\0\0garbage", 11))}
        << 0 << "Connection to " + Host + ": Critical error in network flow decompression! Aborting current connection!";
}

void HostSocketTest::badRepliesEndTheExchange()
{
    QFETCH(int, request);
    QFETCH(QList<QByteArray>, replies);
    QFETCH(int, chunks);
    QFETCH(QString, message);
    ScriptedPeer node;
    // Port 0 picks a free port on Address; the ScriptedPeer sends only what the test gives it.
    QVERIFY(node.listen(0, QHostAddress(Address)));
    QPointer<hostSocket> socket = hostSocket::getSocket(Address, node.port(), true);
    QSignalSpy content(socket.data(), &hostSocket::logContent);
    QSignalSpy edit(socket.data(), &hostSocket::preferencesAvailable);
    socket->acquire();
    if (request == hostSocket::ProcessLogContent)
        socket->requestLog(QStringLiteral("a.log"));
    else
        socket->requestPreferences();
    // The request must reach the peer before any reply is sent, or the replies would not answer
    // it.
    QVERIFY(node.waitForMessages(1));

    for (const QByteArray &bytes : replies)
        node.sendRaw(bytes);
    // An empty message means the exchange must end on its own with the link still connected and no
    // critical shown.
    if (message.isEmpty()) {
        // The exchange ends and nothing is left busy.
        QTRY_COMPARE(socket->pendingRequest(), hostSocket::NoRequest);
        QVERIFY(m_context->criticals.isEmpty());
        QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    } else {
        // The link is given up; the request waits for the next one.
        QTRY_COMPARE(m_context->criticals, QStringList{message});
        QTRY_VERIFY(socket->state() != QAbstractSocket::ConnectedState);
        // The link is given up, but the settings request stays pending.
        QCOMPARE(socket->pendingRequest(), hostSocket::EditPreferences);
        QVERIFY(!m_context->waitOpen);
    }
    // Lets any late logContent or preferencesAvailable signal arrive before counting.
    QTest::qWait(20);
    QCOMPARE(content.count(), chunks);
    QCOMPARE(edit.count(), 0);
    QCOMPARE(m_context->cursors, 0);
    socket->release();
}

// Runs this test class with the given arguments and returns the QTest::qExec result.
int runHostSocketTests(int argc, char **argv)
{
    HostSocketTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostsocket.moc"
