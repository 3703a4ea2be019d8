/*
 * Keeps one settings clipboard and one set of named presets per platform, and writes them to the
 * nodes the console picks. Every record that enters a clipboard or preset first goes through
 * withoutPasswords(). pasteClipboard() and applyPreset() both go through sendTo(), which takes
 * each distinct address once and hands the record to that host's shared connection.
 */
#include "nodeSettingsActions.h"

#include "hostSocket.h"
#include "nodeSettingsRecord.h"

#include <QSet>

nodeSettingsActions::Platform nodeSettingsActions::clipboardPlatform(int platformCode)
{
    // Only codes 1 and 4 are told apart, so 2, 3 and 0 all map to the Linux clipboard.
    return platformCode == Windows ? Windows : platformCode == Mac ? Mac : Linux;
}

QByteArray nodeSettingsActions::withoutPasswords(const QByteArray &record)
{
    nodeSettingsRecord settings;
    // A record that cannot be parsed is stored as empty, and sendTo() later skips any host whose
    // record is empty.
    if (!settings.Unmarshall(record))
        return QByteArray();
    settings.setValue(nodeSettingsRecord::Field::managementPassword, QString());
    settings.setValue(nodeSettingsRecord::Field::password, QString());
    return settings.Marshall();
}

QByteArray nodeSettingsActions::rulesSummaryMessage(int nodeId, const QString &summary)
{
    // Example: node 5 with summary "x" gives the bytes "5\nx".
    return QStringLiteral("%1\n%2").arg(nodeId).arg(summary).toUtf8();
}

nodeSettingsActions::nodeSettingsActions(int managementPort, QObject *parent)
    : QObject(parent)
    , m_port(managementPort)
{
}

void nodeSettingsActions::copyReceived(int platformCode, const QByteArray &record)
{
    // Replaces whatever the platform's clipboard held before.
    m_clipboards[clipboardPlatform(platformCode)] = withoutPasswords(record);
}

QByteArray nodeSettingsActions::clipboard(int platformCode) const
{
    return m_clipboards.value(clipboardPlatform(platformCode));
}

bool nodeSettingsActions::addPreset(int platformCode, const QString &name, const QByteArray &record)
{
    QMap<QString, QByteArray> &presets = m_presets[clipboardPlatform(platformCode)];
    // Keys are compared exactly, so "Night" and "night" are two separate presets.
    if (presets.contains(name))
        return false;
    presets.insert(name, withoutPasswords(record));
    return true;
}

QMap<QString, QByteArray> nodeSettingsActions::presets(int platformCode) const
{
    return m_presets.value(clipboardPlatform(platformCode));
}

void nodeSettingsActions::setPresets(int platformCode, const QMap<QString, QByteArray> &presets)
{
    // The platform's presets are replaced as a whole, and each record loses its passwords on the
    // way in.
    QMap<QString, QByteArray> &kept = m_presets[clipboardPlatform(platformCode)];
    kept.clear();
    for (auto it = presets.cbegin(); it != presets.cend(); ++it)
        kept.insert(it.key(), withoutPasswords(it.value()));
}

QStringList nodeSettingsActions::pasteClipboard(const QList<Target> &targets)
{
    // onlyPlatform 0 makes each target use the clipboard of its own platform.
    return sendTo(targets, 0, QByteArray());
}

QStringList nodeSettingsActions::applyPreset(int platformCode, const QString &name,
                                             const QList<Target> &targets)
{
    const QMap<QString, QByteArray> presets = m_presets.value(clipboardPlatform(platformCode));
    // For an unknown name, nothing is sent and the list comes back empty.
    if (!presets.contains(name))
        return {};
    return sendTo(targets, platformCode, presets.value(name));
}

QStringList nodeSettingsActions::sendTo(const QList<Target> &targets, int onlyPlatform,
                                        const QByteArray &presetRecord)
{
    QStringList written;
    QSet<QString> seen;
    for (const Target &target : targets) {
        // The address is marked as seen before the platform check. If the same address appears
        // twice, only its first entry counts, even when that entry is then skipped.
        if (seen.contains(target.address))
            continue;
        seen.insert(target.address);
        // The raw codes are compared, not the result of clipboardPlatform(). A preset applied with
        // code 2 therefore skips a target with code 3.
        if (onlyPlatform && target.platformCode != onlyPlatform)
            continue;
        const QByteArray record = onlyPlatform ? presetRecord : clipboard(target.platformCode);
        if (record.isEmpty())
            continue;
        // An address that is already registered reuses its connection, and m_port is used only
        // when a new one is made.
        hostSocket *socket = hostSocket::getSocket(target.address, m_port, true);
        if (!socket)
            continue;
        // Released by the console's stored slot, as every settings request.
        socket->acquire();
        // When the link is down, the request is held and goes out once the connection comes up.
        socket->pastePreferences(record);
        written << target.address;
    }
    return written;
}
