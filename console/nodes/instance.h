#pragma once

#include "instanceAlarmState.h"
#include "instanceAlarms.h"

#include <rclientlib/RNode.h>

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

class host;
class instancesBaseModel;
#include "rtlogView.h"

// One render node instance as the console keeps it: the dispatcher's node
// record plus what only the console needs (the cells of its row, its
// average disk usage, its realtime log window and its alarm state).
//
// It lives by its reference count (RNode's): the instances model holds one
// reference per row or transfer-list entry; readers outside it Retain.
class instance : public QObject, public RClientLib::RNode
{
    Q_OBJECT

public:
    enum Icon { IdleIcon, StartedIcon, PausedIcon, OfflineIcon, LoggedIcon, ServicesIcon,
                TimeIcon, PythonIcon, NoRightsIcon, ExclusionIcon, LogsViewIcon, WarningIcon,
                WarningAcceptedIcon, IconCount };

    enum StatusCode {
        Idle = 1, Paused = 2, NoRights = 0x8000, TimeLocked = 0x10000, UserLocked = 0x20000,
        Offline = 0x40000, ProcessLocked = 0x80000, PythonLocked = 0x100000
    };

    explicit instance(int nodeId = -1, QObject *parent = nullptr);
    ~instance() override;

    // Fills the shared icon set; `load` gets the skin name ("instances/idle").
    static void loadIcons(const std::function<QIcon(const QString &name)> &load);
    static QIcon icon(Icon which);

    bool getRealtimeLogEnabled() const override { return realtimeLog; }
    void setRealtimeLogEnabled(const bool &on) override { realtimeLog = on; }
    void setStatus(const int &status) override { RNode::setStatus(status); }
    // The usage texts also refresh their sort keys, read once per change
    // rather than on every comparison of a sort.
    void setRamUsage(const QByteArray &usage) override;
    void setCpuUsage(const QByteArray &usage) override;
    float memoryScore() const { return m_memoryScore; }
    float averageCpu() const { return m_averageCpu; }

    // Reads the record; on success updates the disk usage, opens a
    // requested log window and evaluates the alarms. A record that does not
    // read changes nothing and is reported to the model as a data fault.
    bool Unmarshall(const QList<QByteArray> &lines) override;
    bool Unmarshall(const QByteArray &text) override;

    QVariant displayData(int column, bool showFloating = true) const;
    QVariant decorationData(int column) const;

    static bool isBusyStatus(int status) { return status >= 4 && status <= 4096; }
    bool isBusy() const { return isBusyStatus(getStatus()); }
    bool hasElapsed() const;
    QString getElapsedText() const;
    static QString elapsedText(qint64 seconds);
    double getAverageDisksUsage() const { return averageDisks; }

    // Realtime log window.
    void openRealtimeLogView();
    void requestRealtimeLogView() { openOnNextUpdate = true; }
    void appendRealtimeLog(const QString &text);
    bool isRealtimeLogVisible() const;
    rtlogView *realtimeLogView() const { return logView; }

    // Alarms.
    instanceAlarmState getAlarmState() const { return alarmState; }
    void setAlarmState(const instanceAlarmState &state);
    void evaluateAlarms();
    // The user accepts the kind's alarm (node action).
    void acceptAlarm(instanceAlarms::Kind kind);

    // Where the models keep it (not owning).
    host *hostEntry() const { return m_host; }

public slots:
    void deallocLogView();

private:
    friend class instancesBaseModel;
    friend class hostsBaseModel;

    instancesBaseModel *model() const;
    bool afterUnmarshall(bool read);
    void updateAverageDisks();

    QPointer<rtlogView> logView;
    instanceAlarmState alarmState;
    double averageDisks = 0;
    host *m_host = nullptr;
    float m_memoryScore = 0;
    float m_averageCpu = 0;
    int m_row = -1;
    int m_hostRow = -1;
    bool realtimeLog = false;
    bool openOnNextUpdate = false;
};
