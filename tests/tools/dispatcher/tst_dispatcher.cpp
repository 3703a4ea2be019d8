/*
 * Drives the scripted dispatcher over real loopback sockets with DispatcherTestClient. Each test
 * builds its own Dispatcher, a SimFarm generated from fixed settings plus a SimDispatcherServer on
 * a free port, then logs a console in and checks the replies against the farm's state. The
 * template set made in initTestCase is shared by most tests and must outlive every Dispatcher,
 * which keeps only a pointer to it; the tests that change templates make a set of their own. The
 * helpers idList, jobValue and pickJob build id lists, read job values by name and choose jobs for
 * the table-driven cases.
 */
#include "DispatcherTestClient.h"
#include "TestProfile.h"

#include <SimConnection.h>
#include <SimDispatcherServer.h>
#include <SimFarm.h>
#include <SimLiveChanges.h>
#include <SimOptions.h>
#include <SimTemplates.h>

#include <rnet/DispatcherMessageCodes.h>
#include <rnet/PeerFrameCodec.h>
#include <rclientlib/RDispatcherConfiguration.h>
#include <rclientlib/RGroup.h>
#include <rclientlib/RJob.h>
#include <rclientlib/RRepository.h>
#include <rclientlib/RUser.h>
#include <rclientlib/RServerStatus.h>
#include <rtemplate/RManager.h>

#include <QApplication>
#include <QRandomGenerator>
#include <QCryptographicHash>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

#include <rclientlib/RFarmConstants.h>

using namespace RClientLib;
namespace MC = MessageCode;

namespace {

using Rights::AllRights;
using Rights::ReceiveJobs;

// A running scripted dispatcher on a free loopback port.
struct Dispatcher
{
    // Declared before server, so the farm is built first and destroyed last; the server is given
    // &farm.
    SimFarm farm;
    std::unique_ptr<SimDispatcherServer> server;

    // Options are taken by value, so the port, accounts and farm settings set here leave the
    // caller's copy untouched.
    Dispatcher(SimTemplates *templates, SimDispatcherOptions options = {})
    {
        // Port 0 lets the system choose a free port, which port() reads back, so tests never
        // collide on a fixed number.
        options.port = 0;
        // The default accounts apply only when the caller supplied none. In each spec the third
        // field is the account's rights, as managementTransfers reads alice's back as 0x400000001.
        // The login rows show what the extra fields of the denied and bypass specs lead to.
        if (options.accounts.isEmpty()) {
            QString error;
            for (const char *spec : {"admin:secret:0x10000000", "alice:pw:0x400000001",
                                     "denied:pw:0x10000000:4", "bypass:pw:0x10000000:0:1:1"}) {
                SimAccount account;
                SimAccount::parse(QString::fromLatin1(spec), &account, &error);
                options.accounts << account;
            }
        }
        // A fixed seed and fixed sizes make the same farm on every run; tests rely on 30 logs and
        // 3 pools, and deterministicSeed shows that one seed gives one farm.
        options.farm.seed = 7;
        options.farm.jobs = 40;
        options.farm.hosts = 5;
        options.farm.logs = 30;
        options.farm.pools = 3;
        // Both owners get jobs, so pickJob finds one for "admin" and one for "alice".
        options.farm.owners = QStringList{QStringLiteral("admin"), QStringLiteral("alice")};
        options.farm.templateIds = templates->ids();
        farm.generate(options.farm);
        // The farm is generated before the server is made from it.
        server.reset(new SimDispatcherServer(&farm, templates, options));
        QString error;
        // qFatal ends the whole run, since a constructor cannot fail a QTest check.
        if (!server->listen(&error))
            qFatal("cannot listen: %s", qPrintable(error));
    }
    quint16 port() const { return server->port(); }
};

QByteArray idList(const QList<int> &ids)
{
    QByteArrayList parts;
    for (int id : ids)
        parts << QByteArray::number(id);
    // For example, {4, 9} gives "4,9" with no trailing comma; requests that want one add ",\n"
    // themselves.
    return parts.join(',');
}

// A few job values by name, for table-driven checks.
QByteArray jobValue(const RJob &job, const QByteArray &key)
{
    QByteArray value;
    bool state = false;
    // Flags and numbers are written in decimal, so a paused job reads "1".
    if (key == "paused")
        return QByteArray::number(job.getPaused());
    if (key == "locked")
        return QByteArray::number(job.getLocked());
    if (key == "priority")
        return QByteArray::number(job.getPriority());
    if (key == "name")
        return job.getName();
    if (key == "pools")
        return job.getIncludedPools();
    // Flag, space, then the value to 10 significant digits: a value of 1.23457e+06 reads "1
    // 1234570".
    if (key == "ram")
        return QByteArray::number(job.getOverrideMinimumRam()) + ' '
               + QByteArray::number(job.getOverrideMinimumRamValue(), 'g', 10);
    if (key == "timeout")
        return QByteArray::number(job.getOverrideChunksTimeout()) + ' '
               + QByteArray::number(job.getOverrideChunksTimeoutValue());
    if (key == "startsOn")
        return QByteArray::number(job.getStartsOn());
    if (key == "memo" && job.attributeGetString("memo", value))
        return value;
    // The attribute's text, then its flag as 0 or 1, for example "/out/f_####.exr 1".
    if (key == "mask" && job.attributeGetString("expected_mask", value, &state))
        return value + ' ' + QByteArray::number(state);
    // An unknown key or a missing attribute gives "?", which no expected value in the table
    // equals.
    return "?";
}

// A job of the owner that is neither a folder nor locked, paused or done.
int pickJob(const SimFarm &farm, const QByteArray &owner)
{
    for (int id : farm.jobIds()) {
        const RJob job = farm.job(id);
        // Type 0 is a job, as opposed to the type 1 that CreateFolder gives; the first match in
        // jobIds order wins.
        if (job.getJobType() == 0 && job.getOwner() == owner && !job.getLocked() && !job.getPaused()
            && job.getStatus() < JobStatus::Completed)
            return id;
    }
    // 0 when nothing qualifies; every caller checks the id with QVERIFY.
    return 0;
}

} // namespace

class DispatcherTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void options_data();
    void options();
    void login_data();
    void login();
    void handshakeDownloads();
    void templateExchange();
    void templateUpload();
    void jobsSinceCache();
    void chunksAndHistory();
    void startedJobsHaveTheirFirstChunksStart();
    void dispatcherLogFiles();
    void jobActions_data();
    void jobActions();
    void moveCreateAndDelete();
    void rightsAreChecked();
    void largePayloadGoesCompressed();
    void nodeCommands();
    void selectionStatus();
    void managementTransfers();
    void workUnderWayUntilTheLastAcknowledgement_data();
    void workUnderWayUntilTheLastAcknowledgement();
    void workUnderWayUntilAFarmChangeIsChecked();
    void managementUploads();
    void malformedInput_data();
    void malformedInput();
    void everyHandlerSurvivesJunk();
    void liveChangesAndDatagrams();
    void deterministicSeed();

private:
    // Shared by all tests; reset only in cleanupTestCase, after every Dispatcher that points at it
    // is gone.
    std::unique_ptr<SimTemplates> m_templates;
};

void DispatcherTest::initTestCase()
{
    m_templates.reset(new SimTemplates);
    QString error;
    // Three templates; handshakeDownloads relies on there being at least two, so that dropping the
    // last one still leaves a list.
    QVERIFY2(m_templates->generate(3, &error), qPrintable(error));
    QCOMPARE(m_templates->count(), 3);
}

void DispatcherTest::cleanupTestCase()
{
    m_templates.reset();
}

