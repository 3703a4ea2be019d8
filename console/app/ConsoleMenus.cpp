// The console's menus, toolbar and their enabled states; icons and pictures.
#include "Console.h"
#include "link/DispatcherLink.h"
#include "ConsoleReports.h"

#include "ConsoleMenuBar.h"
#include "IconLoader.h"

#include <rclientlib/RFarmConstants.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalMapper>
#include <QToolBar>
#include <QToolButton>

namespace Rights = RClientLib::Rights;

// Uses the console's own choice between built-in resources and files; the static overloads take
// that choice as an argument.
void Console::loadIcon(QIcon &icon, const QString &group, const QString &name, const QSize &size,
                       QIcon::Mode mode, QIcon::State state) const
{
    IconLoader::loadIcon(m_useResources, icon, group, name, size, mode, state);
}

void Console::loadIcon(bool resources, QIcon &icon, const QString &group, const QString &name,
                       const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    IconLoader::loadIcon(resources, icon, group, name, size, mode, state);
}

void Console::loadPixmap(QPixmap &pixmap, const QString &group, const QString &name) const
{
    IconLoader::loadPixmap(m_useResources, pixmap, group, name);
}

void Console::loadPixmap(bool resources, QPixmap &pixmap, const QString &group,
                         const QString &name)
{
    IconLoader::loadPixmap(resources, pixmap, group, name);
}

// Static, so it can run when no console object is reachable: with g_console null it answers true
// and resources are used.
bool Console::resourcesInUse()
{
    return g_console ? g_console->useResources() : true;
}

// The rights come from the dispatcher link; the masks are the Rights constants tested in
// updateActions.
bool Console::hasRight(unsigned long long mask) const
{
    return m_link->hasRight(mask);
}

// Fills icons with one entry per name, keyed by the bare name (e.g. "exit"), loaded from the
// "Actions/" group as "icons/exit" at 48×48. createMenus and the toolbar look icons up by these
// keys, so any entry built before this runs gets a null QIcon from value() and shows no picture.
void Console::loadActionIcons()
{
    static const char *const names[] = {
        "configure",      "refresh_view",     "createview",    "exit",
        "connect",        "disconnect",       "local_prefs",   "export_database",
        "import_database", "config_dispatcher", "users",       "pools",
        "paths",          "mails",            "engine_status", "soft_restart",
        "config_templates", "password",       "register_host", "scanhosts",
        "job",            "instances",        "logs",          "submission",
        "statistics",     "history",          "remote_logs",   "python",
        "help",           "hf",               "check_updates", "about"};
    for (const char *name : names) {
        QIcon icon;
        loadIcon(icon, QStringLiteral("Actions/"), QStringLiteral("icons/") + QLatin1String(name),
                 QSize(48, 48), QIcon::Normal, QIcon::On);
        icons.insert(QLatin1String(name), icon);
    }
}

// Creates an action owned by the console, stores it in actions under key and routes its triggered
// signal through the mapper, so a click ends as the key string in the mapper's signal.
QAction *Console::makeAction(const QString &key, const QString &text, const QString &shortcut,
                             const QString &tip, const QIcon &icon, QSignalMapper *mapper)
{
    auto *a = new QAction(icon, text, this);
    a->setObjectName(key);
    // Callers pass QString() for entries without a shortcut; those get none set.
    if (!shortcut.isEmpty())
        a->setShortcut(QKeySequence(shortcut));
    a->setStatusTip(tip);
    // QOverload picks the argument-less map() slot, which finds the sender's mapping set on the
    // next line.
    connect(a, &QAction::triggered, mapper, QOverload<>::of(&QSignalMapper::map));
    mapper->setMapping(a, key);
    actions.insert(key, a);
    return a;
}

