#pragma once

#include "InstanceDirectory.h"

#include <QStringList>

// Instances grouped by host address, in the order they were added, with a
// record of the change notifications. Rows of a nodes view model carry
// either an instance's node id (role InstanceRole) or a host address
// (role HostRole).
class FakeInstances : public InstanceDirectory
{
public:
    enum { InstanceRole = Qt::UserRole + 1, HostRole };

    ~FakeInstances() override;
    RClientLib::RNode *add(int nodeId, const QString &name, const QString &ip);
    void addEmptyHost(const QString &ip) { m_emptyHosts.append(ip); }

    QList<RClientLib::RNode *> instances() const override { return m_nodes; }
    RClientLib::RNode *instanceById(int nodeId) const override;
    RClientLib::RNode *instanceByName(const QString &name) const override;
    bool hostInstances(const QString &ip, QList<RClientLib::RNode *> &out) const override;
    int nodeIdAt(const QModelIndex &sourceIndex) const override;
    void instanceChanged(RClientLib::RNode *instance) override;
    void hostChanged(const QString &ip) override { changedHosts.append(ip); }

    QList<int> changedInstances;
    QStringList changedHosts;

private:
    QList<RClientLib::RNode *> m_nodes;
    QStringList m_emptyHosts;
};
