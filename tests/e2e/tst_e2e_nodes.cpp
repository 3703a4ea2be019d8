// The console's nodes docks and node settings against the scripted
// dispatcher and a scripted farmhand over loopback.
#include "NextModal.h"
#include "TestProfile.h"
#include "E2eFixture.h"

#include <Console.h>
#include <link/DispatcherLink.h>
#include <link/AccountsTopic.h>
#include <ConsoleMessages.h>
#include <ConsoleNodes.h>
#include <SimFarmhandServer.h>
#include <ExtQtTreePropertyBrowser.h>
#include <nodecontrol/dialogs/clientPreferencesDialog.h>
#include <nodecontrol/hostSocket.h>
#include <nodecontrol/nodeSettingsActions.h>
#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/instancesProxyModel.h>
#include <nodesview/HostView.h>
#include <nodesview/HostViewHolder.h>
#include <nodesview/registerHostsDialog.h>
#include <SimDispatcherServer.h>
#include <SimLiveChanges.h>
#include <UsageDatagramListener.h>
#include <rclientlib/RFarmConstants.h>

#include <QSkinnedInputDialog.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

#include <functional>
#include <memory>

namespace NodeStatus = RClientLib::NodeStatus;

namespace {

// Answers the node actions' questions with a fixed text.
class AnsweringPrompts : public NodePrompts
{
public:
    // Runs the console's nodes dock end to end. Each test gets a fresh profile and fixture: a
    // simulated dispatcher farm with 20 jobs, 6 hosts and 10 logs, plus a simulated farmhand
    // listening on the first host's own address. The tests drive HostView actions and check the
    // result in the farm records, in the farmhand's stored settings or in the view's models.
    // AnsweringPrompts replaces the node actions' prompts, and onNextModal callbacks, registered
    // before the action that opens a dialog, answer each modal dialog. Several tests end by
    // waiting until hostSocket::getSocket with create set to false returns null, meaning every
    // user of the management connection gave it back.
    bool confirm(QWidget *, const QString &) override { return true; }
    // Writes answer into the out parameter and reports acceptance, so every text question gets the
    // same reply; an unset answer hands back an empty string.
    bool getText(QWidget *, const QString &, QString &text) override
    {
        text = answer;
        return true;
    }
    // Set before the prompts are installed with setPrompts and read on every getText call.
    QString answer;
};

} // namespace

// QtTest runs initTestCase once, then wraps every private slot test in init and cleanup, so each
// test works against a new console and farmhand.
class tst_E2eNodes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void nodesViewFills();
    void nodeActionReachesTheDispatcher();
    void hostPictureFollowsTheConnection();
    void nodeSettingsRoundTrip();
    void copyAndPasteSettings();
    // Supplies the rows for storeAsksTheNodePassword, one run per row.
    void storeAsksTheNodePassword_data();
    void storeAsksTheNodePassword();
    void registerHostsFromTheActionsMenu();
    void presetCreatedAndApplied();
    void instanceAddedToPool();
    void acceptedRamAlarmOutlivesDatagrams();
    void farmhandsDatagramsFillTheUsageCells();

private:
    // Returns the first HostViewHolder found anywhere under the console, or null before the
    // workspace has built the dock.
    HostViewHolder *nodesHolder() const;
    // Selects the rows of the host at the address in hosts mode.
    void selectHost(const QString &address);

    // Owns the console and the simulated dispatcher for one test; replaced in init and released in
    // cleanup.
    std::unique_ptr<E2eFixture> fixture;
    std::unique_ptr<SimFarmhandServer> farmhand;
    // The farm's first host address, filled inside the start-up callback and shared by the
    // farmhand and every host lookup.
    QString hostAddress;
};

void tst_E2eNodes::initTestCase()
{
    E2eFixture::prepareProcess();
}

