/*
 * Tests a simulated farmhand server end to end over loopback TCP. Most tests build a
 * SimFarmhandServer from testOptions, connect one or more Peer objects through the real framed
 * socket, send coded messages, and check both the recorded replies and the state of the server's
 * SimNode. Replies arrive only while a test polls the event loop, which Peer's waits do in 5 ms
 * steps. The tests cover option parsing, seeded generation, reading and storing settings with the
 * password kept back, password prompts, paged log lists, chunked log content, log removal,
 * instance commands, and links closed by bad input or by dropOn.
 */
#include "TestProfile.h"

#include <SimFarmhandOptions.h>
#include <SimFarmhandServer.h>
#include <SimNode.h>

#include <rnet/PeerFrameCodec.h>
#include <rnet/QHFTCPSocket.h>
#include <nodecontrol/NodeMessageCodes.h>
#include <nodecontrol/nodeSettingsRecord.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>

namespace NC = NodeMessageCode;
using Field = nodeSettingsRecord::Field;

namespace {

// One received frame: its code and its payload, with one trailing zero byte already removed.
struct Message
{
    // Stays -1 in the Message that ask returns when no answer came in time.
    int code = 0;
    QByteArray payload;
};

// A console's or warden's end of the link: the real framed socket over
// loopback, every message recorded without the zero byte the socket adds.
class Peer
{
public:
    Peer()
    {
        // Drains every message the socket holds, since the loop runs until getMessage has nothing
        // left. Each message is appended to messages in arrival order.
        QObject::connect(&socket, &QHFTCPSocket::messageReady, [this] {
            int code = 0;
            QByteArray payload;
            while (socket.getMessage(&code, &payload)) {
                // Strips the zero byte so payloads compare equal to plain literals, e.g. "3\n\0"
                // becomes "3\n".
                if (payload.endsWith('\0'))
                    payload.chop(1);
                messages << Message{code, payload};
                // Each message is read into an emptied buffer.
                payload.clear();
            }
        });
    }
    bool connectTo(quint16 port)
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        // Blocks for at most TestWaits::ConditionMs and returns false if the connection has not
        // been made by then.
        return socket.waitForConnected(TestWaits::ConditionMs);
    }
    bool connected() const { return socket.state() == QAbstractSocket::ConnectedState; }
    // Builds a new list on each call, in arrival order. Callers that count with of(code).size()
    // therefore recount everything received so far.
    QList<Message> of(int code) const
    {
        QList<Message> found;
        for (const Message &message : messages)
            if (message.code == code)
                found << message;
        return found;
    }
    // The count is a total since the link opened, not since the call. The event loop runs between
    // checks so frames can arrive, and the return rechecks in case the time ran out just as the
    // last one came.
    bool waitFor(int code, int count = 1)
    {
        QElapsedTimer timer;
        timer.start();
        while (of(code).size() < count && timer.elapsed() < TestWaits::ConditionMs)
            QTest::qWait(5);
        return of(code).size() >= count;
    }
    // Polls the same way until the socket leaves ConnectedState, which is how the tests see the
    // farmhand end a link.
    bool waitForClose()
    {
        QElapsedTimer timer;
        timer.start();
        while (connected() && timer.elapsed() < TestWaits::ConditionMs)
            QTest::qWait(5);
        return !connected();
    }
    // Asks and waits for the one answer of the code.
    Message ask(int code, const QByteArray &payload, int answer)
    {
        // Counting earlier answers first keeps an older reply of the same code from being taken as
        // this one. With two ProcessLogList pages already recorded, ask waits for a third.
        const int before = of(answer).size();
        socket.send(code, payload);
        // On timeout the result has code -1 and an empty payload, which listAll reads as the end
        // of the list.
        return waitFor(answer, before + 1) ? of(answer).last() : Message{-1, {}};
    }

    // Public so tests can send without waiting for an answer, e.g. a password followed straight
    // away by a request.
    QHFTCPSocket socket;
    // Every message of every code, kept for the whole life of the link.
    QList<Message> messages;
};

