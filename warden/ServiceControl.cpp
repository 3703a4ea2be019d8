#include "ServiceControl.h"

#include "DesktopTray.h"
#include "Servicemonitor.h"
#include "scanWindow.h"
#include "ui_ServiceControl.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIntValidator>
#include <QMenu>
#include <QStandardPaths>
#include <QTimer>

#include <QHFTCPSocket.h>
#include <ScreenFit.h>
#include <rframework/CRConfigManager.h>

ServiceControl::ServiceControl(const QString &folder, RService::ServiceManager &serviceManager,
                               const DesktopTray &desktopTray, QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), ui(new Ui::ServiceControlClass), services(serviceManager),
      portValidator(new QIntValidator(1000, 65535, this)), tray(desktopTray), stateFolder(defaultStateFolder())
{
    socket = new QHFTCPSocket(this);
    connect(socket, &QAbstractSocket::stateChanged, this, &ServiceControl::socketStateChanged);
    connect(socket, &QAbstractSocket::connected, this, &ServiceControl::socketConnected);
    connect(socket, &QAbstractSocket::disconnected, this, &ServiceControl::socketDisconnected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &ServiceControl::socketError);
    connect(socket, &QHFTCPSocket::messageReady, this, &ServiceControl::socketMessage);
    // A stream that can no longer be trusted is dropped; the next tick
    // starts a fresh link.
    for (auto broken : {&QHFTCPSocket::zDecompressError, &QHFTCPSocket::protocolError,
                        &QHFTCPSocket::rcvBufferOverflow, &QHFTCPSocket::sendBufferOverflow})
        connect(socket, broken, socket, &QAbstractSocket::abort, Qt::QueuedConnection);

    fhConfig = new RFramework::CRConfigManager;
    dispatcherConfig = new RFramework::CRConfigManager;

    ui->setupUi(this);
    ui->tabWidget->setCurrentWidget(ui->fh);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    ui->instancesTree->setEnabled(false);
    ui->instancesTree->setColumnCount(3);
    ui->instancesTree->setHeaderLabels({tr("Instance"), tr("Status"), tr("Priority")});
    ui->instancesTree->setSortingEnabled(false);
    ui->instancesTree->setAllColumnsShowFocus(true);
    ui->instancesTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->instancesTree->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->instancesTree->setAlternatingRowColors(true);
    ui->instancesTree->setRootIsDecorated(false);

    buildInstanceMenu();
    buildTrayMenu();

    applicationFolder = folder;
    outputRelay = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(DetachedProcess::RelayName);
    mainIcon = new QIcon(QStringLiteral(":/icons/mainIcon"));
    trayIcon.setIcon(*mainIcon);
    setWindowIcon(*mainIcon);

    fillConfigurationFields();

    fhState = NotRunning;
    dispatcherState = NotRunning;
    checkFHServiceStatus();
    findConsoleProcess(program(FarmProgram::Farmhand));
    checkFHProcessStatus();
    checkDispatcherServiceStatus();
    findConsoleProcess(program(FarmProgram::Dispatcher));
    checkDispatcherProcessStatus();

    connect(&trayIcon, &QSystemTrayIcon::activated, this, &ServiceControl::iconActivated);
    connect(ui->instancesTree, &QWidget::customContextMenuRequested, this, &ServiceControl::showPopup);
    connectButtons();

    balloonWait.setInterval(50);
    connect(&balloonWait, &QTimer::timeout, this, &ServiceControl::showBalloonOncePlaced);

    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &ServiceControl::timerAction);
    timer->start(2500);

    setWindowFlags(Qt::Window);
    // On a screen smaller than the one it was left on, it comes back whole.
    new FramedScreenFit(this);
    // Only "&Quit" ends the program, whatever happens to its windows.
    setAttribute(Qt::WA_QuitOnClose, false);
}

ServiceControl::~ServiceControl()
{
    delete timer;
    delete socket;
    delete fhConfig;
    delete dispatcherConfig;
    // Console processes keep running, as services do; the next warden
    // finds them again.
    for (DetachedProcess *process : {dispatcherProcess, fhProcess}) {
        if (process) {
            process->disconnect(this);
            delete process;
        }
    }
    delete scanDialog;
    delete mainIcon;
    delete ui;
}

