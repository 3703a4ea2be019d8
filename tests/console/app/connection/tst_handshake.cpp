// Login, the connection steps, the downloads they run, the queue cache, the
// heartbeat and the loss of the link.
#include "tst_connection.h"
#include <RovaneRelease.h>

#include <ConnectDialog.h>
#include <Console.h>
#include <link/DispatcherLink.h>
#include <DispatcherMessageCodes.h>
#include <QHFTCPSocket.h>
#include <WaitDialog.h>

#include <admin/poolsModel.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <nodes/instancesBaseModel.h>
#include <rclientlib/RFarmConstants.h>
#include <layouts/dispatcherActivityWidget.h>
#include <rclientlib/RServerStatus.h>
#include <reports/logsBaseModel.h>
#include <rframework/RFramework.h>

#include <QAction>
#include <QCheckBox>
#include <QSettings>
#include <QtTest>

#include <limits>
#include <utility>

namespace Code = MessageCode;
using Kind = ConsoleMessages::Kind;

namespace {
using RClientLib::Rights::AllRights;
// Short names for the three rights bits that gate the hosts, jobs and logs downloads; rows OR them
// together, so (JobsRight | LogsRight) grants jobs and logs but not hosts.
constexpr qulonglong HostsRight = RClientLib::Rights::ReceiveNodes;
constexpr qulonglong JobsRight = RClientLib::Rights::ReceiveJobs;
constexpr qulonglong LogsRight = RClientLib::Rights::ReceiveLogs;

// Builds the login reply as three newline-ended decimal fields: result, rights and the bypassed
// flag. For example, loginReply(2, JobsRight) gives "2\n" + the rights number + "\n0\n". Rows that
// need a fourth field, or a reply cut short, write the bytes by hand.
QByteArray loginReply(int result, qulonglong rights, int bypassed = 0)
{
    return QByteArray::number(result) + '\n' + QByteArray::number(rights) + '\n'
           + QByteArray::number(bypassed) + '\n';
}

// Collects the ids of the model's rows in column 0 with no parent index, so a job placed under
// another job is not counted. It dereferences jobAt for every row, so each row must hold a job. A
// set is used, so row order and repeats do not matter.
QSet<int> jobIds(jobsBaseModel *model)
{
    QSet<int> ids;
    for (int row = 0; row < model->rowCount(); ++row)
        ids.insert(jobsBaseModel::jobAt(model->index(row, 0))->getJobId());
    return ids;
}

// The box text expected for a wrong password and for a login reply too short to read.
const QString DeniedText = QStringLiteral(
    "Dispatcher service denied your connection. Please check the username and password then try "
    "again.");
} // namespace

// Each row pairs a raw login reply with whether the console gets online and the single box
// expected (empty for none). It also gives the rights the console ends up reporting and whether
// password change is locked.
void tst_Connection::loginReplies_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("box");
    QTest::addColumn<qulonglong>("rights");
    QTest::addColumn<bool>("passwordLocked");

    QTest::newRow("accepted") << loginReply(0, AllRights) << true << QString() << AllRights << false;
    // A fourth field of 1 after the bypassed flag is expected to lock password change while the
    // login is still accepted.
    QTest::newRow("accepted, password change locked")
        << QByteArray("0\n268435456\n0\n1\n") << true << QString() << AllRights << true;
    QTest::newRow("guest") << loginReply(2, JobsRight) << true
                           << QStringLiteral("You've been authenticated as a guest.\n"
                                             "Management features will be disabled.")
                           << JobsRight << false;
    QTest::newRow("directory bypassed")
        << loginReply(0, AllRights, 1) << true
        << QStringLiteral("Directory authentication bypassed. Login from regular Rovane users "
                          "database!")
        << AllRights << false;
    // Even when refused, the console is expected to report the rights field the reply carried;
    // here that is every right.
    QTest::newRow("wrong password") << loginReply(3, AllRights) << false << DeniedText
                                    << AllRights << false;
    QTest::newRow("directory down")
        << loginReply(4, 0) << false
        << QStringLiteral("Dispatcher service denied your connection. Directory server is down!")
        << qulonglong(0) << false;
    // A reply with only the result field is refused with the wrong-password text and reports
    // rights 0, even though the result itself is 0.
    QTest::newRow("result only") << QByteArray("0\n") << false << DeniedText << qulonglong(0)
                                 << false;
    // Both fields are present, but the rights have no closing newline and the bypassed field is
    // missing; the reply is still treated as unreadable and refused.
    QTest::newRow("result and rights only")
        << QByteArray("0\n268435456") << false << DeniedText << qulonglong(0) << false;
}

// Connects with data flow filter 0, so after pools no hosts, jobs or logs are asked for. An
// accepted login must run the fixed step list to ConnectionStepsDone. A refusal must send only
// Login before the link drops.
void tst_Connection::loginReplies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);
    QFETCH(QString, box);
    QFETCH(qulonglong, rights);
    QFETCH(bool, passwordLocked);

    farm->loginReply = reply;
    // The spy is made before connecting, so it sees the one userRightsChanged emission the login
    // causes.
    QSignalSpy rightsSpy(console.get(), &Console::userRightsChanged);
    startConnection(0);
    QString hostName;
    // The local host name is the first line of the login payload checked below.
    RFramework::GetHostName(hostName);

    if (accepted) {
        QVERIFY(waitConnected());
        QCOMPARE(codes(), (QList<int>{Code::Login, Code::DataFlowFilter, Code::ServerStatusRequest,
                                      Code::TemplateSyncRequest, Code::PoolsRequest,
                                      Code::PoolsAck, Code::ConnectionStepsDone}));
        // The dialog must be both hidden and idle: only hiding it would leave a connection attempt
        // marked as running.
        QCOMPARE(console->link()->passwordChangeLocked(), passwordLocked);
        QVERIFY(console->connectDialog()->isHidden());
        QVERIFY(console->connectDialog()->isIdle());
    } else {
        QVERIFY(peer->waitForDisconnects(1));
        QCOMPARE(codes(), QList<int>{Code::Login});
        // QTRY is needed because the dialog returns to idle only after the disconnection is
        // processed, which can come after the peer sees it.
        QTRY_VERIFY(console->connectDialog()->isIdle());
        QVERIFY(!console->isOnline());
    }
    // The login payload is the host name, user, password and two further fields, each ended by a
    // newline; the first frame the peer records is always the login.
    QCOMPARE(peer->messages().first().payload,
             (hostName + QStringLiteral("\nadmin\npw\n1\n0\n")).toUtf8());
    QCOMPARE(console->userRights(), rights);
    QCOMPARE(rightsSpy.count(), 1);
    QCOMPARE(rightsSpy.first().first().toULongLong(), rights);
    // A refused login is the console's own disconnection: one box only.
    QCOMPARE(boxes.texts(), box.isEmpty() ? QStringList() : QStringList{box});
}

