/*
 * Holds a node's settings record as text fields, one per Field, kept in m_fields. Unmarshall()
 * splits the received text at newlines, and Marshall() writes each field back followed by a
 * newline. Lines past the known fields are kept in m_extra so that they survive a round trip. All
 * writes go through setValue(), which strips newlines and zero bytes so that a value cannot shift
 * the following fields. The typed accessors each encode a field their own way: flags as "1"/"0",
 * combo indices with offsets, drive maps, comma lists, base64 template variables, and time rules
 * and priority overrides through the RClientLib marshalling.
 */
#include "nodeSettingsRecord.h"

namespace {

using Field = nodeSettingsRecord::Field;

// The order must match the Field enum, because a field's name is found by the field's integer
// value.
const char *const FieldNames[nodeSettingsRecord::FieldCount] = {
    "numInstances",
    "nodePriority",
    "processesLogsFolder",
    "dispatcherAddress",
    "dispatcherPort",
    "managementPort",
    "enableHB",
    "HBResolution",
    "broadcastPresence",
    "enablePassword",
    "managementPassword",
    "connectionResolution",
    "abortOnConnectionDrop",
    "startPaused",
    "suppressLogs",
    "enableWinAutomap",
    "procTimeout",
    "childProcPriority",
    "templateVariables",
    "driveMaps",
    "availabilityRules",
    "timeRulesAvailableByDefault",
    "timeRulesWaitTasksTermination",
    "unavailableOnLogin",
    "waitForTaskTermination",
    "trackRemoteAsLogins",
    "username",
    "password",
    "timeRulesMakeControllable",
    "shutdownWithNoUsers",
    "shutdownTrackRemoteLoggings",
    "shutdownWhenIdle",
    "shutdownWhenIdleMinutes",
    "shutdownWhenPaused",
    "shutdownWhenPausedMinutes",
    "shutdownRules",
    "wakeupAtFullLoad",
    "wakeupWhenRequiredByPool",
    "wakeupRules",
    "shutdownAction",
    "repositoryIds",
    "activityLogsFolder",
    "clearActivityLogsOlderThan",
    "activityLogsDays",
    "clearActivityLogsExceeds",
    "activityLogsExceedsMb",
    "clearProcessesLogsOlderThan",
    "processesLogsDays",
    "clearProcessesLogsExceeds",
    "processesLogsExceedsMb",
    "priorityOverrides",
    "winAutomapDisconnectionPolicy",
    "processKillEntireTree",
    "processPriorityEntireTree",
    "broadcastResolution",
    "logSeverityLevel",
    "wakeupMatchAvailability",
    "shutdownMatchAvailability",
    "availableOnProcess",
    "unavailableOnProcess",
    "availableOnProcessNames",
    "unavailableOnProcessNames",
    "rescanLogFilesystem",
    "rescanLogFilesystemResolution",
    "usageResolution",
    "useShell",
    "pythonOutput",
    "timeRulesAvailableOnPowerSaving",
    "useSigTermOnUnix",
};

int at(Field field)
{
    return int(field);
}

bool isValid(Field field)
{
    // Out-of-range fields read as empty, and writes to them are ignored.
    return at(field) >= 0 && at(field) < nodeSettingsRecord::FieldCount;
}

// A newline inside a value would split it into two record lines and move every later field down by
// one. A zero byte would end the record early in textUpToZero().
QString singleLine(QString text)
{
    text.remove(QLatin1Char('\n'));
    text.remove(QChar(0));
    return text;
}

// The bytes up to the first zero byte, as UTF-8.
QString textUpToZero(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\0');
    return QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
}

bool isTimeRuleField(Field field)
{
    return field == Field::availabilityRules || field == Field::shutdownRules || field == Field::wakeupRules;
}

} // namespace

nodeSettingsRecord::nodeSettingsRecord()
{
    // Gives all FieldCount entries an empty value, so value() and setValue() can index before any
    // Unmarshall().
    for (int i = 0; i < FieldCount; ++i)
        m_fields << QString();
}

const char *nodeSettingsRecord::fieldName(Field field)
{
    return isValid(field) ? FieldNames[at(field)] : "";
}

