/*
 * Serves one management link of the simulated farmhand. Socket bytes go through a frame codec;
 * each complete frame is cut at its first NUL and dispatched by code in handleFrame. Replies go
 * out through send, which compresses large payloads and enforces the frame and backlog limits.
 * Requests that read or change the node's settings or logs first pass askPassword, which sends a
 * password request while the link is not authorised; a later password message decides
 * authorisation until the next one. Once close has run, m_closing stops all further reads and
 * sends, and the closed signal reports the link to the server.
 */
#include "SimFarmhandConnection.h"

#include "SimFarmhandServer.h"
#include "SimNode.h"

#include <nodecontrol/NodeMessageCodes.h>

#include <QTcpSocket>

namespace NC = NodeMessageCode;

namespace {

// A console's largest frame is a settings record; far below this.
constexpr qint64 MaxFrameFromPeer = qint64(1) << 20;
// The console's receive buffer holds 1 MiB.
constexpr qint64 MaxFrameToPeer = 1048576 - 65536;
// Payloads above 32 KiB are sent zlib-compressed; smaller ones go plain.
constexpr int CompressAbove = 32768;
// A peer that stops reading is dropped before its backlog grows without
// bound.
constexpr qint64 MaxBacklog = qint64(16) << 20;

QList<QByteArray> lines(const QByteArray &payload)
{
    // A trailing newline yields a final empty field, and value() past the end gives an empty
    // field, which readNumber rejects.
    return payload.split('\n');
}

// A decimal number of the whole line; false for anything else.
bool readNumber(const QByteArray &text, int *number)
{
    bool ok = false;
    *number = text.trimmed().toInt(&ok);
    return ok;
}

// Compares without stopping at the first difference.
bool sameSecret(const QByteArray &given, const QByteArray &expected)
{
    // The length is compared first. For equal lengths, every byte is XORed and ORed into one
    // value, so the loop runs to the end whatever matches.
    if (given.size() != expected.size())
        return false;
    int difference = 0;
    for (int i = 0; i < given.size(); ++i)
        difference |= given.at(i) ^ expected.at(i);
    return difference == 0;
}

SimNode::LogKind logKind(int code)
{
    // Codes for the process log map to the process kind; every other code, including the activity
    // ones, maps to the activity kind.
    return code == NC::ProcessLogList || code == NC::ProcessLogContent || code == NC::RemoveProcessLog
               ? SimNode::LogKind::Process
               : SimNode::LogKind::Activity;
}

} // namespace

SimFarmhandConnection::SimFarmhandConnection(QTcpSocket *socket, SimFarmhandServer *server, int id)
    : QObject(server), m_socket(socket), m_server(server), m_id(id)
{
    // The connection takes ownership of the socket, so the socket goes with it, and the QPointer
    // turns null if the socket is deleted first.
    socket->setParent(this);
    m_codec.setMaxFrameSize(MaxFrameFromPeer);
    connect(socket, &QTcpSocket::readyRead, this, &SimFarmhandConnection::readSocket);
    // A peer hang-up runs the same close path as a local close, so closed is emitted once either
    // way.
    connect(socket, &QTcpSocket::disconnected, this, [this] { close(); });
}

SimFarmhandConnection::~SimFarmhandConnection() = default;

SimNode &SimFarmhandConnection::node() const
{
    return m_server->node();
}

void SimFarmhandConnection::log(const QString &line, bool error) const
{
    // Each line carries # and the connection id, so the server's log tells links apart.
    m_server->log(QStringLiteral("#%1 %2").arg(m_id).arg(line), error);
}

bool SimFarmhandConnection::send(int code, const QByteArray &payload)
{
    if (!m_socket || m_closing)
        return false;
    const bool compress = payload.size() > CompressAbove;
    const QByteArray frame = PeerFrameCodec::encode(
        code, payload, 0, compress ? PeerFrameCodec::Compression::Zlib : PeerFrameCodec::Compression::Plain);
    // Both the encoded frame and the raw payload must stay under the limit, so a large payload is
    // refused even when compression would shrink it.
    if (frame.isEmpty() || frame.size() > MaxFrameToPeer || payload.size() > MaxFrameToPeer) {
        log(QStringLiteral("message %1 of %2 bytes does not fit a frame; not sent").arg(code).arg(payload.size()),
            true);
        return false;
    }
    // Unwritten bytes plus this frame above 16 MiB mark a peer that does not read; the link is
    // closed instead of queuing more.
    if (m_socket->bytesToWrite() + frame.size() > MaxBacklog) {
        log(QStringLiteral("the peer does not read its messages; closing the link"), true);
        close();
        return false;
    }
    m_socket->write(frame);
    return true;
}

void SimFarmhandConnection::close()
{
    // Repeated calls do nothing, so the closed signal goes out once however close is reached.
    if (m_closing)
        return;
    m_closing = true;
    if (m_socket) {
        // Signals are cut before the abort, so neither readyRead nor a disconnected signal raised
        // by the abort reaches this object again.
        m_socket->disconnect(this);
        m_socket->abort();
    }
    emit closed(this);
}

