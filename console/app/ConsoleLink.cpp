// The console's side of the dispatcher link: the connect dialog, the boxes
// and file choosers the link asks for, what the window does when the link
// comes up and goes down, the requests the rest of the console makes on the
// link, the nodes' usage datagrams and the command line.
#include "Console.h"

#include <widgets/RovaneTexts.h>

#include "ConnectDialog.h"
#include "ConsoleFeeds.h"
#include "ConsoleMessages.h"
#include "ConsoleNodes.h"
#include "QHFTCPSocket.h"
#include "UsageDatagramListener.h"
#include "link/AccountsTopic.h"
#include "link/DispatcherLink.h"
#include "link/JobsTopic.h"
#include "link/PoolsTopic.h"
#include "link/TemplateSyncTopic.h"

#include "Background.h"
#include "layouts/Workspace.h"

#include <admin/poolsModel.h>
#include <admin/poolsSortedModel.h>
#include <jobs/jobsBaseModel.h>
#include <nodes/instancesBaseModel.h>
#include <reports/logsBaseModel.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QTimer>

void Console::setUpDispatcherLink()
{
    // The models the link feeds, unless the set-up made them already.
    if (!m_jobsModel)
        m_jobsModel = new jobsBaseModel(this);
    if (!m_instancesModel) {
        m_instancesModel = new instancesBaseModel(this);
        ConsoleNodes::showConnectionStates(m_instancesModel->hostsModel());
    }
    // The instances' realtime log windows belong to the main window.
    m_instancesModel->setWindowParent(this);
    if (!m_logsModel)
        m_logsModel = new logsBaseModel(this);
    if (!m_poolsModelPtr)
        m_poolsModelPtr = new poolsModel(this);
    if (!m_sortedPools) {
        m_sortedPools = new poolsSortedModel(this);
        m_sortedPools->setSourceModel(m_poolsModelPtr);
    }
    connect(m_instancesModel, &instancesBaseModel::dataException, this,
            &Console::socketDataException);
    // Jobs dropped on a folder of a queue view: the dispatcher moves them.
    connect(m_jobsModel, &jobsBaseModel::requestToDispatcher, this,
            [this](quint32 code, quint32, const QByteArray &payload) { m_link->sendRequest(int(code), payload); });

    // Modal for good: a window's modality must not change while it is shown,
    // or Qt keeps it on its list of modal windows once hidden, and every
    // other window stays blocked.
    m_connectDialog = new ConnectDialog(this);
    m_connectDialog->setModal(true);
    m_connectDialog->hide();
    m_link->setUp(m_connectDialog);

    // The nodes' usage datagrams come beside the link, while it is up
    // (checkUdpSocket).
    m_usageListener = new UsageDatagramListener(this);
    connect(m_usageListener, &UsageDatagramListener::usageReceived, this,
            [this](const QString &ip, const QString &cpu, const QString &ram) {
                if (isOnline())
                    updateCpuAndRam(ip, cpu, ram);
            });
}

void Console::checkUdpSocket()
{
    if (!m_usageListener)
        return;
    const int port = m_preferences.managementPort;
    const bool portValid = port > 0 && port <= 65535;
    m_usageListener->setListening(isOnline() && m_preferences.listenOnUdpBroadcast && portValid,
                                quint16(portValid ? port : 0));
}

void Console::updateCpuAndRam(QString address, QString cpu, QString ram)
{
    if (m_instancesModel)
        m_instancesModel->applyHostUsage(address, cpu.toUtf8(), ram.toUtf8());
}

int Console::showLinkBox(ConsoleMessages::Kind kind, const QString &text,
                         QMessageBox::StandardButtons buttons, QWidget *over)
{
    if (!over)
        over = this;
    switch (kind) {
    case ConsoleMessages::Kind::Warning:
        return ConsoleMessages::warning(over, text, buttons);
    case ConsoleMessages::Kind::Question:
        return ConsoleMessages::question(over, text, buttons);
    case ConsoleMessages::Kind::Information:
        return ConsoleMessages::information(over, text, buttons);
    default:
        return ConsoleMessages::critical(over, text, buttons);
    }
}