// Once the steps are done, further LoginReply frames must change nothing. Neither a refusal (3)
// nor wider rights is applied. No frame is sent back, no box opens and the link stays up.
void tst_Connection::loginReplyOutsideLoginIsIgnored()
{
    farm->loginReply = loginReply(0, JobsRight);
    startConnection(0);
    QVERIFY(waitConnected());
    // The frame count after the handshake is compared at the end to prove the stray replies made
    // the console send nothing.
    const int frames = peer->messageCount();

    QVERIFY(sendAndWait(Code::LoginReply, loginReply(3, AllRights), 0));
    QVERIFY(sendAndWait(Code::LoginReply, loginReply(0, AllRights), 0));
    QVERIFY(console->isOnline());
    QCOMPARE(console->userRights(), qulonglong(JobsRight));
    QCOMPARE(peer->messageCount(), frames);
    QVERIFY(boxes.shown.isEmpty());
    QCOMPARE(peer->disconnectCount(), 0);
}

// A box raised while a message is handled opens once the handler is done:
// under the guest warning the connection steps have gone on already, and no
// other box is open.
// A dispatcher that takes the connection and holds back the login reply
// has not let the user in: the title waits, the link can still be ended.
void tst_Connection::titleSaysConnectedOnceLoggedIn()
{
    // The fake dispatcher stays silent on Login, so the console sits between opening the socket
    // and reading the reply.
    farm->silent = {Code::Login};
    startConnection(0);
    QVERIFY(peer->waitForCode(Code::Login));
    QVERIFY(sync());
    // Before the reply the title must not say connected, while the fileConnect action already
    // reads Disconnect so the user can end the pending link.
    QVERIFY2(!console->windowTitle().contains(QLatin1String("connected")), qPrintable(console->windowTitle()));
    QCOMPARE(console->action(QStringLiteral("fileConnect"))->text(), QStringLiteral("&Disconnect"));

    // The reply sent by hand lets the steps go on, and the console's next frame is the data flow
    // filter.
    QVERIFY(sendAndWait(Code::LoginReply, loginReply(0, AllRights), Code::DataFlowFilter));
    QCOMPARE(console->windowTitle(),
             QStringLiteral("Rovane Console " ROVANE_RELEASE " - connected as admin to 127.0.0.1:%1").arg(peer->port()));
}

// A guest reply (result 2) raises one warning box. The callback runs while the first box is up and
// records the link's step and the box depth. A step of at least 1 shows the steps had moved on
// past login, and a depth of 1 shows no other box was open.
void tst_Connection::boxOpensAfterItsHandler()
{
    farm->loginReply = loginReply(2, JobsRight);
    int stepUnderBox = -1;
    int depthUnderBox = -1;
    boxes.whileFirstBoxUp = [&]() {
        stepUnderBox = console->link()->connectionStep();
        depthUnderBox = boxes.depth;
    };
    startConnection(0);
    QVERIFY(waitConnected());
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY(stepUnderBox >= 1);
    QCOMPARE(depthUnderBox, 1);
}

// Each row is the answer the box returns to the protocol warning.
void tst_Connection::protocolMismatch_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("go on") << int(QMessageBox::Yes);
    QTest::newRow("refuse") << int(QMessageBox::No);
    // Only No ends the link: a box closed with Escape answers 0.
    QTest::newRow("escape") << 0;
}

// The fake dispatcher reports protocol 861 against the console's 862, which raises the warning
// tested below. Any answer other than No lets the full step list run. No ends the link right after
// the server status request, before the template sync is asked for.
void tst_Connection::protocolMismatch()
{
    QFETCH(int, answer);
    farm->protocol = 861;
    boxes.answers = {answer};
    startConnection(0);

    if (answer != QMessageBox::No) {
        QVERIFY(waitConnected());
        QCOMPARE(codes(), (QList<int>{Code::Login, Code::DataFlowFilter, Code::ServerStatusRequest,
                                      Code::TemplateSyncRequest, Code::PoolsRequest,
                                      Code::PoolsAck, Code::ConnectionStepsDone}));
    } else {
        QVERIFY(peer->waitForDisconnects(1));
        QCOMPARE(codes(), (QList<int>{Code::Login, Code::DataFlowFilter,
                                      Code::ServerStatusRequest}));
        QTRY_VERIFY(console->connectDialog()->isIdle());
        QVERIFY(!console->isOnline());
    }
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().first, Kind::Warning);
    QCOMPARE(boxes.shown.first().second,
             QStringLiteral("You are about to connect to a Dispatcher service running network "
                            "protocol version 861 while your console uses network protocol 862\n"
                            "Continuing may produce wrong results. Do you want to continue ?"));
}

