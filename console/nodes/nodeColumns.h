#pragma once

#include <QString>
#include <QVariant>

// The 30 columns of the instances and hosts models, their header titles and
// the content keys by which a view's columns name them.
namespace nodeColumns {

enum Column {
    InstanceName, Service, TemplatesExclusion, JobsExclusion, RealtimeLog, Id, IpAddress,
    Priority, ProcessPriority, Platform, Procs, Status, MemoryUsage, CpuUsage, CurrentJob,
    CurrentChunk, Notes, MacAddresses, CommandLine, Progress, ProcessorsType, ProcessorsSpeed,
    ProcessorsCores, ProcessorsUnits, AverageDisksUsage, OsDescription, AffinityMask, Alarm,
    Version, Elapsed, Count
};

// Untranslated header title of a column (empty outside 0..29).
const char *title(int column);
// Content key of a column (empty outside 0..29).
QString key(int column);
// The column of a content key (exact match), or -1.
int columnOfKey(const QString &key);
// The Platform cell of a host platform bit (1, 2 or 4); none for others.
QVariant platformText(int platform);

} // namespace nodeColumns
