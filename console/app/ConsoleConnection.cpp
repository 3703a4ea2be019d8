// The life of the dispatcher link: socket notifications, the login, the
// connection steps that download the farm's state, the heartbeat and the
// disconnection, plus the small requests the rest of the console makes on
// the link (downloads again, socket limits, the command line).
#include "Console.h"

#include "ConnectDialog.h"
#include "ConsoleFeeds.h"
#include "ConsoleMessages.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"
#include "QHFTCPSocket.h"

#include "Background.h"
#include "layouts/Workspace.h"

#include <admin/poolsModel.h>
#include <admin/poolsSortedModel.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <nodes/instancesBaseModel.h>
#include <rclientlib/RFarmConstants.h>
#include <rclientlib/RServerStatus.h>
#include <rframework/RFramework.h>
#include <reports/logsBaseModel.h>
#include <rtemplate/RManager.h>

#include <QAction>
#include <QApplication>
#include <QTimer>

namespace {

// Compared with the protocol version the dispatcher reports in its server status; a mismatch asks
// the user before the steps go on.
constexpr int ProtocolVersion = 862;
// The send and receive buffer limit that restoreSocketLimits puts back on the socket.
constexpr qint64 SocketLimit = 1048576;

// A number as text ended by a line feed: 42 gives 42 followed by a line feed.
QByteArray numberLine(qint64 number)
{
    return QByteArray::number(number) + '\n';
}

} // namespace

// Allocates the server status and staging templates, makes each of the four models and the sorted
// pools proxy not made already, then wires the socket's notifications to their handlers; the
// connect dialog starts hidden and modeless.
void Console::setUpDispatcherLink()
{
    serverStatus = new RClientLib::RServerStatus;
    stagingTemplates = RTemplateEngine::RManager::allocateClass();
    // The models the link feeds, unless the set-up made them already.
    if (!jobsModel)
        jobsModel = new jobsBaseModel(this);
    if (!instancesModel)
        instancesModel = new instancesBaseModel(this);
    if (!logsModel)
        logsModel = new logsBaseModel(this);
    if (!poolsModelPtr)
        poolsModelPtr = new poolsModel(this);
    if (!sortedPools) {
        sortedPools = new poolsSortedModel(this);
        sortedPools->setSourceModel(poolsModelPtr);
    }
    // A data exception from the instances model goes to the same handler as broken socket data.
    connect(instancesModel, &instancesBaseModel::dataException, this,
            &Console::socketDataException);

    connect(socket, &QAbstractSocket::connected, this, &Console::socketConnected);
    connect(socket, &QAbstractSocket::disconnected, this, &Console::socketDisconnected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &Console::socketError);
    connect(socket, &QAbstractSocket::hostFound, this, &Console::socketHostFound);
    connect(socket, &QAbstractSocket::stateChanged, this, &Console::socketStateChanged);
    connect(socket, &QHFTCPSocket::messageReady, this, &Console::socketMessageReady);
    connect(socket, &QHFTCPSocket::sendBufferOverflow, this, &Console::socketSendBufferOverflow);
    connect(socket, &QHFTCPSocket::rcvBufferOverflow, this, &Console::socketRcvBufferOverflow);
    connect(socket, &QHFTCPSocket::zCompressError, this, &Console::socketZCompressError);
    connect(socket, &QHFTCPSocket::zDecompressError, this, &Console::socketZDecompressError);
    // A frame shorter than its own header is broken data like any other.
    connect(socket, &QHFTCPSocket::protocolError, this, &Console::socketDataException);

    connectDialog = new ConnectDialog(this);
    connectDialog->setModal(false);
    connectDialog->hide();
}

void Console::releaseDispatcherLink()
{
    // The socket still signals while it closes; this console is gone then.
    if (socket)
        disconnect(socket, nullptr, this, nullptr);
    clearPoolsUpload();
    RTemplateEngine::RManager::deleteHashesMap(templateHashes);
    if (stagingTemplates) {
        RTemplateEngine::RManager::destroyClass(stagingTemplates);
        stagingTemplates = nullptr;
    }
    delete serverStatus;
    serverStatus = nullptr;
}

