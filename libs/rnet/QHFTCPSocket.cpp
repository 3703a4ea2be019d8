#include "QHFTCPSocket.h"

#include "DirectWrite.h"
#include "DispatcherMessageCodes.h"

#include <QSettings>
#include <QTimer>

using namespace FrameFormat;

QHFTCPSocket::QHFTCPSocket(QObject *parent)
    : QTcpSocket(parent), m_reader(DefaultBufferLimit), m_readChunk(ReadChunkSize, '\0')
{
    connect(this, &QTcpSocket::readyRead, this, &QHFTCPSocket::readReady);
    connect(this, &QTcpSocket::bytesWritten, this, &QHFTCPSocket::writeReady);
    // Connected before any owner's slot, so a new link is clean before the
    // owner sends its first message on it.
    connect(this, &QAbstractSocket::stateChanged, this, &QHFTCPSocket::linkStateChanged);
    m_sendBuffer.reserve(DefaultBufferLimit);
    setReadBufferSize(ReadBufferSize);
}

QHFTCPSocket::~QHFTCPSocket()
{
    // The base class still signals its state while it closes; this part of
    // the object is gone by then.
    disconnect(this, nullptr, this, nullptr);
}

bool QHFTCPSocket::send(int code, const QByteArray &payload, int value)
{
    if (!queue(code, payload, value))
        return false;
    flushSendBuffer();
    return true;
}

bool QHFTCPSocket::sendAtOnce(int code, const QByteArray &payload, int value)
{
    if (!queue(code, payload, value))
        return false;
    if (isWritable()) {
        const qint64 written = writeDirect(this, m_sendBuffer.data(), m_sendBuffer.size());
        if (written > 0)
            m_sendBuffer.consume(written);
    }
    flushSendBuffer();
    if (bytesToWrite() > 0)
        flush();
    return true;
}

// Frames the message into the send buffer; false (the link broken) when
// the send limit refuses it.
bool QHFTCPSocket::queue(int code, const QByteArray &payload, int value)
{
    const qint64 frameSize = HeaderSize + qint64(payload.size());
    const qint64 limit = m_sendLimit > 0 ? qMin(m_sendLimit, UnlimitedBufferCeiling)
                                         : UnlimitedBufferCeiling;
    if (frameSize + m_sendBuffer.size() > limit) {
        breakLink();
        emit sendBufferOverflow();
        return false;
    }

    Header h;
    h.flag = FlagNoPayload; // the console always writes flag 0
    h.length = quint32(payload.size()) + LengthBias;
    h.value = value;
    h.code = code;
    char header[HeaderSize];
    writeHeader(header, h);
    m_sendBuffer.append(header, HeaderSize);
    m_sendBuffer.append(payload);
    emit sendActivity();
    m_lastSend = QDateTime::currentDateTimeUtc();
    return true;
}

bool QHFTCPSocket::hasMessage() const
{
    return !m_linkBroken && m_reader.hasMessage();
}

bool QHFTCPSocket::getMessage(int *code, QByteArray *payload, int *value)
{
    if (value)
        *value = 0;
    if (m_linkBroken)
        return false;
    switch (m_reader.take(code, payload, value)) {
    case FrameReader::Take::Message:
        checkHead();
        resumeReading();
        return true;
    case FrameReader::Take::DecompressError:
        breakLink();
        emit zDecompressError();
        return false;
    case FrameReader::Take::NoMessage:
        break;
    }
    return false;
}

void QHFTCPSocket::setRcvBufferLimit(qint64 limit)
{
    m_reader.setLimit(limit);
}

void QHFTCPSocket::setSendBufferLimit(qint64 limit)
{
    m_sendLimit = qMax<qint64>(0, limit);
    m_sendBuffer.reserve(m_sendLimit > 0 ? qMin(m_sendLimit, UnlimitedBufferCeiling) : 65535);
}

void QHFTCPSocket::startHeartBeat()
{
    // Read here, not when the socket is made: the owner may be built before
    // the program has named its settings file.
    QSettings settings;
    settings.beginGroup(QStringLiteral("network"));
    m_heartBeatResolution = settings.value(QStringLiteral("heartbeat_resolution"), 600).toInt();
    settings.endGroup();
    m_lastSend = QDateTime::currentDateTimeUtc();
    if (m_heartBeatTimer)
        return;
    m_heartBeatTimer = new QTimer(this);
    connect(m_heartBeatTimer, &QTimer::timeout, this, &QHFTCPSocket::checkHeartBeat);
    m_heartBeatTimer->start(m_heartBeatPeriod);
}

