#pragma once

#include <rnet/QHFTCPSocket.h>

#include "TestWaits.h"

#include <QByteArray>
#include <QList>
#include <QObject>

// A console's end of the link for the scripted dispatcher's tests: the real
// framed socket over loopback, every received message recorded in order.
class DispatcherTestClient : public QObject
{
    Q_OBJECT
public:
    struct Message
    {
        int code = 0;
        QByteArray payload;   // without the trailing zero the socket adds
        QList<QByteArray> fields() const { return payload.split('\n'); }
    };

    explicit DispatcherTestClient(QObject *parent = nullptr);

    bool connectTo(quint16 port);
    bool isConnected() const;
    bool waitForDisconnected(int timeoutMs = TestWaits::ConditionMs);
    void send(int code, const QByteArray &payload = QByteArray());

    // Waits until `count` messages of the code arrived (counted since the
    // last clear); false on time-out.
    bool waitFor(int code, int count = 1, int timeoutMs = TestWaits::ConditionMs);
    // Lets the event loop run so that nothing more can be in flight.
    void settle(int ms = 150);
    QList<Message> messages(int code) const;
    QList<Message> all() const { return m_messages; }
    Message last(int code) const;
    int count(int code) const { return messages(code).size(); }
    void clear() { m_messages.clear(); }

    // Logs in and returns the reply's fields (empty on time-out).
    QList<QByteArray> login(const QByteArray &user, const QByteArray &password);
    // Connects and logs in as the administrator; false (with a warning
    // naming the step) where the connection or the login fails.
    bool connectAsAdmin(quint16 port);
    // Sends the request, acknowledges the begin and every item and returns
    // the items; begin receives the begin's payload.
    QList<QByteArray> download(int request, const QByteArray &payload, int beginCode, int itemCode,
                               int endCode, int ackCode, QByteArray *begin = nullptr);

    QHFTCPSocket &socket() { return m_socket; }

private:
    void readMessages();

    QHFTCPSocket m_socket;
    QList<Message> m_messages;
};
