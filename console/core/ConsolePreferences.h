#pragma once

#include <QColor>
#include <QObject>
#include <QString>

// Every preference of the console's user. The console holds one by value and
// hands it to the views that read it; loading and saving live in the
// console's PreferencesSettings.
class consolePreferences : public QObject
{
    Q_OBJECT
public:
    static constexpr int ColorCount = 31;

    consolePreferences();

    // Assigns the 31 default graph colours, then emits colorsChanged() once.
    void resetColors();
    void setDefaultColors() { resetColors(); }
    static QColor defaultColor(int index);

    QColor color(int index) const { return colors[index]; }
    // Emits colorsChanged() on every call, changed or not.
    void setColor(int index, const QColor &color);

    bool showFloating = true;
    bool askConfirm = true;
    bool paintDetailed = true;
    bool checkUpdates = true;
    bool autocheckServices = false;
    bool codeAutoIndent = true;
    int codeIndentationMode = 0;
    int codeIndentationSpaces = 4;
    bool showInstancesPopups = true;
    bool showJobsPopups = true;
    bool keepManagementSocket = false;
    bool listenOnUdpBroadcast = false;
    bool jobInteractiveSearch = true;
    bool foldersProgress = false;
    int packetSize = 4;
    int priority = 1;
    int maxNodes = 0;
    int defaultEngine = 1;
    int managementPort = 9785;
    int maximumSamples = 64;
    int hostViewDoubleClickAction = 1;
    int jobViewDoubleClickAction = 11;
    int chunkViewDoubleClickAction = 0;
    int jobProgressViewMode = 0;
    float startFrame = 1.0f;
    float endFrame = 1.0f;
    float byFrame = 1.0f;
    int numberBy = 1;
    int stepBy = 1;
    QString textViewer;
    QString imageViewer;
    QString defaultPool;
    QString winExec;
    QString winArgs;
    QString linuxExec;
    QString linuxArgs;
    QString macExec;
    QString macArgs;
    QString sshLogin;
    // Kept in the desktop keyring, never in the settings file.
    QString sshPassword;
    QString sshExec;
    // The SMB port of Windows nodes that answer on another than the standard
    // ones (settings key "network/smbPort", set by hand); 0, the standard ones.
    int smbPort = 0;
    QString sshArgs;
    QString helpLink;
    QString defaultskin;
    QColor colors[ColorCount];
    bool enableCpuAlarm = false;
    bool cpuAlarmPlaysound = true;
    bool cpuAlarmKeepPersistance = true;
    bool cpuAlarmLoop = true;
    int cpuAlarmPercent = 10;
    int cpuAlarmThresold = 60;
    int cpuAlarmLoopDelay = 10;
    QString cpuAlarmSound;
    bool enableRamAlarm = false;
    bool enableSwapAlarm = false;
    bool ramAlarmPlaysound = true;
    bool ramAlarmKeepPersistance = true;
    bool ramAlarmLoop = true;
    int ramAlarmPercent = 90;
    int ramSwapAlarmPercent = 50;
    int ramAlarmLoopDelay = 10;
    QString ramAlarmSound;
    bool enableDiskAlarm = false;
    bool diskAlarmPlaySound = true;
    bool diskAlarmKeepPersistance = true;
    bool diskAlarmLoop = true;
    int diskAlarmPercent = 90;
    int diskAlarmLoopDelay = 10;
    QString diskAlarmSound;

    // Where the SSH password lives: true when the keyring holds it. When no
    // keyring answers the password is kept for this run only, and
    // sshPasswordStorageNote says so for the preferences dialog.
    bool sshPasswordInKeyring = false;
    // No keyring answered and the password is the one an older version
    // left in the settings file, which keeps it.
    bool sshPasswordInSettingsFile = false;
    QString sshPasswordStorageNote;

    // The default of "helpLink", shared with the preferences dialog.
    static QString defaultHelpLink();

signals:
    void colorsChanged();
    // A display preference changed (floating numbers, detailed painting):
    // views showing figures repaint.
    void displayChanged();
};
