#pragma once

#include "AlarmState.h"
#include "AlarmsFile.h"
#include "link/LinkAsker.h"

#include <core/ConsolePreferences.h>
#include <core/EditorSendGate.h>
#include <core/JobsFeed.h>
#include <core/ViewHost.h>
#include <CodeEditorSettings.h>
#include <QueueServices.h>
#include <jobs/JobWindows.h>

#include <QByteArray>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QPixmap>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

class ConsoleMenuBar;
class ConsoleReports;
struct QueueContext;
class ConsoleSession;
class ConsoleTemplates;
class TemplateTestPanel;
class DispatcherSession;
class QAction;
class QDockWidget;
class QMenu;
class QSignalMapper;
class QSortFilterProxyModel;
class QSound;
class QTimer;
class QToolBar;
class SecretStore;

namespace RService {
class ServiceQueryPool;
struct WindowsLogin;
}

// Types of the console's other subsystems; the hub only holds pointers.
class Background;
class ConnectDialog;
class DispatcherLink;
class QSkinnedDockWidget;
class WaitDialog;
class WaitProgress;
class Workspace;
class WorkspaceItem;
class dispatcherActivityWidget;
class host;
class instancesBaseModel;
class job;
class jobPreset;
class jobsBaseModel;
class logsBaseModel;
class ConsoleContext;
class UpdateChecker;
class UsageDatagramListener;
class logsInspector;
class netActivityWidget;
class poolsModel;
class pythonConsole;
class scriptItem;
class skin;
class templatesModel;