void tst_E2eNodes::init()
{
    // The profile is reset before the new fixture is created, so no stored state carries over from
    // the previous test.
    E2eFixture::resetProfile();
    fixture.reset(new E2eFixture);
    SimFarmSettings settings;
    settings.jobs = 20;
    settings.hosts = 6;
    settings.logs = 10;
    QString farmhandError;
    // The callback runs inside startAndConnect, and the returned error string is empty on success.
    const QString error = fixture->startAndConnect(settings, [&] {
        // The farmhand plays the farm's first host on that host's own address.
        hostAddress = fixture->farm().hostAddresses().first();
        SimFarmhandOptions options;
        options.address = QHostAddress(hostAddress);
        // Port 0 lets the system pick a free port; it is read back through farmhand->port() once
        // listening succeeds.
        options.port = 0;
        options.hostName = QStringLiteral("render0");
        farmhand.reset(new SimFarmhandServer(options));
        // When listening fails the farmhand is dropped, so the check below fails and prints
        // farmhandError.
        if (!farmhand->listen(&farmhandError))
            farmhand.reset();
        // The docks are built hidden at start-up and shown once connected.
        fixture->console()->buildWorkspace();
    });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY2(farmhand, qPrintable(farmhandError));
    // The console reaches node management on this preference, so it must carry the port the
    // farmhand actually got.
    fixture->console()->preferences().managementPort = farmhand->port();
    QVERIFY(nodesHolder());
    // Checks visibility relative to the console window, which holds even when the window itself is
    // not shown on screen.
    QVERIFY(nodesHolder()->isVisibleTo(fixture->console()));
}

void tst_E2eNodes::cleanup()
{
    // The fixture, and with it the console, goes first, so the farmhand is still listening while
    // the console tears down.
    fixture.reset();
    farmhand.reset();
}

HostViewHolder *tst_E2eNodes::nodesHolder() const
{
    // findChildren searches recursively; a missing dock gives null instead of a crash in the
    // helper.
    const QList<HostViewHolder *> holders = fixture->console()->findChildren<HostViewHolder *>();
    return holders.isEmpty() ? nullptr : holders.first();
}

void tst_E2eNodes::selectHost(const QString &address)
{
    HostView *view = nodesHolder()->view();
    // Mode 1 is hosts mode, with one row per machine.
    view->setViewMode(1);
    const hostsBaseModel *hosts = fixture->console()->instancesModel()->hostsModel();
    // Null until the dispatcher's node list has arrived. A failed QVERIFY here returns from this
    // helper only, so the calling test records the failure and still goes on.
    const host *machine = hosts->getHost(address);
    QVERIFY(machine);
    view->clearSelection();
    // Selecting the host's first instance selects its row in hosts mode; the host must have at
    // least one instance.
    view->selectInstance(machine->instances().first()->getNodeId());
    QVERIFY(!view->selectionModel()->selectedRows().isEmpty());
}

void tst_E2eNodes::nodesViewFills()
{
    HostViewHolder *holder = nodesHolder();
    HostView *view = holder->view();
    const SimFarm &farm = fixture->farm();
    // Rows arrive asynchronously from the dispatcher, so the count is polled until it equals the
    // number of node ids in the farm.
    QTRY_COMPARE(view->model()->rowCount(), farm.nodeIds().size());
    QCOMPARE(view->columns().size(), view->defaultColumns().size());
    QVERIFY(holder->countersText().contains(QString::number(farm.nodeIds().size())));

    view->setViewMode(1);
    // Switching to hosts mode regroups the same model to one row per host address.
    QCOMPARE(view->model()->rowCount(), farm.hostAddresses().size());

    // The dock's state survives the workspace being stored and rebuilt.
    view->setViewMode(1);
    // Stores the workspace with the dock in hosts mode, then rebuilds it; the rebuilt holder is a
    // new object, so it is looked up again while polling.
    fixture->console()->storeCurrentWorkspace();
    fixture->console()->buildWorkspace();
    QTRY_VERIFY(nodesHolder() && nodesHolder()->view()->viewMode() == 1);
}