// Port 0 lets the system pick a free port, which tests read back through Farmhand::port(). Seed 3
// fixes the generated node. A page size of 5 and a chunk size of 1000 are the limits the paging
// and chunking tests check against.
SimFarmhandOptions testOptions()
{
    SimFarmhandOptions options;
    options.port = 0;
    options.hostName = QStringLiteral("render3");
    options.seed = 3;
    options.pageSize = 5;
    options.chunkSize = 1000;
    return options;
}

// Owns a listening server for one test. A failure to listen stops the whole run through qFatal
// instead of failing a single check.
struct Farmhand
{
    std::unique_ptr<SimFarmhandServer> server;
    explicit Farmhand(const SimFarmhandOptions &options = testOptions())
    {
        server.reset(new SimFarmhandServer(options));
        QString error;
        if (!server->listen(&error))
            qFatal("cannot listen: %s", qPrintable(error));
    }
    SimNode &node() { return server->node(); }
    quint16 port() const { return server->port(); }
};

// Every log of the kind, read page by page as the console does.
QStringList listAll(Peer &peer, int code)
{
    // Each request asks from the offset equal to the number of names already gathered. With 12
    // names and pages of 5, the offsets are 0, 5 and 10, which bring 5, 5 and 2 names; offset 12
    // then brings an empty page and the loop ends.
    QStringList names;
    for (;;) {
        const Message page = peer.ask(code, QByteArray::number(names.size()) + '\n', code);
        const QStringList got = QString::fromUtf8(page.payload).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The loop also stops on a timed-out reply (code -1), so a silent farmhand cannot make it
        // loop forever.
        if (page.code != code || got.isEmpty())
            return names;
        names += got;
    }
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows for the slot of the same
// name.
class FarmhandTest : public QObject
{
    Q_OBJECT

private slots:
    void options_data();
    void options();
    void sameSeedSameNode();
    void settingsAreReadWithoutSecrets();
    void storedSettingsKeepSecretsAndRefuseBadRecords();
    void passwordGuardsChanges_data();
    void passwordGuardsChanges();
    void logListsArePaged_data();
    void logListsArePaged();
    void logContentComesInChunks();
    void badLogRequestsAreRefused_data();
    void badLogRequestsAreRefused();
    void logsAreRemoved();
    void instanceStatusAndCommands();
    void badInputKeepsTheFarmhandServing();
    void dropOnClosesTheLink();
};

// Address and port are only compared for accepted rows. The defaults row pins the loopback address
// and port 9785.
void FarmhandTest::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port");

    QTest::newRow("defaults") << QStringList{} << true << "127.0.0.1" << 9785;
    QTest::newRow("a host of the sample farm")
        << QStringList{"--address", "127.0.1.7", "--host-name", "render6", "--seed", "6"} << true << "127.0.1.7"
        << 9785;
    QTest::newRow("port") << QStringList{"--port", "19785"} << true << "127.0.0.1" << 19785;
    QTest::newRow("not loopback") << QStringList{"--address", "192.168.1.4"} << false << "" << 0;
    QTest::newRow("not an address") << QStringList{"--address", "render0"} << false << "" << 0;
    QTest::newRow("port 0") << QStringList{"--port", "0"} << false << "" << 0;
    QTest::newRow("port too large") << QStringList{"--port", "70000"} << false << "" << 0;
    QTest::newRow("chunk size too large") << QStringList{"--chunk-size", "999999999"} << false << "" << 0;
    QTest::newRow("no instance") << QStringList{"--instances", "0"} << false << "" << 0;
    QTest::newRow("drop-on not a code") << QStringList{"--drop-on", "x"} << false << "" << 0;
    QTest::newRow("positional") << QStringList{"extra"} << false << "" << 0;
}

void FarmhandTest::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, accepted);
    SimFarmhandOptions options;
    QString error;
    // The list starts with the program name, as an argument vector does, so only the row's own
    // entries are read as arguments; in the positional row, "extra" is left over and refused.
    QCOMPARE(options.parse(QStringList{"rovane-farmhand"} + arguments, &error), accepted);
    // A refused command line must always come with a reason.
    if (!accepted) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QFETCH(QString, address);
    QFETCH(int, port);
    QCOMPARE(options.address.toString(), address);
    QCOMPARE(int(options.port), port);
}

