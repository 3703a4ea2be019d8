// The life of the dispatcher link: socket notifications, the login, the
// connection steps that download the farm's state, the heartbeat, the
// disconnection, the routing of incoming codes and the queue of what the
// link has to show its user.
#include "DispatcherLink.h"

#include "AccountsTopic.h"
#include "ChunksTopic.h"
#include "ConnectProgress.h"
#include "DispatcherLogsTopic.h"
#include "JobsTopic.h"
#include "LinkAsker.h"
#include "NodesTopic.h"
#include "PoolsTopic.h"
#include "ReportsTopic.h"
#include "SessionTopic.h"
#include "TemplateSyncTopic.h"

#include "ConnectDialog.h"
#include "Console.h"
#include "ConsoleFeeds.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"
#include "QHFTCPSocket.h"

#include <jobs/job.h>
#include <rclientlib/RFarmConstants.h>
#include <rclientlib/RServerStatus.h>
#include <rframework/RFramework.h>

#include <QApplication>

#include <limits>
#include <memory>
#include <utility>

namespace {

// The dispatcher's management protocol version is compared with this one in handleServerStatus;
// any difference asks the user whether to go on.
constexpr int ProtocolVersion = 862;
// The send and receive buffer limit restored by restoreSocketLimits, which is also how the link
// starts; liftSocketLimits sets 0 instead.
constexpr qint64 SocketLimit = 1048576;

// For example numberLine(5) is "5\n", the form of the DataFlowFilter payload.
QByteArray numberLine(qint64 number)
{
    return QByteArray::number(number) + '\n';
}

} // namespace

// Topics send through the link: reply uses the socket's ordinary send, and acknowledge uses
// sendAtOnce.
void LinkTopic::reply(int code, const QByteArray &payload)
{
    m_link.reply(code, payload);
}

void LinkTopic::acknowledge(int code)
{
    m_link.replyAtOnce(code);
}

// Each topic routes its own codes when it is built, as ChunksTopic does, so every topic needs the
// link's handler table to exist already. The socket's signals stay unconnected until setUp.
DispatcherLink::DispatcherLink(Console &console, LinkAsker &asker, QObject *parent)
    : QObject(parent),
      m_console(console),
      m_asker(asker),
      m_serverStatus(new RClientLib::RServerStatus)
{
    m_socket = new QHFTCPSocket(this);
    m_progress = new ConnectProgress(this);
    restoreSocketLimits();

    m_session.reset(new SessionTopic(*this, console));
    m_jobs.reset(new JobsTopic(*this, console));
    m_nodes.reset(new NodesTopic(*this, console));
    m_reports.reset(new ReportsTopic(*this, console));
    m_pools.reset(new PoolsTopic(*this, console));
    m_accounts.reset(new AccountsTopic(*this, console));
    m_templates.reset(new TemplateSyncTopic(*this, console));
    m_chunks.reset(new ChunksTopic(*this, console));
    m_dispatcherLogs.reset(new DispatcherLogsTopic(*this, console));
}

DispatcherLink::~DispatcherLink()
{
    // The socket still signals while it closes; the link is gone then.
    disconnect(m_socket, nullptr, this, nullptr);
}

