#pragma once

#include "RPool.h"

#include <QByteArray>
#include <QList>
#include <QVector>

namespace RClientLib {

// An ordered set of pools, reached by pool name (names compare exactly). The
// set owns its pools; a pool stays at its address until it is removed, so
// callers may keep pointers to the pools and to their members while the set
// does not change.
//
// Text form: the number of pools, then each pool's fields inline, as a
// nested record list.
class RPools
{
public:
    RPools() = default;
    RPools(const RPools &other);
    RPools &operator=(const RPools &other);
    ~RPools();

    const QList<RPool *> &getInnerPoolsContainer() const { return m_pools; }
    int getPoolsCount() const { return m_pools.size(); }
    // Position of the very record `pool` in the set, or -1 for a record that
    // is not one of the set's.
    int indexOfPool(const RPool *pool) const;
    // The set's pool of that name, or none.
    RPool *getPool(const QByteArray &name) const;
    bool containsPool(const QByteArray &name) const { return getPool(name) != nullptr; }

    // Appends a copy; `pool` stays the caller's.
    void addPool(const RPool &pool);
    // Removes and frees the first pool of that name.
    void removePool(const QByteArray &name);
    // Renames `pool` in place when it is one of the set's.
    void renamePool(RPool *pool, const QByteArray &name);

    void addNode(const QByteArray &poolName, const QByteArray &hostName, const QByteArray &hostIp);
    void removeNode(const QByteArray &poolName, const QByteArray &hostName,
                    const QByteArray &hostIp);
    bool poolContainsNode(const QByteArray &poolName, const QByteArray &hostName,
                          const QByteArray &hostIp) const;
    // Names of the pools that hold the member, in set order.
    QList<QByteArray> getPoolsContainingNode(const QByteArray &hostName,
                                             const QByteArray &hostIp) const;

    // Copies of all pools, in order.
    QVector<RPool> getPools() const;
    void setPools(const QVector<RPool> &pools);
    // Removes and frees every pool.
    void clear();

    bool operator==(const RPools &other) const;
    bool operator!=(const RPools &other) const { return !(*this == other); }

    QByteArray Marshall() const;
    // False, with the set unchanged, for lines that are not such a set.
    bool Unmarshall(const QList<QByteArray> &lines);
    bool Unmarshall(const QByteArray &text);

private:
    bool read(RFieldReader &reader);

    QList<RPool *> m_pools;
};

} // namespace RClientLib
