#pragma once

#include <nodecontrol/hostSocketContext.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class Console;
class QWidget;
class host;
class hostSocket;
class hostsBaseModel;
class nodeSettingsActions;

// The console's share of the render nodes: the nodes docks, host
// registration, the node alarms and everything that goes to a node's
// farmhand directly (connections, settings, clipboards, presets). One per
// console, a child of it, made on first use.
class ConsoleNodes : public QObject, public hostSocketContext
{
    Q_OBJECT
public:
    static ConsoleNodes *of(Console *console);
    ~ConsoleNodes() override;

    // The content of a nodes dock, restored from its status map (or the
    // defaults without one).
    QWidget *createHolder(QMap<QString, QString> *statusMap, QWidget *parent);
    static void saveHolderState(QWidget *content, QMap<QString, QString> *statusMap);
    // The hosts' connection pictures follow the direct connections.
    static void showConnectionStates(hostsBaseModel *hosts);

    // Actions > Register host(s).
    void registerHosts();
    // A clipboard of a platform (1, 2, 4) shown read-only; any other code is
    // Windows.
    void showClipboard(int platform);
    // The repository list has come for a connection waiting on it.
    void requestPreferencesAfterRepositories(QObject *connection);

    // Alarm thresholds and the nodes views' action preferences, again from
    // the console preferences.
    void applyPreferences();

    QByteArray clipboard(int platform) const;
    // Whether a nodes view's settings key has its handler.
    static bool handlesSettingsKey(const QString &key);
    // The console's settings presets of a platform (1 Windows, 4 Mac, any
    // other Linux).
    QMap<QString, QByteArray> &consolePresets(int platform) const;
    nodeSettingsActions *settingsActions() const { return m_actions; }

    // hostSocketContext
    QString hostName(const QString &address) const override;
    bool keepManagementSocket() const override;
    void socketCreated(hostSocket *socket) override;
    void showWait(const QString &text) override;
    void closeWait() override;
    void pushBusyCursor() override;
    void restoreBusyCursor() override;
    void critical(const QString &text) override;
    bool askPassword(const QString &label, QString *password) override;

public slots:
    // A nodes view's settings action (see HostView::hostSettingsRequested).
    void settingsRequested(const QString &key, const QStringList &addresses,
                           const QList<int> &platforms);

    // A nodes view's confirmed preset, for hosts of the preset's platform.
    void applyPreset(int platform, const QString &name, const QStringList &addresses);
    // Those jobs alone selected in the queue view of that id.
    void selectInQueueView(int viewId, const QList<int> &jobIds);
    // For other views: the instance selected (added to the selection) in the
    // nodes view of that id.
    void selectInstanceInView(int viewId, int nodeId);
    // Adds or removes instances (name, address) and sends the pools.
    void changePoolMembership(const QString &pool, bool add,
                              const QList<QPair<QString, QString>> &nodes);

private slots:
    void hostConnectionChanged();
    void hostPreferencesAvailable(const QByteArray &record);
    void hostPreferencesStored();
    void hostCopyPreferencesAvailable(const QByteArray &record);
    void hostPresetPreferencesAvailable(const QByteArray &record);

private:
    explicit ConsoleNodes(Console *console);
    // The node settings handlers by key, built once; settingsRequested runs
    // them with the request's addresses and platforms.
    using SettingsHandler =
        std::function<void(ConsoleNodes &, const QStringList &addresses, const QList<int> &platforms)>;
    static const QHash<QString, SettingsHandler> &settingsTable();
    // Whether the user may change node settings; sets the management port
    // for the exchanges that follow.
    bool mayConfigure();
    // The connection to the first address, when the user may configure.
    hostSocket *firstHostSocket(const QStringList &addresses);
    void inspectClipboard(int platform);
    void configureHost(hostSocket *socket);
    // The replying connection with its one user given back, or null for
    // any other sender.
    hostSocket *releasedSender();
    // An instance whose rules summary goes to the dispatcher after a store.
    struct OfflineInstance
    {
        int id;
        QString name;
    };
    static QList<OfflineInstance> offlineInstancesOf(const host *machine);
    // Names the instances whose summaries a lost dispatcher link kept back.
    void tellSummariesNotSent(const QList<OfflineInstance> &offline);
    void wireAlarms();
    void applyAlarmSettings();

    Console *m_console;
    nodeSettingsActions *m_actions;
    // The connection held while the repository list is asked for.
    QPointer<hostSocket> m_waitingSocket;
};
