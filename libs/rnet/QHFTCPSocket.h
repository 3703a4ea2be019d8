#pragma once

#include "FrameBuffer.h"
#include "FrameReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QTcpSocket>

class QTimer;

// A TCP socket that carries messages: a 32-bit code, a 32-bit value and a
// payload in a frame with a 13-byte header. Outgoing messages are framed
// into a send buffer, incoming bytes are collected until whole frames are
// there, compressed frames are inflated, both buffers are kept under
// limits, and a heartbeat can go out after a quiet time. The owner connects
// messageReady() and calls getMessage() until it returns false.
//
// Reading is bounded: the TCP layer holds at most ReadBufferSize bytes and
// the frame buffer takes only what fits under the receive limit. While the
// owner leaves whole frames untaken (it runs a box from its handler), the
// rest waits in the kernel and TCP holds the peer back; taking frames
// resumes reading. Only a frame larger than the limit overflows.
//
// A link whose byte stream can no longer be trusted (a malformed header, an
// overflow or a payload that fails to inflate) is marked broken: its later
// bytes are discarded unread until the next connection starts.
class QHFTCPSocket : public QTcpSocket
{
    Q_OBJECT
public:
    static constexpr qint64 DefaultBufferLimit = 1048576;
    static constexpr int ReadChunkSize = 65535;
    static constexpr int DefaultHeartBeatPeriod = 5000;
    // What the TCP layer may hold unread; beyond it the peer is held back.
    static constexpr qint64 ReadBufferSize = 4 * ReadChunkSize;

    explicit QHFTCPSocket(QObject *parent = nullptr);
    ~QHFTCPSocket() override;

    // Frames one message and queues it; false only when the send limit
    // refuses it.
    bool send(int code, const QByteArray &payload, int value = 0);
    // Sends a message the peer waits for before it goes on (one record of
    // a list per acknowledgement): written to the kernel now rather than
    // at the socket's next write notice.
    bool sendAtOnce(int code, const QByteArray &payload, int value = 0);
    bool hasMessage() const;
    // Takes the first complete frame. Flag 0 leaves *payload as passed; any
    // other payload is delivered followed by one zero byte.
    bool getMessage(int *code, QByteArray *payload, int *value = nullptr);

    void setRcvBufferLimit(qint64 limit);
    void setSendBufferLimit(qint64 limit);
    qint64 rcvBufferLimit() const { return m_reader.limit(); }
    qint64 sendBufferLimit() const { return m_sendLimit; }
    qint64 pendingSendBytes() const { return m_sendBuffer.size(); }
    qint64 pendingRcvBytes() const { return m_reader.pendingBytes(); }

    void startHeartBeat();
    void stopHeartBeat();
    bool isHeartBeatRunning() const { return !m_heartBeatTimer.isNull(); }
    // Seconds of sending silence after which a heartbeat goes out.
    int heartBeatResolution() const { return m_heartBeatResolution; }
    // How often the silence is checked, in ms; tests shorten it.
    void setHeartBeatPeriod(int ms);
    int heartBeatPeriod() const { return m_heartBeatPeriod; }

    // True from a protocol error, an overflow or a failed inflation until
    // the next connection starts.
    bool isLinkBroken() const { return m_linkBroken; }

    // Starting a connection forgets everything buffered for the old link.
    void connectToHost(const QString &hostName, quint16 port, OpenMode mode = ReadWrite,
                       NetworkLayerProtocol protocol = AnyIPProtocol) override;
    using QTcpSocket::connectToHost;

signals:
    void messageReady();
    void sendBufferOverflow();
    void rcvBufferOverflow();
    void zCompressError();
    void zDecompressError();
    void sendActivity();
    void rcvActivity();
    // The peer sent a frame shorter than its own header.
    void protocolError();

private slots:
    void readReady();
    void writeReady(qint64 written);
    void checkHeartBeat();
    void linkStateChanged(QAbstractSocket::SocketState state);

private:
    bool queue(int code, const QByteArray &payload, int value);
    void startNewLink();
    void breakLink();
    void flushSendBuffer();
    bool checkHead();
    void resumeReading();

    qint64 m_sendLimit = DefaultBufferLimit;
    FrameReader m_reader;
    FrameBuffer m_sendBuffer;
    QByteArray m_readChunk;
    QDateTime m_lastSend;
    QPointer<QTimer> m_heartBeatTimer;
    int m_heartBeatResolution = 600;
    int m_heartBeatPeriod = DefaultHeartBeatPeriod;
    bool m_linkBroken = false;
    bool m_reading = false;
    bool m_readHeld = false;
};
