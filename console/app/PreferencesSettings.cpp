/*
 * Maps the console's preferences to QSettings through one table of fields, each tying a key, a
 * member pointer, a default and a storage kind. load reads every field, falling back to its
 * default, and save writes each field back in the same form, together with the numbered statistics
 * colours. The SSH password is kept apart: loadSecret moves an older console's copy out of the
 * settings file into the keyring once the keyring accepts it, and saveSecret writes to the
 * keyring. Both set flags and a note on the preferences saying where the password lives.
 * sshPasswordPlaceToTell and markSshPasswordPlaceTold let the settings-file warning be shown only
 * once.
 */
#include "PreferencesSettings.h"

#include "SecretStore.h"

#include <core/ConsolePreferences.h>
#include <nodesview/RemoteControlDefaults.h>
#include <rservice/RemoteShell.h>

#include <QCoreApplication>
#include <QSettings>

#include <vector>

namespace PreferencesSettings {

// The same string names the password both in the settings file and in the keyring.
const char *const SshPasswordKey = "remoteControl/sshPassword";

namespace {
using P = consolePreferences;

// Set once the user was told that the password stays in the settings file.
const char *const SshPasswordPlaceToldKey = "remoteControl/sshPasswordPlaceTold";

// Used when the keyring fails and no settings-file copy is in use, so the password lives only in
// memory.
QString sessionOnlyNote()
{
    return QCoreApplication::translate(
        "consolePreferences",
        "No keyring is available: the SSH password is kept until the console closes "
        "and is not stored.");
}

QString settingsFileNote()
{
    return QCoreApplication::translate(
        "consolePreferences",
        "No keyring is available: the SSH password is read from the settings file, where an "
        "older console stored it; it moves to the keyring once one answers. A password "
        "changed here is kept until the console closes.");
}

// How a preference sits in the settings file. The file keeps the forms older
// versions used: some flags are read as a boolean conversion (false for "",
// "0" and "false"), others as an integer compared with 0; some numbers are
// written as texts. Flags are always written as "0" and "1".
enum class Kind { Flag, IntFlag, Number, NumberText, Real, Text };

using TextDefault = QString (*)(const QString &programFolder);

// Each constructor fills only the member pointer that matches its kind. A bool member takes Flag
// or IntFlag, an int member takes Number or NumberText, a float member is always Real and a
// QString member is always Text. readField and fieldValue dereference only the pointer that
// belongs to the kind.
struct Field
{
    Field(const char *key, bool P::*member, const char *def, Kind kind)
        : key(key), kind(kind), def(def), flag(member)
    {}
    Field(const char *key, int P::*member, const char *def, Kind kind)
        : key(key), kind(kind), def(def), number(member)
    {}
    Field(const char *key, float P::*member, const char *def)
        : key(key), kind(Kind::Real), def(def), real(member)
    {}
    Field(const char *key, QString P::*member, const char *def, TextDefault textDefault = nullptr)
        : key(key), kind(Kind::Text), def(def), text(member), textDefault(textDefault)
    {}

    // A text default function wins over def. Otherwise def is returned as text, even for numbers,
    // so "10" reaches readField as a string that toInt turns into 10; a null def gives an empty
    // string.
    QVariant defaultValue(const QString &programFolder) const
    {
        if (textDefault)
            return textDefault(programFolder);
        return def ? QString::fromLatin1(def) : QString();
    }