// The filter is a bit mask, as the rows show: 1 jobs, 2 hosts, 4 logs, 7 all. A download runs only
// when its filter bit and its right are both present, so filter 7 with only the hosts right
// downloads hosts alone.
void tst_Connection::handshakeSteps_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<qulonglong>("rights");
    QTest::addColumn<QList<int>>("expected");

    // Each download answers with one ack more than its items. One pool gives two PoolsAck, one
    // host two HostsAck, two jobs three JobsAck and one log two LogsAck.
    const QList<int> start{Code::Login, Code::DataFlowFilter, Code::ServerStatusRequest,
                           Code::TemplateSyncRequest, Code::PoolsRequest, Code::PoolsAck,
                           Code::PoolsAck};
    const QList<int> hosts{Code::HostsRequest, Code::HostsAck, Code::HostsAck};
    const QList<int> jobs{Code::JobsRequest, Code::JobsAck, Code::JobsAck, Code::JobsAck};
    const QList<int> logs{Code::LogsRequest, Code::LogsAck, Code::LogsAck};
    const QList<int> done{Code::ConnectionStepsDone};

    QTest::newRow("every flow, all rights")
        << 7 << AllRights << start + hosts + jobs + logs + done;
    QTest::newRow("jobs flow only") << 1 << AllRights << start + jobs + done;
    QTest::newRow("hosts and logs flows") << 6 << AllRights << start + hosts + logs + done;
    QTest::newRow("no flow") << 0 << AllRights << start + done;
    QTest::newRow("without the hosts right")
        << 7 << (JobsRight | LogsRight) << start + jobs + logs + done;
    QTest::newRow("hosts right only") << 7 << HostsRight << start + hosts + done;
    // The pools step and the end of the steps are expected whatever the rights, even with filter
    // 7.
    QTest::newRow("no view right") << 7 << qulonglong(1) << start + done;
}

// Beyond the frame order, a completed handshake must leave step 7 reached, views built and the
// heartbeat running. Each model must hold its items only when its download was asked for.
void tst_Connection::handshakeSteps()
{
    QFETCH(int, filter);
    QFETCH(qulonglong, rights);
    QFETCH(QList<int>, expected);

    farm->loginReply = loginReply(0, rights);
    farm->pools = {FakeDispatcher::pool(1, "render")};
    farm->hosts = {FakeDispatcher::node(4, "10.0.0.4")};
    farm->jobs = {FakeDispatcher::jobRecord(10, "a"), FakeDispatcher::jobRecord(11, "b")};
    farm->logs = {FakeDispatcher::logEntry(100)};
    startConnection(filter);
    QVERIFY(waitConnected());

    QCOMPARE(codes(), expected);
    // The filter is sent as a decimal line; for example, filter 6 is sent as "6\n".
    QCOMPARE(lastPayload(Code::DataFlowFilter), QByteArray::number(filter) + '\n');
    QCOMPARE(console->link()->connectionStep(), 7);
    QVERIFY(console->viewsBuilt());
    QVERIFY(console->link()->socket()->isHeartBeatRunning());
    QCOMPARE(console->poolsModelPtr()->rowCount(), 1);
    QCOMPARE(console->instancesModel()->rowCount(), expected.contains(Code::HostsRequest) ? 1 : 0);
    QCOMPARE(console->jobsModel()->jobCount(), expected.contains(Code::JobsRequest) ? 2 : 0);
    QCOMPARE(console->logsModel()->rowCount(), expected.contains(Code::LogsRequest) ? 1 : 0);
    QVERIFY(boxes.shown.isEmpty());
    QCOMPARE(console->windowTitle(), QStringLiteral("Rovane Console " ROVANE_RELEASE " - connected as admin to "
                                                    "127.0.0.1:%1")
                                         .arg(peer->port()));
    QCOMPARE(console->action(QStringLiteral("fileConnect"))->text(), QStringLiteral("&Disconnect"));
}

// Each row holds back one download's end frame so the dialog stops on that download. Progress is 2
// plus one per item received so far. The pools row gives 2 + 1 pool = 3. The jobs row (filter 1)
// gives 2 + 1 pool + 2 jobs = 5. The logs row (filter 4) gives 2 + 1 pool + 1 log = 4.
void tst_Connection::downloadProgress_data()
{
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("heldEnd");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("progress");

    // Login and server status count 2; every item one more.
    QTest::newRow("pools") << 0 << Code::PoolsEnd << QStringLiteral("Retrieving pools (1/1)...") << 3;
    QTest::newRow("hosts") << 2 << Code::HostsEnd << QStringLiteral("Retrieving hosts (1/1)...") << 4;
    QTest::newRow("jobs") << 1 << Code::JobsEnd << QStringLiteral("Retrieving jobs (2/2)...") << 5;
    QTest::newRow("logs") << 4 << Code::LogsEnd << QStringLiteral("Retrieving logs (1/1)...") << 4;
}

// With the end frame held, the console must show the held download's count and stay offline.
// Sending that end by hand must finish the steps, with ConnectionStepsDone sent exactly once.
void tst_Connection::downloadProgress()
{
    QFETCH(int, filter);
    QFETCH(int, heldEnd);
    QFETCH(QString, status);
    QFETCH(int, progress);

    farm->pools = {FakeDispatcher::pool(1, "render")};
    farm->hosts = {FakeDispatcher::node(4, "10.0.0.4")};
    farm->jobs = {FakeDispatcher::jobRecord(10, "a"), FakeDispatcher::jobRecord(11, "b")};
    farm->logs = {FakeDispatcher::logEntry(100)};
    farm->heldEnds = {heldEnd};
    startConnection(filter);

    // QTRY waits because the status text changes only after the fake dispatcher's records have
    // been read.
    QTRY_COMPARE(console->connectDialog()->statusText(), status);
    QCOMPARE(console->connectDialog()->progressValue(), progress);
    // 1 log + 2 jobs + 1 instance + 1 pool + 5
    QCOMPARE(console->connectDialog()->progressMaximum(), 10);
    QVERIFY(!console->isOnline());

    QVERIFY(peer->send(heldEnd, QByteArray()));
    QVERIFY(waitConnected());
    QCOMPARE(peer->countOf(Code::ConnectionStepsDone), 1);
}