// ---- socket notifications --------------------------------------------------

void Console::socketStateChanged(QAbstractSocket::SocketState state)
{
    // A new connection attempt resets the progress and every receive counter; reaching the
    // connected state starts a new link generation and sends the login.
    switch (state) {
    case QAbstractSocket::HostLookupState:
        connectDialog->setStatusText(tr("Looking up host address..."));
        break;
    case QAbstractSocket::ConnectingState:
        connectDialog->setStatusText(tr("Connecting..."));
        connectDialog->setProgressValue(0);
        connectProgress = 0;
        jobsReceived = 0;
        hostsReceived = 0;
        poolsReceived = 0;
        logsReceived = 0;
        poolsUploadIndex = 0;
        break;
    case QAbstractSocket::ConnectedState: {
        connectDialog->setStatusText(tr("Authenticating..."));
        // Step 0 means the login reply is awaited; bumping the generation lets code waiting in a
        // dialog see afterwards that the link changed.
        connectionStep = 0;
        ++linkGeneration;
        loginPending = true;
        QString hostName;
        RFramework::GetHostName(hostName);
        // Protocol text: never translated.
        const QString login = QStringLiteral("%1\n%2\n%3\n%4\n%5\n")
                                  .arg(hostName, connectDialog->loginName(),
                                       connectDialog->password(), QStringLiteral("1"),
                                       connectDialog->skipDirectoryServer() ? QStringLiteral("1")
                                                                            : QStringLiteral("0"));
        // The login is five lines: host name, login name, password, a fixed 1, and 1 or 0 for
        // skipping the directory server.
        socket->send(MessageCode::Login, login.toUtf8(), 0);
        break;
    }
    default:
        break;
    }
}

void Console::socketHostFound()
{
    connectDialog->setStatusText(tr("Host found...Attempting connection..."));
}

void Console::socketConnected()
{
    // A new link starts with no pending disconnect request, no repository cache and no host
    // waiting for repositories.
    disconnectRequested = false;
    repositoriesCached = false;
    hostWaitingForRepositories = nullptr;
    platformWaitingForRepositories = 0;
    setWindowTitle(tr("Rovane Console %1 - connected as %2 to %3:%4")
                       .arg(QStringLiteral("8.6.11"), connectDialog->loginName(),
                            connectDialog->dispatcherAddress())
                       .arg(connectDialog->dispatcherPort()));
    if (QAction *connectAction = action(QStringLiteral("fileConnect"))) {
        connectAction->setText(tr("&Disconnect"));
        connectAction->setIcon(icons.value(QStringLiteral("disconnect")));
    }
}

void Console::socketDisconnected()
{
    // The generation moves on here too, so a login reply or version question still open for the
    // lost link returns without acting.
    ++linkGeneration;
    loginPending = false;
    socket->stopHeartBeat();
    closeWaitDialog();
    ConsoleFeeds::hidePythonConsole(*this);
    connectDialog->setIdle(true);

    // Only a loss the console did not ask for is reported, after storing the workspace if the
    // views were built.
    if (!disconnectRequested) {
        if (viewsBuilt)
            storeCurrentWorkspace();
        ConsoleMessages::critical(this, tr("The remote host terminated the active connection!"));
        // A report is made once per loss.
        disconnectRequested = true;
    }

    // onlineChanged(false) is emitted only when the link had completed its steps.
    const bool wasConnected = connected;
    connected = false;
    if (wasConnected)
        emit onlineChanged(false);
    // The step is moved off 0, so a late login reply, which requires step 0, is ignored.
    connectionStep = 7;
    if (currentWorkspace)
        currentWorkspace->hideViews();
    if (background && centralWidget() != background) {
        setCentralWidget(background);
        background->show();
    }
    updateActions();
    showStatisticsView(false);
    viewsBuilt = false;

    connectDialog->setStatusText(QString());
    connectDialog->setProgressValue(0);
    checkUdpSocket();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    ConsoleFeeds::clearInstances(*this);
    // The queue is kept as the cache only when it is the dispatcher's whole
    // queue: a cache stamped now but missing changes would never receive
    // them. A download cut short leaves nothing to build on.
    if (wasConnected && !jobsModel->isTransferRunning()) {
        saveQueueCache();
        jobsModel->clearIncoming();
        jobsModel->cacheJobs();
    } else if (jobsModel->isTransferRunning()) {
        jobsModel->clearIncoming();
    }
    // In every case the transfer flag and the model are cleared; a link that never completed and
    // had no jobs download running keeps no cache from this loss.
    jobsModel->setTransferRunning(false);
    jobsModel->clear();
    ConsoleFeeds::clearLogs(*this);
    ConsoleFeeds::clearPools(*this);
    ConsoleFeeds::announceEmptyStatistics(*this);
    // All five resync flags are cleared so the next link can start each download again.
    jobsTransferRunning = hostsTransferRunning = logsTransferRunning = false;
    poolsTransferRunning = templatesTransferRunning = false;
    QApplication::restoreOverrideCursor();

    setWindowTitle(tr("Rovane Console %1").arg(QStringLiteral("8.6.11")));
    if (QAction *connectAction = action(QStringLiteral("fileConnect"))) {
        connectAction->setText(tr("&Connect"));
        connectAction->setIcon(icons.value(QStringLiteral("connect")));
    }
}

