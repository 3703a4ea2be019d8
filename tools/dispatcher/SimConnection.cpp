/*
 * Carries one console's link to the scripted dispatcher: the socket's bytes go through the frame
 * codec, and each complete frame becomes a SimRequest that the handler table routes, after the
 * login and rights checks, to a member handler. Replies leave through sendFrame, which compresses
 * large payloads, refuses frames past the console's limit and drops a console whose unsent backlog
 * grows too large. A download hands out one record per acknowledgement with the same code, and its
 * end goes out after the last record unless a test holds it.
 */
#include "SimConnection.h"

#include "SimDispatcherServer.h"
#include "SimFarm.h"

#include <rnet/DirectWrite.h>
#include <rnet/DispatcherMessageCodes.h>
#include <rnet/FrameFormat.h>
#include <rclientlib/RFarmConstants.h>

#include <QTcpSocket>

using namespace RClientLib::Rights;

namespace {

// The console's receive buffer holds 1 MiB; a frame must fit with room to
// spare for whatever else is in flight.
constexpr qint64 MaxFrameToConsole = 1048576 - 65536;
// A console whose limits are lifted takes far more; a snapshot stays below this.
constexpr qint64 MaxLiftedFrameToConsole = qint64(64) << 20;
// Payloads above this go compressed.
constexpr int CompressAbove = 32768;
// A console's own frames are small; an SQL snapshot is the largest.
constexpr qint64 MaxFrameFromConsole = qint64(64) << 20;
// A console that stops reading is dropped before its backlog grows without
// bound.
constexpr qint64 MaxBacklog = qint64(32) << 20;

} // namespace

// The list is cleared first, so on failure it keeps the ids read before the bad part: "3, ,x"
// yields [3] and false, "1,,2" yields [1, 2] and true, and a missing line yields an empty list and
// true.
bool SimRequest::ids(int index, QList<int> *out) const
{
    out->clear();
    for (const QByteArray &part : field(index).split(',')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.isEmpty())
            continue;
        bool ok = false;
        const int id = trimmed.toInt(&ok);
        if (!ok)
            return false;
        *out << id;
    }
    return true;
}

SimConnection::SimConnection(QTcpSocket *socket, SimDispatcherServer *server, int id)
    : QObject(server), m_socket(socket), m_server(server), m_id(id)
{
    // Parenting the socket to the connection ties the socket's lifetime to the connection's.
    socket->setParent(this);
    // Records go one per acknowledgement: none may wait for a larger segment.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_codec.setMaxFrameSize(MaxFrameFromConsole);
    connect(socket, &QTcpSocket::readyRead, this, &SimConnection::readSocket);
    // A peer that hangs up goes through the same close() as a refused or damaged link, so closed()
    // is emitted for it too.
    connect(socket, &QTcpSocket::disconnected, this, [this] { close(); });
}

SimConnection::~SimConnection() = default;

const QTcpSocket *SimConnection::socket() const
{
    return m_socket;
}

SimFarm *SimConnection::farm() const
{
    return m_server->farm();
}

bool SimConnection::hasRight(quint64 mask) const
{
    return allows(m_rights, mask);
}

bool SimConnection::wantsJobs() const
{
    // The filter's bits are 1 for jobs, 2 for hosts and 4 for logs; the default of 7 lets all
    // three families through until the console sets a filter.
    return m_loggedIn && (m_filter & 1) && hasRight(ReceiveJobs);
}

bool SimConnection::wantsHosts() const
{
    return m_loggedIn && (m_filter & 2) && hasRight(ReceiveNodes);
}

bool SimConnection::wantsLogs() const
{
    return m_loggedIn && (m_filter & 4) && hasRight(ReceiveLogs);
}

void SimConnection::log(const QString &line) const
{
    m_server->log(QStringLiteral("#%1 %2").arg(m_id).arg(line));
}

bool SimConnection::send(int code, const QByteArray &payload, Buffer buffer)
{
    return sendFrame(code, payload, buffer, false);
}

bool SimConnection::sendAtOnce(int code, const QByteArray &payload)
{
    return sendFrame(code, payload, Buffer::Usual, true);
}

bool SimConnection::sendFrame(int code, const QByteArray &payload, Buffer buffer, bool atOnce)
{
    // With the usual buffer the limit is 1048576 - 65536 = 983040 bytes; with a lifted buffer it
    // is 64 MiB.
    const qint64 maxFrame = buffer == Buffer::Lifted ? MaxLiftedFrameToConsole : MaxFrameToConsole;
    if (!m_socket || m_closing)
        return false;
    const bool compress = payload.size() > CompressAbove;
    const QByteArray frame = PeerFrameCodec::encode(
        code, payload, 0, compress ? PeerFrameCodec::Compression::Zlib : PeerFrameCodec::Compression::Plain);
    // The console inflates no payload beyond its receive limit either.
    if (frame.isEmpty() || frame.size() > maxFrame || payload.size() > maxFrame) {
        m_server->log(QStringLiteral("#%1 message %2 of %3 bytes does not fit a frame; not sent")
                          .arg(m_id)
                          .arg(code)
                          .arg(payload.size()),
                      true);
        return false;
    }
    // A frame that would push the unsent bytes past 32 MiB closes the link rather than queueing;
    // the caller sees false, the same as for an oversized frame.
    if (m_socket->bytesToWrite() + frame.size() > MaxBacklog) {
        m_server->log(QStringLiteral("#%1 does not read its messages; closing the connection").arg(m_id), true);
        close();
        return false;
    }
    if (!atOnce) {
        m_socket->write(frame);
        return true;
    }
    // Whatever writeDirect does not take is queued on the socket and flushed, so the whole frame
    // still goes out in order.
    const qint64 direct = writeDirect(m_socket, frame.constData(), frame.size());
    if (direct < frame.size()) {
        m_socket->write(frame.constData() + direct, frame.size() - direct);
        m_socket->flush();
    }
    return true;
}

