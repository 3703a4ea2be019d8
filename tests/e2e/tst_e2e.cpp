#include "tst_e2e.h"

#include "ModalDialogDriver.h"
#include "TestProfile.h"

#include <Console.h>
#include <link/DispatcherLink.h>
#include <JobFolderView.h>
#include <JobView.h>
#include <JobViewHolder.h>
#include <QHFTCPSocket.h>
#include <SimConnection.h>
#include <SimDispatcherServer.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>
#include <framesCheckWindow.h>
#include <nodes/instancesBaseModel.h>
#include <rclientlib/RServerStatus.h>
#include <rnet/DispatcherMessageCodes.h>
#include <reports/logsBaseModel.h>

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <rclientlib/RFarmConstants.h>

using namespace RClientLib;

namespace {

constexpr int Timeout = TestWaits::ConditionMs;

SimFarmSettings farmSettings()
{
    SimFarmSettings settings;
    settings.seed = 11;
    settings.jobs = 300;
    settings.hosts = 20;
    settings.logs = 300;
    settings.pools = 3;
    settings.maxChunksPerJob = 8;
    return settings;
}

// Warnings of the dispatcher link's category, caught while a test runs.
class LinkWarnings
{
public:
    LinkWarnings() { s_previous = qInstallMessageHandler(&LinkWarnings::handle); }
    ~LinkWarnings() { qInstallMessageHandler(s_previous); }
    static QStringList caught;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg && context.category && qstrcmp(context.category, "rovane.link") == 0)
            caught << text;
        s_previous(type, context, text);
    }
    static QtMessageHandler s_previous;
};
QStringList LinkWarnings::caught;
QtMessageHandler LinkWarnings::s_previous = nullptr;

RJob newJob(int parentId, const QByteArray &name)
{
    RJob record;
    record.setParentId(parentId);
    record.setName(name);
    record.setOwner("admin");
    record.setPriority(50);
    return record;
}

} // namespace

void tst_E2e::initTestCase()
{
    E2eFixture::prepareProcess();
}

void tst_E2e::init()
{
    E2eFixture::resetProfile();
    fixture.reset(new E2eFixture);
    const QString error = fixture->startAndConnect(farmSettings());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(fixture->mismatch(), QString());
}

void tst_E2e::cleanup()
{
    delete holder;
    holder = nullptr;
    fixture.reset();
}

int tst_E2e::pickJob(const QList<int> &except) const
{
    SimFarm &farm = fixture->farm();
    for (int id : farm.jobIds()) {
        const RJob record = farm.job(id);
        if (record.getJobType() == 0 && !record.getLocked() && !record.getPaused()
            && !record.getArchivied() && record.getStatus() < JobStatus::Completed
            && !except.contains(id))
            return id;
    }
    return 0;
}

int tst_E2e::pickFolderWithChildren() const
{
    SimFarm &farm = fixture->farm();
    for (int id : farm.jobIds())
        if (farm.isFolder(id) && !farm.childrenOf(id).isEmpty())
            return id;
    return 0;
}

void tst_E2e::runAction(const QString &key, const QList<int> &selection,
                        const QStringList &presses, bool callerAnswers)
{
    if (!holder) {
        holder = new JobViewHolder(1, fixture->console()->queueContext());
        holder->restoreState(nullptr);
        holder->resize(1200, 600);
    }
    holder->view()->proxy()->setStatusFilter(JobViewHolder::UnfilteredStatus);
    holder->clearSelection();
    for (int id : selection)
        holder->addJobToSelection(id);
    ModalDialogDriver driver;
    driver.setCloseUnexpected(!callerAnswers);
    for (const QString &press : presses)
        driver.pressButton(press);
    holder->view()->jobsActions(key);
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.errors().join(QLatin1String("; "))));
    QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QLatin1String("; "))));
}

