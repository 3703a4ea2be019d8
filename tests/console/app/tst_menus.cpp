/*
 * Checks the main window's fixed layout and behaviour: title, menu tree and toolbar, each action's
 * text, shortcut and tip, which actions are enabled for a given link state and rights mask, icon
 * path rules, net-filter signals, the user data folder, the close question, and the wait dialog's
 * life cycle and parenting. Most tests build a fresh Console, call initialize, and then look
 * actions up by object name. entryKeys flattens a menu into strings, so a whole menu is checked in
 * one comparison. The wait tests drive the dialog through the console's show, progress, move and
 * close calls, and rely on the event loop, through QTRY macros and timers, for the paced updates.
 */
#include "tst_console.h"
#include <RovaneRelease.h>

#include "Console.h"
#include <link/DispatcherLink.h>
#include "ConsoleMenuBar.h"
#include "ConsoleReports.h"
#include "ConsoleStartup.h"
#include "DenyViewWidget.h"
#include "IconLoader.h"
#include "WaitDialog.h"
#include "WaitProgress.h"

#include <reports/LiveStatistics.h>

#include <rclientlib/RFarmConstants.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

namespace Rights = RClientLib::Rights;

namespace {
// Gives one string per entry: "-" for a separator, the submenu's title in brackets for a submenu,
// mnemonic ampersand included (e.g. "[&Configure]"), and the object name for any other action.
QStringList entryKeys(const QMenu *menu)
{
    QStringList keys;
    for (QAction *a : menu->actions()) {
        // Separators are tested first, so a separator never reaches the submenu or object-name
        // branches.
        if (a->isSeparator())
            keys << QStringLiteral("-");
        else if (a->menu())
            keys << QStringLiteral("[") + a->text() + QStringLiteral("]");
        else
            keys << a->objectName();
    }
    return keys;
}
} // namespace

void tst_Console::mainWindowTitleAndMenus()
{
    Console console;
    // Only the start-up preparation runs here, not initialize, before the title and menus are
    // read.
    ConsoleStartup::prepareMainWindow(console);
    // ROVANE_RELEASE is joined to the literal by adjacent-literal concatenation, so it must expand
    // to a string literal.
    QCOMPARE(console.windowTitle(), QStringLiteral("Rovane Console " ROVANE_RELEASE));
    QVERIFY(ConsoleStartup::loadFonts(false).isEmpty());

    QStringList titles;
    for (QMenu *menu : console.topMenus())
        titles << menu->title();
    QCOMPARE(titles, QStringList({"&File", "&Management", "&Actions", "&View", "&Scripts", "&Help"}));
    // The six top menus follow the order above; menus[4] (Scripts) is checked through scriptsMenu
    // further down instead.
    const QList<QMenu *> menus = console.topMenus();
    QCOMPARE(entryKeys(menus[0]), QStringList({"fileConnect", "filePreferences", "fileImport",
                                                "fileExport", "-", "fileExit"}));
    // Submenus appear here only by title; their own entries are checked next through their
    // accessors.
    QCOMPARE(entryKeys(menus[1]),
             QStringList({"[&Configure]", "-", "mngChangeEngineStatus", "-", "mngSoftRestart"}));
    QCOMPARE(entryKeys(console.configureMenu()),
             QStringList({"mngConfDispatcher", "mngConfPaths", "mngConfUsers", "mngConfPools",
                          "mngConfMails", "mngConfigureTemplates"}));
    QCOMPARE(entryKeys(menus[2]),
             QStringList({"actChangePassword", "actRegisterHosts", "actScanHosts"}));
    QCOMPARE(entryKeys(menus[3]),
             QStringList({"[&Resync view]", "[&Create new view]", "-",
                          "viewShowDispatcherLogsView", "viewShowStatisticsView",
                          "viewShowHistoryView", "-", "viewShowPythonConsole"}));
    QCOMPARE(entryKeys(console.resyncMenu()),
             QStringList({"viewResyncJobs", "viewResyncHosts", "viewResyncLog", "viewResyncPools"}));
    QCOMPARE(entryKeys(console.createViewMenu()),
             QStringList({"viewCreateJobsView", "viewCreateInstancesView", "viewCreateLogsView",
                          "viewCreateSubmissionView"}));
    // The Scripts menu holds no actions at this point.
    QVERIFY(console.scriptsMenu()->actions().isEmpty());
    QCOMPARE(entryKeys(menus[5]), QStringList({"helpIndex", "-", "helpConnectToHF",
                                                "helpCheckRelease", "-", "helpAbout"}));
    // The workspace menu and its button belong to the console's menu bar, not to the top menus.
    QCOMPARE(entryKeys(console.consoleMenuBar()->workspaceMenu()),
             QStringList({"wsDuplicate", "wsRename", "-", "wsRemove"}));
    QCOMPARE(console.consoleMenuBar()->workspaceButton()->objectName(),
             QStringLiteral("workspaceActionButton"));

    // For the toolbar, only the title, icon size, fixed position, the count of eleven actions and
    // the two end actions are checked.
    QToolBar *bar = console.generalToolBar();
    QCOMPARE(bar->windowTitle(), QStringLiteral("General"));
    QCOMPARE(bar->iconSize(), QSize(24, 24));
    QVERIFY(!bar->isMovable());
    QCOMPARE(bar->actions().size(), 11);
    QCOMPARE(bar->actions().first()->objectName(), QStringLiteral("fileConnect"));
    QCOMPARE(bar->actions().last()->objectName(), QStringLiteral("helpIndex"));
}

