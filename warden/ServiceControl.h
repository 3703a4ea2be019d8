#pragma once

#include "DetachedProcess.h"
#include "FarmProgram.h"

#include <rservice/RServiceManager.h>

#include <QAbstractSocket>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QProcess>
#include <QSystemTrayIcon>

#include <array>
#include <optional>
#include <utility>

class DesktopTray;
class QAction;
class QActionGroup;
class QHFTCPSocket;
class QIntValidator;
class QLabel;
class QMenu;
class QPushButton;
class Servicemonitor;
class scanWindow;

namespace Ui {
class ServiceControlClass;
}
namespace RFramework {
class CRConfigManager;
}

// Run state of a farm program on this machine.
enum ServiceRunState { NotRunning = 0, RunningAsProcess = 1, RunningAsService = 2 };

// The warden's window: the Farmhand and Dispatcher tabs with the services'
// configuration fields, their service control, the local farmhand's
// instances and the engine scan. It lives in the notification area when
// the desktop has one, and is an ordinary window where it has none; only
// "&Quit" ends the program.
class ServiceControl : public QDialog
{
    Q_OBJECT
public:
    // services is the machine's service manager and tray tells whether the
    // desktop has a notification area; both outlive the window.
    ServiceControl(const QString &applicationFolder, RService::ServiceManager &services, const DesktopTray &tray,
                   QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ServiceControl() override;

    // The body of every tray balloon.
    static QString trayBalloonText();

    // Installs the program's service to run as the account; the password
    // is not needed by the service manager and goes nowhere. Both must be
    // given for the account to be used (as the dialog explains).
    void installService(FarmProgram::Kind kind, const QString &account, const QString &password);
    // The scan itself, in known locations (true) or the whole file system.
    void runScan(bool knownLocations);
    // Where the warden keeps the records and output of the console
    // processes it started, so that a later warden finds them again.
    static QString defaultStateFolder();
    // The port of the local farmhand link from the farmhand's
    // configuration; 0 when it is not one.
    int localManagementPort() const;
    // Enables the instance actions for the selected rows (what the Manage
    // menu offers).
    void updateInstanceActions();
    // An ordinary start: to the tray where the desktop has one, else the
    // window is shown.
    void showAtStart();

    QString applicationFolder;
    // The relay that keeps a console process's output under its bound:
    // beside the warden's own program.
    QString outputRelay;
    DetachedProcess *dispatcherProcess = nullptr;
    DetachedProcess *fhProcess = nullptr;
    scanWindow *scanDialog = nullptr;
    Ui::ServiceControlClass *ui;
    QSystemTrayIcon trayIcon;
    int fhState = NotRunning;
    int dispatcherState = NotRunning;
    int fhServiceMissing = 1;
    int dispatcherServiceMissing = 1;
    RFramework::CRConfigManager *dispatcherConfig;
    RFramework::CRConfigManager *fhConfig;
    bool dispatcherDirty = false;
    bool fhDirty = false;
    Servicemonitor *dispatcherMonitor = nullptr;
    Servicemonitor *fhMonitor = nullptr;
    QIcon *mainIcon;
    QHFTCPSocket *socket;
    QActionGroup *instanceActions;
    QAction *pauseAction;
    QAction *resumeAction;
    QAction *killGoOnAction;
    QAction *killPauseAction;
    QAction *killRedoAction;
    QAction *idleAction;
    QAction *normalAction;
    QAction *highAction;
    QAction *realtimeAction;
    QMenu *manageMenu;
    QMenu *priorityMenu;
    QTimer *timer;

public slots:
    void timerAction();
    void minimize();
    void restore();
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void checkFHServiceStatus();
    void checkDispatcherServiceStatus();
    void checkFHProcessStatus();
    void checkLocalConnection();
    void socketStateChanged(QAbstractSocket::SocketState state);
    void socketError(QAbstractSocket::SocketError error);
    void socketConnected();
    void socketDisconnected();
    void socketMessage();
    void checkDispatcherProcessStatus();
    void loadDispatcherConfig();
    void saveDispatcherConfig();
    void loadFhConfig();
    void saveFhConfig();
    void installDispatcher();
    void removeDispatcher();
    void installFH();
    void removeFH();
    void editDispatcherConfig();
    void editFHconfig();
    void viewFhLog();
    void viewDispatcherLog();
    void startDispatcher();
    void stopDispatcher();
    void startFH();
    void stopFH();
    void changedDispatcher();
    void changedFh();
    void dispatcherPipeData();
    void dispatcherFinished(int exitCode, QProcess::ExitStatus status);
    void fhPipeData();
    void fhFinished(int exitCode, QProcess::ExitStatus status);
    void scan();
    void showPopup(const QPoint &position);
    void contextAction(QAction *action);
    void handleMessage(const QString &message);
    // Escape follows the close button's rule.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The members of one program, for the operations both share.
    struct Program
    {
        const FarmProgram &program;
        DetachedProcess *&process;
        Servicemonitor *&monitor;
        int &state;
        int &serviceMissing;
        bool &dirty;
        QPushButton *install;
        QPushButton *remove;
        QPushButton *start;
        QPushButton *stop;
        QLabel *status;
        QLabel *serviceLabel;
    };
    Program program(FarmProgram::Kind kind);

    // The balloon at the tray icon: at once when the icon has its place in
    // the notification area, else as soon as it has.
    void showTrayBalloon(bool iconPlaced);
    void showBalloonOncePlaced();
    void buildInstanceMenu();
    void buildTrayMenu();
    void connectButtons();
    void fillConfigurationFields();

    // Configuration files.
    bool loadConfig(FarmProgram::Kind kind);
    bool saveConfig(FarmProgram::Kind kind);
    void writeBackFields(FarmProgram::Kind kind);
    void editConfig(FarmProgram::Kind kind);
    void viewLog(FarmProgram::Kind kind);

    // Service control.
    void checkServiceStatus(const Program &p);
    void checkProcessStatus(const Program &p);
    void startProgram(const Program &p);
    void startService(const Program &p);
    void startConsoleProcess(const Program &p);
    // Takes up the console process an earlier warden started, when it runs.
    void findConsoleProcess(const Program &p);
    DetachedProcess *consoleProcess(const Program &p);
    Servicemonitor *monitorOf(const Program &p);
    // Shows a monitor beside the window within its screen, never over its
    // buttons or its title bar: smaller where the screen leaves too little
    // room, over the window's fields where it leaves none.
    void showMonitor(Servicemonitor *monitor);
    // A place for a monitor and how well it fits there (lowest is best):
    // over no button first, then over as little of the window and of the
    // other monitor as can be, then as large as can be.
    struct MonitorPlace
    {
        QRect rect;
        std::array<qint64, 3> score{};
    };
    MonitorPlace monitorPlace(const QSize &preferred, const QSize &smallest, const QRect &taken) const;
    // Two monitors that find no room apart share the place one would have,
    // side by side or one above the other, so that both stay in sight.
    std::pair<QRect, QRect> sharedMonitorPlaces(const QSize &preferred, const QSize &smallest) const;
    // The monitor that was on the screen first: it keeps the first of two
    // places that the monitors share, and is shown first when the window
    // comes back, so that neither takes the other's side when one is shown
    // again.
    Servicemonitor *leadingMonitor = nullptr;
    // Between a monitor and the window or the other monitor: a gap that
    // the window manager's borders do not fill.
    static constexpr int MonitorGap = 12;
    // The title bar and the buttons of the window, on the screen.
    QList<QRect> buttonsOnScreen() const;
    static constexpr QSize SmallestMonitor{240, 120};
    void stopProgram(const Program &p);
    // Polls the service until it reaches the target state, leaves the
    // pending one, or the user cancels.
    void followService(const Program &p, const QString &text, RService::State pending, RService::State target);
    void removeService(const Program &p);
    void pipeData(const Program &p);
    void processFinished(const Program &p, int exitCode);

    // Local farmhand link.
    void handleInstanceCount(const QString &text);
    void handleInstanceStatus(const QString &text);
    // Whether the link's peer is the farmhand of this machine, not another
    // local user's program holding its port.
    bool trustedFarmhand();
    // A killed service tells the warden nothing; its broken link is the
    // sign. Until the service manager tells it stopped, or the link is
    // back, the service is asked again on each tick.
    void recheckLostFarmhandService();
    // The user id of the farmhand service's account; none for the service
    // manager's own account, or when it cannot be told.
    std::optional<uint> farmhandAccount() const;

    RService::ServiceManager &services;
    QIntValidator *portValidator;
    const DesktopTray &tray;
    QString stateFolder;
    // The longest wait for the notification area to place a new icon.
    static constexpr int BalloonPlaceWaitMs = 3000;
    QTimer balloonWait;
    QElapsedTimer balloonClock;
    QRect unplacedIcon;
    // The window's frame when it last went to the tray.
    QRect leftAt;
    // The last refusal of the link's peer, told once until it changes.
    QString refusedFarmhand;
    // The link reached the farmhand of this machine.
    bool farmhandLinked = false;
    // That link broke while the farmhand was shown running as a service.
    bool farmhandLinkLost = false;
};