// The whole farm comes through the connection steps: every job in its
// folder with its name and status, every instance under its host, the
// event log and the pools.
void tst_E2e::handshakeShowsTheFarm()
{
    SimFarm &farm = fixture->farm();
    Console *console = fixture->console();
    // The farm is one worth comparing: folders, hosts of several instances.
    QVERIFY(farm.folderCount() > 0);
    QVERIFY(farm.jobCount() >= 300);
    QCOMPARE(farm.hostAddresses().size(), 20);
    QVERIFY(farm.nodeCount() > 20);
    QCOMPARE(farm.logs().size(), 300);
    QCOMPARE(farm.pools().size(), 3);
    QVERIFY(!farm.childrenOf(pickFolderWithChildren()).isEmpty());

    QCOMPARE(fixture->jobsMismatch(), QString());
    QCOMPARE(fixture->instancesMismatch(), QString());
    QCOMPARE(fixture->hostsMismatch(), QString());
    QCOMPARE(fixture->logsMismatch(), QString());
    QCOMPARE(fixture->poolsMismatch(), QString());
    QCOMPARE(console->link()->serverStatus()->getNumOfJobs(), farm.jobCount());
    QCOMPARE(fixture->boxes(), QStringList());
}

void tst_E2e::liveJobChanges()
{
    SimFarm &farm = fixture->farm();
    jobsBaseModel *model = fixture->console()->jobsModel();

    // Status and progress of a job.
    const int running = pickJob();
    QVERIFY(running);
    farm.mutableJob(running)->setStatus(JobStatus::InProgress);
    farm.mutableJob(running)->setProgress(42.5);
    farm.touchJob(running);
    QTRY_COMPARE_WITH_TIMEOUT(model->findJob(running)->getProgress(), 42.5, Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->jobsMismatch(), QString(), Timeout);

    // A new job in a folder, and a new folder.
    const int folder = pickFolderWithChildren();
    QVERIFY(folder);
    const int added = farm.addJob(newJob(folder, "e2e added"), 3);
    const int newFolder = farm.addFolder(-1, "e2e folder", 50, "admin");
    QTRY_VERIFY_WITH_TIMEOUT(model->hasJob(added) && model->hasJob(newFolder), Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->jobsMismatch(), QString(), Timeout);
    QCOMPARE(model->findJob(added)->getParentId(), folder);

    // A job moved into the new folder, and the folder moved under another.
    QVERIFY(farm.moveJob(running, newFolder));
    QVERIFY(farm.moveJob(newFolder, folder));
    QTRY_COMPARE_WITH_TIMEOUT(fixture->jobsMismatch(), QString(), Timeout);
    QCOMPARE(model->indexOfJob(running).parent(), model->indexOfJob(newFolder));

    // A plain job and a whole folder removed.
    const int plain = pickJob({running, added});
    const QList<int> removed = farm.removeJobs({plain, folder});
    QVERIFY(removed.contains(running) && removed.contains(added) && removed.size() > 4);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->jobsMismatch(), QString(), Timeout);
    for (int id : removed)
        QVERIFY(!model->hasJob(id));
    QCOMPARE(fixture->boxes(), QStringList());
}

void tst_E2e::liveInstanceChanges()
{
    SimFarm &farm = fixture->farm();
    const QStringList addresses = farm.hostAddresses();
    QString shared;
    QString single;
    for (const QString &address : addresses) {
        const int count = farm.nodesOfHost(address).size();
        if (count > 1 && shared.isEmpty())
            shared = address;
        if (count == 1 && single.isEmpty())
            single = address;
    }
    QVERIFY(!shared.isEmpty() && !single.isEmpty());

    // A status change.
    const int changed = farm.nodesOfHost(shared).first();
    farm.mutableNode(changed)->setStatus(NodeStatus::Paused);
    farm.mutableNode(changed)->setStatusDescription("Paused");
    farm.touchNode(changed);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->instancesMismatch(), QString(), Timeout);

    // One instance of a shared host moves to the single host's address:
    // both hosts stay, their instances swap one.
    const RNode target = farm.node(farm.nodesOfHost(single).first());
    RNode *moved = farm.mutableNode(changed);
    moved->setHostIP(target.getHostIP());
    moved->setHostName(target.getHostName());
    farm.touchNode(changed);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->instancesMismatch() + fixture->hostsMismatch(), QString(),
                              Timeout);
    QCOMPARE(farm.nodesOfHost(single).size(), 2);

    // The last instance of a host moves to an address no host has: the old
    // host goes and a new one comes.
    const QString lastOfHost = [&]() {
        for (const QString &address : farm.hostAddresses())
            if (farm.nodesOfHost(address).size() == 1)
                return address;
        return QString();
    }();
    QVERIFY(!lastOfHost.isEmpty());
    const int lonely = farm.nodesOfHost(lastOfHost).first();
    farm.mutableNode(lonely)->setHostIP("127.0.9.9");
    farm.mutableNode(lonely)->setHostName("render-moved");
    farm.touchNode(lonely);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->instancesMismatch() + fixture->hostsMismatch(), QString(),
                              Timeout);
    QVERIFY(!farm.hostAddresses().contains(lastOfHost));

    // Instances added on a known host and on a new one, one removed.
    RNode extra = farm.node(farm.nodesOfHost(shared).first());
    extra.setInstanceName(extra.getHostName() + "_9");
    const int onKnownHost = farm.addNode(extra);
    extra.setHostIP("127.0.9.10");
    extra.setHostName("render-new");
    extra.setInstanceName("render-new_0");
    const int onNewHost = farm.addNode(extra);
    QVERIFY(farm.removeNode(farm.nodesOfHost(single).first()));
    QTRY_COMPARE_WITH_TIMEOUT(fixture->instancesMismatch() + fixture->hostsMismatch(), QString(),
                              Timeout);
    QVERIFY(fixture->console()->instancesModel()->hasInstance(onKnownHost));
    QVERIFY(fixture->console()->instancesModel()->hasInstance(onNewHost));
    QCOMPARE(fixture->boxes(), QStringList());
}

