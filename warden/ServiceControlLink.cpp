// The link to the farmhand of this machine: its instances in the tree, and
// the requests that pause, resume, kill and prioritise them.
#include "ServiceControl.h"

#include "FarmhandLinkCodes.h"
#include "FarmhandReplies.h"
#include "WardenLog.h"
#include "instanceItem.h"
#include "ui_ServiceControl.h"

#include <rclientlib/RFarmConstants.h>

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QMenu>

#include <QHFTCPSocket.h>
#include <rframework/CRConfigManager.h>
#include <rnet/LoopbackPeer.h>

#include <pwd.h>
#include <unistd.h>

using FarmhandReplies::leadingNumber;

int ServiceControl::localManagementPort() const
{
    const qint64 port = leadingNumber(
        RFramework::GetConfigValue(*fhConfig, QStringLiteral("Network"), QStringLiteral("management_port"),
                                   QStringLiteral("9785")));
    return port >= 1 && port <= 65535 ? int(port) : 0;
}

void ServiceControl::checkLocalConnection()
{
    // Only an unconnected socket starts a new attempt, so a link that is connecting or already up
    // is never interrupted or duplicated.
    if (socket->state() != QAbstractSocket::UnconnectedState)
        return;
    // A port outside 1-65535 is not tried at all.
    const int port = localManagementPort();
    if (port == 0)
        return;
    // The loopback address keeps the link to a farmhand on this same machine.
    socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(port), QIODevice::ReadWrite);
}

void ServiceControl::socketStateChanged(QAbstractSocket::SocketState)
{
}

void ServiceControl::socketError(QAbstractSocket::SocketError)
{
    // Closing the socket after an error lets it return to the unconnected state, which is the only
    // state in which checkLocalConnection tries again.
    socket->disconnectFromHost();
}

// Any local user may listen on the management port while the farmhand is
// down: the link is kept only with a peer of this user, of the system, or
// of the account the farmhand service runs as. Nothing is sent before.
bool ServiceControl::trustedFarmhand()
{
    // The user id owning the peer end of the loopback connection, or nullopt when it cannot be
    // found.
    const std::optional<uint> owner = LoopbackPeer::owner(*socket);
    // The owner is known inside this test, so an unknown farmhand account (nullopt) can never
    // match it; then only root and the warden's own effective user are accepted.
    if (owner && (*owner == 0 || *owner == uint(::geteuid()) || owner == farmhandAccount())) {
        // Clearing the remembered refusal means a later refusal is logged again, even if it is the
        // same one as before.
        refusedFarmhand.clear();
        return true;
    }
    const QString refusal = owner ? QStringLiteral("held by user %1").arg(*owner)
                                  : QStringLiteral("held by a user that cannot be told");
    // The warning is written only when the refusal differs from the last one, so repeated attempts
    // against the same foreign listener log once.
    if (refusal != refusedFarmhand)
        qCWarning(lcWarden).noquote() << QStringLiteral("the local farmhand's port %1 is %2, not by the farmhand; "
                                                         "not linked")
                                             .arg(socket->peerPort())
                                             .arg(refusal);
    // The refusal is remembered in every case, so a changed owner is logged once and then stays
    // quiet.
    refusedFarmhand = refusal;
    return false;
}

