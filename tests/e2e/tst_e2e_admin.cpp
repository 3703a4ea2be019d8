// The console against the scripted dispatcher: the accounts editor, the
// pools editor and the job view's owner and pools choosers, each edit read
// back after a new connection.
#include "E2eFixture.h"
#include "ModalDialogDriver.h"
#include "TestProfile.h"

#include <Console.h>
#include <link/DispatcherLink.h>
#include <link/AccountsTopic.h>
#include <JobView.h>
#include <JobViewHolder.h>
#include <SimAdministration.h>
#include <SimConnection.h>
#include <SimDispatcherServer.h>
#include <WaitDialog.h>
#include <admin/ConfigurePools.h>
#include <admin/ConfigureUsers.h>
#include <admin/poolsModel.h>
#include <admin/rightsMask.h>
#include <admin/userRights.h>
#include <core/DispatcherSession.h>
#include <jobs/jobsProxyModel.h>
#include <reports/dlog.h>
#include <reports/logsBaseModel.h>
#include <rnet/DispatcherMessageCodes.h>

#include <rclientlib/RFarmConstants.h>
#include <rclientlib/RGroup.h>
#include <rclientlib/RLog.h>
#include <rclientlib/RMailList.h>
#include <rclientlib/RPool.h>
#include <rclientlib/RRepository.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <memory>

using namespace RClientLib;

namespace {

constexpr int Timeout = TestWaits::ConditionMs;

SimFarmSettings adminFarm()
{
    SimFarmSettings settings;
    settings.seed = 5;
    settings.jobs = 30;
    settings.hosts = 4;
    settings.logs = 20;
    settings.pools = 2;
    settings.maxChunksPerJob = 4;
    return settings;
}

// Runs `step` once on the first modal window of class T that comes up.
template <class T>
class ModalStep : public QObject
{
public:
    explicit ModalStep(std::function<void(T *)> step) : m_step(std::move(step))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *window = qobject_cast<T *>(QApplication::activeModalWidget())) {
                m_timer.stop();
                m_step(window);
                m_done = true;
            }
        });
        m_timer.start(20);
    }
    bool done() const { return m_done; }

private:
    std::function<void(T *)> m_step;
    QTimer m_timer;
    bool m_done = false;
};

const SimAdministration &administration(E2eFixture &fixture)
{
    return fixture.server()->administration();
}

const RUser *simUser(E2eFixture &fixture, const QByteArray &name)
{
    for (const RUser &user : administration(fixture).users)
        if (user.getAccountName() == name)
            return &user;
    return nullptr;
}

// The event log line of that text, or none.
const dlog *eventLine(Console *console, const QByteArray &text)
{
    for (const dlog *entry : console->logsModel()->logs())
        if (entry->getDescription().contains(text))
            return entry;
    return nullptr;
}

// Waits until the console handled everything the dispatcher sent before
// now, and until the dispatcher read everything the console wrote before
// then: a live event log line sent last shows, a request sent after it
// arrives.
bool handledSoFar(E2eFixture &fixture, QSignalSpy &requests, const QByteArray &mark)
{
    RLog line;
    line.setEventID(900000);
    line.setDescription(mark);
    if (!fixture.server()->connections().first()->send(MessageCode::LogAdded, line.Marshall()))
        return false;
    Console *console = fixture.console();
    if (!E2eFixture::waitFor([console, mark] { return eventLine(console, mark) != nullptr; }, 300000))
        return false;
    if (!console->link()->sendRequest(MessageCode::Heartbeat))
        return false;
    return E2eFixture::waitFor([&requests] {
        for (const QList<QVariant> &request : qAsConst(requests))
            if (request.at(1).toInt() == MessageCode::Heartbeat)
                return true;
        return false;
    }, Timeout);
}

int countOf(const QSignalSpy &requests, int code)
{
    int count = 0;
    for (const QList<QVariant> &request : requests)
        count += request.at(1).toInt() == code ? 1 : 0;
    return count;
}

RUser numberedUser(int i)
{
    RUser user;
    user.setId(1000 + i);
    user.setAccountName("user" + QByteArray::number(i));
    return user;
}

} // namespace

