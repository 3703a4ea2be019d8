#pragma once

#include "SimAdministration.h"
#include "SimHistory.h"
#include "SimOptions.h"

#include <rclientlib/RServerStatus.h>

#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

class SimConnection;
class SimFarm;
class SimStatistics;
class SimTemplates;

// The scripted dispatcher's TCP side: accepts consoles on loopback, gives
// each a SimConnection and turns every change of the farm into the live
// messages of the consoles that receive that family.
class SimDispatcherServer : public QObject
{
    Q_OBJECT
public:
    SimDispatcherServer(SimFarm *farm, SimTemplates *templates, const SimDispatcherOptions &options,
                        QObject *parent = nullptr);
    ~SimDispatcherServer() override;

    // Listens on the options' address and port (port 0 picks a free one).
    bool listen(QString *error);
    quint16 port() const { return m_server.serverPort(); }
    void close();

    SimFarm *farm() const { return m_farm; }
    SimTemplates *templates() const { return m_templates; }
    const SimDispatcherOptions &options() const { return m_options; }
    QList<SimConnection *> connections() const { return m_connections; }
    SimAdministration &administration() { return m_administration; }
    // The stored statistics and chunk history, and the live statistics.
    SimHistory &history() { return m_history; }
    SimStatistics *statistics() const { return m_statistics; }

    // Changes the password of a login account when the old one matches and
    // the account may change it.
    bool changePassword(const QString &user, const QString &oldPassword, const QString &newPassword);

    // One line of the log: always for errors, with --verbose for the rest.
    void log(const QString &line, bool error = false);

    // A template upload runs for one console at a time.
    bool beginTemplateUpload(SimConnection *connection);
    void endTemplateUpload(SimConnection *connection);
    // The server status a console is told: release, counts and whether
    // work is being handed out.
    RClientLib::RServerStatus serverStatus() const;

    // The selection engine: while stopped no work is handed out. A change
    // is told to every console past its connection steps, and to `asker`
    // in any case.
    bool engineRunning() const { return m_engineRunning; }
    void setEngineRunning(bool running, SimConnection *asker);
    // Ends every console's link, as a restart of the service does.
    void softRestart();

    // Tells every other console that a shared configuration changed.
    void notifyOthers(SimConnection *except, int code);

    // For tests that close a step once the link is at rest: what consoles
    // will still hear of, a download open on a link or a change of the farm
    // whose selection check has not run. The sockets' queues are each
    // connection's own.
    bool hasWorkUnderWay() const;

signals:
    void logLine(const QString &line);
    void connectionOpened(int id);
    void connectionClosed(int id);
    // Every request a console sent, as it arrived (payload up to its NUL).
    void requestReceived(int connectionId, int code, const QByteArray &payload);

private:
    void acceptConnections();
    void forget(SimConnection *connection);
    void sendJob(int code, int id);
    void sendToJobs(int code, const QByteArray &payload);
    void sendToHosts(int code, const QByteArray &payload);
    // After farm changes: tells the connected consoles when the selection
    // status turned.
    void checkSelection();

    SimFarm *m_farm = nullptr;
    SimTemplates *m_templates = nullptr;
    SimDispatcherOptions m_options;
    SimAdministration m_administration;
    SimHistory m_history;
    SimStatistics *m_statistics = nullptr;
    QTcpServer m_server;
    QList<SimConnection *> m_connections;
    SimConnection *m_templateUploader = nullptr;
    int m_nextConnectionId = 1;
    QTimer m_selectionCheck;
    bool m_selecting = false;
    bool m_engineRunning = true;
};
