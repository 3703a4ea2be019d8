/*
 * Builds and holds the node the farmhand plays. generate fills the settings record, the process
 * and activity logs and the instances from one QRandomGenerator seeded with options.seed, so the
 * same options always give the same node. The remaining methods serve the links: settings go out
 * with passwords blanked and come back through storeSettings, logs are named byte arrays in two
 * maps chosen by kind, and instances are addressed by 1-based number. Every value after a random
 * draw depends on the order of draws, so adding or moving a draw changes the rest for any seed.
 */
#include "SimNode.h"

#include "SimFarmhandOptions.h"

#include <QDateTime>
#include <QRandomGenerator>

using Field = nodeSettingsRecord::Field;
using namespace RClientLib;

namespace {

// Four entries each, matching the bounded(4) draws that index them.
const char *const Projects[] = {"castle", "harbour", "orbit", "meadow"};
const char *const Steps[] = {"loading scene", "building geometry", "tracing tile", "writing frame"};

// Fixed instants, so that the same seed always gives the same bytes.
constexpr qint64 FirstLogTime = 1700000000;

// Works in UTC, so rule times do not depend on the machine's time zone.
qint64 utcSeconds(int year, int month, int day, int hour)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::UTC).toSecsSinceEpoch();
}

// Builds `lines` lines, each stamped 7 seconds after the previous one in UTC, with a 1-based line
// number, a random step and a number below 1000; start 1000 gives stamps 1000, 1007, 1014 and so
// on. Each line takes two draws.
QByteArray logText(QRandomGenerator &random, qint64 start, int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i) {
        const qint64 at = start + i * 7;
        text += QDateTime::fromSecsSinceEpoch(at, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1()
                + " [" + QByteArray::number(i + 1) + "] " + Steps[random.bounded(4)] + ' '
                + QByteArray::number(random.bounded(1000)) + '\n';
    }
    return text;
}

} // namespace