class tst_E2eAdmin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void accountsEditedAndReadBack();
    void poolsEditedAndReadBack();
    void ownerAndPoolsFromJobView();
    void usersListNobodyAskedForIsNotTaken();
    void listEndsAtItsBound_data();
    void listEndsAtItsBound();

private:
    ConfigureUsers *openAccounts();

    std::unique_ptr<E2eFixture> fixture;
};

void tst_E2eAdmin::initTestCase()
{
    E2eFixture::prepareProcess();
}

void tst_E2eAdmin::init()
{
    E2eFixture::resetProfile();
    fixture.reset(new E2eFixture);
    const QString error = fixture->startAndConnect(adminFarm());
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void tst_E2eAdmin::cleanup()
{
    fixture.reset();
}

ConfigureUsers *tst_E2eAdmin::openAccounts()
{
    Console *console = fixture->console();
    console->findChild<QAction *>(QStringLiteral("mngConfUsers"))->trigger();
    if (!E2eFixture::waitFor([console] {
            return console->configureUsersDialog() && console->configureUsersDialog()->isVisible();
        }, Timeout))
        return nullptr;
    return qobject_cast<ConfigureUsers *>(console->configureUsersDialog());
}

// A user added and given a right in the details dialog, and the admin's
// rights cut, reach the dispatcher in one upload; the next login carries
// the cut rights (a smaller Management menu) and the editor reads the new
// user back.
void tst_E2eAdmin::accountsEditedAndReadBack()
{
    Console *console = fixture->console();
    QVERIFY(console->findChild<QAction *>(QStringLiteral("mngConfPools"))->isEnabled());
    ConfigureUsers *editor = openAccounts();
    QVERIFY(editor);
    QCOMPARE(editor->getUsers().size(), administration(*fixture).users.size());

    ModalDialogDriver driver;
    driver.setIgnoredClasses({QStringLiteral("WaitDialog"), QStringLiteral("userRights")});
    driver.typeText(QStringLiteral("artist"));
    editor->addUser();
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.errors().join(QLatin1String("; "))));
    auto *users = editor->findChild<QListWidget *>(QStringLiteral("usersList"));
    const QList<QListWidgetItem *> found = users->findItems(QStringLiteral("artist"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    found.first()->setSelected(true);

    // "Configure pools" (row 21) ticked in the Allow column of the details.
    ModalStep<userRights> tick([](userRights *dialog) {
        auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("permissionsList"));
        tree->topLevelItem(21)->setCheckState(1, Qt::Checked);
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    });
    editor->userDetails();
    QVERIFY(tick.done());

    const quint64 cut = Rights::ReceiveJobs | Rights::ReceiveNodes | Rights::ReceiveLogs | Rights::LoginOverTcp
                        | Rights::ReceiveOwnJobsUpdates | Rights::ReceiveOthersJobsUpdates
                        | Rights::ConfigureAccounts;
    QList<RUser> edited = editor->getUsers();
    for (RUser &user : edited)
        if (user.getAccountName() == "admin")
            user.setAllowedRights(cut);
    editor->setUsers(edited);
    QStringList groups;
    for (const RGroup &group : editor->getGroups())
        groups << QString::fromUtf8(group.Marshall());
    QCOMPARE(groups.size(), 2);
    editor->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!console->configureUsersDialog(), Timeout);

    // The users go first, then the groups, whose end the dispatcher answers
    // by closing the wait: the whole upload is in once it closes.
    QTRY_VERIFY_WITH_TIMEOUT(!console->currentWaitDialog() || !console->currentWaitDialog()->isVisible(), Timeout);
    QVERIFY(simUser(*fixture, "artist"));
    const quint64 artistRights = simUser(*fixture, "artist")->getAllowedRights();
    QVERIFY(artistRights & Rights::ConfigurePools);
    QCOMPARE(artistRights, rights::NewUserDefault | Rights::ConfigurePools);
    QCOMPARE(simUser(*fixture, "admin")->getAllowedRights(), cut);
    QStringList stored;
    for (const RGroup &group : administration(*fixture).groups)
        stored << QString::fromUtf8(group.Marshall());
    QCOMPARE(stored, groups);

    QVERIFY(fixture->reconnect());
    QCOMPARE(console->dispatcherSession()->rights(), cut);
    QVERIFY(!console->findChild<QAction *>(QStringLiteral("mngConfPools"))->isEnabled());
    QVERIFY(console->findChild<QAction *>(QStringLiteral("mngConfUsers"))->isEnabled());

    editor = openAccounts();
    QVERIFY(editor);
    bool artistSeen = false;
    for (const RUser &user : editor->getUsers()) {
        if (user.getAccountName() == "artist") {
            artistSeen = true;
            QCOMPARE(user.getAllowedRights(), artistRights);
        }
    }
    QVERIFY(artistSeen);
    // Cancel sends nothing and drops the editor.
    editor->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!console->configureUsersDialog(), Timeout);
    QVERIFY(console->link()->accounts().users().isEmpty());
}

