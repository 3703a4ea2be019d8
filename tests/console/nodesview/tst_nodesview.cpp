/*
 * Drives HostView, its holder, the instance details panel and the host registration dialog against
 * a fixture of five instances on three hosts. A RecordingSession collects every outgoing frame,
 * and ScriptedPrompts answers confirmations, types text and records error boxes and launched
 * command lines. Most tests select rows, fire an action by key name, key event or menu entry, and
 * then compare the frames sent or the signals the view emits. Tests call prepareContextMenu before
 * they read an entry's enabled or checked state, because that call refreshes the entries for the
 * current selection.
 */
#include "TestMain.h"
#include "NodeRecords.h"
#include "NodesViewFakes.h"

#include <nodesview/HostView.h>
#include <nodesview/HostViewHolder.h>
#include <nodesview/InstanceDetails.h>
#include <layouts/HeaderManager.h>
#include <nodesview/NodesSession.h>
#include <nodesview/hostUsageDelegates.h>
#include <nodesview/registerHostsDialog.h>

#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instanceAlarms.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/instancesProxyModel.h>

#include <rclientlib/RFarmConstants.h>

#include <QAction>
#include <QTreeWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QKeyEvent>
#include <QtTest>

namespace NodeStatus = RClientLib::NodeStatus;

namespace Rights = RClientLib::Rights;

// Each test builds its own fixture, so frames, prompts, links and selection never carry over from
// one data row to the next.
struct ViewFixture
{
    // Declared ahead of view so that the model and session the view is built on exist first and
    // are destroyed after it. Moving view above these members would hand it objects that are not
    // yet constructed.
    instancesBaseModel model;
    RecordingSession session;
    // The tests set its answer, typed text and launchWorks fields and read back its errors,
    // launched, questions and shownDetails.
    ScriptedPrompts prompts;
    HostView view{&model, &session};

