// The scripted dispatcher answers every request a console can send, and its
// own commands (engine status, queue snapshots, soft restart, hosts) answer
// as the console expects.
#include "DispatcherTestClient.h"
#include "TestProfile.h"

#include <SimConnection.h>
#include <SimDispatcherServer.h>
#include <SimFarm.h>
#include <SimOptions.h>
#include <SimTemplates.h>

#include <rclientlib/RFarmConstants.h>
#include <rclientlib/RJob.h>
#include <rclientlib/RServerStatus.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace RClientLib;
namespace MC = MessageCode;

namespace {

struct Dispatcher
{
    SimFarm farm;
    std::unique_ptr<SimDispatcherServer> server;

    explicit Dispatcher(SimTemplates *templates, int jobs = 30)
    {
        SimDispatcherOptions options;
        options.port = 0;
        QString error;
        // The administrator, and alice with the job rights alone.
        for (const char *spec : {"admin:secret:0x10000000", "alice:pw:0x400000001"}) {
            SimAccount account;
            SimAccount::parse(QString::fromLatin1(spec), &account, &error);
            options.accounts << account;
        }
        options.farm.seed = 11;
        options.farm.jobs = jobs;
        options.farm.hosts = 4;
        options.farm.logs = 5;
        options.farm.templateIds = templates->ids();
        farm.generate(options.farm);
        server.reset(new SimDispatcherServer(&farm, templates, options));
        if (!server->listen(&error))
            qFatal("cannot listen: %s", qPrintable(error));
    }
    quint16 port() const { return server->port(); }
};

QString sourceFile(const QString &relative)
{
    return QStringLiteral(ROVANE_TREE "/") + relative;
}

// The codes a console sends, as the code index declares them: every constant
// from the console's section through the both-ways section.
QMap<int, QString> indexedConsoleCodes()
{
    QMap<int, QString> codes;
    QFile header(sourceFile(QStringLiteral("libs/rnet/DispatcherMessageCodes.h")));
    if (!header.open(QIODevice::ReadOnly | QIODevice::Text))
        return codes;
    static const QRegularExpression constant(QStringLiteral(R"(constexpr int (\w+) = (\d+);)"));
    bool inConsoleSections = false;
    while (!header.atEnd()) {
        const QString line = QString::fromUtf8(header.readLine());
        if (line.contains(QLatin1String("// Sent by the console")))
            inConsoleSections = true;
        else if (line.contains(QLatin1String("// Sent by the dispatcher")))
            inConsoleSections = false;
        const QRegularExpressionMatch match = constant.match(line);
        if (inConsoleSections && match.hasMatch())
            codes.insert(match.captured(2).toInt(), match.captured(1));
    }
    return codes;
}

// Request codes written as bare numbers in the console's sources, as
// "file: code": an argument of a send call, or a value in a table row keyed
// by an action name (the nodes view's request table). Only numbers that are
// request codes count, so that payload values and sizes pass.
QStringList bareConsoleCodes(const QMap<int, QString> &requestCodes)
{
    QStringList found;
    static const QRegularExpression strings(QStringLiteral(R"("(?:[^"\\\n]|\\.)*")"));
    static const QRegularExpression call(
        QStringLiteral(R"(\b(?:sendRequest|sendIds|send|reply|purge)\s*\(([^;]*?)\)\s*;)"));
    static const QRegularExpression tableRow(QStringLiteral(R"(\{\s*"\w+"\s*,([^{};]*)\})"));
    static const QRegularExpression number(QStringLiteral(R"((?<![\w.])(\d{3,4})(?![\w.]))"));
    QDirIterator files(sourceFile(QStringLiteral("console")),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        QString code = text;
        code.replace(strings, QStringLiteral("\"\""));
        auto scan = [&](const QString &source, const QRegularExpression &pattern) {
            for (auto it = pattern.globalMatch(source); it.hasNext();) {
                const QString arguments = it.next().captured(1);
                for (auto n = number.globalMatch(arguments); n.hasNext();) {
                    const int value = n.next().captured(1).toInt();
                    if (requestCodes.contains(value))
                        found << QStringLiteral("%1: %2").arg(file.fileName()).arg(value);
                }
            }
        };
        scan(code, call);
        // Table rows are read before strings are blanked: their key is a string.
        scan(text, tableRow);
    }
    return found;
}

bool selecting(const DispatcherTestClient &client)
{
    RServerStatus status;
    return status.Unmarshall(client.last(MC::ServerStatus).payload) && status.getSelectionStatus();
}

} // namespace

class DispatcherCommandsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyConsoleRequestIsHandled();
    void requestCodesAreNamed();
    void engineStatusTurnsAndIsAnswered();
    void queueSnapshotRoundTrip();
    void largeQueueExports();
    void badSnapshotChangesNothing_data();
    void badSnapshotChangesNothing();
    void commandsNeedTheirRights_data();
    void commandsNeedTheirRights();
    void softRestartEndsTheLinks();
    void registerHost_data();
    void registerHost();

private:
    std::unique_ptr<SimTemplates> m_templates;
};

void DispatcherCommandsTest::initTestCase()
{
    m_templates.reset(new SimTemplates);
    QString error;
    QVERIFY2(m_templates->generate(2, &error), qPrintable(error));
}

// A request the dispatcher has no handler for is dropped and leaves the
// console waiting: each code the console can send must be in the table.
void DispatcherCommandsTest::everyConsoleRequestIsHandled()
{
    QMap<int, QString> codes = indexedConsoleCodes();
    QVERIFY2(codes.size() > 100, "the code index could not be read");
    QVERIFY(codes.contains(MC::SqlSnapshotExportRequest));
    QStringList unhandled;
    for (auto it = codes.cbegin(); it != codes.cend(); ++it)
        if (!SimConnection::handlers().contains(it.key()))
            unhandled << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
    QVERIFY2(unhandled.isEmpty(), qPrintable(unhandled.join(QLatin1String(", "))));
}

// A request code written as a number escapes the index, and so the check
// above: the console's sources send codes by name only.
void DispatcherCommandsTest::requestCodesAreNamed()
{
    const QMap<int, QString> codes = indexedConsoleCodes();
    QVERIFY2(codes.size() > 100, "the code index could not be read");
    const QStringList bare = bareConsoleCodes(codes);
    QVERIFY2(bare.isEmpty(), qPrintable(bare.join(QLatin1String(", "))));
}

// Each change answers the asker with the server status, whether or not the
// selection turned; stopped, the engine hands out no work.
void DispatcherCommandsTest::engineStatusTurnsAndIsAnswered()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));
    client.send(MC::DataFlowFilter, "7\n");
    client.send(MC::ConnectionStepsDone);
    client.settle();
    QVERIFY(dispatcher.farm.selecting());
    const int logs = dispatcher.farm.logs().size();

    client.clear();
    client.send(MC::SetEngineStatus);
    QVERIFY(client.waitFor(MC::ServerStatus));
    QVERIFY(!selecting(client));
    QVERIFY(!dispatcher.server->engineRunning());
    QCOMPARE(dispatcher.farm.logs().size(), logs + 1);
    QCOMPARE(dispatcher.farm.logs().last().getDescription(),
             QByteArray("Selection engine stopped"));
    QVERIFY(client.waitFor(MC::LogAdded));

    client.send(MC::SetEngineStatus);
    QVERIFY(client.waitFor(MC::ServerStatus, 2));
    QVERIFY(selecting(client));
    client.settle();
    QCOMPARE(client.count(MC::ServerStatus), 2);

    // With no work to hand out, a start is still answered.
    for (int id : dispatcher.farm.nodeIds())
        dispatcher.farm.mutableNode(id)->setStatus(NodeStatus::Paused);
    client.send(MC::SetEngineStatus);
    QVERIFY(client.waitFor(MC::ServerStatus, 3));
    client.send(MC::SetEngineStatus);
    QVERIFY(client.waitFor(MC::ServerStatus, 4));
    QVERIFY(!selecting(client));
    QVERIFY(dispatcher.server->engineRunning());
}