// A new pool with members, priorities and a time rule, and a member taken
// out of another pool, reach the dispatcher and come back on the next
// connection.
void tst_E2eAdmin::poolsEditedAndReadBack()
{
    Console *console = fixture->console();
    SimFarm &farm = fixture->farm();
    QVERIFY(farm.pools().size() == 2);
    const RPool before = farm.pools().first();
    QVERIFY(before.getNodesCount() > 0);
    const RPoolItem taken = before.getInnerNodesContainer().first();

    ModalStep<ConfigurePools> edit([&](ConfigurePools *editor) {
        poolsModel *model = editor->editedModel();
        RPool pool;
        pool.setName("e2e pool");
        pool.setNodesPriority(9);
        pool.setHasNodesPriority(true);
        RTimeRule rule;
        rule.setType(1);
        rule.setRuleTimeSpan(1700000000, 1700086400);
        pool.addTimeRule(rule);
        pool.addNode(taken.getHostName(), taken.getHostIp());
        model->addPool(pool);
        model->removeNode(QString::fromUtf8(before.getName()), QString::fromUtf8(taken.getHostName()),
                          QString::fromUtf8(taken.getHostIp()));
        editor->accept();
    });
    console->findChild<QAction *>(QStringLiteral("mngConfPools"))->trigger();
    QVERIFY(edit.done());

    // The farm hands out copies of its pools.
    auto farmPool = [&farm](const QByteArray &name) {
        for (const RPool &pool : farm.pools())
            if (pool.getName() == name)
                return pool;
        return RPool();
    };
    QTRY_COMPARE_WITH_TIMEOUT(farmPool("e2e pool").getName(), QByteArray("e2e pool"), Timeout);
    const RPool stored = farmPool("e2e pool");
    QCOMPARE(stored.getNodesPriority(), 9);
    QCOMPARE(stored.getTimeRules().size(), 1);
    QVERIFY(stored.containsNode(taken.getHostName(), taken.getHostIp()));
    QVERIFY(!farmPool(before.getName()).containsNode(taken.getHostName(), taken.getHostIp()));

    QVERIFY(fixture->reconnect());
    QCOMPARE(fixture->poolsMismatch(), QString());
    const RPool *shown = console->poolsModelPtr()->shownPools().getPool("e2e pool");
    QVERIFY(shown);
    QVERIFY(shown->getHasNodesPriority());
    QCOMPARE(shown->getTimeRules().size(), 1);
    QCOMPARE(shown->getTimeRules().first().getRuleEnd(), qint64(1700086400));

    // Cancel leaves the console's pools and the farm's as they are.
    const int sent = farm.pools().size();
    ModalStep<ConfigurePools> cancel([](ConfigurePools *editor) {
        editor->editedModel()->clear();
        editor->reject();
    });
    console->findChild<QAction *>(QStringLiteral("mngConfPools"))->trigger();
    QVERIFY(cancel.done());
    QCOMPARE(console->poolsModelPtr()->rowCount(), sent);
    QCOMPARE(farm.pools().size(), sent);
}

