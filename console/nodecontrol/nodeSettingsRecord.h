#pragma once

#include <rclientlib/RDriveMap.h>
#include <rclientlib/RPriorityOverride.h>
#include <rclientlib/RTimeRule.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// A render node's settings as the node keeps them: one positional UTF-8 text
// of 69 fields, each followed by "\n", with no header, version or count. The
// node sends it in answer to a settings request and takes it back to store
// it; the console keeps whole records on its clipboards and in presets.
//
// Every field is kept as the text that arrived, so a record read and
// written again is unchanged; the typed accessors read the forms (flags,
// indexes, sub-records) the way the settings dialog shows them. Fields that
// a newer node sends after the last known one are kept and written back.
class nodeSettingsRecord
{
public:
    enum class Field : int {
        numInstances,
        nodePriority,
        processesLogsFolder,
        dispatcherAddress,
        dispatcherPort,
        managementPort,
        enableHB,
        HBResolution,
        broadcastPresence,
        enablePassword,
        managementPassword,
        connectionResolution,
        abortOnConnectionDrop,
        startPaused,
        suppressLogs,
        enableWinAutomap,
        procTimeout,
        childProcPriority,
        templateVariables,
        driveMaps,
        availabilityRules,
        timeRulesAvailableByDefault,
        timeRulesWaitTasksTermination,
        unavailableOnLogin,
        waitForTaskTermination,
        trackRemoteAsLogins,
        username,
        password,
        timeRulesMakeControllable,
        shutdownWithNoUsers,
        shutdownTrackRemoteLoggings,
        shutdownWhenIdle,
        shutdownWhenIdleMinutes,
        shutdownWhenPaused,
        shutdownWhenPausedMinutes,
        shutdownRules,
        wakeupAtFullLoad,
        wakeupWhenRequiredByPool,
        wakeupRules,
        shutdownAction,
        repositoryIds,
        activityLogsFolder,
        clearActivityLogsOlderThan,
        activityLogsDays,
        clearActivityLogsExceeds,
        activityLogsExceedsMb,
        clearProcessesLogsOlderThan,
        processesLogsDays,
        clearProcessesLogsExceeds,
        processesLogsExceedsMb,
        priorityOverrides,
        winAutomapDisconnectionPolicy,
        processKillEntireTree,
        processPriorityEntireTree,
        broadcastResolution,
        logSeverityLevel,
        wakeupMatchAvailability,
        shutdownMatchAvailability,
        availableOnProcess,
        unavailableOnProcess,
        availableOnProcessNames,
        unavailableOnProcessNames,
        rescanLogFilesystem,
        rescanLogFilesystemResolution,
        usageResolution,
        useShell,
        pythonOutput,
        timeRulesAvailableOnPowerSaving,
        useSigTermOnUnix,
    };
    static constexpr int FieldCount = 69;
    // Nodes older than the last field send one field less.
    static constexpr int MinimumFieldCount = 68;

    struct TemplateVariable
    {
        int templateId = 0;
        QString name;
        QString value;
        bool operator==(const TemplateVariable &other) const
        {
            return templateId == other.templateId && name == other.name && value == other.value;
        }
    };

    // Every field empty.
    nodeSettingsRecord();

    static const char *fieldName(Field field);

    // Reads the record up to its first zero byte. False, with the record
    // unchanged, when it has fewer than 68 fields; a record of 68 leaves
    // useSigTermOnUnix as it was.
    bool Unmarshall(const QByteArray &bytes);
    // Every field followed by "\n", as UTF-8.
    QByteArray Marshall() const;

    QString value(Field field) const;
    // A newline (or zero byte) would shift every later field: they are
    // removed.
    void setValue(Field field, const QString &text);

    // A flag is set when its text reads as a non-zero decimal number.
    bool flag(Field field) const;
    void setFlag(Field field, bool on);
    // The field as a decimal number; 0 when it is not one.
    int number(Field field) const;

    // The current item of the field's choice: childProcPriority and
    // logSeverityLevel keep the item plus one and read 0 outside 1..4;
    // shutdownAction reads 0 outside 0..4; the other choices are taken as
    // they are (an item the choice lacks selects none).
    int index(Field field) const;
    void setIndex(Field field, int item);

    QList<RClientLib::RDriveMap> driveMaps() const;
    void setDriveMaps(const QList<RClientLib::RDriveMap> &maps);
    // availabilityRules, shutdownRules or wakeupRules; a text that does not
    // read as a list gives none.
    QVector<RClientLib::RTimeRule> timeRules(Field field) const;
    void setTimeRules(Field field, const QVector<RClientLib::RTimeRule> &rules);
    QVector<RClientLib::RPriorityOverride> priorityOverrides() const;
    void setPriorityOverrides(const QVector<RClientLib::RPriorityOverride> &overrides);
    // Ids that are not numbers are skipped.
    QList<int> repositoryIds() const;
    void setRepositoryIds(const QList<int> &ids);
    // Complete triples only; a template id that is not a number reads as 0.
    QList<TemplateVariable> templateVariables() const;
    void setTemplateVariables(const QList<TemplateVariable> &variables);

    // The six lines the dispatcher is told for each offline instance of the
    // node: the three wakeup flags, the availability and wakeup rules and
    // whether the node is available by default.
    QByteArray rulesSummary() const;

    // Fields after the last known one, as a newer node sent them.
    QStringList extraFields() const { return m_extra; }

    bool operator==(const nodeSettingsRecord &other) const
    {
        return m_fields == other.m_fields && m_extra == other.m_extra;
    }
    bool operator!=(const nodeSettingsRecord &other) const { return !(*this == other); }

private:
    QStringList m_fields;
    QStringList m_extra;
};