// An export is the queue as SQL in base64; importing it back adds the same
// jobs, folders keeping their children.
void DispatcherCommandsTest::queueSnapshotRoundTrip()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));
    const int jobs = dispatcher.farm.jobCount();
    const int folders = dispatcher.farm.folderCount();
    QVERIFY(folders > 0);

    client.send(MC::SqlSnapshotExportRequest);
    QVERIFY(client.waitFor(MC::SqlSnapshotExportData));
    const QByteArray::FromBase64Result sql =
        QByteArray::fromBase64Encoding(client.last(MC::SqlSnapshotExportData).payload.trimmed(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY(sql);
    QCOMPARE(sql.decoded.count("INSERT INTO jobs"), jobs);

    client.send(MC::SqlSnapshotImportRequest);
    QVERIFY(client.waitFor(MC::SqlSnapshotReadyForImport));
    client.send(MC::SqlSnapshotImportData, client.last(MC::SqlSnapshotExportData).payload);
    QVERIFY(client.waitFor(MC::SqlSnapshotImportDone));
    QCOMPARE(client.count(MC::SqlSnapshotImportFailed), 0);
    QCOMPARE(dispatcher.farm.jobCount(), 2 * jobs);
    QCOMPARE(dispatcher.farm.folderCount(), 2 * folders);
    int nested = 0;
    for (int id : dispatcher.farm.jobIds())
        if (dispatcher.farm.job(id).getParentId() >= 1)
            ++nested;
    int nestedBefore = 0;
    for (const QByteArray &line : sql.decoded.split('\n')) {
        const int quote = line.indexOf('\'');
        RJob job;
        if (quote > 0 &&
            job.Unmarshall(
                QByteArray::fromBase64(line.mid(quote + 1, line.lastIndexOf('\'') - quote - 1))) &&
            job.getParentId() >= 1)
            ++nestedBefore;
    }
    QCOMPARE(nested, 2 * nestedBefore);
}

// A queue whose snapshot outgrows the usual buffer still goes out: the
// console lifted its limits for it.
void DispatcherCommandsTest::largeQueueExports()
{
    Dispatcher dispatcher(m_templates.get(), 4000);
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));
    client.socket().setRcvBufferLimit(0);
    client.send(MC::SqlSnapshotExportRequest);
    QVERIFY(client.waitFor(MC::SqlSnapshotExportData, 1, 20000));
    QCOMPARE(client.count(MC::SqlSnapshotExportFailed), 0);
    QVERIFY(client.last(MC::SqlSnapshotExportData).payload.size() >
            QHFTCPSocket::DefaultBufferLimit);
}

