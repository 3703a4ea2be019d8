/*
 * Wraps a framed socket as a console's end of the link: messageReady runs readMessages, which
 * appends every complete message to m_messages, and every query counts or filters that record.
 * Waits poll the record with QTest::qWait so the event loop keeps delivering. Callers note a
 * code's count before they send, so an older message cannot satisfy the wait. download plays the
 * acknowledged exchange: one ack for the begin, then one per item until the end arrives.
 */
#include "DispatcherTestClient.h"

#include <rnet/DispatcherMessageCodes.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QtTest>

DispatcherTestClient::DispatcherTestClient(QObject *parent) : QObject(parent)
{
    connect(&m_socket, &QHFTCPSocket::messageReady, this, &DispatcherTestClient::readMessages);
}

bool DispatcherTestClient::connectTo(quint16 port)
{
    m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost).toString(), port);
    return m_socket.waitForConnected(TestWaits::ConditionMs);
}

bool DispatcherTestClient::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

bool DispatcherTestClient::waitForDisconnected(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Polls every 10 ms; qWait runs the event loop, which is how the socket learns that the peer
    // closed.
    while (isConnected() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    return !isConnected();
}

void DispatcherTestClient::send(int code, const QByteArray &payload)
{
    m_socket.send(code, payload);
}

void DispatcherTestClient::readMessages()
{
    int code = 0;
    QByteArray payload;
    // Drains every complete message that one signal delivers; the payload is cleared after each so
    // the next read starts from an empty array.
    while (m_socket.getMessage(&code, &payload)) {
        if (payload.endsWith('\0'))
            payload.chop(1);
        m_messages << Message{code, payload};
        payload.clear();
    }
}

bool DispatcherTestClient::waitFor(int code, int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // count rescans the whole record on each pass and counts since the last clear(), so callers
    // pass the earlier count plus one.
    while (this->count(code) < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

void DispatcherTestClient::settle(int ms)
{
    QTest::qWait(ms);
}

QList<DispatcherTestClient::Message> DispatcherTestClient::messages(int code) const
{
    QList<Message> found;
    for (const Message &message : m_messages)
        if (message.code == code)
            found << message;
    return found;
}

DispatcherTestClient::Message DispatcherTestClient::last(int code) const
{
    const QList<Message> found = messages(code);
    return found.isEmpty() ? Message() : found.last();
}

QList<QByteArray> DispatcherTestClient::login(const QByteArray &user, const QByteArray &password)
{
    // Counted before sending, so a reply left over from an earlier login cannot pass for this one.
    const int before = count(MessageCode::LoginReply);
    send(MessageCode::Login, "testhost\n" + user + '\n' + password + "\n1\n0\n");
    if (!waitFor(MessageCode::LoginReply, before + 1))
        return {};
    return last(MessageCode::LoginReply).fields();
}

bool DispatcherTestClient::connectAsAdmin(quint16 port)
{
    if (!connectTo(port)) {
        qWarning("cannot connect to port %u", unsigned(port));
        return false;
    }
    // value(0) of the empty list a time-out returns is an empty array, so the warning then shows
    // an empty answer.
    const QByteArray result = login("admin", "secret").value(0);
    if (result != "0") {
        qWarning("administrator login answered \"%s\"", result.constData());
        return false;
    }
    return true;
}

QList<QByteArray> DispatcherTestClient::download(int request, const QByteArray &payload, int beginCode,
                                                 int itemCode, int endCode, int ackCode, QByteArray *begin)
{
    const int begins = count(beginCode);
    const int ends = count(endCode);
    // Items of earlier downloads with the same code are excluded: only those from this count on
    // are returned.
    const int itemsBefore = count(itemCode);
    send(request, payload);
    if (!waitFor(beginCode, begins + 1))
        return {};
    if (begin)
        *begin = last(beginCode).payload;
    // The first ack answers the begin, then each new item gets one; for example, three items mean
    // four acks in all.
    send(ackCode);
    int seen = itemsBefore;
    QElapsedTimer timer;
    timer.start();
    // On time-out the loop simply stops, and the items received so far are returned.
    while (count(endCode) == ends && timer.elapsed() < TestWaits::ConditionMs) {
        QTest::qWait(1);
        for (; seen < count(itemCode); ++seen)
            send(ackCode);
    }
    QList<QByteArray> items;
    const QList<Message> all = messages(itemCode);
    for (int i = itemsBefore; i < all.size(); ++i)
        items << all.at(i).payload;
    return items;
}
