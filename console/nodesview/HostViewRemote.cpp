// The nodes view's actions that reach the machines themselves: the remote
// log browser and the farmhand service's start, stop, restart and query.
#include "HostView.h"
#include "NodeRemoteServices.h"

#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>

#include <rclientlib/RFarmConstants.h>

#include <QAction>
#include <QItemSelectionModel>

std::function<void(host *)> NodeRemoteServices::openLogs;
std::function<bool(host *, bool, const QString &, int &, QString &)> NodeRemoteServices::controlService;
std::function<void(host *)> NodeRemoteServices::queueQuery;
std::function<void(const QString &, int)> NodeRemoteServices::updateServiceStatus;

QList<host *> HostView::selectedHosts() const
{
    QList<host *> machines;
    hostsBaseModel *hosts = m_model ? m_model->hostsModel() : nullptr;
    for (const QModelIndex &row : selectedSourceRows()) {
        host *machine = hostsBaseModel::hostAt(row);
        if (!machine && hosts) {
            if (const instance *node = instancesBaseModel::instanceAt(row))
                machine = hosts->getHost(QString::fromUtf8(node->getHostIP()));
        }
        if (machine && !machines.contains(machine))
            machines.append(machine);
    }
    return machines;
}

bool HostView::remoteAction(const QString &key)
{
    if (key == QLatin1String("hostProcessesLogs")) {
        const QList<host *> machines = selectedHosts();
        if (!machines.isEmpty() && NodeRemoteServices::openLogs)
            NodeRemoteServices::openLogs(machines.first());
        return true;
    }
    if (key == QLatin1String("hostQueryService")) {
        if (NodeRemoteServices::queueQuery)
            for (host *machine : selectedHosts())
                NodeRemoteServices::queueQuery(machine);
        return true;
    }
    const bool start = key == QLatin1String("hostStartService");
    const bool stop = key == QLatin1String("hostStopService");
    const bool restart = key == QLatin1String("hostRestartService");
    if (!start && !stop && !restart)
        return false;
    if (!m_session->hasRight(RClientLib::Rights::SendNodeSystemEvents))
        return true;
    // A start, stop or restart runs an event loop: hosts may go meanwhile.
    QList<QPointer<host>> machines;
    for (host *machine : selectedHosts())
        machines.append(machine);
    for (const QPointer<host> &machine : qAsConst(machines)) {
        if (!machine)
            continue;
        const int status = machine->getServiceStatus();
        if (start && status == host::Stopped)
            startService(machine);
        else if (stop && status == host::Running)
            stopService(machine);
        else if (restart && (status == host::Running || status == host::Stopped))
            restartService(machine);
    }
    return true;
}

namespace {
// The cause the call gave comes first; the status tells it otherwise.
QString serviceFailureReason(int status, const QString &detail)
{
    if (!detail.isEmpty())
        return detail;
    if (status == host::NotInstalled)
        return HostView::tr("Service not installed");
    if (status == host::AccessDenied)
        return HostView::tr("Insufficient rights on the remote host");
    return HostView::tr("Unknown reason");
}

// A kept result may still be a failure: the service did not reach the
// state asked for, or the call says why it went wrong.
bool serviceCallSucceeded(bool start, bool kept, int status, const QString &detail)
{
    return kept && detail.isEmpty() && status == (start ? host::Running : host::Stopped);
}
} // namespace

bool HostView::runServiceCall(host *machine, bool start, const QString &text, int &status,
                              QString &detail)
{
    status = start ? host::Running : host::Stopped;
    detail.clear();
    return NodeRemoteServices::controlService
           && NodeRemoteServices::controlService(machine, start, text, status, detail);
}

void HostView::serviceCall(host *machine, bool start, const QString &text, const QString &error)
{
    const QString ip = machine->getHostIP(), name = machine->getHostName();
    int status = 0;
    QString detail;
    const bool kept = runServiceCall(machine, start, text.arg(name, ip), status, detail);
    if (kept && NodeRemoteServices::updateServiceStatus)
        NodeRemoteServices::updateServiceStatus(ip, status);
    if (!serviceCallSucceeded(start, kept, status, detail) && status != host::Cancelled)
        m_prompts->critical(this, error.arg(name, ip, serviceFailureReason(status, detail)));
}

void HostView::startService(host *machine)
{
    serviceCall(machine, true, tr("Starting service on %1(%2)"),
                tr("Error starting service on %1(%2). %3"));
}

void HostView::stopService(host *machine)
{
    serviceCall(machine, false, tr("Stopping service on %1(%2)"),
                tr("Error stopping service on %1(%2). %3"));
}

void HostView::restartService(host *machine)
{
    QPointer<host> guarded(machine);
    const QString ip = machine->getHostIP(), name = machine->getHostName();
    int status = 0;
    QString detail;
    bool kept = runServiceCall(machine, false,
                               tr("Restarting service (Stop phase) on %1(%2)").arg(name, ip),
                               status, detail);
    bool succeeded = serviceCallSucceeded(false, kept, status, detail);
    // The start phase follows a stop that did what it was asked.
    if (succeeded && guarded) {
        kept = runServiceCall(machine, true,
                              tr("Restarting service (Start phase) on %1(%2)").arg(name, ip),
                              status, detail);
        succeeded = serviceCallSucceeded(true, kept, status, detail);
    }
    if (kept && guarded && NodeRemoteServices::updateServiceStatus)
        NodeRemoteServices::updateServiceStatus(ip, status);
    if (!succeeded && status != host::Cancelled)
        m_prompts->critical(this, tr("Error restarting service on %1(%2). %3")
                                      .arg(name, ip, serviceFailureReason(status, detail)));
}

void HostView::applyServiceStates()
{
    const QList<host *> machines = selectedHosts();
    if (machines.size() != 1 || !m_session->isOnline()
        || !m_session->hasRight(RClientLib::Rights::SendNodeSystemEvents))
        return;
    const int status = machines.first()->getServiceStatus();
    if (QAction *action = m_actions.value(QStringLiteral("hostStartService")))
        action->setEnabled(status == host::Stopped);
    for (const char *key : {"hostStopService", "hostRestartService"})
        if (QAction *action = m_actions.value(QLatin1String(key)))
            action->setEnabled(status == host::Running);
}