void Console::socketError(QAbstractSocket::SocketError error)
{
    // Errors are reported only while connecting; a connected link's loss is reported by
    // socketDisconnected instead.
    Q_UNUSED(error)
    if (connected)
        return;
    connectDialog->setIdle(true);
    // Set first: the disconnection that follows is reported here already.
    disconnectRequested = true;
    ConsoleMessages::critical(this, tr("Connection error: %1").arg(socket->errorString()));
    connectDialog->setStatusText(QString());
    connectDialog->setProgressValue(0);
}

namespace {
// Broken data ends the link; the disconnection is the console's own.
void endLink(Console &console, const QString &text)
{
    // Setting the flag first keeps socketDisconnected from reporting the loss a second time.
    console.disconnectRequested = true;
    ConsoleMessages::critical(&console, text);
    console.socket->disconnectFromHost();
}
} // namespace

void Console::socketSendBufferOverflow()
{
    endLink(*this, tr("Overflow in the internal socket sending buffer! Connection will be terminated."));
}

void Console::socketRcvBufferOverflow()
{
    endLink(*this, tr("Overflow in the internal socket receiving buffer! Connection will be terminated."));
}

void Console::socketZCompressError()
{
    endLink(*this, tr("Critical error in network flow compression! Aborting current connection!"));
}

void Console::socketZDecompressError()
{
    endLink(*this, tr("Critical error in network flow decompression! Aborting current connection!"));
}

// ---- login and connection steps -------------------------------------------

void Console::handleLoginReply(const DispatcherMessage &message)
{
    // Only the reply to the login of this link counts.
    if (!loginPending || connected || connectionStep != 0)
        return;
    // The reply is consumed here, so a second reply on the same link fails the check above.
    loginPending = false;

    rights = 0;
    directoryBypassed = false;
    passwordChangeLocked = false;
    // A reply with fewer than three fields counts as result 3, a denial; a fourth field, when
    // present, sets the password change lock.
    int result = 3;
    if (message.hasFields(3)) {
        result = message.intField(0);
        rights = message.uint64Field(1);
        directoryBypassed = message.intField(2) != 0;
        if (message.hasFields(4))
            passwordChangeLocked = message.intField(3) != 0;
    }
    emit userRightsChanged(rights);

    // The message boxes below run their own event loop; linkStillWaits checks afterwards that the
    // same link is still at step 0 and not connected, and the reply is dropped otherwise.
    const quint64 generation = linkGeneration;
    const auto linkStillWaits = [this, generation]() {
        return generation == linkGeneration && !connected && connectionStep == 0;
    };

    // Results 3 and 4 end the link with the reason shown; 2 goes on as a guest after a warning,
    // and any other result goes on silently unless the directory was bypassed.
    if (result == 3 || result == 4) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        ConsoleMessages::critical(
            this, result == 3 ? tr("Dispatcher service denied your connection. Please check the "
                                   "username and password then try again.")
                              : tr("Dispatcher service denied your connection. Directory server "
                                   "is down!"));
        QApplication::restoreOverrideCursor();
        // Marked as requested so the disconnection is not reported again as an unexpected loss.
        disconnectRequested = true;
        socket->disconnectFromHost();
        directoryBypassed = false;
        passwordChangeLocked = false;
        return;
    }
    if (result == 2) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        ConsoleMessages::warning(this, tr("You've been authenticated as a guest.\nManagement "
                                          "features will be disabled."));
        QApplication::restoreOverrideCursor();
        if (!linkStillWaits())
            return;
    }
    if (directoryBypassed) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        ConsoleMessages::critical(this, tr("Directory authentication bypassed. Login from regular "
                                           "Rovane users database!"));
        QApplication::restoreOverrideCursor();
        if (!linkStillWaits())
            return;
    }
    job::setLoginName(connectDialog->loginName());
    ConsoleFeeds::rebuildScriptsMenu(*this);

    // Step 1 begins: the progress counter moves from 0 to 1 and the handshake is sent.
    ++connectionStep;
    ++connectProgress;
    connectDialog->setProgressValue(connectProgress);
    nextConnectionStep();
}