void DispatcherTest::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("accounts");

    // The accounts column counts the parsed accounts: the built-in admin alone gives 1.
    QTest::newRow("defaults") << QStringList{} << true << 1;
    QTest::newRow("run script") << QStringList{"--port", "9781", "--jobs", "300", "--hosts", "20", "--verbose"}
                                << true << 1;
    // A non-loopback address is refused without --allow-remote, and also refused with it but
    // without an admin password.
    QTest::newRow("remote refused") << QStringList{"--address", "10.1.2.3"} << false << 0;
    QTest::newRow("remote without password") << QStringList{"--address", "10.1.2.3", "--allow-remote"} << false
                                             << 0;
    QTest::newRow("remote allowed") << QStringList{"--address", "10.1.2.3", "--allow-remote", "--admin-password",
                                                   "s3"}
                                    << true << 1;
    QTest::newRow("ipv6 loopback") << QStringList{"--address", "::1"} << true << 1;
    // Admin plus bob and eve give 3; an --account named admin replaces the built-in one, so the
    // count stays 1.
    QTest::newRow("accounts") << QStringList{"--account", "bob:x:0x3", "--account", "eve:y:5:2"} << true << 3;
    QTest::newRow("account replaces admin") << QStringList{"--account", "admin:other:1"} << true << 1;
    QTest::newRow("no admin") << QStringList{"--no-admin", "--account", "bob:x:1"} << true << 1;
    QTest::newRow("bad account") << QStringList{"--account", "bob"} << false << 0;
    QTest::newRow("bad rights") << QStringList{"--account", "bob:x:lots"} << false << 0;
    // 70000 lies above the largest TCP port, 65535.
    QTest::newRow("bad port") << QStringList{"--port", "70000"} << false << 0;
    QTest::newRow("any free port") << QStringList{"--port", "0"} << true << 1;
    // Port 0 is accepted for the console port but refused for the management port.
    QTest::newRow("management port 0") << QStringList{"--management-port", "0"} << false << 0;
    QTest::newRow("negative jobs") << QStringList{"--jobs", "-3"} << false << 0;
    QTest::newRow("bad rate") << QStringList{"--rate", "fast"} << false << 0;
    QTest::newRow("stray argument") << QStringList{"extra"} << false << 0;
}

void DispatcherTest::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, accepted);
    QFETCH(int, accounts);
    SimDispatcherOptions options;
    QString error;
    // The program name comes first, in the place of argv[0].
    const bool ok = options.parse(QStringList{"rovane-dispatcher"} + arguments, &error);
    QVERIFY2(ok == accepted, qPrintable(error));
    if (!ok)
        return;
    QCOMPARE(options.accounts.size(), accounts);
    // Only the "run script" row passes --jobs, with 300.
    if (arguments.contains("--jobs"))
        QCOMPARE(options.farm.jobs, 300);
    // Every accepted row without --allow-remote, ::1 included, must end on a loopback address.
    if (!arguments.contains("--allow-remote"))
        QVERIFY(options.address.isLoopback());
}

void DispatcherTest::login_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("guests");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");

    // The request's fields are host, user, password and two more lines. The reply's first field is
    // the result: 0 accepted, 2 guest, 3 refused, 4 directory down. For admin the second field,
    // 268435456, is the spec's 0x10000000 written in decimal.
    QTest::newRow("admin") << QByteArray("h\nadmin\nsecret\n1\n0\n") << false << QByteArray("0\n268435456\n0\n0\n")
                           << true;
    QTest::newRow("wrong password") << QByteArray("h\nadmin\nnope\n1\n0\n") << false << QByteArray("3\n0\n0\n0\n")
                                    << false;
    QTest::newRow("unknown user") << QByteArray("h\nmallory\nx\n1\n0\n") << false << QByteArray("3\n0\n0\n0\n")
                                  << false;
    QTest::newRow("guest") << QByteArray("h\nmallory\nx\n1\n0\n") << true << QByteArray("2\n17179869184\n0\n0\n")
                           << true;
    // Guest logins cover only unknown names: admin with a wrong password is still refused with 3.
    QTest::newRow("known user is no guest") << QByteArray("h\nadmin\nnope\n1\n0\n") << true
                                            << QByteArray("3\n0\n0\n0\n") << false;
    QTest::newRow("directory down") << QByteArray("h\ndenied\npw\n1\n0\n") << false
                                    << QByteArray("4\n0\n0\n0\n") << false;
    // The request's last two lines, 1 and 1, come back as the reply's last two fields.
    QTest::newRow("bypassed and locked") << QByteArray("h\nbypass\npw\n1\n1\n") << false
                                         << QByteArray("0\n268435456\n1\n1\n") << true;
    // A request that stops after the user name is refused like a wrong password.
    QTest::newRow("too few fields") << QByteArray("h\nadmin") << false << QByteArray("3\n0\n0\n0\n") << false;
}

void DispatcherTest::login()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, guests);
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);

    SimDispatcherOptions options;
    // Guest logins are switched per row; the accounts here leave out alice.
    options.guestLogins = guests;
    options.guestRights = ReceiveJobs;
    QString error;
    for (const char *spec : {"admin:secret:0x10000000", "denied:pw:0x10000000:4", "bypass:pw:0x10000000:0:1:1"}) {
        SimAccount account;
        QVERIFY(SimAccount::parse(QString::fromLatin1(spec), &account, &error));
        options.accounts << account;
    }
    Dispatcher dispatcher(m_templates.get(), options);
    DispatcherTestClient client;
    QVERIFY(client.connectTo(dispatcher.port()));
    client.send(MC::Login, payload);
    QVERIFY(client.waitFor(MC::LoginReply));
    QCOMPARE(client.last(MC::LoginReply).payload, reply);
    // The only connection is this client's, so first() is its server side.
    QCOMPARE(dispatcher.server->connections().first()->isLoggedIn(), accepted);

    // A refused login leaves every other request refused.
    client.send(MC::ServerStatusRequest);
    // Guest and bypass rows count as accepted and get a ServerStatus back.
    QVERIFY(client.waitFor(accepted ? MC::ServerStatus : MC::Unauthorized));
}

void DispatcherTest::handshakeDownloads()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));

    // The filter is sent before the status request, on the same link, so it is in force for what
    // follows.
    client.send(MC::DataFlowFilter, "7\n");
    client.send(MC::ServerStatusRequest);
    QVERIFY(client.waitFor(MC::ServerStatus));
    RServerStatus status;
    QVERIFY(status.Unmarshall(client.last(MC::ServerStatus).payload));
    QCOMPARE(status.getManagementProtocolVersion(), 862);
    QCOMPARE(status.getNumOfJobs(), dispatcher.farm.jobCount());
    QCOMPARE(status.getNumOfInstances(), dispatcher.farm.nodeCount());
    // 30 and 3 are the log and pool counts set in Dispatcher's farm settings.
    QCOMPARE(status.getNumOfLogs(), 30);
    QCOMPARE(status.getNumOfPools(), 3);

    client.send(MC::TemplateSyncRequest);
    QVERIFY(client.waitFor(MC::TemplateHashMap));
    RTemplateEngine::RTemplateHashesMap hashes;
    QVERIFY(RTemplateEngine::RManager::unmarshallHashesMap(client.last(MC::TemplateHashMap).payload, hashes));
    // The map's keys come back in the same order as the generated template ids.
    QCOMPARE(hashes.keys(), m_templates->ids());

    QByteArray begin;
    const QList<QByteArray> pools =
        client.download(MC::PoolsRequest, {}, MC::PoolsBegin, MC::PoolsItem, MC::PoolsEnd, MC::PoolsAck, &begin);
    // The begin's payload is the record count: "3\n" for three pools.
    QCOMPARE(begin, QByteArray("3\n"));
    QCOMPARE(pools.size(), 3);
    RPool pool;
    QVERIFY(pool.Unmarshall(pools.first()));
    QCOMPARE(pool.getName(), dispatcher.farm.pools().first().getName());

    const QList<QByteArray> hosts =
        client.download(MC::HostsRequest, {}, MC::HostsBegin, MC::HostsItem, MC::HostsEnd, MC::HostsAck);
    QCOMPARE(hosts.size(), dispatcher.farm.nodeCount());
    RNode node;
    QVERIFY(node.Unmarshall(hosts.last()));
    // Hosts arrive in the farm's nodeIds order, so the last item is the last node.
    QCOMPARE(node.getNodeId(), dispatcher.farm.nodeIds().last());
    // The templates it can run, by id: the dispatcher's, but every third
    // instance lacks the last.
    QStringList supported;
    for (int id : m_templates->ids())
        if (node.getNodeId() % 3 != 0 || id != m_templates->ids().last())
            supported << QString::number(id);
    QVERIFY(!supported.isEmpty());
    QCOMPARE(QString::fromUtf8(node.getSupportedTemplates()), supported.join(QLatin1Char(',')));

    const QList<QByteArray> jobs =
        client.download(MC::JobsRequest, {}, MC::JobsBegin, MC::JobsItem, MC::JobsEnd, MC::JobsAck, &begin);
    // jobCount includes the folders (deterministicSeed shows jobCount minus folderCount equals the
    // jobs asked for), so the begin announces 40 jobs plus every folder.
    QCOMPARE(begin, QByteArray::number(dispatcher.farm.jobCount()) + '\n');
    QCOMPARE(jobs.size(), dispatcher.farm.jobCount());
    QList<int> ids;
    for (const QByteArray &text : jobs) {
        RJob job;
        QVERIFY(job.Unmarshall(text));
        ids << job.getJobId();
    }
    // Items follow the farm's jobIds order exactly.
    QCOMPARE(ids, dispatcher.farm.jobIds());
    QVERIFY(dispatcher.farm.folderCount() > 0);

    const QList<QByteArray> logs =
        client.download(MC::LogsRequest, {}, MC::LogsBegin, MC::LogsItem, MC::LogsEnd, MC::LogsAck);
    QCOMPARE(logs.size(), 30);
    // Sent after every download; settle gives the server time to record it before stepsDone is
    // read.
    client.send(MC::ConnectionStepsDone);
    client.settle();
    QVERIFY(dispatcher.server->connections().first()->stepsDone());
    // Every item was answered once: nothing was sent twice or left out.
    QCOMPARE(client.count(MC::JobsItem), dispatcher.farm.jobCount());
    QCOMPARE(client.count(MC::JobsEnd), 1);
}

