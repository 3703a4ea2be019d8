#pragma once

#include <QDateTime>

// The alarm state of one instance: which conditions hold, which of them
// the user accepted, and when the current stretch of low CPU usage began.
class instanceAlarmState
{
public:
    bool getRamAlarm() const { return ramAlarm; }
    bool getDiskAlarm() const { return diskAlarm; }
    bool getCpuAlarm() const { return cpuAlarm; }
    bool getRamAccepted() const { return ramAccepted; }
    bool getDiskAccepted() const { return diskAccepted; }
    bool getCpuAccepted() const { return cpuAccepted; }
    QDateTime getLowCpuStart() const { return lowCpuStart; }

    void setRamAccepted(bool on) { ramAccepted = on; }
    void setDiskAccepted(bool on) { diskAccepted = on; }
    void setCpuAccepted(bool on) { cpuAccepted = on; }

    // A kind that is raised and not accepted.
    bool isSounding() const
    {
        return (ramAlarm && !ramAccepted) || (diskAlarm && !diskAccepted)
               || (cpuAlarm && !cpuAccepted);
    }

    bool ramAlarm = false;
    bool diskAlarm = false;
    bool cpuAlarm = false;
    bool ramAccepted = false;
    bool diskAccepted = false;
    bool cpuAccepted = false;
    QDateTime lowCpuStart;
};