    const char *key; // "group/name"
    Kind kind;
    const char *def; // nullptr for an empty text
    bool P::*flag = nullptr;
    int P::*number = nullptr;
    float P::*real = nullptr;
    QString P::*text = nullptr;
    TextDefault textDefault = nullptr;
};

// Ignores the program folder; it only adapts the preferences' own default to the TextDefault
// signature.
QString helpLinkDefault(const QString &)
{
    return consolePreferences::defaultHelpLink();
}

// Every plain preference with its key and default. The SSH password is not
// here: it lives in the keyring. The statistics colours have numbered keys.
const std::vector<Field> &fields()
{
    // Built once, on the first call. An entry with no kind gets one from its member's type through
    // the constructor it selects: float members are read as Real, QString members as Text.
    static const std::vector<Field> all{
        {"Alarms/enableCpuAlarm", &P::enableCpuAlarm, "0", Kind::IntFlag},
        {"Alarms/cpuAlarmPlaysound", &P::cpuAlarmPlaysound, "1", Kind::IntFlag},
        {"Alarms/cpuAlarmKeepPersistance", &P::cpuAlarmKeepPersistance, "1", Kind::IntFlag},
        {"Alarms/cpuAlarmLoop", &P::cpuAlarmLoop, "1", Kind::IntFlag},
        {"Alarms/cpuAlarmPercent", &P::cpuAlarmPercent, "10", Kind::Number},
        {"Alarms/cpuAlarmThresold", &P::cpuAlarmThresold, "60", Kind::Number},
        {"Alarms/cpuAlarmLoopDelay", &P::cpuAlarmLoopDelay, "10", Kind::Number},
        {"Alarms/cpuAlarmSound", &P::cpuAlarmSound, nullptr},
        {"Alarms/enableRamAlarm", &P::enableRamAlarm, "0", Kind::IntFlag},
        {"Alarms/enableSwapAlarm", &P::enableSwapAlarm, "0", Kind::IntFlag},
        {"Alarms/ramAlarmPlaysound", &P::ramAlarmPlaysound, "1", Kind::IntFlag},
        {"Alarms/ramAlarmKeepPersistance", &P::ramAlarmKeepPersistance, "1", Kind::IntFlag},
        {"Alarms/ramAlarmLoop", &P::ramAlarmLoop, "1", Kind::IntFlag},
        {"Alarms/ramAlarmPercent", &P::ramAlarmPercent, "90", Kind::Number},
        {"Alarms/ramSwapAlarmPercent", &P::ramSwapAlarmPercent, "50", Kind::Number},
        {"Alarms/ramAlarmLoopDelay", &P::ramAlarmLoopDelay, "10", Kind::Number},
        {"Alarms/ramAlarmSound", &P::ramAlarmSound, nullptr},
        {"Alarms/enableDiskAlarm", &P::enableDiskAlarm, "0", Kind::IntFlag},
        {"Alarms/diskAlarmPlaySound", &P::diskAlarmPlaySound, "1", Kind::IntFlag},
        {"Alarms/diskAlarmKeepPersistance", &P::diskAlarmKeepPersistance, "1", Kind::IntFlag},
        {"Alarms/diskAlarmLoop", &P::diskAlarmLoop, "1", Kind::IntFlag},
        {"Alarms/diskAlarmPercent", &P::diskAlarmPercent, "90", Kind::Number},
        {"Alarms/diskAlarmLoopDelay", &P::diskAlarmLoopDelay, "10", Kind::Number},
        {"Alarms/diskAlarmSound", &P::diskAlarmSound, nullptr},

        {"behaviours/checkUpdates", &P::checkUpdates, "1", Kind::Flag},
        {"behaviours/autocheckServices", &P::autocheckServices, "0", Kind::Flag},
        {"behaviours/showFloating", &P::showFloating, "1", Kind::Flag},
        {"behaviours/jobInteractiveSearch", &P::jobInteractiveSearch, "1", Kind::Flag},
        {"behaviours/foldersProgress", &P::foldersProgress, "0", Kind::Flag},
        {"behaviours/showInstancesPopups", &P::showInstancesPopups, "1", Kind::Flag},
        {"behaviours/jobProgressViewMode", &P::jobProgressViewMode, "0", Kind::NumberText},
        {"behaviours/showJobsPopups", &P::showJobsPopups, "1", Kind::Flag},
        {"behaviours/hostViewDoubleClickAction", &P::hostViewDoubleClickAction, "1",
         Kind::NumberText},
        {"behaviours/jobViewDoubleClickAction", &P::jobViewDoubleClickAction, "11",
         Kind::NumberText},
        {"behaviours/chunkViewDoubleClickAction", &P::chunkViewDoubleClickAction, "0",
         Kind::NumberText},
        {"behaviours/askConfirm", &P::askConfirm, "1", Kind::Flag},
        {"behaviours/paintDetailed", &P::paintDetailed, "1", Kind::Flag},

        {"codeeditor/codeAutoIndent", &P::codeAutoIndent, "1", Kind::Flag},
        {"codeeditor/codeIndentationMode", &P::codeIndentationMode, "0", Kind::NumberText},
        {"codeeditor/codeIndentationSpaces", &P::codeIndentationSpaces, "4", Kind::NumberText},

        {"viewers/textViewer", &P::textViewer, nullptr},
        {"viewers/imageViewer", &P::imageViewer, nullptr},

        {"management/keepManagementSocket", &P::keepManagementSocket, "0", Kind::IntFlag},
        {"management/managementPort", &P::managementPort, "9785", Kind::NumberText},
        {"management/listenOnUdpBroadcast", &P::listenOnUdpBroadcast, "0", Kind::IntFlag},

        {"jobsDefaults/packetSize", &P::packetSize, "4", Kind::Number},
        {"jobsDefaults/priority", &P::priority, "1", Kind::Number},
        {"jobsDefaults/maxNodes", &P::maxNodes, "0", Kind::Number},
        {"jobsDefaults/defaultEngine", &P::defaultEngine, "1", Kind::Number},
        {"jobsDefaults/defaultPool", &P::defaultPool, nullptr},
        {"jobsDefaults/startFrame", &P::startFrame, "1"},
        {"jobsDefaults/endFrame", &P::endFrame, "1"},
        {"jobsDefaults/byFrame", &P::byFrame, "1"},
        {"jobsDefaults/numberBy", &P::numberBy, "1", Kind::Number},
        {"jobsDefaults/stepBy", &P::stepBy, "1", Kind::Number},

        {"remoteControl/winExec", &P::winExec, RemoteControlDefaults::WindowsProgram},
        {"remoteControl/winArgs", &P::winArgs, RemoteControlDefaults::WindowsArguments},
        {"remoteControl/linuxExec", &P::linuxExec, RemoteControlDefaults::UnixProgram},
        {"remoteControl/linuxArgs", &P::linuxArgs, RemoteControlDefaults::UnixArguments},
        {"remoteControl/macExec", &P::macExec, RemoteControlDefaults::UnixProgram},
        {"remoteControl/macArgs", &P::macArgs, RemoteControlDefaults::UnixArguments},
        {"remoteControl/sshLogin", &P::sshLogin, "root"},
        {"remoteControl/helpLink", &P::helpLink, nullptr, helpLinkDefault},
        {"remoteControl/sshExec", &P::sshExec, RService::DefaultRemoteShellProgram},
        {"remoteControl/sshArgs", &P::sshArgs, RService::DefaultRemoteShellArguments},

        {"Statistics/maximumSamples", &P::maximumSamples, "64", Kind::Number},

        {"Skins/defaultskin", &P::defaultskin, nullptr},
    };
    return all;
}

// The stored value is either what the file holds or the default text. With Flag, "", "0" and
// "false" read as false. With IntFlag, only a nonzero integer is true, so "2" gives true and
// "true" gives false. With either number kind, text that is no number reads as 0.
void readField(consolePreferences &p, const Field &f, const QVariant &stored)
{
    switch (f.kind) {
    case Kind::Flag:
        p.*f.flag = stored.toBool();
        break;
    case Kind::IntFlag:
        p.*f.flag = stored.toInt() != 0;
        break;
    case Kind::Number:
    case Kind::NumberText:
        p.*f.number = stored.toInt();
        break;
    case Kind::Real:
        p.*f.real = static_cast<float>(stored.toDouble());
        break;
    case Kind::Text:
        p.*f.text = stored.toString();
        break;
    }
}

// Both flag kinds are written as the text "0" or "1". Number is written as an integer and
// NumberText as decimal text, so a port of 9785 is stored as "9785". The final return is reached
// only for a kind that the switch does not list.
QVariant fieldValue(const consolePreferences &p, const Field &f)
{
    switch (f.kind) {
    case Kind::Flag:
    case Kind::IntFlag:
        return QStringLiteral("%1").arg(p.*f.flag ? 1 : 0);
    case Kind::Number:
        return p.*f.number;
    case Kind::NumberText:
        return QString::number(p.*f.number);
    case Kind::Real:
        return p.*f.real;
    case Kind::Text:
        return p.*f.text;
    }
    return QVariant();
}
} // namespace

void load(consolePreferences &p, QSettings &s, const QString &programFolder)
{
    for (const Field &f : fields())
        readField(p, f, s.value(QLatin1String(f.key), f.defaultValue(programFolder)));
    // Set by hand only: never written back.
    bool portOk = false;
    // Only a whole number from 1 to 65535 is kept. Anything else, a missing key or "70000"
    // included, becomes 0.
    const int smbPort = s.value(QStringLiteral("network/smbPort")).toInt(&portOk);
    p.smbPort = portOk && smbPort > 0 && smbPort <= 65535 ? smbPort : 0;

    // Colours are reset first so that each missing stored colour falls back to the reset one. The
    // keys are "Statistics/0" up to ColorCount minus one.
    p.resetColors();
    s.beginGroup(QStringLiteral("Statistics"));
    for (int i = 0; i < consolePreferences::ColorCount; ++i) {
        const QVariant stored = s.value(QString::number(i), p.colors[i]);
        p.colors[i] = stored.value<QColor>();
    }
    s.endGroup();
}

// Writes every table field and every colour. smbPort is not in the table and is never written.
void save(const consolePreferences &p, QSettings &s)
{
    // The SSH password is not written here: saveSecret takes it.
    for (const Field &f : fields())
        s.setValue(QLatin1String(f.key), fieldValue(p, f));

    s.beginGroup(QStringLiteral("Statistics"));
    for (int i = 0; i < consolePreferences::ColorCount; ++i)
        s.setValue(QString::number(i), p.colors[i]);
    s.endGroup();
}

void loadSecret(consolePreferences &p, QSettings &s, SecretStore &store)
{
    const QString key = QLatin1String(SshPasswordKey);
    if (s.contains(key)) {
        // An older console's password leaves the file only once the keyring
        // holds it; with no keyring it stays there and is used from there.
        const QString legacy = s.value(key).toString();
        // Because of the short-circuit, an empty legacy value is never written to the keyring. A
        // non-empty one that the keyring refuses stays in the file and is used from there.
        if (!legacy.isEmpty() && store.write(key, legacy) != SecretStore::Ok) {
            p.sshPassword = legacy;
            p.sshPasswordInKeyring = false;
            p.sshPasswordInSettingsFile = true;
            p.sshPasswordStorageNote = settingsFileNote();
            return;
        }
        // From here on, the keyring holds the legacy password, or the legacy value was empty. In
        // both cases the file copy and the told flag go. An empty legacy value falls through and
        // is read from the keyring.
        s.remove(key);
        s.remove(QLatin1String(SshPasswordPlaceToldKey));
        p.sshPasswordInSettingsFile = false;
        if (!legacy.isEmpty()) {
            p.sshPassword = legacy;
            p.sshPasswordInKeyring = true;
            p.sshPasswordStorageNote.clear();
            return;
        }
    }

    QString value;
    const SecretStore::Result result = store.read(key, value);
    // NotFound counts as a working keyring holding no password, so the password is empty and the
    // note is cleared. Any other result leaves the password empty and marks it as kept for the
    // session only.
    if (result == SecretStore::Ok || result == SecretStore::NotFound) {
        p.sshPassword = result == SecretStore::Ok ? value : QString();
        p.sshPasswordInKeyring = true;
        p.sshPasswordStorageNote.clear();
        return;
    }
    p.sshPassword.clear();
    p.sshPasswordInKeyring = false;
    p.sshPasswordStorageNote = sessionOnlyNote();
}

// Returns true only when the keyring accepted the write. On failure the password stays in memory,
// and the note says whether a file copy is still being used. For example, with no keyring and a
// file copy present, clearing the password removes the file key and gives the session-only note.
bool saveSecret(consolePreferences &p, QSettings &s, SecretStore &store)
{
    const QString key = QLatin1String(SshPasswordKey);
    if (store.write(key, p.sshPassword) == SecretStore::Ok) {
        // The keyring holds the password now: an older console's copy goes.
        s.remove(key);
        s.remove(QLatin1String(SshPasswordPlaceToldKey));
        p.sshPasswordInSettingsFile = false;
        p.sshPasswordInKeyring = true;
        p.sshPasswordStorageNote.clear();
        return true;
    }
    p.sshPasswordInKeyring = false;
    // Keeping nothing needs no keyring: a cleared password takes an older
    // console's copy out of the file, or it would come back at the next start.
    if (p.sshPassword.isEmpty() && p.sshPasswordInSettingsFile) {
        s.remove(key);
        s.remove(QLatin1String(SshPasswordPlaceToldKey));
        p.sshPasswordInSettingsFile = false;
    }
    p.sshPasswordStorageNote = p.sshPasswordInSettingsFile ? settingsFileNote() : sessionOnlyNote();
    return false;
}

// Empty when there is nothing to tell: the password does not come from the settings file, or the
// user was already told. Otherwise the message names the settings file's path.
QString sshPasswordPlaceToTell(const consolePreferences &p, const QSettings &s)
{
    if (!p.sshPasswordInSettingsFile || s.value(QLatin1String(SshPasswordPlaceToldKey)).toBool())
        return QString();
    return QCoreApplication::translate(
               "consolePreferences",
               "No keyring answered, so the SSH password of the remote shell stays in %1, where an "
               "older console stored it, readable by anyone who can read that file. It moves to the "
               "desktop keyring, and leaves that file, at the first start where a keyring answers.")
        .arg(s.fileName());
}

void markSshPasswordPlaceTold(QSettings &s)
{
    // The flag is removed again whenever the file copy leaves, in loadSecret or saveSecret.
    s.setValue(QLatin1String(SshPasswordPlaceToldKey), true);
}

} // namespace PreferencesSettings