void DispatcherTest::templateExchange()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    DispatcherTestClient other;
    QVERIFY(client.connectTo(dispatcher.port()));
    QVERIFY(other.connectTo(dispatcher.port()));
    // Two consoles, so the push below can show who hears of the change.
    QCOMPARE(client.login("admin", "secret").value(0), QByteArray("0"));
    QCOMPARE(other.login("admin", "secret").value(0), QByteArray("0"));

    const int uid = m_templates->ids().first();
    client.send(MC::TemplateRequest, QByteArray::number(uid) + '\n');
    QVERIFY(client.waitFor(MC::TemplateContent));
    const QList<QByteArray> fields = client.last(MC::TemplateContent).fields();
    QVERIFY(fields.size() >= 4);
    QCOMPARE(fields.at(0).toInt(), uid);
    // Fields are id, MD5 hex of the content, file name, then the content in base64.
    const QByteArray content = QByteArray::fromBase64(fields.at(3));
    QVERIFY(content.contains("setID(" + QByteArray::number(uid) + ")"));
    QCOMPARE(fields.at(1), QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());

    // An unknown template is not answered.
    client.send(MC::TemplateRequest, "9999\n");
    // Nothing answers an unknown id, so after the pause the count is still 1.
    client.settle();
    QCOMPARE(client.count(MC::TemplateContent), 1);

    // Pushing the same set ends at once and tells the other console.
    client.send(MC::TemplateHashMap, m_templates->hashMapText());
    QVERIFY(client.waitFor(MC::TemplateUploadFinished));
    QVERIFY(other.waitFor(MC::TemplatesChanged));
    // Matching hashes leave nothing to request, and the sender is not told of its own change.
    QCOMPARE(client.count(MC::TemplateRequest), 0);
    QCOMPARE(client.count(MC::TemplatesChanged), 0);
}

void DispatcherTest::templateUpload()
{
    // A set of its own, so that the other tests keep theirs.
    SimTemplates templates;
    QString error;
    QVERIFY2(templates.generate(2, &error), qPrintable(error));
    Dispatcher dispatcher(&templates);
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));
    QByteArray first;
    // The message text for template 1 has the same id, MD5, name and base64 layout as a
    // TemplateContent reply.
    QVERIFY(templates.templateMessage(1, &first));

    // The console keeps template 1, drops template 2 and adds template 50.
    QByteArray added = QByteArray::fromBase64(first.split('\n').at(3));
    // A new id inside the content makes both the hash and the id differ from template 1.
    added.replace("self.setID(1)", "self.setID(50)");
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(added, QCryptographicHash::Md5).toHex());
    RTemplateEngine::RTemplateHashesMap wanted;
    const QList<QByteArray> kept = first.split('\n');
    // Template 1's MD5 and name are copied unchanged so it is kept; template 2 is absent and so
    // dropped; 50 is new and so requested.
    wanted.insert(1, RTemplateEngine::RTemplateHash(1, QString::fromUtf8(kept.at(1)), QString::fromUtf8(kept.at(2))));
    wanted.insert(50, RTemplateEngine::RTemplateHash(50, md5, QStringLiteral("added.py")));
    client.send(MC::TemplateHashMap, RTemplateEngine::RManager::marshallHashesMap(wanted));
    QVERIFY(client.waitFor(MC::TemplateRequest));
    // Only 50 is requested, and the upload stays open until its content arrives.
    QCOMPARE(client.last(MC::TemplateRequest).payload, QByteArray("50\n"));
    QCOMPARE(client.count(MC::TemplateUploadFinished), 0);
    // Each field ends with a newline: id, MD5, name, base64 content.
    client.send(MC::TemplateContent, "50\n" + md5.toLatin1() + "\nadded.py\n" + added.toBase64() + '\n');
    QVERIFY(client.waitFor(MC::TemplateUploadFinished));
    // The set is now exactly 1 and 50, and its hash map text equals the one that was pushed.
    QCOMPARE(templates.ids(), (QList<int>{1, 50}));
    QCOMPARE(QString::fromLatin1(RTemplateEngine::RManager::marshallHashesMap(wanted)),
             QString::fromLatin1(templates.hashMapText()));
}

void DispatcherTest::jobsSinceCache()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));
    // The cache time is taken before the clock moves, so every later change is newer than it.
    const qint64 cacheTime = dispatcher.farm.now();
    dispatcher.farm.advanceClock();

    const int paused = pickJob(dispatcher.farm, "admin");
    QVERIFY(paused);
    client.send(MC::JobPause, QByteArray::number(paused) + '\n');
    QVERIFY(client.waitFor(MC::JobChanged));
    int removed = 0;
    // Removes the last plain, unlocked job other than the paused one, straight on the farm, so no
    // message announces it.
    for (int id : dispatcher.farm.jobIds())
        if (id != paused && dispatcher.farm.job(id).getJobType() == 0 && !dispatcher.farm.job(id).getLocked())
            removed = id;
    dispatcher.farm.removeJobs({removed});

    QByteArray begin;
    // The update download has its own codes, and UpdateAck answers both the begin and each item.
    QList<QByteArray> items = client.download(MC::JobsChangedSince, QByteArray::number(cacheTime) + '\n',
                                              MC::JobsUpdateBegin, MC::JobsUpdateItem, MC::JobsUpdateEnd,
                                              MC::UpdateAck, &begin);
    // One removed job, then its id.
    QCOMPARE(begin, "1\n" + QByteArray::number(removed) + '\n');
    // Only the paused job changed after the cache time.
    QCOMPARE(items.size(), 1);
    RJob job;
    QVERIFY(job.Unmarshall(items.first()));
    QCOMPARE(job.getJobId(), paused);
    QVERIFY(job.getPaused());

    // A cache older than the dispatcher gets the whole queue.
    client.clear();
    // A time before the dispatcher's start is answered with a begin of "-1\n\n" and the full queue
    // as ordinary job items.
    client.send(MC::JobsChangedSince, "5\n");
    QVERIFY(client.waitFor(MC::JobsUpdateBegin));
    QCOMPARE(client.last(MC::JobsUpdateBegin).payload, QByteArray("-1\n\n"));
    // The first ack answers that begin; the loop then acks each item, one at a time, as download
    // does.
    client.send(MC::JobsAck);
    for (int i = 0; i < dispatcher.farm.jobCount(); ++i) {
        QVERIFY(client.waitFor(MC::JobsItem, i + 1));
        client.send(MC::JobsAck);
    }
    QVERIFY(client.waitFor(MC::JobsEnd));
    // No update items are mixed into the full queue.
    QCOMPARE(client.count(MC::JobsUpdateItem), 0);
}