// Generates three nodes without any server. Equal options must give equal settings, log names and
// log content. Changing only the seed from 3 to 4 must change the process log names. Seed 3 gives
// 12 process logs, a count logsAreRemoved relies on.
void FarmhandTest::sameSeedSameNode()
{
    SimNode first;
    SimNode again;
    SimNode other;
    SimFarmhandOptions options = testOptions();
    first.generate(options);
    again.generate(options);
    options.seed = 4;
    other.generate(options);

    QCOMPARE(again.settingsForConsole(), first.settingsForConsole());
    QCOMPARE(again.logNames(SimNode::LogKind::Process), first.logNames(SimNode::LogKind::Process));
    const QString log = first.logNames(SimNode::LogKind::Process).first();
    QCOMPARE(again.logContent(SimNode::LogKind::Process, log), first.logContent(SimNode::LogKind::Process, log));
    QVERIFY(other.logNames(SimNode::LogKind::Process) != first.logNames(SimNode::LogKind::Process));
    QCOMPARE(first.logNames(SimNode::LogKind::Process).size(), 12);
    QVERIFY(first.logNames(SimNode::LogKind::Activity).contains(QStringLiteral("farmhand.log")));
}

// Reads are not protected here, so no password is given. The record shows that a password is
// enabled, while the management password field comes back empty and the secret appears nowhere in
// the bytes.
void FarmhandTest::settingsAreReadWithoutSecrets()
{
    SimFarmhandOptions options = testOptions();
    options.password = QStringLiteral("s3cret");
    Farmhand farmhand(options);
    Peer console;
    QVERIFY(console.connectTo(farmhand.port()));

    const Message reply = console.ask(NC::Settings, QByteArray(), NC::SettingsRecord);
    QCOMPARE(reply.code, NC::SettingsRecord);
    // One line per field, each ended by '\n', so a record has exactly FieldCount newlines.
    QCOMPARE(reply.payload.count('\n'), nodeSettingsRecord::FieldCount);
    QVERIFY(reply.payload.endsWith('\n'));
    nodeSettingsRecord record;
    QVERIFY(record.Unmarshall(reply.payload));
    // The default options give two instances, as badInputKeepsTheFarmhandServing also expects.
    QCOMPARE(record.value(Field::numInstances), QStringLiteral("2"));
    QVERIFY(record.flag(Field::enablePassword));
    QCOMPARE(record.value(Field::managementPassword), QString());
    QVERIFY(!reply.payload.contains("s3cret"));
    QCOMPARE(record.driveMaps().size(), 2);
    QCOMPARE(record.timeRules(Field::availabilityRules).size(), 2);
    QCOMPARE(record.templateVariables().first().name, QStringLiteral("ENABLED"));
}

void FarmhandTest::storedSettingsKeepSecretsAndRefuseBadRecords()
{
    SimFarmhandOptions options = testOptions();
    options.password = QStringLiteral("s3cret");
    Farmhand farmhand(options);
    Peer console;
    QVERIFY(console.connectTo(farmhand.port()));
    // The password goes base64-encoded and without waiting for an answer; it reaches the farmhand
    // ahead of the next request on the same link.
    console.socket.send(NC::Password, QByteArray("s3cret").toBase64());

    nodeSettingsRecord record;
    QVERIFY(record.Unmarshall(console.ask(NC::Settings, QByteArray(), NC::SettingsRecord).payload));
    record.setValue(Field::nodePriority, QStringLiteral("77"));
    record.setValue(Field::username, QStringLiteral("render"));
    record.setValue(Field::password, QStringLiteral("imp"));
    // A stored record is answered with Settings and an empty payload.
    QCOMPARE(console.ask(NC::SettingsRecord, record.Marshall(), NC::Settings).payload, QByteArray());
    QCOMPARE(farmhand.node().storedCount(), 1);
    QCOMPARE(farmhand.node().settings().value(Field::nodePriority), QStringLiteral("77"));
    // The management password was sent back empty: the node keeps its own.
    QCOMPARE(farmhand.node().managementPassword(), QStringLiteral("s3cret"));
    // The run-as password is stored as sent, unlike the management password.
    QCOMPARE(farmhand.node().settings().value(Field::password), QStringLiteral("imp"));

    // A record that does not read changes nothing and ends the link.
    const nodeSettingsRecord before = farmhand.node().settings();
    // Three lines cannot be read as a record of FieldCount fields, so the farmhand closes the
    // link.
    console.socket.send(NC::SettingsRecord, "1\n2\n3\n");
    QVERIFY(console.waitForClose());
    // The failed store must leave both the settings and the store count as they were.
    QVERIFY(farmhand.node().settings() == before);
    QCOMPARE(farmhand.node().storedCount(), 1);
}