QString ServiceControl::trayBalloonText()
{
    return tr("Rovane Warden applet is running in the background.\nRight-click on this icon to access the "
              "context menu or double click to raise the application.");
}

ServiceControl::Program ServiceControl::program(FarmProgram::Kind kind)
{
    if (kind == FarmProgram::Dispatcher)
        return Program{FarmProgram::dispatcher(), dispatcherProcess, dispatcherMonitor, dispatcherState,
                       dispatcherServiceMissing, dispatcherDirty, ui->installDispatcher, ui->removeDispatcher,
                       ui->startDispatcher, ui->stopDispatcher, ui->dispStatus, ui->dispatcherServiceLabel};
    return Program{FarmProgram::farmhand(), fhProcess, fhMonitor, fhState, fhServiceMissing, fhDirty,
                   ui->installFH, ui->removeFH, ui->startFH, ui->stopFH, ui->fhStatus, ui->fhServiceLabel};
}

void ServiceControl::buildInstanceMenu()
{
    instanceActions = new QActionGroup(ui->instancesTree);
    instanceActions->setExclusive(false);
    auto action = [this](const QString &text) {
        auto *created = new QAction(text, instanceActions);
        instanceActions->addAction(created);
        return created;
    };
    pauseAction = action(tr("Pause"));
    resumeAction = action(tr("Resume"));
    killGoOnAction = action(tr("Kill and go on"));
    killPauseAction = action(tr("Kill and pause"));
    killRedoAction = action(tr("Kill and redo"));
    idleAction = action(tr("Idle"));
    normalAction = action(tr("Normal"));
    highAction = action(tr("High"));
    realtimeAction = action(tr("Realtime"));

    manageMenu = new QMenu(tr("Manage"), ui->instancesTree);
    manageMenu->addActions({pauseAction, resumeAction, killGoOnAction, killPauseAction, killRedoAction});
    priorityMenu = new QMenu(tr("Priority"), manageMenu);
    priorityMenu->addActions({idleAction, normalAction, highAction, realtimeAction});
    manageMenu->addMenu(priorityMenu);
    connect(instanceActions, &QActionGroup::triggered, this, &ServiceControl::contextAction);
}