void DispatcherTest::chunksAndHistory()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));
    int jobId = 0;
    // The last job in id order whose chunk history is not empty.
    for (int id : dispatcher.farm.jobIds())
        if (!dispatcher.farm.historyChunks(id).isEmpty())
            jobId = id;
    QVERIFY(jobId);

    QByteArray begin;
    const QList<QByteArray> chunks = client.download(MC::ChunksRequest, QByteArray::number(jobId) + '\n',
                                                     MC::ChunksBegin, MC::ChunksItem, MC::ChunksEnd,
                                                     MC::ChunksAck, &begin);
    const int count = dispatcher.farm.chunks(jobId).size();
    // The begin names the job, then its chunk count; the end below names the job again.
    QCOMPARE(begin, QByteArray::number(jobId) + '\n' + QByteArray::number(count) + '\n');
    QCOMPARE(chunks.size(), count);
    RChunk chunk;
    QVERIFY(chunk.Unmarshall(chunks.first()));
    QCOMPARE(chunk.getJobId(), jobId);
    QCOMPARE(client.last(MC::ChunksEnd).payload, QByteArray::number(jobId) + '\n');

    const QList<QByteArray> history = client.download(MC::JobChunkHistoryRequest, QByteArray::number(jobId) + '\n',
                                                      MC::JobChunkHistoryBegin, MC::JobChunkHistoryItem,
                                                      MC::JobChunkHistoryEnd, MC::JobChunkHistoryAck, &begin);
    QCOMPARE(begin.split('\n').value(0).toInt(), jobId);
    // The history begin's first field is the job, the fourth the count; the two between are not
    // checked.
    QCOMPARE(begin.split('\n').value(3).toInt(), dispatcher.farm.historyChunks(jobId).size());
    QCOMPARE(history.size(), dispatcher.farm.historyChunks(jobId).size());

    // A chunk changed later reaches the console that holds the job's chunks.
    client.send(MC::RequeueChunks, QByteArray::number(jobId) + "\n1\n");
    // The change reaches this console because it downloaded the job's chunks.
    QVERIFY(client.waitFor(MC::ChunkChanged));
    QVERIFY(chunk.Unmarshall(client.last(MC::ChunkChanged).payload));
    QCOMPARE(chunk.getStatus(), int(ChunkStatus::Submitted));
    // Compared with the farm's first chunk of that job.
    QCOMPARE(chunk.getRequeued(), dispatcher.farm.chunks(jobId).first().getRequeued());
}

// A job's start time is its first chunk's, also for a job whose chunks
// were all done when the farm was made; a queued job has none.
void DispatcherTest::startedJobsHaveTheirFirstChunksStart()
{
    Dispatcher dispatcher(m_templates.get());
    int completed = 0;
    for (int id : dispatcher.farm.jobIds()) {
        const RJob job = dispatcher.farm.job(id);
        // Folders (type 1) have no chunks of their own and are skipped.
        if (job.getJobType() == 1)
            continue;
        // The earliest non-zero start, or 0 when none started: chunks starting at 0, 120 and 90
        // give 90.
        qint64 first = 0;
        for (const RChunk &chunk : dispatcher.farm.chunks(id))
            if (chunk.getStartingTime() != 0 && (first == 0 || chunk.getStartingTime() < first))
                first = chunk.getStartingTime();
        QCOMPARE(job.getStartTime(), first);
        // A bit test; at least one completed job proves that the case of a job done at generation
        // was covered.
        if (JobStatus::AnyCompleted & job.getStatus())
            ++completed;
    }
    QVERIFY(completed > 0);
}

void DispatcherTest::dispatcherLogFiles()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));

    // "0" asks for the list from its start; empty lines, such as the one after the last newline,
    // are dropped.
    client.send(MC::DispatcherLogList, "0\n");
    QVERIFY(client.waitFor(MC::DispatcherLogList));
    QStringList names;
    for (const QByteArray &line : client.last(MC::DispatcherLogList).fields())
        if (!line.isEmpty())
            names << QString::fromUtf8(line);
    QCOMPARE(names, dispatcher.farm.logFileNames(SimFarm::LogKind::Actions));
    // Asking from an index equal to the list's length gives an empty reply, which marks the end of
    // the list.
    client.send(MC::DispatcherLogList, QByteArray::number(names.size()) + '\n');
    QVERIFY(client.waitFor(MC::DispatcherLogList, 2));
    QCOMPARE(client.last(MC::DispatcherLogList).payload, QByteArray());

    // Page through the largest log as the console does.
    QString name = names.first();
    // The largest log is chosen so that paging takes several pages, which the count check below
    // requires.
    for (const QString &candidate : names)
        if (dispatcher.farm.logFile(SimFarm::LogKind::Actions, candidate).size()
            > dispatcher.farm.logFile(SimFarm::LogKind::Actions, name).size())
            name = candidate;
    QByteArray content;
    qint64 offset = 0;
    // At most 99 pages, so a reply that never ends cannot hold the test forever.
    for (int page = 1; page < 100; ++page) {
        client.send(MC::DispatcherLogContent, name.toUtf8() + '\n' + QByteArray::number(offset) + '\n');
        QVERIFY(client.waitFor(MC::DispatcherLogContent, page));
        QList<QByteArray> fields = client.last(MC::DispatcherLogContent).fields();
        // Fields are name, next offset and base64 text; empty ones are removed before they are
        // counted.
        fields.removeAll(QByteArray());
        // A next offset of 0, or a short reply, marks the last page.
        if (fields.size() < 3 || fields.at(1).toLongLong() == 0)
            break;
        content += QByteArray::fromBase64(fields.at(2));
        offset = fields.at(1).toLongLong();
    }
    QCOMPARE(content, dispatcher.farm.logFile(SimFarm::LogKind::Actions, name));
    QVERIFY(client.count(MC::DispatcherLogContent) > 2);

    // An unknown file is answered with its name under the unreadable code.
    client.send(MC::DispatcherLogContent, "missing.log\n0\n");
    QVERIFY(client.waitFor(MC::DispatcherLogUnreadable));
    QCOMPARE(client.last(MC::DispatcherLogUnreadable).payload, QByteArray("missing.log\n"));

    client.send(MC::ActivityLogRemove, dispatcher.farm.logFileNames(SimFarm::LogKind::Activity).first().toUtf8());
    QVERIFY(client.waitFor(MC::ActivityLogRemove));
    // After one removal, two activity logs remain.
    QCOMPARE(dispatcher.farm.logFileNames(SimFarm::LogKind::Activity).size(), 2);
}

void DispatcherTest::jobActions_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload");   // %1 is the job id
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("pause") << MC::JobPause << QByteArray("%1\n") << QByteArray("paused") << QByteArray("1");
    QTest::newRow("lock") << MC::JobLock << QByteArray("%1\n") << QByteArray("locked") << QByteArray("1");
    QTest::newRow("priority") << MC::JobPriority << QByteArray("%1\n77\n") << QByteArray("priority")
                              << QByteArray("77");
    QTest::newRow("rename") << MC::JobRename << QByteArray("%1\nrenamed job\n") << QByteArray("name")
                            << QByteArray("renamed job");
    // The only row that puts the value before the id.
    QTest::newRow("pools, value first") << MC::JobPools << QByteArray("pool_1,pool_2\n%1\n") << QByteArray("pools")
                                        << QByteArray("pool_1,pool_2");
    // 1.23457e+06 parses to 1234570, which jobValue prints with 10 significant digits as
    // "1234570", after the flag.
    QTest::newRow("minimum ram") << MC::JobMinimumRam << QByteArray("%1\n1\n1.23457e+06\n") << QByteArray("ram")
                                 << QByteArray("1 1234570");
    QTest::newRow("chunk timeout") << MC::JobChunksTimeout << QByteArray("%1\n1\n600\n")
                                   << QByteArray("timeout") << QByteArray("1 600");
    QTest::newRow("start on") << MC::JobStartOn << QByteArray("%1\n1700000000\n") << QByteArray("startsOn")
                              << QByteArray("1700000000");
    QTest::newRow("notes") << MC::JobNotes << QByteArray("%1\nsee me\n") << QByteArray("memo")
                           << QByteArray("see me");
    // Path first, then the flag; jobValue joins them as "path 1".
    QTest::newRow("mask, value before flag") << MC::JobFramesPrefixPath << QByteArray("%1\n/out/f_####.exr\n1\n")
                                             << QByteArray("mask") << QByteArray("/out/f_####.exr 1");
}

void DispatcherTest::jobActions()
{
    QFETCH(int, code);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);

    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));
    // Alice's job, acted on by admin: an admin may change others' jobs, which the Unauthorized
    // count of 0 confirms.
    const int id = pickJob(dispatcher.farm, "alice");
    QVERIFY(id);

    // arg puts the id in place of %1, for example "12\n77\n" for priority.
    client.send(code, QString::fromUtf8(payload).arg(id).toUtf8());
    QVERIFY(client.waitFor(MC::JobChanged));
    RJob reply;
    QVERIFY(reply.Unmarshall(client.last(MC::JobChanged).payload));
    QCOMPARE(reply.getJobId(), id);
    QCOMPARE(jobValue(reply, key), expected);
    // Checked both in the reply and in the farm's own copy.
    QCOMPARE(jobValue(dispatcher.farm.job(id), key), expected);
    QCOMPARE(client.count(MC::Unauthorized), 0);
}