// Here the dispatcher starts the jobs resynchronisation with ResyncQueue, and the console's own
// resyncJobs call during it must add no request. With JobsEnd held, the wait dialog stays up
// showing the 3 jobs received. Once the end is sent, the queue holds only the new ids and the
// dialog is gone.
void tst_Connection::resyncUsesWaitDialog()
{
    farm->jobs = {FakeDispatcher::jobRecord(10, "a"), FakeDispatcher::jobRecord(11, "b")};
    startConnection(1);
    QVERIFY(waitConnected());
    peer->clearMessages();

    farm->jobs = {FakeDispatcher::jobRecord(12, "c"), FakeDispatcher::jobRecord(13, "d"),
                  FakeDispatcher::jobRecord(14, "e")};
    farm->heldEnds = {Code::JobsEnd};
    // The dispatcher asks for it; a second request while it runs sends nothing.
    QVERIFY(peer->send(Code::ResyncQueue, QByteArray()));
    // The fourth JobsAck, one per job after the first, shows all three records arrived before the
    // manual resync is tried.
    QVERIFY(peer->waitForCode(Code::JobsAck, 4));
    console->resyncJobs();
    QVERIFY(console->link()->isTransferRunning(Transfer::Jobs));
    WaitDialog *wait = console->currentWaitDialog();
    QVERIFY(wait && wait->isVisible());
    QCOMPARE(wait->text(), QStringLiteral("Updating jobs queue..."));
    QTRY_COMPARE(wait->value(), 3);

    QVERIFY(peer->send(Code::JobsEnd, QByteArray()));
    QTRY_VERIFY(!console->link()->isTransferRunning(Transfer::Jobs));
    QVERIFY(!console->currentWaitDialog());
    // One JobsRequest and one ack per item plus one prove the second resync sent nothing.
    QCOMPARE(codes(), (QList<int>{Code::JobsRequest, Code::JobsAck, Code::JobsAck, Code::JobsAck,
                                  Code::JobsAck}));
    QCOMPARE(jobIds(console->jobsModel()), (QSet<int>{12, 13, 14}));
    QVERIFY(console->isOnline());
}

// Runs a jobs-only session and ends it as the console's own disconnection. It then waits until the
// console is offline and the jobs model has settled, so the queue cache is written. Finally it
// sets the connect dialog's force-resync box for the next session. It returns false at the first
// step that fails, so callers wrap it in QVERIFY.
bool tst_Connection::connectAndLeave(bool forceQueueResync)
{
    startConnection(1);
    if (!waitConnected())
        return false;
    console->link()->setDisconnectRequested(true);
    console->link()->socket()->disconnectFromHost();
    // Until the queue went too, kept as the cache a slice at a time.
    if (!peer->waitForDisconnects(1)
        || !QTest::qWaitFor([this] { return !console->isOnline() && console->jobsModel()->isSettled(); }))
        return false;
    // The box is found by object name in the connect dialog; a null result fails the helper
    // instead of crashing.
    QCheckBox *force = forceQueueResyncBox();
    if (!force)
        return false;
    force->setChecked(forceQueueResync);
    return true;
}

QCheckBox *tst_Connection::forceQueueResyncBox() const
{
    return console->connectDialog()->findChild<QCheckBox *>(QStringLiteral("forceQueueResync"));
}

// The first session always caches jobs 1, 5 and 7. Each row gives the user of the second session,
// the changes-since reply header, the changed records, the whole-queue records, the expected
// frames and the ids the queue ends with.
void tst_Connection::jobsSinceCache_data()
{
    QTest::addColumn<QString>("secondUser");
    QTest::addColumn<QByteArray>("updateBegin");
    QTest::addColumn<QList<QByteArray>>("updates");
    QTest::addColumn<QList<QByteArray>>("wholeQueue");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QSet<int>>("ids");

    const QList<int> login{Code::Login, Code::DataFlowFilter, Code::ServerStatusRequest,
                           Code::TemplateSyncRequest, Code::PoolsRequest, Code::PoolsAck};
    // The second field lists removed ids separated by commas, and an empty entry between them is
    // skipped. Removing 5 and 7 and adding 9 leaves {1, 9}, with one UpdateAck more than the
    // single changed record.
    QTest::newRow("changes and removed ids")
        << QStringLiteral("admin") << QByteArray("1\n5,,7,\n")
        << QList<QByteArray>{FakeDispatcher::jobRecord(9, "new")} << QList<QByteArray>()
        << login + QList<int>{Code::JobsChangedSince, Code::UpdateAck, Code::UpdateAck,
                              Code::ConnectionStepsDone}
        << QSet<int>{1, 9};
    // A first field of -1 makes the download the whole queue. The ids are then only the two
    // records sent, and the cached jobs are gone.
    QTest::newRow("whole queue instead")
        << QStringLiteral("admin") << QByteArray("-1\n\n") << QList<QByteArray>()
        << QList<QByteArray>{FakeDispatcher::jobRecord(2, "x"), FakeDispatcher::jobRecord(3, "y")}
        << login + QList<int>{Code::JobsChangedSince, Code::JobsAck, Code::JobsAck, Code::JobsAck,
                              Code::ConnectionStepsDone}
        << QSet<int>{2, 3};
    // A header with one field is not read as changes; the whole queue of job 9 follows. The
    // expected queue keeps the cached 1, 5 and 7 beside 9.
    QTest::newRow("too few fields") << QStringLiteral("admin") << QByteArray("4")
                                    << QList<QByteArray>()
                                    << QList<QByteArray>{FakeDispatcher::jobRecord(9, "x")}
                                    << login + QList<int>{Code::JobsChangedSince, Code::JobsAck,
                                                          Code::JobsAck, Code::ConnectionStepsDone}
                                    << QSet<int>{1, 5, 7, 9};
    // A second session as another user does not ask for changes since the cache; it requests the
    // whole queue.
    QTest::newRow("another user")
        << QStringLiteral("bob") << QByteArray("0\n\n") << QList<QByteArray>()
        << QList<QByteArray>{FakeDispatcher::jobRecord(8, "x")}
        << login + QList<int>{Code::JobsRequest, Code::JobsAck, Code::JobsAck,
                              Code::ConnectionStepsDone}
        << QSet<int>{8};
}