void ServiceControl::buildTrayMenu()
{
    auto *trayMenu = new QMenu(this);
    auto *restoreAction = new QAction(tr("&Restore"), this);
    auto *quitAction = new QAction(tr("&Quit"), this);
    trayMenu->addAction(restoreAction);
    trayMenu->addSeparator();
    trayMenu->addAction(quitAction);
    connect(quitAction, &QAction::triggered, qApp, &QCoreApplication::quit);
    connect(restoreAction, &QAction::triggered, this, &ServiceControl::restore);
    trayIcon.setContextMenu(trayMenu);
    // Where the desktop has no notification area there is no tray menu:
    // "&Quit" is also the window's own, by Ctrl+Q and its context menu.
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    addAction(quitAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void ServiceControl::connectButtons()
{
    connect(ui->installDispatcher, &QPushButton::clicked, this, &ServiceControl::installDispatcher);
    connect(ui->removeDispatcher, &QPushButton::clicked, this, &ServiceControl::removeDispatcher);
    connect(ui->startDispatcher, &QPushButton::clicked, this, &ServiceControl::startDispatcher);
    connect(ui->stopDispatcher, &QPushButton::clicked, this, &ServiceControl::stopDispatcher);
    connect(ui->viewDispatcherLog, &QPushButton::clicked, this, &ServiceControl::viewDispatcherLog);
    connect(ui->editDispatcherConfig, &QPushButton::clicked, this, &ServiceControl::editDispatcherConfig);
    connect(ui->installFH, &QPushButton::clicked, this, &ServiceControl::installFH);
    connect(ui->removeFH, &QPushButton::clicked, this, &ServiceControl::removeFH);
    connect(ui->startFH, &QPushButton::clicked, this, &ServiceControl::startFH);
    connect(ui->stopFH, &QPushButton::clicked, this, &ServiceControl::stopFH);
    connect(ui->viewFhLog, &QPushButton::clicked, this, &ServiceControl::viewFhLog);
    connect(ui->editFhConfig, &QPushButton::clicked, this, &ServiceControl::editFHconfig);
    connect(ui->scanEngines, &QPushButton::clicked, this, &ServiceControl::scan);
}

void ServiceControl::timerAction()
{
    recheckLostFarmhandService();
    checkLocalConnection();
}

QString ServiceControl::defaultStateFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Halvard Forge/Rovane/8/Warden");
}

void ServiceControl::minimize()
{
    if (!tray.isAvailable()) {
        // No notification area: the window is minimised as any other, and
        // the task bar or window list brings it back.
        showMinimized();
        return;
    }
    // Where the user left it: the window manager would place it anew.
    if (isVisible())
        leftAt = frameGeometry();
    hide();
    if (dispatcherMonitor)
        dispatcherMonitor->hide();
    if (fhMonitor)
        fhMonitor->hide();
    const bool iconShown = trayIcon.isVisible();
    trayIcon.setVisible(true);
    showTrayBalloon(iconShown);
}

void ServiceControl::showTrayBalloon(bool iconPlaced)
{
    if (!QSystemTrayIcon::supportsMessages())
        return;
    balloonWait.stop();
    // An icon just shown has no place on the screen until the notification
    // area has taken it in: a balloon shown at once would point at a corner
    // of the screen, far from the icon it is about.
    if (iconPlaced) {
        trayIcon.showMessage(tr("Rovane services applet"), trayBalloonText(), QSystemTrayIcon::Information, 5000);
        return;
    }
    unplacedIcon = trayIcon.geometry();
    balloonClock.start();
    balloonWait.start();
}

void ServiceControl::showBalloonOncePlaced()
{
    if (!trayIcon.isVisible()) {
        balloonWait.stop(); // the window came back first
        return;
    }
    // A notification area that never tells the icon's place gets its
    // balloon all the same, a little later.
    if (trayIcon.geometry() == unplacedIcon && balloonClock.elapsed() < BalloonPlaceWaitMs)
        return;
    showTrayBalloon(true);
}

void ServiceControl::showAtStart()
{
    // A window started minimised under a desktop with neither tray nor
    // task bar is never seen: the program would look dead.
    if (tray.isAvailable())
        minimize();
    else
        restore();
}

void ServiceControl::restore()
{
    if (!isVisible() && leftAt.isValid())
        move(ScreenFit::within(leftAt, ScreenFit::workAreaFor(leftAt)).topLeft());
    showNormal();
    // Shown for the first time, the window takes its size from its styled
    // layout a turn later: taken at once, so that the monitors are placed
    // beside the window as it shows, not beside a smaller one that then
    // grows over them.
    layout()->activate();
    raise();
    activateWindow();
    // Beside the window again, where the window manager may have put it
    // over it; in the order they came, so that each takes its side again.
    std::pair<Servicemonitor *, DetachedProcess *> monitors[] = {{fhMonitor, fhProcess},
                                                                {dispatcherMonitor, dispatcherProcess}};
    if (leadingMonitor && leadingMonitor == dispatcherMonitor)
        std::swap(monitors[0], monitors[1]);
    for (const auto &[monitor, process] : monitors)
        if (monitor && process)
            showMonitor(monitor);
    trayIcon.setVisible(false);
}

void ServiceControl::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::DoubleClick)
        restore();
}

void ServiceControl::closeEvent(QCloseEvent *event)
{
    // Closing never quits: the window goes to the tray, or is minimised
    // where there is none.
    if (trayIcon.isVisible())
        return;
    minimize();
    event->ignore();
}

void ServiceControl::reject()
{
    close();
}

void ServiceControl::handleMessage(const QString &message)
{
    if (message != QLatin1String("wakeup"))
        return;
    if (!tray.isAvailable()) {
        restore();
        return;
    }
    showTrayBalloon(trayIcon.isVisible());
}
