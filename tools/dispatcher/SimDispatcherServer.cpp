/*
 * Connects a SimFarm to its TCP consoles. The constructor wires the farm's job, chunk, instance
 * and log signals to lambdas that marshal the changed item and send it to each connection whose
 * wants/watches checks accept that family. Connections are created in acceptConnections, kept in
 * m_connections and dropped by forget when they emit closed. Farm changes only restart a
 * zero-interval single-shot timer, so checkSelection runs once after a burst of events and
 * broadcasts ServerStatus only when the selection status turned. The server also holds state the
 * connections consult: accounts, the template-upload holder and the engine flag.
 */
#include "SimDispatcherServer.h"

#include <RovaneRelease.h>

#include "SimConnection.h"
#include "SimFarm.h"
#include "SimStatistics.h"

#include <rnet/DispatcherMessageCodes.h>

#include <QTcpSocket>
#include <QTextStream>

#include <algorithm>

SimDispatcherServer::SimDispatcherServer(SimFarm *farm, SimTemplates *templates,
                                         const SimDispatcherOptions &options, QObject *parent)
    : QObject(parent), m_farm(farm), m_templates(templates), m_options(options)
{
    m_administration.generate(m_options.accounts);
    m_history.generate(*m_farm);
    m_statistics = new SimStatistics(this, this);
    // The option is in seconds and is multiplied by 1000, so 5 becomes 5000.
    m_statistics->setInterval(m_options.statsInterval * 1000);
    connect(&m_server, &QTcpServer::newConnection, this, &SimDispatcherServer::acceptConnections);

    // Many changes of one turn make one check.
    m_selecting = m_farm->selecting();
    // Starting an active zero-interval single-shot timer only restarts it, so every signal in one
    // event-loop pass collapses into a single checkSelection call.
    m_selectionCheck.setSingleShot(true);
    m_selectionCheck.setInterval(0);
    connect(&m_selectionCheck, &QTimer::timeout, this, &SimDispatcherServer::checkSelection);
    auto scheduleCheck = [this] { m_selectionCheck.start(); };
    connect(m_farm, &SimFarm::jobChanged, this, scheduleCheck);
    connect(m_farm, &SimFarm::jobAdded, this, scheduleCheck);
    connect(m_farm, &SimFarm::jobsRemoved, this, scheduleCheck);
    connect(m_farm, &SimFarm::nodeChanged, this, scheduleCheck);
    connect(m_farm, &SimFarm::nodeAdded, this, scheduleCheck);
    connect(m_farm, &SimFarm::nodeRemoved, this, scheduleCheck);

    // sendJob drops the message when the id is no longer in the farm.
    connect(m_farm, &SimFarm::jobChanged, this, [this](int id) { sendJob(MessageCode::JobChanged, id); });
    connect(m_farm, &SimFarm::jobAdded, this, [this](int id) { sendJob(MessageCode::JobAdded, id); });
    // One message for the whole batch: the ids joined by commas, so removing 4, 7 and 9 sends
    // "4,7,9\n".
    connect(m_farm, &SimFarm::jobsRemoved, this, [this](const QList<int> &ids) {
        QByteArrayList parts;
        for (int id : ids)
            parts << QByteArray::number(id);
        sendToJobs(MessageCode::JobsRemoved, parts.join(',') + '\n');
    });
    // Three lines: the moved id, the old parent and the new parent, with -1 for the root.
    connect(m_farm, &SimFarm::jobMoved, this, [this](int id, int oldParent, int newParent) {
        sendToJobs(MessageCode::JobMoved, QByteArray::number(id) + '\n' + QByteArray::number(oldParent)
                                              + '\n' + QByteArray::number(newParent) + '\n');
    });
    connect(m_farm, &SimFarm::chunkChanged, this, [this](int jobId, int chunkId) {
        // Finds the chunk with the matching chunk id, marshals it once and sends it only to job
        // listeners that watch this job's chunks.
        for (const RClientLib::RChunk &chunk : m_farm->chunks(jobId)) {
            if (chunk.getChunkId() != chunkId)
                continue;
            const QByteArray text = chunk.Marshall();
            for (SimConnection *connection : m_connections)
                if (connection->wantsJobs() && connection->watchesChunksOf(jobId))
                    connection->send(MessageCode::ChunkChanged, text);
        }
    });
    connect(m_farm, &SimFarm::chunksInvalidated, this, [this](int jobId) {
        for (SimConnection *connection : m_connections)
            if (connection->wantsJobs() && connection->watchesChunksOf(jobId))
                connection->send(MessageCode::ChunksInvalidated, QByteArray::number(jobId) + '\n');
    });
    connect(m_farm, &SimFarm::nodeChanged, this, [this](int id) {
        const RClientLib::RNode node = m_farm->node(id);
        sendToHosts(MessageCode::InstanceChanged, node.Marshall());
        // The realtime log line is the instance id on one line, then base64 of "<status> at <farm
        // time>\n", then a newline.
        if (node.getRealtimeLogEnabled())
            sendToHosts(MessageCode::InstanceRealtimeLog,
                        QByteArray::number(id) + '\n'
                            + QByteArray(node.getStatusDescription() + " at "
                                         + QByteArray::number(m_farm->now()) + '\n')
                                  .toBase64()
                            + '\n');
    });
    connect(m_farm, &SimFarm::nodeAdded, this, [this](int id) {
        sendToHosts(MessageCode::InstanceAdded, m_farm->node(id).Marshall());
    });
    connect(m_farm, &SimFarm::nodeRemoved, this, [this](int id) {
        sendToHosts(MessageCode::InstanceRemoved, QByteArray::number(id) + '\n');
    });
    connect(m_farm, &SimFarm::nodeUsageChanged, this, [this](int id) {
        const RClientLib::RNode node = m_farm->node(id);
        // Id, CPU text and memory text, each on its own line.
        sendToHosts(MessageCode::InstanceUsage,
                    QByteArray::number(id) + '\n' + node.getCpuUsage() + '\n' + node.getRamUsage() + '\n');
    });
    connect(m_farm, &SimFarm::logAdded, this, [this](int index) {
        // The signal carries the index of the new entry in the farm's log list.
        const QByteArray text = m_farm->logs().at(index).Marshall();
        for (SimConnection *connection : m_connections)
            if (connection->wantsLogs())
                connection->send(MessageCode::LogAdded, text);
    });
    connect(m_farm, &SimFarm::logsCleared, this, [this] {
        for (SimConnection *connection : m_connections)
            if (connection->wantsLogs())
                connection->send(MessageCode::LogsCleared, QByteArray());
    });
}

