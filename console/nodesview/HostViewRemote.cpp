// The nodes view's actions that reach the machines themselves: the remote
// log browser and the farmhand service's start, stop, restart and query.
#include "HostView.h"
#include "NodeServiceCalls.h"

#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/NodesLog.h>

#include <rclientlib/RFarmConstants.h>

#include <QAction>
#include <QItemSelectionModel>

QList<host *> HostView::selectedHosts() const
{
    QList<host *> machines;
    hostsBaseModel *hosts = m_model ? m_model->hostsModel() : nullptr;
    // Host rows give their host directly, and instance rows are mapped to their host by IP
    // address. Each host is kept once, so several instances of one machine yield a single entry.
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

void HostView::openLogs()
{
    const QList<host *> machines = selectedHosts();
    if (machines.isEmpty())
        return;
    if (!m_links.openLogs) {
        qCWarning(lcNodes, "nodes view: no remote log browser to open");
        return;
    }
    // Only the first selected host's logs are opened.
    m_links.openLogs(machines.first());
}

void HostView::queryServices()
{
    if (!m_links.queueQuery) {
        qCWarning(lcNodes, "nodes view: no service queries to queue");
        return;
    }
    for (host *machine : selectedHosts())
        m_links.queueQuery(machine);
}

void HostView::serviceAction(NodeServiceCalls::Action action)
{
    // Without SendNodeSystemEvents the request is dropped. The call queue is made on first use and
    // is owned by the view.
    if (!m_session->hasRight(RClientLib::Rights::SendNodeSystemEvents))
        return;
    if (!m_serviceCalls)
        m_serviceCalls = new NodeServiceCalls(this);
    m_serviceCalls->enqueue(selectedHosts(), action);
}

void HostView::applyServiceStates()
{
    const QList<host *> machines = selectedHosts();
    // Unless exactly one host is selected, the session is online and it holds
    // SendNodeSystemEvents, the service entries keep what the rule pass set.
    if (machines.size() != 1 || !m_session->isOnline()
        || !m_session->hasRight(RClientLib::Rights::SendNodeSystemEvents))
        return;
    const int status = machines.first()->getServiceStatus();
    // Start needs a stopped service, while stop and restart need a running one.
    if (QAction *action = m_actions.value(QStringLiteral("hostStartService")))
        action->setEnabled(status == host::Stopped);
    for (const char *key : {"hostStopService", "hostRestartService"})
        if (QAction *action = m_actions.value(QLatin1String(key)))
            action->setEnabled(status == host::Running);
}