void DispatcherTest::moveCreateAndDelete()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));

    // Parent -1, as SubmitJob uses below, then the name "shots", then 50.
    client.send(MC::CreateFolder, "-1\nshots\n50\n");
    QVERIFY(client.waitFor(MC::JobAdded));
    RJob folder;
    QVERIFY(folder.Unmarshall(client.last(MC::JobAdded).payload));
    QCOMPARE(folder.getJobType(), 1);
    QCOMPARE(folder.getName(), QByteArray("shots"));
    QVERIFY(dispatcher.farm.isFolder(folder.getJobId()));

    QList<int> moved;
    // The first two plain jobs in id order, whatever their owner or lock.
    for (int id : dispatcher.farm.jobIds())
        if (dispatcher.farm.job(id).getJobType() == 0 && moved.size() < 2)
            moved << id;
    const int oldParent = dispatcher.farm.job(moved.first()).getParentId();
    // The target folder, then the ids, each followed by a comma.
    client.send(MC::MoveJobsToFolder, QByteArray::number(folder.getJobId()) + '\n' + idList(moved) + ",\n");
    QVERIFY(client.waitFor(MC::JobMoved, 2));
    // One JobMoved per job: its id, old parent, new parent.
    QCOMPARE(client.messages(MC::JobMoved).first().payload,
             QByteArray::number(moved.first()) + '\n' + QByteArray::number(oldParent) + '\n'
                 + QByteArray::number(folder.getJobId()) + '\n');
    // childrenOf lists them in the order they were moved.
    QCOMPARE(dispatcher.farm.childrenOf(folder.getJobId()), moved);

    // A folder cannot go into its own subtree.
    client.send(MC::MoveJobsToFolder, QByteArray::number(folder.getJobId()) + '\n'
                                          + QByteArray::number(folder.getJobId()) + ",\n");
    client.settle();
    // Still two: moving the folder into itself changed nothing.
    QCOMPARE(client.count(MC::JobMoved), 2);

    // Deleting the folder removes its subtree, children first.
    dispatcher.farm.mutableJob(moved.first())->setLocked(false);
    client.send(MC::JobDelete, QByteArray::number(folder.getJobId()) + '\n');
    QVERIFY(client.waitFor(MC::JobsRemoved));
    // One message: the children, then the folder, comma-joined and ended with a newline.
    QCOMPARE(client.last(MC::JobsRemoved).payload, idList(moved + QList<int>{folder.getJobId()}) + '\n');
    QVERIFY(!dispatcher.farm.hasJob(folder.getJobId()));

    // A submitted job joins the queue.
    RJob submitted;
    submitted.setName("submitted");
    submitted.setParentId(-1);
    client.send(MC::SubmitJob, submitted.Marshall());
    QVERIFY(client.waitFor(MC::JobAdded, 2));
    RJob added;
    QVERIFY(added.Unmarshall(client.last(MC::JobAdded).payload));
    QCOMPARE(added.getName(), QByteArray("submitted"));
    // The owner is the logged-in account, although the record named none.
    QCOMPARE(added.getOwner(), QByteArray("admin"));
    // A submitted job gets 10 chunks in this farm.
    QCOMPARE(dispatcher.farm.chunks(added.getJobId()).size(), 10);
}

void DispatcherTest::rightsAreChecked()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectTo(dispatcher.port()));
    // alice manages her own jobs only and receives jobs.
    QCOMPARE(client.login("alice", "pw").value(0), QByteArray("0"));
    const int own = pickJob(dispatcher.farm, "alice");
    const int others = pickJob(dispatcher.farm, "admin");
    QVERIFY(own && others);

    // One pause names both jobs: her own is paused, the other is refused, with a single
    // Unauthorized.
    client.send(MC::JobPause, QByteArray::number(own) + ',' + QByteArray::number(others) + '\n');
    QVERIFY(client.waitFor(MC::Unauthorized));
    QVERIFY(dispatcher.farm.job(own).getPaused());
    QVERIFY(!dispatcher.farm.job(others).getPaused());

    // A request that needs a right of its own is refused outright.
    client.send(MC::InstancePause, QByteArray::number(dispatcher.farm.nodeIds().first()) + '\n');
    // The second Unauthorized counts this refusal.
    QVERIFY(client.waitFor(MC::Unauthorized, 2));
    // Without the hosts right no instance message reaches this console.
    emit dispatcher.farm.nodeChanged(dispatcher.farm.nodeIds().first());
    // The signal is emitted by hand, as the farm would emit it, and the pause lets any message
    // arrive.
    client.settle();
    QCOMPARE(client.count(MC::InstanceChanged), 0);
}

void DispatcherTest::largePayloadGoesCompressed()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));
    const int id = pickJob(dispatcher.farm, "admin");
    // 600 KiB of notes: too big for the console's buffer unless compressed.
    const QByteArray notes(600 * 1024, 'n');
    client.send(MC::JobNotes, QByteArray::number(id) + '\n' + notes + '\n');
    QVERIFY(client.waitFor(MC::JobChanged));
    RJob reply;
    QVERIFY(reply.Unmarshall(client.last(MC::JobChanged).payload));
    QCOMPARE(jobValue(reply, "memo"), notes);

    // A record the console could not take is not sent at all.
    QSignalSpy logged(dispatcher.server.get(), &SimDispatcherServer::logLine);
    // The client's own socket limit is set to 0 before a 1100 KiB note.
    client.socket().setSendBufferLimit(0);
    client.send(MC::JobNotes, QByteArray::number(id) + '\n' + QByteArray(1100 * 1024, 'n') + '\n');
    // Waits for the server's log line rather than for a fixed time.
    QTRY_VERIFY(!logged.isEmpty());
    client.settle();
    // Still only the first note's JobChanged, and the link stays open.
    QCOMPARE(client.count(MC::JobChanged), 1);
    QVERIFY(client.isConnected());
}

void DispatcherTest::nodeCommands()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));
    QList<int> idle;
    // Idle instances only; at least two are needed.
    for (int id : dispatcher.farm.nodeIds())
        if (dispatcher.farm.node(id).getStatus() == NodeStatus::Idle)
            idle << id;
    QVERIFY(idle.size() >= 2);

    // Two ids, one per line, give one InstanceChanged each; the second is for the second id.
    client.send(MC::InstancePause, QByteArray::number(idle.at(0)) + '\n' + QByteArray::number(idle.at(1)) + '\n');
    QVERIFY(client.waitFor(MC::InstanceChanged, 2));
    RNode node;
    QVERIFY(node.Unmarshall(client.messages(MC::InstanceChanged).at(1).payload));
    QCOMPARE(node.getNodeId(), idle.at(1));
    QCOMPARE(node.getStatus(), int(NodeStatus::Paused));

    client.send(MC::InstanceProcessPriority, idList(idle) + ",\n3\n");
    // One change per idle instance: with 3 idle the wait is for 5 messages in all.
    QVERIFY(client.waitFor(MC::InstanceChanged, 2 + idle.size()));
    QCOMPARE(dispatcher.farm.node(idle.first()).getProcessPriority(), 3);

    client.send(MC::InstanceNotes, QByteArray::number(idle.first()) + "\nre-imaged\n");
    QVERIFY(client.waitFor(MC::InstanceChanged, 3 + idle.size()));
    QCOMPARE(dispatcher.farm.node(idle.first()).getNotes(), QByteArray("re-imaged"));

    // Purging a job from the exclusion lists, then every template.
    dispatcher.farm.mutableNode(idle.at(1))->setJobsExclusion("4,9,12");
    // Purging 9 from "4,9,12" leaves "4,12"; "-1" purges every template, leaving an empty list;
    // two more changes, 5 plus the idle count.
    dispatcher.farm.mutableNode(idle.at(1))->setTemplatesExclusion("1,2");
    client.send(MC::PurgeJobsOnInstances, "9\n" + QByteArray::number(idle.at(1)) + ",\n");
    client.send(MC::PurgeTemplates, "-1\n" + QByteArray::number(idle.at(1)) + ",\n");
    QVERIFY(client.waitFor(MC::InstanceChanged, 5 + idle.size()));
    QCOMPARE(dispatcher.farm.node(idle.at(1)).getJobsExclusion(), QByteArray("4,12"));
    QCOMPARE(dispatcher.farm.node(idle.at(1)).getTemplatesExclusion(), QByteArray());

    // Shut down, then removed: only offline instances leave the farm.
    client.send(MC::HostPowerEvent, "0\n" + QByteArray::number(idle.first()) + ',');
    // The power event's "0" shuts the first idle instance down, and it turns Offline.
    QVERIFY(client.waitFor(MC::InstanceChanged, 6 + idle.size()));
    QCOMPARE(dispatcher.farm.node(idle.first()).getStatus(), int(NodeStatus::Offline));
    // The commas become newlines: ids 3 and 7 are sent as "3\n7\n". Only the offline one is
    // removed.
    client.send(MC::InstanceRemove, idList(idle).replace(',', '\n') + '\n');
    QVERIFY(client.waitFor(MC::InstanceRemoved));
    QCOMPARE(client.last(MC::InstanceRemoved).payload, QByteArray::number(idle.first()) + '\n');
    QVERIFY(!dispatcher.farm.hasNode(idle.first()));
    QVERIFY(dispatcher.farm.hasNode(idle.at(1)));
}

