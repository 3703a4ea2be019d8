// Alarm sounds, the two console timers and the accepted alarms file.
#include "Console.h"

#include "ConsoleMessages.h"
#include "nodes/instancesBaseModel.h"

#include <QSound>

void Console::raiseCpuAlarm(int id)
{
    cpuAlarm.raise(id, acceptedAlarms.cpu);
}

void Console::raiseRamAlarm(int id)
{
    ramAlarm.raise(id, acceptedAlarms.ram);
}

void Console::raiseDiskAlarm(int id)
{
    diskAlarm.raise(id, acceptedAlarms.disk);
}

void Console::clearCpuAlarm(int id)
{
    cpuAlarm.clear(id);
}

void Console::clearRamAlarm(int id)
{
    ramAlarm.clear(id);
}

void Console::clearDiskAlarm(int id)
{
    diskAlarm.clear(id);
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
    const consolePreferences &p = preferences;
    playAlarm(cpuAlarm, cpuAlarmSoundPlayer, p.cpuAlarmLoopDelay, p.cpuAlarmLoop,
              p.cpuAlarmPlaysound, now);
    playAlarm(ramAlarm, ramAlarmSoundPlayer, p.ramAlarmLoopDelay, p.ramAlarmLoop,
              p.ramAlarmPlaysound, now);
    playAlarm(diskAlarm, diskAlarmSoundPlayer, p.diskAlarmLoopDelay, p.diskAlarmLoop,
              p.diskAlarmPlaySound, now);
}

void Console::elapsedTimerAction()
{
    // Every row re-read on each step, so rows that come or go meanwhile are
    // taken as they are.
    if (!instancesModel)
        return;
    for (int row = 0; row < instancesModel->rowCount(); ++row)
        instancesModel->elapsedChanged(instancesModel->instances().at(row));
}

void Console::recreateAlarmSounds()
{
    // Without a sound file there is nothing to play, so no player (and no
    // audio device) is needed.
    auto make = [this](const QString &file) -> QSound * {
        return file.isEmpty() ? nullptr : new QSound(file, this);
    };
    delete cpuAlarmSoundPlayer;
    delete ramAlarmSoundPlayer;
    delete diskAlarmSoundPlayer;
    cpuAlarmSoundPlayer = make(preferences.cpuAlarmSound);
    ramAlarmSoundPlayer = make(preferences.ramAlarmSound);
    diskAlarmSoundPlayer = make(preferences.diskAlarmSound);
}

void Console::loadAlarms()
{
    AlarmPersistence keep;
    keep.cpu = preferences.cpuAlarmKeepPersistance;
    keep.ram = preferences.ramAlarmKeepPersistance;
    keep.disk = preferences.diskAlarmKeepPersistance;
    // A missing or foreign file leaves no accepted alarms; nothing to tell.
    AlarmsFile::read(userDataFile(QStringLiteral("Alarms.xml")), keep, acceptedAlarms);
}

bool Console::saveAlarms()
{
    if (!preferences.ramAlarmKeepPersistance)
        acceptedAlarms.ram.clear();
    if (!preferences.cpuAlarmKeepPersistance)
        acceptedAlarms.cpu.clear();
    if (!preferences.diskAlarmKeepPersistance)
        acceptedAlarms.disk.clear();
    const QString path = userDataFile(QStringLiteral("Alarms.xml"));
    QString error;
    if (AlarmsFile::write(path, acceptedAlarms, &error))
        return true;
    ConsoleMessages::warning(
        this, tr("Alarms won't be saved:\nCannot write file %1:\n%2.").arg(path, error));
    return false;
}
