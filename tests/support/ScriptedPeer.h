#pragma once

#include <rnet/PeerFrameCodec.h>

#include "TestWaits.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;

// A scripted dispatcher or node service on loopback for protocol tests. It
// accepts any number of clients, records every message they send in order
// and answers from a script (code -> replies) or a callback.
class ScriptedPeer : public QObject
{
    Q_OBJECT
public:
    struct Message
    {
        int client = 0; // index in the order clients connected
        quint8 flag = 0;
        int code = 0;
        int value = 0;
        QByteArray payload;
    };

    struct Reply
    {
        int code = 0;
        QByteArray payload;
        int value = 0;
        bool compressed = false;
    };

    // Replies to a received message; they go to the client that sent it.
    using Responder = std::function<QList<Reply>(const Message &)>;

    explicit ScriptedPeer(QObject *parent = nullptr);
    ~ScriptedPeer() override;

    bool listen(quint16 port = 0, const QHostAddress &address = QHostAddress::LocalHost);
    quint16 port() const;
    QHostAddress address() const;
    void close();

    // Script: every message of the code is answered with the replies, in
    // order. The responder, when set, is asked before the script.
    void setScript(int code, const QList<Reply> &replies);
    void addReply(int code, const Reply &reply);
    void clearScript();
    void setResponder(Responder responder);

    QList<Message> messages() const { return m_messages; }
    QList<Message> messages(int code) const;
    int messageCount() const { return m_messages.size(); }
    int countOf(int code) const;
    void clearMessages() { m_messages.clear(); }
    // Forgets the last message received of that code (one a test sent itself
    // to learn that all before it has arrived).
    void forgetLast(int code);
    // Decoding errors per client (a client that sent a damaged frame).
    QStringList errors() const { return m_errors; }

    bool waitForMessages(int count, int timeoutMs = TestWaits::ConditionMs);
    bool waitForCode(int code, int count = 1, int timeoutMs = TestWaits::ConditionMs);
    bool waitForClients(int count, int timeoutMs = TestWaits::ConditionMs);
    bool waitForDisconnects(int count, int timeoutMs = TestWaits::ConditionMs);

    // Clients that connected so far (also the closed ones) and those open.
    int clientCount() const { return int(m_clients.size()); }
    int openClientCount() const;
    int disconnectCount() const { return m_disconnects; }

    // client -1 is the last one that connected.
    bool send(int code, const QByteArray &payload, int value = 0, int client = -1,
              bool compressed = false);
    bool send(const Reply &reply, int client = -1);
    // Bytes exactly as given, for damaged or split streams.
    bool sendRaw(const QByteArray &bytes, int client = -1);
    // Bytes sent to a client that it has not taken yet: still in the
    // peer's socket or in its kernel queue (a full receive window holds
    // them there). -1 when there is no such client.
    qint64 unsentBytes(int client = -1) const;
    void disconnectClient(int client = -1);

signals:
    void clientConnected(int client);
    void clientDisconnected(int client);
    void messageReceived(const ScriptedPeer::Message &message);

private:
    struct Client
    {
        QPointer<QTcpSocket> socket;
        PeerFrameCodec codec;
    };

    void acceptClients();
    void readClient(int index);
    void answer(const Message &message);
    QTcpSocket *socketFor(int client) const;

    QTcpServer m_server;
    std::vector<std::unique_ptr<Client>> m_clients;
    QList<Message> m_messages;
    QHash<int, QList<Reply>> m_script;
    Responder m_responder;
    QStringList m_errors;
    int m_disconnects = 0;
};

Q_DECLARE_METATYPE(ScriptedPeer::Message)