// asked tells whether the farmhand must ask for the password before answering. Changes always ask;
// reads ask only when protectReads is set.
void FarmhandTest::passwordGuardsChanges_data()
{
    QTest::addColumn<bool>("protectReads");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("asked");

    QTest::newRow("store") << false << NC::SettingsRecord << true;
    QTest::newRow("remove") << false << NC::RemoveProcessLog << true;
    QTest::newRow("read, reads open") << false << NC::Settings << false;
    QTest::newRow("read, reads protected") << true << NC::Settings << true;
    QTest::newRow("list, reads protected") << true << NC::ActivityLogList << true;
}

void FarmhandTest::passwordGuardsChanges()
{
    QFETCH(bool, protectReads);
    QFETCH(int, code);
    QFETCH(bool, asked);
    SimFarmhandOptions options = testOptions();
    // The non-ASCII letter checks that the password is compared as UTF-8 before base64.
    options.password = QStringLiteral("pässword");
    options.protectReads = protectReads;
    Farmhand farmhand(options);
    Peer console;
    QVERIFY(console.connectTo(farmhand.port()));

    // A valid request for each code: the node's own record to store, "*" to remove every process
    // log, offset 0 to list, and nothing to read.
    const QByteArray payload = code == NC::SettingsRecord     ? farmhand.node().settingsForConsole()
                               : code == NC::RemoveProcessLog ? QByteArray("*")
                               : code == NC::ActivityLogList  ? QByteArray("0\n")
                                                              : QByteArray();
    // A store is answered by Settings and a read by SettingsRecord; every other code is answered
    // with the same code.
    const int answer = code == NC::SettingsRecord ? NC::Settings
                       : code == NC::Settings     ? NC::SettingsRecord
                                                  : code;
    console.socket.send(code, payload);
    if (!asked) {
        QVERIFY(console.waitFor(answer));
        QCOMPARE(console.of(NC::PasswordRequired).size(), 0);
        return;
    }
    // The first request draws one PasswordRequired.
    QVERIFY(console.waitFor(NC::PasswordRequired, 1));
    // Wrong, then not base64, then right; the request is repeated each time.
    for (const QByteArray &given : {QByteArray("wrong").toBase64(), QByteArray("#not base64#"),
                                    QStringLiteral("pässword").toUtf8().toBase64()}) {
        // Each password is followed by the guarded request again. The wrong password and the one
        // that is not base64 each draw one more PasswordRequired, and the right one lets the third
        // request through.
        console.socket.send(NC::Password, given);
        console.socket.send(code, payload);
    }
    QVERIFY(console.waitFor(answer));
    // 1 + 2 = 3 prompts in all.
    QCOMPARE(console.of(NC::PasswordRequired).size(), 3);
    // The link stays open for the next change without a new password.
    console.socket.send(code, payload);
    // The second answer comes with no new prompt, so the count stays at 3.
    QVERIFY(console.waitFor(answer, 2));
    QCOMPARE(console.of(NC::PasswordRequired).size(), 3);
}

void FarmhandTest::logListsArePaged_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("kind");
    QTest::newRow("process") << NC::ProcessLogList << int(SimNode::LogKind::Process);
    QTest::newRow("activity") << NC::ActivityLogList << int(SimNode::LogKind::Activity);
}