// The cache stamp from the first session must be sent back as a decimal line with
// JobsChangedSince. Once connected, no cached job may still be waiting to be placed.
void tst_Connection::jobsSinceCache()
{
    QFETCH(QString, secondUser);
    QFETCH(QByteArray, updateBegin);
    QFETCH(QList<QByteArray>, updates);
    QFETCH(QList<QByteArray>, wholeQueue);
    QFETCH(QList<int>, expected);
    QFETCH(QSet<int>, ids);

    // A first session leaves a queue cache of jobs 1, 5 and 7.
    farm->jobs = {FakeDispatcher::jobRecord(1, "a"), FakeDispatcher::jobRecord(5, "b"),
                  FakeDispatcher::jobRecord(7, "c")};
    QVERIFY(connectAndLeave(false));
    QVERIFY(QFile::exists(Console::userDataFile(QStringLiteral("queue.xml"))));
    // The three cached jobs wait in the incoming list until a connection decides whether the cache
    // applies.
    QCOMPARE(console->jobsModel()->incomingCount(), 3);
    const qint64 cacheTime = console->jobsModel()->lastUpdateTime();
    QVERIFY(cacheTime > 0);
    peer->clearMessages();

    farm->updateBegin = updateBegin;
    farm->updatedJobs = updates;
    farm->jobs = wholeQueue;
    startConnection(1, secondUser);
    QVERIFY(waitConnected());
    QCOMPARE(codes(), expected);
    if (expected.contains(Code::JobsChangedSince))
        QCOMPARE(lastPayload(Code::JobsChangedSince), QByteArray::number(cacheTime) + '\n');
    QCOMPARE(jobIds(console->jobsModel()), ids);
    QCOMPARE(console->jobsModel()->incomingCount(), 0);
}

// Live job changes that arrive before the jobs step are kept with the jobs
// waiting to be placed, so the queue built from the cache and the changes
// since it holds them too.
void tst_Connection::liveChangesBeforeTheJobsStepWait()
{
    // Silencing PoolsRequest holds the second session before its jobs step while a job is added,
    // another changed and a third removed. The model must stay empty meanwhile. Once the steps go
    // on, the queue from the cache and changes since holds 5 under its new name and 9, without 1.
    farm->jobs = {FakeDispatcher::jobRecord(1, "a"), FakeDispatcher::jobRecord(5, "b")};
    QVERIFY(connectAndLeave(false));

    // The second session stops at the pools step while the queue changes.
    farm->silent = {Code::PoolsRequest};
    peer->clearMessages();
    startConnection(1);
    QVERIFY(peer->waitForCode(Code::PoolsRequest));
    QVERIFY(peer->send(Code::JobAdded, FakeDispatcher::jobRecord(9, "live")));
    QVERIFY(peer->send(Code::JobChanged, FakeDispatcher::jobRecord(5, "changed")));
    QVERIFY(peer->send(Code::JobsRemoved, "1,"));
    QVERIFY(sync());
    QCOMPARE(console->jobsModel()->jobCount(), 0);

    farm->silent.clear();
    // The pools reply is sent by hand with a count of 0, so the console acks it and the steps can
    // go on once the end follows.
    QVERIFY(sendAndWait(Code::PoolsBegin, "0\n", Code::PoolsAck));
    QVERIFY(peer->send(Code::PoolsEnd, QByteArray()));
    QVERIFY(waitConnected());
    QVERIFY(peer->messages(Code::JobsChangedSince).size() == 1);
    QCOMPARE(jobIds(console->jobsModel()), (QSet<int>{5, 9}));
    QCOMPARE(console->jobsModel()->findJob(5)->getName(), QByteArray("changed"));
}

// Live changes that come while the queue is being built follow the built
// queue, in the order they came: here the build takes one job per turn of
// the event loop, and the changes come in the burst that ends the download.
void tst_Connection::liveChangesDuringTheBuildFollowIt()
{
    // With slices of one job the build takes several event-loop turns, so the live changes sent
    // right after JobsEnd land while it runs. They are applied in order: 9 is added, renamed and
    // moved under 7, 5 is removed and 1 is renamed.
    farm->jobs = {FakeDispatcher::jobRecord(1, "a"), FakeDispatcher::jobRecord(5, "b"),
                  FakeDispatcher::jobRecord(7, "c")};
    farm->heldEnds = {Code::JobsEnd};
    jobsBaseModel *model = console->jobsModel();
    model->setBuildSliceJobs(1);
    startConnection(1);
    // The fourth JobsAck shows all three records arrived before the end frame is released.
    QVERIFY(peer->waitForCode(Code::JobsAck, 4));

    QVERIFY(peer->send(Code::JobsEnd, QByteArray()));
    QVERIFY(peer->send(Code::JobAdded, FakeDispatcher::jobRecord(9, "live")));
    QVERIFY(peer->send(Code::JobChanged, FakeDispatcher::jobRecord(9, "renamed")));
    QVERIFY(peer->send(Code::JobMoved, "9\n-1\n7\n"));
    QVERIFY(peer->send(Code::JobsRemoved, "5,"));
    QVERIFY(peer->send(Code::JobChanged, FakeDispatcher::jobRecord(1, "changed")));
    QVERIFY(waitConnected());

    // Job 9 is missing from the ids because it now sits under job 7, not at the top level; findJob
    // checks it directly.
    QCOMPARE(jobIds(model), (QSet<int>{1, 7}));
    QVERIFY(!model->hasJob(5));
    QVERIFY(model->findJob(9));
    QCOMPARE(model->findJob(9)->parentJob(), model->findJob(7));
    QCOMPARE(model->findJob(9)->getName(), QByteArray("renamed"));
    QCOMPARE(model->findJob(1)->getName(), QByteArray("changed"));
}