// Until then the socket is left to whoever connects it by hand.
void DispatcherLink::setUp(ConnectDialog *dialog)
{
    // setUp must run before the socket connects, because the state, error and login paths use
    // m_dialog without checking it.
    m_dialog = dialog;
    m_progress->setDialog(dialog);
    connect(m_socket, &QAbstractSocket::connected, this, &DispatcherLink::socketConnected);
    connect(m_socket, &QAbstractSocket::disconnected, this, &DispatcherLink::socketDisconnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &DispatcherLink::socketError);
    connect(m_socket, &QAbstractSocket::hostFound, this, &DispatcherLink::socketHostFound);
    connect(m_socket, &QAbstractSocket::stateChanged, this, &DispatcherLink::socketStateChanged);
    connect(m_socket, &QHFTCPSocket::messageReady, this, &DispatcherLink::socketMessageReady);
    connect(m_socket, &QHFTCPSocket::sendBufferOverflow, this, [this]() {
        endLink(tr("Overflow in the internal socket sending buffer! Connection will be "
                   "terminated."));
    });
    connect(m_socket, &QHFTCPSocket::rcvBufferOverflow, this, [this]() {
        endLink(tr("Overflow in the internal socket receiving buffer! Connection will be "
                   "terminated."));
    });
    connect(m_socket, &QHFTCPSocket::zCompressError, this, [this]() {
        endLink(tr("Critical error in network flow compression! Aborting current connection!"));
    });
    connect(m_socket, &QHFTCPSocket::zDecompressError, this, [this]() {
        endLink(tr("Critical error in network flow decompression! Aborting current connection!"));
    });
    // A frame shorter than its own header is broken data like any other.
    connect(m_socket, &QHFTCPSocket::protocolError, this, &DispatcherLink::dataException);
}

bool DispatcherLink::hasRight(unsigned long long mask) const
{
    return RClientLib::Rights::allows(m_rights, mask);
}

void DispatcherLink::assumeState(bool online, unsigned long long rights,
                                 bool passwordChangeLocked)
{
    // Step 7 is the "steps done" value that socketDisconnected also sets, so nextConnectionStep
    // and finishStep do nothing after this.
    m_connected = online;
    m_rights = rights;
    m_passwordChangeLocked = passwordChangeLocked;
    m_connectionStep = 7;
}

TransferState &DispatcherLink::transfer(Transfer kind)
{
    // The Transfer value indexes m_transfers directly.
    return m_transfers[int(kind)];
}

const TransferState &DispatcherLink::transfer(Transfer kind) const
{
    return m_transfers[int(kind)];
}

// ---- requests ---------------------------------------------------------------

void DispatcherLink::changeNetFilter(int bits, bool enabled)
{
    // Bits 1, 2 and 4 gate jobs, hosts and logs in the connection steps. For example, filter 3
    // with bits 4 enabled becomes 7, and 7 with bit 1 disabled becomes 6. The new filter is sent
    // whatever the socket state.
    m_netFilter = enabled ? (m_netFilter | bits) : (m_netFilter & ~bits);
    reply(MessageCode::DataFlowFilter, numberLine(m_netFilter));
}

bool DispatcherLink::sendRequest(int code, const QByteArray &payload)
{
    // Unlike reply, this sends only on a connected socket and returns whether send accepted the
    // message.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        return m_socket->send(code, payload, 0);
    return false;
}

void DispatcherLink::reply(int code, const QByteArray &payload)
{
    m_socket->send(code, payload, 0);
}

void DispatcherLink::replyAtOnce(int code, const QByteArray &payload)
{
    m_socket->sendAtOnce(code, payload, 0);
}

void DispatcherLink::disconnectFromDispatcher()
{
    m_socket->disconnectFromHost();
}

void DispatcherLink::liftSocketLimits()
{
    m_socket->setSendBufferLimit(0);
    m_socket->setRcvBufferLimit(0);
}

void DispatcherLink::restoreSocketLimits()
{
    m_socket->setSendBufferLimit(SocketLimit);
    m_socket->setRcvBufferLimit(SocketLimit);
}

// A box may have let the link end before the request: a download that
// never starts must not stay running (the wait dialog would stay up and the
// next link's steps would take its end for the resync's).
bool DispatcherLink::canResync(Transfer kind) const
{
    return !transfer(kind).running && m_socket->state() == QAbstractSocket::ConnectedState;
}

// Starts a download outside the connection steps, unless one runs.
bool DispatcherLink::startResync(Transfer kind, const QString &text, int request)
{
    // resyncJobs and resyncHosts check this themselves before preparing, so their preparation only
    // happens for a resync that starts here.
    if (!canResync(kind))
        return false;
    TransferState &state = transfer(kind);
    // The wait dialog is counted up by countReceived while the transfer runs and closed by
    // endDownload.
    m_console.setWaitProgress(0);
    m_console.showWaitDialog(text, true);
    // Resetting the count makes the wait progress start again from 1.
    state.received = 0;
    state.running = true;
    sendRequest(request);
    return true;
}