QString Console::askSaveFileName(const QString &caption, const QString &filter)
{
    return QFileDialog::getSaveFileName(this, caption, QString(), filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

// ---- the link coming up and going down ------------------------------------

// The link can be ended from the first byte on; the title waits for the
// dispatcher to let the user in.
void Console::linkHostConnected()
{
    showConnectAction(true);
}

void Console::showConnectAction(bool linkUp)
{
    QAction *connectAction = action(QStringLiteral("fileConnect"));
    if (!connectAction)
        return;
    if (linkUp) {
        connectAction->setText(tr("&Disconnect"));
        connectAction->setIcon(icons.value(QStringLiteral("disconnect")));
        connectAction->setStatusTip(tr("Disconnects from the Dispatcher service"));
    } else {
        connectAction->setText(tr("&Connect"));
        connectAction->setIcon(icons.value(QStringLiteral("connect")));
        connectAction->setStatusTip(tr("Connects to a running instance of the Dispatcher service"));
    }
}

void Console::linkLoginAccepted()
{
    setWindowTitle(tr("Rovane Console %1 - connected as %2 to %3:%4")
                       .arg(RovaneTexts::release(), m_connectDialog->loginName(),
                            m_connectDialog->dispatcherAddress())
                       .arg(m_connectDialog->dispatcherPort()));
}

void Console::linkEnding(bool lost)
{
    closeWaitDialog();
    ConsoleFeeds::hidePythonConsole(*this);
    if (m_connectDialog)
        m_connectDialog->setIdle(true);
    if (lost && m_viewsBuilt)
        storeCurrentWorkspace();
}

void Console::linkEnded()
{
    if (m_currentWorkspace)
        m_currentWorkspace->hideViews();
    if (m_background && centralWidget() != m_background) {
        setCentralWidget(m_background);
        m_background->show();
    }
    updateActions();
    showStatisticsView(false);
    m_viewsBuilt = false;
    if (m_connectDialog) {
        m_connectDialog->setStatusText(QString());
        m_connectDialog->setProgressValue(0);
    }
    checkUdpSocket();
    setWindowTitle(tr("Rovane Console %1").arg(RovaneTexts::release()));
    showConnectAction(false);
}

void Console::linkOnlineChanged(bool online)
{
    if (!online) {
        emit onlineChanged(false);
        return;
    }
    if (m_connectDialog) {
        m_connectDialog->setIdle(true);
        m_connectDialog->hide();
    }
    emit onlineChanged(true);
    if (m_background && centralWidget() == m_background) {
        takeCentralWidget();
        m_background->hide();
    }
    if (m_currentWorkspace) {
        m_currentWorkspace->restoreViews(this);
        keepPanelShareAfterRestore();
    }
    updateActions();
    m_viewsBuilt = true;
    if (m_preferences.autocheckServices)
        queryServicesStatus();
    checkUdpSocket();
}

// ---- requests on the link ---------------------------------------------------

int Console::netFilter() const
{
    return m_link->netFilter();
}

bool Console::isOnline() const
{
    return m_link->isOnline();
}

unsigned long long Console::userRights() const
{
    return m_link->rights();
}

bool Console::sendRequest(int code, const QByteArray &payload)
{
    return m_link->sendRequest(code, payload);
}

void Console::disconnectFromDispatcher()
{
    m_link->disconnectFromDispatcher();
}

void Console::liftSocketLimits()
{
    m_link->liftSocketLimits();
}

void Console::socketDataException()
{
    m_link->dataException();
}

void Console::resyncJobs()
{
    m_link->resyncJobs();
}

void Console::resyncHosts()
{
    m_link->resyncHosts();
}

void Console::resyncLogs()
{
    m_link->resyncLogs();
}

void Console::resyncPools()
{
    m_link->resyncPools();
}

void Console::uploadPools()
{
    m_link->pools().uploadPools();
}

void Console::requestRepositories()
{
    m_link->accounts().requestRepositories();
}

void Console::editRepositories()
{
    m_link->accounts().editRepositories();
}

void Console::configureTemplates()
{
    m_link->templates().configureTemplates();
}

bool Console::loadQueueCache()
{
    return m_link->jobs().loadQueueCache();
}

QString Console::templatesDirectory() const
{
    return m_templatesFolder.isEmpty() ? userDataFile(QStringLiteral("templates")) : m_templatesFolder;
}

// Entry point of the node settings clipboard once the repositories are in.
void Console::showClipboardPreferences(int platform)
{
    ConsoleNodes::of(this)->showClipboard(platform);
}

// ---- command line ----------------------------------------------------------

namespace {
// The old link closes once its last bytes are out; the new one starts after
// that, from the event loop, never from inside the socket's own signal.
void connectOnceClosed(QHFTCPSocket &socket, ConnectDialog *dialog)
{
    if (socket.state() == QAbstractSocket::UnconnectedState) {
        dialog->startConnection(true);
        return;
    }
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
    processArgs(message.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

void Console::processArgs(const QStringList &arguments)
{
    bool connectNow = false;
    bool refused = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &option = arguments.at(i);
        const bool hasValue = i + 1 < arguments.size();
        const QString value = hasValue ? arguments.at(i + 1) : QString();
        if (option == QLatin1String("-connect")) {
            connectNow = true;
        } else if (!hasValue) {
            continue;
        } else if (option == QLatin1String("-server")) {
            m_connectDialog->setDispatcherAddress(value);
        } else if (option == QLatin1String("-user") || option == QLatin1String("-pass")) {
            if (!ConnectDialog::canTravelInLogin(value)) {
                refused = true;
                continue;
            }
            if (option == QLatin1String("-user"))
                m_connectDialog->setLoginName(value);
            else
                m_connectDialog->setPassword(value);
        } else if (option == QLatin1String("-port")) {
            m_connectDialog->setDispatcherPort(value.toInt());
        } else if (option == QLatin1String("-filter")) {
            m_connectDialog->setFlowFilter(value.toInt());
        } else if (option == QLatin1String("-skipdirectoryauth")) {
            m_connectDialog->setSkipDirectoryServer(value.toInt() != 0);
        }
    }
    if (refused) {
        ConsoleMessages::critical(this, ConnectDialog::lineBreakRefusal());
        return;
    }
    if (!connectNow)
        return;
    // A link still in its connection steps, or still being reached, counts
    // as up: left alone, its later end would start this connection out of
    // the blue. A closing link is waited for.
    const QAbstractSocket::SocketState state = m_link->socket()->state();
    if (state != QAbstractSocket::UnconnectedState && state != QAbstractSocket::ClosingState) {
        if (ConsoleMessages::question(this, tr("You are already connected to a Dispatcher "
                                               "service. Are you sure you want to reconnect ?"))
            != QMessageBox::Yes)
            return;
        m_link->setDisconnectRequested(true);
        // Views hidden during the steps would be stored as closed.
        if (m_viewsBuilt)
            storeCurrentWorkspace();
        // An attempt still reaching the dispatcher is dropped now: closed
        // the usual way, it would connect and log in first.
        QHFTCPSocket *socket = m_link->socket();
        if (socket->state() == QAbstractSocket::HostLookupState
            || socket->state() == QAbstractSocket::ConnectingState)
            socket->abort();
        else
            m_link->disconnectFromDispatcher();
    }
    m_connectDialog->show();
    connectOnceClosed(*m_link->socket(), m_connectDialog);
}
