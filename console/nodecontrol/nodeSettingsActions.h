#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class hostSocket;

// The console's share of node settings that needs no window: the settings
// clipboards and presets per platform, pasting and applying them to several
// nodes, and the rules summaries told to the dispatcher after an edit.
//
// Records on the clipboards and in presets never hold the management or
// impersonation password: both fields are emptied on the way in (a node
// keeps its own password when the field it receives is empty).
class nodeSettingsActions : public QObject
{
    Q_OBJECT
public:
    enum Platform { Windows = 1, Linux = 2, Mac = 4 };
    // 1 Windows, 4 Mac, any other code Linux.
    static Platform clipboardPlatform(int platformCode);
    static QByteArray withoutPasswords(const QByteArray &record);
    // The 892 payload for one offline instance.
    static QByteArray rulesSummaryMessage(int nodeId, const QString &summary);

    explicit nodeSettingsActions(int managementPort, QObject *parent = nullptr);
    // The port new connections are made on (the preference may change).
    void setManagementPort(int port) { m_port = port; }

    // A host's record for the clipboard of its platform.
    void copyReceived(int platformCode, const QByteArray &record);
    QByteArray clipboard(int platformCode) const;

    // False when the platform already has a preset of exactly this name.
    bool addPreset(int platformCode, const QString &name, const QByteArray &record);
    QMap<QString, QByteArray> presets(int platformCode) const;
    void setPresets(int platformCode, const QMap<QString, QByteArray> &presets);

    struct Target
    {
        QString address;
        int platformCode = 0;
    };
    // Each distinct address once, with its platform's clipboard; hosts whose
    // clipboard is empty are skipped. Gives the addresses written to.
    QStringList pasteClipboard(const QList<Target> &targets);
    // The preset to every distinct address of its platform.
    QStringList applyPreset(int platformCode, const QString &name, const QList<Target> &targets);

private:
    QStringList sendTo(const QList<Target> &targets, int onlyPlatform, const QByteArray &presetRecord);

    int m_port;
    QMap<int, QByteArray> m_clipboards;
    QMap<int, QMap<QString, QByteArray>> m_presets;
};