void DispatcherLink::resyncJobs()
{
    if (!canResync(Transfer::Jobs))
        return;
    // Live job changes start waiting for the new queue only once the resync is sure to start.
    m_jobs->beginDownload();
    startResync(Transfer::Jobs, tr("Updating jobs queue..."), MessageCode::JobsRequest);
}

void DispatcherLink::resyncHosts()
{
    if (!canResync(Transfer::Hosts))
        return;
    ConsoleFeeds::beginHostsTransfer(m_console);
    startResync(Transfer::Hosts, tr("Updating instances queue..."), MessageCode::HostsRequest);
}

void DispatcherLink::resyncLogs()
{
    startResync(Transfer::Logs, tr("Updating logs..."), MessageCode::LogsRequest);
}

void DispatcherLink::resyncPools()
{
    startResync(Transfer::Pools, tr("Updating pools..."), MessageCode::PoolsRequest);
}

void DispatcherLink::resyncTemplates()
{
    startResync(Transfer::Templates, tr("Updating templates..."), MessageCode::TemplateSyncRequest);
}

void DispatcherLink::dataException()
{
    endLink(tr("Unhandled exception in network data content! Connection will be terminated."));
}

void DispatcherLink::endLink(const QString &text)
{
    // Marking the end as requested keeps socketDisconnected from reporting a loss as well.
    m_disconnectRequested = true;
    tell(ConsoleMessages::Kind::Critical, text);
    m_socket->disconnectFromHost();
}

// ---- routing ----------------------------------------------------------------

void DispatcherLink::route(int code, Handler handler)
{
    Q_ASSERT(!m_handlers.contains(code));
    m_handlers.insert(code, std::move(handler));
}

void DispatcherLink::route(std::initializer_list<int> codes, const Handler &handler)
{
    // Each code gets its own copy of the handler.
    for (int code : codes)
        route(code, handler);
}

void DispatcherLink::socketMessageReady()
{
    // Each frame is taken off the buffer before it is handled. A handler
    // that ended the link drops what is left of it, also while the socket
    // still writes its last bytes before closing.
    const quint64 generation = m_generation;
    while (m_socket->state() == QAbstractSocket::ConnectedState && m_socket->hasMessage()) {
        int code = 0;
        QByteArray payload;
        if (!m_socket->getMessage(&code, &payload))
            return; // a frame that failed to inflate; the socket reported it
        dispatchMessage(DispatcherMessage::fromFrame(code, std::move(payload)));
        if (generation != m_generation)
            return;
    }
}

void DispatcherLink::dispatchMessage(const DispatcherMessage &message)
{
    const auto handler = m_handlers.constFind(message.code);
    // Codes with no handler are ignored.
    if (handler != m_handlers.constEnd())
        (*handler)(message);
}

// ---- the user -----------------------------------------------------------------
// Handlers never run an event loop: what they show is queued here and run
// from the event loop, one box or window at a time, never inside another of
// the console's boxes.

void DispatcherLink::tell(ConsoleMessages::Kind kind, const QString &text)
{
    post([this, kind, text]() {
        // The arrow cursor goes over any wait cursor while the box is up.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        m_asker.showLinkBox(kind, text, QMessageBox::Ok);
        QApplication::restoreOverrideCursor();
    });
}

void DispatcherLink::tellLoss()
{
    const auto show = [this]() {
        // Over the window the user works in: an editor open on the link's
        // records shows the loss over itself. The connect dialog stays
        // under the main window's boxes.
        QWidget *over = QApplication::activeModalWidget();
        // A hidden modal widget, or the connect dialog itself, is not used as the box's parent;
        // nullptr leaves the choice of parent to showLinkBox.
        if (over && (!over->isVisible() || over == m_dialog))
            over = nullptr;
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        m_asker.showLinkBox(ConsoleMessages::Kind::Critical,
                            tr("The remote host terminated the active connection!"), QMessageBox::Ok, over);
        QApplication::restoreOverrideCursor();
    };
    // An editor a prompt opened is up: the loss is told over it now, not
    // once it closes, where the user would have gone on editing for
    // nothing.
    if (m_promptRunning)
        ConsoleMessages::whenNoBoxOpen(this, show);
    else
        post(show);
}