void tst_E2e::liveEventLogAndPools()
{
    SimFarm &farm = fixture->farm();
    Console *console = fixture->console();

    for (int i = 0; i < 5; ++i)
        farm.addLog(1, "e2e entry " + QByteArray::number(i), pickJob());
    QTRY_COMPARE_WITH_TIMEOUT(fixture->logsMismatch(), QString(), Timeout);
    QCOMPARE(console->logsModel()->rowCount(), 305);

    farm.clearLogs();
    farm.addLog(2, "after the clearing");
    QTRY_COMPARE_WITH_TIMEOUT(fixture->logsMismatch(), QString(), Timeout);
    QCOMPARE(console->logsModel()->rowCount(), 1);

    // Pools changed on the dispatcher come with the pools resync.
    QVector<RPool> pools = farm.pools();
    pools.removeLast();
    pools.first().setName("e2e renamed");
    pools.first().addNode("render-x_0", "127.0.9.20");
    farm.setPools(pools);
    console->resyncPools();
    QTRY_COMPARE_WITH_TIMEOUT(fixture->poolsMismatch(), QString(), Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!console->link()->isTransferRunning(Transfer::Pools), Timeout);
    QCOMPARE(fixture->boxes(), QStringList());
}

void tst_E2e::logsDownloadKeepsLiveEntries_data()
{
    QTest::addColumn<bool>("resync");
    QTest::newRow("resync") << true;
    QTest::newRow("connection steps") << false;
}

// Entries the dispatcher adds while the console downloads the event log
// (again, or in the connection's logs step) are shown once the download is
// done, once each.
void tst_E2e::logsDownloadKeepsLiveEntries()
{
    QFETCH(bool, resync);
    SimFarm &farm = fixture->farm();
    Console *console = fixture->console();
    farm.addLog(1, "before the download");
    QTRY_COMPARE_WITH_TIMEOUT(fixture->logsMismatch(), QString(), Timeout);

    // Partway through the download, the farm logs more.
    int pendingThen = -1;
    const QMetaObject::Connection watch =
        connect(console->link()->socket(), &QHFTCPSocket::messageReady, this, [&]() {
            if (pendingThen >= 0 || console->logsModel()->pendingCount() <= 10)
                return;
            pendingThen = console->logsModel()->pendingCount();
            farm.addLog(1, "during the download");
            farm.addLog(2, "during the download, again");
        });
    if (resync) {
        console->actionRefreshLogs();
        QVERIFY(console->link()->isTransferRunning(Transfer::Logs));
        QVERIFY(E2eFixture::waitFor([console]() { return !console->link()->isTransferRunning(Transfer::Logs); },
                                    Timeout));
    } else {
        QVERIFY(fixture->reconnect());
    }
    disconnect(watch);
    QVERIFY(pendingThen > 10 && pendingThen < farm.logs().size() - 2);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->logsMismatch(), QString(), Timeout);
    QCOMPARE(console->logsModel()->rowCount(), 303);
    QCOMPARE(fixture->boxes(), QStringList());
}