SimDispatcherServer::~SimDispatcherServer()
{
    close();
}

bool SimDispatcherServer::listen(QString *error)
{
    // A non-loopback address is refused unless allowRemote is set. `error` is written on every
    // failure path, so it must not be null.
    if (!m_options.address.isLoopback() && !m_options.allowRemote) {
        *error = QStringLiteral("%1 is not a loopback address").arg(m_options.address.toString());
        return false;
    }
    if (!m_server.listen(m_options.address, m_options.port)) {
        *error = m_server.errorString();
        return false;
    }
    // port() reports the bound port, so with port 0 this logs the port that was chosen.
    log(QStringLiteral("listening on %1:%2").arg(m_options.address.toString()).arg(port()));
    return true;
}

void SimDispatcherServer::close()
{
    m_server.close();
    // Iterates a copy, so the loop stays valid if closing a connection reaches forget and shrinks
    // m_connections.
    const QList<SimConnection *> open = m_connections;
    for (SimConnection *connection : open)
        connection->close();
}

void SimDispatcherServer::log(const QString &line, bool error)
{
    // Non-error lines are dropped unless verbose is set, and are then not emitted on logLine
    // either.
    if (!error && !m_options.verbose)
        return;
    emit logLine(line);
    QTextStream(stderr) << (error ? "dispatcher: error: " : "dispatcher: ") << line << Qt::endl;
}

void SimDispatcherServer::acceptConnections()
{
    // Drains every pending socket in one call. Connection ids start at 1 and only increase, so an
    // id is never reused while the server lives.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *connection = new SimConnection(socket, this, m_nextConnectionId++);
        m_connections << connection;
        connect(connection, &SimConnection::closed, this, &SimDispatcherServer::forget);
        log(QStringLiteral("#%1 connected from %2:%3")
                .arg(connection->id())
                .arg(socket->peerAddress().toString())
                .arg(socket->peerPort()));
        emit connectionOpened(connection->id());
    }
}

void SimDispatcherServer::forget(SimConnection *connection)
{
    // A connection that is already forgotten is ignored, so a repeated closed signal does nothing.
    // deleteLater is used because this runs from the connection's own signal.
    if (!m_connections.removeOne(connection))
        return;
    // A closing uploader releases the upload lock so another console can begin.
    if (m_templateUploader == connection)
        m_templateUploader = nullptr;
    log(QStringLiteral("#%1 disconnected").arg(connection->id()));
    emit connectionClosed(connection->id());
    connection->deleteLater();
}