// Each row names an action by object name and gives its expected text, shortcut in portable text
// form, and status tip; an empty shortcut string gives an empty QKeySequence, meaning no shortcut.
void tst_Console::menuEntries_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QString>("tip");
    QTest::newRow("connect") << "fileConnect" << "&Connect" << "Ctrl+Shift+C"
                             << "Connects to a running instance of the Dispatcher service";
    QTest::newRow("quit") << "fileExit" << "&Quit" << "Alt+F4" << "Exits from Rovane Console";
    QTest::newRow("repositories") << "mngConfPaths" << "Configure R&epositories" << "Ctrl+Shift+A"
                                  << "Opens the Dispatcher repositories dialog";
    QTest::newRow("soft restart") << "mngSoftRestart" << "&Soft-restart Dispatcher"
                                  << "Ctrl+Shift+R"
                                  << "Tells the Dispatcher service to perform a soft restart";
    QTest::newRow("scan") << "actScanHosts" << "&Scan for hosts" << "Ctrl+Shift+N"
                          << "Let you start the automatic network scan for new hosts on the "
                             "Dispatcher";
    // "Ctrl+Shift+." parses with the period key as the final key.
    QTest::newRow("statistics") << "viewShowStatisticsView" << "Sta&tistics view"
                                << "Ctrl+Shift+." << "Shows the Dispatcher statistics view";
    QTest::newRow("scripts editor") << "viewShowPythonConsole" << "Scripts editor" << ""
                                    << "Shows the Python scripts editor";
    QTest::newRow("help") << "helpIndex" << "&Help" << "F1"
                          << "Opens the online Rovane User Guide in the web browser";
    QTest::newRow("duplicate") << "wsDuplicate" << "&Duplicate" << ""
                               << "Duplicates the current workspace";
}

void tst_Console::menuEntries()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, shortcut);
    QFETCH(QString, tip);
    Console console;
    // action() is used only after initialize; if a key is unknown it yields null, and the QVERIFY
    // below fails the row instead of dereferencing it.
    console.initialize();
    QAction *a = console.action(key);
    QVERIFY(a);
    QCOMPARE(a->text(), text);
    // Compared as key sequences, not as strings, so the parsed keys must match.
    QCOMPARE(a->shortcut(), QKeySequence(shortcut));
    QCOMPARE(a->statusTip(), tip);
}