void FarmhandTest::logListsArePaged()
{
    QFETCH(int, code);
    QFETCH(int, kind);
    Farmhand farmhand;
    Peer console;
    QVERIFY(console.connectTo(farmhand.port()));

    // Both kinds must list exactly the node's names, in the node's order.
    const QStringList names = listAll(console, code);
    QCOMPARE(names, farmhand.node().logNames(SimNode::LogKind(kind)));
    // Pages of at most five names, then one empty page.
    for (const Message &page : console.of(code))
        QVERIFY(page.payload.count('\n') <= 5);
    // The last page recorded is the empty one that ended listAll.
    QCOMPARE(console.of(code).last().payload, QByteArray());
}

void FarmhandTest::logContentComesInChunks()
{
    Farmhand farmhand;
    Peer console;
    QVERIFY(console.connectTo(farmhand.port()));
    // Takes the third process log, which must be longer than 2000 bytes so that it spans at least
    // three chunks.
    const QString name = farmhand.node().logNames(SimNode::LogKind::Process).at(2);
    const QByteArray expected = farmhand.node().logContent(SimNode::LogKind::Process, name);
    QVERIFY(expected.size() > 2000);

    QByteArray content;
    int offset = 0;
    int chunks = 0;
    for (;;) {
        // The request is the name and the offset, each ended by '\n'. The reply holds the total
        // size, the next offset and the chunk in base64.
        const Message reply = console.ask(NC::ProcessLogContent, name.toUtf8() + '\n' + QByteArray::number(offset) + '\n',
                                          NC::ProcessLogContent);
        const QList<QByteArray> fields = reply.payload.split('\n');
        QCOMPARE(fields.first().toInt(), expected.size());
        // A reply with fewer than three newlines carries no chunk, which ends the reading.
        if (reply.payload.count('\n') < 3)
            break;
        const QByteArray chunk = QByteArray::fromBase64(fields.at(2));
        QVERIFY(chunk.size() <= 1000);
        content += chunk;
        // The next offset must equal the old offset plus the decoded chunk's size.
        QCOMPARE(fields.at(1).toInt(), offset + chunk.size());
        offset = fields.at(1).toInt();
        // Stops a reply that never ends the chunks from looping forever.
        QVERIFY(++chunks < 1000);
    }
    QCOMPARE(content, expected);
    // A ceiling division: 2500 bytes gives (2500 + 999) / 1000 = 3 chunks, of 1000, 1000 and 500
    // bytes.
    QCOMPARE(chunks, (expected.size() + 999) / 1000);
}

// named is the expected LogUnavailable payload: the requested name plus '\n'. That is "\n" for an
// empty name, and a remove payload without a newline still gets one.
void FarmhandTest::badLogRequestsAreRefused_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("named");

    QTest::newRow("unknown log") << NC::ProcessLogContent << QByteArray("nope.log\n0\n") << QByteArray("nope.log\n");
    QTest::newRow("activity log asked as process log")
        << NC::ProcessLogContent << QByteArray("farmhand.log\n0\n") << QByteArray("farmhand.log\n");
    QTest::newRow("offset not a number")
        << NC::ActivityLogContent << QByteArray("farmhand.log\nx\n") << QByteArray("farmhand.log\n");
    QTest::newRow("negative offset")
        << NC::ActivityLogContent << QByteArray("farmhand.log\n-5\n") << QByteArray("farmhand.log\n");
    QTest::newRow("a path instead of a name")
        << NC::ActivityLogContent << QByteArray("../../etc/passwd\n0\n") << QByteArray("../../etc/passwd\n");
    QTest::newRow("remove unknown") << NC::RemoveActivityLog << QByteArray("nope.log") << QByteArray("nope.log\n");
    QTest::newRow("remove nothing") << NC::RemoveProcessLog << QByteArray() << QByteArray("\n");
}

void FarmhandTest::badLogRequestsAreRefused()
{
    QFETCH(int, code);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, named);
    Farmhand farmhand;
    Peer console;
    QVERIFY(console.connectTo(farmhand.port()));
    const int logs = farmhand.node().logNames(SimNode::LogKind::Process).size()
                     + farmhand.node().logNames(SimNode::LogKind::Activity).size();

    // A refusal is a LogUnavailable answer, not a closed link.
    QCOMPARE(console.ask(code, payload, NC::LogUnavailable).payload, named);
    QVERIFY(console.connected());
    // No refused request may remove any log of either kind.
    QCOMPARE(farmhand.node().logNames(SimNode::LogKind::Process).size()
                 + farmhand.node().logNames(SimNode::LogKind::Activity).size(),
             logs);
}