void DispatcherCommandsTest::badSnapshotChangesNothing_data()
{
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QByteArray>("payload");
    const QByteArray header = "-- Rovane queue snapshot\n";
    RJob job;
    job.setName("imported");
    const QByteArray good = "INSERT INTO jobs (id, chunks, record) VALUES (1, 2, '" +
                            job.Marshall().toBase64() + "');\n";
    QTest::newRow("data without a request") << false << (header + good).toBase64();
    QTest::newRow("not base64") << true << QByteArray("%%% not base64 %%%");
    QTest::newRow("not a snapshot") << true << QByteArray("DROP TABLE jobs;\n").toBase64();
    QTest::newRow("a damaged line after a good one")
        << true
        << (header + good + "INSERT INTO jobs (id, chunks, record) VALUES (2, 0, 'x');\n")
               .toBase64();
    QTest::newRow("a foreign statement")
        << true << (header + good + "DELETE FROM jobs;\n").toBase64();
    QTest::newRow("an id twice") << true << (header + good + good).toBase64();
}

// A snapshot that cannot be read is refused whole, and the queue keeps
// what it had.
void DispatcherCommandsTest::badSnapshotChangesNothing()
{
    QFETCH(bool, asked);
    QFETCH(QByteArray, payload);
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));
    const QList<int> before = dispatcher.farm.jobIds();
    if (asked) {
        client.send(MC::SqlSnapshotImportRequest);
        QVERIFY(client.waitFor(MC::SqlSnapshotReadyForImport));
    }
    client.send(MC::SqlSnapshotImportData, payload);
    QVERIFY(client.waitFor(MC::SqlSnapshotImportFailed));
    QCOMPARE(client.count(MC::SqlSnapshotImportDone), 0);
    QCOMPARE(dispatcher.farm.jobIds(), before);
    QVERIFY(client.isConnected());
}

