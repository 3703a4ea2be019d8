/*
 * Runs a minimal dispatcher client on a private event loop. The constructor wires the socket so
 * the login goes out once connected and arriving bytes go to frame parsing. run() connects and
 * spins the loop until finish() or the timeout quits it. Complete frames are cut from the buffer
 * in order and handed to the handler, with the payload exposed as a view into that buffer.
 * Outgoing frames are written directly first.
 */
#include "BareClient.h"

#include <rnet/DirectWrite.h>
#include <rnet/DispatcherMessageCodes.h>
#include <rnet/FrameFormat.h>

#include <QHostAddress>
#include <QTimer>

#include <utility>

BareClient::BareClient(const QString &password, FrameHandler handler)
    : m_login(QStringLiteral("benchhost\nadmin\n%1\n1\n0\n").arg(password).toUtf8())
    , m_handler(std::move(handler))
{
    // The loop is the context object of both connections, so these lambdas run only while it
    // exists.
    QObject::connect(&m_socket, &QTcpSocket::connected, &m_loop,
                     [this] { send(MessageCode::Login, m_login); });
    QObject::connect(&m_socket, &QTcpSocket::readyRead, &m_loop, [this] { readFrames(); });
}

void BareClient::send(int code, const QByteArray &payload)
{
    const QByteArray frame = FrameFormat::encode(FrameFormat::FlagNoPayload, code, payload, 0);
    const qint64 written = writeDirect(&m_socket, frame.constData(), frame.size());
    // writeDirect may take only part of the frame; the rest is queued on the socket so the frame
    // still goes out whole and in order, e.g. 60 of a 100-byte frame written leaves mid(60), 40
    // bytes, queued.
    if (written < frame.size())
        m_socket.write(frame.mid(int(written)));
}

void BareClient::run(quint16 port, int timeoutMs)
{
    // Quits the loop after timeoutMs even when the handler never calls finish().
    QTimer::singleShot(timeoutMs, &m_loop, &QEventLoop::quit);
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    m_loop.exec();
}

void BareClient::finish()
{
    m_loop.quit();
}

void BareClient::readFrames()
{
    m_buffer.append(m_socket.readAll());
    int offset = 0;
    // Handles every complete frame: with one and a half frames buffered, the first is handled, the
    // loop breaks on the second, and its bytes wait for the next readyRead.
    while (m_buffer.size() - offset >= FrameFormat::HeaderSize) {
        const FrameFormat::Header header = FrameFormat::readHeader(m_buffer.constData() + offset);
        if (m_buffer.size() - offset < header.frameSize())
            break;
        // A view of the buffer, not a copy: the baseline pays for no more
        // than reading the frame.
        m_payload = QByteArray::fromRawData(m_buffer.constData() + offset + FrameFormat::HeaderSize,
                                            int(header.payloadSize()));
        offset += int(header.frameSize());
        // The offset is advanced before the handler runs, so the bytes already handled are the
        // ones dropped below.
        m_handler(*this, header.code);
    }
    // The view is cleared before remove() moves the buffer's bytes from under it.
    m_payload.clear();
    m_buffer.remove(0, offset);
}