// The main window and hub of the console. There is one. The views it makes
// are handed what they use (its dispatcherSession(), its preferences, the
// models, itself as ViewHost and JobsFeed); the rest of the program still
// reaches it through g_console.
class Console : public QMainWindow, public ViewHost, public JobsFeed, private LinkAsker
{
    Q_OBJECT
public:
    explicit Console(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Console() override;

    // The set-up, run once after the settings identity and style are in place.
    void initialize();

    // The per-user folder, created with its "templates" and "skins"
    // subfolders on every call; no trailing separator.
    static QString userDataFolder();
    // The file of that name in the per-user folder.
    static QString userDataFile(const QString &name);
    bool skinnedWindows() const { return m_skinned; }

    // Data-flow filter (1 jobs, 2 hosts, 4 logs); sends nothing.
    void setNetFilter(int bits);
    bool isOnline() const;

    // Preferences and window state.
    void loadPreferences();
    void savePreferences();
    // Once the window shows: where the SSH password is kept, when an older
    // console's settings file still holds it; told once.
    void tellWhereSshPasswordIsKept();
    void restoreWindowState();
    void saveWindowState();
    void showStatisticsView(bool show);

    // Alarms and their file.
    void raiseCpuAlarm(int id);
    void raiseRamAlarm(int id);
    void raiseDiskAlarm(int id);
    void clearCpuAlarm(int id);
    void clearRamAlarm(int id);
    void clearDiskAlarm(int id);
    void loadAlarms();
    // False when the file could not be written; the user has been told.
    bool saveAlarms();
    // Deletes the three sound players and makes new ones from the preferences.
    void recreateAlarmSounds();

    // Icons and pictures, and the rights test.
    void loadIcon(QIcon &icon, const QString &group, const QString &name,
                  const QSize &size = QSize(-1, -1), QIcon::Mode mode = QIcon::Normal,
                  QIcon::State state = QIcon::On) const;
    static void loadIcon(bool useResources, QIcon &icon, const QString &group,
                         const QString &name, const QSize &size = QSize(-1, -1),
                         QIcon::Mode mode = QIcon::Normal, QIcon::State state = QIcon::On);
    void loadPixmap(QPixmap &pixmap, const QString &group, const QString &name) const;
    static void loadPixmap(bool useResources, QPixmap &pixmap, const QString &group,
                           const QString &name);
    // The resources flag of the running console (true without one).
    static bool resourcesInUse();
    bool hasRight(unsigned long long mask) const;
    // The rights the dispatcher granted on the current link.
    unsigned long long userRights() const;

    void loadActionIcons();
    void createMenus();
    void updateActions();
    // The action of a key ("fileConnect", "wsRename", ...), or null.
    QAction *action(const QString &key) const;
    QList<QMenu *> topMenus() const;
    QMenu *scriptsMenu() const { return menuScripts; }
    QMenu *configureMenu() const { return menuConfigure; }
    QMenu *resyncMenu() const { return menuResync; }
    QMenu *createViewMenu() const { return menuCreateView; }
    QToolBar *generalToolBar() const { return toolBarGeneral; }
    ConsoleMenuBar *consoleMenuBar() const { return menuBar; }

    // Wait dialog operations. The wait opens over `over` (the window whose
    // request it waits for) when that is shown, else over the window the
    // user is in, else over the main window: the window manager gives the
    // keyboard back to that window when the wait closes.
    void showWaitDialog(const QString &text, bool progressVisible, QWidget *over = nullptr);
    // A wait that is up moves over `window`, shown while it was up.
    void moveWaitOver(QWidget *window);
    void closeWaitDialog();
    void setWaitText(const QString &text);
    void setWaitRange(int minimum, int maximum);
    void setWaitProgress(int value);
    int waitProgress() const;
    WaitDialog *currentWaitDialog() const;

    // Docks and workspaces.
    QSkinnedDockWidget *createViewDock(int type, int viewId, const QString &name,
                                       QMap<QString, QString> *statusMap, int areaFlag,
                                       bool floating, bool pinned, const QRect &geometry);
    void buildWorkspace();
    void storeCurrentWorkspace();
    void closeAllViews();
    void removeViewDock(QDockWidget *dock);
    QMenu *createViewsMenu();
    QMenu *createPopupMenu() override;
    void fillWorkspaceChooser(int id);
    bool loadWorkspaces();
    // False when the file could not be written; the user has been told.
    bool saveWorkspaces();
    int nextWorkspaceId() const;
    bool workspaceNameExists(const QString &name) const;
    QList<WorkspaceItem *> queueViews() const;
    QList<WorkspaceItem *> instancesViews() const override;
    QList<WorkspaceItem *> submissionPanels() const override;
    WorkspaceItem *findWorkspaceItem(int viewId) const override;
    // A new view of type 0 to 3 in the current workspace (View menu).
    void createView(int type);

    // Skins.
    void loadSkins();
    void applyStyleSheet();
    void saveUserSkins();
    void saveSkins() { saveUserSkins(); }

    // The per-user files, the resyncs, the update check, the Python output
    // switch, the accounts and pools editors and the service queries that
    // the menus, the start-up and the link call.
    bool loadConfigPresets();
    // False when the file could not be written; the user has been told.
    bool saveConfigPresets(QWidget *parent);
    bool loadScripts();
    bool loadSubmissionPresets();
    bool saveSubmissionPresets();
    bool saveScripts();
    bool loadQueueCache();
    void checkForUpdates(bool interactive);
    void resyncJobs() override;
    void resyncHosts();
    void resyncLogs();
    void resyncPools();
    void startPythonOutput();
    void stopPythonOutput();
    void uploadPools();
    void configurePools();
    void showConfigureUsers();
    void showClipboardPreferences(int platform);
    void queryServicesStatus();
    // A status query of the host's farmhand service, queued behind the others.
    void queueServiceQuery(host *machine);
    // Starts (true) or stops the host's farmhand service behind a progress
    // dialog titled by the text; `done` (kept, status, detail) is called once
    // at its end, unless `owner` is destroyed first.
    void controlHostService(host *machine, bool start, const QString &text, QObject *owner,
                            std::function<void(bool, int, const QString &)> done);
    // The dispatcher's remote log browser (View menu), and the node service
    // queries (ConsoleRemote.cpp).
    void showDispatcherLogs();
    RService::ServiceQueryPool *serviceQueries() const;
    // Templates and scripting (ConsoleTemplates.cpp).
    void launchScript(scriptItem *script, const QString &context);
    // Empties the menu and fills it with the scripts of the location (0 jobs,
    // 1 hosts, 2 logs, 3 chunks view, 4 menu bar), mapped on the mapper.
    void buildScriptsMenu(QMenu *menu, QSignalMapper *mapper, int location);
    void refreshScriptsMenu();
    // The view a script is launched from, by location; null clears it.
    void setLaunchingView(int location, QObject *view);
    // Runs a script of a view's Scripts menu with the view as its launcher.
    void launchScriptFrom(int location, QObject *script, QObject *view);
    void addApiScript(const QString &name, const QString &group, int location,
                      const QString &content, int launchingContext, const QString &filter);
    void showPythonConsole();
    // Runs the template editor over the editor working set; true when the
    // user confirmed the changes.
    bool runTemplatesEditor();
    // The form of the template editor's test dialog (the submission panel
    // installs its own); without one the test dialog shows a plain form.
    void setTemplateTestPanelFactory(const std::function<TemplateTestPanel *()> &factory);
    // The hosts view's supported templates dialog for a node's UID list.
    void showSupportedTemplates(QWidget *parent, const QString &uids, const QString &title);
    // The code-editor preferences as every code editor reads them.
    std::function<CodeEditorSettings()> codeEditorSettings() const;
    void requestRepositories();
    // The error of "console.py"; goes to the Python console once it exists.
    void reportStartupScriptError(const QString &error);
    void editRepositories();
    void configureTemplates();
    // Lets a long SQL stream through the dispatcher socket's buffer limits.
    void liftSocketLimits();
    void disconnectFromDispatcher();

    // Sends one request to the dispatcher (message value 0); false when
    // there is no connection or the socket refused it.
    bool sendRequest(int code, const QByteArray &payload = QByteArray());
    // Requests, rights and online state as the views get them.
    DispatcherSession *dispatcherSession() const;
    // What the queue views are handed.
    QueueContext queueContext();
    // The makers of this console's jobs' windows, made with its queue
    // context; its views, link and scripts open a job's windows with them.
    const JobWindowFactories &jobWindows() const { return m_jobWindows; }
    // The queue views' choosers, panels, scripts and logs, which each
    // subsystem fills in as it is set up.
    QueueServices &queueServices() { return m_queueServices; }

    // What the File menu's Preferences entry does once the preferences
    // dialog was accepted: store, rebuild the sounds, store the user skins,
    // repaint when display preferences changed and check the usage listener.
    void applyAcceptedPreferences(bool oldShowFloating, bool oldPaintDetailed);

    // How the process ends after a successful close. The default syncs the
    // settings, stops worker threads and exits without destructors; tests
    // install their own.
    using ProcessEnder = std::function<void(int exitCode)>;
    void setProcessEnder(ProcessEnder ender) { processEnder = std::move(ender); }

    // The store of the SSH password (the keyring by default).
    SecretStore *secretStore() const { return secrets.get(); }

    // Models and owned objects, made by initialize(); null before it. The
    // setters let a test, or a view made before the set-up, put one in first.
    instancesBaseModel *instancesModel() const { return m_instancesModel; }
    void setInstancesModel(instancesBaseModel *model) { m_instancesModel = model; }
    logsBaseModel *logsModel() const { return m_logsModel; }
    jobsBaseModel *jobsModel() const { return m_jobsModel; }
    void setJobsModel(jobsBaseModel *model) { m_jobsModel = model; }
    templatesModel *templatesModelPtr() const { return m_templatesModelPtr; }
    void setTemplatesModel(templatesModel *model) { m_templatesModelPtr = model; }
    poolsModel *poolsModelPtr() const { return m_poolsModelPtr; }
    void setPoolsModel(poolsModel *model) { m_poolsModelPtr = model; }
    QSortFilterProxyModel *sortedPools() const { return m_sortedPools; }

    consolePreferences &preferences() { return m_preferences; }
    // How everything of the console reaches Windows machines: the nodes'
    // login and password and the SMB port of the preferences.
    RService::WindowsLogin windowsAccess() const;
    const consolePreferences &preferences() const { return m_preferences; }
    // Data-flow filter (1 jobs, 2 hosts, 4 logs); the link's.
    int netFilter() const;
    const QString &userName() const { return m_userName; }
    void setUserName(const QString &name) { m_userName = name; }

    logsInspector *remoteLogs() const { return m_remoteLogs; }
    pythonConsole *pythonConsolePtr() const { return m_pythonConsolePtr; }

    QString templatesFolder() const { return m_templatesFolder; }
    void setTemplatesFolder(const QString &folder) { m_templatesFolder = folder; }
    // The views of the current workspace are up (the link is up).
    bool viewsBuilt() const { return m_viewsBuilt; }
    void setViewsBuilt(bool built) { m_viewsBuilt = built; }

    // The event log views, the live statistics with their view and the
    // history browser (ConsoleReports.cpp).
    ConsoleReports *reports() const { return m_reports; }
    ConsoleTemplates *templatesArea() const { return m_templatesArea; }

    // The accounts editor while it is open.
    QWidget *configureUsersDialog() const { return m_configureUsersDialog; }

    // The configuration presets per platform (name to preset data).
    QMap<QString, QByteArray> &windowsConfigPresets() { return m_windowsConfigPresets; }
    QMap<QString, QByteArray> &linuxConfigPresets() { return m_linuxConfigPresets; }
    QMap<QString, QByteArray> &macConfigPresets() { return m_macConfigPresets; }

    // Alarms: per kind the sounding state and the accepted instance ids.
    const AlarmState &cpuAlarm() const { return m_cpuAlarm; }
    const AlarmState &ramAlarm() const { return m_ramAlarm; }
    const AlarmState &diskAlarm() const { return m_diskAlarm; }
    AcceptedAlarms &acceptedAlarms() { return m_acceptedAlarms; }

    bool useResources() const { return m_useResources; }
    void setUseResources(bool use) { m_useResources = use; }

    Workspace *currentWorkspace() const { return m_currentWorkspace; }
    const QList<Workspace *> &userWorkspaces() const { return m_userWorkspaces; }
    int currentWorkspaceId() const { return m_currentWorkspaceId; }
    QList<jobPreset *> &submissionPresets() { return m_submissionPresets; }

    // The callback record Python code reaches the console through, the node
    // usage listener and the update check (ConsolePythonContext.cpp).
    ConsoleContext *pythonContext() const { return pythonContextRecord; }
    // Hands the record to the framework library; once, at start-up.
    void installPythonContext();
    UsageDatagramListener *usageListener() const { return m_usageListener; }
    UpdateChecker *updateChecker() const { return m_updateChecker; }

    // ---- The dispatcher link (link/DispatcherLink.h): the console shows
    // the connect dialog, the boxes and the windows the link asks for, and
    // follows the link coming up and going down (ConsoleLink.cpp).
public:
    DispatcherLink *link() const { return m_link; }
    ConnectDialog *connectDialog() const { return m_connectDialog; }
    // The folder of the local template files.
    QString templatesDirectory() const;

signals:
    void serviceToBeUpdated(QString host, int status);
    void LogsNetFilterChanged(bool enabled);
    void JobsNetFilterChanged(bool enabled);
    void HostsNetFilterChanged(bool enabled);
    void jobsViewsChanged();
    void userRightsChanged(unsigned long long rights);
    // The link came up (handshake done) or went down.
    void onlineChanged(bool online);
    void jobSelectChanged(int viewId, QList<job *> jobs);
    void jobsDockRenamed(QString name);
    void displayChanged();
    void logsListAvailable(QStringList names);
    void logRemoved(QString name);
    void logContent(long total, long next, QString content);
    void invalidLog(QString name);
    // Emitted right before the process ends after a successful close, so
    // that worker threads stop cooperatively (connect directly).
    void processEnding();

public slots:
    void processArgs(const QStringList &arguments);
    void processArgs(const QString &message);
    void socketDataException();
    void changeLogsNetFilter(bool enabled);
    void changeJobsNetFilter(bool enabled) override;
    void changeHostsNetFilter(bool enabled);
    void actionRefreshJobs();
    void actionRefreshHosts();
    void actionRefreshLogs();
    void jobSelectionChanged(int viewId, QList<job *> jobs);
    void jobsDocksRenamed(QString name);
    void checkUdpSocket();
    void updateCpuAndRam(QString address, QString cpu, QString ram);
    void configureUsersAccepted();
    void configureUsersDismissed();
    // Keeps a service status on the host with that address and redraws it.
    void updateServiceStatus(QString address, int status);

private slots:
    void alarmTimerAction();
    void elapsedTimerAction();
    void workspaceChanged(int index);
    void onDockDestroyed(QDockWidget *dock);
    // A menu or toolbar entry's key, run by its handler in the one table.
    void runMenuAction(const QString &key);

public:
    // Whether a key of the menus and the toolbar has its handler.
    static bool handlesMenuKey(const QString &key);
    // The keys of the menus' and the toolbar's entries.
    QStringList menuKeys() const { return actions.keys(); }

protected:
    void closeEvent(QCloseEvent *event) override;
    // A window resized by the user or the window manager keeps the panel's
    // share; a drag of the separator beside the panel sets a new share.
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Puts the skin's sheet to work again when a screen's dots per inch
    // change.
    void followScreenDpi();
    // Gives the docked submission panels their share of the window's width
    // (their form's width at least, which their minimum keeps).
    void keepPanelShare();
    // After a workspace's views were restored: views laid out by rule take
    // the share in force (one a drag set, say) rather than the default's
    // quarter; a saved layout keeps the widths it holds.
    void keepPanelShareAfterRestore();
    QList<QDockWidget *> dockedPanels() const;
    // Hands the link to the desktop's browser; tells the user (with the
    // hint) when none takes it.
    void openLink(const QString &link, const QString &hint);
    // Makes the settings file owner-only before anything writes it.
    static void keepSettingsPrivate();
    // LinkAsker
    int showLinkBox(ConsoleMessages::Kind kind, const QString &text,
                    QMessageBox::StandardButtons buttons, QWidget *over = nullptr) override;
    QString askSaveFileName(const QString &caption, const QString &filter) override;
    void setUpDispatcherLink();
    void linkHostConnected();
    void linkLoginAccepted();
    void linkEnding(bool lost);
    void linkEnded();
    void linkOnlineChanged(bool online);
    // Connect and Disconnect are one action: its text, icon and status tip
    // follow the link.
    void showConnectAction(bool linkUp);

    QAction *makeAction(const QString &key, const QString &text, const QString &shortcut,
                        const QString &tip, const QIcon &icon, QSignalMapper *mapper);
    void playAlarm(AlarmState &state, QSound *player, int loopDelay, bool loop, bool play,
                   const QDateTime &now);
    void setWorkspaceActionsEnabled(bool enabled);
    void createBuiltInWorkspaces();
    Workspace *workspaceAt(int index) const;
    void endProcess(int exitCode);
    void filePreferences();
    // The menus' handlers by key, built once; runMenuAction runs them.
    static const QHash<QString, std::function<void(Console &)>> &menuActionTable();
    void connectOrDisconnect();
    void importQueueSnapshot();
    void workspaceDuplicate();
    void workspaceRename();
    void workspaceRemove();
    void createPythonContext();
    void setUpPythonContext();
    // The queue views' services of the hub and the jobs model's pictures and
    // template names (ConsoleQueueServices.cpp).
    void setUpQueueServices();
    void setUpAdminServices();
    void setUpTemplates();
    void setUpRemote();

    DispatcherLink *m_link = nullptr;
    ConnectDialog *m_connectDialog = nullptr;
    ConsoleTemplates *m_templatesArea = nullptr;
    instancesBaseModel *m_instancesModel = nullptr;
    logsBaseModel *m_logsModel = nullptr;
    jobsBaseModel *m_jobsModel = nullptr;
    templatesModel *m_templatesModelPtr = nullptr;
    poolsModel *m_poolsModelPtr = nullptr;
    QSortFilterProxyModel *m_sortedPools = nullptr;
    consolePreferences m_preferences;
    QueueServices m_queueServices;
    JobWindowFactories m_jobWindows;
    QString m_userName;
    logsInspector *m_remoteLogs = nullptr;
    // The status queries of the nodes' services, and the starts and stops
    // under way (ConsoleRemote.cpp).
    RService::ServiceQueryPool *m_serviceQueries = nullptr;
    pythonConsole *m_pythonConsolePtr = nullptr;
    QString m_templatesFolder;
    bool m_viewsBuilt = false;
    // The part of the window's width the docked panel takes, and its width
    // when a press on the window (on a separator) began.
    double m_panelShare = 0;
    int m_panelWidthAtPress = -1;
    ConsoleReports *m_reports = nullptr;
    QWidget *m_configureUsersDialog = nullptr;
    // Passed by the users editor's OK: the link it was filled from holds.
    EditorSendGate m_configureUsersGate;
    QMap<QString, QByteArray> m_windowsConfigPresets;
    QMap<QString, QByteArray> m_linuxConfigPresets;
    QMap<QString, QByteArray> m_macConfigPresets;
    AlarmState m_cpuAlarm;
    AlarmState m_ramAlarm;
    AlarmState m_diskAlarm;
    AcceptedAlarms m_acceptedAlarms;
    QSound *m_cpuAlarmSoundPlayer = nullptr;
    QSound *m_ramAlarmSoundPlayer = nullptr;
    QSound *m_diskAlarmSoundPlayer = nullptr;
    QTimer *m_alarmTimer = nullptr;
    QTimer *m_elapsedTimer = nullptr;
    bool m_skinned = true;
    bool m_useResources = true;
    Background *m_background = nullptr;
    Workspace *m_currentWorkspace = nullptr;
    Workspace *m_defaultLeftWorkspace = nullptr;
    Workspace *m_defaultRightWorkspace = nullptr;
    Workspace *m_defaultFloatingWorkspace = nullptr;
    QList<Workspace *> m_userWorkspaces;
    int m_currentWorkspaceId = -1;
    skin *m_currentSkin = nullptr;
    QList<skin *> m_skins;
    // The user skin files this console read or wrote: the only ones a save
    // may remove.
    QSet<QString> m_skinFiles;
    QList<jobPreset *> m_submissionPresets;
    // Whether the running update check was asked for by the user.
    bool m_updateCheckInteractive = false;
    UsageDatagramListener *m_usageListener = nullptr;
    UpdateChecker *m_updateChecker = nullptr;

    ConsoleSession *session = nullptr;
    ConsoleContext *pythonContextRecord = nullptr;
    std::unique_ptr<SecretStore> secrets;
    ProcessEnder processEnder;
    // Owned by the window it opened over, which may go first.
    QPointer<WaitDialog> waitDialog;
    // The wait dialog's progress, shown at a human rate.
    WaitProgress *m_waitProgress = nullptr;
    QPointer<QWidget> m_waitOwner;
    QWidget *waitOwner(QWidget *over) const;
    ConsoleMenuBar *menuBar = nullptr;
    QHash<QString, QAction *> actions;
    QHash<QString, QIcon> icons;
    QMenu *menuFile = nullptr;
    QMenu *menuManagement = nullptr;
    QMenu *menuActions = nullptr;
    QMenu *menuView = nullptr;
    QMenu *menuScripts = nullptr;
    QMenu *menuHelp = nullptr;
    QMenu *menuConfigure = nullptr;
    QMenu *menuResync = nullptr;
    QMenu *menuCreateView = nullptr;
    QMenu *workspaceMenu = nullptr;
    QToolBar *toolBarGeneral = nullptr;
    netActivityWidget *netActivity = nullptr;
    dispatcherActivityWidget *dispatcherActivity = nullptr;
    bool initialized = false;
};

// The one console of the process, set by its constructor.
extern Console *g_console;