bool nodeSettingsRecord::Unmarshall(const QByteArray &bytes)
{
    const QStringList parts = textUpToZero(bytes).split(QLatin1Char('\n'));
    // When the record is too short, the call fails and the fields are left as they were.
    if (parts.size() < MinimumFieldCount)
        return false;
    for (int i = 0; i < MinimumFieldCount; ++i)
        m_fields[i] = parts.at(i);
    if (parts.size() > MinimumFieldCount)
        m_fields[FieldCount - 1] = parts.at(FieldCount - 1);
    // Whatever follows the known fields, less the empty part after the
    // final "\n".
    m_extra = parts.mid(FieldCount);
    // Marshall() ends every line with "\n", so splitting "a\nb\n" gives "a", "b" and "". Dropping
    // that last empty part stops each round trip from adding one more empty line.
    if (!m_extra.isEmpty() && m_extra.last().isEmpty())
        m_extra.removeLast();
    return true;
}

QByteArray nodeSettingsRecord::Marshall() const
{
    QString text;
    for (const QString &field : m_fields)
        text += field + QLatin1Char('\n');
    for (const QString &field : m_extra)
        text += field + QLatin1Char('\n');
    return text.toUtf8();
}

QString nodeSettingsRecord::value(Field field) const
{
    return isValid(field) ? m_fields.at(at(field)) : QString();
}

void nodeSettingsRecord::setValue(Field field, const QString &text)
{
    if (isValid(field))
        m_fields[at(field)] = singleLine(text);
}

bool nodeSettingsRecord::flag(Field field) const
{
    // Non-numeric text reads as 0 through toInt(), so it counts as off.
    return number(field) != 0;
}

void nodeSettingsRecord::setFlag(Field field, bool on)
{
    setValue(field, on ? QStringLiteral("1") : QStringLiteral("0"));
}

int nodeSettingsRecord::number(Field field) const
{
    return value(field).toInt();
}

int nodeSettingsRecord::index(Field field) const
{
    const int stored = number(field);
    switch (field) {
    case Field::childProcPriority:
    case Field::logSeverityLevel:
        // Stored 1 to 4 becomes index 0 to 3, so stored 3 gives 2. Stored 0 or 7 falls back to
        // index 0.
        return stored >= 1 && stored <= 4 ? stored - 1 : 0;
    case Field::shutdownAction:
        // shutdownAction keeps 0 to 4 as it is, and anything else gives 0.
        return stored >= 0 && stored <= 4 ? stored : 0;
    default:
        return stored;
    }
}

void nodeSettingsRecord::setIndex(Field field, int item)
{
    const bool plusOne = field == Field::childProcPriority || field == Field::logSeverityLevel;
    // The inverse of index() for in-range values: item 2 of childProcPriority is stored as "3".
    setValue(field, QString::number(plusOne ? item + 1 : item));
}

QList<RClientLib::RDriveMap> nodeSettingsRecord::driveMaps() const
{
    QList<RClientLib::RDriveMap> maps;
    // Entries are ended by '?' and their parts split by '#', in the order drive, path, connection
    // policy, disconnection policy.
    const QStringList entries = value(Field::driveMaps).split(QLatin1Char('?'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('#'));
        // An entry without a path is dropped.
        if (parts.size() < 2)
            continue;
        RClientLib::RDriveMap map;
        map.setDrive(parts.at(0).toUtf8());
        map.setPath(parts.at(1).toUtf8());
        // Missing policies default to 0. For example, "Z#/share#1?" gives drive "Z", path
        // "/share", connection 1 and disconnection 0.
        map.setConnectionPolicy(parts.size() > 2 ? parts.at(2).toInt() : 0);
        map.setDisconnectionPolicy(parts.size() > 3 ? parts.at(3).toInt() : 0);
        maps << map;
    }
    return maps;
}