// Sends the request of the current step and returns to wait for its reply; steps 4 to 6 whose
// filter bit is off or whose right is missing fall out of the switch to the increment and the next
// step. Example: netFilter 1 with the jobs right skips step 4 and sends the jobs request at step
// 5.
void Console::nextConnectionStep()
{
    if (connected)
        return;
    for (;;) {
        switch (connectionStep) {
        case 1:
            connectDialog->setStatusText(tr("Handshaking..."));
            connectDialog->setProgressValue(1);
            socket->send(MessageCode::DataFlowFilter, numberLine(netFilter), 0);
            socket->send(MessageCode::ServerStatusRequest, QByteArray(), 0);
            return;
        case 2:
            connectDialog->setStatusText(tr("Updating local templates..."));
            connectDialog->setProgressValue(2);
            socket->send(MessageCode::TemplateSyncRequest, QByteArray(), 0);
            return;
        case 3:
            connectDialog->setStatusText(tr("Requesting pools..."));
            socket->send(MessageCode::PoolsRequest, QByteArray(), 0);
            return;
        case 4:
            if ((netFilter & 2) && hasRight(RClientLib::Rights::ReceiveNodes)) {
                connectDialog->setStatusText(tr("Requesting hosts..."));
                ConsoleFeeds::beginHostsTransfer(*this);
                socket->send(MessageCode::HostsRequest, QByteArray(), 0);
                return;
            }
            break;
        case 5:
            if ((netFilter & 1) && hasRight(RClientLib::Rights::ReceiveJobs)) {
                jobsModel->setTransferRunning(true);
                // Only the jobs changed since the cache's last update are asked for when no resync
                // was forced, the cache holds jobs and it was saved for the same dispatcher
                // address and login; otherwise the cached jobs are dropped and the whole queue is
                // asked for.
                if (!forceQueueResync && jobsModel->incomingCount() > 0
                    && jobsModel->cacheMatches(connectDialog->dispatcherAddress(),
                                               connectDialog->loginName())) {
                    connectDialog->setStatusText(tr("Updating jobs..."));
                    socket->send(MessageCode::JobsChangedSince,
                                 numberLine(jobsModel->lastUpdateTime()), 0);
                } else {
                    jobsModel->clearIncoming();
                    connectDialog->setStatusText(tr("Requesting jobs..."));
                    socket->send(MessageCode::JobsRequest, QByteArray(), 0);
                }
                return;
            }
            break;
        case 6:
            if ((netFilter & 4) && hasRight(RClientLib::Rights::ReceiveLogs)) {
                connectDialog->setStatusText(tr("Requesting logs..."));
                socket->send(MessageCode::LogsRequest, QByteArray(), 0);
                return;
            }
            break;
        // Below step 1 the login is still awaited and nothing starts; from step 7 on the heartbeat
        // starts, the dispatcher is told the steps are done and the link becomes connected.
        default:
            if (connectionStep < 1)
                return;
            socket->startHeartBeat();
            socket->send(MessageCode::ConnectionStepsDone, QByteArray(), 0);
            connectionComplete();
            return;
        }
        ++connectionStep;
    }
}