void SimNode::generate(const SimFarmhandOptions &options)
{
    QRandomGenerator random(options.seed);
    m_hostName = options.hostName;
    // Starting from a fresh record means a second generate does not keep fields from a record
    // stored by a console.
    m_settings = nodeSettingsRecord();
    m_stored = 0;

    const auto set = [this](Field field, const QString &text) { m_settings.setValue(field, text); };
    set(Field::numInstances, QString::number(options.instances));
    set(Field::nodePriority, QString::number(10 * (1 + random.bounded(10))));
    set(Field::processesLogsFolder, QStringLiteral("/var/log/rovane/processes"));
    set(Field::dispatcherAddress, QStringLiteral("127.0.0.1"));
    set(Field::dispatcherPort, QStringLiteral("9781"));
    set(Field::managementPort, QString::number(options.port));
    m_settings.setFlag(Field::enableHB, true);
    set(Field::HBResolution, QStringLiteral("30"));
    m_settings.setFlag(Field::broadcastPresence, true);
    // Password checks are on exactly when a password was given.
    m_settings.setFlag(Field::enablePassword, !options.password.isEmpty());
    set(Field::managementPassword, options.password);
    set(Field::connectionResolution, QStringLiteral("10"));
    m_settings.setFlag(Field::abortOnConnectionDrop, false);
    m_settings.setFlag(Field::startPaused, random.bounded(4) == 0);
    m_settings.setFlag(Field::suppressLogs, false);
    m_settings.setFlag(Field::enableWinAutomap, random.bounded(2) == 0);
    set(Field::procTimeout, QStringLiteral("60"));
    m_settings.setIndex(Field::childProcPriority, 1);
    m_settings.setTemplateVariables({{1, QStringLiteral("ENABLED"), QStringLiteral("1")},
                                     {1, QStringLiteral("EXECUTABLE"), QStringLiteral("/opt/render/bin/render")},
                                     {2, QStringLiteral("ENABLED"), QString::number(random.bounded(2))}});
    RDriveMap projects;
    projects.setDrive("Z:");
    projects.setPath("\\\\storage\\projects");
    RDriveMap textures;
    textures.setDrive("T:");
    textures.setPath("\\\\storage\\textures");
    textures.setConnectionPolicy(1);
    textures.setDisconnectionPolicy(2);
    m_settings.setDriveMaps({projects, textures});

    // Weekday ranges carry the weekday as the day of a month that starts on
    // a Monday (January 2024).
    RTimeRule nights;
    nights.setType(0);
    nights.setAvailability(1);
    // Nights span day 1 (Monday) 20:00 to day 5 (Friday) 23:00, and the weekend spans day 6 00:00
    // to day 7 23:00.
    nights.setRuleTimeSpan(utcSeconds(2024, 1, 1, 20), utcSeconds(2024, 1, 5, 23));
    RTimeRule weekend;
    weekend.setType(0);
    weekend.setAvailability(1);
    weekend.setRuleTimeSpan(utcSeconds(2024, 1, 6, 0), utcSeconds(2024, 1, 7, 23));
    RTimeRule holidays;
    holidays.setType(1);
    holidays.setAvailability(0);
    holidays.setRuleTimeSpan(utcSeconds(2024, 12, 24, 0), utcSeconds(2024, 12, 26, 23));
    // The same rule objects are reused: nights serve as both availability and wakeup rules, and
    // holidays only as shutdown rules.
    m_settings.setTimeRules(Field::availabilityRules, {nights, weekend});
    m_settings.setFlag(Field::timeRulesAvailableByDefault, true);
    m_settings.setFlag(Field::timeRulesWaitTasksTermination, true);
    m_settings.setFlag(Field::unavailableOnLogin, random.bounded(2) == 0);
    m_settings.setFlag(Field::waitForTaskTermination, true);
    m_settings.setFlag(Field::trackRemoteAsLogins, false);
    set(Field::username, QString());
    set(Field::password, QString());
    m_settings.setFlag(Field::timeRulesMakeControllable, false);
    m_settings.setFlag(Field::shutdownWithNoUsers, true);
    m_settings.setFlag(Field::shutdownTrackRemoteLoggings, false);
    m_settings.setFlag(Field::shutdownWhenIdle, false);
    set(Field::shutdownWhenIdleMinutes, QStringLiteral("30"));
    m_settings.setFlag(Field::shutdownWhenPaused, false);
    set(Field::shutdownWhenPausedMinutes, QStringLiteral("120"));
    m_settings.setTimeRules(Field::shutdownRules, {holidays});
    m_settings.setFlag(Field::wakeupAtFullLoad, random.bounded(2) == 0);
    m_settings.setFlag(Field::wakeupWhenRequiredByPool, true);
    m_settings.setTimeRules(Field::wakeupRules, {nights});
    m_settings.setIndex(Field::shutdownAction, 0);
    m_settings.setRepositoryIds({1, 3});
    set(Field::activityLogsFolder, QStringLiteral("/var/log/rovane"));
    m_settings.setFlag(Field::clearActivityLogsOlderThan, true);
    set(Field::activityLogsDays, QStringLiteral("30"));
    m_settings.setFlag(Field::clearActivityLogsExceeds, false);
    set(Field::activityLogsExceedsMb, QStringLiteral("512"));
    m_settings.setFlag(Field::clearProcessesLogsOlderThan, true);
    set(Field::processesLogsDays, QStringLiteral("14"));
    m_settings.setFlag(Field::clearProcessesLogsExceeds, true);
    set(Field::processesLogsExceedsMb, QStringLiteral("2048"));
    QVector<RPriorityOverride> overrides;
    // Makes at most four overrides, for instances 1 to 4, each owning its own byte of the affinity
    // mask; instance 3 gets 0xff shifted by 16, bits 16 to 23, so four instances fill the low 32
    // bits without overlap.
    for (int i = 1; i <= qMin(options.instances, 4); ++i) {
        RPriorityOverride priority;
        priority.setInstanceId(i);
        priority.setInstancePriority(50 + i);
        priority.setInstanceProcessPriority(2);
        priority.setAffinityMask(quint64(0xff) << (8 * (i - 1)));
        overrides << priority;
    }
    m_settings.setPriorityOverrides(overrides);
    m_settings.setIndex(Field::winAutomapDisconnectionPolicy, 0);
    m_settings.setFlag(Field::processKillEntireTree, true);
    m_settings.setFlag(Field::processPriorityEntireTree, true);
    set(Field::broadcastResolution, QStringLiteral("5"));
    m_settings.setIndex(Field::logSeverityLevel, 1);
    m_settings.setFlag(Field::wakeupMatchAvailability, false);
    m_settings.setFlag(Field::shutdownMatchAvailability, false);
    m_settings.setFlag(Field::availableOnProcess, false);
    m_settings.setFlag(Field::unavailableOnProcess, random.bounded(3) == 0);
    set(Field::availableOnProcessNames, QString());
    set(Field::unavailableOnProcessNames, QStringLiteral("game.exe,editor.exe"));
    m_settings.setFlag(Field::rescanLogFilesystem, false);
    set(Field::rescanLogFilesystemResolution, QStringLiteral("60"));
    set(Field::usageResolution, QStringLiteral("5"));
    m_settings.setFlag(Field::useShell, true);
    m_settings.setIndex(Field::pythonOutput, 2);
    m_settings.setFlag(Field::timeRulesAvailableOnPowerSaving, false);
    m_settings.setFlag(Field::useSigTermOnUnix, random.bounded(2) == 0);

    m_processLogs.clear();
    // Each name starts from a time one hour after the previous log's base plus up to 599 seconds,
    // and "_shot" with the index keeps the names distinct. bounded(options.instances) needs at
    // least one instance, which parse enforces. Each log gets 20 to 399 lines.
    for (int i = 0; i < options.processLogs; ++i) {
        const qint64 time = FirstLogTime + i * 3600 + random.bounded(600);
        const QByteArray name = QByteArray::number(time) + '.' + QByteArray::number(1 + random.bounded(50)) + '.'
                                + QByteArray::number(1 + random.bounded(24)) + '.' + m_hostName.toUtf8() + '_'
                                + QByteArray::number(random.bounded(options.instances)) + '.'
                                + Projects[random.bounded(4)] + "_shot" + QByteArray::number(i) + ".v"
                                + QByteArray::number(1 + random.bounded(3));
        m_processLogs.insert(QString::fromUtf8(name), logText(random, time, 20 + int(random.bounded(380))));
    }
    m_activityLogs.clear();
    // farmhand.log always exists, with 50 lines, besides the counted activity logs; those are
    // named by a start second one day apart and get 30 to 229 lines each.
    m_activityLogs.insert(QStringLiteral("farmhand.log"), logText(random, FirstLogTime, 50));
    for (int i = 0; i < options.activityLogs; ++i) {
        const qint64 day = FirstLogTime + i * 86400;
        m_activityLogs.insert(QString::number(day) + QStringLiteral(".log"),
                              logText(random, day, 30 + int(random.bounded(200))));
    }

    m_instances.clear();
    for (int i = 0; i < options.instances; ++i) {
        Instance instance;
        const quint32 roll = random.bounded(4);
        // A roll of 0 (one in four) pauses the instance, 1 puts it in a job, and 2 or 3 (half the
        // time) leaves it idle.
        instance.status = roll == 0   ? NodeStatus::Paused
                          : roll == 1 ? NodeStatus::JobInProgress
                                      : NodeStatus::Idle;
        m_instances << instance;
    }
}

