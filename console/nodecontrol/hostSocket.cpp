/*
 * Keeps one framed TCP link per node address and runs the console's requests over it: settings
 * fetch and store, paged log lists, chunked log content and log removal. Each request is recorded
 * in one slot per family, sent at once when connected or when the link comes up, and cleared by
 * finish() when its reply ends it. Replies are dispatched by message code, and every signal to the
 * UI is queued through later() so it runs after the handler. Users are counted by acquire() and
 * release(); a dropped, unused socket deletes itself once no Busy scope is open, and a global
 * context supplies the wait box, cursor, messages and password prompt.
 */
#include "hostSocket.h"

#include "NodeMessageCodes.h"
#include "hostSocketContext.h"

#include <rnet/QHFTCPSocket.h>

#include <QHash>
#include <QMetaObject>

namespace {

// Set through setContext and shared by every socket; while it is null, no wait box, cursor,
// message or prompt is shown, and a password prompt counts as refused.
hostSocketContext *g_context = nullptr;

// Keyed by address alone, so a second getSocket for the same address returns the first socket
// whatever port it asks for.
QHash<QString, hostSocket *> &registry()
{
    static QHash<QString, hostSocket *> sockets;
    return sockets;
}

// The socket adds one zero byte after every payload it delivers.
QByteArray withoutTrailingZero(QByteArray payload)
{
    // Only one zero byte is removed, so a payload ending in two keeps the first.
    if (payload.endsWith('\0'))
        payload.chop(1);
    return payload;
}

// Payload text: UTF-8, one field per line, blank lines never count.
QStringList textFields(const QByteArray &payload)
{
    // "a\n\nb\n" gives two fields, "a" and "b"; an empty payload gives none.
    return QString::fromUtf8(payload).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The requests that fetch the settings record; storing one is answered by another code.
bool isSettingsRequest(hostSocket::Request request)
{
    return request == hostSocket::EditPreferences || request == hostSocket::CopyPreferences
           || request == hostSocket::PresetPreferences;
}

} // namespace

hostSocket::Busy::Busy(hostSocket *socket) : m_socket(socket)
{
    // Counts open handler scopes; disposal is checked only when the last one closes, so a socket
    // dropped inside a handler is not scheduled for deletion before the handler ends.
    ++m_socket->m_busy;
}

hostSocket::Busy::~Busy()
{
    if (--m_socket->m_busy == 0)
        m_socket->disposeWhenIdle();
}

hostSocket *hostSocket::getSocket(const QString &address, int port, bool create)
{
    // With create false an unknown address gives null; a new socket is registered and wired here
    // but connects only on acquire().
    if (hostSocket *known = registry().value(address))
        return known;
    if (!create)
        return nullptr;
    // A port out of range must not wrap round to another service's.
    auto *socket = new hostSocket(address, port > 0 && port <= 65535 ? quint16(port) : 0);
    registry().insert(address, socket);

    QHFTCPSocket *framed = socket->m_socket;
    connect(framed, &QAbstractSocket::errorOccurred, socket, &hostSocket::socketError);
    connect(framed, &QAbstractSocket::stateChanged, socket, &hostSocket::socketStateChanged);
    connect(framed, &QHFTCPSocket::messageReady, socket, &hostSocket::socketMessageReady);
    connect(framed, &QHFTCPSocket::sendBufferOverflow, socket, &hostSocket::socketSendBufferOverflow);
    connect(framed, &QHFTCPSocket::rcvBufferOverflow, socket, &hostSocket::socketRcvBufferOverflow);
    connect(framed, &QHFTCPSocket::zCompressError, socket, &hostSocket::socketZCompressError);
    connect(framed, &QHFTCPSocket::zDecompressError, socket, &hostSocket::socketZDecompressError);
    // A frame shorter than its own header is damaged data from the node.
    connect(framed, &QHFTCPSocket::protocolError, socket, &hostSocket::socketDataException);
    // The context learns of each new socket before the caller gets it.
    if (g_context)
        g_context->socketCreated(socket);
    return socket;
}

void hostSocket::setContext(hostSocketContext *context)
{
    g_context = context;
}

hostSocketContext *hostSocket::context()
{
    return g_context;
}

QString hostSocket::hostNameOf(const QString &address)
{
    const QString name = g_context ? g_context->hostName(address) : QString();
    return name.isEmpty() ? tr("Undefined") : name;
}

hostSocket::hostSocket(const QString &address, quint16 port)
    : m_address(address), m_port(port), m_socket(new QHFTCPSocket(this))
{
}

hostSocket::~hostSocket()
{
    // Removes only its own entry, since after drop() a newer socket may hold the address.
    if (registry().value(m_address) == this)
        registry().remove(m_address);
    // Closing signals its state; nothing of this object may answer then.
    m_socket->disconnect(this);
    m_socket->abort();
    // A cursor this socket pushed is given back, so none stays shown after deletion.
    if (m_cursorPushed && g_context)
        g_context->restoreBusyCursor();
}

QAbstractSocket::SocketState hostSocket::state() const
{
    return m_socket->state();
}

// ---- users -----------------------------------------------------------------

void hostSocket::acquire()
{
    ++m_users;
    // A dropped socket takes its address back unless another socket has been registered for it
    // meanwhile; then it stays unlisted.
    if (m_dropped && !registry().contains(m_address)) {
        registry().insert(m_address, this);
        m_dropped = false;
    }
    switch (m_socket->state()) {
    case QAbstractSocket::UnconnectedState:
        connectToHost();
        break;
    // A link still closing is cut short and started again rather than waited for.
    case QAbstractSocket::ClosingState:
        m_socket->abort();
        connectToHost();
        break;
    default:
        // Connected, or already on its way.
        break;
    }
}

void hostSocket::release()
{
    // removeUser may drop the socket; the Busy scope then schedules deletion as it ends, if
    // nothing else is open.
    Busy busy(this);
    removeUser();
}

void hostSocket::removeUser()
{
    --m_users;
    // A link with users left, or one the context keeps for management, stays open and registered.
    if (m_users != 0 || (g_context && g_context->keepManagementSocket()))
        return;
    m_socket->disconnectFromHost();
    // Later getSocket calls for the address make a new socket, while this one waits for its last
    // Busy scope.
    drop();
}

void hostSocket::drop()
{
    if (registry().value(m_address) == this)
        registry().remove(m_address);
    m_dropped = true;
}

void hostSocket::disposeWhenIdle()
{
    // Needs all three: out of the registry, no user, and no handler running.
    if (m_dropped && m_users <= 0 && m_busy == 0)
        deleteLater();
}

void hostSocket::connectToHost()
{
    // The wait box stays up until a reply, a failure or sendPendingRequests finding nothing to do
    // closes it.
    showWait(tr("Connecting to host %1(%2)...").arg(hostNameOf(m_address), m_address));
    m_socket->connectToHost(m_address, m_port, QIODevice::ReadWrite);
    emit connecting();
}

// ---- requests ----------------------------------------------------------------

hostSocket::Family hostSocket::familyOf(Request request)
{
    // Requests not listed, among them the four settings requests send() handles, share
    // SettingsFamily, so one replaces another: a copy asked while an edit fetch waits turns the
    // coming record into copyPreferencesAvailable.
    switch (request) {
    case ProcessLogList:
    case ActivityLogList:
        return ListFamily;
    case ProcessLogContent:
    case ActivityLogContent:
        return ContentFamily;
    case RemoveProcessLog:
    case RemoveActivityLog:
        return RemovalFamily;
    default:
        return SettingsFamily;
    }
}

hostSocket::Request hostSocket::pendingRequest() const
{
    // The first busy slot in family order; NoRequest means every slot is idle.
    for (const Slot &slot : m_slots) {
        if (slot.request != NoRequest)
            return slot.request;
    }
    return NoRequest;
}

bool hostSocket::isPending(Request request) const
{
    // Compares the exact request, so a pending ActivityLogList does not make ProcessLogList
    // pending.
    return request != NoRequest && m_slots[familyOf(request)].request == request;
}

void hostSocket::record(Request request)
{
    // The slot is overwritten whatever it held, so a later request of the same family takes over;
    // while unconnected it waits for the link.
    m_slots[familyOf(request)] = Slot{request, false};
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        send(request);
}

void hostSocket::requestLogs()
{
    record(ProcessLogList);
}

void hostSocket::removeLog(const QString &name)
{
    // One name serves both removal requests, as one slot does.
    m_removedName = name;
    record(RemoveProcessLog);
}

void hostSocket::requestLog(const QString &name)
{
    m_logName = name;
    // The name and offset are shared by both log kinds; a new content request restarts at offset
    // 0.
    m_contentOffset = 0;
    record(ProcessLogContent);
}

void hostSocket::requestActivityLogs()
{
    record(ActivityLogList);
}

void hostSocket::removeActivityLog(const QString &name)
{
    m_removedName = name;
    record(RemoveActivityLog);
}

void hostSocket::requestActivityLog(const QString &name)
{
    m_logName = name;
    m_contentOffset = 0;
    record(ActivityLogContent);
}

void hostSocket::requestPreferences()
{
    record(EditPreferences);
}

void hostSocket::copyPreferences()
{
    record(CopyPreferences);
}

void hostSocket::pastePreferences(const QByteArray &settings)
{
    // An empty record is ignored rather than stored.
    if (settings.isEmpty())
        return;
    storePreferences(settings);
}

void hostSocket::storePreferences(const QByteArray &settings)
{
    // Kept so the record can go out again if the link reconnects before the reply.
    m_record = settings;
    record(StorePreferences);
}

void hostSocket::newPresetPreferences()
{
    record(PresetPreferences);
}

void hostSocket::sendPendingRequests(bool onlyUnanswered)
{
    // onlyUnanswered skips requests whose reply has begun: a list partly paged or a stream partly
    // read.
    bool any = false;
    for (Slot &slot : m_slots) {
        if (slot.request == NoRequest || (onlyUnanswered && slot.answered))
            continue;
        any = true;
        // Sent again from its start.
        slot.answered = false;
        send(slot.request);
    }
    // With nothing sent and no slot left, the wait box and cursor come down.
    if (!any && pendingRequest() == NoRequest) {
        restoreBusyCursor();
        closeWait();
    }
}

void hostSocket::send(Request request)
{
    namespace NC = NodeMessageCode;
    switch (request) {
    case EditPreferences:
    case CopyPreferences:
    case PresetPreferences:
        // All three ask with the same empty Settings message; the slot's request decides which
        // signal gets the record.
        showWait(tr("Requesting settings from %1(%2)...").arg(hostNameOf(m_address), m_address));
        m_socket->send(NC::Settings, QByteArray());
        break;
    case StorePreferences:
        showWait(tr("Pasting settings to %1(%2)...").arg(hostNameOf(m_address), m_address));
        m_socket->send(NC::SettingsRecord, m_record);
        break;
    case ProcessLogList:
    case ActivityLogList:
        showWait(tr("Requesting log list from %1(%2)...").arg(hostNameOf(m_address), m_address));
        m_collected.clear();
        // The text is the offset of the first name wanted, 0 here; handleListPage asks for the
        // following pages.
        m_socket->send(request == ProcessLogList ? NC::ProcessLogList : NC::ActivityLogList, "0\n");
        break;
    case ProcessLogContent:
    case ActivityLogContent:
        pushBusyCursor();
        m_contentOffset = 0;
        // Name, then offset 0, one per line; handleContentChunk asks for each next chunk.
        m_socket->send(request == ProcessLogContent ? NC::ProcessLogContent : NC::ActivityLogContent,
                       m_logName.toUtf8() + "\n0\n");
        break;
    case RemoveProcessLog:
    case RemoveActivityLog:
        pushBusyCursor();
        m_socket->send(request == RemoveProcessLog ? NC::RemoveProcessLog : NC::RemoveActivityLog,
                       m_removedName.toUtf8());
        break;
    case NoRequest:
        break;
    }
}

void hostSocket::finish(Family family)
{
    // The wait box belongs to settings and list requests and the busy cursor to content and
    // removal, as send() shows them; each goes only when both of its families are idle.
    m_slots[family] = Slot();
    const auto idle = [this](Family one) { return m_slots[one].request == NoRequest; };
    if (idle(SettingsFamily) && idle(ListFamily))
        closeWait();
    if (idle(ContentFamily) && idle(RemovalFamily))
        restoreBusyCursor();
}

// ---- replies -----------------------------------------------------------------

void hostSocket::socketMessageReady()
{
    // No deletion is scheduled until every message now queued has been handled.
    Busy busy(this);
    while (m_socket->hasMessage()) {
        int code = 0;
        QByteArray payload;
        if (!m_socket->getMessage(&code, &payload))
            continue; // a damaged frame breaks the link; its slot reports it
        handleReply(code, withoutTrailingZero(payload));
    }
}

void hostSocket::handleReply(int code, const QByteArray &payload)
{
    namespace NC = NodeMessageCode;
    switch (code) {
    case NC::SettingsRecord: {
        // The slot is cleared first; a record arriving when no fetch is pending is dropped.
        const Request was = m_slots[SettingsFamily].request;
        finish(SettingsFamily);
        if (!isSettingsRequest(was))
            return;
        if (was == EditPreferences)
            later([this, payload] { emit preferencesAvailable(payload); });
        else if (was == CopyPreferences)
            later([this, payload] { emit copyPreferencesAvailable(payload); });
        else
            later([this, payload] { emit presetPreferencesAvailable(payload); });
        return;
    }
    case NC::Settings: {
        // The node acknowledges a stored record with a Settings message; only a pending
        // StorePreferences turns it into preferencesStored.
        const Request was = m_slots[SettingsFamily].request;
        finish(SettingsFamily);
        if (was != StorePreferences)
            return;
        emitLater(&hostSocket::preferencesStored);
        return;
    }
    case NC::ProcessLogList:
    case NC::ActivityLogList:
        handleListPage(code, textFields(payload));
        return;
    case NC::ProcessLogContent:
    case NC::ActivityLogContent:
        handleContentChunk(code, textFields(payload));
        return;
    case NC::RemoveProcessLog:
    case NC::RemoveActivityLog: {
        // The removal slot clears on any reply; only a reply naming a log reports it removed.
        finish(RemovalFamily);
        const QStringList fields = textFields(payload);
        if (!fields.isEmpty()) {
            const QString name = fields.first();
            later([this, name] { emit logRemoved(name); });
        }
        return;
    }
    case NC::LogUnavailable:
        handleUnavailableLog(textFields(payload));
        return;
    case NC::PasswordRequired:
        // The wait box and cursor go before the prompt, so neither shows while the user types.
        closeWait();
        restoreBusyCursor();
        // One prompt at a time; the request repeated after the answer
        // brings the next one when the password was wrong.
        if (!m_askingPassword) {
            m_askingPassword = true;
            later([this] { askPassword(); });
        }
        return;
    default:
        return;
    }
}

void hostSocket::handleListPage(int code, const QStringList &names)
{
    m_slots[ListFamily].answered = true;
    // An empty page, or one that would pass MaxLogNames, ends the list: with a cap of N and N-10
    // names held, a page of 20 adds its first 10 and the list is emitted.
    if (names.isEmpty() || m_collected.size() + names.size() > MaxLogNames) {
        if (!names.isEmpty())
            m_collected += names.mid(0, MaxLogNames - m_collected.size());
        finish(ListFamily);
        const QStringList list = m_collected;
        later([this, list] { emit logsListAvailable(list); });
        return;
    }
    m_collected += names;
    // The next page is asked from the count collected: after pages of 50 and 30 the request is
    // "80\n".
    m_socket->send(code, QByteArray::number(m_collected.size()) + '\n');
}

void hostSocket::handleContentChunk(int code, const QStringList &fields)
{
    // Only the stream asked for is read: a chunk the node sends on its own,
    // after the end or of the other kind of log, would reach a browser that
    // has finished with the file.
    const Request streaming = code == NodeMessageCode::ProcessLogContent ? ProcessLogContent
                                                                         : ActivityLogContent;
    if (m_slots[ContentFamily].request != streaming)
        return;
    // A reply of fewer than three fields (total, next offset, Base64 text) ends the stream.
    if (fields.size() < 3) {
        finish(ContentFamily);
        m_contentOffset = 0;
        return;
    }
    // A field that is not a number reads as 0.
    const int total = fields.at(0).toInt();
    const int next = fields.at(1).toInt();
    if (next == 0)
        return; // not a chunk of this stream; the request stays pending
    if (next <= m_contentOffset) {
        // A node that does not move forward would be asked for ever.
        finish(ContentFamily);
        m_contentOffset = 0;
        return;
    }
    m_slots[ContentFamily].answered = true;
    // The chunk is Base64 decoded and its bytes are taken as Latin-1.
    const QString text = QString::fromLatin1(QByteArray::fromBase64(fields.at(2).toLatin1()));
    m_contentOffset = next;
    // Each chunk asks for the next at once: after one ending at 4096 the request is the log name
    // and "4096"; the stream ends only on a short reply, a reply that does not move forward, or an
    // unavailable log.
    m_socket->send(code, m_logName.toUtf8() + '\n' + QByteArray::number(m_contentOffset) + '\n');
    later([this, total, next, text] { emit logContent(long(total), long(next), text); });
}

// The node names the log it cannot give: the one streamed or the one to
// remove. A node that names none means the log asked for.
void hostSocket::handleUnavailableLog(const QStringList &fields)
{
    // Checked in this order: content stream first, then removal.
    const bool streaming = m_slots[ContentFamily].request != NoRequest;
    const bool removing = m_slots[RemovalFamily].request != NoRequest;
    QString name = fields.value(0);
    if (streaming && (name.isEmpty() || name == m_logName)) {
        name = m_logName;
        finish(ContentFamily);
        m_contentOffset = 0;
    } else if (removing && (name.isEmpty() || name == m_removedName)) {
        name = m_removedName;
        finish(RemovalFamily);
    } else if (name.isEmpty()) {
        name = m_logName;
    }
    // The wait box closes for any unavailable log, but the busy cursor only when finish() leaves
    // content and removal idle.
    closeWait();
    later([this, name] { emit invalidLog(name); });
}

// ---- password ----------------------------------------------------------------

void hostSocket::askPassword()
{
    QString password;
    const QString label =
        tr("Changing configuration on %1(%2) requires a password:").arg(hostNameOf(m_address), m_address);
    // No context counts as a refusal.
    const bool confirmed = g_context && g_context->askPassword(label, &password);
    // Cleared before anything is resent, so a PasswordRequired after a wrong password opens a new
    // prompt.
    m_askingPassword = false;
    if (!confirmed) {
        // The requests that waited for it get no reply: their user is
        // given back here. A stream or list already under way goes on.
        for (int family = 0; family < FamilyCount; ++family) {
            if (m_slots[family].request != NoRequest && !m_slots[family].answered)
                finish(Family(family));
        }
        closeWait();
        // One user is given back for the refused requests.
        removeUser();
        return;
    }
    // A link that went down meanwhile repeats the request when it is back.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    // The password goes as Base64 of its UTF-8 bytes, ahead of the requests sent again.
    m_socket->send(NodeMessageCode::Password, password.toUtf8().toBase64());
    sendPendingRequests(true);
}

// ---- link failures -----------------------------------------------------------

void hostSocket::socketStateChanged(QAbstractSocket::SocketState state)
{
    // Other states are ignored here.
    if (state != QAbstractSocket::ConnectedState)
        return;
    Busy busy(this);
    emitLater(&hostSocket::connectionAvailable);
    // Requests recorded while the link was down, or left from before a break, go out now.
    sendPendingRequests();
}

void hostSocket::socketError(QAbstractSocket::SocketError error)
{
    Busy busy(this);
    const QString message = tr("Connection to %1(%2): %3").arg(hostNameOf(m_address), m_address,
                                                                m_socket->errorString());
    // Read before anything is cleared; the slots themselves stay, so a later connection sends them
    // again.
    const bool waiting = pendingRequest() != NoRequest;
    // Whoever waits is told; nothing is left showing a wait that cannot end.
    closeWait();
    restoreBusyCursor();
    switch (error) {
    // A refused connection is reported whether or not anything waits.
    case QAbstractSocket::ConnectionRefusedError:
        showCritical(message);
        m_socket->abort();
        emitLater(&hostSocket::connectionError);
        break;
    // A link closed by the node is reported only when a request waits, and is not aborted here.
    case QAbstractSocket::RemoteHostClosedError:
        emitLater(&hostSocket::connectionLost);
        if (waiting) {
            showCritical(message);
            // The reply will not come: the requester's user is given back.
            removeUser();
        }
        break;
    default:
        if (waiting)
            showCritical(message);
        m_socket->abort();
        emitLater(&hostSocket::connectionError);
        break;
    }
}

void hostSocket::failLink(const QString &message)
{
    Busy busy(this);
    closeWait();
    restoreBusyCursor();
    // The message holds %1 and %2, filled here with host name and address; disconnectFromHost lets
    // data already queued be written before closing.
    showCritical(message.arg(hostNameOf(m_address), m_address));
    m_socket->disconnectFromHost();
}

void hostSocket::socketSendBufferOverflow()
{
    failLink(tr("Connection to %1(%2): Overflow in the internal socket sending buffer! Connection will be "
                "terminated."));
}

void hostSocket::socketRcvBufferOverflow()
{
    failLink(tr("Connection to %1(%2): Overflow in the internal socket receiving buffer! Connection will be "
                "terminated."));
}

void hostSocket::socketZCompressError()
{
    failLink(tr("Connection to %1(%2): Critical error in network flow compression! Aborting current "
                "connection!"));
}

void hostSocket::socketZDecompressError()
{
    failLink(tr("Connection to %1(%2): Critical error in network flow decompression! Aborting current "
                "connection!"));
}

void hostSocket::socketDataException()
{
    failLink(tr("Connection to %1(%2): Unhandled exception in network data content! Connection will be "
                "terminated."));
}

// ---- helpers -----------------------------------------------------------------

template <typename Functor> void hostSocket::later(Functor functor)
{
    // Queued on this object; Qt drops the call if the socket is deleted first, and the Busy scope
    // holds off deletion while the functor runs.
    QMetaObject::invokeMethod(
        this,
        [this, functor] {
            Busy busy(this);
            functor();
        },
        Qt::QueuedConnection);
}

void hostSocket::emitLater(void (hostSocket::*signal)())
{
    // Only for signals without arguments.
    later([this, signal] { (this->*signal)(); });
}

void hostSocket::showCritical(const QString &text)
{
    // Only the text is captured; the context is looked up when the message runs.
    later([text] {
        if (g_context)
            g_context->critical(text);
    });
}

void hostSocket::showWait(const QString &text)
{
    if (g_context)
        g_context->showWait(text);
}

void hostSocket::closeWait()
{
    if (g_context)
        g_context->closeWait();
}

void hostSocket::pushBusyCursor()
{
    // At most one push per socket, so a single restore undoes it however many requests pushed.
    if (m_cursorPushed)
        return;
    m_cursorPushed = true;
    if (g_context)
        g_context->pushBusyCursor();
}

// Only the cursor this connection pushed is taken away.
void hostSocket::restoreBusyCursor()
{
    if (!m_cursorPushed)
        return;
    m_cursorPushed = false;
    if (g_context)
        g_context->restoreBusyCursor();
}
