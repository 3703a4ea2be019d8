#pragma once

#include <QSet>
#include <QString>

// The accepted alarms of the three kinds, as kept in Alarms.xml.
struct AcceptedAlarms
{
    QSet<int> cpu;
    QSet<int> ram;
    QSet<int> disk;
};

// Which kinds keep their accepted alarms from one run to the next.
struct AlarmPersistence
{
    bool cpu = true;
    bool ram = true;
    bool disk = true;
};

namespace AlarmsFile {

enum class ReadResult { Ok, Missing, Invalid };

// Reads the file into emptied sets; ids of a kind that is not kept are
// dropped. An invalid file leaves what was read before the fault.
ReadResult read(const QString &path, const AlarmPersistence &keep, AcceptedAlarms &alarms,
                QString *error = nullptr);

// Writes the three sets atomically. On failure the old file stays as it was
// and error holds the reason.
bool write(const QString &path, const AcceptedAlarms &alarms, QString *error = nullptr);

} // namespace AlarmsFile