void tst_E2e::liveChangesDuringResync_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("jobs") << QStringLiteral("jobs");
    QTest::newRow("instances") << QStringLiteral("instances");
}

// Changes the dispatcher announces while the console downloads a family
// again are not lost when the download ends.
void tst_E2e::liveChangesDuringResync()
{
    QFETCH(QString, family);
    SimFarm &farm = fixture->farm();
    Console *console = fixture->console();
    const bool jobs = family == QLatin1String("jobs");
    const int firstJob = pickJob();
    const int lastJob = [&]() {
        int last = 0;
        for (int id : farm.jobIds())
            if (farm.job(id).getJobType() == 0 && id != firstJob)
                last = id;
        return last;
    }();
    const int folder = pickFolderWithChildren();
    const int firstNode = farm.nodeIds().first();
    const int lastNode = farm.nodeIds().last();

    int receivedThen = -1;
    const QMetaObject::Connection watch =
        connect(console->link()->socket(), &QHFTCPSocket::messageReady, this, [&]() {
            const int received = jobs ? console->jobsModel()->incomingCount()
                                      : console->instancesModel()->pendingCount();
            if (receivedThen >= 0 || received <= 5)
                return;
            receivedThen = received;
            if (jobs) {
                farm.mutableJob(firstJob)->setStatus(JobStatus::InProgress);
                farm.mutableJob(firstJob)->setProgress(66);
                farm.touchJob(firstJob);
                farm.addJob(newJob(folder, "added during the resync"));
                QVERIFY(farm.moveJob(firstJob, folder));
                farm.removeJobs({lastJob});
            } else {
                farm.mutableNode(firstNode)->setStatus(NodeStatus::Paused);
                farm.touchNode(firstNode);
                RNode extra = farm.node(firstNode);
                extra.setInstanceName("added during the resync");
                farm.addNode(extra);
                farm.removeNode(lastNode);
            }
        });
    if (jobs)
        console->actionRefreshJobs();
    else
        console->actionRefreshHosts();
    QVERIFY(E2eFixture::waitFor(
        [&]() { return !console->link()->isTransferRunning(Transfer::Jobs) && !console->link()->isTransferRunning(Transfer::Hosts); },
        Timeout));
    disconnect(watch);
    QVERIFY(receivedThen > 5);
    QVERIFY(receivedThen < (jobs ? farm.jobCount() : farm.nodeCount()) - 1);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->mismatch(), QString(), Timeout);
    QCOMPARE(fixture->boxes(), QStringList());
}

// The user's job actions go to the dispatcher, which changes the farm and
// tells the console; both sides end up agreeing.
void tst_E2e::jobActions()
{
    SimFarm &farm = fixture->farm();
    jobsBaseModel *model = fixture->console()->jobsModel();
    const int first = pickJob();
    const int second = pickJob({first});
    QVERIFY(first && second);

    runAction(QStringLiteral("jobPause"), {first, second});
    QTRY_VERIFY_WITH_TIMEOUT(farm.job(first).getPaused() && farm.job(second).getPaused(), Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->jobsMismatch(), QString(), Timeout);
    QVERIFY(model->findJob(first)->getPaused());

    runAction(QStringLiteral("jobResume"), {first});
    QTRY_VERIFY_WITH_TIMEOUT(!farm.job(first).getPaused(), Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->jobsMismatch(), QString(), Timeout);
    QVERIFY(!model->findJob(first)->getPaused());
    QVERIFY(model->findJob(second)->getPaused());

    // Moving both into a folder picked in the folder chooser.
    const int target = farm.addFolder(-1, "e2e target", 50, "admin");
    QTRY_VERIFY_WITH_TIMEOUT(model->hasJob(target), Timeout);
    bool picked = false;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&]() {
        auto *chooser = qobject_cast<JobFolderView *>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        poll.stop();
        QTreeView *tree = chooser->tree();
        tree->expandAll();
        for (QModelIndex index = tree->model()->index(0, 0); index.isValid();
             index = tree->indexBelow(index)) {
            if (index.data().toString() == QLatin1String("e2e target")) {
                tree->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect
                                                          | QItemSelectionModel::Rows);
                picked = chooser->okButton()->isEnabled();
                break;
            }
        }
        if (picked)
            chooser->accept();
        else
            chooser->reject();
    });
    poll.start();
    runAction(QStringLiteral("moveJobs"), {first, second}, {}, true);
    QVERIFY(picked);
    QTRY_VERIFY_WITH_TIMEOUT(farm.job(first).getParentId() == target
                                 && farm.job(second).getParentId() == target,
                             Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->jobsMismatch(), QString(), Timeout);
    QCOMPARE(model->indexOfJob(first).parent(), model->indexOfJob(target));

    // Deleting one after the question.
    runAction(QStringLiteral("jobDelete"), {first}, {QStringLiteral("Yes")});
    QTRY_VERIFY_WITH_TIMEOUT(!farm.hasJob(first), Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->jobsMismatch(), QString(), Timeout);
    QVERIFY(!model->hasJob(first));
    QCOMPARE(fixture->boxes(), QStringList());
}