// "Set owner", "Set pool(s)" and "Set excluded pool(s)" of the job view go
// through their choosers and change the farm's job.
void tst_E2eAdmin::ownerAndPoolsFromJobView()
{
    SimFarm &farm = fixture->farm();
    int id = 0;
    for (int candidate : farm.jobIds()) {
        if (!farm.isFolder(candidate) && !farm.job(candidate).getLocked()) {
            id = candidate;
            break;
        }
    }
    QVERIFY(id);
    JobViewHolder holder(1, fixture->console()->queueContext());
    holder.restoreState(nullptr);
    holder.view()->proxy()->setStatusFilter(JobViewHolder::UnfilteredStatus);

    auto run = [&](const QString &key, const QString &typed) {
        holder.clearSelection();
        holder.addJobToSelection(id);
        ModalDialogDriver driver;
        driver.typeText(typed);
        holder.view()->jobsActions(key);
        QVERIFY2(driver.waitUntilDone(), qPrintable(driver.errors().join(QLatin1String("; "))));
        QVERIFY2(driver.errors().isEmpty(), qPrintable(driver.errors().join(QLatin1String("; "))));
    };
    run(QStringLiteral("jobChangeOwner"), QStringLiteral("carol"));
    QTRY_COMPARE_WITH_TIMEOUT(farm.job(id).getOwner(), QByteArray("carol"), Timeout);
    run(QStringLiteral("jobChangePool"), QStringLiteral("render,comp"));
    QTRY_COMPARE_WITH_TIMEOUT(farm.job(id).getIncludedPools(), QByteArray("render,comp"), Timeout);
    run(QStringLiteral("jobChangeExcludedPool"), QStringLiteral("slow"));
    QTRY_COMPARE_WITH_TIMEOUT(farm.job(id).getExcludedPools(), QByteArray("slow"), Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(fixture->jobsMismatch(), QString(), Timeout);
}

// A dispatcher that sends a users list nobody asked for, record after
// record without waiting: no list opens, nothing is acknowledged and the
// accounts editor stays shut.
void tst_E2eAdmin::usersListNobodyAskedForIsNotTaken()
{
    Console *console = fixture->console();
    QSignalSpy requests(fixture->server(), &SimDispatcherServer::requestReceived);
    SimConnection *link = fixture->server()->connections().first();
    constexpr int Records = 20000;
    QVERIFY(link->send(MessageCode::UsersBegin, QByteArray::number(Records) + '\n'));
    for (int i = 0; i < Records; ++i)
        QVERIFY(link->send(MessageCode::UsersItem, numberedUser(i).Marshall()));
    QVERIFY(link->send(MessageCode::UsersEnd, QByteArray()));
    QVERIFY(link->send(MessageCode::GroupsBegin, "0\n"));
    QVERIFY(link->send(MessageCode::GroupsEnd, QByteArray()));
    QVERIFY(handledSoFar(*fixture, requests, "flood handled"));

    QCOMPARE(countOf(requests, MessageCode::UsersAck), 0);
    QCOMPARE(countOf(requests, MessageCode::GroupsRequest), 0);
    QCOMPARE(countOf(requests, MessageCode::RepositoriesRequest), 0);
    QVERIFY(console->link()->accounts().users().isEmpty());
    QVERIFY(!console->configureUsersDialog());
}

void tst_E2eAdmin::listEndsAtItsBound_data()
{
    QTest::addColumn<QString>("family"); // as the line in the event log names it
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("ack");
    QTest::addColumn<int>("notAsked"); // the request that would follow the list, or 0
    QTest::newRow("users") << "users" << "mngConfUsers" << int(MessageCode::UsersAck)
                           << int(MessageCode::GroupsRequest);
    QTest::newRow("groups") << "groups" << "mngConfUsers" << int(MessageCode::GroupsAck) << 0;
    QTest::newRow("repositories") << "repositories" << "mngConfPaths" << int(MessageCode::RepositoriesAck) << 0;
    QTest::newRow("mailing lists") << "mailing lists" << "mngConfMails" << int(MessageCode::MailingListsAck)
                                   << 0;
}

// A list longer than the console takes: the download ends at the bound
// with a line in the event log; nothing of it is kept and no editor opens
// on a part of it.
void tst_E2eAdmin::listEndsAtItsBound()
{
    QFETCH(QString, family);
    QFETCH(QString, action);
    QFETCH(int, ack);
    QFETCH(int, notAsked);
    Console *console = fixture->console();
    AccountsTopic &accounts = console->link()->accounts();
    SimAdministration &administration = fixture->server()->administration();
    const SimAdministration kept = administration;
    for (int i = 0; i <= AccountsTopic::MaxRecords; ++i) {
        const QByteArray number = QByteArray::number(i);
        if (family == QLatin1String("users")) {
            administration.users.append(numberedUser(i));
        } else if (family == QLatin1String("groups")) {
            RGroup group;
            group.setId(1000 + i);
            group.setGroupName("group" + number);
            administration.groups.append(group);
        } else if (family == QLatin1String("repositories")) {
            RRepository repository;
            repository.setId(1000 + i);
            repository.setName("repository" + number);
            administration.repositories.append(repository);
        } else {
            RMailList list;
            list.setId(1000 + i);
            list.setName("list" + number);
            administration.mailLists.append(list);
        }
    }
    auto keptOfFamily = [&]() {
        if (family == QLatin1String("users"))
            return accounts.users().size();
        if (family == QLatin1String("groups"))
            return accounts.groups().size();
        if (family == QLatin1String("repositories"))
            return accounts.repositories().size();
        return accounts.mailLists().size();
    };
    // An editor that runs modally, taken whole, is noted and closed.
    QStringList editorsRun;
    QTimer closer;
    connect(&closer, &QTimer::timeout, [&editorsRun]() {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog && !qobject_cast<WaitDialog *>(dialog)) {
            editorsRun << QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        }
    });
    closer.start(20);
    QSignalSpy requests(fixture->server(), &SimDispatcherServer::requestReceived);
    console->findChild<QAction *>(action)->trigger();
    const QByteArray told = "The Dispatcher service sent more than " + QLocale().toString(AccountsTopic::MaxRecords).toUtf8()
                            + " " + family.toUtf8() + ": the console stopped the download there and left them out.";
    // The download ends in the line, or, taken whole, in an editor.
    QVERIFY(E2eFixture::waitFor([&]() {
        return eventLine(console, told) || console->configureUsersDialog() || !editorsRun.isEmpty();
    }, 240000));
    QCOMPARE(editorsRun, QStringList());
    QVERIFY(eventLine(console, told));
    QVERIFY(handledSoFar(*fixture, requests, "download ended"));
    administration = kept;

    // The begin and as many records as the bound; nothing after.
    QCOMPARE(countOf(requests, ack), AccountsTopic::MaxRecords + 1);
    if (notAsked)
        QCOMPARE(countOf(requests, notAsked), 0);
    const dlog *line = eventLine(console, told);
    QCOMPARE(line->getType(), int(logsBaseModel::FailureType));
    QCOMPARE(line->getSourceIp(), QByteArray("127.0.0.1"));
    QCOMPARE(keptOfFamily(), 0);
    QVERIFY(!console->configureUsersDialog());
    QCOMPARE(editorsRun, QStringList());
    QVERIFY(!console->currentWaitDialog());
    if (action != QLatin1String("mngConfUsers"))
        return;

    // The next download the user asks for is taken whole.
    console->findChild<QAction *>(action)->trigger();
    QVERIFY(E2eFixture::waitFor([console] {
        return console->configureUsersDialog() && console->configureUsersDialog()->isVisible();
    }, Timeout));
    auto *editor = qobject_cast<ConfigureUsers *>(console->configureUsersDialog());
    QCOMPARE(editor->getUsers().size(), kept.users.size());
    QCOMPARE(editor->getGroups().size(), kept.groups.size());
}

ROVANE_TEST_MAIN(tst_E2eAdmin)
#include "tst_e2e_admin.moc"