// The server status tells whether work is handed out (an idle instance and
// a job waiting); a console past its connection steps hears when it turns.
void DispatcherTest::selectionStatus()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));
    // Reads the selection flag from the latest ServerStatus; a record that does not parse counts
    // as false.
    auto selecting = [&client] {
        RServerStatus status;
        return status.Unmarshall(client.last(MC::ServerStatus).payload) && status.getSelectionStatus();
    };
    client.send(MC::ServerStatusRequest);
    QVERIFY(client.waitFor(MC::ServerStatus));
    // The generated farm starts out handing out work.
    QVERIFY(dispatcher.farm.selecting());
    QVERIFY(selecting());
    // Past its steps, the console is sent a ServerStatus unasked whenever the flag turns.
    client.send(MC::ConnectionStepsDone);

    QByteArray idle;
    int first = 0;
    // Every idle id, one per line; first keeps the lowest.
    for (int id : dispatcher.farm.nodeIds())
        if (dispatcher.farm.node(id).getStatus() == NodeStatus::Idle) {
            idle += QByteArray::number(id) + '\n';
            first = first ? first : id;
        }
    client.send(MC::InstancePause, idle);
    // With no idle instance left, the flag turns off, announced by the second ServerStatus.
    QVERIFY(client.waitFor(MC::ServerStatus, 2));
    QVERIFY(!selecting());
    // Resuming a single instance turns it back on: the third ServerStatus.
    client.send(MC::InstanceResume, QByteArray::number(first) + '\n');
    QVERIFY(client.waitFor(MC::ServerStatus, 3));
    QVERIFY(selecting());
    client.settle();
    // Exactly three: no status is sent while the flag does not turn.
    QCOMPARE(client.count(MC::ServerStatus), 3);
}

void DispatcherTest::managementTransfers()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));

    QByteArray begin;
    QList<QByteArray> items = client.download(MC::RepositoriesRequest, {}, MC::RepositoriesBegin,
                                              MC::RepositoriesItem, MC::RepositoriesEnd, MC::RepositoriesAck, &begin);
    // The next free repository id, then the count of 2, as nextRepositoryId reads field 0 below.
    QCOMPARE(begin, QByteArray("3\n2\n"));
    QCOMPARE(items.size(), 2);

    client.send(MC::AccountsConfigRequest);
    QVERIFY(client.waitFor(MC::AccountsConfig));
    // An empty settings record of 24 empty lines.
    QCOMPARE(client.last(MC::AccountsConfig).payload, QByteArray(24, '\n'));
    items = client.download(MC::AccountsRequest, {}, MC::UsersBegin, MC::UsersItem, MC::UsersEnd, MC::UsersAck);
    // The four default accounts, alice second; her password is not sent back.
    QCOMPARE(items.size(), 4);
    RUser user;
    QVERIFY(user.Unmarshall(items.at(1)));
    QCOMPARE(user.getAccountName(), QByteArray("alice"));
    QCOMPARE(user.getAllowedRights(), quint64(0x400000001));
    QVERIFY(user.getEncodedPassword().isEmpty());
    items = client.download(MC::GroupsRequest, {}, MC::GroupsBegin, MC::GroupsItem, MC::GroupsEnd, MC::GroupsAck);
    QCOMPARE(items.size(), 2);
    items = client.download(MC::MailingListsRequest, {}, MC::MailingListsBegin, MC::MailingListsItem,
                            MC::MailingListsEnd, MC::MailingListsAck);
    QCOMPARE(items.size(), 1);

    client.send(MC::DispatcherConfigRequest);
    QVERIFY(client.waitFor(MC::DispatcherConfig));
    RDispatcherConfiguration configuration;
    QVERIFY(configuration.Unmarshall(client.last(MC::DispatcherConfig).payload));
    client.send(MC::StoreDispatcherConfig, "not a configuration");
    // A configuration that does not parse is answered with this alternate close code.
    QVERIFY(client.waitFor(MC::CloseWaitDialogAlt));

    // The password changes only with the right old one.
    client.send(MC::ChangeOwnPassword, "wrong\nnew\n");
    QVERIFY(client.waitFor(MC::PasswordChangeResult));
    // "0" refused, "1" changed.
    QCOMPARE(client.last(MC::PasswordChangeResult).payload, QByteArray("0\n"));
    client.send(MC::ChangeOwnPassword, "secret\nnew\n");
    QVERIFY(client.waitFor(MC::PasswordChangeResult, 2));
    QCOMPARE(client.last(MC::PasswordChangeResult).payload, QByteArray("1\n"));
    DispatcherTestClient next;
    QVERIFY(next.connectTo(dispatcher.port()));
    // A fresh console: the old password is now refused with 3 and the new one accepted.
    QCOMPARE(next.login("admin", "secret").value(0), QByteArray("3"));
    QCOMPARE(next.login("admin", "new").value(0), QByteArray("0"));
}

void DispatcherTest::workUnderWayUntilTheLastAcknowledgement_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("beginCode");
    QTest::addColumn<int>("itemCode");
    QTest::addColumn<int>("endCode");
    QTest::addColumn<int>("ackCode");
    QTest::newRow("records listed ahead") << int(MC::PoolsRequest) << int(MC::PoolsBegin) << int(MC::PoolsItem)
                                         << int(MC::PoolsEnd) << int(MC::PoolsAck);
    QTest::newRow("records rendered as sent") << int(MC::JobsRequest) << int(MC::JobsBegin) << int(MC::JobsItem)
                                              << int(MC::JobsEnd) << int(MC::JobsAck);
}

void DispatcherTest::workUnderWayUntilTheLastAcknowledgement()
{
    QFETCH(int, request);
    QFETCH(int, beginCode);
    QFETCH(int, itemCode);
    QFETCH(int, endCode);
    QFETCH(int, ackCode);
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));
    // Waits until the login's own work has finished, so the request below is the only work open.
    QTRY_VERIFY(!dispatcher.server->hasWorkUnderWay());

    client.send(request);
    QVERIFY(client.waitFor(beginCode));
    // Open from the begin onward.
    QVERIFY(dispatcher.server->hasWorkUnderWay());
    // Every record is in, the last one not yet acknowledged: still open.
    int items = 0;
    // Each ack brings the next item or the end; the work must stay open after every item until
    // that item's ack.
    for (;;) {
        client.send(ackCode);
        QTRY_VERIFY(client.count(itemCode) > items || client.count(endCode) > 0);
        if (client.count(endCode) > 0)
            break;
        ++items;
        QVERIFY2(dispatcher.server->hasWorkUnderWay(), qPrintable(QStringLiteral("after record %1").arg(items)));
    }
    // More than one item, so the open check ran between records.
    QVERIFY(items > 1);
    QVERIFY(!dispatcher.server->hasWorkUnderWay());
}

void DispatcherTest::workUnderWayUntilAFarmChangeIsChecked()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));
    QTRY_VERIFY(!dispatcher.server->hasWorkUnderWay());
    // The selection status a change may turn is told in a later turn.
    dispatcher.farm.touchNode(dispatcher.farm.nodeIds().first());
    // Open at once after the touch, then closed in a later turn of the event loop.
    QVERIFY(dispatcher.server->hasWorkUnderWay());
    QTRY_VERIFY(!dispatcher.server->hasWorkUnderWay());
}

