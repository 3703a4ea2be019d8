#pragma once

#include <QDateTime>
#include <QObject>
#include <QSet>

#include <functional>

// The alarm thresholds of the console preferences (group "Alarms").
struct alarmSettings
{
    bool enableCpuAlarm = false;
    int cpuAlarmPercent = 10;
    int cpuAlarmThresold = 60;
    bool enableRamAlarm = false;
    bool enableSwapAlarm = false;
    int ramAlarmPercent = 90;
    int ramSwapAlarmPercent = 50;
    bool enableDiskAlarm = false;
    int diskAlarmPercent = 90;
};

// The farm-wide side of the instance alarms: the thresholds, the node ids
// whose alarm is raised and those whose alarm the user accepted, per kind.
// Each instance reports its state here after every evaluation; the console
// follows the signals to sound the alarms and keeps the accepted sets in
// its alarms file (accepted() to save, setAccepted() after loading).
class instanceAlarms : public QObject
{
    Q_OBJECT

public:
    enum Kind { Cpu, Ram, Disk, KindCount };

    explicit instanceAlarms(QObject *parent = nullptr);

    void setSettings(const alarmSettings &settings) { m_settings = settings; }
    const alarmSettings &settings() const { return m_settings; }

    // The clock of the low-CPU time (tests set their own).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

    QSet<int> raised(Kind kind) const { return m_raised[kind]; }
    QSet<int> accepted(Kind kind) const { return m_accepted[kind]; }
    void setAccepted(Kind kind, const QSet<int> &ids) { m_accepted[kind] = ids; }
    bool isAccepted(Kind kind, int id) const { return m_accepted[kind].contains(id); }
    void addAccepted(Kind kind, int id);
    // Takes the id out of the accepted set (acceptedDropped when it was in).
    void dropAccepted(Kind kind, int id);

    // One evaluation's outcome for a kind: raised (and not accepted) or not.
    void report(Kind kind, int id, bool raise);
    // A node that no longer exists: out of every raised and accepted set.
    void forget(int id);
    // Clears every raised alarm (the accepted sets stay).
    void clearRaised();

signals:
    void alarmRaised(int kind, int nodeId);
    void alarmCleared(int kind, int nodeId);
    void acceptedDropped(int kind, int nodeId);
    // The user accepted the alarm (the console keeps it in its alarms file).
    void acceptedAdded(int kind, int nodeId);

private:
    alarmSettings m_settings;
    std::function<QDateTime()> m_clock;
    QSet<int> m_raised[KindCount];
    QSet<int> m_accepted[KindCount];
};