void tst_E2e::framesCheckRequeuesExactFrames_data()
{
    QTest::addColumn<QString>("startFrame");
    QTest::addColumn<QString>("byFrame");
    QTest::addColumn<int>("numberBy");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("sentStart");
    QTest::addColumn<QString>("sentEnd");
    QTest::newRow("frame 1234567") << "1234567" << "1" << 1234567 << 3 << "1234567" << "1234569";
    QTest::newRow("quarter frames") << "1.5" << "0.25" << 1 << 3 << "1.5" << "2";
    // 1 + 2 x 0.1 is 1.2000000000000002 in double precision.
    QTest::newRow("tenths") << "1" << "0.1" << 1 << 3 << "1" << "1.2";
    // These compute to just below the frame (1.15 x 100 is 114.99999999999999).
    QTest::newRow("twentieths to 1.15") << "1" << "0.05" << 1 << 4 << "1" << "1.15";
    QTest::newRow("twentieths to 2.05") << "1" << "0.05" << 1 << 22 << "1" << "2.05";
    QTest::newRow("twentieths to 2.3") << "1" << "0.05" << 1 << 27 << "1" << "2.3";
}

// Queue invalid ranges of the frames check: the job the dispatcher receives
// names the first and last frame of the missing run exactly, as given.
void tst_E2e::framesCheckRequeuesExactFrames()
{
    QFETCH(QString, startFrame);
    QFETCH(QString, byFrame);
    QFETCH(int, numberBy);
    QFETCH(int, total);
    QFETCH(QString, sentStart);
    QFETCH(QString, sentEnd);
    QList<QByteArray> submitted;
    const QMetaObject::Connection watch = connect(
        fixture->server(), &SimDispatcherServer::requestReceived, this,
        [&submitted](int, int code, const QByteArray &payload) {
            if (code == MessageCode::SubmitJob)
                submitted.append(payload);
        });
    // Gone with the row: a later row's submissions must not reach this list.
    const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
    QTemporaryDir output;
    QVERIFY(output.isValid());
    const int id = pickJob();
    QVERIFY(id);
    job *item = fixture->console()->jobsModel()->findJob(id);
    item->setPacketType(1);
    const auto set = [item](const char *name, const QString &value) {
        item->setAttributeString(QLatin1String(name), value, true, false);
    };
    // No frame rendered: one missing run.
    set("expected_mask", output.filePath(QStringLiteral("shot.#######.exr")));
    set("total_frames", QString::number(total));
    set("number_by", QString::number(numberBy));
    set("step_by", QStringLiteral("1"));
    set("start_frame", startFrame);
    set("by_frame", byFrame);

    runAction(QStringLiteral("jobFrameCheck"), {id});
    framesCheckWindow *window = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<framesCheckWindow *>(widget))
            window = found;
    QVERIFY(window);
    QMetaObject::invokeMethod(window, "start");
    auto *queueWrong = window->findChild<QPushButton *>(QStringLiteral("queueWrong"));
    QVERIFY(queueWrong && queueWrong->isEnabled());
    {
        ModalDialogDriver driver;
        driver.pressButton(QStringLiteral("Yes"));
        queueWrong->click();
        QVERIFY(driver.waitUntilDone());
    }
    QTRY_COMPARE_WITH_TIMEOUT(submitted.size(), 1, Timeout);
    RJob sent;
    QVERIFY(sent.Unmarshall(submitted.first()));
    QByteArray value;
    QVERIFY(sent.attributeGetString("start_frame", value));
    QCOMPARE(QString::fromUtf8(value), sentStart);
    QVERIFY(sent.attributeGetString("end_frame", value));
    QCOMPARE(QString::fromUtf8(value), sentEnd);
    QVERIFY(sent.attributeGetString("number_by", value));
    QCOMPARE(value, QByteArray::number(numberBy));
    window->close();
}