void Console::createMenus()
{
    QMenuBar *bar = menuBar->menuBar();
    menuFile = bar->addMenu(tr("&File"));
    menuManagement = bar->addMenu(tr("&Management"));
    menuActions = bar->addMenu(tr("&Actions"));
    menuView = bar->addMenu(tr("&View"));
    menuScripts = bar->addMenu(tr("&Scripts"));
    menuHelp = bar->addMenu(tr("&Help"));

    // Every entry's key finds its handler in the console's one table.
    auto *menuMapper = new QSignalMapper(this);
    // mappedString carries the key given to setMapping, so runMenuAction receives strings such as
    // "fileExit" and picks the handler by them.
    connect(menuMapper, &QSignalMapper::mappedString, this, &Console::runMenuAction);

    // File
    menuFile->addAction(makeAction(QStringLiteral("fileConnect"), QString(),
                                   QStringLiteral("Ctrl+Shift+C"), QString(), QIcon(), menuMapper));
    // The connect entry is made with no text, tip or icon; this call comes only once that entry
    // exists in actions.
    showConnectAction(false);
    menuFile->addAction(makeAction(QStringLiteral("filePreferences"), tr("&Preferences"),
                                   QStringLiteral("Ctrl+Shift+P"),
                                   tr("Opens the Rovane Console Preferences dialog"),
                                   icons.value(QStringLiteral("local_prefs")), menuMapper));
    menuFile->addAction(
        makeAction(QStringLiteral("fileImport"), tr("&Import"), QStringLiteral("Ctrl+Shift+I"),
                   tr("Imports the Dispatcher service queue from a previous export"),
                   icons.value(QStringLiteral("import_database")), menuMapper));
    menuFile->addAction(
        makeAction(QStringLiteral("fileExport"), tr("&Export"), QStringLiteral("Ctrl+Shift+E"),
                   tr("Exports the Dispatcher service current queue as SQL statements"),
                   icons.value(QStringLiteral("export_database")), menuMapper));
    menuFile->addSeparator();
    menuFile->addAction(makeAction(QStringLiteral("fileExit"), tr("&Quit"),
                                   QStringLiteral("Alt+F4"), tr("Exits from Rovane Console"),
                                   icons.value(QStringLiteral("exit")), menuMapper));

    // Management
    menuConfigure = menuManagement->addMenu(icons.value(QStringLiteral("configure")),
                                            tr("&Configure"));
    // Configure is a submenu of Management; the toolbar reaches the same QMenu through
    // addMenuButton below.
    menuConfigure->addAction(makeAction(
        QStringLiteral("mngConfDispatcher"), tr("Configure &Dispatcher"),
        QStringLiteral("Ctrl+Shift+M"), tr("Opens the Dispatcher service configuration dialog"),
        icons.value(QStringLiteral("config_dispatcher")), menuMapper));
    menuConfigure->addAction(makeAction(
        QStringLiteral("mngConfPaths"), tr("Configure R&epositories"),
        QStringLiteral("Ctrl+Shift+A"), tr("Opens the Dispatcher repositories dialog"),
        icons.value(QStringLiteral("paths")), menuMapper));
    menuConfigure->addAction(makeAction(
        QStringLiteral("mngConfUsers"), tr("Configure &Accounts"), QStringLiteral("Ctrl+Shift+U"),
        tr("Opens the Dispatcher service internal users list"),
        icons.value(QStringLiteral("users")), menuMapper));
    menuConfigure->addAction(makeAction(
        QStringLiteral("mngConfPools"), tr("Configure &Pools"), QStringLiteral("Ctrl+Shift+O"),
        tr("Opens the Dispatcher service pools configuration dialog"),
        icons.value(QStringLiteral("pools")), menuMapper));
    menuConfigure->addAction(makeAction(
        QStringLiteral("mngConfMails"), tr("Configure &Mails"), QStringLiteral("Ctrl+Shift+L"),
        tr("Opens the Dispatcher service mailing lists dialog"),
        icons.value(QStringLiteral("mails")), menuMapper));
    menuConfigure->addAction(makeAction(
        QStringLiteral("mngConfigureTemplates"), tr("Edit &templates"),
        QStringLiteral("Ctrl+Shift+T"), tr("Opens the templates editing dialog"),
        icons.value(QStringLiteral("config_templates")), menuMapper));
    menuManagement->addSeparator();
    menuManagement->addAction(makeAction(
        QStringLiteral("mngChangeEngineStatus"), tr("Change &Engine status"),
        QStringLiteral("Ctrl+Shift+S"),
        tr("Change the running status of the Dispatcher service selection engine"),
        icons.value(QStringLiteral("engine_status")), menuMapper));
    menuManagement->addSeparator();
    menuManagement->addAction(makeAction(
        QStringLiteral("mngSoftRestart"), tr("&Soft-restart Dispatcher"),
        QStringLiteral("Ctrl+Shift+R"), tr("Tells the Dispatcher service to perform a soft restart"),
        icons.value(QStringLiteral("soft_restart")), menuMapper));

    // Actions
    menuActions->addAction(makeAction(
        QStringLiteral("actChangePassword"), tr("&Change password"),
        QStringLiteral("Ctrl+Shift+W"), tr("Let you change the password of the current user"),
        icons.value(QStringLiteral("password")), menuMapper));
    menuActions->addAction(makeAction(
        QStringLiteral("actRegisterHosts"), tr("&Register host(s)"),
        QStringLiteral("Ctrl+Shift+H"),
        tr("Let you register an host or a group of hosts on the Dispatcher"),
        icons.value(QStringLiteral("register_host")), menuMapper));
    menuActions->addAction(makeAction(
        QStringLiteral("actScanHosts"), tr("&Scan for hosts"), QStringLiteral("Ctrl+Shift+N"),
        tr("Let you start the automatic network scan for new hosts on the Dispatcher"),
        icons.value(QStringLiteral("scanhosts")), menuMapper));

    // View
    menuResync = menuView->addMenu(icons.value(QStringLiteral("refresh_view")),
                                   tr("&Resync view"));
    // The resync entries reuse the icons of the views they refresh, e.g. "job" for the jobs views.
    menuResync->addAction(makeAction(
        QStringLiteral("viewResyncJobs"), tr("&Jobs views"), QStringLiteral("Ctrl+Shift+B"),
        tr("Resyncs the jobs views contents"), icons.value(QStringLiteral("job")), menuMapper));
    menuResync->addAction(makeAction(QStringLiteral("viewResyncHosts"), tr("&Instances views"),
                                     QStringLiteral("Ctrl+Shift+D"),
                                     tr("Resyncs the instances views contents"),
                                     icons.value(QStringLiteral("instances")), menuMapper));
    menuResync->addAction(makeAction(
        QStringLiteral("viewResyncLog"), tr("&Logs views"), QStringLiteral("Ctrl+Shift+F"),
        tr("Resyncs the logs views contents"), icons.value(QStringLiteral("logs")), menuMapper));
    menuResync->addAction(makeAction(
        QStringLiteral("viewResyncPools"), tr("&Pools"), QStringLiteral("Ctrl+Shift+G"),
        tr("Resyncs the pools contents"), icons.value(QStringLiteral("pools")), menuMapper));
    menuCreateView = menuView->addMenu(icons.value(QStringLiteral("createview")),
                                       tr("&Create new view"));
    menuCreateView->addAction(makeAction(
        QStringLiteral("viewCreateJobsView"), tr("&Jobs view"), QStringLiteral("Ctrl+Shift+Q"),
        tr("Creates a new view on the jobs queue"), icons.value(QStringLiteral("job")),
        menuMapper));
    menuCreateView->addAction(makeAction(
        QStringLiteral("viewCreateInstancesView"), tr("&Instances view"),
        QStringLiteral("Ctrl+Shift+Y"), tr("Creates a new view on the instances list"),
        icons.value(QStringLiteral("instances")), menuMapper));
    menuCreateView->addAction(makeAction(
        QStringLiteral("viewCreateLogsView"), tr("&Logs view"), QStringLiteral("Ctrl+Shift+V"),
        tr("Creates a new view on the logs list"), icons.value(QStringLiteral("logs")),
        menuMapper));
    menuCreateView->addAction(makeAction(
        QStringLiteral("viewCreateSubmissionView"), tr("&Submission panel"),
        QStringLiteral("Ctrl+Shift+Z"), tr("Creates a new submission panel"),
        icons.value(QStringLiteral("submission")), menuMapper));
    menuView->addSeparator();
    // The shortcuts here use punctuation keys: Ctrl+Shift with comma, period and minus.
    menuView->addAction(makeAction(
        QStringLiteral("viewShowDispatcherLogsView"), tr("Dispatcher remote logs"),
        QStringLiteral("Ctrl+Shift+,"), tr("Shows the Dispatcher logs"),
        icons.value(QStringLiteral("remote_logs")), menuMapper));
    menuView->addAction(makeAction(
        QStringLiteral("viewShowStatisticsView"), tr("Sta&tistics view"),
        QStringLiteral("Ctrl+Shift+."), tr("Shows the Dispatcher statistics view"),
        icons.value(QStringLiteral("statistics")), menuMapper));
    menuView->addAction(makeAction(
        QStringLiteral("viewShowHistoryView"), tr("&History view"), QStringLiteral("Ctrl+Shift+-"),
        tr("Shows the Dispatcher history management view"),
        icons.value(QStringLiteral("history")), menuMapper));
    menuView->addSeparator();
    // No shortcut: the empty QString skips setShortcut in makeAction.
    menuView->addAction(makeAction(QStringLiteral("viewShowPythonConsole"), tr("Scripts editor"),
                                   QString(), tr("Shows the Python scripts editor"),
                                   icons.value(QStringLiteral("python")), menuMapper));

    // Help
    menuHelp->addAction(makeAction(QStringLiteral("helpIndex"), tr("&Help"), QStringLiteral("F1"),
                                   tr("Opens the online Rovane User Guide in the web browser"),
                                   icons.value(QStringLiteral("help")), menuMapper));
    menuHelp->addSeparator();
    menuHelp->addAction(makeAction(QStringLiteral("helpConnectToHF"), tr("&Halvard Forge site"),
                                   QString(), tr("Connects to the Halvard Forge home page"),
                                   icons.value(QStringLiteral("hf")), menuMapper));
    menuHelp->addAction(makeAction(QStringLiteral("helpCheckRelease"),
                                   tr("&Check for a newer release"), QString(),
                                   tr("Checks online for a newer Rovane release"),
                                   icons.value(QStringLiteral("check_updates")), menuMapper));
    menuHelp->addSeparator();
    menuHelp->addAction(makeAction(QStringLiteral("helpAbout"), tr("&About"), QString(),
                                   tr("Opens the About dialog"),
                                   icons.value(QStringLiteral("about")), menuMapper));

    // Workspace menu; its icons are never loaded, so the entries show none.
    workspaceMenu->addAction(makeAction(QStringLiteral("wsDuplicate"), tr("&Duplicate"), QString(),
                                        tr("Duplicates the current workspace"), QIcon(),
                                        menuMapper));
    workspaceMenu->addAction(makeAction(QStringLiteral("wsRename"), tr("&Rename"), QString(),
                                        tr("Renames the current workspace"), QIcon(), menuMapper));
    workspaceMenu->addSeparator();
    workspaceMenu->addAction(makeAction(QStringLiteral("wsRemove"), tr("&Delete"), QString(),
                                        tr("Deletes the current workspace"), QIcon(), menuMapper));
    // Rename and delete start disabled; updateActions touches no ws* key, so their state is left
    // to other code.
    actions.value(QStringLiteral("wsRename"))->setEnabled(false);
    actions.value(QStringLiteral("wsRemove"))->setEnabled(false);

    // Toolbar
    toolBarGeneral = addToolBar(tr("General"));
    // The object name is what QMainWindow::saveState and restoreState use to identify the toolbar.
    toolBarGeneral->setObjectName(QStringLiteral("General"));
    toolBarGeneral->setIconSize(QSize(24, 24));
    // Neither movable nor floatable: the toolbar stays fixed under the menu strip.
    toolBarGeneral->setMovable(false);
    toolBarGeneral->setFloatable(false);
    toolBarGeneral->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // These are the same QAction objects as in the menus, so one setEnabled in updateActions greys
    // the entry in both places.
    toolBarGeneral->addAction(action(QStringLiteral("fileConnect")));
    toolBarGeneral->addAction(action(QStringLiteral("filePreferences")));
    toolBarGeneral->addAction(action(QStringLiteral("fileImport")));
    toolBarGeneral->addAction(action(QStringLiteral("fileExport")));
    // Each submenu gets a tool button that opens it on press (InstantPopup) instead of needing a
    // separate arrow.
    auto addMenuButton = [this](QMenu *menu, const QString &iconName) {
        auto *button = new QToolButton(toolBarGeneral);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setMenu(menu);
        button->setIcon(icons.value(iconName));
        // The tooltip is the title without mnemonic markers, e.g. "&Configure" becomes
        // "Configure"; title() returns a copy, so the menu keeps its "&".
        button->setToolTip(menu->title().remove(QLatin1Char('&')));
        toolBarGeneral->addWidget(button);
    };
    addMenuButton(menuConfigure, QStringLiteral("configure"));
    addMenuButton(menuResync, QStringLiteral("refresh_view"));
    addMenuButton(menuCreateView, QStringLiteral("createview"));
    toolBarGeneral->addAction(action(QStringLiteral("viewShowDispatcherLogsView")));
    toolBarGeneral->addAction(action(QStringLiteral("viewShowStatisticsView")));
    toolBarGeneral->addAction(action(QStringLiteral("viewShowHistoryView")));
    toolBarGeneral->addAction(action(QStringLiteral("helpIndex")));
}