// Each row cuts a different download short: the changes since the cache, or the whole queue.
void tst_Connection::cacheOnlyFromWholeQueue_data()
{
    QTest::addColumn<int>("heldEnd");
    QTest::newRow("changes since the cache cut short") << int(Code::JobsUpdateEnd);
    QTest::newRow("whole queue cut short") << int(Code::JobsEnd);
}

// A link lost while the queue is still being downloaded leaves no cache
// that a later connection could ask the changes since for.
void tst_Connection::cacheOnlyFromWholeQueue()
{
    QFETCH(int, heldEnd);
    farm->jobs = {FakeDispatcher::jobRecord(1, "a"), FakeDispatcher::jobRecord(5, "b")};
    QVERIFY(connectAndLeave(heldEnd == Code::JobsEnd));

    // Second session: the download stops before its end and the link drops.
    farm->updateBegin = "1\n5\n";
    farm->updatedJobs = {FakeDispatcher::jobRecord(9, "new")};
    farm->heldEnds = {heldEnd};
    peer->clearMessages();
    startConnection(1);
    // The second ack shows one record of the held download arrived before the link is cut.
    QVERIFY(peer->waitForCode(heldEnd == Code::JobsEnd ? Code::JobsAck : Code::UpdateAck, 2));
    peer->disconnectClient();
    // Two disconnects: the first session's own ending and this drop.
    QVERIFY(peer->waitForDisconnects(2));
    QTRY_VERIFY(console->link()->socket()->state() == QAbstractSocket::UnconnectedState);
    // The dropped download must leave no cached jobs waiting to be placed.
    QCOMPARE(console->jobsModel()->incomingCount(), 0);

    // Third session: the whole queue is asked for.
    forceQueueResyncBox()->setChecked(false);
    farm->heldEnds.clear();
    peer->clearMessages();
    boxes.shown.clear();
    startConnection(1);
    QVERIFY(waitConnected());
    QVERIFY(peer->countOf(Code::JobsRequest) == 1);
    QCOMPARE(peer->countOf(Code::JobsChangedSince), 0);
    // The whole-queue download leaves exactly the fake dispatcher's jobs, 1 and 5.
    QCOMPARE(jobIds(console->jobsModel()), (QSet<int>{1, 5}));
}

void tst_Connection::queueCacheNamesTheDispatchersPort_data()
{
    QTest::addColumn<bool>("anotherPort");
    QTest::newRow("another dispatcher of the same host") << true;
    QTest::newRow("a cache that names no port") << false;
}