void tst_E2e::framesCheckRefusesFramesThatAreNotNumbers_data()
{
    QTest::addColumn<QByteArray>("startFrame");
    QTest::addColumn<QByteArray>("byFrame");
    QTest::newRow("start nan") << QByteArray("nan") << QByteArray("1");
    QTest::newRow("by inf") << QByteArray("1") << QByteArray("inf");
    QTest::newRow("start -inf") << QByteArray("-inf") << QByteArray("0.5");
    QTest::newRow("start past the largest double") << QByteArray("1e999") << QByteArray("1");
    // Finite, but two steps of it are not.
    QTest::newRow("steps past the largest double") << QByteArray("1") << QByteArray("1e308");
}

// Frame numbers the dispatcher sends that are not finite numbers: the
// requeue says so and sends nothing, not even the runs beside the bad one.
void tst_E2e::framesCheckRefusesFramesThatAreNotNumbers()
{
    QFETCH(QByteArray, startFrame);
    QFETCH(QByteArray, byFrame);
    QList<int> received;
    const QMetaObject::Connection watch = connect(
        fixture->server(), &SimDispatcherServer::requestReceived, this,
        [&received](int, int code, const QByteArray &) { received.append(code); });
    const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
    QTemporaryDir output;
    QVERIFY(output.isValid());
    // The second of three frames rendered: two missing runs.
    QFile rendered(output.filePath(QStringLiteral("shot.0000002.exr")));
    QVERIFY(rendered.open(QIODevice::WriteOnly));
    rendered.close();
    const int id = pickJob();
    QVERIFY(id);
    SimFarm &farm = fixture->farm();
    RJob *record = farm.mutableJob(id);
    record->setPacketType(1);
    const auto set = [record](const char *name, const QByteArray &value) {
        record->attributeSetString(name, value, true, false);
    };
    set("expected_mask", output.filePath(QStringLiteral("shot.#######.exr")).toUtf8());
    set("total_frames", "3");
    set("number_by", "1");
    set("step_by", "1");
    set("start_frame", startFrame);
    set("by_frame", byFrame);
    farm.touchJob(id);
    job *item = fixture->console()->jobsModel()->findJob(id);
    QString shown;
    QTRY_VERIFY_WITH_TIMEOUT(item->attributeString(QStringLiteral("by_frame"), shown)
                                 && shown == QString::fromUtf8(byFrame),
                             Timeout);

    runAction(QStringLiteral("jobFrameCheck"), {id});
    framesCheckWindow *window = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<framesCheckWindow *>(widget))
            window = found;
    QVERIFY(window);
    QMetaObject::invokeMethod(window, "start");
    QCOMPARE(window->tree()->topLevelItemCount(), 3);
    auto *queueWrong = window->findChild<QPushButton *>(QStringLiteral("queueWrong"));
    QVERIFY(queueWrong && queueWrong->isEnabled());
    ModalDialogDriver driver;
    driver.pressButton(QStringLiteral("Yes")).pressButton(QStringLiteral("Ok"));
    queueWrong->click();
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(driver.seenDialogs().size(), 2);
    QVERIFY2(driver.seenDialogs().at(1).contains(
                 QStringLiteral("Nothing was queued: the job's start frame \"%1\" and by frame \"%2\"")
                     .arg(QString::fromUtf8(startFrame), QString::fromUtf8(byFrame))),
             qPrintable(driver.seenDialogs().at(1)));
    // Whatever was sent reached the dispatcher before this request does.
    fixture->console()->link()->sendRequest(MessageCode::ServerStatusRequest);
    QTRY_VERIFY_WITH_TIMEOUT(received.contains(MessageCode::ServerStatusRequest), Timeout);
    QVERIFY(!received.contains(MessageCode::SubmitJob));
    window->close();
}

void tst_E2e::reconnectFromQueueCache_data()
{
    QTest::addColumn<bool>("restart");
    QTest::newRow("same console") << false;
    QTest::newRow("console restarted") << true;
}