void Console::handleServerStatus(const QByteArray &payload)
{
    // A status that cannot be read ends the link only during step 1; at other times the status
    // object is used as it is.
    const bool read = serverStatus->Unmarshall(payload);
    if (!read && connectionStep == 1) {
        socketDataException();
        return;
    }
    // The progress maximum is the dispatcher's logs, jobs, instances and pools plus 5: 10, 20, 3
    // and 2 give 40.
    connectDialog->setProgressMaximum(serverStatus->getNumOfLogs() + serverStatus->getNumOfJobs()
                                      + serverStatus->getNumOfInstances()
                                      + serverStatus->getNumOfPools() + 5);
    // Later status messages only adjust the progress maximum.
    if (connectionStep != 1 || connected)
        return;
    const int version = serverStatus->getManagementProtocolVersion();
    if (version != ProtocolVersion) {
        const quint64 generation = linkGeneration;
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const int answer = ConsoleMessages::warning(
            this,
            tr("You are about to connect to a Dispatcher service running network protocol "
               "version %1 while your console uses network protocol %2\nContinuing may produce "
               "wrong results. Do you want to continue ?")
                .arg(version)
                .arg(ProtocolVersion),
            QMessageBox::Yes | QMessageBox::No);
        QApplication::restoreOverrideCursor();
        // The question may outlive the link: the answer counts only if the same link is still at
        // step 1 and not connected.
        if (generation != linkGeneration || connected || connectionStep != 1)
            return;
        // Only No ends the link; a box closed with Escape answers 0.
        if (answer == QMessageBox::No) {
            disconnectRequested = true;
            socket->disconnectFromHost();
            return;
        }
    }
    // An equal version, or any answer other than No, moves to step 2 and sends its request.
    ++connectionStep;
    nextConnectionStep();
}

void Console::connectionComplete()
{
    connectDialog->setIdle(true);
    connectDialog->setModal(false);
    connectDialog->hide();
    connected = true;
    emit onlineChanged(true);
    // takeCentralWidget removes the background without deleting it, so socketDisconnected can set
    // it back.
    if (background && centralWidget() == background) {
        takeCentralWidget();
        background->hide();
    }
    if (currentWorkspace)
        currentWorkspace->restoreViews(this);
    updateActions();
    viewsBuilt = true;
    if (preferences.autocheckServices)
        queryServicesStatus();
    checkUdpSocket();
}

// ---- requests on the live link ---------------------------------------------

namespace {
// Starts a download outside the connection steps, unless one runs.
bool startResync(Console &console, bool &running, int &counter, const QString &text, int request)
{
    // A download already running is left alone and false returned; otherwise the counter is reset,
    // the wait dialog shown and the request sent.
    if (running)
        return false;
    console.setWaitProgress(0);
    console.showWaitDialog(text, true);
    counter = 0;
    running = true;
    console.sendRequest(request);
    return true;
}
} // namespace

void Console::resyncJobs()
{
    // Checked before the model is flagged as transferring, since startResync's own check comes
    // only after that.
    if (jobsTransferRunning)
        return;
    jobsModel->setTransferRunning(true);
    startResync(*this, jobsTransferRunning, jobsReceived, tr("Updating jobs queue..."),
                MessageCode::JobsRequest);
}

void Console::resyncHosts()
{
    // Likewise for hosts: beginHostsTransfer runs only when no hosts download is running.
    if (hostsTransferRunning)
        return;
    ConsoleFeeds::beginHostsTransfer(*this);
    startResync(*this, hostsTransferRunning, hostsReceived, tr("Updating instances queue..."),
                MessageCode::HostsRequest);
}

void Console::resyncLogs()
{
    startResync(*this, logsTransferRunning, logsReceived, tr("Updating logs..."),
                MessageCode::LogsRequest);
}

void Console::resyncPools()
{
    startResync(*this, poolsTransferRunning, poolsReceived, tr("Updating pools..."),
                MessageCode::PoolsRequest);
}