// Each row sets the link state (connected, rights mask, password locked), the number of statistics
// samples, and the actions that must be enabled; every other action in the test's key list must be
// disabled.
void tst_Console::actionsFollowRights_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<qulonglong>("rights");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("samples");
    QTest::addColumn<QStringList>("enabled");

    // Enabled in every row, connected or not, whatever the rights.
    const QStringList always = {"helpIndex", "helpConnectToHF", "helpCheckRelease", "helpAbout",
                                "fileExit", "fileConnect", "filePreferences", "wsDuplicate"};
    // Enabled in every connected row, even with no rights at all, as the last row shows.
    const QStringList views = {"viewResyncJobs", "viewResyncHosts", "viewResyncLog",
                               "viewResyncPools", "viewCreateJobsView", "viewCreateInstancesView",
                               "viewCreateLogsView", "viewCreateSubmissionView",
                               "viewShowDispatcherLogsView", "viewShowHistoryView"};
    // Everything AllRights enables apart from actChangePassword and viewShowStatisticsView, which
    // also depend on the password lock and on the sample count.
    QStringList all = always + views;
    all << "fileExport" << "fileImport" << "mngConfDispatcher" << "mngConfUsers" << "mngConfPools"
        << "mngConfPaths" << "mngConfMails" << "mngConfigureTemplates" << "mngChangeEngineStatus"
        << "mngSoftRestart" << "actRegisterHosts" << "actScanHosts" << "viewShowPythonConsole";

    // Disconnected, neither all rights nor a sample enable more than the always list.
    QTest::newRow("disconnected, all rights") << false << qulonglong(Rights::AllRights) << false << 1
                                              << always;
    QTest::newRow("all rights") << true << qulonglong(Rights::AllRights) << false << 0
                                << (QStringList(all) << "actChangePassword");
    // One sample is enough to add the statistics view; with zero samples (the row above) it stays
    // off.
    QTest::newRow("all rights, samples") << true << qulonglong(Rights::AllRights) << false << 1
                                         << (QStringList(all) << "actChangePassword"
                                                              << "viewShowStatisticsView");
    // A locked password takes away only actChangePassword.
    QTest::newRow("all rights, password locked") << true << qulonglong(Rights::AllRights) << true << 0
                                                 << all;
    // ChangeNodeConfiguration alone adds just the engine status entry to the base set.
    QTest::newRow("engine status bit") << true << qulonglong(Rights::ChangeNodeConfiguration) << false << 0
                                       << (QStringList(always + views) << "mngChangeEngineStatus");
    // ConfigureDispatcher adds its dialog, the engine status entry, and both host entries.
    QTest::newRow("configure dispatcher") << true << qulonglong(Rights::ConfigureDispatcher) << false << 0
                                          << (QStringList(always + views)
                                              << "mngConfDispatcher" << "mngChangeEngineStatus"
                                              << "actRegisterHosts" << "actScanHosts");
    // Several bits at once each enable their own entry: accounts, templates and the scripts
    // console.
    QTest::newRow("high bits") << true << qulonglong(Rights::ConfigureAccounts | Rights::ConfigureTemplates
                                                      | Rights::SubmitPythonScripts) << false << 0
                               << (QStringList(always + views) << "mngConfUsers"
                                                               << "mngConfigureTemplates"
                                                               << "viewShowPythonConsole");
    QTest::newRow("no rights") << true << qulonglong(0) << false << 0 << (always + views);
}

void tst_Console::actionsFollowRights()
{
    QFETCH(bool, connected);
    QFETCH(qulonglong, rights);
    QFETCH(bool, locked);
    QFETCH(int, samples);
    QFETCH(QStringList, enabled);

    Console console;
    console.initialize();
    // The state is set on the link directly, and the samples are added next, both before
    // updateActions so that the enabled flags are computed from both.
    console.link()->assumeState(connected, rights, locked);
    for (int i = 0; i < samples; ++i)
        console.reports()->live()->samples()->append(nullptr); // only the count matters here
    console.updateActions();

    // Every action key the menus hold except wsRename and wsRemove, each checked in every row.
    const QStringList keys = {
        "fileConnect", "filePreferences", "fileImport", "fileExport", "fileExit",
        "mngConfDispatcher", "mngConfUsers", "mngConfPools", "mngConfPaths", "mngConfMails",
        "mngConfigureTemplates", "mngChangeEngineStatus", "mngSoftRestart", "actChangePassword",
        "actRegisterHosts", "actScanHosts", "viewResyncJobs", "viewResyncHosts", "viewResyncLog",
        "viewResyncPools", "viewCreateJobsView", "viewCreateInstancesView", "viewCreateLogsView",
        "viewCreateSubmissionView", "viewShowDispatcherLogsView", "viewShowStatisticsView",
        "viewShowHistoryView", "viewShowPythonConsole", "helpIndex", "helpConnectToHF",
        "helpCheckRelease", "helpAbout", "wsDuplicate"};
    for (const QString &key : keys) {
        QAction *a = console.action(key);
        QVERIFY2(a, qPrintable(key));
        // Checked both ways, so an extra enabled action fails as well as a missing one; the
        // message names the key.
        QVERIFY2(a->isEnabled() == enabled.contains(key), qPrintable(key));
    }
    // Both submenus follow the connection alone: in the connected no-rights row they are still
    // enabled.
    QCOMPARE(console.scriptsMenu()->isEnabled(), connected);
    QCOMPARE(console.configureMenu()->isEnabled(), connected);
    // Expected true when the mask shares a bit with ConfigureDispatcher or with AllRights.
    QCOMPARE(console.hasRight(Rights::ConfigureDispatcher),
             (rights & Rights::ConfigureDispatcher) || (rights & Rights::AllRights));
}