void SimConnection::close()
{
    // close() may be reached again from its own signals or from handlers, and the flag makes the
    // later calls return at once, so closed() is emitted only once.
    if (m_closing)
        return;
    m_closing = true;
    if (m_uploadingTemplates)
        m_server->endTemplateUpload(this);
    if (m_socket) {
        // The socket's signals are cut before abort(), so its disconnected signal cannot call back
        // into this object while it closes.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    emit closed(this);
}

void SimConnection::readSocket()
{
    if (!m_socket || m_closing)
        return;
    m_codec.feed(m_socket->readAll());
    PeerFrameCodec::Frame frame;
    // Frames are handled until the codec needs more bytes; a handler that closed the link stops
    // the loop, so no frame after it is handled.
    for (;;) {
        const PeerFrameCodec::Status status = m_codec.next(&frame);
        if (status == PeerFrameCodec::Status::NeedMore)
            return;
        if (status == PeerFrameCodec::Status::Error) {
            // The byte stream cannot be trusted any more: end this link.
            m_server->log(QStringLiteral("#%1 damaged frame (%2); closing the connection")
                              .arg(m_id)
                              .arg(m_codec.errorString()),
                          true);
            close();
            return;
        }
        handleFrame(frame);
        if (m_closing)
            return;
    }
}

void SimConnection::handleFrame(const PeerFrameCodec::Frame &frame)
{
    SimRequest request;
    request.code = frame.code;
    // Only the text before the first zero byte counts, and the lines keep their empty entries, so
    // field(i) stays the i-th line.
    const int end = frame.payload.indexOf('\0');
    request.payload = end < 0 ? frame.payload : frame.payload.left(end);
    request.fields = request.payload.split('\n');
    // The server hears every frame, before the lookup and the login and rights checks, so
    // unhandled and refused codes are reported too.
    emit m_server->requestReceived(m_id, request.code, request.payload);
    const auto &table = handlers();
    const auto it = table.constFind(frame.code);
    if (it == table.cend()) {
        // Always shown: a console waiting for an answer to it waits in vain.
        m_server->log(QStringLiteral("#%1 code %2 (%3 bytes) is not handled; ignored")
                          .arg(m_id)
                          .arg(frame.code)
                          .arg(request.payload.size()),
                      true);
        return;
    }
    // Every acknowledgement of a download passes here: build the trace only
    // when it is printed.
    if (frame.code != MessageCode::Heartbeat && m_server->options().verbose)
        log(QStringLiteral("%1 %2 (%3 bytes)").arg(frame.code).arg(QLatin1String(it->name)).arg(request.payload.size()));
    // Login is checked before rights, so a console that has not logged in is always refused for
    // login, whatever rights the entry names.
    if (it->needsLogin && !m_loggedIn) {
        refuse(request, QStringLiteral("not logged in"));
        return;
    }
    if (it->rights && !hasRight(it->rights)) {
        refuse(request, QStringLiteral("rights 0x%1 missing").arg(it->rights, 0, 16));
        return;
    }
    (this->*(it->handler))(request);
}

void SimConnection::refuse(const SimRequest &request, const QString &why)
{
    m_server->log(QStringLiteral("#%1 %2 refused: %3").arg(m_id).arg(request.code).arg(why), true);
    send(MessageCode::Unauthorized, QByteArray());
}

void SimConnection::startTransfer(int ackCode, int beginCode, const QByteArray &beginPayload,
                                  const Transfer &transfer)
{
    // A new request of a family restarts its download.
    m_transfers.insert(ackCode, transfer);
    m_endsDue.remove(ackCode);
    send(beginCode, beginPayload);
}

void SimConnection::onTransferAck(const SimRequest &request)
{
    // The acknowledgement code is the download's key, so only the download of that family moves
    // on.
    auto it = m_transfers.find(request.code);
    if (it == m_transfers.end()) {
        log(QStringLiteral("acknowledgement %1 without a download; ignored").arg(request.code));
        return;
    }
    if (it->render) {
        // Each acknowledgement sends one record, and renderings that come out empty are skipped:
        // with ids [4, 7, 9] and record 7 gone, the acknowledgement after 4 sends 9.
        while (it->next < it->ids.size()) {
            const QByteArray item = it->render(it->ids.at(it->next++));
            if (!item.isEmpty()) {
                sendAtOnce(it->itemCode, item);
                return;
            }
        }
    } else if (it->next < it->items.size()) {
        sendAtOnce(it->itemCode, it->items.at(it->next++));
        return;
    }
    // While its end is held, the download stays open and is marked due, so holdDownloadEnds can
    // finish it later.
    if (m_heldEnds.contains(request.code)) {
        m_endsDue.insert(request.code);
        return;
    }
    // The download is copied before erase(), which invalidates the iterator.
    const Transfer done = *it;
    m_transfers.erase(it);
    sendAtOnce(done.endCode, done.endPayload);
}

void SimConnection::holdDownloadEnds(int ackCode, bool hold)
{
    if (hold) {
        m_heldEnds.insert(ackCode);
        return;
    }
    m_heldEnds.remove(ackCode);
    // A download whose last record was acknowledged ends now.
    if (m_endsDue.remove(ackCode) && m_transfers.contains(ackCode)) {
        SimRequest request;
        request.code = ackCode;
        onTransferAck(request);
    }
}