void tst_E2eNodes::nodeActionReachesTheDispatcher()
{
    HostView *view = nodesHolder()->view();
    QTRY_VERIFY(view->model()->rowCount() > 0);
    // The first node id in the farm is also the first row's target for the notes action.
    const int nodeId = fixture->farm().nodeIds().first();
    view->selectInstance(nodeId);
    AnsweringPrompts prompts;
    prompts.answer = QStringLiteral("racked in bay 4");
    // The action reads its text from these prompts, and they are removed right after because the
    // object lives only in this function.
    view->setPrompts(&prompts);
    view->hostsActions(QStringLiteral("hostChangeNotes"));
    view->setPrompts(nullptr);
    // The notes reach the farm record first; the second check waits for the dispatcher's live
    // change to update the console's own instance.
    QTRY_COMPARE(fixture->farm().node(nodeId).getNotes(), QByteArray("racked in bay 4"));
    // The dispatcher's live change comes back into the view.
    QTRY_COMPARE(fixture->console()->instancesModel()->getInstance(nodeId)->getNotes(),
                 QByteArray("racked in bay 4"));
}

// In hosts mode a machine the console has no connection to shows no
// picture; one it is connected to shows the "up" picture.
void tst_E2eNodes::hostPictureFollowsTheConnection()
{
    // Waits until the hosts model knows the farmhand's address before the name is read from it.
    QTRY_VERIFY(fixture->console()->instancesModel()->hostsModel()->getHost(hostAddress));
    const QString name =
        fixture->console()->instancesModel()->hostsModel()->getHost(hostAddress)->getHostName();
    HostView *view = nodesHolder()->view();
    view->setViewMode(1);
    // Scans column 0 for the host's name on every call, because rows may be rebuilt between
    // checks; returns an invalid index when no row matches.
    const auto hostRow = [&] {
        QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data().toString() == name)
                return index;
        }
        return QModelIndex();
    };
    // Compares icons by cacheKey, with 0 standing for no decoration, so the test checks which
    // picture is shown and not only that one is.
    const auto picture = [&] {
        const QVariant icon = hostRow().data(Qt::DecorationRole);
        return icon.isValid() ? icon.value<QIcon>().cacheKey() : qint64(0);
    };
    QVERIFY(hostRow().isValid());
    // No connection to the farmhand has been opened yet, so no picture is shown.
    QCOMPARE(picture(), qint64(0));

    // Creates the management socket for the farmhand's port; acquire registers a user, and release
    // gives it back, after which the picture must disappear again.
    hostSocket *socket = hostSocket::getSocket(hostAddress, farmhand->port(), true);
    socket->acquire();
    QTRY_COMPARE(picture(), host::icon(host::HostUpIcon).cacheKey());
    socket->release();
    QTRY_COMPARE(picture(), qint64(0));
}

void tst_E2eNodes::nodeSettingsRoundTrip()
{
    QTRY_VERIFY(fixture->console()->instancesModel()->hostsModel()->getHost(hostAddress));
    selectHost(hostAddress);
    // The farmhand's current process-timeout value, read before the dialog opens.
    const QString before =
        farmhand->node().settings().value(nodeSettingsRecord::Field::procTimeout);
    // Guarantees a change whatever the node held: "77" becomes "78", anything else becomes "77".
    const QString edited = before == QLatin1String("77") ? QStringLiteral("78") : QStringLiteral("77");

    QString title;
    QString shown;
    QStringList templateGroups;
    // The callback records the header, the Templates page groups and the shown timeout, then edits
    // it and accepts. If the control is not a QLineEdit, shown stays empty and the later
    // comparison fails.
    onNextModal<clientPreferencesDialog>([&](clientPreferencesDialog *dialog) {
        title = dialog->headerTitle();
        for (QtBrowserItem *group : dialog->templatesBrowser()->topLevelItems())
            templateGroups << group->property()->propertyName();
        auto *field = qobject_cast<QLineEdit *>(dialog->control(nodeSettingsRecord::Field::procTimeout));
        if (field) {
            shown = field->text();
            field->setText(edited);
        }
        dialog->accept();
    });
    // The repositories come from the dispatcher first, then the record.
    nodesHolder()->view()->hostsActions(QStringLiteral("hostConfigure"));
    // Storing goes through several network exchanges, so up to ten seconds are allowed for exactly
    // one store.
    QTRY_COMPARE_WITH_TIMEOUT(farmhand->node().storedCount(), 1, 10000);
    QCOMPARE(title, QStringLiteral("Settings for host render0(%1)").arg(hostAddress));
    QCOMPARE(shown, before);
    QCOMPARE(farmhand->node().settings().value(nodeSettingsRecord::Field::procTimeout), edited);
    // The console's templates are on the Templates page; the node gets their
    // settings, with the declared value where it kept none, and keeps the
    // one no template declares.
    QCOMPARE(templateGroups, (QStringList{"New template 2", "Shell script 1"}));
    // Builds keys as "[templateId]name", so variable SHELLCMD of template 1 gives "[1]SHELLCMD";
    // all keys are printed if the check fails.
    QStringList storedKeys;
    for (const auto &variable : farmhand->node().settings().templateVariables())
        storedKeys << QStringLiteral("[%1]%2").arg(variable.templateId).arg(variable.name);
    QVERIFY2(storedKeys.contains("[1]SHELLCMD") && storedKeys.contains("[1]EXECUTABLE"),
             qPrintable(storedKeys.join(' ')));
    // The repository list fetched for the dialog stays cached in the accounts topic.
    QVERIFY(fixture->console()->link()->accounts().repositoriesCached());
    // Every exchange gave its user back: the connection is closed and gone.
    QTRY_VERIFY(!hostSocket::getSocket(hostAddress, 0, false));
}