// Two dispatchers on one host differ by their port alone: the queue one of
// them left is no cache of the other's, and a cache that names no port
// (written before it named one) matches no dispatcher. Either way the queue
// is downloaded whole.
void tst_Connection::queueCacheNamesTheDispatchersPort()
{
    // Both rows start from a cache of jobs 1 and 2 and expect a whole-queue request, not changes
    // since. They differ in what makes the cache fail to match.
    QFETCH(bool, anotherPort);
    farm->jobs = {FakeDispatcher::jobRecord(1, "a"), FakeDispatcher::jobRecord(2, "b")};
    QVERIFY(connectAndLeave(false));
    QCOMPARE(console->jobsModel()->incomingCount(), 2);

    std::unique_ptr<ScriptedPeer> first;
    std::unique_ptr<FakeDispatcher> firstFarm;
    if (anotherPort) {
        // A second peer on a new port and a fake dispatcher on it replace the first ones. The
        // first ones are kept alive in these locals for the rest of the test.
        first = std::exchange(peer, std::make_unique<ScriptedPeer>());
        QVERIFY(peer->listen());
        QVERIFY(peer->port() != first->port());
        firstFarm = std::exchange(farm, std::make_unique<FakeDispatcher>(*peer));
        farm->jobs = {FakeDispatcher::jobRecord(5001, "x"), FakeDispatcher::jobRecord(5002, "y")};
    } else {
        // The same cache as an earlier console wrote it, read at the start.
        const QString path = Console::userDataFile(QStringLiteral("queue.xml"));
        QFile cache(path);
        QVERIFY(cache.open(QIODevice::ReadOnly));
        QByteArray text = cache.readAll();
        cache.close();
        const QByteArray attribute = "dispatcherAddress=\"";
        // If the attribute is missing, indexOf returns -1 and start becomes size - 1, which the
        // check below rejects; the value ends at the next quote.
        const int start = text.indexOf(attribute) + attribute.size();
        const int end = text.indexOf('"', start);
        QVERIFY2(start >= attribute.size() && end > start, text.left(200).constData());
        // The address value is replaced by a bare host with no port.
        text.replace(start, end - start, "127.0.0.1");
        QVERIFY(cache.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(cache.write(text), qint64(text.size()));
        cache.close();
        // A new console reads the rewritten file, so the cache is loaded the way it would be at
        // startup.
        makeConsole();
        QVERIFY(console->loadQueueCache());
        QCOMPARE(console->jobsModel()->incomingCount(), 2);
        forceQueueResyncBox()->setChecked(false);
        farm->jobs = {FakeDispatcher::jobRecord(2, "b"), FakeDispatcher::jobRecord(3, "c")};
    }
    peer->clearMessages();
    startConnection(1);
    QVERIFY(waitConnected());
    QCOMPARE(peer->countOf(Code::JobsChangedSince), 0);
    QCOMPARE(peer->countOf(Code::JobsRequest), 1);
    QCOMPARE(jobIds(console->jobsModel()), anotherPort ? (QSet<int>{5001, 5002}) : (QSet<int>{2, 3}));
}

void tst_Connection::heartbeatAfterSilence()
{
    // The setting is written before makeConsole so the new console reads it. The 50 ms period then
    // makes a heartbeat come soon after the link goes quiet.
    QSettings().setValue(QStringLiteral("network/heartbeat_resolution"), 1);
    makeConsole();
    console->link()->socket()->setHeartBeatPeriod(50);
    startConnection(0);
    QVERIFY(waitConnected());
    // Waits up to 5000 ms for the first heartbeat.
    QVERIFY(peer->waitForCode(Code::Heartbeat, 1, 5000));
    const QList<int> frames = codes();
    // With filter 0 the first seven frames are the handshake, and every frame after them must be a
    // heartbeat with an empty payload.
    QCOMPARE(frames.mid(0, 7), (QList<int>{Code::Login, Code::DataFlowFilter,
                                           Code::ServerStatusRequest, Code::TemplateSyncRequest,
                                           Code::PoolsRequest, Code::PoolsAck,
                                           Code::ConnectionStepsDone}));
    for (int code : frames.mid(7))
        QCOMPARE(code, Code::Heartbeat);
    QVERIFY(peer->messages(Code::Heartbeat).first().payload.isEmpty());
}

void tst_Connection::lostConnectionReportedOnce_data()
{
    QTest::addColumn<bool>("complete");
    QTest::newRow("during the connection steps") << false;
    QTest::newRow("after the connection steps") << true;
}

// A drop must raise exactly one critical box and reset the whole window, whether it comes while
// the steps are held at pools or after they are done. Only the box text differs between the two
// cases.
void tst_Connection::lostConnectionReportedOnce()
{
    QFETCH(bool, complete);
    if (!complete)
        farm->silent = {Code::PoolsRequest};
    startConnection(0);
    if (complete)
        QVERIFY(waitConnected());
    else
        QVERIFY(peer->waitForCode(Code::PoolsRequest));

    peer->disconnectClient();
    QTRY_VERIFY(console->link()->socket()->state() == QAbstractSocket::UnconnectedState);
    // The pause leaves time for a second box to appear if the loss were reported twice.
    QTest::qWait(100);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().first, Kind::Critical);
    if (complete)
        QCOMPARE(boxes.shown.first().second,
                 QStringLiteral("The remote host terminated the active connection!"));
    else
        QVERIFY(boxes.shown.first().second.startsWith(QStringLiteral("Connection error: ")));
    QVERIFY(!console->isOnline());
    QVERIFY(!console->viewsBuilt());
    QVERIFY(console->connectDialog()->isIdle());
    QVERIFY(!console->link()->socket()->isHeartBeatRunning());
    QCOMPARE(console->windowTitle(), QStringLiteral("Rovane Console " ROVANE_RELEASE));
    QCOMPARE(console->action(QStringLiteral("fileConnect"))->text(), QStringLiteral("&Connect"));
}

// A resynchronisation asked for once the link is gone (a box let it end)
// sends nothing and leaves nothing running: no wait dialog stays up, and the
// next link's downloads end their connection steps.
void tst_Connection::resyncWithoutLinkStartsNothing()
{
    // Filter 7 runs every download, so every resync kind has a link to lose.
    startConnection(7);
    QVERIFY(waitConnected());
    peer->disconnectClient();
    QTRY_VERIFY(console->link()->socket()->state() == QAbstractSocket::UnconnectedState);
    QTRY_VERIFY(!console->isOnline());

    // Each resync is asked for with no link. None may leave a transfer running, a wait dialog up
    // or the jobs model marked busy.
    console->resyncJobs();
    console->resyncHosts();
    console->resyncLogs();
    console->resyncPools();
    for (Transfer kind : {Transfer::Jobs, Transfer::Hosts, Transfer::Logs, Transfer::Pools})
        QVERIFY(!console->link()->isTransferRunning(kind));
    QVERIFY(!console->currentWaitDialog());
    QVERIFY(!console->jobsModel()->isTransferRunning());

    peer->clearMessages();
    // The next session's downloads must finish their steps and fill the queue with exactly the new
    // job.
    farm->jobs = {FakeDispatcher::jobRecord(10, "a")};
    farm->pools = {FakeDispatcher::pool(1, "p")};
    startConnection(7);
    QVERIFY(waitConnected());
    QCOMPARE(jobIds(console->jobsModel()), (QSet<int>{10}));
}

// Every count in the server status is set to the row's value. -1000 adds nothing, leaving a
// maximum of 5. Four counts of INT_MAX stay at INT_MAX instead of wrapping.
void tst_Connection::serverStatusCountsAreBounded_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("maximum");
    QTest::newRow("negative") << -1000 << 5;
    QTest::newRow("sum past the int range") << std::numeric_limits<int>::max()
                                            << std::numeric_limits<int>::max();
}

