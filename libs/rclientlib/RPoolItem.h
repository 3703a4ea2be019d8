#pragma once

#include "RRecord.h"

namespace RClientLib {

class RPool;

// A member of a pool: a render node instance, known by its instance name and
// its IP address. The pool that holds the item is not part of its text.
#define RCLIENTLIB_RPOOLITEM_FIELDS(F)                                                             \
    F(Text, HostName, hostName, {})                                                               \
    F(Text, HostIp, hostIp, {})

class RPoolItem
{
    RCLIENTLIB_RECORD(RPoolItem, RCLIENTLIB_RPOOLITEM_FIELDS)

public:
    RPoolItem() = default;
    RPoolItem(const QByteArray &hostName, const QByteArray &hostIp)
    {
        setHostName(hostName);
        setHostIp(hostIp);
    }

    // The pool that holds this item (a copy taken from a pool still names
    // that pool); none for an item outside any pool.
    RPool *getParent() const { return m_parent; }

    bool isNode(const QByteArray &hostName, const QByteArray &hostIp) const
    {
        return getHostName() == hostName && getHostIp() == hostIp;
    }

private:
    friend class RPool;
    RPool *m_parent = nullptr;
};

} // namespace RClientLib