void tst_E2eNodes::copyAndPasteSettings()
{
    QTRY_VERIFY(fixture->console()->instancesModel()->hostsModel()->getHost(hostAddress));
    selectHost(hostAddress);
    // Clipboard and presets are kept per platform number, taken from the host record.
    ConsoleNodes *nodes = ConsoleNodes::of(fixture->console());
    const int platform =
        fixture->console()->instancesModel()->hostsModel()->getHost(hostAddress)->getPlatform();
    QVERIFY(nodes->clipboard(platform).isEmpty());
    // Platform 1 maps to the Windows inspect action, 4 to the Mac one, and any other value to the
    // Linux one.
    const QString inspectKey = platform == 1   ? QStringLiteral("hostInspectWin")
                               : platform == 4 ? QStringLiteral("hostInspectMac")
                                               : QStringLiteral("hostInspectLinux");
    HostView *view = nodesHolder()->view();
    // The menu is prepared again after the copy, and the inspect action's enabled state is read
    // only after preparing, so it reflects the clipboard at that moment.
    QVERIFY(view->prepareContextMenu());
    QVERIFY(!view->actionOfKey(inspectKey)->isEnabled());

    view->hostsActions(QStringLiteral("hostCopyConfiguration"));
    QTRY_VERIFY(!nodes->clipboard(platform).isEmpty());
    QVERIFY(view->prepareContextMenu());
    QVERIFY(view->actionOfKey(inspectKey)->isEnabled());
    // The clipboard holds the farmhand's settings with their passwords removed.
    QCOMPARE(nodes->clipboard(platform),
             nodeSettingsActions::withoutPasswords(farmhand->node().settingsForConsole()));

    // Inspecting the clipboard first fetches the repository list, then
    // shows the record with Close alone.
    QString title;
    bool closeOnly = false;
    onNextModal<clientPreferencesDialog>([&](clientPreferencesDialog *dialog) {
        title = dialog->headerTitle();
        // True only when Close is the sole standard button, since the flags are compared for
        // equality.
        closeOnly = dialog->buttonBox()->standardButtons() == QDialogButtonBox::Close;
        dialog->reject();
    });
    view->hostsActions(inspectKey);
    // Polled because inspection fetches the repository list before the dialog appears.
    QTRY_VERIFY(!title.isEmpty());
    // The title's platform name: 2 gives Linux, 4 gives Mac, any other value gives Windows.
    const QString platformName = platform == 2 ? QStringLiteral("Linux")
                                 : platform == 4 ? QStringLiteral("Mac")
                                                 : QStringLiteral("Windows");
    QCOMPARE(title, QStringLiteral("%1 settings on the clipboard").arg(platformName));
    QVERIFY(closeOnly);
    // Inspecting must not write anything to the node.
    QCOMPARE(farmhand->node().storedCount(), 0);

    // Pasting sends the clipboard back to the node as one store.
    view->hostsActions(QStringLiteral("hostPasteConfiguration"));
    QTRY_COMPARE(farmhand->node().storedCount(), 1);
    QTRY_VERIFY(!hostSocket::getSocket(hostAddress, 0, false));
}

