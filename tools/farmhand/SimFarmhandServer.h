#pragma once

#include "SimFarmhandOptions.h"
#include "SimNode.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class SimFarmhandConnection;

// The scripted farmhand's TCP side: accepts consoles and wardens on its
// loopback address and management port and gives each link a
// SimFarmhandConnection over the one node it plays.
class SimFarmhandServer : public QObject
{
    Q_OBJECT
public:
    explicit SimFarmhandServer(const SimFarmhandOptions &options, QObject *parent = nullptr);
    ~SimFarmhandServer() override;

    // Listens on the options' address and port (port 0 picks a free one).
    bool listen(QString *error);
    quint16 port() const { return m_server.serverPort(); }
    QString address() const { return m_options.address.toString(); }
    void close();
    // Closes every link and goes on listening.
    void dropConnections();

    SimNode &node() { return m_node; }
    const SimFarmhandOptions &options() const { return m_options; }
    int openConnections() const { return m_connections.size(); }
    int softRestarts() const { return m_softRestarts; }

    // One line of the log: always for errors, with --verbose for the rest.
    void log(const QString &line, bool error = false);

    // Called by the links.
    void noteMessage(int connection, int code, const QByteArray &payload);
    void noteSoftRestart();

signals:
    void logLine(const QString &line);
    void connectionOpened(int id);
    void connectionClosed(int id);
    // Every frame a peer sent, its payload cut at the first zero byte.
    void messageReceived(int connection, int code, const QByteArray &payload);

private:
    void acceptConnections();
    void forget(SimFarmhandConnection *connection);

    SimFarmhandOptions m_options;
    SimNode m_node;
    QTcpServer m_server;
    QList<SimFarmhandConnection *> m_connections;
    int m_nextConnectionId = 1;
    int m_softRestarts = 0;
};
