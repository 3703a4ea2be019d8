/*
 * Keeps an in-memory list of nodes that tests look up by id, name or host address. It also records
 * the node ids and host addresses it is told have changed. Each node is created by add and
 * released in the destructor. Hosts added as empty count as known while holding no nodes.
 */
#include "FakeInstances.h"

#include <rclientlib/RNode.h>

FakeInstances::~FakeInstances()
{
    // Each node came from new in add, so each is released once here.
    for (RClientLib::RNode *node : m_nodes)
        node->Release();
}

RClientLib::RNode *FakeInstances::add(int nodeId, const QString &name, const QString &ip)
{
    auto *node = new RClientLib::RNode;
    node->setNodeId(nodeId);
    node->setInstanceName(name.toUtf8());
    node->setHostIP(ip.toUtf8());
    m_nodes.append(node);
    return node;
}

RClientLib::RNode *FakeInstances::instanceById(int nodeId) const
{
    for (RClientLib::RNode *node : m_nodes)
        if (node->getNodeId() == nodeId)
            return node;
    return nullptr;
}

RClientLib::RNode *FakeInstances::instanceByName(const QString &name) const
{
    for (RClientLib::RNode *node : m_nodes)
        if (QString::fromUtf8(node->getInstanceName()) == name)
            return node;
    return nullptr;
}

bool FakeInstances::hostInstances(const QString &ip, QList<RClientLib::RNode *> &out) const
{
    // An empty host is reported found even though it adds nothing to out; out is appended to,
    // never cleared.
    bool found = m_emptyHosts.contains(ip);
    for (RClientLib::RNode *node : m_nodes) {
        if (QString::fromUtf8(node->getHostIP()) == ip) {
            out.append(node);
            found = true;
        }
    }
    return found;
}

int FakeInstances::nodeIdAt(const QModelIndex &sourceIndex) const
{
    const QVariant id = sourceIndex.data(InstanceRole);
    if (id.isValid())
        return id.toInt();
    QList<RClientLib::RNode *> members;
    if (hostInstances(sourceIndex.data(HostRole).toString(), members) && !members.isEmpty())
        return members.first()->getNodeId();
    return -1;
}

void FakeInstances::instanceChanged(RClientLib::RNode *instance)
{
    changedInstances.append(instance->getNodeId());
}
