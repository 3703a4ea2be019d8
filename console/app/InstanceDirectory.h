#pragma once

#include <QList>
#include <QModelIndex>
#include <QString>

namespace RClientLib {
class RNode;
}

// What the console core needs of the render nodes models: the instances in
// row order, look-ups by id, name and host address, the node id behind a row
// of a nodes view, and the change notifications. The nodes subsystem hands
// the console one of these over its instances and hosts models; no look-up
// takes a reference.
class InstanceDirectory
{
public:
    virtual ~InstanceDirectory() = default;

    virtual QList<RClientLib::RNode *> instances() const = 0;
    virtual RClientLib::RNode *instanceById(int nodeId) const = 0;
    // The first instance, in row order, of that instance name.
    virtual RClientLib::RNode *instanceByName(const QString &name) const = 0;
    // The instances of the host filed under an IP address, in the host's
    // order; false when no host has that address.
    virtual bool hostInstances(const QString &ip, QList<RClientLib::RNode *> &out) const = 0;
    // The node id behind an index of the instances or hosts model: an
    // instance row gives its own, a host row its first instance's; -1 for a
    // host without instances or any other row.
    virtual int nodeIdAt(const QModelIndex &sourceIndex) const = 0;

    virtual void instanceChanged(RClientLib::RNode *instance) = 0;
    virtual void hostChanged(const QString &ip) = 0;
};
