#include "PreferencesSettings.h"

#include "ConsolePreferences.h"
#include "SecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

namespace PreferencesSettings {

const char *const SshPasswordKey = "remoteControl/sshPassword";

namespace {
// Flags are stored as the texts "0" and "1".
QString flagText(bool value)
{
    return QStringLiteral("%1").arg(value ? 1 : 0);
}

// A flag read as a boolean conversion: false for "", "0" and "false".
bool readBool(QSettings &s, const char *key, const QVariant &def)
{
    return s.value(QLatin1String(key), def).toBool();
}

// A flag read as an integer compared with 0.
bool readIntFlag(QSettings &s, const char *key, const QVariant &def)
{
    return s.value(QLatin1String(key), def).toInt() != 0;
}

int readInt(QSettings &s, const char *key, const QVariant &def)
{
    return s.value(QLatin1String(key), def).toInt();
}

QString readText(QSettings &s, const char *key, const QString &def)
{
    return s.value(QLatin1String(key), def).toString();
}

float readFloat(QSettings &s, const char *key, const QVariant &def)
{
    return static_cast<float>(s.value(QLatin1String(key), def).toDouble());
}

void loadAlarms(consolePreferences &p, QSettings &s)
{
    s.beginGroup(QStringLiteral("Alarms"));
    p.enableCpuAlarm = readIntFlag(s, "enableCpuAlarm", QStringLiteral("0"));
    p.cpuAlarmPlaysound = readIntFlag(s, "cpuAlarmPlaysound", QStringLiteral("1"));
    p.cpuAlarmKeepPersistance = readIntFlag(s, "cpuAlarmKeepPersistance", QStringLiteral("1"));
    p.cpuAlarmLoop = readIntFlag(s, "cpuAlarmLoop", QStringLiteral("1"));
    p.cpuAlarmPercent = readInt(s, "cpuAlarmPercent", QStringLiteral("10"));
    p.cpuAlarmThresold = readInt(s, "cpuAlarmThresold", QStringLiteral("60"));
    p.cpuAlarmLoopDelay = readInt(s, "cpuAlarmLoopDelay", QStringLiteral("10"));
    p.cpuAlarmSound = readText(s, "cpuAlarmSound", QString());
    p.enableRamAlarm = readIntFlag(s, "enableRamAlarm", QStringLiteral("0"));
    p.enableSwapAlarm = readIntFlag(s, "enableSwapAlarm", QStringLiteral("0"));
    p.ramAlarmPlaysound = readIntFlag(s, "ramAlarmPlaysound", QStringLiteral("1"));
    p.ramAlarmKeepPersistance = readIntFlag(s, "ramAlarmKeepPersistance", QStringLiteral("1"));
    p.ramAlarmLoop = readIntFlag(s, "ramAlarmLoop", QStringLiteral("1"));
    p.ramAlarmPercent = readInt(s, "ramAlarmPercent", QStringLiteral("90"));
    p.ramSwapAlarmPercent = readInt(s, "ramSwapAlarmPercent", QStringLiteral("50"));
    p.ramAlarmLoopDelay = readInt(s, "ramAlarmLoopDelay", QStringLiteral("10"));
    p.ramAlarmSound = readText(s, "ramAlarmSound", QString());
    p.enableDiskAlarm = readIntFlag(s, "enableDiskAlarm", QStringLiteral("0"));
    p.diskAlarmPlaySound = readIntFlag(s, "diskAlarmPlaySound", QStringLiteral("1"));
    p.diskAlarmKeepPersistance = readIntFlag(s, "diskAlarmKeepPersistance", QStringLiteral("1"));
    p.diskAlarmLoop = readIntFlag(s, "diskAlarmLoop", QStringLiteral("1"));
    p.diskAlarmPercent = readInt(s, "diskAlarmPercent", QStringLiteral("90"));
    p.diskAlarmLoopDelay = readInt(s, "diskAlarmLoopDelay", QStringLiteral("10"));
    p.diskAlarmSound = readText(s, "diskAlarmSound", QString());
    s.endGroup();
}

void saveAlarms(const consolePreferences &p, QSettings &s)
{
    s.beginGroup(QStringLiteral("Alarms"));
    s.setValue(QStringLiteral("enableCpuAlarm"), flagText(p.enableCpuAlarm));
    s.setValue(QStringLiteral("cpuAlarmPlaysound"), flagText(p.cpuAlarmPlaysound));
    s.setValue(QStringLiteral("cpuAlarmKeepPersistance"), flagText(p.cpuAlarmKeepPersistance));
    s.setValue(QStringLiteral("cpuAlarmLoop"), flagText(p.cpuAlarmLoop));
    s.setValue(QStringLiteral("cpuAlarmPercent"), p.cpuAlarmPercent);
    s.setValue(QStringLiteral("cpuAlarmThresold"), p.cpuAlarmThresold);
    s.setValue(QStringLiteral("cpuAlarmLoopDelay"), p.cpuAlarmLoopDelay);
    s.setValue(QStringLiteral("cpuAlarmSound"), p.cpuAlarmSound);
    s.setValue(QStringLiteral("enableRamAlarm"), flagText(p.enableRamAlarm));
    s.setValue(QStringLiteral("enableSwapAlarm"), flagText(p.enableSwapAlarm));
    s.setValue(QStringLiteral("ramAlarmPlaysound"), flagText(p.ramAlarmPlaysound));
    s.setValue(QStringLiteral("ramAlarmKeepPersistance"), flagText(p.ramAlarmKeepPersistance));
    s.setValue(QStringLiteral("ramAlarmLoop"), flagText(p.ramAlarmLoop));
    s.setValue(QStringLiteral("ramAlarmPercent"), p.ramAlarmPercent);
    s.setValue(QStringLiteral("ramSwapAlarmPercent"), p.ramSwapAlarmPercent);
    s.setValue(QStringLiteral("ramAlarmLoopDelay"), p.ramAlarmLoopDelay);
    s.setValue(QStringLiteral("ramAlarmSound"), p.ramAlarmSound);
    s.setValue(QStringLiteral("enableDiskAlarm"), flagText(p.enableDiskAlarm));
    s.setValue(QStringLiteral("diskAlarmPlaySound"), flagText(p.diskAlarmPlaySound));
    s.setValue(QStringLiteral("diskAlarmKeepPersistance"), flagText(p.diskAlarmKeepPersistance));
    s.setValue(QStringLiteral("diskAlarmLoop"), flagText(p.diskAlarmLoop));
    s.setValue(QStringLiteral("diskAlarmPercent"), p.diskAlarmPercent);
    s.setValue(QStringLiteral("diskAlarmLoopDelay"), p.diskAlarmLoopDelay);
    s.setValue(QStringLiteral("diskAlarmSound"), p.diskAlarmSound);
    s.endGroup();
}
} // namespace

QString defaultSshExec(const QString &programFolder)
{
    return QDir::toNativeSeparators(programFolder + QStringLiteral("/plink.exe"));
}

void load(consolePreferences &p, QSettings &s, const QString &programFolder)
{
    loadAlarms(p, s);

    s.beginGroup(QStringLiteral("behaviours"));
    p.checkUpdates = readBool(s, "checkUpdates", QStringLiteral("1"));
    p.autocheckServices = readBool(s, "autocheckServices", QStringLiteral("0"));
    p.showFloating = readBool(s, "showFloating", QStringLiteral("1"));
    p.jobInteractiveSearch = readBool(s, "jobInteractiveSearch", QStringLiteral("1"));
    p.foldersProgress = readBool(s, "foldersProgress", QStringLiteral("0"));
    p.showInstancesPopups = readBool(s, "showInstancesPopups", QStringLiteral("1"));
    p.jobProgressViewMode = readInt(s, "jobProgressViewMode", QStringLiteral("0"));
    p.showJobsPopups = readBool(s, "showJobsPopups", QStringLiteral("1"));
    p.hostViewDoubleClickAction = readInt(s, "hostViewDoubleClickAction", QStringLiteral("1"));
    p.jobViewDoubleClickAction = readInt(s, "jobViewDoubleClickAction", QStringLiteral("11"));
    p.chunkViewDoubleClickAction = readInt(s, "chunkViewDoubleClickAction", QStringLiteral("0"));
    p.askConfirm = readBool(s, "askConfirm", QStringLiteral("1"));
    p.paintDetailed = readBool(s, "paintDetailed", QStringLiteral("1"));
    s.endGroup();

    s.beginGroup(QStringLiteral("codeeditor"));
    p.codeAutoIndent = readBool(s, "codeAutoIndent", true);
    p.codeIndentationMode = readInt(s, "codeIndentationMode", 0);
    p.codeIndentationSpaces = readInt(s, "codeIndentationSpaces", 4);
    s.endGroup();

    s.beginGroup(QStringLiteral("viewers"));
    p.textViewer = readText(s, "textViewer", QString());
    p.imageViewer = readText(s, "imageViewer", QString());
    s.endGroup();

    s.beginGroup(QStringLiteral("management"));
    p.keepManagementSocket = readIntFlag(s, "keepManagementSocket", QStringLiteral("0"));
    p.managementPort = readInt(s, "managementPort", QStringLiteral("9785"));
    p.listenOnUdpBroadcast = readIntFlag(s, "listenOnUdpBroadcast", QStringLiteral("0"));
    s.endGroup();

    s.beginGroup(QStringLiteral("jobsDefaults"));
    p.packetSize = readInt(s, "packetSize", QStringLiteral("4"));
    p.priority = readInt(s, "priority", QStringLiteral("1"));
    p.maxNodes = readInt(s, "maxNodes", QStringLiteral("0"));
    p.defaultEngine = readInt(s, "defaultEngine", QStringLiteral("1"));
    p.defaultPool = readText(s, "defaultPool", QString());
    p.startFrame = readFloat(s, "startFrame", QStringLiteral("1"));
    p.endFrame = readFloat(s, "endFrame", QStringLiteral("1"));
    p.byFrame = readFloat(s, "byFrame", QStringLiteral("1"));
    p.numberBy = readInt(s, "numberBy", QStringLiteral("1"));
    p.stepBy = readInt(s, "stepBy", QStringLiteral("1"));
    s.endGroup();

    s.beginGroup(QStringLiteral("remoteControl"));
    p.winExec = readText(s, "winExec", QStringLiteral("mstsc.exe"));
    p.winArgs = readText(s, "winArgs", QStringLiteral("-v %IP%"));
    p.linuxExec = readText(s, "linuxExec", QStringLiteral("putty.exe"));
    p.linuxArgs = readText(s, "linuxArgs", QStringLiteral("%IP%"));
    p.macExec = readText(s, "macExec", QStringLiteral("putty.exe"));
    p.macArgs = readText(s, "macArgs", QStringLiteral("%IP%"));
    p.sshLogin = readText(s, "sshLogin", QStringLiteral("root"));
    p.helpLink = readText(s, "helpLink", consolePreferences::defaultHelpLink());
    p.sshExec = readText(s, "sshExec", defaultSshExec(programFolder));
    p.sshArgs = readText(s, "sshArgs",
                         QStringLiteral("-batch -ssh -l %USER% -pw %PASSWORD% %IP% %CMD%"));
    s.endGroup();

    s.beginGroup(QStringLiteral("Statistics"));
    p.maximumSamples = readInt(s, "maximumSamples", QStringLiteral("64"));
    p.resetColors();
    for (int i = 0; i < consolePreferences::ColorCount; ++i) {
        const QVariant stored = s.value(QString::number(i), p.colors[i]);
        p.colors[i] = stored.value<QColor>();
    }
    s.endGroup();

    s.beginGroup(QStringLiteral("Skins"));
    p.defaultskin = readText(s, "defaultskin", QString());
    s.endGroup();
}

void save(const consolePreferences &p, QSettings &s)
{
    s.beginGroup(QStringLiteral("behaviours"));
    s.setValue(QStringLiteral("checkUpdates"), flagText(p.checkUpdates));
    s.setValue(QStringLiteral("autocheckServices"), flagText(p.autocheckServices));
    s.setValue(QStringLiteral("showFloating"), flagText(p.showFloating));
    s.setValue(QStringLiteral("jobInteractiveSearch"), flagText(p.jobInteractiveSearch));
    s.setValue(QStringLiteral("foldersProgress"), flagText(p.foldersProgress));
    s.setValue(QStringLiteral("showInstancesPopups"), flagText(p.showInstancesPopups));
    s.setValue(QStringLiteral("jobProgressViewMode"), QString::number(p.jobProgressViewMode));
    s.setValue(QStringLiteral("showJobsPopups"), flagText(p.showJobsPopups));
    s.setValue(QStringLiteral("hostViewDoubleClickAction"),
               QString::number(p.hostViewDoubleClickAction));
    s.setValue(QStringLiteral("jobViewDoubleClickAction"),
               QString::number(p.jobViewDoubleClickAction));
    s.setValue(QStringLiteral("chunkViewDoubleClickAction"),
               QString::number(p.chunkViewDoubleClickAction));
    s.setValue(QStringLiteral("askConfirm"), flagText(p.askConfirm));
    s.setValue(QStringLiteral("paintDetailed"), flagText(p.paintDetailed));
    s.endGroup();

    s.beginGroup(QStringLiteral("codeeditor"));
    s.setValue(QStringLiteral("codeAutoIndent"), flagText(p.codeAutoIndent));
    s.setValue(QStringLiteral("codeIndentationMode"), QString::number(p.codeIndentationMode));
    s.setValue(QStringLiteral("codeIndentationSpaces"), QString::number(p.codeIndentationSpaces));
    s.endGroup();

    s.beginGroup(QStringLiteral("viewers"));
    s.setValue(QStringLiteral("textViewer"), p.textViewer);
    s.setValue(QStringLiteral("imageViewer"), p.imageViewer);
    s.endGroup();

    s.beginGroup(QStringLiteral("management"));
    s.setValue(QStringLiteral("keepManagementSocket"), flagText(p.keepManagementSocket));
    s.setValue(QStringLiteral("managementPort"), QString::number(p.managementPort));
    s.setValue(QStringLiteral("listenOnUdpBroadcast"), flagText(p.listenOnUdpBroadcast));
    s.endGroup();

    s.beginGroup(QStringLiteral("jobsDefaults"));
    s.setValue(QStringLiteral("packetSize"), p.packetSize);
    s.setValue(QStringLiteral("priority"), p.priority);
    s.setValue(QStringLiteral("maxNodes"), p.maxNodes);
    s.setValue(QStringLiteral("defaultEngine"), p.defaultEngine);
    s.setValue(QStringLiteral("defaultPool"), p.defaultPool);
    s.setValue(QStringLiteral("startFrame"), p.startFrame);
    s.setValue(QStringLiteral("endFrame"), p.endFrame);
    s.setValue(QStringLiteral("byFrame"), p.byFrame);
    s.setValue(QStringLiteral("numberBy"), p.numberBy);
    s.setValue(QStringLiteral("stepBy"), p.stepBy);
    s.endGroup();

    // The SSH password is not written here: it lives in the keyring.
    s.beginGroup(QStringLiteral("remoteControl"));
    s.setValue(QStringLiteral("winExec"), p.winExec);
    s.setValue(QStringLiteral("winArgs"), p.winArgs);
    s.setValue(QStringLiteral("linuxExec"), p.linuxExec);
    s.setValue(QStringLiteral("linuxArgs"), p.linuxArgs);
    s.setValue(QStringLiteral("macExec"), p.macExec);
    s.setValue(QStringLiteral("macArgs"), p.macArgs);
    s.setValue(QStringLiteral("sshLogin"), p.sshLogin);
    s.remove(QStringLiteral("sshPassword"));
    s.setValue(QStringLiteral("helpLink"), p.helpLink);
    s.setValue(QStringLiteral("sshExec"), p.sshExec);
    s.setValue(QStringLiteral("sshArgs"), p.sshArgs);
    s.endGroup();

    s.beginGroup(QStringLiteral("Statistics"));
    s.setValue(QStringLiteral("maximumSamples"), p.maximumSamples);
    for (int i = 0; i < consolePreferences::ColorCount; ++i)
        s.setValue(QString::number(i), p.colors[i]);
    s.endGroup();

    s.beginGroup(QStringLiteral("Skins"));
    s.setValue(QStringLiteral("defaultskin"), p.defaultskin);
    s.endGroup();

    saveAlarms(p, s);
}

void loadSecret(consolePreferences &p, QSettings &s, SecretStore &store)
{
    const QString legacyKey = QLatin1String(SshPasswordKey);
    const QString legacy = s.value(legacyKey).toString();
    const bool hadLegacy = s.contains(legacyKey);
    if (hadLegacy)
        s.remove(legacyKey);

    QString value;
    const SecretStore::Result result = store.read(QLatin1String(SshPasswordKey), value);
    if (result == SecretStore::Ok) {
        p.sshPassword = value;
        p.sshPasswordInKeyring = true;
        p.sshPasswordStorageNote.clear();
        return;
    }
    p.sshPassword = legacy;
    if (result == SecretStore::NotFound) {
        p.sshPasswordInKeyring = true;
        p.sshPasswordStorageNote.clear();
        if (hadLegacy && !legacy.isEmpty())
            saveSecret(p, store);
        return;
    }
    p.sshPasswordInKeyring = false;
    p.sshPasswordStorageNote = QCoreApplication::translate(
        "consolePreferences",
        "No keyring is available: the SSH password is kept until the console closes "
        "and is not stored.");
}

bool saveSecret(consolePreferences &p, SecretStore &store)
{
    if (store.write(QLatin1String(SshPasswordKey), p.sshPassword) == SecretStore::Ok) {
        p.sshPasswordInKeyring = true;
        p.sshPasswordStorageNote.clear();
        return true;
    }
    p.sshPasswordInKeyring = false;
    p.sshPasswordStorageNote = QCoreApplication::translate(
        "consolePreferences",
        "No keyring is available: the SSH password is kept until the console closes "
        "and is not stored.");
    return false;
}

} // namespace PreferencesSettings