void FarmhandTest::logsAreRemoved()
{
    Farmhand farmhand;
    Peer console;
    QVERIFY(console.connectTo(farmhand.port()));
    const QString name = farmhand.node().logNames(SimNode::LogKind::Process).first();

    // A removal is answered by echoing the name plus '\n'. The process logs drop from 12 to 11.
    QCOMPARE(console.ask(NC::RemoveProcessLog, name.toUtf8(), NC::RemoveProcessLog).payload, name.toUtf8() + '\n');
    QVERIFY(!farmhand.node().hasLog(SimNode::LogKind::Process, name));
    QCOMPARE(farmhand.node().logNames(SimNode::LogKind::Process).size(), 11);

    // "*" removes every activity log and leaves the 11 process logs alone.
    QCOMPARE(console.ask(NC::RemoveActivityLog, "*", NC::RemoveActivityLog).payload, QByteArray("*\n"));
    QVERIFY(farmhand.node().logNames(SimNode::LogKind::Activity).isEmpty());
    QCOMPARE(farmhand.node().logNames(SimNode::LogKind::Process).size(), 11);
}

void FarmhandTest::instanceStatusAndCommands()
{
    SimFarmhandOptions options = testOptions();
    options.instances = 3;
    options.password = QStringLiteral("s3cret");   // the warden never gives one
    Farmhand farmhand(options);
    Peer warden;
    QVERIFY(warden.connectTo(farmhand.port()));

    QCOMPARE(warden.ask(NC::InstanceCountRequest, QByteArray(), NC::InstanceCount).payload, QByteArray("3\n"));
    // "0" asks for every instance: one InstanceStatus per instance, numbered from 1, each holding
    // the number, the status and the priority.
    warden.socket.send(NC::InstanceStatusRequest, "0");
    QVERIFY(warden.waitFor(NC::InstanceStatus, 3));
    for (int i = 0; i < 3; ++i) {
        const QList<QByteArray> fields = warden.of(NC::InstanceStatus).at(i).payload.split('\n');
        QCOMPARE(fields.at(0).toInt(), i + 1);
        QCOMPARE(fields.at(1).toInt(), farmhand.node().instance(i + 1)->status);
    }

    // status is the whole expected InstanceStatus payload: the instance, its status and its
    // priority.
    struct Step
    {
        int code;
        QByteArray payload;
        QByteArray status;
    };
    const QList<Step> steps = {
        {NC::PauseInstance, "1\n", "1\n2\n2\n"},        {NC::ResumeInstance, "1\n", "1\n1\n2\n"},
        {NC::KillAndRedoInstance, "2\n", "2\n8\n2\n"},  {NC::KillAndPauseInstance, "2\n", "2\n2\n2\n"},
        {NC::KillAndGoOnInstance, "2\n", "2\n1\n2\n"},  {NC::SetInstancePriority, "3\n4\n", "3\n%1\n4\n"},
    };
    for (const Step &step : steps) {
        QByteArray status = step.status;
        // A priority change keeps the instance's status, so instance 3's current status fills in
        // the %1.
        status.replace("%1", QByteArray::number(farmhand.node().instance(3)->status));
        QCOMPARE(warden.ask(step.code, step.payload, NC::InstanceStatus).payload, status);
    }
    // Commands are answered even though a password is set and the warden never sends one.
    QCOMPARE(warden.of(NC::PasswordRequired).size(), 0);

    // Instances that do not exist and priorities out of range are ignored;
    // the link goes on.
    const int answers = warden.messages.size();
    // Instance 0, instance 4 of three, a non-number and an empty payload each draw no reply.
    for (const QByteArray &bad : {QByteArray("0\n"), QByteArray("4\n"), QByteArray("x\n"), QByteArray()})
        warden.socket.send(NC::PauseInstance, bad);
    // Priority 9 is refused, so instance 1 keeps priority 2.
    warden.socket.send(NC::SetInstancePriority, "1\n9\n");
    // A soft restart is counted without any reply.
    warden.socket.send(NC::SoftRestart, "0\n");
    QCOMPARE(warden.ask(NC::InstanceCountRequest, QByteArray(), NC::InstanceCount).payload, QByteArray("3\n"));
    // Only the count answer was added. The test relies on the farmhand handling frames in order,
    // so this answer shows that all the earlier frames were handled.
    QCOMPARE(warden.messages.size(), answers + 1);
    QCOMPARE(farmhand.node().instance(1)->priority, 2);
    QCOMPARE(farmhand.server->softRestarts(), 1);
}

