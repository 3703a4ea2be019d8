/*
 * Implements pool copying, membership edits and the text form. Throughout, each member's parent
 * pointer is kept aimed at the pool that holds it. Copy, assignment, addNode, the non-const
 * container accessor and a successful Unmarshall all end in adoptNodes.
 */
#include "RPool.h"

namespace RClientLib {

RCLIENTLIB_FIELDS_IMPL(RPool, RCLIENTLIB_RPOOL_FIELDS)

RPool::RPool(const RPool &other) : m_fields(other.m_fields)
{
    // The copied members still name the source pool until they are claimed here.
    adoptNodes();
}

RPool &RPool::operator=(const RPool &other)
{
    if (this != &other) {
        m_fields = other.m_fields;
        adoptNodes();
    }
    return *this;
}

// Writing through the non-const vector detaches it from any copy it shares
// its data with, so the other pool's members keep their own parent.
void RPool::adoptNodes()
{
    for (RPoolItem &item : m_fields.nodes)
        item.m_parent = this;
}

QVector<RPoolItem> &RPool::getInnerNodesContainer()
{
    // Claims members before handing out the reference, so items stored through setNodes already
    // name this pool when the caller sees them.
    adoptNodes();
    return m_fields.nodes;
}

int RPool::indexOfNode(const QByteArray &hostName, const QByteArray &hostIp) const
{
    for (int i = 0; i < m_fields.nodes.size(); ++i)
        if (m_fields.nodes.at(i).isNode(hostName, hostIp))
            return i;
    return -1;
}

void RPool::addNode(const QByteArray &hostName, const QByteArray &hostIp)
{
    // Membership is keyed by the pair (name, address). The same name with another address counts
    // as a different member.
    if (containsNode(hostName, hostIp))
        return;
    m_fields.nodes.append(RPoolItem(hostName, hostIp));
    // The new item was built with no parent, so it has to be claimed here.
    adoptNodes();
}

void RPool::removeNode(const QByteArray &hostName, const QByteArray &hostIp)
{
    const int index = indexOfNode(hostName, hostIp);
    // Removes only the first match. Lists set through setNodes or Unmarshall are not checked for
    // duplicates.
    if (index >= 0)
        m_fields.nodes.remove(index);
}

QByteArray RPool::Marshall() const
{
    RFieldWriter writer;
    writeFields(writer);
    return writer.take();
}

bool RPool::Unmarshall(const QList<QByteArray> &lines)
{
    RFieldReader reader(lines);
    if (!readFields(reader, true))
        return false;
    // Freshly read items have no parent, so they are claimed only after the whole read succeeds.
    adoptNodes();
    return true;
}

bool RPool::Unmarshall(const QByteArray &text)
{
    RFieldReader reader(text);
    if (!readFields(reader, true))
        return false;
    adoptNodes();
    return true;
}

} // namespace RClientLib