void tst_E2eNodes::storeAsksTheNodePassword_data()
{
    // "typed" is the password entered, "cancel" rejects the prompt, and "stored" is the expected
    // store count: 1 for the right password, 0 when cancelled.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("stored");
    QTest::newRow("right") << "s3cret" << false << 1;
    QTest::newRow("cancelled") << QString() << true << 0;
}

void tst_E2eNodes::storeAsksTheNodePassword()
{
    QFETCH(QString, typed);
    QFETCH(bool, cancel);
    QFETCH(int, stored);

    // The same node, now asking for its management password before changes.
    SimFarmhandOptions options = farmhand->options();
    options.password = QStringLiteral("s3cret");
    options.port = farmhand->port();
    // The old server is destroyed first so its port is free before the new one listens on it.
    farmhand.reset();
    farmhand.reset(new SimFarmhandServer(options));
    QString error;
    QVERIFY2(farmhand->listen(&error), qPrintable(error));
    QTRY_VERIFY(fixture->console()->instancesModel()->hostsModel()->getHost(hostAddress));
    selectHost(hostAddress);

    QStringList labels;
    // The password prompt opens only after the settings dialog is accepted, so its handler is
    // registered from inside the first callback.
    onNextModal<clientPreferencesDialog>([&](clientPreferencesDialog *dialog) {
        dialog->accept();
        onNextModal<QSkinnedInputDialog>([&](QSkinnedInputDialog *prompt) {
            // Records the prompt's first label text, which also tells the test that the prompt
            // appeared.
            labels << prompt->findChildren<QLabel *>().value(0)->text();
            if (QLineEdit *field = prompt->findChild<QLineEdit *>()) {
                // A failing comparison here returns from the callback only and is still reported
                // as a failure of the test.
                QCOMPARE(field->echoMode(), QLineEdit::Password);
                field->setText(typed);
            }
            if (cancel)
                prompt->reject();
            else
                static_cast<QDialog *>(prompt)->accept();
        });
    });
    nodesHolder()->view()->hostsActions(QStringLiteral("hostConfigure"));
    // Waits for the prompt itself; the store, if any, follows the answer.
    QTRY_VERIFY_WITH_TIMEOUT(!labels.isEmpty(), 10000);
    // Every user of the connection is given back either way.
    QTRY_VERIFY(!hostSocket::getSocket(hostAddress, 0, false));
    QCOMPARE(farmhand->node().storedCount(), stored);
}

