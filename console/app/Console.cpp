#include "Console.h"
#include "ConsoleSubmission.h"

#include "ConsoleMenuBar.h"
#include "ConsoleMessages.h"
#include "ConsoleSession.h"
#include "SecretStore.h"
#include "jobs/jobPreset.h"
#include "jobs/jobsBaseModel.h"
#include "layouts/Workspace.h"
#include "ScreenFit.h"

#include <QueueContext.h>
#include <QueueWindows.h>

#include <rframework/OwnerOnlyFile.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSound>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "Background.h"
#include "ConsoleReports.h"
#include "QHFTCPSocket.h"
#include "link/DispatcherLink.h"
#include "WaitProgress.h"
#include "WidgetsEnvironment.h"
#include "layouts/dispatcherActivityWidget.h"
#include <rclientlib/RServerStatus.h>
#include "layouts/netActivityWidget.h"

Console *g_console = nullptr;

Console::Console(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), secrets(SecretStore::create())
{
    g_console = this;
    m_panelShare = Workspace::DefaultPanelShare;
    keepSettingsPrivate();
    new FramedScreenFit(this);
    followScreenDpi();
    m_waitProgress = new WaitProgress(this);
    m_link = new DispatcherLink(*this, *this, this);
    connect(m_link, &DispatcherLink::hostConnected, this, &Console::linkHostConnected);
    connect(m_link, &DispatcherLink::loginAccepted, this, &Console::linkLoginAccepted);
    connect(m_link, &DispatcherLink::ending, this, &Console::linkEnding);
    connect(m_link, &DispatcherLink::ended, this, &Console::linkEnded);
    connect(m_link, &DispatcherLink::onlineChanged, this, &Console::linkOnlineChanged);
    connect(m_link, &DispatcherLink::userRightsChanged, this, &Console::userRightsChanged);
    connect(m_link, &DispatcherLink::logsListAvailable, this, &Console::logsListAvailable);
    connect(m_link, &DispatcherLink::logRemoved, this, &Console::logRemoved);
    connect(m_link, &DispatcherLink::logContent, this, &Console::logContent);
    connect(m_link, &DispatcherLink::invalidLog, this, &Console::invalidLog);
    session = new ConsoleSession(this);
    m_jobWindows = queueWindows([this] { return queueContext(); });
    connect(this, &Console::displayChanged, &m_preferences, &consolePreferences::displayChanged);
    createPythonContext();
    m_useResources = true;
    m_currentWorkspaceId = -1;
    m_skinned = true;
    WidgetsEnvironment::setSkinnedWindows(true);
    WidgetsEnvironment::setPixmapLoader([](const QString &group, const QString &name) {
        QPixmap pixmap;
        Console::loadPixmap(Console::resourcesInUse(), pixmap, group, name);
        return pixmap;
    });
    WidgetsEnvironment::setViewsMenuFactory([]() -> QMenu * {
        return g_console ? g_console->createViewsMenu() : nullptr;
    });
    WidgetsEnvironment::setUserDataFolderProvider([]() { return Console::userDataFolder(); });
    WidgetsEnvironment::setResourcesInUseProvider([]() { return Console::resourcesInUse(); });
}

Console::~Console()
{
    // Worker threads of the node service queries are stopped by their owner
    // (node control) before the console goes; nothing else runs off the GUI
    // thread.
    closeWaitDialog();
    qDeleteAll(m_submissionPresets);
    m_submissionPresets.clear();
    if (g_console == this)
        g_console = nullptr;
}