bool SimDispatcherServer::changePassword(const QString &user, const QString &oldPassword,
                                         const QString &newPassword)
{
    // The first account with this user decides the result: a locked account or a wrong old
    // password returns false. An unknown user also returns false. The change lives only in this
    // server's copy of the options.
    for (SimAccount &account : m_options.accounts) {
        if (account.user != user)
            continue;
        if (account.passwordChangeLocked || account.password != oldPassword)
            return false;
        account.password = newPassword;
        log(QStringLiteral("password of \"%1\" changed").arg(user));
        return true;
    }
    return false;
}

bool SimDispatcherServer::beginTemplateUpload(SimConnection *connection)
{
    // The current holder may begin again; any other console is refused until endTemplateUpload or
    // forget clears the holder.
    if (m_templateUploader && m_templateUploader != connection)
        return false;
    m_templateUploader = connection;
    return true;
}

void SimDispatcherServer::endTemplateUpload(SimConnection *connection)
{
    // Only the holder can release the lock.
    if (m_templateUploader == connection)
        m_templateUploader = nullptr;
}

void SimDispatcherServer::notifyOthers(SimConnection *except, int code)
{
    // Consoles that are not logged in hear nothing; the payload is empty.
    for (SimConnection *connection : m_connections)
        if (connection != except && connection->isLoggedIn())
            connection->send(code, QByteArray());
}

void SimDispatcherServer::sendJob(int code, int id)
{
    if (m_farm->hasJob(id))
        sendToJobs(code, m_farm->job(id).Marshall());
}

void SimDispatcherServer::sendToJobs(int code, const QByteArray &payload)
{
    for (SimConnection *connection : m_connections)
        if (connection->wantsJobs())
            connection->send(code, payload);
}

RClientLib::RServerStatus SimDispatcherServer::serverStatus() const
{
    RClientLib::RServerStatus status;
    status.setManagementProtocolVersion(m_options.protocolVersion);
    status.setReleaseVersion(ROVANE_RELEASE);
    status.setReleaseBuild("scripted");
    status.setPlatform(m_administration.dispatcherPlatform);
    status.setStartupTime(m_farm->startTime());
    status.setNumOfJobs(m_farm->jobCount());
    status.setNumOfInstances(m_farm->nodeCount());
    status.setNumOfLogs(m_farm->logs().size());
    status.setNumOfPools(m_farm->pools().size());
    // The same combination checkSelection stores in m_selecting.
    status.setSelectionStatus(m_engineRunning && m_farm->selecting());
    return status;
}

void SimDispatcherServer::setEngineRunning(bool running, SimConnection *asker)
{
    m_engineRunning = running;
    log(QStringLiteral("selection engine %1").arg(running ? QStringLiteral("started") : QStringLiteral("stopped")));
    const bool selectedBefore = m_selecting;
    // Broadcasts to every console past its steps if the status turned. `told` is true only when
    // the asker was among them; otherwise it gets the status here. For example, stopping the
    // engine while the farm is not selecting changes nothing, so only the asker is sent
    // ServerStatus.
    checkSelection();
    // The asker hears the outcome even when the selection did not turn.
    const bool told = m_selecting != selectedBefore && asker && asker->stepsDone();
    if (asker && !told)
        asker->send(MessageCode::ServerStatus, serverStatus().Marshall());
}

void SimDispatcherServer::softRestart()
{
    // The count is logged now, but the closing is deferred by a zero-delay timer so the current
    // request is handled first.
    log(QStringLiteral("soft restart: closing %1 console link(s)").arg(m_connections.size()));
    // After the request that asked for it has been handled.
    QTimer::singleShot(0, this, [this] {
        const QList<SimConnection *> open = m_connections;
        for (SimConnection *connection : open)
            connection->close();
    });
}

bool SimDispatcherServer::hasWorkUnderWay() const
{
    // A pending selection check counts as work, since it may still send ServerStatus.
    return m_selectionCheck.isActive()
           || std::any_of(m_connections.cbegin(), m_connections.cend(),
                          [](const SimConnection *connection) { return connection->hasOpenTransfer(); });
}

void SimDispatcherServer::checkSelection()
{
    // Only a turn of the status is broadcast, and only to connections whose steps are done.
    const bool selecting = m_engineRunning && m_farm->selecting();
    if (selecting == m_selecting)
        return;
    m_selecting = selecting;
    const QByteArray text = serverStatus().Marshall();
    for (SimConnection *connection : m_connections)
        if (connection->stepsDone())
            connection->send(MessageCode::ServerStatus, text);
    log(QStringLiteral("selection %1").arg(selecting ? QStringLiteral("running") : QStringLiteral("idle")));
}

void SimDispatcherServer::sendToHosts(int code, const QByteArray &payload)
{
    // Instance messages go only to consoles that want hosts.
    for (SimConnection *connection : m_connections)
        if (connection->wantsHosts())
            connection->send(code, payload);
}
