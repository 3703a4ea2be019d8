// Alarm sounds, the two console timers and the accepted alarms file.
#include "Console.h"

#include "ConsoleMessages.h"
#include "nodes/instancesBaseModel.h"

#include <QSound>

void Console::raiseCpuAlarm(int id)
{
    m_cpuAlarm.raise(id, m_acceptedAlarms.cpu);
}

void Console::raiseRamAlarm(int id)
{
    m_ramAlarm.raise(id, m_acceptedAlarms.ram);
}

void Console::raiseDiskAlarm(int id)
{
    m_diskAlarm.raise(id, m_acceptedAlarms.disk);
}

void Console::clearCpuAlarm(int id)
{
    m_cpuAlarm.clear(id);
}

void Console::clearRamAlarm(int id)
{
    m_ramAlarm.clear(id);
}

void Console::clearDiskAlarm(int id)
{
    m_diskAlarm.clear(id);
}

void Console::playAlarm(AlarmState &state, QSound *player, int loopDelay, bool loop, bool play,
                        const QDateTime &now)
{
    if (!state.tick(now, loopDelay, loop))
        return;
    // A sound still playing is not restarted; no audio device plays nothing.
    if (play && player && player->isFinished())
        player->play();
}

void Console::alarmTimerAction()
{
    const QDateTime now = QDateTime::currentDateTime();
    const consolePreferences &p = m_preferences;
    playAlarm(m_cpuAlarm, m_cpuAlarmSoundPlayer, p.cpuAlarmLoopDelay, p.cpuAlarmLoop,
              p.cpuAlarmPlaysound, now);
    playAlarm(m_ramAlarm, m_ramAlarmSoundPlayer, p.ramAlarmLoopDelay, p.ramAlarmLoop,
              p.ramAlarmPlaysound, now);
    playAlarm(m_diskAlarm, m_diskAlarmSoundPlayer, p.diskAlarmLoopDelay, p.diskAlarmLoop,
              p.diskAlarmPlaySound, now);
}

void Console::elapsedTimerAction()
{
    // Every row re-read on each step, so rows that come or go meanwhile are
    // taken as they are.
    if (!m_instancesModel)
        return;
    for (int row = 0; row < m_instancesModel->rowCount(); ++row)
        m_instancesModel->elapsedChanged(m_instancesModel->instances().at(row));
}

void Console::recreateAlarmSounds()
{
    // Without a sound file there is nothing to play, so no player (and no
    // audio device) is needed.
    auto make = [this](const QString &file) -> QSound * {
        return file.isEmpty() ? nullptr : new QSound(file, this);
    };
    delete m_cpuAlarmSoundPlayer;
    delete m_ramAlarmSoundPlayer;
    delete m_diskAlarmSoundPlayer;
    m_cpuAlarmSoundPlayer = make(m_preferences.cpuAlarmSound);
    m_ramAlarmSoundPlayer = make(m_preferences.ramAlarmSound);
    m_diskAlarmSoundPlayer = make(m_preferences.diskAlarmSound);
}

void Console::loadAlarms()
{
    AlarmPersistence keep;
    keep.cpu = m_preferences.cpuAlarmKeepPersistance;
    keep.ram = m_preferences.ramAlarmKeepPersistance;
    keep.disk = m_preferences.diskAlarmKeepPersistance;
    // A missing or foreign file leaves no accepted alarms; nothing to tell.
    AlarmsFile::read(userDataFile(QStringLiteral("Alarms.xml")), keep, m_acceptedAlarms);
}

bool Console::saveAlarms()
{
    if (!m_preferences.ramAlarmKeepPersistance)
        m_acceptedAlarms.ram.clear();
    if (!m_preferences.cpuAlarmKeepPersistance)
        m_acceptedAlarms.cpu.clear();
    if (!m_preferences.diskAlarmKeepPersistance)
        m_acceptedAlarms.disk.clear();
    const QString path = userDataFile(QStringLiteral("Alarms.xml"));
    QString error;
    if (AlarmsFile::write(path, m_acceptedAlarms, &error))
        return true;
    ConsoleMessages::warning(
        this, tr("Alarms won't be saved:\nCannot write file %1:\n%2.").arg(path, error));
    return false;
}
