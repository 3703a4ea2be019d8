/*
 * Implements a set that owns heap-allocated pools and looks them up by name. Copying, assignment
 * and unmarshalling all go through setPools, which first frees every held pool and then adds a
 * fresh copy of each given one. Because each pool is copied with RPool's copy constructor, its
 * members name the new pool. Lookups scan in order and return the first match.
 */
#include "RPools.h"

#include "RFieldKinds.h"

namespace RClientLib {

RPools::RPools(const RPools &other)
{
    // getPools makes value copies and setPools allocates new ones from them, so the two sets never
    // share a pool.
    setPools(other.getPools());
}

RPools &RPools::operator=(const RPools &other)
{
    if (this != &other)
        setPools(other.getPools());
    return *this;
}

RPools::~RPools()
{
    // Ownership is the set's, so destruction frees every pool. Pointers taken from getPool dangle
    // afterwards.
    clear();
}

int RPools::indexOfPool(const RPool *pool) const
{
    // Compares addresses, not names. A pool copied out with getPools is never found here.
    for (int i = 0; i < m_pools.size(); ++i)
        if (m_pools.at(i) == pool)
            return i;
    return -1;
}

RPool *RPools::getPool(const QByteArray &name) const
{
    // addPool does not reject repeated names, so with duplicates only the first pool of that name
    // can be reached by name.
    for (RPool *pool : m_pools)
        if (pool->getName() == name)
            return pool;
    return nullptr;
}

void RPools::addPool(const RPool &pool)
{
    // The RPool copy constructor makes the copy's members name the copy, not the caller's pool.
    m_pools.append(new RPool(pool));
}

void RPools::removePool(const QByteArray &name)
{
    RPool *pool = getPool(name);
    if (!pool)
        return;
    // Takes the entry out of the list before freeing it, so the list never holds a freed pointer.
    m_pools.removeAt(indexOfPool(pool));
    delete pool;
}

void RPools::renamePool(RPool *pool, const QByteArray &name)
{
    // Does not check the new name against the other pools. Two pools may end up sharing a name,
    // and then only the first is reachable by name.
    if (indexOfPool(pool) >= 0)
        pool->setName(name);
}

void RPools::addNode(const QByteArray &poolName, const QByteArray &hostName,
                     const QByteArray &hostIp)
{
    if (RPool *pool = getPool(poolName))
        pool->addNode(hostName, hostIp);
}

void RPools::removeNode(const QByteArray &poolName, const QByteArray &hostName,
                        const QByteArray &hostIp)
{
    if (RPool *pool = getPool(poolName))
        pool->removeNode(hostName, hostIp);
}

bool RPools::poolContainsNode(const QByteArray &poolName, const QByteArray &hostName,
                              const QByteArray &hostIp) const
{
    const RPool *pool = getPool(poolName);
    return pool && pool->containsNode(hostName, hostIp);
}

QList<QByteArray> RPools::getPoolsContainingNode(const QByteArray &hostName,
                                                 const QByteArray &hostIp) const
{
    QList<QByteArray> names;
    for (const RPool *pool : m_pools)
        if (pool->containsNode(hostName, hostIp))
            names.append(pool->getName());
    return names;
}

QVector<RPool> RPools::getPools() const
{
    QVector<RPool> pools;
    pools.reserve(m_pools.size());
    for (const RPool *pool : m_pools)
        pools.append(*pool);
    return pools;
}

void RPools::setPools(const QVector<RPool> &pools)
{
    // Every pointer previously returned by getPool becomes invalid here.
    clear();
    for (const RPool &pool : pools)
        addPool(pool);
}

void RPools::clear()
{
    qDeleteAll(m_pools);
    m_pools.clear();
}

bool RPools::operator==(const RPools &other) const
{
    // Compares pools position by position, so the same pools in another order make the sets
    // unequal.
    if (m_pools.size() != other.m_pools.size())
        return false;
    for (int i = 0; i < m_pools.size(); ++i)
        if (*m_pools.at(i) != *other.m_pools.at(i))
            return false;
    return true;
}

QByteArray RPools::Marshall() const
{
    // The same lines as Records<RPool> writes, straight from the held pools:
    // copying a pool detaches its node list.
    RFieldWriter writer;
    // Example: two pools give a count line "2", then the first pool's field lines, then the
    // second's, with no separator between pools.
    writer.writeInt(m_pools.size());
    for (const RPool *pool : m_pools)
        pool->writeFields(writer);
    return writer.take();
}

bool RPools::read(RFieldReader &reader)
{
    QVector<RPool> pools;
    // Trailing lines after the last pool make the read fail, and on failure setPools is never
    // reached. So a bad text leaves the held pools and any pointers to them untouched.
    if (!RField::Records<RPool>::read(reader, pools) || !reader.atEnd())
        return false;
    setPools(pools);
    return true;
}

bool RPools::Unmarshall(const QList<QByteArray> &lines)
{
    RFieldReader reader(lines);
    return read(reader);
}

bool RPools::Unmarshall(const QByteArray &text)
{
    RFieldReader reader(text);
    return read(reader);
}

} // namespace RClientLib
