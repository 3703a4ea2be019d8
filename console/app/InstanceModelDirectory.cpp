/*
 * Answers the directory calls from an instancesBaseModel and the hosts model it hands out, leaving
 * null entries out of every list it builds. Host look-ups report no host, and host notices do
 * nothing, when the model has no hosts model.
 */
#include "InstanceModelDirectory.h"

#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>

// The model is used through this raw pointer and is never deleted here.
InstanceModelDirectory::InstanceModelDirectory(instancesBaseModel *model)
    : m_model(model)
{
}

QList<RClientLib::RNode *> InstanceModelDirectory::instances() const
{
    QList<RClientLib::RNode *> list;
    for (instance *node : m_model->instances())
        if (node)
            list.append(node);
    return list;
}

RClientLib::RNode *InstanceModelDirectory::instanceById(int nodeId) const
{
    return m_model->getInstance(nodeId);
}

RClientLib::RNode *InstanceModelDirectory::instanceByName(const QString &name) const
{
    return m_model->getInstanceByName(name);
}

bool InstanceModelDirectory::hostInstances(const QString &ip,
                                           QList<RClientLib::RNode *> &out) const
{
    const host *entry = m_model->hostsModel() ? m_model->hostsModel()->getHost(ip) : nullptr;
    if (!entry)
        return false;
    for (instance *node : entry->instances())
        if (node)
            out.append(node);
    return true;
}

int InstanceModelDirectory::nodeIdAt(const QModelIndex &sourceIndex) const
{
    // Instance rows are tried first, then host rows, so an index that is neither gives -1.
    if (const instance *node = instancesBaseModel::instanceAt(sourceIndex))
        return node->getNodeId();
    if (const host *entry = hostsBaseModel::hostAt(sourceIndex)) {
        if (!entry->instances().isEmpty() && entry->instances().first())
            return entry->instances().first()->getNodeId();
    }
    return -1;
}

void InstanceModelDirectory::instanceChanged(RClientLib::RNode *node)
{
    // Usage figures alone do not re-evaluate the alarms: those follow the
    // full node records, so an accepted alarm is not dropped by a passing
    // datagram.
    if (auto *item = dynamic_cast<instance *>(node))
        m_model->instanceChanged(item);
}

void InstanceModelDirectory::hostChanged(const QString &ip)
{
    if (m_model->hostsModel())
        m_model->hostsModel()->hostChanged(ip);
}
