#pragma once

#include "RPoolItem.h"
#include "RRecord.h"
#include "RTimeRule.h"

#include <QVector>

namespace RClientLib {

// A named group of render node instances with its two priorities (each
// switched on by its flag), the filters by which the dispatcher adds nodes
// automatically (an address netmask and a host-name prefix), its members in
// order and its time rules in order.
#define RCLIENTLIB_RPOOL_FIELDS(F)                                                                 \
    F(Int, Id, id, 0)                                                                             \
    F(Text, Name, name, {})                                                                       \
    F(Int, NodesPriority, nodesPriority, 1)                                                       \
    F(Int, JobsPriority, jobsPriority, 1)                                                         \
    F(Bool, HasNodesPriority, hasNodesPriority, false)                                            \
    F(Bool, HasJobsPriority, hasJobsPriority, false)                                              \
    F(Text, AutoPoolIpFilter, autoPoolIpFilter, {})                                               \
    F(Text, AutoPoolHostnameFilter, autoPoolHostnameFilter, {})                                   \
    F(Records<RPoolItem>, Nodes, nodes, {})                                                       \
    F(Records<RTimeRule>, TimeRules, timeRules, {})

class RPool
{
    RCLIENTLIB_FIELDS(RPool, RCLIENTLIB_RPOOL_FIELDS)
    RCLIENTLIB_TEXT_FORM()

public:
    RPool() = default;
    // Copies every field; the copy's members name the copy as their pool.
    RPool(const RPool &other);
    RPool &operator=(const RPool &other);

    int getNodesCount() const { return m_fields.nodes.size(); }
    // The pool's own members, in order; each names this pool as its parent
    // (members handed in through setNodes are claimed here, on copy and on
    // Unmarshall). Pointers into it stay valid until the members change.
    QVector<RPoolItem> &getInnerNodesContainer();
    const QVector<RPoolItem> &getInnerNodesContainer() const { return m_fields.nodes; }

    // Position of the member (instance name, address), or -1.
    int indexOfNode(const QByteArray &hostName, const QByteArray &hostIp) const;
    bool containsNode(const QByteArray &hostName, const QByteArray &hostIp) const
    {
        return indexOfNode(hostName, hostIp) >= 0;
    }
    // Appends the member; a member the pool already holds is not added twice.
    void addNode(const QByteArray &hostName, const QByteArray &hostIp);
    // Removes the member when the pool holds it.
    void removeNode(const QByteArray &hostName, const QByteArray &hostIp);

    void addTimeRule(const RTimeRule &rule) { m_fields.timeRules.append(rule); }

private:
    void adoptNodes();
};

} // namespace RClientLib