void tst_E2eNodes::registerHostsFromTheActionsMenu()
{
    QList<QByteArray> registrations;
    // Collects the payload of every request with code 876 that the simulated dispatcher receives,
    // in arrival order.
    QObject::connect(fixture->server(), &SimDispatcherServer::requestReceived, fixture->server(),
                     [&registrations](int, int code, const QByteArray &payload) {
                         if (code == 876)
                             registrations << payload;
                     });
    QSize formSize;
    QString title;
    onNextModal<registerHostsDialog>([&formSize, &title](registerHostsDialog *dialog) {
        // The form opens at its own size inside the frame.
        formSize = dialog->findChild<QDialog *>(QStringLiteral("registerHostsDialogClass"))->size();
        title = dialog->headerTitle();
        dialog->ipSequence->click();
        dialog->fromIp->setText(QStringLiteral("127.0.5.1"));
        dialog->toIp->setText(QStringLiteral("127.0.5.3"));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    QAction *action = fixture->console()->action(QStringLiteral("actRegisterHosts"));
    QVERIFY(action && action->isEnabled());
    action->trigger();
    // Three addresses in the range give three separate requests.
    QTRY_COMPARE(registrations.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(registrations.at(i).split('\n').value(1), QByteArray("127.0.5.") + QByteArray::number(i + 1));
    QCOMPARE(formSize, QSize(468, 468));
    QCOMPARE(title, QStringLiteral("Register host(s)"));
}

void tst_E2eNodes::presetCreatedAndApplied()
{
    QTRY_VERIFY(fixture->console()->instancesModel()->hostsModel()->getHost(hostAddress));
    selectHost(hostAddress);
    ConsoleNodes *nodes = ConsoleNodes::of(fixture->console());
    const int platform =
        fixture->console()->instancesModel()->hostsModel()->getHost(hostAddress)->getPlatform();

    // The first name is taken already: the user is told and asked again.
    nodes->consolePresets(platform).insert(QStringLiteral("night"), QByteArray("x\n"));
    QStringList names = {QStringLiteral("night"), QStringLiteral("weekend")};
    QStringList proposals;
    // Answers text questions from names in order, records each proposed default, and returns false
    // once names run out, which acts as a cancel.
    ConsoleMessages::setTextHandler([&](const QString &, const QString &proposed, QString &answer) {
        proposals << proposed;
        if (names.isEmpty())
            return false;
        answer = names.takeFirst();
        return true;
    });
    HostView *view = nodesHolder()->view();
    view->hostsActions(QStringLiteral("hostCreateConfigPreset"));
    QTRY_VERIFY(nodes->consolePresets(platform).contains(QStringLiteral("weekend")));
    // The handler captures locals of this test, so it is removed before they go out of scope.
    ConsoleMessages::setTextHandler(nullptr);
    // Both questions propose "New preset": the collision does not change the suggested name.
    QCOMPARE(proposals, QStringList({"New preset", "New preset"}));
    // fixture->boxes() collects the message boxes shown, here the duplicate-name warning.
    QVERIFY(fixture->boxes().contains(QStringLiteral("Preset name already exists!")));
    // The new preset holds the node's settings with their passwords removed, like the clipboard.
    QCOMPARE(nodes->consolePresets(platform).value(QStringLiteral("weekend")),
             nodeSettingsActions::withoutPasswords(farmhand->node().settingsForConsole()));

    // Applied from the view's menu, after the question.
    QVERIFY(view->prepareContextMenu());
    QAction *entry = nullptr;
    // Searches every action under the context menu for the preset's text; the last match wins.
    for (QAction *candidate : view->contextMenu()->findChildren<QAction *>())
        if (candidate->text() == QLatin1String("weekend"))
            entry = candidate;
    QVERIFY(entry);
    AnsweringPrompts prompts;
    // The prompts answer yes to the question asked before applying.
    view->setPrompts(&prompts);
    entry->trigger();
    view->setPrompts(nullptr);
    QTRY_COMPARE(farmhand->node().storedCount(), 1);
    QTRY_VERIFY(!hostSocket::getSocket(hostAddress, 0, false));
}

void tst_E2eNodes::instanceAddedToPool()
{
    HostView *view = nodesHolder()->view();
    QTRY_VERIFY(view->model()->rowCount() > 0);
    const int nodeId = fixture->farm().nodeIds().first();
    // The node record is copied before the action, so the pool check compares against its host IP
    // and instance name.
    const RClientLib::RNode record = fixture->farm().node(nodeId);
    view->setViewMode(0);
    view->clearSelection();
    view->selectInstance(nodeId);
    QVERIFY(view->prepareContextMenu());
    QMenu *add = nullptr;
    // Finds the "Add to pool" submenu by title and uses its first entry; pool keeps that entry's
    // text as the pool name.
    for (QMenu *menu : view->contextMenu()->findChildren<QMenu *>())
        if (menu->title() == QLatin1String("Add to pool"))
            add = menu;
    QVERIFY(add && !add->actions().isEmpty());
    const QString pool = add->actions().first()->text();
    add->actions().first()->trigger();

    // Searches the farm's pools by name for an item whose host IP and host name match the node
    // record.
    auto inFarmPool = [&]() {
        for (const RClientLib::RPool &candidate : fixture->farm().pools()) {
            if (QString::fromUtf8(candidate.getName()) != pool)
                continue;
            for (const RClientLib::RPoolItem &item : candidate.getNodes())
                if (item.getHostIp() == record.getHostIP()
                    && item.getHostName() == record.getInstanceName())
                    return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(inFarmPool(), 10000);
}

// Alarms follow the full node records: a node update raises the RAM alarm,
// the user accepts it, and usage datagrams that report low memory leave the
// acceptance alone, so it is still in Alarms.xml when the console closes.
void tst_E2eNodes::acceptedRamAlarmOutlivesDatagrams()
{
    Console *console = fixture->console();
    QTRY_VERIFY(console->instancesModel()->hostsModel()->getHost(hostAddress));
    // Turns on the RAM alarm at 90% and keeps accepted alarms persistent; applyPreferences makes
    // the change take effect.
    console->preferences().enableRamAlarm = true;
    console->preferences().ramAlarmPercent = 90;
    console->preferences().ramAlarmKeepPersistance = true;
    ConsoleNodes::of(console)->applyPreferences();

    const host *machine = console->instancesModel()->hostsModel()->getHost(hostAddress);
    QList<int> ids;
    // Only instances that are not offline are candidates; without one the test is skipped.
    for (const instance *node : machine->instances())
        if (node->getStatus() != NodeStatus::Offline)
            ids << node->getNodeId();
    if (ids.isEmpty())
        QSKIP("the farm's first host has no instance online");
    const int id = ids.first();

    // The dispatcher reports the node with 95% of its memory in use.
    const quint64 total = 16ULL << 30;
    fixture->farm().mutableNode(id)->setRamUsage(
        QByteArray::number(total) + ' ' + QByteArray::number(total / 100 * 95) + " 0 0");
    // Marks the node changed so the dispatcher reports the new record to the console.
    fixture->farm().touchNode(id);
    QTRY_VERIFY(console->ramAlarm().active.contains(id));

    HostView *view = nodesHolder()->view();
    view->setViewMode(0);
    view->clearSelection();
    view->selectInstance(id);
    // Accepting is checked without polling: the alarm moves from active to accepted right away.
    view->hostsActions(QStringLiteral("hostAcceptRamAlarm"));
    QVERIFY(console->acceptedAlarms().ram.contains(id));
    QVERIFY(!console->ramAlarm().active.contains(id));

    // The host's usage datagrams now say the memory is nearly free.
    console->preferences().listenOnUdpBroadcast = true;
    // Binds the usage listener to loopback; checkUdpSocket applies the listenOnUdpBroadcast
    // preference just set.
    console->usageListener()->setBindAddress(QHostAddress::LocalHost);
    console->checkUdpSocket();
    QVERIFY(console->usageListener()->isListening());
    QUdpSocket sender;
    // The sender is bound to the host's own address, so the datagram comes from that host.
    QVERIFY(sender.bind(QHostAddress(hostAddress), 0));
    // total / 10 is 1717986918 bytes, 10% in use, well below the alarm threshold.
    const QByteArray lowRam = QByteArray::number(total) + ' ' + QByteArray::number(total / 10) + " 0 0";
    const QByteArray datagram = SimLiveChanges::usageDatagram("render0", hostAddress.toUtf8(), 1, 2,
                                                              "50 50", lowRam);
    const instance *node = console->instancesModel()->getInstance(id);
    QVERIFY(node);
    // Sends the same datagram three times, each time waiting until the node's RAM usage shows it.
    for (int sent = 0; sent < 3; ++sent) {
        QCOMPARE(sender.writeDatagram(datagram, QHostAddress::LocalHost,
                                      console->usageListener()->boundPort()),
                 qint64(datagram.size()));
        QTRY_COMPARE(node->getRamUsage(), lowRam);
    }
    // The low-memory datagrams did not clear the acceptance, and the alarm did not come back.
    QVERIFY(node->getAlarmState().getRamAccepted());
    QVERIFY(console->acceptedAlarms().ram.contains(id));
    QVERIFY(!console->ramAlarm().active.contains(id));

    // The console is rebuilt from the stored profile, so the acceptance must have been written on
    // close.
    fixture->restartConsole();
    QVERIFY(fixture->console()->acceptedAlarms().ram.contains(id));
}

// With "listen on UDP broadcast" on, the datagrams the farm's nodes send
// reach the nodes view: the memory and CPU cells of every instance of the
// sending host show the texts, a fifth memory field included. The
// dispatcher is kept from reporting the same change, so only the datagrams
// can bring it.
void tst_E2eNodes::farmhandsDatagramsFillTheUsageCells()
{
    Console *console = fixture->console();
    SimFarm &farm = fixture->farm();
    QTRY_VERIFY(console->instancesModel()->hostsModel()->getHost(hostAddress));
    // Cuts the farm's usage signal off from the dispatcher, so usage changes reach the console
    // only through datagrams.
    QObject::disconnect(&farm, &SimFarm::nodeUsageChanged, fixture->server(), nullptr);

    // The management port is the farmhand's, which this run picked.
    console->preferences().listenOnUdpBroadcast = true;
    console->usageListener()->setBindAddress(QHostAddress::LocalHost);
    console->checkUdpSocket();
    QVERIFY(console->usageListener()->isListening());
    // Sends usage datagrams for the farm's nodes to the port the listener got.
    SimLiveChanges nodes(&farm, fixture->server(), console->usageListener()->boundPort());

    QList<int> ids;
    // Every instance on the farmhand's address, since all of them show the host's usage.
    for (int id : farm.nodeIds())
        if (QString::fromUtf8(farm.node(id).getHostIP()) == hostAddress)
            ids << id;
    QVERIFY(!ids.isEmpty());
    const int sender = ids.first();
    const QByteArray cpu = "12 34 23";
    // Five memory fields, where the other tests use four.
    const QByteArray ram = "16384 8192 8192 1024 4096";
    farm.mutableNode(sender)->setCpuUsage(cpu);
    farm.mutableNode(sender)->setRamUsage(ram);

    HostView *view = nodesHolder()->view();
    view->setViewMode(0);
    instancesProxyModel *cells = view->instancesProxy();
    // Columns are found by their content key and stay -1 if the view has none.
    int cpuColumn = -1;
    int ramColumn = -1;
    for (int column = 0; column < view->columns().size(); ++column) {
        if (view->columns().at(column)->content() == QLatin1String("_builtin_cpuusage"))
            cpuColumn = column;
        if (view->columns().at(column)->content() == QLatin1String("_builtin_memusage"))
            ramColumn = column;
    }
    QVERIFY(cpuColumn >= 0 && ramColumn >= 0);
    // The texts each instance of the host shows, in the view's order.
    const auto shown = [&] {
        QStringList texts;
        for (int row = 0; row < cells->rowCount(); ++row) {
            const instance *node =
                instancesBaseModel::instanceAt(cells->mapToSource(cells->index(row, 0)));
            if (node && ids.contains(node->getNodeId()))
                texts << cells->index(row, cpuColumn).data().toString() + QLatin1String(" / ")
                             + cells->index(row, ramColumn).data().toString();
        }
        return texts;
    };
    // Each of the host's instances has a row.
    QCOMPARE(shown().size(), ids.size());
    // Before any datagram no row shows the new texts, so a later match can only come from the
    // datagrams.
    QVERIFY(!shown().contains(QString::fromLatin1(cpu + " / " + ram)));

    // Every datagram is sent once, so the node sends until the console has
    // it (a datagram may be lost even on loopback).
    QStringList expected;
    for (int i = 0; i < ids.size(); ++i)
        expected << QString::fromLatin1(cpu + " / " + ram);
    // Polls for up to ten seconds; after each miss it emits the usage signal again so another
    // datagram goes out.
    QVERIFY(E2eFixture::waitFor(
        [&] {
            if (shown() == expected)
                return true;
            emit farm.nodeUsageChanged(sender);
            return shown() == expected;
        },
        10000));
    QVERIFY(nodes.datagramsSent() > 0);
    // The model stores the full five-field RAM string for the sending node.
    QCOMPARE(console->instancesModel()->getInstance(sender)->getRamUsage(), ram);
}

ROVANE_TEST_MAIN(tst_E2eNodes)
#include "tst_e2e_nodes.moc"