void DispatcherLink::ask(ConsoleMessages::Kind kind, const QString &text,
                         QMessageBox::StandardButtons buttons,
                         std::function<void(int answer)> onAnswer)
{
    // The generation is taken when the question is asked, not when the box shows.
    const quint64 generation = m_generation;
    post([this, kind, text, buttons, generation, onAnswer = std::move(onAnswer)]() {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const int answer = m_asker.showLinkBox(kind, text, buttons);
        QApplication::restoreOverrideCursor();
        // The box let the event loop run: the link that asked may be gone.
        if (generation == m_generation)
            onAnswer(answer);
    });
}

void DispatcherLink::later(std::function<void()> step, AfterLinkEnd afterEnd)
{
    const quint64 generation = m_generation;
    post([this, generation, afterEnd, step = std::move(step)]() {
        // With AfterLinkEnd::Run a step runs even after its link ended; otherwise it is dropped.
        if (generation == m_generation || afterEnd == AfterLinkEnd::Run)
            step();
    });
}

void DispatcherLink::post(std::function<void()> prompt)
{
    m_prompts.append(std::move(prompt));
    schedulePrompts();
}

void DispatcherLink::schedulePrompts()
{
    // Only one run is scheduled at a time. While prompts run, new ones just queue, and the loop or
    // its closing call to schedulePrompts picks them up.
    if (m_promptsScheduled || m_promptRunning || m_prompts.isEmpty())
        return;
    m_promptsScheduled = true;
    ConsoleMessages::whenNoBoxOpen(this, [this]() {
        m_promptsScheduled = false;
        runPrompts();
    });
}

void DispatcherLink::runPrompts()
{
    // Setting this makes post, called from inside a prompt, only queue instead of scheduling
    // another run.
    m_promptRunning = true;
    while (!m_prompts.isEmpty()) {
        // Another of the console's boxes is up: wait for it.
        if (ConsoleMessages::isBoxOpen())
            break;
        // A prompt is removed before it runs, so one that re-enters the queue or posts more can
        // never run twice.
        const std::function<void()> prompt = m_prompts.takeFirst();
        prompt();
    }
    m_promptRunning = false;
    // Prompts left behind because another box was open get a new scheduled run.
    schedulePrompts();
}

// ---- socket notifications ---------------------------------------------------

void DispatcherLink::socketStateChanged(QAbstractSocket::SocketState state)
{
    switch (state) {
    case QAbstractSocket::HostLookupState:
        setStatusText(tr("Looking up host address..."));
        break;
    case QAbstractSocket::ConnectingState:
        setStatusText(tr("Connecting..."));
        // A new attempt starts from nothing: no waiting count, an empty bar, zeroed receive counts
        // and no pool upload left over.
        m_progress->cancel();
        m_progress->setValue(0);
        transfer(Transfer::Jobs).received = 0;
        transfer(Transfer::Hosts).received = 0;
        transfer(Transfer::Pools).received = 0;
        transfer(Transfer::Logs).received = 0;
        m_pools->cancelUpload();
        break;
    case QAbstractSocket::ConnectedState: {
        setStatusText(tr("Authenticating..."));
        // Step 0 means the login reply is awaited. Bumping the generation drops asks and deferred
        // steps queued by an earlier link.
        m_connectionStep = 0;
        ++m_generation;
        m_loginPending = true;
        // Until the jobs step is done, live job changes wait with the jobs
        // to be placed.
        m_jobs->beginDownload();
        QString hostName;
        RFramework::GetHostName(hostName);
        m_linkAddress = m_socket->peerName();
        m_linkPort = m_socket->peerPort();
        // The login is remembered because handleLoginReply passes it on to job::setLoginName.
        m_linkLogin = m_dialog->loginName();
        // Protocol text: never translated.
        const QString login = QStringLiteral("%1\n%2\n%3\n%4\n%5\n")
                                  .arg(hostName, m_linkLogin, m_dialog->password(),
                                       QStringLiteral("1"),
                                       m_dialog->skipDirectoryServer() ? QStringLiteral("1")
                                                                       : QStringLiteral("0"));
        // The login payload holds the host name, login, password, a fixed "1" and the
        // directory-skip flag, one per line.
        reply(MessageCode::Login, login.toUtf8());
        break;
    }
    default:
        break;
    }
}