QByteArray SimNode::settingsForConsole() const
{
    // Works on a copy, so the kept record keeps its passwords.
    nodeSettingsRecord sent = m_settings;
    sent.setValue(Field::managementPassword, QString());
    sent.setValue(Field::password, QString());
    return sent.Marshall();
}

bool SimNode::storeSettings(const QByteArray &bytes, QString *error)
{
    nodeSettingsRecord stored;
    // On a record that does not read, m_settings stays as it was, and the message reports the
    // count of newline characters as the field count.
    if (!stored.Unmarshall(bytes)) {
        *error = QStringLiteral("a settings record of %1 fields; at least %2 are needed")
                     .arg(bytes.count('\n'))
                     .arg(nodeSettingsRecord::MinimumFieldCount);
        return false;
    }
    // An empty secret means keep the current one, so a console that sends back the blanked record
    // it received does not wipe the passwords; this also means no password can be cleared through
    // this method.
    for (Field secret : {Field::managementPassword, Field::password})
        if (stored.value(secret).isEmpty())
            stored.setValue(secret, m_settings.value(secret));
    m_settings = stored;
    // Counts only successful stores.
    ++m_stored;
    return true;
}

bool SimNode::passwordEnabled() const
{
    // Reads the current record, so a record stored by a console can switch password checks on or
    // off.
    return m_settings.flag(Field::enablePassword);
}

QString SimNode::managementPassword() const
{
    return m_settings.value(Field::managementPassword);
}

QStringList SimNode::logNames(LogKind kind) const
{
    // QMap keeps keys sorted, so names come out in order.
    return logs(kind).keys();
}

bool SimNode::hasLog(LogKind kind, const QString &name) const
{
    return logs(kind).contains(name);
}

QByteArray SimNode::logContent(LogKind kind, const QString &name) const
{
    return logs(kind).value(name);
}

bool SimNode::removeLog(LogKind kind, const QString &name)
{
    // "*" clears the whole kind and returns true even when it held no logs, so a log literally
    // named "*" cannot be removed on its own.
    if (name == QLatin1String("*")) {
        logs(kind).clear();
        return true;
    }
    return logs(kind).remove(name) > 0;
}

SimNode::Instance *SimNode::instance(int number)
{
    // Number 0, negatives and numbers past the count give null, never an out-of-range index.
    return number >= 1 && number <= m_instances.size() ? &m_instances[number - 1] : nullptr;
}

const SimNode::Instance *SimNode::instance(int number) const
{
    return number >= 1 && number <= m_instances.size() ? &m_instances.at(number - 1) : nullptr;
}