void tst_Console::iconPathRule()
{
    // With true, the path is a resource path ":/" + group + "Resources/" + name; with false, it is
    // the Resources folder beside the executable, and the group is not used.
    QCOMPARE(IconLoader::path(true, QStringLiteral("Actions/"), QStringLiteral("icons/exit")),
             QStringLiteral(":/Actions/Resources/icons/exit"));
    QCOMPARE(IconLoader::path(false, QStringLiteral("Jobs/"), QStringLiteral("jobs/paused")),
             QCoreApplication::applicationDirPath() + QStringLiteral("/Resources/jobs/paused"));

    // An invalid size (-1, -1) lists all six files from _16.png to _256.png, each paired with its
    // square size; a given size (48x48 below) lists one file.
    const auto files = IconLoader::iconFiles(QStringLiteral("instances/hostup"), QSize(-1, -1));
    QCOMPARE(files.size(), 6);
    QCOMPARE(files.first().first, QStringLiteral("instances/hostup_16.png"));
    QCOMPARE(files.first().second, QSize(16, 16));
    QCOMPARE(files.last().first, QStringLiteral("instances/hostup_256.png"));
    QCOMPARE(files.last().second, QSize(256, 256));
    QCOMPARE(IconLoader::iconFiles(QStringLiteral("icons/exit"), QSize(48, 48)).size(), 1);

    // A 4x4 pixmap comes back null after a name that cannot be found, so a failed load does not
    // keep the old picture.
    QPixmap missing(4, 4);
    IconLoader::loadPixmap(true, missing, QStringLiteral("Misc/"), QStringLiteral("none.png"));
    QVERIFY(missing.isNull());
}

void tst_Console::netFilterSignals()
{
    Console console;
    QStringList order;
    // Each lambda appends to order by reference and uses this as context, so the connection ends
    // with the test object.
    connect(&console, &Console::LogsNetFilterChanged, this,
            [&](bool on) { order << QStringLiteral("logs %1").arg(on); });
    connect(&console, &Console::JobsNetFilterChanged, this,
            [&](bool on) { order << QStringLiteral("jobs %1").arg(on); });
    connect(&console, &Console::HostsNetFilterChanged, this,
            [&](bool on) { order << QStringLiteral("hosts %1").arg(on); });
    console.setNetFilter(5);
    QCOMPARE(console.netFilter(), 5);
    // One call to setNetFilter(5) emits each of the three signals once, in the order logs, jobs,
    // hosts, including the one that carries false.
    QCOMPARE(order, QStringList({"logs 1", "jobs 1", "hosts 0"}));
}