void SimFarmhandConnection::readSocket()
{
    if (!m_socket || m_closing)
        return;
    // All buffered bytes go into the codec, and complete frames are handled until it needs more; a
    // partial frame waits in the codec for the next readyRead.
    m_codec.feed(m_socket->readAll());
    PeerFrameCodec::Frame frame;
    for (;;) {
        const PeerFrameCodec::Status status = m_codec.next(&frame);
        if (status == PeerFrameCodec::Status::NeedMore)
            return;
        if (status == PeerFrameCodec::Status::Error) {
            // The byte stream cannot be trusted any more: end this link.
            log(QStringLiteral("damaged frame (%1); closing the link").arg(m_codec.errorString()), true);
            close();
            return;
        }
        // Everything from the first NUL on is dropped before the frame is handled.
        const int end = frame.payload.indexOf('\0');
        handleFrame(frame.code, end < 0 ? frame.payload : frame.payload.left(end));
        // A handler may have closed the link; any frames still in the codec are then left
        // unhandled.
        if (m_closing)
            return;
    }
}

void SimFarmhandConnection::handleFrame(int code, const QByteArray &payload)
{
    // Payloads may hold passwords: only their size is written down.
    log(QStringLiteral("%1 (%2 bytes)").arg(code).arg(payload.size()));
    // Every frame is noted with the server before any check, including one that the dropOn option
    // then turns into a close.
    m_server->noteMessage(m_id, code, payload);
    if (m_server->options().dropOn.contains(code)) {
        log(QStringLiteral("closing the link on %1 as asked").arg(code));
        close();
        return;
    }
    switch (code) {
    case NC::Password:
        checkPassword(payload);
        break;
    case NC::Settings:
        // When askPassword returns true, the password request has gone out and this request is
        // dropped, not queued, so the console has to send it again after the password.
        if (!askPassword(Access::Read, code))
            sendSettings();
        break;
    case NC::SettingsRecord:
        if (!askPassword(Access::Change, code))
            storeSettings(payload);
        break;
    case NC::ProcessLogList:
    case NC::ActivityLogList:
        if (!askPassword(Access::Read, code))
            sendListPage(code, payload);
        break;
    case NC::ProcessLogContent:
    case NC::ActivityLogContent:
        if (!askPassword(Access::Read, code))
            sendChunk(code, payload);
        break;
    case NC::RemoveProcessLog:
    case NC::RemoveActivityLog:
        if (!askPassword(Access::Change, code))
            removeLog(code, payload);
        break;
    case NC::InstanceCountRequest:
        send(NC::InstanceCount, QByteArray::number(node().instanceCount()) + '\n');
        break;
    case NC::InstanceStatusRequest: {
        int number = 0;
        // 0 asks for every instance and 1 to the count for one of them. Anything else, including
        // text, is logged and gets no reply. With 4 instances, 0 sends four status messages and 2
        // sends one.
        if (!readNumber(lines(payload).value(0), &number) || number < 0 || number > node().instanceCount()) {
            log(QStringLiteral("status request for instance \"%1\", which does not exist; ignored")
                    .arg(QString::fromUtf8(payload.left(32))),
                true);
            break;
        }
        for (int i = 1; i <= node().instanceCount(); ++i)
            if (number == 0 || number == i)
                sendInstanceStatus(i);
        break;
    }
    case NC::PauseInstance:
    case NC::ResumeInstance:
    case NC::KillAndPauseInstance:
    case NC::KillAndGoOnInstance:
    case NC::KillAndRedoInstance:
    case NC::SetInstancePriority:
        instanceCommand(code, payload);
        break;
    case NC::SoftRestart:
        log(QStringLiteral("soft restart: the configuration is read again"));
        m_server->noteSoftRestart();
        break;
    default:
        log(QStringLiteral("code %1 is not handled; ignored").arg(code), true);
        break;
    }
}

bool SimFarmhandConnection::askPassword(Access access, int code)
{
    // Nothing is held back once the link is authorised or when the node has no password. Reads are
    // held back only when protectReads is set; changes always are.
    if (m_authorised || !node().passwordEnabled())
        return false;
    if (access == Access::Read && !m_server->options().protectReads)
        return false;
    log(QStringLiteral("%1 needs the management password; asking").arg(code));
    send(NC::PasswordRequired, QByteArray());
    return true;
}

void SimFarmhandConnection::checkPassword(const QByteArray &payload)
{
    // The password arrives in base64, and bad base64 counts as wrong. Each attempt replaces
    // m_authorised, so a wrong password after a right one withdraws access.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(payload.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    m_authorised = decoded && sameSecret(decoded.decoded, node().managementPassword().toUtf8());
    log(m_authorised ? QStringLiteral("password accepted") : QStringLiteral("wrong password"), !m_authorised);
}

void SimFarmhandConnection::sendSettings()
{
    send(NC::SettingsRecord, node().settingsForConsole());
}