void Console::initialize()
{
    if (initialized)
        return;
    initialized = true;

    loadPreferences();
    loadAlarms();
    m_updateCheckInteractive = false;

    menuBar = new ConsoleMenuBar(this);
    workspaceMenu = menuBar->workspaceMenu();

    // The jobs model first; the link's set-up makes the other models it feeds.
    m_jobsModel = new jobsBaseModel(this);
    connect(this, &Console::displayChanged, m_jobsModel, &jobsBaseModel::invalidate);

    setUpDispatcherLink();

    setMenuWidget(menuBar);
    statusBar()->showMessage(tr("Initializing..."), 1000);

    netActivity = new netActivityWidget(this);
    dispatcherActivity = new dispatcherActivityWidget(this);
    // Turns while the dispatcher reports that it is selecting work, once the
    // connection is up and the views are shown.
    dispatcherActivity->setAnimationCondition(
        [this] { return m_viewsBuilt && m_link->serverStatus()->getSelectionStatus(); });
    netActivity->watch(m_link->socket());
    statusBar()->addPermanentWidget(netActivity);
    statusBar()->addPermanentWidget(dispatcherActivity);

    m_viewsBuilt = false;
    m_background = new Background(this);

    loadActionIcons();
    setUpQueueServices();
    setUpAdminServices();
    ConsoleSubmission::install(*this);
    m_reports = new ConsoleReports(*this);
    setUpRemote();
    createMenus();
    setUpPythonContext();
    setUpTemplates();

    // The three built-in workspaces and the working copy, which starts with
    // the layout of "Default Right Submission"; then the chooser.
    createBuiltInWorkspaces();
    fillWorkspaceChooser(m_currentWorkspaceId);
    connect(menuBar->workspaceChooser(), QOverload<int>::of(&QComboBox::currentIndexChanged),
            this, &Console::workspaceChanged);

    setCorner(Qt::TopLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
    setCorner(Qt::TopRightCorner, Qt::RightDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);

    if (m_currentWorkspace)
        m_currentWorkspace->hideViews();
    setCentralWidget(m_background);
    m_background->show();
    updateActions();
    m_viewsBuilt = false;
    statusBar()->showMessage(tr("Ready."));

    m_cpuAlarm.reset();
    m_ramAlarm.reset();
    m_diskAlarm.reset();
    recreateAlarmSounds();

    m_alarmTimer = new QTimer(this);
    m_alarmTimer->setInterval(1000);
    connect(m_alarmTimer, &QTimer::timeout, this, &Console::alarmTimerAction);
    m_alarmTimer->start();
    m_elapsedTimer = new QTimer(this);
    m_elapsedTimer->setInterval(5000);
    connect(m_elapsedTimer, &QTimer::timeout, this, &Console::elapsedTimerAction);
    m_elapsedTimer->start();
}

// The settings name the dispatcher and the account that logs in to it. The
// file is owner-only before QSettings first writes it; its rewrites keep the
// mode of the file they replace.
void Console::keepSettingsPrivate()
{
    const QString path = QSettings().fileName();
    RFramework::makeOwnerOnlyPath(QFileInfo(path).absolutePath());
    RFramework::prepareOwnerOnly(path);
}

QString Console::userDataFolder()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString folder = QDir::cleanPath(base + QStringLiteral("/.Rovane8"));
    // The profile holds the queue, the templates and the presets of the farm:
    // only its owner enters it.
    RFramework::makeOwnerOnlyPath(folder + QStringLiteral("/templates"));
    RFramework::makeOwnerOnlyPath(folder + QStringLiteral("/skins"));
    RFramework::narrowToOwner(folder);
    return folder;
}

QString Console::userDataFile(const QString &name)
{
    return userDataFolder() + QDir::separator() + name;
}

void Console::setNetFilter(int bits)
{
    m_link->setNetFilter(bits);
    emit LogsNetFilterChanged((bits & 4) != 0);
    emit JobsNetFilterChanged((bits & 1) != 0);
    emit HostsNetFilterChanged((bits & 2) != 0);
}

void Console::changeLogsNetFilter(bool enabled)
{
    m_link->changeNetFilter(4, enabled);
    emit LogsNetFilterChanged(enabled);
}

void Console::changeJobsNetFilter(bool enabled)
{
    m_link->changeNetFilter(1, enabled);
    emit JobsNetFilterChanged(enabled);
}

void Console::changeHostsNetFilter(bool enabled)
{
    m_link->changeNetFilter(2, enabled);
    emit HostsNetFilterChanged(enabled);
}

void Console::jobSelectionChanged(int viewId, QList<job *> jobs)
{
    emit jobSelectChanged(viewId, jobs);
}

void Console::jobsDocksRenamed(QString name)
{
    storeCurrentWorkspace();
    emit jobsDockRenamed(name);
}

void Console::closeEvent(QCloseEvent *event)
{
    if (ConsoleMessages::warning(this, tr("Are you sure you really want to exit?"),
                                 QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    storeCurrentWorkspace();
    // All three are attempted; each reports its own failure.
    bool saved = saveWorkspaces();
    saved = saveSubmissionPresets() && saved;
    saved = saveScripts() && saved;
    m_link->setDisconnectRequested(true);
    m_link->socket()->close();
    QApplication::restoreOverrideCursor();

    if (!saved
        && ConsoleMessages::warning(this,
                                    tr("Some of your files could not be saved.\n"
                                       "Do you want to quit anyway?"),
                                    QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes) {
        event->ignore();
        return;
    }

    // The alarms go before the views, so that declining to quit leaves the
    // window as it was.
    if (!saveAlarms()
        && ConsoleMessages::warning(this,
                                    tr("The accepted alarms could not be saved.\n"
                                       "Do you want to quit anyway?"),
                                    QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    closeAllViews();
    saveWindowState();
    event->accept();
    endProcess(0);
}

void Console::endProcess(int exitCode)
{
    // The queue of the link that just ended reaches the disk first.
    if (m_jobsModel)
        m_jobsModel->settle();
    emit processEnding();
    if (processEnder) {
        processEnder(exitCode);
        return;
    }
    // The process ends here without running destructors; worker threads are
    // stopped above and what must reach the disk is flushed first.
    QSettings().sync();
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