// After a disconnection the console keeps its queue cache (in memory, and
// in the file a restarted console reads); the next connection asks only for
// the changes since, and ends up with the farm's queue.
void tst_E2e::reconnectFromQueueCache()
{
    QFETCH(bool, restart);
    SimFarm &farm = fixture->farm();
    // The farm's clock only moves with changes: once the wall clock is past
    // it, the changes below are stamped with the second the cache is
    // written in.
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > farm.now(), Timeout);
    QVERIFY(fixture->disconnectConsole());
    QVERIFY(QFile::exists(Console::userDataFile(QStringLiteral("queue.xml"))));
    if (restart) {
        fixture->restartConsole();
        QCOMPARE(fixture->console()->jobsModel()->incomingCount(), farm.jobCount());
    }
    Console *console = fixture->console();
    // The cache is stamped with the console's clock, in whole seconds; the
    // dispatcher sends what changed after the stamp, including changes made
    // within the second the cache was written.
    const qint64 cacheTime = console->jobsModel()->lastUpdateTime();
    QVERIFY(cacheTime > 0);

    farm.advanceClock();
    const int changed = pickJob();
    farm.mutableJob(changed)->setStatus(JobStatus::InProgress);
    farm.mutableJob(changed)->setProgress(12.5);
    farm.touchJob(changed);
    const int folder = pickFolderWithChildren();
    const int added = farm.addJob(newJob(folder, "added while away"));
    const int moved = pickJob({changed});
    QVERIFY(farm.moveJob(moved, folder) || farm.job(moved).getParentId() == folder);
    const int gone = pickJob({changed, moved});
    farm.removeJobs({gone});
    const int expectedUpdates = farm.jobsChangedSince(cacheTime).size();

    fixture->connectConsole(false);
    QVERIFY(fixture->waitConnected());
    QCOMPARE(fixture->jobsMismatch(), QString());
    QCOMPARE(fixture->mismatch(), QString());
    // Only the changes came, not the whole queue.
    QVERIFY(expectedUpdates > 0);
    QCOMPARE(console->link()->serverStatus()->getNumOfUpdatedJobs(), expectedUpdates);
    QCOMPARE(console->link()->transfer(Transfer::Jobs).received, expectedUpdates);
    QVERIFY(console->jobsModel()->hasJob(added));
    QVERIFY(!console->jobsModel()->hasJob(gone));
    QCOMPARE(fixture->boxes(), QStringList());
}

// The user connects again at once while the last link's queue is still
// being let go (a job per turn here): the new link logs in meanwhile, its
// jobs step waits for the cache and asks for the changes since, and the
// changes made while away or during the login all arrive.
void tst_E2e::reconnectDuringTheTeardown()
{
    SimFarm &farm = fixture->farm();
    Console *console = fixture->console();
    jobsBaseModel *model = console->jobsModel();
    QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() > farm.now(), Timeout);
    model->setBuildSliceJobs(1);
    console->link()->setDisconnectRequested(true);
    console->link()->socket()->disconnectFromHost();
    QVERIFY(E2eFixture::waitFor([&]() { return !console->isOnline() && fixture->server()->connections().isEmpty(); },
                                Timeout));
    QVERIFY(model->isTearingDown());
    QCOMPARE(model->jobCount(), 0);

    farm.advanceClock();
    const int changed = pickJob();
    farm.mutableJob(changed)->setProgress(42);
    farm.touchJob(changed);
    const int folder = pickFolderWithChildren();
    const int away = farm.addJob(newJob(folder, "added while away"));
    // Live changes as soon as the new link is in, before its jobs step.
    int atLogin = 0;
    bool tearingDownAtLogin = false;
    const QMetaObject::Connection login =
        connect(console->link(), &DispatcherLink::loginAccepted, this, [&]() {
            tearingDownAtLogin = model->isTearingDown();
            atLogin = farm.addJob(newJob(0, "added at the login"));
            const int renamed = pickJob({changed});
            farm.mutableJob(renamed)->setName("renamed at the login");
            farm.touchJob(renamed);
        });
    QList<int> asked;
    const QMetaObject::Connection requests =
        connect(fixture->server(), &SimDispatcherServer::requestReceived, this, [&asked](int, int code, const QByteArray &) {
            if (code == MessageCode::JobsRequest || code == MessageCode::JobsChangedSince)
                asked << code;
        });
    fixture->connectConsole(false);
    QVERIFY(fixture->waitConnected());
    disconnect(login);
    disconnect(requests);
    QVERIFY(tearingDownAtLogin);
    // The cache served: only the changes since were asked for.
    QCOMPARE(asked, QList<int>{MessageCode::JobsChangedSince});
    QCOMPARE(fixture->jobsMismatch(), QString());
    QVERIFY(model->hasJob(away));
    QVERIFY(model->hasJob(atLogin));
    QVERIFY(console->link()->serverStatus()->getNumOfUpdatedJobs() < farm.jobCount() / 2);
    QVERIFY(QFile::exists(Console::userDataFile(QStringLiteral("queue.xml"))));
    QCOMPARE(fixture->boxes(), QStringList());
}