void SimFarmhandConnection::storeSettings(const QByteArray &payload)
{
    QString error;
    if (!node().storeSettings(payload, &error)) {
        // No reply tells a console that a store failed: the link is closed
        // rather than the store confirmed.
        log(QStringLiteral("settings refused: %1; closing the link").arg(error), true);
        close();
        return;
    }
    log(QStringLiteral("settings stored"));
    // A stored record is confirmed with an empty Settings message.
    send(NC::Settings, QByteArray());
}

void SimFarmhandConnection::sendListPage(int code, const QByteArray &payload)
{
    const QStringList names = node().logNames(logKind(code));
    int from = 0;
    // A bad or negative start sets from to the list size, which makes the page empty. With 25
    // names, a page size of 10 and a start of 20, the page holds the names at 20 to 24.
    if (!readNumber(lines(payload).value(0), &from) || from < 0) {
        log(QStringLiteral("list page from \"%1\" is not a count; the list ends here")
                .arg(QString::fromUtf8(payload.left(32))),
            true);
        from = names.size();
    }
    QByteArray page;
    for (const QString &name : names.mid(from, m_server->options().pageSize))
        page += name.toUtf8() + '\n';
    send(code, page);
}

void SimFarmhandConnection::sendChunk(int code, const QByteArray &payload)
{
    const QList<QByteArray> fields = lines(payload);
    const QString name = QString::fromUtf8(fields.value(0));
    int offset = 0;
    // An unknown name, an unreadable offset and a negative offset all get LogUnavailable naming
    // the log.
    if (!node().hasLog(logKind(code), name) || !readNumber(fields.value(1), &offset) || offset < 0) {
        log(QStringLiteral("content of \"%1\" from \"%2\" cannot be read").arg(name.left(64),
                                                                               QString::fromUtf8(fields.value(1).left(16))),
            true);
        send(NC::LogUnavailable, name.toUtf8() + '\n');
        return;
    }
    const QByteArray content = node().logContent(logKind(code), name);
    const QByteArray total = QByteArray::number(content.size());
    if (offset >= content.size()) {
        // Fewer than three fields: the stream is over.
        send(code, total + '\n' + total + '\n');
        return;
    }
    // Otherwise the reply holds the total, the offset after this chunk and the chunk in base64.
    // For 100 bytes, a chunk size of 40 and offset 80, it gives 100, 100 and the last 20 bytes,
    // and the next request at 100 gets the end reply.
    const QByteArray chunk = content.mid(offset, m_server->options().chunkSize);
    send(code, total + '\n' + QByteArray::number(offset + chunk.size()) + '\n' + chunk.toBase64() + '\n');
}

void SimFarmhandConnection::removeLog(int code, const QByteArray &payload)
{
    const QString name = QString::fromUtf8(lines(payload).value(0));
    // An empty name is refused before the node is asked. A removal that succeeds echoes the name
    // back under the same code.
    if (name.isEmpty() || !node().removeLog(logKind(code), name)) {
        log(QStringLiteral("no log \"%1\" to remove").arg(name.left(64)), true);
        send(NC::LogUnavailable, name.toUtf8() + '\n');
        return;
    }
    log(QStringLiteral("removed %1").arg(name));
    send(code, name.toUtf8() + '\n');
}

void SimFarmhandConnection::sendInstanceStatus(int number)
{
    const SimNode::Instance *instance = node().instance(number);
    // An unknown instance number sends nothing.
    if (instance)
        send(NC::InstanceStatus, QByteArray::number(number) + '\n' + QByteArray::number(instance->status) + '\n'
                                     + QByteArray::number(instance->priority) + '\n');
}

void SimFarmhandConnection::instanceCommand(int code, const QByteArray &payload)
{
    const QList<QByteArray> fields = lines(payload);
    int number = 0;
    // A non-number and an unknown number both leave instance null, and the command is ignored with
    // no reply.
    SimNode::Instance *instance = readNumber(fields.value(0), &number) ? node().instance(number) : nullptr;
    if (!instance) {
        log(QStringLiteral("command %1 for instance \"%2\", which does not exist; ignored")
                .arg(code)
                .arg(QString::fromUtf8(fields.value(0).left(32))),
            true);
        return;
    }
    // Only the stored status changes here: the pausing commands pause, the resuming ones make the
    // instance idle, and redo marks a job in progress.
    switch (code) {
    case NC::PauseInstance:
    case NC::KillAndPauseInstance:
        instance->status = RClientLib::NodeStatus::Paused;
        break;
    case NC::ResumeInstance:
    case NC::KillAndGoOnInstance:
        instance->status = RClientLib::NodeStatus::Idle;
        break;
    case NC::KillAndRedoInstance:
        instance->status = RClientLib::NodeStatus::JobInProgress;
        break;
    case NC::SetInstancePriority: {
        int priority = 0;
        // A priority outside 1 to 4 leaves the instance unchanged and sends no status.
        if (!readNumber(fields.value(1), &priority) || priority < 1 || priority > 4) {
            log(QStringLiteral("priority \"%1\" is not 1 to 4; ignored").arg(QString::fromUtf8(fields.value(1).left(16))),
                true);
            return;
        }
        instance->priority = priority;
        break;
    }
    default:
        return;
    }
    // Every command that was applied is answered with the instance's new status.
    sendInstanceStatus(number);
}