// Null for any key makeAction never registered.
QAction *Console::action(const QString &key) const
{
    return actions.value(key, nullptr);
}

// Listed in the menu bar's left-to-right order.
QList<QMenu *> Console::topMenus() const
{
    return {menuFile, menuManagement, menuActions, menuView, menuScripts, menuHelp};
}

// An empty table means createMenus has not run, so the submenu pointers used at the end are not
// set yet; returning keeps them untouched.
void Console::updateActions()
{
    if (actions.isEmpty())
        return;
    // Read once for every entry. Each right-gated entry needs both the connection and its right:
    // register and scan hosts use ConfigureDispatcher, change password also needs the link not to
    // report the change as locked, and statistics need a reports object with samples.
    const bool on = isOnline();
    // Looks the key up first, so a key with no action is skipped instead of dereferencing null.
    auto set = [this](const char *key, bool enabled) {
        if (QAction *a = actions.value(QLatin1String(key)))
            a->setEnabled(enabled);
    };
    // Always-on entries: help, exit, connect and preferences work while offline.
    for (const char *key : {"helpIndex", "helpConnectToHF", "helpCheckRelease", "helpAbout",
                            "fileExit", "fileConnect", "filePreferences"})
        set(key, true);
    set("fileExport", on && hasRight(Rights::ExportQueue));
    set("fileImport", on && hasRight(Rights::ImportQueue));
    set("mngConfDispatcher", on && hasRight(Rights::ConfigureDispatcher));
    set("mngConfUsers", on && hasRight(Rights::ConfigureAccounts));
    set("mngConfPools", on && hasRight(Rights::ConfigurePools));
    set("mngConfPaths", on && hasRight(Rights::ConfigureRepositories));
    set("mngConfMails", on && hasRight(Rights::ConfigureMails));
    set("mngConfigureTemplates", on && hasRight(Rights::ConfigureTemplates));
    set("mngChangeEngineStatus", on && hasRight(Rights::ChangeDispatcherStatus));
    set("mngSoftRestart", on && hasRight(Rights::SoftRestartDispatcher));
    set("actChangePassword", on && hasRight(Rights::ChangeOwnPassword) && !m_link->passwordChangeLocked());
    set("actRegisterHosts", on && hasRight(Rights::ConfigureDispatcher));
    set("actScanHosts", on && hasRight(Rights::ConfigureDispatcher));
    // Resync, create-view and most show-view entries depend only on being online, with no right
    // checked.
    for (const char *key :
         {"viewResyncJobs", "viewResyncHosts", "viewResyncLog", "viewResyncPools",
          "viewCreateJobsView", "viewCreateInstancesView", "viewCreateLogsView",
          "viewCreateSubmissionView", "viewShowDispatcherLogsView", "viewShowHistoryView"})
        set(key, on);
    set("viewShowStatisticsView", on && m_reports && m_reports->hasSamples());
    set("viewShowPythonConsole", on && hasRight(Rights::SubmitPythonScripts));
    // Offline, the submenus are disabled as a whole on top of their entries; the Scripts menu has
    // no entries set here, only this switch.
    menuResync->setEnabled(on);
    menuCreateView->setEnabled(on);
    menuConfigure->setEnabled(on);
    menuScripts->setEnabled(on);
}