// The connect dialog's progress range is made from the dispatcher's counts:
// a negative count adds nothing and a sum past the int range stays at its
// top instead of wrapping below zero.
void tst_Connection::serverStatusCountsAreBounded()
{
    QFETCH(int, count);
    QFETCH(int, maximum);
    startConnection(0);
    QVERIFY(waitConnected());

    RClientLib::RServerStatus status;
    status.setManagementProtocolVersion(farm->protocol);
    status.setNumOfJobs(count);
    status.setNumOfInstances(count);
    status.setNumOfLogs(count);
    status.setNumOfPools(count);
    // The status is sent after the handshake, and the console must stay online after reading it.
    QVERIFY(sendAndWait(Code::ServerStatus, status.Marshall(), 0));
    QCOMPARE(console->connectDialog()->progressMaximum(), maximum);
    QVERIFY(console->isOnline());
}

// Rows give whether the link stays up, the selection status sent and whether the picture must
// advance.
void tst_Connection::dispatcherPictureFollowsSelection_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("selecting");
    QTest::addColumn<bool>("turns");
    QTest::newRow("selecting") << true << true << true;
    QTest::newRow("not selecting") << true << false << false;
    QTest::newRow("selecting, link lost") << false << true << false;
}

// The status bar's dispatcher picture turns while the server status says the
// dispatcher selects work and the views are up; otherwise it rests on its
// first frame.
void tst_Connection::dispatcherPictureFollowsSelection()
{
    QFETCH(bool, connected);
    QFETCH(bool, selecting);
    QFETCH(bool, turns);
    // The picture is looked up before connecting; a missing widget fails the test here.
    auto *picture = console->findChild<dispatcherActivityWidget *>();
    QVERIFY(picture);
    startConnection(0);
    QVERIFY(waitConnected());

    RClientLib::RServerStatus status;
    status.setManagementProtocolVersion(farm->protocol);
    status.setSelectionStatus(selecting);
    QVERIFY(sendAndWait(Code::ServerStatus, status.Marshall(), 0));
    if (!connected) {
        peer->disconnectClient();
        // Losing the link tears the views down, which must stop the picture whatever the last
        // status said.
        QTRY_VERIFY(!console->viewsBuilt());
    }
    // Its own timer may have moved it already.
    const int before = picture->frameIndex();
    for (int tick = 0; tick < 3; ++tick)
        QVERIFY(QMetaObject::invokeMethod(picture, "updateFrame"));
    // When turning, three calls move it three frames on, wrapping at frameCount; for example, from
    // frame 7 of 8 it goes to (7 + 3) % 8 = 2. Otherwise it must rest on frame 0.
    QCOMPARE(picture->frameIndex(), turns ? (before + 3) % dispatcherActivityWidget::frameCount : 0);
}

void tst_Connection::engineStatusChangeIsTold_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    QTest::addColumn<QString>("told");
    // Each row gives the selection status before and after the toggle and a piece of the box text
    // expected.
    QTest::newRow("stopped") << true << false << QStringLiteral("has been stopped: it hands out no work.");
    QTest::newRow("started") << false << true << QStringLiteral("has been started and hands out work.");
    QTest::newRow("idle before and after")
        << false << false << QStringLiteral("it has been stopped, or it has been started and no waiting job");
}

// Change Engine status toggles the engine; the server status that answers
// tells the user what the toggle did, as far as the selection shows it.
void tst_Connection::engineStatusChangeIsTold()
{
    QFETCH(bool, before);
    QFETCH(bool, after);
    QFETCH(QString, told);
    startConnection(0);
    QVERIFY(waitConnected());
    RClientLib::RServerStatus status;
    status.setManagementProtocolVersion(farm->protocol);
    status.setSelectionStatus(before);
    QVERIFY(sendAndWait(Code::ServerStatus, status.Marshall(), 0));
    QVERIFY(boxes.shown.isEmpty());

    // Triggering the action must send SetEngineStatus. The server status sent in answer is what
    // raises the single box.
    console->action(QStringLiteral("mngChangeEngineStatus"))->trigger();
    QVERIFY(peer->waitForCode(Code::SetEngineStatus));
    status.setSelectionStatus(after);
    QVERIFY(peer->send(Code::ServerStatus, status.Marshall()));
    QTRY_COMPARE(boxes.shown.size(), 1);
    QVERIFY2(boxes.shown.first().second.contains(told), qPrintable(boxes.shown.first().second));
}

// A -connect as another user ends the link after the connect dialog took
// the new settings: the queue cache the old link leaves is stamped with the
// old link's user, so the new link asks for its whole queue.
void tst_Connection::queueCacheKeepsItsOwnLink()
{
    // The first session's jobs would make a usable cache, and force resync is turned off.
    // Re-running -connect as erin must still end the link, log in again and request the whole
    // queue, leaving only job 8.
    farm->jobs = {FakeDispatcher::jobRecord(1, "a"), FakeDispatcher::jobRecord(5, "b")};
    startConnection(1);
    QVERIFY(waitConnected());
    QVERIFY(forceQueueResyncBox());
    forceQueueResyncBox()->setChecked(false);
    peer->clearMessages();

    farm->jobs = {FakeDispatcher::jobRecord(8, "x")};
    // A Yes answer is queued for any box the command line raises.
    boxes.answers = {QMessageBox::Yes};
    console->processArgs(QStringList{
        QStringLiteral("-server"), QStringLiteral("127.0.0.1"), QStringLiteral("-port"),
        QString::number(peer->port()), QStringLiteral("-user"), QStringLiteral("erin"),
        QStringLiteral("-pass"), QStringLiteral("pw"), QStringLiteral("-filter"),
        QStringLiteral("1"), QStringLiteral("-connect")});
    // The old link ends before the new login is seen.
    QVERIFY(peer->waitForDisconnects(1));
    QVERIFY(peer->waitForCode(Code::Login));
    QVERIFY(waitConnected());
    QCOMPARE(peer->countOf(Code::JobsChangedSince), 0);
    QCOMPARE(peer->countOf(Code::JobsRequest), 1);
    QCOMPARE(jobIds(console->jobsModel()), (QSet<int>{8}));
}