void DispatcherTest::managementUploads()
{
    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    DispatcherTestClient other;
    QVERIFY(client.connectTo(dispatcher.port()));
    QVERIFY(other.connectTo(dispatcher.port()));
    QCOMPARE(client.login("admin", "secret").value(0), QByteArray("0"));
    QCOMPARE(other.login("admin", "secret").value(0), QByteArray("0"));

    // Accounts: settings, users, then groups, each acknowledged.
    client.send(MC::AccountsUploadStart, QByteArray(24, '\n'));
    // Starting with 24 empty settings lines makes the server ready for users.
    QVERIFY(client.waitFor(MC::UsersUploadReady));
    RUser user;
    user.setId(1);
    user.setAccountName("carol");
    // A begin, then one item; each must be acked, so the waits are for 1 and 2 acks.
    const QList<QPair<int, QByteArray>> accounts = {{MC::UsersBegin, "carol\nleads"}, {MC::UsersItem, user.Marshall()}};
    for (int i = 0; i < accounts.size(); ++i) {
        client.send(accounts.at(i).first, accounts.at(i).second);
        QVERIFY(client.waitFor(MC::UsersAck, i + 1));
    }
    client.send(MC::UsersEnd);
    // Ending the users makes the server ask for the groups.
    QVERIFY(client.waitFor(MC::GroupsUploadStart));
    RGroup group;
    group.setGroupName("leads");
    client.send(MC::GroupsBegin);
    QVERIFY(client.waitFor(MC::GroupsAck));
    client.send(MC::GroupsItem, group.Marshall());
    QVERIFY(client.waitFor(MC::GroupsAck, 2));
    client.send(MC::GroupsEnd);
    QVERIFY(client.waitFor(MC::CloseWaitDialog));
    // The upload replaced the users: carol alone.
    QCOMPARE(dispatcher.server->administration().users.size(), 1);
    QCOMPARE(dispatcher.server->administration().groups.first().getGroupName(), QByteArray("leads"));

    // Pools: the other console hears of the change.
    RPool pool;
    pool.setId(9);
    pool.setName("new pool");
    client.send(MC::PoolsBegin, "1\n");
    QVERIFY(client.waitFor(MC::PoolsAck));
    client.send(MC::PoolsItem, pool.Marshall());
    QVERIFY(client.waitFor(MC::PoolsAck, 2));
    client.send(MC::PoolsEnd);
    // The other console hears of the change; the uploader does not.
    QVERIFY(other.waitFor(MC::PoolsChanged));
    // The farm's three pools are replaced by the single one uploaded.
    QCOMPARE(dispatcher.farm.pools().size(), 1);
    QCOMPARE(dispatcher.farm.pools().first().getName(), QByteArray("new pool"));
    QCOMPARE(client.count(MC::PoolsChanged), 0);

    // An unreadable record ends the upload and nothing is stored.
    client.send(MC::RepositoriesBegin, "1,2");
    // Only the begin is acked; the junk item gets none.
    QVERIFY(client.waitFor(MC::RepositoriesAck));
    client.send(MC::RepositoriesItem, "junk");
    client.send(MC::RepositoriesEnd);
    client.settle();
    QCOMPARE(client.count(MC::RepositoriesAck), 1);
    // Nothing stored: still 2 repositories, and the other console is not told to drop its cache.
    QCOMPARE(dispatcher.server->administration().repositories.size(), 2);
    QCOMPARE(other.count(MC::DropRepositoriesCache), 0);

    // The next free id follows the highest one uploaded; an id it could not
    // follow is refused like an unreadable record.
    auto uploadRepository = [&](int id) {
        // Returns false only when the begin goes unacknowledged; the item and end are sent without
        // waiting for replies.
        RRepository repository;
        repository.setId(id);
        const int acks = client.count(MC::RepositoriesAck);
        client.send(MC::RepositoriesBegin, QByteArray::number(id));
        if (!client.waitFor(MC::RepositoriesAck, acks + 1))
            return false;
        client.send(MC::RepositoriesItem, repository.Marshall());
        client.send(MC::RepositoriesEnd);
        client.settle();
        return true;
    };
    auto nextRepositoryId = [&]() {
        QByteArray begin;
        client.download(MC::RepositoriesRequest, {}, MC::RepositoriesBegin, MC::RepositoriesItem,
                        MC::RepositoriesEnd, MC::RepositoriesAck, &begin);
        return begin.split('\n').value(0);
    };
    // INT_MAX - 1 is stored alone, and the next free id becomes INT_MAX.
    QVERIFY(uploadRepository(INT_MAX - 1));
    QCOMPARE(dispatcher.server->administration().repositories.size(), 1);
    QCOMPARE(nextRepositoryId(), QByteArray::number(INT_MAX));
    // After INT_MAX there is no int for the next id, and -1 cannot be followed either; after each,
    // the stored id stays INT_MAX - 1.
    for (int id : {INT_MAX, -1}) {
        QVERIFY(uploadRepository(id));
        QCOMPARE(dispatcher.server->administration().repositories.first().getId(), INT_MAX - 1);
        QCOMPARE(nextRepositoryId(), QByteArray::number(INT_MAX));
    }
}

void DispatcherTest::malformedInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<int>("reply");       // 0: no answer expected
    QTest::addColumn<bool>("closed");

    // Every frame built here passes 0 as the codec's first argument.
    auto frame = [](int code, const QByteArray &payload) { return PeerFrameCodec::encodeRaw(0, code, payload); };
    QByteArray shortHeader(13, '\0');
    shortHeader[1] = 2;   // length 2: shorter than its own code
    QTest::newRow("length below header") << shortHeader << true << 0 << true;
    QTest::newRow("damaged zlib") << PeerFrameCodec::encodeRaw(2, MC::ServerStatusRequest,
                                                               QByteArray("\x10\0\0\0garbage", 11))
                                  << true << 0 << true;
    // Before login, a request is answered with Unauthorized and the link is kept.
    QTest::newRow("before login") << frame(MC::JobsRequest, {}) << false << int(MC::Unauthorized) << false;
    QTest::newRow("truncated job") << frame(MC::SubmitJob, "12\n-1\n0") << true << int(MC::SubmissionRefused)
                                   << false;
    // A valid record followed by two extra empty lines is refused.
    QTest::newRow("job with trailing lines") << frame(MC::EditJob, RJob(3).Marshall() + "\n\n") << true
                                             << int(MC::SubmissionRefused) << false;
    QTest::newRow("ids that are not numbers") << frame(MC::JobPause, "abc,12x\n") << true << 0 << false;
    QTest::newRow("priority out of range") << frame(MC::JobPriority, "1\n70000\n") << true << 0 << false;
    QTest::newRow("move into a job") << frame(MC::MoveJobsToFolder, "-7x\n1,\n") << true << 0 << false;
    QTest::newRow("unknown code") << frame(4242, "whatever") << true << 0 << false;
    QTest::newRow("acknowledgement without download") << frame(MC::JobsAck, {}) << true << 0 << false;
    QTest::newRow("pool item without begin") << frame(MC::PoolsItem, "1\nx") << true << 0 << false;
    QTest::newRow("chunks of unknown job") << frame(MC::ChunksRequest, "99999\n") << true << 0 << false;
    QTest::newRow("bad filter") << frame(MC::DataFlowFilter, "all\n") << true << 0 << false;
    // Even a hash map that does not parse ends the upload with its finished message.
    QTest::newRow("bad hash map") << frame(MC::TemplateHashMap, "nonsense") << true
                                  << int(MC::TemplateUploadFinished) << false;
    QTest::newRow("template without upload") << frame(MC::TemplateContent, "1\nx\ny\n!!\n") << true << 0 << false;
    QTest::newRow("node command junk") << frame(MC::InstanceProcessPriority, "1,\nhigh\n") << true << 0 << false;
    // The explicit length of 8 keeps the zero byte inside the payload.
    QTest::newRow("zero byte in payload") << frame(MC::JobRename, QByteArray("1\n\0name\n", 8)) << true << 0
                                          << false;
}