    ViewFixture()
    {
        view.setPrompts(&prompts);
        add(node(12, "10.0.0.1", NodeStatus::Idle));
        add(node(15, "10.0.0.1", NodeStatus::Working));
        // setWillPause on 16 makes it the one node that resume acts on in the actions table, even
        // though it still reports Working.
        add(node(16, "10.0.0.2", NodeStatus::Working))->setWillPause(true);
        add(node(20, "10.0.0.2", NodeStatus::Paused));
        add(node(30, "10.0.0.3", NodeStatus::Offline));
    }
    // Adds the record built from spec to the model, then looks the instance up by the same id so
    // callers can set further state such as will-pause, jobs, templates or alarms.
    instance *add(const NodeSpec &spec)
    {
        model.addNodeRecord(nodeFields(spec));
        return model.getInstance(spec.id);
    }
    // Replaces the selection with the given instance rows. Each id goes through the model to a
    // source index and then through the instances proxy, so the mapped rows are the ones the view
    // shows in its default mode. An empty list leaves nothing selected.
    void select(const QList<int> &ids)
    {
        // Clearing first makes each call a replacement; selectHost does not clear.
        view.clearSelection();
        for (int id : ids)
            view.selectionModel()->select(view.instancesProxy()->mapFromSource(model.indexOfInstance(id)),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Adds the top-level row of the host with this address without clearing the selection. Its row
    // is its place in the hosts list, mapped through the hosts proxy, which the view shows only
    // after setViewMode(1).
    void selectHost(const QString &ip)
    {
        const QModelIndex source =
            model.hostsModel()->index(model.hostsModel()->hosts().indexOf(model.hostsModel()->getHost(ip)), 0);
        view.selectionModel()->select(view.hostsProxy()->mapFromSource(source),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

// QtTest runs each private slot; a slot ending in _data fills the table that the slot with the
// same stem then fetches row by row.
class tst_nodesview : public QObject
{
    Q_OBJECT

private slots:
    void actions_data();
    void actions();
    void remoteControlKeepsArgumentsApart();
    void remoteControlFillsTheTemplateOnce_data();
    void remoteControlFillsTheTemplateOnce();
    void registrationFromTheNetwork();
    void discoveryNoteShowsWhole_data();
    void discoveryNoteShowsWhole();
    void remoteControlDefaults_data();
    void remoteControlDefaults();
    void keysCheckOnlineAndRights();
    void keyPressAcceptance_data();
    void keyPressAcceptance();
    void keysAreBoundOnce();
    void selectionCollector();
    void modesAndColumns();
    void menuEntriesMapToKeys();
    void menuTicksPriorityAndOffersPendingAlarms_data();
    void menuTicksPriorityAndOffersPendingAlarms();
    void registration_data();
    void registration();
    void settingsActionsGoToTheConsole();
    void instanceDetails_data();
    void instanceDetails();
    void detailsOfTheFirstSelectedRow();
    void holderKeepsHeaders();
    void presetsMenu();
    void poolMenus();
    void exclusionMenus();
    void currentJobIntoQueueView();
    void supportedTemplates_data();
    void supportedTemplates();
};

void tst_nodesview::actions_data()
{
    // Columns: the action key, the instances selected, the answer to any confirmation, and the
    // exact frames expected in order. An empty list means nothing may be sent.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<int>>("selection");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QList<QByteArray>>("frames");

    using F = QList<QByteArray>;
    // Refresh sends both selected ids in one frame, offline 30 included, each id followed by a
    // newline.
    QTest::newRow("refresh") << "hostRefresh" << QList<int>{12, 30} << true << F{"896:12\n30\n"};
    // Of paused 20 and working 15 only 15 is sent. With 20 alone nothing goes at all, rather than
    // a frame with no ids.
    QTest::newRow("pause skips paused") << "hostPause" << QList<int>{20, 15} << true << F{"855:15\n"};
    QTest::newRow("pause on paused only") << "hostPause" << QList<int>{20} << true << F{};
    // Resume picks 16, which works but is set to pause, and leaves idle 12 out.
    QTest::newRow("resume will-pause") << "hostResume" << QList<int>{16, 12} << true << F{"856:16\n"};
    // Kill-and-go and kill-and-redo list working 15 only, while kill-and-pause also takes idle 12.
    QTest::newRow("kill and go working") << "hostKillAndGo" << QList<int>{12, 15} << true << F{"857:15\n"};
    QTest::newRow("kill and redo") << "hostKillAndRedo" << QList<int>{12, 15} << true << F{"859:15\n"};
    QTest::newRow("kill and pause idle") << "hostKillAndPause" << QList<int>{12, 15} << true
                                         << F{"858:12\n15\n"};
    // Priority frames hold comma-terminated ids and then a number. The trailing 1, 3 and 4 are the
    // values that tick the Idle, High and Realtime entries in
    // menuTicksPriorityAndOffersPendingAlarms.
    QTest::newRow("priority idle") << "hostPriorityIdle" << QList<int>{12} << true << F{"860:12,\n1\n"};
    QTest::newRow("priority high") << "hostPriorityHigh" << QList<int>{12, 15} << true
                                   << F{"860:12,15,\n3\n"};
    QTest::newRow("priority realtime") << "hostPriorityRealtime" << QList<int>{15} << true
                                       << F{"860:15,\n4\n"};
    // Host power commands put a number first and the comma-terminated ids after it, with no
    // closing newline. One frame covers both instances of 10.0.0.1.
    QTest::newRow("restart host") << "hostRestartHost" << QList<int>{12, 15} << true
                                  << F{"878:3\n12,15,"};
    // A refused confirmation sends nothing. Offline 30 is skipped for restart, and shutdown keeps
    // only 20 of 30 and 20.
    QTest::newRow("restart host refused") << "hostRestartHost" << QList<int>{12} << false << F{};
    QTest::newRow("restart offline") << "hostRestartHost" << QList<int>{30} << true << F{};
    QTest::newRow("shutdown") << "hostShutdownHost" << QList<int>{30, 20} << true << F{"878:0\n20,"};
    QTest::newRow("suspend") << "hostSuspend" << QList<int>{12} << true << F{"878:1\n12,"};
    QTest::newRow("hibernate") << "hostIbernate" << QList<int>{12} << true << F{"878:2\n12,"};
    QTest::newRow("logout") << "hostForceLogout" << QList<int>{12} << true << F{"878:4\n12,"};
    // Wake-up is the one power command that goes to the offline node.
    QTest::newRow("wakeup offline") << "hostWakeup" << QList<int>{30} << true << F{"878:5\n30,"};
    // Removal keeps only offline nodes, so of 12 and 30 only 30 is sent; a refused confirmation
    // sends nothing.
    QTest::newRow("remove offline only") << "hostRemoveInstance" << QList<int>{12, 30} << true
                                         << F{"874:30\n"};
    QTest::newRow("remove refused") << "hostRemoveInstance" << QList<int>{30} << false << F{};
    QTest::newRow("soft restart one per host") << "hostSoftRestart" << QList<int>{12, 15, 20} << true
                                               << F{"863:12,20,\n"};
    QTest::newRow("soft restart refused") << "hostSoftRestart" << QList<int>{12} << false << F{};
    // Notes send one frame per node carrying the text the prompt types, re-imaged, which actions()
    // sets. A cancelled prompt sends none.
    QTest::newRow("notes") << "hostChangeNotes" << QList<int>{12, 15} << true
                           << F{"873:12\nre-imaged\n", "873:15\nre-imaged\n"};
    QTest::newRow("notes cancelled") << "hostChangeNotes" << QList<int>{12} << false << F{};
    // Enable lists both nodes in one frame. Disable sends nothing when no selected node has the
    // realtime log on.
    QTest::newRow("realtime log enable") << "hostRealtimeLogEnable" << QList<int>{12, 15} << true
                                         << F{"883:12,15,\n"};
    QTest::newRow("realtime log disable none on") << "hostRealtimeLogDisable" << QList<int>{12}
                                                  << true << F{};
    // Keys match case-sensitively, so hostPAUSE is unknown and is ignored without a frame.
    QTest::newRow("unknown key") << "hostPAUSE" << QList<int>{12} << true << F{};
    // With nothing selected even refresh sends nothing.
    QTest::newRow("nothing selected") << "hostRefresh" << QList<int>{} << true << F{};
}

void tst_nodesview::actions()
{
    QFETCH(QString, key);
    QFETCH(QList<int>, selection);
    QFETCH(bool, answer);
    QFETCH(QList<QByteArray>, frames);

    // The answer and typed text are set before dispatch so that the action's confirmation or text
    // prompt reads them. The recorded frames must match the row exactly, order included.
    ViewFixture f;
    f.prompts.answer = answer;
    f.prompts.typed = QStringLiteral("re-imaged");
    f.select(selection);
    f.view.hostsActions(key);
    QCOMPARE(f.session.frames, frames);
}

// The template is split into arguments before the host values go in, so the space inside the name
// evil -x stays within one argument. The -host after it is how the fixture's host name shows in
// the launched line.
void tst_nodesview::remoteControlKeepsArgumentsApart()
{
    ViewFixture f;
    HostViewPreferences prefs;
    prefs.winArgs = QStringLiteral("/v:%IP% %HOSTNAME%");
    f.view.setPreferences(prefs);
    NodeSpec spec = node(40, "10.0.0.5");
    spec.name = "evil -x";
    f.add(spec);
    f.select({40});
    f.view.hostsActions(QStringLiteral("hostRemoteControl"));
    // One launch, and remote control sends no frames to the session.
    QCOMPARE(f.prompts.launched.size(), 1);
    QCOMPARE(f.prompts.launched.first(),
             (QStringList{"xfreerdp", "/v:10.0.0.5", "evil -x-host"}));

    // An address that is none launches nothing.
    f.add(node(41, "10.0.0.6 -evil"));
    f.select({41});
    f.view.hostsActions(QStringLiteral("hostRemoteControl"));
    QCOMPARE(f.prompts.launched.size(), 1);
    QCOMPARE(f.prompts.errors.size(), 1);

    // Nor does a name the program would take for one of its options.
    prefs.winArgs = QStringLiteral("%HOSTNAME%");
    f.view.setPreferences(prefs);
    NodeSpec option = node(42, "10.0.0.8");
    option.name = "-oProxyCommand=touch owned";
    f.add(option);
    f.select({42});
    f.view.hostsActions(QStringLiteral("hostRemoteControl"));
    QCOMPARE(f.prompts.launched.size(), 1);
    QCOMPARE(f.prompts.errors.size(), 2);
    // Where the template leaves the name out, it does not matter.
    prefs.winArgs = QStringLiteral("/v:%IP%");
    f.view.setPreferences(prefs);
    f.view.hostsActions(QStringLiteral("hostRemoteControl"));
    QCOMPARE(f.prompts.launched.size(), 2);
    QCOMPARE(f.prompts.launched.last(), (QStringList{"xfreerdp", "/v:10.0.0.8"}));
    // Remote control runs a local program and never writes a frame.
    QVERIFY(f.session.frames.isEmpty());
}

void tst_nodesview::remoteControlFillsTheTemplateOnce_data()
{
    // The pattern goes to linuxArgs, the name to the node and the login to the preferences.
    // arguments is what must follow the launcher.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("host name holding %USER%")
        << "-l %USER% %HOSTNAME% %IP%" << "box%USER%" << "render"
        << QStringList{"-l", "render", "box%USER%-host", "10.0.0.7"};
    QTest::newRow("login holding %IP% and %HOSTNAME%")
        << "%USER%@%IP% %HOSTNAME%" << "box" << "%IP%%HOSTNAME%"
        << QStringList{"%IP%%HOSTNAME%@10.0.0.7", "box-host"};
    // Each placeholder may appear more than once, and every place gets its value, including inside
    // /title:...(...).
    QTest::newRow("ordinary, each place filled")
        << "-e ssh -l %USER% %USER%@%IP% /title:%HOSTNAME%(%IP%)" << "box" << "render"
        << QStringList{"-e", "ssh", "-l", "render", "render@10.0.0.7", "/title:box-host(10.0.0.7)"};
    // Only the upper-case spellings are placeholders, so %ip% and %Hostname% pass through
    // unchanged.
    QTest::newRow("placeholders are case-sensitive")
        << "%ip% %Hostname% %IP%" << "box" << "render"
        << QStringList{"%ip%", "%Hostname%", "10.0.0.7"};
}

// Each placeholder's places are found in the template: a host name or a
// login that reads like a placeholder goes in as it stands.
void tst_nodesview::remoteControlFillsTheTemplateOnce()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(QString, login);
    QFETCH(QStringList, arguments);
    ViewFixture f;
    HostViewPreferences prefs;
    prefs.linuxArgs = pattern;
    prefs.login = login;
    f.view.setPreferences(prefs);
    NodeSpec spec = node(43, "10.0.0.7");
    spec.name = name.toUtf8();
    // Platform 2 makes the node use the Linux template and the x-terminal-emulator launcher that
    // every expected list starts with.
    spec.platform = 2;
    f.add(spec);
    f.select({43});
    f.view.hostsActions(QStringLiteral("hostRemoteControl"));
    // No row may raise an error, whatever the values contain.
    QVERIFY(f.prompts.errors.isEmpty());
    QCOMPARE(f.prompts.launched.size(), 1);
    QCOMPARE(f.prompts.launched.first(), QStringList{"x-terminal-emulator"} + arguments);
}

void tst_nodesview::remoteControlDefaults_data()
{
    // With only a login set, each platform uses its built-in template. package is the text the
    // error box must name when the launch fails.
    QTest::addColumn<int>("platform");
    QTest::addColumn<QStringList>("launched");
    QTest::addColumn<QString>("package");
    // Platform 1 launches xfreerdp, while 2 and 4 both open an ssh session with the login in
    // x-terminal-emulator.
    QTest::newRow("windows") << 1 << QStringList{"xfreerdp", "/v:10.0.0.9"} << "freerdp2-x11";
    QTest::newRow("linux") << 2
                           << QStringList{"x-terminal-emulator", "-e", "ssh", "-l", "render", "10.0.0.9"}
                           << "openssh-client";
    QTest::newRow("mac") << 4
                         << QStringList{"x-terminal-emulator", "-e", "ssh", "-l", "render", "10.0.0.9"}
                         << "openssh-client";
}

void tst_nodesview::remoteControlDefaults()
{
    QFETCH(int, platform);
    QFETCH(QStringList, launched);
    QFETCH(QString, package);
    ViewFixture f;
    HostViewPreferences prefs;
    prefs.login = QStringLiteral("render");
    f.view.setPreferences(prefs);
    NodeSpec spec = node(42, "10.0.0.9");
    spec.platform = platform;
    f.add(spec);
    f.select({42});
    f.view.hostsActions(QStringLiteral("hostRemoteControl"));
    // Exactly one launch, with the default arguments for the platform.
    QCOMPARE(f.prompts.launched, QList<QStringList>{launched});
    QVERIFY(f.prompts.errors.isEmpty());

    // A program that cannot start: the box says where it is set and what
    // provides the default.
    f.prompts.launchWorks = false;
    f.view.hostsActions(QStringLiteral("hostRemoteControl"));
    QCOMPARE(f.prompts.errors.size(), 1);
    const QString error = f.prompts.errors.first();
    QVERIFY2(error.startsWith(QStringLiteral("Cannot launch executable %1 to remote control host 10.0.0.9\n")
                                  .arg(launched.first())),
             qPrintable(error));
    QVERIFY2(error.contains(QLatin1String("Preferences > Remote Control")), qPrintable(error));
    QVERIFY2(error.contains(package), qPrintable(error));
}

// Key commands act on key release, and only while the session is online and the user holds the
// command's right. Clearing frames between checks makes each expected frame prove that one release
// acted.
void tst_nodesview::keysCheckOnlineAndRights()
{
    ViewFixture f;
    f.select({15});
    // Sends a release with the given modifiers straight to the view, as a real key release would
    // arrive.
    auto release = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(&f.view, &event);
    };

    // Offline: Ctrl+P does nothing even though the default rights would allow it.
    f.session.online = false;
    release(Qt::Key_P, Qt::ControlModifier);
    QVERIFY(f.session.frames.isEmpty());

    f.session.online = true;
    f.session.userRights = Rights::ManageNodeProcesses; // no pause right
    release(Qt::Key_P, Qt::ControlModifier);
    QVERIFY(f.session.frames.isEmpty());

    // ChangeNodeStatus lets Ctrl+P pause working 15.
    f.session.userRights = Rights::ChangeNodeStatus;
    release(Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(f.session.frames, (QList<QByteArray>{"855:15\n"}));

    // Ctrl let go before P: the key went down with Ctrl and still acts.
    f.session.frames.clear();
    QKeyEvent ctrlP(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier);
    QCoreApplication::sendEvent(&f.view, &ctrlP);
    // Both releases come with no modifier held, so the view must take Ctrl from the earlier press.
    release(Qt::Key_Control, Qt::NoModifier);
    release(Qt::Key_P, Qt::NoModifier);
    QCOMPARE(f.session.frames, (QList<QByteArray>{"855:15\n"}));

    f.session.frames.clear();
    // With ConfigureDispatcher, Ctrl+Delete is not removal but Shift+Delete is, and offline 30 is
    // removed.
    f.session.userRights = Rights::ConfigureDispatcher;
    f.select({30});
    release(Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY(f.session.frames.isEmpty());
    release(Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(f.session.frames, (QList<QByteArray>{"874:30\n"}));

    f.session.frames.clear();
    // Ctrl+Minus purges the jobs exclusion lists of 12 and 15. This is the same frame that the All
    // entry of Purge jobs exclusion list sends in exclusionMenus.
    f.session.userRights = Rights::AllRights;
    f.select({12, 15});
    release(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(f.session.frames, (QList<QByteArray>{"862:-1\n12,15,\n"}));
}

void tst_nodesview::keyPressAcceptance_data()
{
    // Whether the view accepts a bare key press: Ctrl+A and Ctrl+X are left unaccepted, while
    // Ctrl+W, Delete and Shift+Delete are taken.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("ctrl+a") << int(Qt::Key_A) << int(Qt::ControlModifier) << false;
    QTest::newRow("ctrl+x") << int(Qt::Key_X) << int(Qt::ControlModifier) << false;
    QTest::newRow("ctrl+w") << int(Qt::Key_W) << int(Qt::ControlModifier) << true;
    QTest::newRow("delete") << int(Qt::Key_Delete) << int(Qt::NoModifier) << true;
    QTest::newRow("shift+delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier) << true;
}

void tst_nodesview::keyPressAcceptance()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, accepted);

    // The tree view's own handling may accept navigation keys; probe the
    // decision through a subclass-free path: a press on an empty view.
    instancesBaseModel model;
    RecordingSession session;
    HostView view(&model, &session);
    // The modifiers column is stored as an int and turned back into Qt::KeyboardModifiers here.
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
    QCoreApplication::sendEvent(&view, &event);
    QCOMPARE(event.isAccepted(), accepted);
}

// One key, one command, and each menu hint is the key of its entry's command.
void tst_nodesview::keysAreBoundOnce()
{
    // Groups commands by the hint text their key produces. A hint with two commands means one key
    // would fire two actions, and the message lists each such hint with its commands.
    QMap<QString, QStringList> commands;
    for (const ViewKey &row : HostView::keys())
        commands[ViewKeys::hint(row)] << QLatin1String(row.command);
    QStringList doubled;
    for (auto it = commands.cbegin(); it != commands.cend(); ++it)
        if (it.value().size() > 1)
            doubled << it.key() + QLatin1String(": ") + it.value().join(QLatin1String(", "));
    QVERIFY2(doubled.isEmpty(), qPrintable(doubled.join(QLatin1String("; "))));

    // Every command that has a menu entry must end the entry's text with a tab and the same hint.
    // Commands without an entry are skipped.
    ViewFixture f;
    QStringList hinted;
    for (const ViewKey &row : HostView::keys()) {
        QAction *entry = f.view.actionOfKey(QLatin1String(row.command));
        if (entry && !entry->text().endsWith(QLatin1Char('\t') + ViewKeys::hint(row)))
            hinted << entry->text();
    }
    QVERIFY2(hinted.isEmpty(), qPrintable(hinted.join(QLatin1String(", "))));
    // Suspend shows CTRL+> after a tab, with two spaces before the tab in the title.
    QCOMPARE(f.view.actionOfKey("hostSuspend")->text(), QStringLiteral("Suspend  \tCTRL+>"));
}

void tst_nodesview::selectionCollector()
{
    ViewFixture f;
    // In host mode a host row and one of its instance rows selected together give each instance of
    // that host once: 12 and 15, not 12 twice.
    f.view.setViewMode(1);
    f.selectHost(QStringLiteral("10.0.0.1"));
    f.view.selectionModel()->select(
        f.view.hostsProxy()->mapFromSource(f.model.hostsModel()->indexOfInstance(12)),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(f.view.selectedNodeIds(SelectionFilter::All), (QList<int>{12, 15}));
    // Instance 12 passes the realtime-off filter when its own row is selected.
    QVERIFY(f.view.selectedNodeIds(SelectionFilter::RealtimeLogOff).contains(12));

    // A host row alone: both realtime filters give nothing, while OnePerHost gives 12, the first
    // instance of 10.0.0.1.
    f.view.clearSelection();
    f.selectHost(QStringLiteral("10.0.0.1"));
    QVERIFY(f.view.selectedNodeIds(SelectionFilter::RealtimeLogOn).isEmpty());
    QVERIFY(f.view.selectedNodeIds(SelectionFilter::RealtimeLogOff).isEmpty());
    QCOMPARE(f.view.selectedNodeIds(SelectionFilter::OnePerHost), (QList<int>{12}));

    // Jobs select the instance rows under their hosts, never the hosts.
    f.model.getInstance(15)->setCurrentJobName("shot_010");
    f.view.clearSelection();
    // selectJobInstances matches the job name set on 15. The one selected row has a valid parent,
    // so it is an instance row under its host.
    f.view.selectJobInstances("shot_010");
    const QModelIndexList rows = f.view.selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows.first().parent().isValid());
}

void tst_nodesview::modesAndColumns()
{
    ViewFixture f;
    // Thirty default columns, with the instance name first.
    QCOMPARE(f.view.defaultColumns().size(), 30);
    QCOMPARE(f.view.columns().first()->content(), QStringLiteral("_builtin_instancename"));
    // Mode 0 shows the instances proxy as a flat list. Mode 1 swaps in the hosts proxy with
    // expandable roots, one top-level row for each of the three addresses.
    QCOMPARE(f.view.model(), f.view.instancesProxy());
    QVERIFY(!f.view.rootIsDecorated());
    f.view.setViewMode(1);
    QCOMPARE(f.view.model(), f.view.hostsProxy());
    QVERIFY(f.view.rootIsDecorated());
    QCOMPARE(f.view.model()->rowCount(), 3);

    // Column 8 holds the service content at a fixed 25 pixels, while column 1 can be resized.
    // Column 7 draws with the CPU usage delegate, and column 0 has no delegate of its own.
    const int service = 8; // _builtin_service
    QCOMPARE(f.view.columns().at(service)->content(), QStringLiteral("_builtin_service"));
    QCOMPARE(f.view.header()->sectionSize(service), 25);
    QCOMPARE(f.view.header()->sectionResizeMode(service), QHeaderView::Fixed);
    QCOMPARE(f.view.header()->sectionResizeMode(1), QHeaderView::Interactive); // alarm
    QVERIFY(qobject_cast<hostCpuUsageDelegate *>(f.view.itemDelegateForColumn(7)));
    QVERIFY(!f.view.itemDelegateForColumn(0));
}

void tst_nodesview::menuEntriesMapToKeys()
{
    ViewFixture f;
    f.view.clearSelection();
    // With no selection there is no menu to show.
    QVERIFY(!f.view.prepareContextMenu());

    f.select({15});
    f.session.userRights = Rights::ChangeNodeStatus;
    // With 15 selected and only ChangeNodeStatus, pause is enabled and titled with its key.
    // Resume, kill and removal are off.
    QVERIFY(f.view.prepareContextMenu());
    QAction *pause = f.view.actionOfKey("hostPause");
    QCOMPARE(pause->text(), QStringLiteral("Pause\tCTRL+P"));
    QVERIFY(pause->isEnabled());
    QVERIFY(!f.view.actionOfKey("hostResume")->isEnabled());     // nothing to resume
    QVERIFY(!f.view.actionOfKey("hostKillAndGo")->isEnabled());  // no right
    QVERIFY(!f.view.actionOfKey("hostRemoveInstance")->isEnabled());
    // The entry sends the same frame as the key and the action name.
    pause->trigger();
    QCOMPARE(f.session.frames, (QList<QByteArray>{"855:15\n"}));

    // Going offline turns the entry off at the next prepare.
    f.session.online = false;
    f.view.prepareContextMenu();
    QVERIFY(!pause->isEnabled());

    // The processes right: a priority for any node online, a kill not for
    // an idle one.
    f.session.online = true;
    f.session.userRights = Rights::ManageNodeProcesses;
    // Idle 12 under ManageNodeProcesses: priority is enabled but kill is not.
    f.select({12});
    f.view.prepareContextMenu();
    QVERIFY(f.view.actionOfKey("hostPriorityIdle")->isEnabled());
    QVERIFY(!f.view.actionOfKey("hostKillAndGo")->isEnabled());
    // 15 is selected again for the alarm part, with ManageNodeProcesses still in force.
    f.select({15});

    // Accepting an alarm is local: the instance and the accepted set.
    f.session.online = true;
    instanceAlarmState raised;
    raised.ramAlarm = true;
    f.model.getInstance(15)->setAlarmState(raised);
    f.view.prepareContextMenu();
    f.view.actionOfKey("hostAcceptRamAlarm")->trigger();
    // Acceptance is recorded both in the instance's alarm state and in the model's accepted set.
    // The frame count stays at the one pause frame from above.
    QVERIFY(f.model.getInstance(15)->getAlarmState().getRamAccepted());
    QVERIFY(f.model.alarms()->isAccepted(instanceAlarms::Ram, 15));
    QCOMPARE(f.session.frames.size(), 1);
}

void tst_nodesview::menuTicksPriorityAndOffersPendingAlarms_data()
{
    // Columns set node 15's priority and alarms and name which priority entry must be ticked and
    // which accept entries enabled.
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<int>("priority");       // of node 15
    QTest::addColumn<QString>("raised");     // node 15's alarms raised: c, r, d
    QTest::addColumn<QString>("accepted");   // and accepted
    QTest::addColumn<QString>("ticked");     // the priority entry ticked, if any
    QTest::addColumn<QString>("offered");    // the accept entries enabled: c, r, d
    // Priority 1 ticks Idle, and with no alarm raised no accept entry is enabled.
    QTest::newRow("idle, none raised") << QList<int>{15} << 1 << "" << "" << "hostPriorityIdle" << "";
    QTest::newRow("high, ram and disks raised") << QList<int>{15} << 3 << "rd" << "" << "hostPriorityHigh" << "rd";
    // Raised c and r with c already accepted leaves only r offered.
    QTest::newRow("realtime, cpu accepted") << QList<int>{15} << 4 << "cr" << "c" << "hostPriorityRealtime" << "r";
    // With two nodes, or a host row, nothing is ticked and no accept entry is enabled, whatever
    // node 15 raises.
    QTest::newRow("two nodes") << QList<int>{15, 12} << 2 << "crd" << "" << "" << "";
    QTest::newRow("a host row") << QList<int>{} << 2 << "crd" << "" << "" << "";
}

// The menu shows the priority of the one instance chosen and offers to
// accept only the alarms it raises that were not accepted yet.
void tst_nodesview::menuTicksPriorityAndOffersPendingAlarms()
{
    QFETCH(QList<int>, ids);
    QFETCH(int, priority);
    QFETCH(QString, raised);
    QFETCH(QString, accepted);
    QFETCH(QString, ticked);
    QFETCH(QString, offered);
    ViewFixture f;
    instance *node = f.model.getInstance(15);
    node->setProcessPriority(priority);
    instanceAlarmState state;
    state.cpuAlarm = raised.contains(QLatin1Char('c'));
    state.ramAlarm = raised.contains(QLatin1Char('r'));
    state.diskAlarm = raised.contains(QLatin1Char('d'));
    state.cpuAccepted = accepted.contains(QLatin1Char('c'));
    node->setAlarmState(state);
    f.select(ids);
    if (ids.isEmpty()) {
        f.view.setViewMode(1);
        f.selectHost(QStringLiteral("10.0.0.1"));
    }
    QVERIFY(f.view.prepareContextMenu());
    // Exactly the expected priority entry is checked, and the failing key is the message.
    for (const char *key : {"hostPriorityIdle", "hostPriorityNormal", "hostPriorityHigh", "hostPriorityRealtime"})
        QVERIFY2(f.view.actionOfKey(QLatin1String(key))->isChecked() == (ticked == QLatin1String(key)), key);
    // Each accept entry is paired with its letter in the raised and offered strings.
    const QPair<const char *, QChar> alarms[] = {{"hostAcceptCpuAlarm", QLatin1Char('c')},
                                                 {"hostAcceptRamAlarm", QLatin1Char('r')},
                                                 {"hostAcceptDisksAlarm", QLatin1Char('d')}};
    for (const auto &alarm : alarms)
        QVERIFY2(f.view.actionOfKey(QLatin1String(alarm.first))->isEnabled() == offered.contains(alarm.second),
                 alarm.first);
}

void tst_nodesview::registration_data()
{
    // Columns: whether the IP sequence mode is used, the start or single address, the end address,
    // the number of frames expected and the one error box expected.
    QTest::addColumn<bool>("sequence");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("error");
    QTest::newRow("single") << false << "10.0.0.7" << "" << 1 << "";
    // Text that is not an address, line break included, is refused with a box and no frame.
    QTest::newRow("single not an address") << false << "host\nname" << "" << 0
                                           << "Invalid Ip address specified!";
    // From .1 to .255 inclusive is 255 addresses, the most one operation takes. From .0 to .255 is
    // 256, which is refused with no frame.
    QTest::newRow("range of 255") << true << "10.0.0.1" << "10.0.0.255" << 255 << "";
    QTest::newRow("range of 256") << true << "10.0.0.0" << "10.0.0.255" << 0
                                  << "You cannot register more than 255 nodes in a single operation!";
    // An end address below the start is refused.
    QTest::newRow("reversed") << true << "10.0.0.9" << "10.0.0.1" << 0
                              << "Invalid starting and ending Ip addresses specified!";
    QTest::newRow("across octets") << true << "10.0.0.250" << "10.0.1.3" << 10 << "";
}

void tst_nodesview::registration()
{
    QFETCH(bool, sequence);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, frames);
    QFETCH(QString, error);

    RecordingSession session;
    ScriptedPrompts prompts;
    // The dialog's widgets are driven directly: the sequence radio button and the address fields.
    registerHostsDialog dialog({});
    dialog.setPrompts(&prompts);
    if (sequence) {
        dialog.ipSequence->click();
        dialog.fromIp->setText(from);
        dialog.toIp->setText(to);
    } else {
        dialog.ipAddress->setText(from);
    }
    // Invoked by name through Qt's meta-object system. preAccept shows any error box and accepts
    // only valid input.
    QMetaObject::invokeMethod(&dialog, "preAccept");
    QCOMPARE(prompts.errors, error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(dialog.result() == QDialog::Accepted, error.isEmpty());
    // Only an accepted dialog's hosts are sent, one frame each.
    if (dialog.result() == QDialog::Accepted)
        registerHostsDialog::sendRegistrations(&session, dialog.getHosts());
    QCOMPARE(session.frames.size(), frames);
    if (frames) {
        // The first frame gives the start address as both name and address, then 1. A range's last
        // frame begins with the end address.
        QCOMPARE(session.frames.first(),
                 QByteArray("876:") + from.toUtf8() + '\n' + from.toUtf8() + "\n1\n");
        if (sequence)
            QVERIFY(session.frames.last().startsWith("876:" + to.toUtf8() + '\n'));
    }
}

void tst_nodesview::registrationFromTheNetwork()
{
    int rounds = 0;
    bool fails = false;
    // The third constructor argument replaces the network search with this lambda. It counts
    // rounds, and returns either a failure or a fixed list of group, name, address and platform.
    registerHostsDialog dialog({}, nullptr, [&rounds, &fails](const RService::AbandonFlag &) {
        ++rounds;
        networkDiscovery found;
        if (fails) {
            found.ok = false;
            found.error = QStringLiteral("not found");
            return found;
        }
        // The entries cover: a name with leading backslashes, a missing address, a value that is
        // not an address, a line break in a name, a right-to-left override, a name of four million
        // characters, a workgroup with an override, and a DNS-SD machine with platform 0.
        found.hosts = {{"RENDERFARM", "\\\\RENDER07", "10.0.0.7", 1},
                       {"RENDERFARM", "render08", "", 1},
                       {"RENDERFARM", "render09", "not-an-ip;$(id)", 1},
                       {"RENDERFARM", "evil\n10.6.6.6", "10.0.0.9", 1},
                       {"RENDERFARM", QString::fromUtf8("render\u202egpj"), "10.0.0.10", 1},
                       {"RENDERFARM", QString(4 * 1024 * 1024, QLatin1Char('a')), "10.0.0.11", 1},
                       {"RENDERFARM", QString::fromUtf8("\xff\xfe"), "10.0.0.12", 1},
                       {QString::fromUtf8("RENDER\u202eFARM"), "render10", "10.0.0.13", 1},
                       {"DNS-SD", "mac02", "10.0.0.12", 0}};
        // The warning shows as its own top-level row after the groups.
        found.warnings = QStringList{QStringLiteral("DNS-SD: avahi-browse wrote too much.")};
        return found;
    });
    ScriptedPrompts prompts;
    dialog.setPrompts(&prompts);
    dialog.show();
    dialog.networkDiscoveryBox->click();
    // Discovery ends asynchronously, so QTRY_VERIFY waits for it, after which exactly one round
    // has run.
    QTRY_VERIFY(!dialog.isDiscovering());
    QCOMPARE(rounds, 1);
    QTreeWidget *tree = dialog.treeWidget;
    QStringList rows;
    QList<QTreeWidgetItem *> machines;
    // Flattens the tree into text: a group as it stands, and each machine indented as
    // name=address, with [ ] where it can be ticked, then its platform column.
    for (int group = 0; group < tree->topLevelItemCount(); ++group) {
        QTreeWidgetItem *top = tree->topLevelItem(group);
        rows << top->text(0);
        for (int row = 0; row < top->childCount(); ++row) {
            QTreeWidgetItem *item = top->child(row);
            machines << item;
            const bool tickable = item->flags().testFlag(Qt::ItemIsUserCheckable);
            rows << "  " + item->text(0) + "=" + item->text(1) + (tickable ? " [ ]" : "") + " "
                        + item->text(registerHostsDialog::PlatformColumn);
        }
    }
    // Backslashes go; names with control, format or replaced characters and
    // over-long ones are left out; an address that is none shows "Undefined"
    // and cannot be ticked; a DNS-SD machine's platform is the user's choice.
    QCOMPARE(rows, (QStringList{"RENDERFARM", "  RENDER07=10.0.0.7 [ ] Windows", "  render08=Undefined ",
                                "  render09=Undefined ", "DNS-SD", "  mac02=10.0.0.12 [ ] ",
                                "DNS-SD: avahi-browse wrote too much."}));

    // OK with nothing ticked says so and keeps the dialog open.
    QMetaObject::invokeMethod(&dialog, "preAccept");
    QCOMPARE(prompts.errors.size(), 1);
    QVERIFY2(prompts.errors.last().startsWith("No machine is ticked."), qPrintable(prompts.errors.last()));
    QVERIFY(dialog.result() != QDialog::Accepted);

    // machines holds only the shown items in tree order, so 0 is RENDER07, 1 is render08 and 3 is
    // mac02.
    machines.at(0)->setCheckState(0, Qt::Checked);
    machines.at(3)->setCheckState(0, Qt::Checked);
    // Even ticked by other means, a machine without an address is not sent.
    machines.at(1)->setCheckState(0, Qt::Checked);
    // mac02 still has no platform, so accepting stops at the message naming it.
    QMetaObject::invokeMethod(&dialog, "preAccept");
    QCOMPARE(prompts.errors.last(), QStringLiteral("Choose the platform of mac02."));
    QVERIFY(dialog.result() != QDialog::Accepted);
    // A machine with no reported platform gets a combo box in the platform column. Choosing Linux
    // lets the dialog accept.
    auto *choice = qobject_cast<QComboBox *>(tree->itemWidget(machines.at(3), registerHostsDialog::PlatformColumn));
    QVERIFY(choice);
    choice->setCurrentIndex(choice->findText(QStringLiteral("Linux")));
    QMetaObject::invokeMethod(&dialog, "preAccept");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    RecordingSession session;
    registerHostsDialog::sendRegistrations(&session, dialog.getHosts());
    // Two frames: render08 is dropped for lack of an address, and mac02 carries 2 for Linux, the
    // value Linux nodes use in remoteControlDefaults.
    QCOMPARE(session.frames, (QList<QByteArray>{"876:RENDER07\n10.0.0.7\n1\n", "876:mac02\n10.0.0.12\n2\n"}));

    // Entering the mode again asks again and clears the check marks; a
    // failure gives its box, then the tree tells how to go on, and another
    // mode can be chosen.
    dialog.setResult(QDialog::Rejected);
    fails = true;
    // Leaving the mode and coming back starts a second round, which is now set to fail.
    dialog.singleHost->click();
    dialog.networkDiscoveryBox->click();
    QTRY_VERIFY(!dialog.isDiscovering());
    QCOMPARE(rounds, 2);
    QCOMPARE(prompts.errors.last(), QStringLiteral("Error while enumerating network resources!\nnot found"));
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("No machine was found."));
    QVERIFY(tree->topLevelItem(1)->text(0).startsWith("Choose \"Single host\" or \"IP sequence\""));
    // After a failure no hosts are offered, and single host mode enables the address field again
    // and accepts one address.
    QVERIFY(dialog.getHosts().isEmpty());
    dialog.singleHost->click();
    QVERIFY(dialog.ipAddress->isEnabled());
    dialog.ipAddress->setText(QStringLiteral("10.0.0.20"));
    QMetaObject::invokeMethod(&dialog, "preAccept");
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.getHosts().size(), 1);
}

void tst_nodesview::discoveryNoteShowsWhole_data()
{
    // Pixel sizes at which the two-line note must still fit.
    QTest::addColumn<int>("pixels"); // the text's size
    QTest::newRow("12 px") << 12;
    QTest::newRow("18 px") << 18;
    QTest::newRow("22 px") << 22;
}

// A discovery that finds nothing tells so on two lines, both whole in the
// list, however large the text: the dialog grows rather than hide one
// behind a scroll bar.
void tst_nodesview::discoveryNoteShowsWhole()
{
    QFETCH(int, pixels);
    // A default-made networkDiscovery is the empty result, and the empty result gives the two-row
    // note.
    registerHostsDialog dialog({}, nullptr, [](const RService::AbandonFlag &) { return networkDiscovery(); });
    QFont font = dialog.font();
    font.setPixelSize(pixels);
    dialog.setFont(font);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.networkDiscoveryBox->click();
    QTRY_VERIFY(!dialog.isDiscovering());
    QTreeWidget *tree = dialog.treeWidget;
    QCOMPARE(tree->topLevelItemCount(), 2);
    // Holds when every top-level row's rectangle lies inside the viewport, so no row is cut off or
    // scrolled away.
    const auto whole = [tree] {
        for (int row = 0; row < tree->topLevelItemCount(); ++row)
            if (!tree->viewport()->rect().contains(tree->visualItemRect(tree->topLevelItem(row))))
                return false;
        return true;
    };
    // Retried, because the dialog may still be resizing after the note appears. On failure the
    // message reports the viewport and row heights.
    QTRY_VERIFY2(whole(), qPrintable(QStringLiteral("a list of %1 px, rows of %2 px")
                                         .arg(tree->viewport()->height())
                                         .arg(tree->visualItemRect(tree->topLevelItem(0)).height())));
}

void tst_nodesview::settingsActionsGoToTheConsole()
{
    ViewFixture f;
    // Configuration actions send no frame but emit hostSettingsRequested, whose argument 1 is the
    // address list.
    QSignalSpy requests(&f.view, &HostView::hostSettingsRequested);
    f.select({12, 15, 20});
    f.view.hostsActions(QStringLiteral("hostPasteConfiguration"));
    f.view.hostsActions(QStringLiteral("hostConfigure"));
    QCOMPARE(requests.size(), 2);
    // Two instances of one host are one address; configure takes the first.
    QCOMPARE(requests.at(0).at(1).toStringList(), QStringList({"10.0.0.1", "10.0.0.2"}));
    QCOMPARE(requests.at(1).at(1).toStringList(), QStringList({"10.0.0.1"}));

    // Inspecting an empty clipboard does nothing; its entry is disabled.
    bool filled = false;
    f.view.setClipboardProbe([&filled](int platform) { return filled && platform == 2; });
    requests.clear();
    // With the probe false, inspect emits nothing and its menu entry is disabled.
    f.view.hostsActions(QStringLiteral("hostInspectLinux"));
    QVERIFY(f.view.prepareContextMenu());
    QVERIFY(!f.view.actionOfKey(QStringLiteral("hostInspectLinux"))->isEnabled());
    filled = true;
    f.view.hostsActions(QStringLiteral("hostInspectLinux"));
    QCOMPARE(requests.size(), 1);
    // Argument 2 carries the platforms, here only 2.
    QCOMPARE(requests.at(0).at(2).value<QList<int>>(), QList<int>({2}));
    QVERIFY(f.view.prepareContextMenu());
    QVERIFY(f.view.actionOfKey(QStringLiteral("hostInspectLinux"))->isEnabled());

    // Without the node configuration right the keys do nothing.
    f.session.userRights = Rights::ChangeNodeStatus;
    requests.clear();
    // All five keys are tried with ChangeNodeStatus only, and none may emit.
    for (const char *key : {"hostConfigure", "hostCopyConfiguration", "hostPasteConfiguration",
                            "hostCreateConfigPreset", "hostInspectLinux"})
        f.view.hostsActions(QLatin1String(key));
    QCOMPARE(requests.size(), 0);
}

void tst_nodesview::instanceDetails_data()
{
    QTest::addColumn<int>("cpus");
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("threads");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QByteArray>("ram");
    QTest::addColumn<QStringList>("expected"); // hyperthreading, speed, ram, used, swap, used swap

    // 16 GB is 17179869184 over 1024³, and 37.5% is 6442450944 over 17179869184. With the same 2
    // CPUs and 4 cores, 16 threads reads Yes and 8 reads No.
    QTest::newRow("hyperthreaded") << 2 << 4 << 16 << 3.4 << QByteArray("17179869184 6442450944 8632884183 0")
                                   << QStringList({"Yes", "3.4 Ghz", "16 GB", "37.5%", "8.1 GB", "0.0%"});
    // Equal first two fields give 100.0%. A speed of 2.6666666 prints as 2.66667 Ghz, six
    // significant digits, and a zero swap size prints as 0 GB.
    QTest::newRow("no hyperthreading") << 2 << 4 << 8 << 2.6666666 << QByteArray("1073741824 1073741824 0 0")
                                       << QStringList({"No", "2.66667 Ghz", "1 GB", "100.0%", "0 GB", "0.0%"});
    // With only three memory fields the four memory details all read a bare 0, with no unit.
    QTest::newRow("three memory fields") << 1 << 1 << 1 << 0.0 << QByteArray("1 2 3")
                                         << QStringList({"No", "0 Ghz", "0", "0", "0", "0"});
    // Two spaces leave an empty part, which reads 0 and shifts the rest.
    QTest::newRow("double space") << 1 << 2 << 2 << 1.0 << QByteArray("1073741824  536870912 0")
                                  << QStringList({"No", "1 Ghz", "1 GB", "0.0%", "0.5 GB", "0.0%"});
}

void tst_nodesview::instanceDetails()
{
    QFETCH(int, cpus);
    QFETCH(int, cores);
    QFETCH(int, threads);
    QFETCH(double, speed);
    QFETCH(QByteArray, ram);
    QFETCH(QStringList, expected);

    NodeSpec spec = node(7, "10.0.0.9", NodeStatus::Idle, "render7");
    spec.ram = ram;
    spec.threads = threads;
    // Two drives: 500000000 of 2000000000 is the 25.0% share checked below, and the 0,0 drive is
    // the one with no size.
    spec.drives = {{2000000000ULL, 500000000ULL}, {0, 0}};
    RClientLib::RNode record = nodeRecord(spec);
    record.setPhysicalCpusCount(cpus);
    record.setPhysicalCoresCount(cores);
    record.setPhysicalCoreSpeed(speed);
    record.setProcsAffinityMask(0xF0);

    // InstanceDetails reads the record directly, with no model or view behind it.
    InstanceDetails details(&record);
    QCOMPARE(details.headerTitle(), QStringLiteral("Details of instance render7"));
    QCOMPARE(details.value("instanceName"), QStringLiteral("render7"));
    QCOMPARE(details.value("instanceAffinityMask"), QStringLiteral("0x00"));
    const QStringList shown = {details.value("hasHyperthreading"), details.value("procSpeed"),
                               details.value("physicalRam"), details.value("usedPhysicalRam"),
                               details.value("swapSpace"), details.value("usedSwapSpace")};
    QCOMPARE(shown, expected);
    // The drives table has four columns and one row per reported drive.
    QCOMPARE(details.drives()->columnCount(), 4);
    QCOMPARE(details.drives()->topLevelItemCount(), 2);
    QCOMPARE(details.drives()->topLevelItem(0)->text(2), QStringLiteral("2000 GB"));
    QCOMPARE(details.drives()->topLevelItem(0)->text(3), QStringLiteral("25.0%"));
    // A drive that reports no size has no share.
    QCOMPARE(details.drives()->topLevelItem(1)->text(3), QStringLiteral("0.0%"));
}

void tst_nodesview::detailsOfTheFirstSelectedRow()
{
    ViewFixture f;
    f.view.setViewMode(1);
    f.selectHost(QStringLiteral("10.0.0.2"));
    f.view.hostsActions(QStringLiteral("hostDetails"));
    QCOMPARE(f.prompts.shownDetails, QStringList({QString::fromUtf8(f.model.getInstance(16)->getInstanceName())}));
}

namespace {
// The titles of a menu's entries, separators left out.
QStringList entryTitles(const QMenu *menu)
{
    QStringList titles;
    for (const QAction *entry : menu->actions())
        if (!entry->isSeparator())
            titles << entry->text() + (entry->isEnabled() ? QString() : QStringLiteral(" [off]"));
    return titles;
}

// Searches depth first for a submenu titled exactly title, checking each entry before the submenus
// under it. Returns the first match, or nullptr when none is found.
QMenu *subMenu(const QMenu *menu, const QString &title)
{
    for (const QAction *entry : menu->actions()) {
        if (entry->menu() && entry->text() == title)
            return entry->menu();
        if (entry->menu())
            if (QMenu *found = subMenu(entry->menu(), title))
                return found;
    }
    return nullptr;
}
} // namespace

void tst_nodesview::presetsMenu()
{
    ViewFixture f;
    // Node 20 is set to platform 2, while the other nodes keep platform 1, the only platform with
    // presets here.
    f.model.getInstance(20)->setHostPlatform(2);
    QMap<int, QStringList> presets = {{1, {"night", "render"}}};
    HostViewLinks links;
    links.presetNames = [&presets](int platform) { return presets.value(platform); };
    f.view.setLinks(links);
    QSignalSpy applied(&f.view, &HostView::presetApplyRequested);
    // The submenu is looked up once and reused, because each prepareContextMenu refills its
    // entries.
    QMenu *menu = subMenu(f.view.contextMenu(), QStringLiteral("Apply preset"));
    QVERIFY(menu);

    f.select({12, 20});
    QVERIFY(f.view.prepareContextMenu());
    // Mixed platforms leave a single disabled line. Platform 2 alone, with no presets, leaves
    // another.
    QCOMPARE(entryTitles(menu), QStringList({"Mixed platforms selected [off]"}));
    f.select({20});
    QVERIFY(f.view.prepareContextMenu());
    QCOMPARE(entryTitles(menu), QStringList({"No presets [off]"}));

    // Two Windows instances on two hosts: each host gets the preset once.
    f.select({12, 15, 16});
    QVERIFY(f.view.prepareContextMenu());
    QCOMPARE(entryTitles(menu), QStringList({"night", "render"}));
    // A declined confirmation emits nothing. Once accepted, the signal carries platform 1, the
    // preset name and each host address once.
    f.prompts.answer = false;
    menu->actions().at(1)->trigger();
    QCOMPARE(applied.size(), 0);
    f.prompts.answer = true;
    menu->actions().at(1)->trigger();
    QCOMPARE(applied.size(), 1);
    QCOMPARE(applied.at(0).at(0).toInt(), 1);
    QCOMPARE(applied.at(0).at(1).toString(), QStringLiteral("render"));
    QCOMPARE(applied.at(0).at(2).toStringList(), QStringList({"10.0.0.1", "10.0.0.2"}));
    QCOMPARE(f.prompts.questions.last(),
             QStringLiteral("Are you sure you want to apply to preset to the selected host(s) ?"));

    // Without the configuration right the entries are off and nothing goes.
    f.session.userRights = Rights::ChangeNodeStatus;
    QVERIFY(f.view.prepareContextMenu());
    QCOMPARE(entryTitles(menu), QStringList({"night [off]", "render [off]"}));
    // Calling the preset slot directly also emits nothing without the right.
    f.view.configPresetsWinActions(QStringLiteral("night"));
    QCOMPARE(applied.size(), 1);
}

void tst_nodesview::exclusionMenus()
{
    ViewFixture f;
    // 12,40 on node 12 and 40,7, on node 15 merge to 7, 12, 40 in order. The trailing comma adds
    // no id, and 40 has no name, so it gets no entry.
    f.model.getInstance(12)->setTemplatesExclusion("12,40");
    f.model.getInstance(15)->setTemplatesExclusion("40,7,");
    f.model.getInstance(15)->setJobsExclusion("301");
    HostViewLinks links;
    // An empty name marks a template as unknown.
    links.templateName = [](int id) { return id == 40 ? QString() : QStringLiteral("tpl%1").arg(id); };
    links.jobName = [](int id) { return QStringLiteral("shot%1").arg(id); };
    links.queueViews = []() { return QList<QPair<int, QString>>{{4, "Queue A"}}; };
    f.view.setLinks(links);
    QMenu *templates = subMenu(f.view.contextMenu(), QStringLiteral("Purge templates exclusion list"));
    QMenu *jobs = subMenu(f.view.contextMenu(), QStringLiteral("Purge jobs exclusion list"));
    QMenu *select = subMenu(f.view.contextMenu(), QStringLiteral("Select job in exclusion list"));
    QVERIFY(templates && jobs && select);

    f.select({12, 15});
    QVERIFY(f.view.prepareContextMenu());
    // Ids in order, each once; a template that is not known gets no entry.
    QCOMPARE(entryTitles(templates), QStringList({"All  \tCTRL+.", "tpl7(7)", "tpl12(12)"}));
    QCOMPARE(entryTitles(jobs), QStringList({"All  \tCTRL+-", "shot301(301)"}));
    QCOMPARE(entryTitles(select), QStringList({"Queue A"}));

    // The actions list holds a separator that entryTitles leaves out, so index 3 is tpl12, as the
    // frame naming 12 shows.
    templates->actions().at(3)->trigger();
    jobs->actions().at(0)->trigger();
    // The All entry sends -1 where a single entry sends its id, and both frames list both nodes.
    QCOMPARE(f.session.frames, QList<QByteArray>({"861:12\n12,15,\n", "862:-1\n12,15,\n"}));

    QSignalSpy selections(&f.view, &HostView::queueSelectionRequested);
    // Select job in exclusion list holds one submenu per queue view. Its first entry emits
    // queueSelectionRequested with view 4 and job 301.
    subMenu(select, QStringLiteral("Queue A"))->actions().at(0)->trigger();
    QCOMPARE(selections.size(), 1);
    QCOMPARE(selections.at(0).at(0).toInt(), 4);
    QCOMPARE(selections.at(0).at(1).value<QList<int>>(), QList<int>({301}));

    // Without the exclusions right the entries are off and the keys do nothing.
    f.session.userRights = Rights::ChangeNodeStatus;
    f.session.frames.clear();
    QVERIFY(f.view.prepareContextMenu());
    QCOMPARE(entryTitles(templates),
             QStringList({"All  \tCTRL+. [off]", "tpl7(7) [off]", "tpl12(12) [off]"}));
    // Ctrl+Period is the key of the templates All entry, and without the right its release sends
    // nothing.
    QKeyEvent press(QEvent::KeyRelease, Qt::Key_Period, Qt::ControlModifier);
    QCoreApplication::sendEvent(&f.view, &press);
    QVERIFY(f.session.frames.isEmpty());
}

void tst_nodesview::currentJobIntoQueueView()
{
    ViewFixture f;
    f.model.getInstance(12)->setStatus(NodeStatus::JobInProgress);
    f.model.getInstance(12)->setCurrentJobName("shot_0010");
    f.model.getInstance(15)->setStatus(NodeStatus::JobInProgress);
    f.model.getInstance(15)->setCurrentJobName("shot_0020");
    HostViewLinks links;
    // Drops the first five characters, so shot_0010 gives 10 and shot_0020 gives 20.
    links.jobIdOfName = [](const QByteArray &name) { return name.mid(5).toInt(); };
    links.queueViews = []() { return QList<QPair<int, QString>>{{4, "Queue A"}, {9, "Queue B"}}; };
    f.view.setLinks(links);
    QMenu *menu = subMenu(f.view.contextMenu(), QStringLiteral("Select current job in view"));
    QVERIFY(menu);

    // Paused 20 has no job, so the submenu is disabled.
    f.select({20});
    QVERIFY(f.view.prepareContextMenu());
    QVERIFY(!menu->isEnabled());
    f.select({12, 15});
    QVERIFY(f.view.prepareContextMenu());
    QVERIFY(menu->isEnabled());
    QCOMPARE(entryTitles(menu), QStringList({"Queue A", "Queue B"}));
    QSignalSpy selections(&f.view, &HostView::queueSelectionRequested);
    // Triggering Queue B emits its id 9 with both jobs' ids, expected in the order 20 then 10.
    menu->actions().at(1)->trigger();
    QCOMPARE(selections.size(), 1);
    QCOMPARE(selections.at(0).at(0).toInt(), 9);
    QCOMPARE(selections.at(0).at(1).value<QList<int>>(), QList<int>({20, 10}));
}

void tst_nodesview::holderKeepsHeaders()
{
    // The first holder is scoped so it is gone before a second holder over the same model restores
    // the saved map.
    instancesBaseModel model;
    RecordingSession session;
    QMap<QString, QString> state;
    {
        HostViewHolder holder(&model, &session);
        HostView *view = holder.view();
        // A new view starts with the default columns and sorts ascending on DefaultSortColumn in
        // both proxies and the header.
        QCOMPARE(view->columns().size(), view->defaultColumns().size());
        // A new view: its proxies and header agree on the default order.
        for (const instancesProxyModel *proxy : {view->instancesProxy(), view->hostsProxy()}) {
            QCOMPARE(proxy->sortColumn(), HostView::DefaultSortColumn);
            QCOMPARE(proxy->sortOrder(), Qt::AscendingOrder);
        }
        QCOMPARE(view->header()->sortIndicatorSection(), HostView::DefaultSortColumn);
        QCOMPARE(view->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        // Three columns kept, in a new order.
        HeaderColumnList chosen;
        // Copies of default columns 2, 0 and 7 become the chosen set. The view is given only their
        // XML, so the copies are freed right after.
        for (int i : {2, 0, 7})
            chosen.append(new HeaderColumn(*view->defaultColumns().at(i)));
        view->restoreColumns(HeaderManager::columnsToXml(chosen));
        clearHeaderColumns(chosen);
        QCOMPARE(view->model()->columnCount(), 3);
        // Sorts on the new column 2 descending, which the saved state must keep.
        view->sortByColumn(2, Qt::DescendingOrder);
        holder.saveState(&state);
    }
    HostViewHolder restored(&model, &session);
    restored.restoreState(&state);
    HostView *view = restored.view();
    QStringList keys;
    for (const HeaderColumn *column : view->columns())
        keys << column->content();
    // The columns come back in the chosen order, with the sort on column 2 descending.
    QCOMPARE(keys, QStringList({"_builtin_ipaddress", "_builtin_instancename", "_builtin_cpuusage"}));
    QCOMPARE(view->header()->sortIndicatorSection(), 2);
    QCOMPARE(view->header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // A headers text that does not read gives the default columns.
    state.insert(QStringLiteral("headers"), QStringLiteral("<headers><broken"));
    // With headersStatus removed as well, the fallback leaves the sort indicator at section 1.
    state.remove(QStringLiteral("headersStatus"));
    restored.restoreState(&state);
    QCOMPARE(view->columns().size(), view->defaultColumns().size());
    QCOMPARE(view->header()->sortIndicatorSection(), 1);
}

void tst_nodesview::poolMenus()
{
    ViewFixture f;
    const QString name12 = QString::fromUtf8(f.model.getInstance(12)->getInstanceName());
    HostViewLinks links;
    links.poolNames = []() { return QStringList({"A", "B"}); };
    links.poolHolds = [name12](const QString &pool, const QString &name, const QString &address) {
        return pool == QLatin1String("A") && name == name12 && address == QLatin1String("10.0.0.1");
    };
    f.view.setLinks(links);
    QMenu *add = subMenu(f.view.contextMenu(), QStringLiteral("Add to pool"));
    QMenu *remove = subMenu(f.view.contextMenu(), QStringLiteral("Remove from pool"));
    QVERIFY(add && remove);

    // For one node the menus split by membership. For 12 and 16 together, both menus list every
    // pool.
    f.select({12});
    QVERIFY(f.view.prepareContextMenu());
    QCOMPARE(entryTitles(add), QStringList({"B"}));
    QCOMPARE(entryTitles(remove), QStringList({"A"}));

    f.select({12, 16});
    QVERIFY(f.view.prepareContextMenu());
    QCOMPARE(entryTitles(add), QStringList({"A", "B"}));
    QCOMPARE(entryTitles(remove), QStringList({"A", "B"}));
    // QSignalSpy can store only argument types known to the meta-type system, so the list of pairs
    // is registered before the spy is made.
    qRegisterMetaType<QList<QPair<QString, QString>>>();
    QSignalSpy changes(&f.view, &HostView::poolMembershipRequested);
    add->actions().at(1)->trigger();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toString(), QStringLiteral("B"));
    QVERIFY(changes.at(0).at(1).toBool());
    const auto nodes = changes.at(0).at(2).value<QList<QPair<QString, QString>>>();
    QCOMPARE(nodes.size(), 2);
    QCOMPARE(nodes.at(0).second, QStringLiteral("10.0.0.1"));
    QCOMPARE(nodes.at(1).second, QStringLiteral("10.0.0.2"));
}

// A node's supported templates open in the dialog, titled with its host;
// a node that reports none opens nothing.
void tst_nodesview::supportedTemplates_data()
{
    QTest::addColumn<bool>("hostRow");
    QTest::addColumn<QByteArray>("reported");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QStringList>("shown");
    // The host name in the title is node12-host, with the address in brackets after it.
    const QString title = QStringLiteral("Supported templates on node node12-host(10.0.0.1)");
    QTest::newRow("instance, menu") << false << QByteArray("3,12") << false
                                    << QStringList{"3,12", title};
    QTest::newRow("instance, Ctrl+L") << false << QByteArray("3,12") << true
                                      << QStringList{"3,12", title};
    // A host row stands for its first instance, under the host's own name.
    QTest::newRow("host row") << true << QByteArray("7") << false
                              << QStringList{"7", "Supported templates on node node12-host(10.0.0.1)"};
    // No reported templates: the link is never called, so calls stays empty.
    QTest::newRow("none reported") << false << QByteArray() << false << QStringList();
}

void tst_nodesview::supportedTemplates()
{
    QFETCH(bool, hostRow);
    QFETCH(QByteArray, reported);
    QFETCH(bool, byKey);
    QFETCH(QStringList, shown);

    ViewFixture f;
    f.model.getInstance(12)->setSupportedTemplates(reported);
    QStringList calls;
    HostViewLinks links;
    // Checks that the view is the parent and records uids then title, so shown lists them in
    // pairs.
    links.showSupportedTemplates = [&](QWidget *parent, const QString &uids, const QString &title) {
        QCOMPARE(parent, static_cast<QWidget *>(&f.view));
        calls << uids << title;
    };
    f.view.setLinks(links);
    if (hostRow) {
        f.view.setViewMode(1);
        f.selectHost(QStringLiteral("10.0.0.1"));
    } else {
        f.select({12});
    }
    // A Ctrl+L release reaches the same action as the menu entry.
    if (byKey) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_L, Qt::ControlModifier);
        QApplication::sendEvent(&f.view, &release);
    } else {
        QVERIFY(f.view.prepareContextMenu());
        f.view.actionOfKey(QStringLiteral("hostSupportedTemplates"))->trigger();
    }
    QCOMPARE(calls, shown);
    // Showing templates sends no frame.
    QVERIFY(f.session.frames.isEmpty());

    // The entry asks for one row, of a node that is not offline.
    QVERIFY(f.view.actionOfKey(QStringLiteral("hostSupportedTemplates"))->isEnabled() || byKey);
    // Back in instance mode, two rows or offline 30 leave the entry disabled.
    f.view.setViewMode(0);
    f.select({12, 15});
    f.view.prepareContextMenu();
    QVERIFY(!f.view.actionOfKey(QStringLiteral("hostSupportedTemplates"))->isEnabled());
    f.select({30});
    f.view.prepareContextMenu();
    QVERIFY(!f.view.actionOfKey(QStringLiteral("hostSupportedTemplates"))->isEnabled());
}

int runNodesBarTests(int argc, char **argv);
int runNodeDelegatesTests(int argc, char **argv);
ROVANE_TEST_MAIN_MULTI(runTestClass<tst_nodesview>, runNodesBarTests, runNodeDelegatesTests)
#include "tst_nodesview.moc"