void DispatcherLink::socketHostFound()
{
    setStatusText(tr("Host found...Attempting connection..."));
}

void DispatcherLink::socketConnected()
{
    // Cleared for each new connection, so a close nobody asked for counts as a loss.
    m_disconnectRequested = false;
    m_accounts->linkStarting();
    emit hostConnected();
}

void DispatcherLink::socketDisconnected()
{
    // Bumping the generation first stops the message loop and pending answers of this link before
    // anything else reacts.
    ++m_generation;
    m_loginPending = false;
    m_socket->stopHeartBeat();
    m_progress->cancel();

    const bool lost = !m_disconnectRequested;
    emit ending(lost);
    if (lost) {
        tellLoss();
        // A report is made once per loss.
        m_disconnectRequested = true;
    }

    const bool wasConnected = m_connected;
    // The step is saved before it is reset, so the jobs topic learns how far the connection steps
    // got.
    const int step = m_connectionStep;
    m_connected = false;
    if (wasConnected)
        emit onlineChanged(false);
    // 7 stops nextConnectionStep and finishStep until the next login sets step 0 again.
    m_connectionStep = 7;
    emit ended();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_nodes->linkEnded();
    m_jobs->linkEnded(wasConnected, step);
    m_reports->linkEnded();
    m_pools->linkEnded();
    m_dispatcherLogs->linkEnded();
    m_session->linkEnded();
    // Clearing the running flags lets the next link start its resyncs.
    for (TransferState &state : m_transfers)
        state.running = false;
    QApplication::restoreOverrideCursor();
}

void DispatcherLink::socketError(QAbstractSocket::SocketError error)
{
    Q_UNUSED(error)
    if (m_connected)
        return;
    // The dialog is put back to idle so the user can try again.
    m_dialog->setIdle(true);
    m_progress->cancel();
    // Set first: the disconnection that follows is reported here already.
    m_disconnectRequested = true;
    tell(ConsoleMessages::Kind::Critical, tr("Connection error: %1").arg(m_socket->errorString()));
    m_dialog->setStatusText(QString());
    m_dialog->setProgressValue(0);
}

// ---- login and connection steps ---------------------------------------------

void DispatcherLink::setStatusText(const QString &text)
{
    m_progress->setStatusText(text);
}

void DispatcherLink::stepProgress()
{
    m_progress->step();
}

void DispatcherLink::countProgress(const QString &format, int shown, int total)
{
    m_progress->count(format, shown, total);
}

void DispatcherLink::countReceived(Transfer kind, const QString &format, int total)
{
    // While a resync runs the count goes to the wait dialog. During the connection steps it goes
    // to the paced progress instead, for example received 3 of total 500.
    TransferState &state = transfer(kind);
    ++state.received;
    if (state.running) {
        m_console.setWaitProgress(state.received);
        return;
    }
    countProgress(format, state.received, total);
}

void DispatcherLink::endDownload(Transfer kind, int step, StrayEnd stray)
{
    TransferState &state = transfer(kind);
    if (!state.running) {
        // A download that is not a resync belongs to the connection steps only while offline and
        // at its own step. With StrayEnd::Ignore, finishStep is called anyway and does nothing
        // outside the step. A stray end without Ignore, or any resync end, closes the wait dialog.
        const bool stepsOwn = !m_connected && m_connectionStep == step;
        if (stepsOwn || stray == StrayEnd::Ignore) {
            // Outside its step this does nothing.
            finishStep(step);
            return;
        }
    }
    state.running = false;
    m_console.closeWaitDialog();
}