void FarmhandTest::badInputKeepsTheFarmhandServing()
{
    Farmhand farmhand;
    Peer console;
    QVERIFY(console.connectTo(farmhand.port()));

    // An unknown code is ignored and the link goes on.
    console.socket.send(4242, "whatever");
    // The same link still answers, with the default two instances.
    QCOMPARE(console.ask(NC::InstanceCountRequest, QByteArray(), NC::InstanceCount).payload, QByteArray("2\n"));

    // A damaged frame and a frame beyond any record's size end that link
    // only; the farmhand serves the next one.
    QTcpSocket raw;
    raw.connectToHost(QStringLiteral("127.0.0.1"), farmhand.port());
    QVERIFY(raw.waitForConnected(TestWaits::ConditionMs));
    // Bytes 1 to 4 of the frame carry its length, as the next case shows. Writing 1 there, over a
    // frame with an empty payload, gives a frame that does not read, and that link is closed.
    raw.write(PeerFrameCodec::encodeRaw(0, NC::Settings, QByteArray()).replace(1, 4, QByteArray("\x01\x00\x00\x00", 4)));
    QTRY_COMPARE(raw.state(), QAbstractSocket::UnconnectedState);

    QTcpSocket huge;
    huge.connectToHost(QStringLiteral("127.0.0.1"), farmhand.port());
    QVERIFY(huge.waitForConnected(TestWaits::ConditionMs));
    QByteArray header = PeerFrameCodec::encodeRaw(0, NC::SettingsRecord, QByteArray());
    // 64 << 20 is 67,108,864 bytes, written in host byte order. Only the header is sent, so the
    // link is closed on the length alone.
    const quint32 length = quint32(64) << 20;
    header.replace(1, 4, QByteArray(reinterpret_cast<const char *>(&length), 4));
    huge.write(header);
    QTRY_COMPARE(huge.state(), QAbstractSocket::UnconnectedState);

    // The console's link must have lived through both closes and still be served.
    QVERIFY(console.connected());
    QCOMPARE(console.ask(NC::Settings, QByteArray(), NC::SettingsRecord).payload,
             farmhand.node().settingsForConsole());
}

void FarmhandTest::dropOnClosesTheLink()
{
    SimFarmhandOptions options = testOptions();
    // Settings in dropOn makes the farmhand close the link on that code instead of answering.
    options.dropOn = {NC::Settings};
    Farmhand farmhand(options);
    Peer console;
    QVERIFY(console.connectTo(farmhand.port()));
    // The spy is made before the request so the close signal cannot be missed.
    QSignalSpy closed(farmhand.server.get(), &SimFarmhandServer::connectionClosed);

    console.socket.send(NC::Settings, QByteArray());
    QVERIFY(console.waitForClose());
    QVERIFY(console.of(NC::SettingsRecord).isEmpty());
    // The signal may come after the client has already seen the close, hence the retrying compare.
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(farmhand.server->openConnections(), 0);

    Peer next;
    QVERIFY(next.connectTo(farmhand.port()));
    // A new link is served as usual: the first page holds 5 names.
    QCOMPARE(next.ask(NC::ProcessLogList, "0\n", NC::ProcessLogList).payload.count('\n'), 5);
}

int main(int argc, char **argv)
{
    TestProfile profile;
    // The offscreen platform is set only when none is given, so a run can still choose a real one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FarmhandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_farmhand.moc"