void nodeSettingsRecord::setDriveMaps(const QList<RClientLib::RDriveMap> &maps)
{
    QString text;
    // All four parts are always written, each entry ended by '?', in the form driveMaps() reads
    // back.
    for (const RClientLib::RDriveMap &map : maps)
        text += QString::fromUtf8(map.getDrive()) + QLatin1Char('#') + QString::fromUtf8(map.getPath())
                + QLatin1Char('#') + QString::number(map.getConnectionPolicy()) + QLatin1Char('#')
                + QString::number(map.getDisconnectionPolicy()) + QLatin1Char('?');
    setValue(Field::driveMaps, text);
}

QVector<RClientLib::RTimeRule> nodeSettingsRecord::timeRules(Field field) const
{
    QVector<RClientLib::RTimeRule> rules;
    // Only the availability, shutdown and wakeup rule fields are parsed; any other field gives an
    // empty list, and setTimeRules() ignores it.
    if (isTimeRuleField(field))
        RClientLib::RTimeRule::Unmarshall(value(field).toUtf8(), rules);
    return rules;
}

void nodeSettingsRecord::setTimeRules(Field field, const QVector<RClientLib::RTimeRule> &rules)
{
    if (isTimeRuleField(field))
        setValue(field, QString::fromUtf8(RClientLib::RTimeRule::Marshall(rules)));
}

QVector<RClientLib::RPriorityOverride> nodeSettingsRecord::priorityOverrides() const
{
    QVector<RClientLib::RPriorityOverride> overrides;
    RClientLib::RPriorityOverride::Unmarshall(value(Field::priorityOverrides).toUtf8(), overrides);
    return overrides;
}

void nodeSettingsRecord::setPriorityOverrides(const QVector<RClientLib::RPriorityOverride> &overrides)
{
    setValue(Field::priorityOverrides, QString::fromUtf8(RClientLib::RPriorityOverride::Marshall(overrides)));
}

QList<int> nodeSettingsRecord::repositoryIds() const
{
    QList<int> ids;
    // Parts are trimmed and the ones that are not numbers are dropped, so "3, x,7" gives 3 and 7.
    for (const QString &part : value(Field::repositoryIds).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

void nodeSettingsRecord::setRepositoryIds(const QList<int> &ids)
{
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    setValue(Field::repositoryIds, parts.join(QLatin1Char(',')));
}

QList<nodeSettingsRecord::TemplateVariable> nodeSettingsRecord::templateVariables() const
{
    QList<TemplateVariable> variables;
    // The field holds base64 of UTF-8 lines in triples: template id, name, value.
    const QByteArray decoded = QByteArray::fromBase64(value(Field::templateVariables).toLatin1());
    const QStringList parts = textUpToZero(decoded).split(QLatin1Char('\n'));
    // Only complete triples are read. Two variables end in "\n", so they give seven parts, and k
    // stops at 2 because 3*2+2 = 8 is not below 7.
    for (int k = 0; 3 * k + 2 < parts.size(); ++k) {
        TemplateVariable variable;
        variable.templateId = parts.at(3 * k).toInt();
        variable.name = parts.at(3 * k + 1);
        variable.value = parts.at(3 * k + 2);
        variables << variable;
    }
    return variables;
}

void nodeSettingsRecord::setTemplateVariables(const QList<TemplateVariable> &variables)
{
    QString text;
    for (const TemplateVariable &variable : variables)
        text += QString::number(variable.templateId) + QLatin1Char('\n') + singleLine(variable.name)
                + QLatin1Char('\n') + singleLine(variable.value) + QLatin1Char('\n');
    // Base64 turns the multi-line text into one line, so it fits in a single record field.
    setValue(Field::templateVariables, QString::fromLatin1(text.toUtf8().toBase64()));
}

QByteArray nodeSettingsRecord::rulesSummary() const
{
    // Six lines, each ending in a newline: the three wakeup flags, then the availability rules,
    // the wakeup rules, and the available-by-default flag.
    const auto flagLine = [this](Field field) { return QByteArray(flag(field) ? "1\n" : "0\n"); };
    return flagLine(Field::wakeupAtFullLoad) + flagLine(Field::wakeupWhenRequiredByPool)
           + flagLine(Field::wakeupMatchAvailability) + value(Field::availabilityRules).toUtf8() + '\n'
           + value(Field::wakeupRules).toUtf8() + '\n' + flagLine(Field::timeRulesAvailableByDefault);
}
