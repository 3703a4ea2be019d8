/*
 * Keeps the header title and content key of each column in two arrays indexed by the Column enum,
 * and answers lookups both ways. Title and key are looked up by column number, giving empty
 * results outside the range, and the column number is looked up by key through a hash built on
 * first use.
 */
#include "nodeColumns.h"

#include <rclientlib/RFarmConstants.h>

#include <QHash>

namespace nodeColumns {

// Both arrays have Count entries in enum order, so a column added to the enum needs a title and a
// key at the same index.
static const char *const kTitles[Count] = {
    "Instance name", "S", "T", "J", "L", "ID", "IP Address", "Priority", "Process priority",
    "Platform", "Procs", "Status", "Memory usage", "Cpu usage", "Current job", "Current chunk",
    "Notes", "Mac Addresses", "Command line", "Progress", "Processors type",
    "Processors speed", "Processors cores", "Processors units", "Average disks usage",
    "OS Description", "Logical threads affinity", "A", "Version", "Elapsed"};

static const char *const kKeys[Count] = {
    "_builtin_instancename", "_builtin_service", "_builtin_templateexclusion",
    "_builtin_jobsexclusion", "_builtin_realtimelog", "_builtin_id", "_builtin_ipaddress",
    "_builtin_priority", "_builtin_procpriority", "_builtin_platform",
    "_builtin_procnumthreads", "_builtin_status", "_builtin_memusage", "_builtin_cpuusage",
    "_builtin_currentjob", "_builtin_currentchunk", "_builtin_notes", "_builtin_macaddress",
    "_builtin_commandline", "_builtin_progress", "_builtin_procdescription",
    "_builtin_procspeed", "_builtin_procnumcores", "_builtin_procnumunits",
    "_builtin_average_disks_usage", "_builtin_os_description", "_builtin_affinity_mask",
    "_builtin_alarm", "_builtin_version", "_builtin_elapsed"};

const char *title(int column)
{
    return column >= 0 && column < Count ? kTitles[column] : "";
}

QString key(int column)
{
    return column >= 0 && column < Count ? QString::fromLatin1(kKeys[column]) : QString();
}

int columnOfKey(const QString &key)
{
    // Built once, on the first call; keys are matched exactly, case included, and an unknown key
    // gives -1.
    static const QHash<QString, int> columns = [] {
        QHash<QString, int> map;
        for (int c = 0; c < Count; ++c)
            map.insert(QString::fromLatin1(kKeys[c]), c);
        return map;
    }();
    return columns.value(key, -1);
}

// Takes a single platform bit; a combined mask such as 3 matches no case and gives a null
// QVariant, so the cell shows nothing.
QVariant platformText(int platform)
{
    switch (platform) {
    case RClientLib::Platform::Windows:
        return QStringLiteral("Windows");
    case RClientLib::Platform::Linux:
        return QStringLiteral("Linux");
    case RClientLib::Platform::MacOSX:
        return QStringLiteral("Mac");
    default:
        return QVariant();
    }
}

} // namespace nodeColumns
