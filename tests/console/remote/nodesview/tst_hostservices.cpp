// The nodes view's service actions (start, stop, restart, query) and its
// remote logs entry, through recording links: which hosts they take, the
// dialog texts, the results kept and the errors shown.
#include <TestProfile.h>
#include "NodeRecords.h"

#include <nodesview/HostView.h>
#include <nodesview/NodesSession.h>

#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/instancesProxyModel.h>

#include <rclientlib/RFarmConstants.h>

#include <QAction>
#include <QtTest>

namespace Rights = RClientLib::Rights;

namespace {
// Session that always reports itself online and accepts every request; the rights it reports are
// whatever userRights holds, so each test sets the rights the view checks before an action.
class OnlineSession : public NodesSession
{
public:
    bool sendRequest(int, const QByteArray &) override { return true; }
    unsigned long long rights() const override { return userRights; }
    bool isOnline() const override { return true; }
    // Default right lets start, stop and restart run; serviceActions overwrites it from its data
    // row and queryAndLogs sets it to zero.
    unsigned long long userRights = Rights::SendNodeSystemEvents;
};

// Collects each critical() text in errors instead of showing a dialog, so the tests can compare
// the messages the view would have shown.
class RecordingPrompts : public NodePrompts
{
public:
    void critical(QWidget *, const QString &text) override { errors << text; }
    QStringList errors;
};

// One scripted answer of a start or stop call.
struct Answer
{
    // kept, status and detail are passed in that order to the done callback; the data rows pair
    // each combination with the error text, if any, that it should produce.
    bool kept = true;
    int status = 0;
    QString detail;
};
} // namespace

// Registering Answer and its list lets QTest::addColumn and QFETCH carry scripted answers in
// serviceActions' data rows.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(QList<Answer>)

class tst_HostServices : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void serviceActions_data();
    void serviceActions();
    void queryAndLogs();
    void menuFollowsTheStatus();
    void callsWaitTheirTurnAndEndWithTheView();

private:
    void selectHosts(const QStringList &addresses);

    std::unique_ptr<instancesBaseModel> m_model;
    std::unique_ptr<OnlineSession> m_session;
    std::unique_ptr<RecordingPrompts> m_prompts;
    std::unique_ptr<HostView> m_view;
    // Ordered log of every link the view called, in the text forms built in init; the tests
    // compare it whole.
    QStringList m_calls;
    // Queue of scripted answers; controlService takes one per call from the front.
    QList<Answer> m_answers;
};

// Runs before each test function, so every test starts with a fresh model, view, prompts and call
// log; view mode 1 is the one selectHosts' host rows are used with.
void tst_HostServices::init()
{
    m_model = std::make_unique<instancesBaseModel>();
    m_session = std::make_unique<OnlineSession>();
    m_prompts = std::make_unique<RecordingPrompts>();
    m_view = std::make_unique<HostView>(m_model.get(), m_session.get());
    m_view->setPrompts(m_prompts.get());
    m_view->setViewMode(1);
    auto spec = [](int id, const QByteArray &name, const QByteArray &ip, int platform) {
        NodeSpec made;
        made.id = id;
        made.name = name;
        made.ip = ip;
        made.platform = platform;
        return made;
    };
    for (const NodeSpec &node : {spec(1, "a", "10.0.0.1", 2), spec(2, "b", "10.0.0.2", 4),
                                 spec(3, "c", "10.0.0.3", 1), spec(4, "b2", "10.0.0.2", 4)})
        m_model->addNodeRecord(nodeFields(node));
    hostsBaseModel *hosts = m_model->hostsModel();
    hosts->getHost("10.0.0.1")->setServiceStatus(2);
    hosts->getHost("10.0.0.2")->setServiceStatus(0);
    hosts->getHost("10.0.0.3")->setServiceStatus(5);
    m_calls.clear();
    m_answers.clear();
    HostViewLinks links;
    // Logs "start|stop IP [dialog text]" and answers at once, so a whole action finishes inside
    // hostsActions; with no scripted answer left it reports kept with 0 for a start and 2 for a
    // stop, the values the success rows expect to see kept.
    links.controlService = [this](host *machine, bool start, const QString &text, QObject *,
                                  HostViewLinks::ServiceDone done) {
        m_calls << QStringLiteral("%1 %2 [%3]").arg(start ? "start" : "stop", machine->getHostIP(), text);
        const Answer answer = m_answers.isEmpty() ? Answer{true, start ? 0 : 2, {}} : m_answers.takeFirst();
        done(answer.kept, answer.status, answer.detail);
    };
    // Logs "keep IP status"; the rows expect this only for answers marked kept.
    links.updateServiceStatus = [this](const QString &address, int status) {
        m_calls << QStringLiteral("keep %1 %2").arg(address).arg(status);
    };
    links.queueQuery = [this](host *machine) { m_calls << "query " + machine->getHostIP(); };
    links.openLogs = [this](host *machine) { m_calls << "logs " + machine->getHostIP(); };
    m_view->setLinks(links);
}