void DispatcherTest::malformedInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loggedIn);
    QFETCH(int, reply);
    QFETCH(bool, closed);

    Dispatcher dispatcher(m_templates.get());
    DispatcherTestClient client;
    QVERIFY(client.connectTo(dispatcher.port()));
    if (loggedIn)
        QCOMPARE(client.login("admin", "secret").value(0), QByteArray("0"));
    // Job 1 must be byte for byte the same afterwards.
    const QByteArray before = dispatcher.farm.job(1).Marshall();
    // Cleared so that only replies to the raw bytes are counted.
    client.clear();
    // Written straight to the socket, past the client's own framing.
    client.socket().write(bytes);

    if (closed) {
        // Rows marked closed expect the server to drop the link.
        QVERIFY(client.waitForDisconnected());
    } else {
        if (reply)
            QVERIFY(client.waitFor(reply));
        client.settle();
        // The link still answers, and nothing else was sent back.
        client.send(MC::Heartbeat);
        client.send(MC::Login, "h\nadmin\nsecret\n1\n0\n");
        QVERIFY(client.waitFor(MC::LoginReply));
        QCOMPARE(client.all().size(), reply ? 2 : 1);
    }
    QCOMPARE(dispatcher.farm.job(1).Marshall(), before);

    // The dispatcher goes on serving new consoles.
    DispatcherTestClient next;
    QVERIFY(next.connectTo(dispatcher.port()));
    QCOMPARE(next.login("admin", "secret").value(0), QByteArray("0"));
}

void DispatcherTest::everyHandlerSurvivesJunk()
{
    // One template of its own, since the junk may alter the templates.
    SimTemplates templates;
    QString error;
    QVERIFY2(templates.generate(1, &error), qPrintable(error));
    Dispatcher dispatcher(&templates);
    DispatcherTestClient client;
    QVERIFY(client.connectTo(dispatcher.port()));
    // Seed 99 gives the same noise on every run.
    QRandomGenerator random(99);
    QByteArray noise(96, '\0');
    for (char &byte : noise)
        byte = char(random.bounded(256));
    // Payloads: empty, blank lines, words, noise, negatives, numbers too large for an int
    // (2147483648 is INT_MAX + 1), and a run of ones.
    const QList<QByteArray> payloads = {QByteArray(), "\n\n\n", "x\ny\nz", noise, "-1\n-1,\n-1\n",
                                        "2147483648\n99999999999,-5\n1e9\n", "1\n1\n1\n1\n1\n1\n1\n"};
    // Every code that has a handler is sent every payload.
    QList<int> codes = SimConnection::handlers().keys();
    // A soft restart ends every link whatever its payload.
    codes.removeOne(MC::DispatcherSoftRestart);
    // Sorted so that the codes go out in the same order on every run.
    std::sort(codes.begin(), codes.end());
    for (int code : codes) {
        // Logging in again before each code means every handler runs for a logged-in console.
        QCOMPARE(client.login("admin", "secret").value(0), QByteArray("0"));
        for (const QByteArray &payload : payloads)
            client.send(code, payload);
    }
    client.settle(300);
    QVERIFY(client.isConnected());
    QCOMPARE(client.login("admin", "secret").value(0), QByteArray("0"));
    client.send(MC::ServerStatusRequest);
    QVERIFY(client.waitFor(MC::ServerStatus));
    // The queue is still a tree: every parent is a folder.
    for (int id : dispatcher.farm.jobIds()) {
        const int parent = dispatcher.farm.job(id).getParentId();
        // A parent below 1 is the top level.
        QVERIFY(parent < 1 || dispatcher.farm.isFolder(parent));
    }
}

void DispatcherTest::liveChangesAndDatagrams()
{
    QUdpSocket listener;
    // Port 0 lets the system pick a free port; the live changes send their datagrams to it.
    QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
    Dispatcher dispatcher(m_templates.get());
    SimLiveChanges live(&dispatcher.farm, dispatcher.server.get(), listener.localPort());
    DispatcherTestClient client;
    QVERIFY(client.connectAsAdmin(dispatcher.port()));
    // The same filter value as handshakeDownloads uses.
    client.send(MC::DataFlowFilter, "7\n");

    live.setRate(200);
    // TestWaits raises the 10000 ms limit to its own longer one.
    QTRY_VERIFY_WITH_TIMEOUT(client.count(MC::JobChanged) > 0 && client.count(MC::InstanceUsage) > 0
                                 && client.count(MC::LogAdded) > 0 && live.datagramsSent() > 0,
                             10000);
    // Rate 0 stops further changes, so what is read below was sent earlier.
    live.setRate(0);
    QTRY_VERIFY(listener.hasPendingDatagrams());
    QByteArray datagram(512, '\0');
    QHostAddress sender;
    // The 512-byte buffer is cut to the size actually read.
    datagram.truncate(int(listener.readDatagram(datagram.data(), datagram.size(), &sender)));
    const QList<QByteArray> lines = datagram.split('\n');
    QVERIFY(lines.size() >= 7);
    QCOMPARE(lines.at(0), QByteArray("ROVANE_BROADCAST"));
    // A farmhand's texts: a figure per logical thread (8 at least) and the
    // overall one; memory, allocated, swap, swap allocated, the render's share.
    const QList<QByteArray> cpu = lines.at(5).split(' ');
    const QList<QByteArray> ram = lines.at(6).split(' ');
    // At least 9 cpu figures, 8 threads plus the overall one, and 5 memory figures, all unsigned
    // whole numbers.
    QVERIFY(cpu.size() >= 9);
    QCOMPARE(ram.size(), 5);
    for (const QByteArray &figure : cpu + ram) {
        bool number = false;
        figure.toULongLong(&number);
        QVERIFY2(number, figure.constData());
    }
    QVERIFY(sender.isLoopback());
    // Sent from the host's own address, so the console can find the host.
    QCOMPARE(sender.toString().toUtf8(), lines.at(2));
    QCOMPARE(dispatcher.farm.nodesOfHost(sender.toString()).isEmpty(), false);

    // With the jobs flow switched off no job message arrives.
    client.send(MC::DataFlowFilter, "6\n");
    // The pause lets the server apply the "6" filter before the job count is taken.
    client.settle();
    const int jobs = client.count(MC::JobChanged);
    // Fifty ticks straight on the farm, which would otherwise bring job changes.
    for (int i = 0; i < 50; ++i)
        dispatcher.farm.tick();
    client.settle();
    QCOMPARE(client.count(MC::JobChanged), jobs);
}

void DispatcherTest::deterministicSeed()
{
    SimFarmSettings settings;
    settings.seed = 42;
    // A fixed start time, so that the clocks of the two farms can be compared.
    settings.now = 1700000000;
    settings.jobs = 60;
    SimFarm first;
    SimFarm second;
    SimFarm other;
    first.generate(settings);
    second.generate(settings);
    settings.seed = 43;
    other.generate(settings);
    // Every job record, then every node record, concatenated in id order.
    auto snapshot = [](SimFarm &farm) {
        QByteArray all;
        for (int id : farm.jobIds())
            all += farm.job(id).Marshall();
        for (int id : farm.nodeIds())
            all += farm.node(id).Marshall();
        return all;
    };
    QCOMPARE(snapshot(first), snapshot(second));
    QVERIFY(snapshot(first) != snapshot(other));
    // The live changes follow the seed too.
    QSignalSpy changes(&first, &SimFarm::jobChanged);
    // Both farms tick 300 times in step.
    for (int i = 0; i < 300; ++i) {
        first.tick();
        second.tick();
    }
    QVERIFY(changes.count() > 20);
    QCOMPARE(snapshot(first), snapshot(second));
    QCOMPARE(first.logs().size(), second.logs().size());
    // Each tick moves the clock by 1: 1700000000 + 300.
    QCOMPARE(first.now(), settings.now + 300);
    QVERIFY(first.folderCount() > 0);
    // 60 jobs besides the folders.
    QCOMPARE(first.jobCount() - first.folderCount(), 60);
    // Folders nest, and every parent is a folder.
    bool nested = false;
    for (int id : first.jobIds()) {
        const int parent = first.job(id).getParentId();
        QVERIFY(parent < 1 || first.isFolder(parent));
        // Nesting means a folder whose parent is also a folder.
        nested = nested || (first.isFolder(id) && parent >= 1);
    }
    QVERIFY(nested);
}

// Builds main with an isolated profile, offscreen, running this class.
ROVANE_TEST_MAIN(DispatcherTest)
#include "tst_dispatcher.moc"