void Console::resyncTemplates()
{
    startResync(*this, templatesTransferRunning, templatesReceived, tr("Updating templates..."),
                MessageCode::TemplateSyncRequest);
}

void Console::liftSocketLimits()
{
    // Zero on both buffers; restoreSocketLimits sets SocketLimit back.
    socket->setSendBufferLimit(0);
    socket->setRcvBufferLimit(0);
}

void Console::restoreSocketLimits()
{
    socket->setSendBufferLimit(SocketLimit);
    socket->setRcvBufferLimit(SocketLimit);
}

// ---- command line ----------------------------------------------------------

namespace {
// The old link closes once its last bytes are out; the new one starts after
// that, from the event loop, never from inside the socket's own signal.
void connectOnceClosed(QHFTCPSocket &socket, ConnectDialog *dialog)
{
    // An unconnected socket starts the new connection at once.
    if (socket.state() == QAbstractSocket::UnconnectedState) {
        dialog->startConnection(true);
        return;
    }
    // Otherwise a helper object parented to the dialog waits for the disconnection, drops its own
    // connection so it acts once, deletes itself and posts the start through a zero timer; the
    // socket is held by reference and must outlive the wait.
    auto *waiter = new QObject(dialog);
    QObject::connect(&socket, &QAbstractSocket::disconnected, waiter, [&socket, dialog, waiter]() {
        QObject::disconnect(&socket, nullptr, waiter, nullptr);
        waiter->deleteLater();
        QTimer::singleShot(0, dialog, [dialog]() { dialog->startConnection(true); });
    });
}
} // namespace

void Console::processArgs(const QString &message)
{
    // Splits on single spaces and drops empty parts, so -port, two spaces and 9000 give two
    // arguments.
    processArgs(message.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

void Console::processArgs(const QStringList &arguments)
{
    bool connectNow = false;
    bool refused = false;
    // Arguments are taken one at a time, so an option's value is also looked at as an option on
    // the next turn, and a value matching no option falls through every branch. Example: -port
    // 9000 -connect sets the port, then asks to connect.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        const QString value = hasValue ? arguments.at(i + 1) : QString();
        // -connect takes no value; every other option is skipped when it is the last argument.
        if (option == QLatin1String("-connect")) {
            connectNow = true;
        } else if (!hasValue) {
            continue;
        } else if (option == QLatin1String("-server")) {
            connectDialog->setDispatcherAddress(value);
        } else if (option == QLatin1String("-user") || option == QLatin1String("-pass")) {
            // The login travels as line-separated text, so a user name or password that
            // canTravelInLogin rejects is not set, and after the loop any refusal stops before
            // connecting.
            if (!ConnectDialog::canTravelInLogin(value)) {
                refused = true;
                continue;
            }
            if (option == QLatin1String("-user"))
                connectDialog->setLoginName(value);
            else
                connectDialog->setPassword(value);
        } else if (option == QLatin1String("-port")) {
            // toInt gives 0 for text that is not a number.
            connectDialog->setDispatcherPort(value.toInt());
        } else if (option == QLatin1String("-filter")) {
            connectDialog->setFlowFilter(value.toInt());
        } else if (option == QLatin1String("-skipdirectoryauth")) {
            connectDialog->setSkipDirectoryServer(value.toInt() != 0);
        }
    }
    if (refused) {
        ConsoleMessages::critical(this, ConnectDialog::lineBreakRefusal());
        return;
    }
    if (!connectNow)
        return;
    // Reconnecting stores the workspace and marks the disconnection as requested, so the loss is
    // not reported as unexpected.
    if (connected) {
        if (ConsoleMessages::question(this, tr("You are already connected to a Dispatcher "
                                               "service. Are you sure you want to reconnect ?"))
            != QMessageBox::Yes)
            return;
        disconnectRequested = true;
        storeCurrentWorkspace();
        socket->disconnectFromHost();
    }
    connectDialog->setModal(true);
    connectDialog->show();
    // The dialog is shown modal first; connectOnceClosed then starts the connection at once or
    // after the old link has closed.
    connectOnceClosed(*socket, connectDialog);
}
