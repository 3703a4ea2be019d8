#pragma once

#include <nodecontrol/nodeSettingsRecord.h>
#include <rclientlib/RFarmConstants.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

struct SimFarmhandOptions;

// What the scripted farmhand plays: one render node host with its settings
// record, its log files and its render instances, generated from a seed.
class SimNode
{
public:
    enum class LogKind { Process, Activity };

    struct Instance
    {
        int status = RClientLib::NodeStatus::Idle;
        int priority = 2;   // 1 Idle, 2 Normal, 3 High, 4 Realtime
    };

    void generate(const SimFarmhandOptions &options);

    // The record as the node sends it: the management and impersonation
    // passwords are never sent back, their fields go out empty.
    QByteArray settingsForConsole() const;
    // The record as the node keeps it, passwords included.
    const nodeSettingsRecord &settings() const { return m_settings; }
    // Stores a record from the console; an empty password field keeps the
    // password the node has. False, with nothing changed, for a record that
    // does not read.
    bool storeSettings(const QByteArray &bytes, QString *error);
    int storedCount() const { return m_stored; }
    // Whether the node asks for its management password before changes,
    // and that password (which may be empty).
    bool passwordEnabled() const;
    QString managementPassword() const;

    QStringList logNames(LogKind kind) const;
    bool hasLog(LogKind kind, const QString &name) const;
    QByteArray logContent(LogKind kind, const QString &name) const;
    // "*" removes every log of the kind. False when there is no such log.
    bool removeLog(LogKind kind, const QString &name);
    // Adds or replaces a log file (tests that need a file of a given name).
    void addLog(LogKind kind, const QString &name, const QByteArray &content)
    {
        logs(kind).insert(name, content);
    }

    QString hostName() const { return m_hostName; }
    int instanceCount() const { return m_instances.size(); }
    // Instance numbers are 1-based; null when there is no such instance.
    Instance *instance(int number);
    const Instance *instance(int number) const;

private:
    QMap<QString, QByteArray> &logs(LogKind kind) { return kind == LogKind::Process ? m_processLogs : m_activityLogs; }
    const QMap<QString, QByteArray> &logs(LogKind kind) const
    {
        return kind == LogKind::Process ? m_processLogs : m_activityLogs;
    }

    QString m_hostName;
    nodeSettingsRecord m_settings;
    int m_stored = 0;
    QMap<QString, QByteArray> m_processLogs;
    QMap<QString, QByteArray> m_activityLogs;
    QList<Instance> m_instances;
};