void DispatcherCommandsTest::commandsNeedTheirRights_data()
{
    QTest::addColumn<int>("code");
    for (int code :
         {MC::SetEngineStatus, MC::SqlSnapshotExportRequest, MC::SqlSnapshotImportRequest,
          MC::SqlSnapshotImportData, MC::DispatcherSoftRestart, MC::ScanHosts, MC::RegisterHost,
          MC::NodeRulesSummary})
        QTest::newRow(qPrintable(QString::number(code))) << code;
}

// Without the right, the answer is the refusal and nothing changes.
void DispatcherCommandsTest::commandsNeedTheirRights()
{
    QFETCH(int, code);
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectTo(dispatcher.port()));
    QCOMPARE(client.login("alice", "pw").value(0), QByteArray("0"));
    const int nodes = dispatcher.farm.nodeCount();
    client.send(code, "render9\n10.9.9.9\n2\n");
    QVERIFY(client.waitFor(MC::Unauthorized));
    QVERIFY(dispatcher.server->engineRunning());
    QCOMPARE(dispatcher.farm.nodeCount(), nodes);
    QVERIFY(client.isConnected());
}

// The restart ends every console's link; the service still takes new ones.
void DispatcherCommandsTest::softRestartEndsTheLinks()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient asker;
    DispatcherTestClient other;
    QVERIFY(asker.connectAsAdmin(dispatcher.port()));
    QVERIFY(other.connectAsAdmin(dispatcher.port()));
    asker.send(MC::DispatcherSoftRestart);
    QVERIFY(asker.waitForDisconnected());
    QVERIFY(other.waitForDisconnected());
    DispatcherTestClient later;
    QVERIFY(later.connectAsAdmin(dispatcher.port()));
}

void DispatcherCommandsTest::registerHost_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("added");
    QTest::newRow("new host") << QByteArray("render9\n10.9.9.9\n2\n") << true;
    QTest::newRow("known address") << QByteArray("again\n%1\n2\n") << false;
    QTest::newRow("no address") << QByteArray("render9\n\n2\n") << false;
    QTest::newRow("short address") << QByteArray("render9\n1\n2\n") << false;
    QTest::newRow("platform not a number") << QByteArray("render9\n10.9.9.9\nlinux\n") << false;
    QTest::newRow("no name") << QByteArray("\n10.9.9.9\n2\n") << false;
}

// A registered host joins the farm as an offline instance; what cannot be
// read, or a host already known, adds nothing.
void DispatcherCommandsTest::registerHost()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, added);
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));
    client.send(MC::DataFlowFilter, "7\n");
    client.send(MC::ConnectionStepsDone);
    payload.replace("%1", dispatcher.farm.hostAddresses().first().toLatin1());
    const int nodes = dispatcher.farm.nodeCount();
    client.send(MC::RegisterHost, payload);
    if (added) {
        QVERIFY(client.waitFor(MC::InstanceAdded));
        QCOMPARE(dispatcher.farm.nodeCount(), nodes + 1);
        const RNode node = dispatcher.farm.node(dispatcher.farm.nodeIds().last());
        QCOMPARE(node.getHostName(), QByteArray("render9"));
        QCOMPARE(node.getHostIP(), QByteArray("10.9.9.9"));
        QCOMPARE(node.getStatus(), int(NodeStatus::Offline));
    } else {
        client.settle();
        QCOMPARE(client.count(MC::InstanceAdded), 0);
        QCOMPARE(dispatcher.farm.nodeCount(), nodes);
    }
    QVERIFY(client.isConnected());
}

ROVANE_TEST_MAIN(DispatcherCommandsTest)
#include "tst_dispatcher_commands.moc"