std::optional<uint> ServiceControl::farmhandAccount() const
{
    RService::ServiceDefinition definition;
    // A failed query or a service with no account set gives nullopt, leaving only root and the
    // warden's own user as trusted owners.
    if (!services.queryDefinition(RService::farmhandServiceName(), &definition).ok() || definition.account.isEmpty())
        return std::nullopt;
    const QByteArray name = definition.account.toLocal8Bit();
    struct passwd entry = {};
    struct passwd *found = nullptr;
    // getpwnam_r fails with a non-zero result when the entry does not fit this buffer, and that
    // failure also gives nullopt.
    char buffer[4096];
    // A zero result with a null found pointer means there is no such user.
    if (::getpwnam_r(name.constData(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return std::nullopt;
    return uint(found->pw_uid);
}

void ServiceControl::socketConnected()
{
    // The owner check comes before anything is sent; abort drops the connection at once instead of
    // closing it gracefully.
    if (!trustedFarmhand()) {
        socket->abort();
        return;
    }
    farmhandLinked = true;
    farmhandLinkLost = false;
    // The opening request goes first, then a status request with payload "0"; the farmhand's
    // replies arrive through socketMessage.
    socket->send(FarmhandLink::OpeningRequest, QByteArray(), 0);
    socket->send(FarmhandLink::StatusRequest, QByteArrayLiteral("0"), 0);
    ui->instancesTree->setEnabled(true);
    // The tree is emptied here and its rows come back from the instance count reply.
    ui->instancesTree->clear();
}

void ServiceControl::socketDisconnected()
{
    ui->instancesTree->clear();
    ui->instancesTree->setEnabled(false);
    // Loss counts only when a link had actually been made while the farmhand was believed to run
    // as a service; a refused or never-made link sets nothing.
    farmhandLinkLost = farmhandLinked && fhState == RunningAsService;
    farmhandLinked = false;
    // Called at once, so the service and process labels show the loss without waiting.
    recheckLostFarmhandService();
}

void ServiceControl::recheckLostFarmhandService()
{
    if (!farmhandLinkLost)
        return;
    // The service is queried before the labels are refreshed. The flag stays set only while the
    // farmhand still appears to run as a service, so later calls keep rechecking it.
    checkFHServiceStatus();
    checkFHProcessStatus();
    farmhandLinkLost = fhState == RunningAsService;
}

void ServiceControl::socketMessage()
{
    // All queued frames are drained in one call. Codes other than the two handled here are read
    // and dropped.
    while (socket->hasMessage()) {
        int code = 0;
        QByteArray payload;
        if (!socket->getMessage(&code, &payload))
            continue; // a damaged frame; the socket has dropped it
        const QString text = FarmhandReplies::payloadText(payload);
        if (code == FarmhandLink::InstanceCount)
            handleInstanceCount(text);
        else if (code == FarmhandLink::InstanceStatus)
            handleInstanceStatus(text);
    }
}

// The count describes the farmhand's instances as they are now: the rows
// are rebuilt, so a repeated count never doubles them.
void ServiceControl::handleInstanceCount(const QString &text)
{
    const int count = FarmhandReplies::instanceCount(text);
    // A negative count is how the parse reports a figure above MaxInstances; in that case the
    // existing rows are left untouched.
    if (count < 0) {
        qCWarning(lcWarden, "the local farmhand reported more than %d instances; ignored",
                  FarmhandLink::MaxInstances);
        return;
    }
    ui->instancesTree->clear();
    // Rows get ids 1 to count, which is the instance number the farmhand uses. A count of 0 leaves
    // the tree empty.
    for (int i = 1; i <= count; ++i) {
        auto *item = new instanceItem(ui->instancesTree, 0);
        item->setId(i);
    }
}

void ServiceControl::handleInstanceStatus(const QString &text)
{
    FarmhandReplies::InstanceStatus read;
    // The parse is given the current row count, and a false result drops the reply without any
    // change.
    if (!FarmhandReplies::instanceStatus(text, ui->instancesTree->topLevelItemCount(), &read))
        return;
    // Instances are numbered from 1 and rows from 0, so instance 3 updates row 2. A row that is
    // missing or of another type is skipped.
    auto *item = dynamic_cast<instanceItem *>(ui->instancesTree->topLevelItem(read.instance - 1));
    if (!item)
        return;
    item->setStatus(read.status);
    item->setPriority(read.priority);
}

void ServiceControl::updateInstanceActions()
{
    const QList<QTreeWidgetItem *> selected = ui->instancesTree->selectedItems();
    // Only these five actions depend on the status; the priority actions are left as they are.
    const QList<QAction *> five{pauseAction, resumeAction, killGoOnAction, killPauseAction, killRedoAction};
    // With several rows selected the statuses may differ, so every action is offered and each
    // selected instance gets the request.
    if (selected.size() > 1) {
        for (QAction *action : five)
            action->setEnabled(true);
        return;
    }
    for (QAction *action : five)
        action->setEnabled(false);
    const auto *item = selected.isEmpty() ? nullptr : dynamic_cast<instanceItem *>(selected.first());
    if (!item)
        return;
    using namespace RClientLib::NodeStatus;
    // Idle offers only pause, and Paused offers only resume. The working and job states offer all
    // five actions. Any other status offers none of them.
    switch (item->getStatus()) {
    case Idle:
        pauseAction->setEnabled(true);
        break;
    case Paused:
        resumeAction->setEnabled(true);
        break;
    case Working:
    case JobInProgress:
    case StartingJob:
    case PreChunkAction:
    case PostChunkAction:
    case JobKilled:
        for (QAction *action : five)
            action->setEnabled(true);
        break;
    default:
        break;
    }
}

void ServiceControl::showPopup(const QPoint &)
{
    // Without a selection no menu appears, since every action works on the selected rows.
    if (ui->instancesTree->selectedItems().isEmpty())
        return;
    updateInstanceActions();
    // exec blocks until the menu closes, at the cursor's current position rather than the point
    // passed in.
    manageMenu->exec(QCursor::pos());
}

void ServiceControl::contextAction(QAction *action)
{
    // A zero code at the end means the action is not one of this menu's actions.
    int code = 0;
    int priority = 0;
    if (action == pauseAction)
        code = FarmhandLink::PauseInstance;
    else if (action == resumeAction)
        code = FarmhandLink::ResumeInstance;
    else if (action == killGoOnAction)
        code = FarmhandLink::KillAndGoOn;
    else if (action == killPauseAction)
        code = FarmhandLink::KillAndPause;
    else if (action == killRedoAction)
        code = FarmhandLink::KillAndRedo;
    else if (action == idleAction)
        priority = 1;
    else if (action == normalAction)
        priority = 2;
    else if (action == highAction)
        priority = 3;
    else if (action == realtimeAction)
        priority = 4;
    // Any of the four priority actions sends SetPriority, with priority 1 (idle) up to 4
    // (realtime).
    if (priority)
        code = FarmhandLink::SetPriority;
    if (!code)
        return;
    for (QTreeWidgetItem *selected : ui->instancesTree->selectedItems()) {
        const auto *item = dynamic_cast<instanceItem *>(selected);
        if (!item)
            continue;
        // Each request is the instance id followed by a newline, with the priority on a second
        // line for a priority change. For example, setting instance 2 to high sends "2\n3\n".
        const QString payload = priority ? QStringLiteral("%1\n%2\n").arg(item->getId()).arg(priority)
                                         : QStringLiteral("%1\n").arg(item->getId());
        // One request per selected instance, encoded as Latin-1.
        socket->send(code, payload.toLatin1(), 0);
    }
}
