/*
 * Accepts TCP clients, decodes each one's byte stream with its own PeerFrameCodec, records every
 * complete frame in arrival order and answers it from a responder or a per-code script. Clients
 * stay in m_clients for the peer's life, indexed by connection order, and slot lambdas capture
 * that index, so entries are never removed. The waits spin the event loop through QTest::qWaitFor,
 * which is what lets the reading slots run while a test waits.
 */
#include "ScriptedPeer.h"

#include "SocketQueues.h"

#include <QTcpSocket>
#include <QTest>

ScriptedPeer::ScriptedPeer(QObject *parent) : QObject(parent)
{
    // Registration lets messageReceived carry Message through queued connections and signal spies.
    qRegisterMetaType<ScriptedPeer::Message>();
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedPeer::acceptClients);
}

ScriptedPeer::~ScriptedPeer()
{
    close();
}

bool ScriptedPeer::listen(quint16 port, const QHostAddress &address)
{
    return m_server.listen(address, port);
}

quint16 ScriptedPeer::port() const
{
    return m_server.serverPort();
}

QHostAddress ScriptedPeer::address() const
{
    return m_server.serverAddress();
}

void ScriptedPeer::close()
{
    // Stops accepting and aborts open sockets, dropping their unsent bytes, but keeps client
    // records and recorded messages.
    m_server.close();
    for (auto &client : m_clients) {
        if (client->socket)
            client->socket->abort();
    }
}

void ScriptedPeer::setScript(int code, const QList<Reply> &replies)
{
    // Replaces any earlier replies for that code, while addReply appends to them.
    m_script.insert(code, replies);
}

void ScriptedPeer::addReply(int code, const Reply &reply)
{
    m_script[code].append(reply);
}

void ScriptedPeer::clearScript()
{
    m_script.clear();
}

void ScriptedPeer::setResponder(Responder responder)
{
    m_responder = std::move(responder);
}

QList<ScriptedPeer::Message> ScriptedPeer::messages(int code) const
{
    QList<Message> found;
    for (const Message &m : m_messages) {
        if (m.code == code)
            found.append(m);
    }
    return found;
}

int ScriptedPeer::countOf(int code) const
{
    return int(std::count_if(m_messages.cbegin(), m_messages.cend(),
                             [code](const Message &m) { return m.code == code; }));
}

void ScriptedPeer::forgetLast(int code)
{
    // Searching from the end removes the newest message of that code.
    for (int i = m_messages.size() - 1; i >= 0; --i) {
        if (m_messages.at(i).code == code) {
            m_messages.removeAt(i);
            return;
        }
    }
}

bool ScriptedPeer::waitForMessages(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_messages.size() >= count; }, timeoutMs);
}

bool ScriptedPeer::waitForCode(int code, int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return countOf(code) >= count; }, timeoutMs);
}

bool ScriptedPeer::waitForClients(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return clientCount() >= count; }, timeoutMs);
}

bool ScriptedPeer::waitForDisconnects(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_disconnects >= count; }, timeoutMs);
}

int ScriptedPeer::openClientCount() const
{
    int open = 0;
    for (const auto &client : m_clients) {
        if (client->socket && client->socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

bool ScriptedPeer::send(int code, const QByteArray &payload, int value, int client,
                        bool compressed)
{
    const auto compression =
        compressed ? PeerFrameCodec::Compression::Zlib : PeerFrameCodec::Compression::Plain;
    return sendRaw(PeerFrameCodec::encode(code, payload, value, compression), client);
}

bool ScriptedPeer::send(const Reply &reply, int client)
{
    return send(reply.code, reply.payload, reply.value, client, reply.compressed);
}

bool ScriptedPeer::sendRaw(const QByteArray &bytes, int client)
{
    QTcpSocket *socket = socketFor(client);
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // True means every byte was queued in the socket, not that the client has read them.
    return socket->write(bytes) == bytes.size();
}

qint64 ScriptedPeer::unsentBytes(int client) const
{
    QTcpSocket *socket = socketFor(client);
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return -1;
    return SocketQueues::unsent(*socket);
}

void ScriptedPeer::disconnectClient(int client)
{
    if (QTcpSocket *socket = socketFor(client))
        socket->disconnectFromHost();
}

void ScriptedPeer::acceptClients()
{
    // One newConnection signal can cover several pending connections, so all are taken.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Parented to the peer, so sockets are deleted with it.
        socket->setParent(this);
        // The index is the slot the client is about to fill: the first client gets 0.
        const int index = int(m_clients.size());
        auto client = std::make_unique<Client>();
        client->socket = socket;
        m_clients.push_back(std::move(client));
        connect(socket, &QTcpSocket::readyRead, this, [this, index] { readClient(index); });
        connect(socket, &QTcpSocket::disconnected, this, [this, index] {
            // Counts every disconnect signal.
            ++m_disconnects;
            emit clientDisconnected(index);
        });
        emit clientConnected(index);
    }
}

void ScriptedPeer::readClient(int index)
{
    Client &client = *m_clients[size_t(index)];
    if (!client.socket)
        return;
    // New bytes are appended; the loop takes as many complete frames as are buffered and leaves a
    // partial one for the next readyRead.
    client.codec.feed(client.socket->readAll());
    PeerFrameCodec::Frame frame;
    for (;;) {
        const PeerFrameCodec::Status status = client.codec.next(&frame);
        if (status == PeerFrameCodec::Status::NeedMore)
            return;
        if (status == PeerFrameCodec::Status::Error) {
            // A damaged frame is recorded, the codec cleared and the connection aborted, so
            // nothing after it from that client is read.
            m_errors.append(QStringLiteral("client %1: %2").arg(index).arg(client.codec.errorString()));
            client.codec.reset();
            client.socket->abort();
            return;
        }
        Message message;
        message.client = index;
        message.flag = frame.flag;
        message.code = frame.code;
        message.value = frame.value;
        message.payload = frame.payload;
        m_messages.append(message);
        emit messageReceived(message);
        // Replies go out after the message is recorded and signalled, always to the client that
        // sent it.
        answer(message);
    }
}

void ScriptedPeer::answer(const Message &message)
{
    QList<Reply> replies;
    if (m_responder)
        replies = m_responder(message);
    // A responder that returns no replies falls back to the script; a code with no script entry
    // gives an empty list and no reply.
    if (replies.isEmpty())
        replies = m_script.value(message.code);
    for (const Reply &reply : replies)
        send(reply, message.client);
}

QTcpSocket *ScriptedPeer::socketFor(int client) const
{
    if (m_clients.empty())
        return nullptr;
    // Any negative client means the last one: with three clients, -1 gives index 2; an index past
    // the end gives null.
    const size_t index = client < 0 ? m_clients.size() - 1 : size_t(client);
    if (index >= m_clients.size())
        return nullptr;
    // QPointer gives null once the socket has been deleted.
    return m_clients[index]->socket.data();
}
