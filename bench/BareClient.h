#pragma once

#include <QByteArray>
#include <QEventLoop>
#include <QString>
#include <QTcpSocket>

#include <functional>

// A dispatcher client that keeps nothing: it logs in as the administrator,
// hands the code of each frame to its handler as the frame comes off the
// socket, and sends each request straight to the kernel, as the console
// sends what the peer waits for. What the protocol itself costs: the
// baseline of the benchmarks that download from the scripted dispatcher.
class BareClient
{
public:
    // Called for each frame received, in order; it answers with send() and
    // ends the run with finish().
    using FrameHandler = std::function<void(BareClient &client, int code)>;

    BareClient(const QString &password, FrameHandler handler);

    void send(int code, const QByteArray &payload = QByteArray());
    // Connects to the dispatcher on the loopback port and serves its frames
    // until the handler calls finish() or the time runs out.
    void run(quint16 port, int timeoutMs);
    void finish();
    // The payload of the frame being handled, as it came (valid during the
    // handler's call only).
    const QByteArray &payload() const { return m_payload; }

private:
    void readFrames();

    QTcpSocket m_socket;
    QEventLoop m_loop;
    QByteArray m_buffer;
    QByteArray m_payload;
    QByteArray m_login;
    FrameHandler m_handler;
};