EditorSendGate DispatcherLink::editorGate() const
{
    // The first function tells whether an editor may still send on the link that made the gate.
    // The second calls `ended` once that link ends, or at once if it already has.
    const quint64 generation = m_generation;
    return EditorSendGate([this, generation](QWidget *editor) {
        if (m_connected && m_generation == generation)
            return true;
        ConsoleMessages::warning(editor, tr("The connection to the Dispatcher service has ended: "
                                            "your changes were not sent.\nCopy what you need from "
                                            "this window, then cancel it."));
        return false;
    }, [this, generation](QObject *context, std::function<void()> ended) {
        // A gate made after its link ended has nothing left to watch.
        if (!m_connected || m_generation != generation) {
            ended();
            return;
        }
        // The connection is shared with its own lambda, so the lambda can disconnect itself and
        // `ended` runs only once.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(this, &DispatcherLink::ending, context, [connection, ended]() {
            QObject::disconnect(*connection);
            ended();
        });
    });
}

void DispatcherLink::handleLoginReply(const DispatcherMessage &message)
{
    // Only the reply to the login of this link counts.
    if (!m_loginPending || m_connected || m_connectionStep != 0)
        return;
    m_loginPending = false;

    // Everything is reset before the reply is read. A reply with fewer than three fields keeps
    // result 3 and is treated as a denial.
    m_rights = 0;
    m_directoryBypassed = false;
    m_passwordChangeLocked = false;
    int result = 3;
    if (message.hasFields(3)) {
        result = message.intField(0);
        m_rights = message.uint64Field(1);
        m_directoryBypassed = message.intField(2) != 0;
        if (message.hasFields(4))
            m_passwordChangeLocked = message.intField(3) != 0;
    }
    emit userRightsChanged(m_rights);

    // Results 3 and 4 deny the login and every other result is accepted; 2 is a guest login.
    if (result == 3 || result == 4) {
        tell(ConsoleMessages::Kind::Critical,
             result == 3 ? tr("Dispatcher service denied your connection. Please check the "
                              "username and password then try again.")
                         : tr("Dispatcher service denied your connection. Directory server is "
                              "down!"));
        // The denial was already told, so the close that follows is not reported as a loss.
        m_disconnectRequested = true;
        m_socket->disconnectFromHost();
        m_directoryBypassed = false;
        m_passwordChangeLocked = false;
        return;
    }
    emit loginAccepted();
    if (result == 2)
        tell(ConsoleMessages::Kind::Warning, tr("You've been authenticated as a guest.\nManagement "
                                                "features will be disabled."));
    if (m_directoryBypassed)
        tell(ConsoleMessages::Kind::Critical, tr("Directory authentication bypassed. Login from "
                                                 "regular Rovane users database!"));
    job::setLoginName(m_linkLogin);
    ConsoleFeeds::rebuildScriptsMenu(m_console);

    // Step 1 is the handshake, the first of the steps that download the farm's state.
    ++m_connectionStep;
    stepProgress();
    nextConnectionStep();
}