void tst_Console::userDataFolderRecreated()
{
    const QString folder = Console::userDataFolder();
    // cleanPath removes a doubled slash if XDG_DATA_HOME ends with one.
    QCOMPARE(folder, QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME") + "/.Rovane8"));
    QVERIFY(QDir(folder).removeRecursively());
    // A later call, after the folder was removed, returns the same path and brings back the folder
    // with its templates and skins subfolders.
    QCOMPARE(Console::userDataFolder(), folder);
    QVERIFY(QDir(folder + QStringLiteral("/templates")).exists());
    QVERIFY(QDir(folder + QStringLiteral("/skins")).exists());
}

void tst_Console::closeAsksAndSaves()
{
    ScriptedUser user;
    user.install();
    Console console;
    console.initialize();
    int endedWith = -1;
    // The ender records the code the console ends with, so the test can tell whether a close
    // actually ended it and with which code.
    console.setProcessEnder([&](int code) { endedWith = code; });
    console.resize(640, 480);
    // An accepted CPU alarm is present before closing; Alarms.xml is then expected only after the
    // accepted close.
    console.acceptedAlarms().cpu.insert(5);

    // Only the first answer is queued; the second close gets the default Yes from the empty queue.
    user.answers << QMessageBox::No;
    QCloseEvent declined;
    QCoreApplication::sendEvent(&console, &declined);
    // A refused close leaves the event ignored, no exit code and no alarms file.
    QVERIFY(!declined.isAccepted());
    QCOMPARE(endedWith, -1);
    QVERIFY(!QFile::exists(Console::userDataFile(QStringLiteral("Alarms.xml"))));
    QCOMPARE(user.texts(), QStringList({"Are you sure you really want to exit?"}));

    QCloseEvent accepted;
    QCoreApplication::sendEvent(&console, &accepted);
    QVERIFY(accepted.isAccepted());
    QCOMPARE(endedWith, 0);
    QVERIFY(QFile::exists(Console::userDataFile(QStringLiteral("Alarms.xml"))));
    // Never connected: the workspaces file is left alone.
    QVERIFY(!QFile::exists(Console::userDataFile(QStringLiteral("Workspaces.xml"))));
    // The window size in effect at close is stored in QSettings under window/mainwnd_size.
    QCOMPARE(QSettings().value(QStringLiteral("window/mainwnd_size")).toSize(), QSize(640, 480));
}

void tst_Console::waitDialogOperations()
{
    Console console;
    console.initialize();
    // With no dialog yet, progress reads 0.
    QCOMPARE(console.waitProgress(), 0);
    // Range and value create the dialog without showing it.
    console.setWaitRange(0, 10);
    console.setWaitProgress(4);
    QVERIFY(console.currentWaitDialog());
    QVERIFY(!console.currentWaitDialog()->isVisible());
    QCOMPARE(console.waitProgress(), 4);

    // The second argument sets the progress bar's visibility: true shows it here, and false hides
    // it again on the same dialog below.
    console.showWaitDialog(QStringLiteral("Updating jobs queue..."), true);
    WaitDialog *dialog = console.currentWaitDialog();
    QCOMPARE(dialog->text(), QStringLiteral("Updating jobs queue..."));
    QVERIFY(dialog->isProgressVisible());
    console.setWaitText(QStringLiteral("Sorting logs..."));
    QCOMPARE(dialog->text(), QStringLiteral("Sorting logs..."));
    // One dialog at a time.
    console.showWaitDialog(QStringLiteral("again"), false);
    QCOMPARE(console.currentWaitDialog(), dialog);
    QVERIFY(!dialog->isProgressVisible());

    // The QPointer turns null when the dialog is deleted, which shows that closeWaitDialog
    // destroys it rather than hiding it.
    QPointer<WaitDialog> watched(dialog);
    console.closeWaitDialog();
    QVERIFY(!console.currentWaitDialog());
    QVERIFY(watched.isNull());
    // A second close with no dialog up must pass without error.
    console.closeWaitDialog();
}

// A download sets the progress for each item: the bar shows the first value
// at once and then the latest one at its pace, never each, while the console
// already tells the latest; a wait closed meanwhile takes its value along.
void tst_Console::waitProgressPacesCounts()
{
    Console console;
    console.initialize();
    console.setWaitRange(0, 1000);
    // All 1000 updates run in a tight loop without returning to the event loop.
    for (int i = 1; i <= 1000; ++i)
        console.setWaitProgress(i);
    WaitDialog *dialog = console.currentWaitDialog();
    // At once the bar shows only the first value, 1, while the console already reports 1000; QTRY
    // keeps the event loop running until the paced update brings the bar to 1000.
    QCOMPARE(dialog->value(), 1);
    QCOMPARE(console.waitProgress(), 1000);
    QTRY_COMPARE(dialog->value(), 1000);

    // 600 is set and the wait closed before any paced update can apply it.
    console.setWaitProgress(600);
    QCOMPARE(console.waitProgress(), 600);
    console.closeWaitDialog();
    console.setWaitRange(0, 1000);
    dialog = console.currentWaitDialog();
    // The new dialog's value and the console's report agree, and after two pace intervals it is
    // still unchanged, so the 600 left with the closed dialog never reaches this one.
    const int fresh = dialog->value();
    QCOMPARE(console.waitProgress(), fresh);
    // Started after the pace's timer, this one fires after it.
    bool paceOver = false;
    // The timer uses the dialog as context, so it is dropped if the dialog goes first.
    QTimer::singleShot(2 * WaitProgress::IntervalMs, dialog, [&paceOver]() { paceOver = true; });
    QTRY_VERIFY(paceOver);
    QCOMPARE(dialog->value(), fresh);
}

// The wait opens over the window the user is in, so that the keyboard goes
// back there when it closes; a window that goes while its wait is up takes
// the wait along, and the next wait opens over what is left.
void tst_Console::waitOpensOverTheUsersWindow()
{
    Console console;
    console.initialize();
    console.show();
    // The console must be exposed before the window activation below is checked.
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    auto *other = new QDialog(&console);
    other->show();
    QApplication::setActiveWindow(other);
    QCOMPARE(QApplication::activeWindow(), other);

    console.showWaitDialog(QStringLiteral("Updating jobs queue..."), true);
    // With no window named, the wait is parented to the active window.
    QCOMPARE(console.currentWaitDialog()->parentWidget(), other);
    // Named, the window asked for wins; a hidden one does not.
    console.closeWaitDialog();
    console.showWaitDialog(QStringLiteral("again"), false, &console);
    QCOMPARE(console.currentWaitDialog()->parentWidget(), &console);
    console.closeWaitDialog();
    // This dialog is never shown, so naming it falls back to the active window.
    auto *hidden = new QDialog(&console);
    QApplication::setActiveWindow(other);
    console.showWaitDialog(QStringLiteral("again"), false, hidden);
    QCOMPARE(console.currentWaitDialog()->parentWidget(), other);

    // A window shown while the wait is up takes it over.
    auto *later = new QDialog(&console);
    later->show();
    // moveWaitOver reparents the open wait; it stays visible and modal over its new parent.
    console.moveWaitOver(later);
    QCOMPARE(console.currentWaitDialog()->parentWidget(), later);
    QVERIFY(console.currentWaitDialog()->isVisible());
    QVERIFY(console.currentWaitDialog()->isModal());

    // Deleting the parent takes the wait with it as a Qt child, and the console then reports no
    // dialog.
    delete later;
    QVERIFY(!console.currentWaitDialog());
    // Progress set while no wait is up, followed by a close, leaves no dialog.
    console.setWaitProgress(3);
    console.closeWaitDialog();
    QVERIFY(!console.currentWaitDialog());
    // A wait that follows another before the keyboard is back anywhere.
    console.showWaitDialog(QStringLiteral("again"), false, other);
    console.closeWaitDialog();
    // With no active window, the next wait opens over the window the last wait was shown over.
    QApplication::setActiveWindow(nullptr);
    console.showWaitDialog(QStringLiteral("again"), false);
    QCOMPARE(console.currentWaitDialog()->parentWidget(), other);
    console.closeWaitDialog();
    QApplication::setActiveWindow(nullptr);
    delete other;
    delete hidden;
    // With that window deleted and none active, the console itself becomes the parent.
    console.showWaitDialog(QStringLiteral("again"), false);
    QCOMPARE(console.currentWaitDialog()->parentWidget(), &console);
    console.closeWaitDialog();
}

// The lock picture sits in the middle of a larger widget and from the
// top-left corner of a smaller one.
void tst_Console::denyViewWidgetPlacesPicture()
{
    QPixmap lock;
    // Console::loadPixmap is called here, where iconPathRule calls IconLoader::loadPixmap.
    Console::loadPixmap(true, lock, QStringLiteral("Wins/"), QStringLiteral("lock.png"));
    QVERIFY(!lock.isNull());
    const QImage picture = lock.toImage().convertToFormat(QImage::Format_ARGB32);
    QPoint opaque(-1, -1);
    // Scans row by row for the first fully opaque pixel, whose colour stays the same when drawn
    // over a transparent image.
    for (int y = 0; y < picture.height() && opaque.x() < 0; ++y)
        for (int x = 0; x < picture.width() && opaque.x() < 0; ++x)
            if (qAlpha(picture.pixel(x, y)) == 255)
                opaque = QPoint(x, y);
    QVERIFY(opaque.x() >= 0);

    DenyViewWidget deny;
    // The widget's minimum size starts as the picture size; render lowers it to 1x1, so resize can
    // go below the picture.
    QCOMPARE(deny.minimumSize(), lock.size());
    auto render = [&](const QSize &size) {
        deny.setMinimumSize(1, 1);
        deny.resize(size);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        deny.render(&image);
        return image;
    };
    const QImage large = render(lock.size() + QSize(40, 20));
    // With 40x20 extra, the picture is offset by (20, 10), half the extra on each axis, so it is
    // centred.
    QCOMPARE(large.pixel(opaque + QPoint(20, 10)), picture.pixel(opaque));
    const QSize smaller = lock.size() - QSize(2, 2);
    // Two pixels smaller on each side, the picture starts at (0, 0); the check runs only if the
    // opaque pixel still falls inside.
    if (opaque.x() < smaller.width() && opaque.y() < smaller.height()) {
        const QImage small = render(smaller);
        QCOMPARE(small.pixel(opaque), picture.pixel(opaque));
    }
}
