/*
 * Runs the TCP side of the scripted farmhand. The constructor generates the node from the options
 * and hooks new connections; listen starts accepting, and each accepted socket becomes a numbered
 * SimFarmhandConnection kept in m_connections until it emits closed. Links report back through
 * noteMessage, noteSoftRestart and log, which become signals, counters and stderr lines. close
 * stops listening first, then closes every link.
 */
#include "SimFarmhandServer.h"

#include "SimFarmhandConnection.h"

#include <QTcpSocket>
#include <QTextStream>

SimFarmhandServer::SimFarmhandServer(const SimFarmhandOptions &options, QObject *parent)
    : QObject(parent), m_options(options)
{
    // The node exists before any peer can connect, so the first link already sees the seed's
    // settings, logs and instances.
    m_node.generate(m_options);
    connect(&m_server, &QTcpServer::newConnection, this, &SimFarmhandServer::acceptConnections);
}

SimFarmhandServer::~SimFarmhandServer()
{
    close();
}

bool SimFarmhandServer::listen(QString *error)
{
    // Checked again here because options need not come through parse.
    if (!m_options.address.isLoopback()) {
        *error = QStringLiteral("%1 is not a loopback address").arg(m_options.address.toString());
        return false;
    }
    if (!m_server.listen(m_options.address, m_options.port)) {
        *error = m_server.errorString();
        return false;
    }
    // The port is read back after listening, so a requested port 0 logs the one actually bound.
    log(QStringLiteral("listening on %1:%2").arg(m_options.address.toString()).arg(port()));
    return true;
}

void SimFarmhandServer::close()
{
    m_server.close();
    dropConnections();
}

void SimFarmhandServer::dropConnections()
{
    // Iterates over a copy, since closing a link may reach forget, which edits m_connections.
    const QList<SimFarmhandConnection *> open = m_connections;
    for (SimFarmhandConnection *connection : open)
        connection->close();
}

void SimFarmhandServer::log(const QString &line, bool error)
{
    if (!error && !m_options.verbose)
        return;
    emit logLine(line);
    QTextStream(stderr) << "farmhand " << m_node.hostName() << (error ? ": error: " : ": ") << line
                        << Qt::endl;
}

void SimFarmhandServer::noteMessage(int connection, int code, const QByteArray &payload)
{
    emit messageReceived(connection, code, payload);
}

void SimFarmhandServer::noteSoftRestart()
{
    ++m_softRestarts;
}

void SimFarmhandServer::acceptConnections()
{
    // Drains every pending socket, since one newConnection signal can stand for several.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *connection = new SimFarmhandConnection(socket, this, m_nextConnectionId++);
        m_connections << connection;
        connect(connection, &SimFarmhandConnection::closed, this, &SimFarmhandServer::forget);
        log(QStringLiteral("#%1 connected from %2:%3")
                .arg(connection->id())
                .arg(socket->peerAddress().toString())
                .arg(socket->peerPort()));
        emit connectionOpened(connection->id());
    }
}

void SimFarmhandServer::forget(SimFarmhandConnection *connection)
{
    // A link already forgotten is ignored, so the signal and deleteLater happen once; deleteLater
    // is used because forget runs from that link's own signal.
    if (!m_connections.removeOne(connection))
        return;
    log(QStringLiteral("#%1 disconnected").arg(connection->id()));
    emit connectionClosed(connection->id());
    connection->deleteLater();
}