void DispatcherLink::nextConnectionStep()
{
    if (m_connected)
        return;
    const int filter = m_netFilter;
    // A step that sends a request returns and waits for finishStep. A step that is skipped breaks
    // out of the switch and falls through to the next.
    for (;;) {
        switch (m_connectionStep) {
        case 1:
            setStatusText(tr("Handshaking..."));
            // This is set on the dialog directly, so ConnectProgress's own value does not change.
            m_dialog->setProgressValue(1);
            reply(MessageCode::DataFlowFilter, numberLine(filter));
            reply(MessageCode::ServerStatusRequest);
            return;
        case 2:
            setStatusText(tr("Updating local templates..."));
            m_dialog->setProgressValue(2);
            reply(MessageCode::TemplateSyncRequest);
            return;
        case 3:
            setStatusText(tr("Requesting pools..."));
            reply(MessageCode::PoolsRequest);
            return;
        case 4:
            // Hosts need both filter bit 2 and the ReceiveNodes right; otherwise the step is
            // skipped.
            if ((filter & 2) && hasRight(RClientLib::Rights::ReceiveNodes)) {
                setStatusText(tr("Requesting hosts..."));
                ConsoleFeeds::beginHostsTransfer(m_console);
                reply(MessageCode::HostsRequest);
                return;
            }
            break;
        case 5:
            if ((filter & 1) && hasRight(RClientLib::Rights::ReceiveJobs)) {
                // The jobs topic sends the request and later ends this step itself.
                m_jobs->requestQueue();
                return;
            }
            // When jobs are filtered out or not allowed, the jobs topic is told that no queue is
            // coming.
            m_jobs->skipDownload();
            break;
        case 6:
            if ((filter & 4) && hasRight(RClientLib::Rights::ReceiveLogs)) {
                setStatusText(tr("Requesting logs..."));
                reply(MessageCode::LogsRequest);
                return;
            }
            break;
        default:
            // Step 0 still waits for the login. Any step past 6, that is 7, finishes the link: the
            // heartbeat starts, the dispatcher is told the steps are done and the link goes
            // online.
            if (m_connectionStep < 1)
                return;
            m_socket->startHeartBeat();
            reply(MessageCode::ConnectionStepsDone);
            connectionComplete();
            return;
        }
        ++m_connectionStep;
    }
}

void DispatcherLink::finishStep(int step)
{
    // Only the step in progress may finish, so a late or repeated end does not skip a step.
    if (m_connected || m_connectionStep != step)
        return;
    ++m_connectionStep;
    nextConnectionStep();
}

void DispatcherLink::handleServerStatus(const QByteArray &payload)
{
    const bool read = m_serverStatus->Unmarshall(payload);
    // An unreadable status ends the link only during the handshake; later status messages just
    // refresh the bar's maximum.
    if (!read && m_connectionStep == 1) {
        dataException();
        return;
    }
    // The counts are the dispatcher's: a negative one adds nothing and the
    // sum stops at the top of the range.
    const qint64 records = qint64(qMax(0, m_serverStatus->getNumOfLogs()))
                           + qMax(0, m_serverStatus->getNumOfJobs())
                           + qMax(0, m_serverStatus->getNumOfInstances())
                           + qMax(0, m_serverStatus->getNumOfPools());
    // For example, 100 logs, 200 jobs, 0 instances and 5 pools give a maximum of 310. The int cast
    // is safe because of the qMin clamp.
    m_dialog->setProgressMaximum(int(qMin<qint64>(records + 5, std::numeric_limits<int>::max())));
    if (m_connectionStep != 1 || m_connected)
        return;
    const int version = m_serverStatus->getManagementProtocolVersion();
    // A matching version finishes the handshake with no question.
    if (version == ProtocolVersion) {
        finishStep(1);
        return;
    }
    ask(ConsoleMessages::Kind::Warning,
        tr("You are about to connect to a Dispatcher service running network protocol version "
           "%1 while your console uses network protocol %2\nContinuing may produce wrong "
           "results. Do you want to continue ?")
            .arg(version)
            .arg(ProtocolVersion),
        QMessageBox::Yes | QMessageBox::No, [this](int answer) {
            // Only No ends the link; a box closed with Escape answers 0.
            if (answer == QMessageBox::No) {
                // Marked as requested, so the close is not reported as a loss.
                m_disconnectRequested = true;
                m_socket->disconnectFromHost();
                return;
            }
            finishStep(1);
        });
}

void DispatcherLink::connectionComplete()
{
    // From here on, socket errors are left to the disconnection path, and nextConnectionStep
    // stops.
    m_connected = true;
    emit onlineChanged(true);
}