// The view goes before the model it was built over; session and prompts live on until the next
// init replaces them.
void tst_HostServices::cleanup()
{
    m_view.reset();
    m_model.reset();
}

// Finds each host's row in the hosts model, maps it through the view's hosts proxy and selects
// whole rows, after dropping any earlier selection.
void tst_HostServices::selectHosts(const QStringList &addresses)
{
    m_view->clearSelection();
    hostsBaseModel *hosts = m_model->hostsModel();
    for (const QString &address : addresses) {
        const QModelIndex source = hosts->index(hosts->hosts().indexOf(hosts->getHost(address)), 0);
        m_view->selectionModel()->select(m_view->hostsProxy()->mapFromSource(source),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

void tst_HostServices::serviceActions_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<unsigned long long>("rights");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("errors");
    const QStringList all{"10.0.0.1", "10.0.0.2", "10.0.0.3"};
    QTest::newRow("start takes the stopped host only") << "hostStartService" << all << QList<Answer>{}
        << Rights::SendNodeSystemEvents
        << QStringList{"start 10.0.0.1 [Starting service on a-host(10.0.0.1)]", "keep 10.0.0.1 0"}
        << QStringList{};
    QTest::newRow("stop takes the running host only") << "hostStopService" << all << QList<Answer>{}
        << Rights::SendNodeSystemEvents
        << QStringList{"stop 10.0.0.2 [Stopping service on b-host(10.0.0.2)]", "keep 10.0.0.2 2"}
        << QStringList{};
    // Without SendNodeSystemEvents the start action makes no call and shows no error.
    QTest::newRow("no right, nothing") << "hostStartService" << all << QList<Answer>{} << Rights::ChangeNodeStatus
        << QStringList{} << QStringList{};
    QTest::newRow("not installed") << "hostStartService" << QStringList{"10.0.0.1"}
        << QList<Answer>{{false, 3, {}}} << Rights::SendNodeSystemEvents
        << QStringList{"start 10.0.0.1 [Starting service on a-host(10.0.0.1)]"}
        << QStringList{"Error starting service on a-host(10.0.0.1). Service not installed"};
    QTest::newRow("access denied") << "hostStopService" << QStringList{"10.0.0.2"}
        << QList<Answer>{{false, 4, {}}} << Rights::SendNodeSystemEvents
        << QStringList{"stop 10.0.0.2 [Stopping service on b-host(10.0.0.2)]"}
        << QStringList{"Error stopping service on b-host(10.0.0.2). Insufficient rights on the remote host"};
    QTest::newRow("unexpected state") << "hostStartService" << QStringList{"10.0.0.1"}
        << QList<Answer>{{false, 5, {}}} << Rights::SendNodeSystemEvents
        << QStringList{"start 10.0.0.1 [Starting service on a-host(10.0.0.1)]"}
        << QStringList{"Error starting service on a-host(10.0.0.1). Unknown reason"};
    // A non-empty detail replaces the status-based reason in the error text.
    QTest::newRow("refused command says why") << "hostStartService" << QStringList{"10.0.0.1"}
        << QList<Answer>{{false, 0, "The host address is not an IP address."}} << Rights::SendNodeSystemEvents
        << QStringList{"start 10.0.0.1 [Starting service on a-host(10.0.0.1)]"}
        << QStringList{"Error starting service on a-host(10.0.0.1). The host address is not an IP address."};
    // A result kept on the host that is not what was asked for is told too.
    QTest::newRow("kept, not installed") << "hostStartService" << QStringList{"10.0.0.1"}
        << QList<Answer>{{true, 3, {}}} << Rights::SendNodeSystemEvents
        << QStringList{"start 10.0.0.1 [Starting service on a-host(10.0.0.1)]", "keep 10.0.0.1 3"}
        << QStringList{"Error starting service on a-host(10.0.0.1). Service not installed"};
    // Even for a kept result, the detail text is what the error shows.
    QTest::newRow("kept, remote shell failed") << "hostStartService" << QStringList{"10.0.0.1"}
        << QList<Answer>{{true, 3, "ssh ended with exit code 255: Connection refused"}}
        << Rights::SendNodeSystemEvents
        << QStringList{"start 10.0.0.1 [Starting service on a-host(10.0.0.1)]", "keep 10.0.0.1 3"}
        << QStringList{"Error starting service on a-host(10.0.0.1). ssh ended with exit code 255: "
                       "Connection refused"};
    QTest::newRow("kept, script answered failure") << "hostStopService" << QStringList{"10.0.0.2"}
        << QList<Answer>{{true, 2, "could not stop"}} << Rights::SendNodeSystemEvents
        << QStringList{"stop 10.0.0.2 [Stopping service on b-host(10.0.0.2)]", "keep 10.0.0.2 2"}
        << QStringList{"Error stopping service on b-host(10.0.0.2). could not stop"};
    QTest::newRow("restart: stop kept but failed, no start") << "hostRestartService" << QStringList{"10.0.0.2"}
        << QList<Answer>{{true, 3, "no answer"}} << Rights::SendNodeSystemEvents
        << QStringList{"stop 10.0.0.2 [Restarting service (Stop phase) on b-host(10.0.0.2)]",
                       "keep 10.0.0.2 3"}
        << QStringList{"Error restarting service on b-host(10.0.0.2). no answer"};
    // Status 6 ends the call with neither an error prompt nor a kept status.
    QTest::newRow("cancelled: no message") << "hostStopService" << QStringList{"10.0.0.2"}
        << QList<Answer>{{false, 6, {}}} << Rights::SendNodeSystemEvents
        << QStringList{"stop 10.0.0.2 [Stopping service on b-host(10.0.0.2)]"} << QStringList{};
    // When the stop phase succeeds, its kept status is not logged; only the start phase's result
    // is kept, so the log has a single keep line.
    QTest::newRow("restart: stop, then start") << "hostRestartService" << QStringList{"10.0.0.2"}
        << QList<Answer>{} << Rights::SendNodeSystemEvents
        << QStringList{"stop 10.0.0.2 [Restarting service (Stop phase) on b-host(10.0.0.2)]",
                       "start 10.0.0.2 [Restarting service (Start phase) on b-host(10.0.0.2)]",
                       "keep 10.0.0.2 0"}
        << QStringList{};
    // A stop phase that is not kept ends the restart before any start, and the error uses restart
    // wording.
    QTest::newRow("restart: failed stop, no start") << "hostRestartService" << QStringList{"10.0.0.1"}
        << QList<Answer>{{false, 4, {}}} << Rights::SendNodeSystemEvents
        << QStringList{"stop 10.0.0.1 [Restarting service (Stop phase) on a-host(10.0.0.1)]"}
        << QStringList{"Error restarting service on a-host(10.0.0.1). Insufficient rights on the remote host"};
    // A host whose status neither start nor stop takes gets no call at all.
    QTest::newRow("restart skips an unknown state") << "hostRestartService" << QStringList{"10.0.0.3"}
        << QList<Answer>{} << Rights::SendNodeSystemEvents << QStringList{} << QStringList{};
}

// Rights and answers are set before the action runs; since the links answer synchronously, the
// comparisons right after hostsActions see the whole outcome.
void tst_HostServices::serviceActions()
{
    QFETCH(QString, key);
    QFETCH(QStringList, selected);
    QFETCH(QList<Answer>, answers);
    QFETCH(unsigned long long, rights);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, errors);
    m_session->userRights = rights;
    m_answers = answers;
    selectHosts(selected);
    m_view->hostsActions(key);
    QCOMPARE(m_calls, calls);
    QCOMPARE(m_prompts->errors, errors);
}

// Rights are zero here, yet the queries still run; the log is sorted because the test does not fix
// the order in which hosts are queried.
void tst_HostServices::queryAndLogs()
{
    // Instance rows stand for their host; each host is queried once.
    m_view->setViewMode(0);
    m_view->selectAll();
    QCOMPARE(m_view->selectionModel()->selectedRows().size(), 4);
    m_session->userRights = 0;
    m_view->hostsActions("hostQueryService");
    m_calls.sort();
    QCOMPARE(m_calls, (QStringList{"query 10.0.0.1", "query 10.0.0.2", "query 10.0.0.3"}));
    m_calls.clear();
    m_view->setViewMode(1);
    selectHosts({"10.0.0.2"});
    m_view->hostsActions("hostProcessesLogs");
    QCOMPARE(m_calls, QStringList{"logs 10.0.0.2"});
}

// prepareContextMenu must run after each selection change, since it sets the enabled state the
// checks read.
void tst_HostServices::menuFollowsTheStatus()
{
    auto enabled = [this](const char *key) { return m_view->actionOfKey(QLatin1String(key))->isEnabled(); };
    selectHosts({"10.0.0.1"});
    QVERIFY(m_view->prepareContextMenu());
    QVERIFY(enabled("hostStartService"));
    QVERIFY(!enabled("hostStopService"));
    QVERIFY(!enabled("hostRestartService"));
    QVERIFY(enabled("hostQueryService"));
    selectHosts({"10.0.0.2"});
    QVERIFY(m_view->prepareContextMenu());
    QVERIFY(!enabled("hostStartService"));
    QVERIFY(enabled("hostStopService"));
    // With several hosts only the right counts.
    selectHosts({"10.0.0.1", "10.0.0.2"});
    QVERIFY(m_view->prepareContextMenu());
    QVERIFY(enabled("hostStartService") && enabled("hostStopService"));
}

// The calls answer later, as the console's do: the hosts are taken one
// after the other, and a view that goes takes its queued and running calls
// along, with nothing told after it.
void tst_HostServices::callsWaitTheirTurnAndEndWithTheView()
{
    // done callbacks are held unanswered so each call stays running until the test answers it;
    // QPointer owners turn null once their object is deleted.
    QList<HostViewLinks::ServiceDone> pending;
    QList<QPointer<QObject>> owners;
    // Copying the current links keeps init's logging updateServiceStatus and other links; only
    // controlService is replaced.
    HostViewLinks links = m_view->links();
    links.controlService = [&](host *machine, bool start, const QString &, QObject *owner,
                               HostViewLinks::ServiceDone done) {
        m_calls << QStringLiteral("%1 %2").arg(start ? "start" : "stop", machine->getHostIP());
        pending << done;
        owners << owner;
    };
    m_view->setLinks(links);
    m_model->hostsModel()->getHost("10.0.0.3")->setServiceStatus(0);
    selectHosts({"10.0.0.2", "10.0.0.3"});
    m_view->hostsActions("hostRestartService");
    // Only the first host's stop is issued; the second host waits for the first to finish.
    QCOMPARE(m_calls, QStringList{"stop 10.0.0.2"});
    // Answering the stop phase starts the same host's start phase, still before the other host.
    pending.takeFirst()(true, 2, QString());
    QCOMPARE(m_calls, (QStringList{"stop 10.0.0.2", "start 10.0.0.2"}));
    // The start answer is kept, then the queued host's stop begins.
    pending.takeFirst()(true, 0, QString());
    QCOMPARE(m_calls, (QStringList{"stop 10.0.0.2", "start 10.0.0.2", "keep 10.0.0.2 0", "stop 10.0.0.3"}));
    // The running call's owner is alive while the view exists.
    QVERIFY(owners.last());
    m_view.reset();
    QVERIFY2(!owners.last(), "the call's owner goes with its view");
    QCOMPARE(m_prompts->errors, QStringList());
}

ROVANE_TEST_MAIN(tst_HostServices)
#include "tst_hostservices.moc"