void tst_E2e::downloadMessagesOutOfPlaceKeepTheQueue_data()
{
    // The messages the dispatcher sends, in order; "job" is a job record
    // the farm does not hold.
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<bool>("duringResync");
    namespace MC = MessageCode;
    QTest::newRow("second end") << QList<int>{MC::JobsEnd} << false;
    QTest::newRow("second end of the changes") << QList<int>{MC::JobsUpdateEnd} << false;
    QTest::newRow("a job and an end with no begin") << QList<int>{MC::JobsItem, MC::JobsEnd} << false;
    QTest::newRow("changes with no begin") << QList<int>{MC::JobsUpdateItem, MC::JobsUpdateEnd} << false;
    QTest::newRow("a begin while live")
        << QList<int>{MC::JobsBegin, MC::JobsItem, MC::JobsItem, MC::JobsEnd} << false;
    QTest::newRow("a changes begin while live")
        << QList<int>{MC::JobsUpdateBegin, MC::JobsUpdateItem, MC::JobsUpdateEnd} << false;
    QTest::newRow("an end ahead of a resync's begin") << QList<int>{MC::JobsEnd} << true;
}

// A download's message out of its place leaves the queue as it is and says
// so under the link's category; none of them is acknowledged.
void tst_E2e::downloadMessagesOutOfPlaceKeepTheQueue()
{
    QFETCH(QList<int>, codes);
    QFETCH(bool, duringResync);
    namespace MC = MessageCode;
    SimFarm &farm = fixture->farm();
    Console *console = fixture->console();
    const int held = console->jobsModel()->jobCount();
    QCOMPARE(held, farm.jobCount());
    int acknowledged = 0;
    connect(fixture->server(), &SimDispatcherServer::requestReceived, this,
            [&acknowledged](int, int code, const QByteArray &) {
                acknowledged += code == MC::JobsAck || code == MC::UpdateAck;
            });
    LinkWarnings::caught.clear();
    LinkWarnings warnings;
    // The dispatcher's link to this console; a resync's request is still
    // unread there when the stray end goes out, so the end comes first.
    SimConnection *link = fixture->server()->connections().first();
    if (duringResync)
        console->link()->resyncJobs();
    RJob stray = newJob(0, "stray");
    stray.setJobId(900000);
    for (int code : codes) {
        QByteArray payload;
        if (code == MC::JobsItem || code == MC::JobsUpdateItem)
            payload = stray.Marshall();
        else if (code == MC::JobsBegin)
            payload = "2\n";
        else if (code == MC::JobsUpdateBegin)
            payload = "1\n" + QByteArray::number(pickJob()) + "\n";
        QVERIFY(link->send(code, payload));
    }
    QVERIFY(E2eFixture::waitFor(
        [&]() {
            return fixture->linkAtRest() && console->jobsModel()->isSettled()
                   && !console->link()->isTransferRunning(Transfer::Jobs);
        },
        Timeout));
    QCOMPARE(console->jobsModel()->jobCount(), held);
    QCOMPARE(fixture->jobsMismatch(), QString());
    QVERIFY(console->isOnline());
    QCOMPARE(LinkWarnings::caught.size(), duringResync ? 1 : codes.size());
    for (const QString &warning : qAsConst(LinkWarnings::caught))
        QVERIFY2(warning.contains(QLatin1String("out of its place")), qPrintable(warning));
    if (!duringResync)
        QCOMPARE(acknowledged, 0);
    QCOMPARE(fixture->boxes(), QStringList());
}

ROVANE_TEST_MAIN(tst_E2e)