void QHFTCPSocket::stopHeartBeat()
{
    delete m_heartBeatTimer.data();
}

void QHFTCPSocket::setHeartBeatPeriod(int ms)
{
    m_heartBeatPeriod = qMax(1, ms);
    if (m_heartBeatTimer)
        m_heartBeatTimer->setInterval(m_heartBeatPeriod);
}

void QHFTCPSocket::connectToHost(const QString &hostName, quint16 port, OpenMode mode,
                                 NetworkLayerProtocol protocol)
{
    startNewLink();
    QTcpSocket::connectToHost(hostName, port, mode, protocol);
}

void QHFTCPSocket::readReady()
{
    // An owner's nested event loop does not read again: the call below it
    // on the stack goes on once the owner returns.
    if (m_reading)
        return;
    m_reading = true;
    m_readHeld = false;
    while (isReadable()) {
        qint64 room = ReadChunkSize;
        if (!m_linkBroken) {
            room = qMin(room, m_reader.effectiveLimit() - m_reader.pendingBytes());
            if (room <= 0 && m_reader.hasMessage()) {
                m_readHeld = true; // the owner takes frames first
                break;
            }
            if (room <= 0) {
                // One frame longer than the limit.
                breakLink();
                emit rcvBufferOverflow();
                continue;
            }
        }
        const qint64 n = read(m_readChunk.data(), room);
        if (n <= 0)
            break;
        emit rcvActivity();
        if (m_linkBroken)
            continue; // what follows a broken frame cannot be told apart from garbage
        if (!m_reader.fits(n)) {
            breakLink();
            emit rcvBufferOverflow();
            continue;
        }
        m_reader.append(m_readChunk.constData(), n);
        if (!checkHead())
            continue;
        if (m_reader.hasMessage())
            emit messageReady();
    }
    m_reading = false;
}

void QHFTCPSocket::resumeReading()
{
    if (!m_readHeld || m_reading)
        return;
    m_readHeld = false;
    // From the event loop: the owner is in the middle of taking frames.
    QMetaObject::invokeMethod(this, &QHFTCPSocket::readReady, Qt::QueuedConnection);
}

void QHFTCPSocket::writeReady(qint64 written)
{
    Q_UNUSED(written)
    emit sendActivity();
    flushSendBuffer();
}

void QHFTCPSocket::checkHeartBeat()
{
    const quint32 now = quint32(QDateTime::currentSecsSinceEpoch());
    const quint32 last = quint32(m_lastSend.toSecsSinceEpoch());
    if (now - last >= quint32(m_heartBeatResolution)) {
        send(MessageCode::Heartbeat, QByteArray(), 0);
        m_lastSend = QDateTime::currentDateTimeUtc();
    }
}

void QHFTCPSocket::linkStateChanged(QAbstractSocket::SocketState state)
{
    if (state == QAbstractSocket::ConnectedState) {
        // List exchanges go one small frame per acknowledgement: none may
        // wait for a larger segment.
        setSocketOption(QAbstractSocket::LowDelayOption, 1);
        startNewLink();
    }
}

void QHFTCPSocket::startNewLink()
{
    m_readHeld = false;
    m_reader.clear();
    m_sendBuffer.clear();
    m_linkBroken = false;
}

void QHFTCPSocket::breakLink()
{
    m_reader.clear();
    m_sendBuffer.clear();
    m_linkBroken = true;
}

void QHFTCPSocket::flushSendBuffer()
{
    // Nothing can be written before a connection is opened; the bytes wait.
    if (m_sendBuffer.isEmpty() || !isWritable())
        return;
    const qint64 written = write(m_sendBuffer.data(), m_sendBuffer.size());
    if (written > 0)
        m_sendBuffer.consume(written);
}

// Reports a malformed frame at the head of the receive buffer. False when
// the link was broken by it.
bool QHFTCPSocket::checkHead()
{
    if (m_reader.head() != FrameReader::Head::Malformed)
        return true;
    breakLink();
    emit protocolError();
    return false;
}
