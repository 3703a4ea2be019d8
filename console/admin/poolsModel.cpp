/*
 * A two-level item model over a set of pools: top-level rows are pools, and each pool's first
 * column holds its members as child rows. Pool indexes carry a null internal pointer, while member
 * indexes carry their pool's pointer, which parent and poolAt look up again in the set.
 * Replacement data is gathered in receivedPools and swapped in by commitReceived with a model
 * reset. A download runs beginDownload, then addReceivedRecord for each record, then
 * finishDownload; beginResync guards against a second resync until finishDownload or
 * connectionLost clears the flag.
 */
#include "poolsModel.h"

using RClientLib::RPool;
using RClientLib::RPoolItem;

poolsModel::poolsModel(QObject *parent) : QAbstractItemModel(parent) {}

// clear() announces the removal of the rows before the staged pools are dropped.
poolsModel::~poolsModel()
{
    clear();
    receivedPools.clear();
}

void poolsModel::setIcons(const QIcon &pool, const QIcon &host)
{
    // Every row looks different, and may take another height: a view
    // that laid its rows out before would keep their old heights until a
    // change of each row, which then grows or shrinks alone.
    emit layoutAboutToBeChanged();
    poolIcon = pool;
    hostIcon = host;
    emit layoutChanged();
}

QModelIndex poolsModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    // A top-level index has no pointer; the pool is found by row when it is read.
    if (!parent.isValid())
        return createIndex(row, column, nullptr);
    // Only a pool row's first column has the members below it.
    RPool *pool = isMemberRow(parent) || parent.column() != 0 ? nullptr : poolAt(parent);
    if (!pool || row >= pool->getNodesCount())
        return QModelIndex();
    // The member index stores its pool's pointer, so parent() can find the pool's row again.
    return createIndex(row, column, pool);
}

// A pool that was removed is no longer found in the set, so its old member indexes get no parent.
QModelIndex poolsModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || !child.internalPointer())
        return QModelIndex();
    auto *pool = static_cast<RPool *>(child.internalPointer());
    const int row = pools.indexOfPool(pool);
    return row < 0 ? QModelIndex() : createIndex(row, 0, nullptr);
}

int poolsModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return pools.getPoolsCount();
    if (isMemberRow(parent) || parent.column() != 0)
        return 0;
    const RPool *pool = poolAt(parent);
    return pool ? pool->getNodesCount() : 0;
}

int poolsModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

// A pool with no members reports no children, so views show no expander for it.
bool poolsModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

bool poolsModel::isMemberRow(const QModelIndex &index) const
{
    return index.isValid() && index.internalPointer() != nullptr;
}

// The pointer from an index is trusted only if the set still holds that pool; otherwise, and for
// an index of another model, the result is null.
RPool *poolsModel::poolAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    if (index.internalPointer()) {
        auto *pool = static_cast<RPool *>(index.internalPointer());
        return pools.indexOfPool(pool) >= 0 ? pool : nullptr;
    }
    // A pool row is looked up by row position; a row beyond the list gives null.
    const auto &list = pools.getInnerPoolsContainer();
    return index.row() < list.size() ? list.at(index.row()) : nullptr;
}

const RPoolItem *poolsModel::memberAt(const QModelIndex &index) const
{
    if (!isMemberRow(index))
        return nullptr;
    const RPool *pool = poolAt(index);
    if (!pool || index.row() >= pool->getNodesCount())
        return nullptr;
    return &pool->getInnerNodesContainer().at(index.row());
}

// With the flag set, priority 5 reads "5(A)"; without it, "5".
static QString priorityText(int priority, bool automatic)
{
    return automatic ? QStringLiteral("%1(A)").arg(priority) : QString::number(priority);
}

// Display text of a member row's cell beyond the id column.
static QVariant memberText(const RPoolItem &member, int column)
{
    switch (column) {
    case poolsModel::NameColumn:
        return QString::fromUtf8(member.getHostName());
    case poolsModel::AddressColumn:
        return QString::fromUtf8(member.getHostIp());
    default:
        return QVariant();
    }
}

// Display value of a pool row's cell beyond the id column.
static QVariant poolValue(const RPool &pool, int column)
{
    switch (column) {
    case poolsModel::NameColumn:
        return QString::fromUtf8(pool.getName());
    case poolsModel::CountColumn:
        return pool.getNodesCount();
    case poolsModel::NodesPriorityColumn:
        return priorityText(pool.getNodesPriority(), pool.getHasNodesPriority());
    case poolsModel::JobsPriorityColumn:
        return priorityText(pool.getJobsPriority(), pool.getHasJobsPriority());
    default:
        return QVariant();
    }
}

QVariant poolsModel::data(const QModelIndex &index, int role) const
{
    // Checks the column, then the pool, then the member, so stale indexes return an empty value.
    if (!index.isValid() || index.column() >= ColumnCount)
        return QVariant();
    const RPool *pool = poolAt(index);
    if (!pool)
        return QVariant();
    const bool memberRow = isMemberRow(index);
    const RPoolItem *member = memberRow ? memberAt(index) : nullptr;
    if (memberRow && !member)
        return QVariant();
    const int column = index.column();
    if (role == Qt::DecorationRole)
        return column == IdColumn ? QVariant(memberRow ? hostIcon : poolIcon) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    // The id column always shows 0 for both pools and members.
    if (column == IdColumn)
        return 0;
    return memberRow ? memberText(*member, column) : poolValue(*pool, column);
}

QVariant poolsModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QVariant();
    static const char *const titles[ColumnCount] = {
        QT_TR_NOOP("ID"), QT_TR_NOOP("Name"), QT_TR_NOOP("IP Address"), QT_TR_NOOP("Count"),
        QT_TR_NOOP("Nodes priority"), QT_TR_NOOP("Jobs priority")};
    return tr(titles[section]);
}

// An empty set returns early, since beginRemoveRows with a last row of -1 would be invalid.
void poolsModel::clear()
{
    const int count = pools.getPoolsCount();
    if (count == 0)
        return;
    beginRemoveRows(QModelIndex(), 0, count - 1);
    pools.clear();
    endRemoveRows();
}

void poolsModel::addPool(const RPool &pool)
{
    // New pools are appended, so the row to announce is the current count.
    const int row = pools.getPoolsCount();
    beginInsertRows(QModelIndex(), row, row);
    pools.addPool(pool);
    endInsertRows();
}

// Refreshes every column of the pool's row, but not its member rows.
void poolsModel::refreshPool(const RPool *pool)
{
    const int row = pools.indexOfPool(pool);
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void poolsModel::removePool(const RPool *pool)
{
    const int row = pools.indexOfPool(pool);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    // The set removes the first pool of a name; give this one a name no
    // other pool has, so a twin of the same name stays (and stays put).
    QByteArray unique = pool->getName() + "\x01";
    // If "a\x01" is taken, the loop tries "a\x01\x01", and so on, until a name no pool uses.
    while (pools.containsPool(unique))
        unique += '\x01';
    pools.renamePool(const_cast<RPool *>(pool), unique);
    pools.removePool(unique);
    endRemoveRows();
}

void poolsModel::renamePool(RPool *pool, const QString &name)
{
    if (pools.indexOfPool(pool) < 0)
        return;
    pools.renamePool(pool, name.toUtf8());
    refreshPool(pool);
}

void poolsModel::duplicatePool(const RPool *pool, const QString &name)
{
    // Nothing happens when the source pool is not in the set or the new name is already taken.
    if (!pool || !pools.containsPool(pool->getName()) || pools.containsPool(name.toUtf8()))
        return;
    RPool copy(*pool);
    copy.setName(name.toUtf8());
    addPool(copy);
}

void poolsModel::addNode(const QString &poolName, const QString &name, const QString &address)
{
    const QByteArray pool = poolName.toUtf8();
    RPool *record = pools.getPool(pool);
    const QByteArray node = name.toUtf8();
    const QByteArray ip = address.toUtf8();
    // The set does not add a member twice, so neither is a row announced.
    if (!record || record->containsNode(node, ip))
        return;
    // The new member is appended, so its row is the pool's current member count.
    const int row = record->getNodesCount();
    const int poolRow = pools.indexOfPool(record);
    beginInsertRows(index(poolRow, 0), row, row);
    pools.addNode(pool, node, ip);
    endInsertRows();
    // The pool's row counts its members.
    emit dataChanged(index(poolRow, CountColumn), index(poolRow, CountColumn));
}

void poolsModel::removeNode(const QString &poolName, const QString &name, const QString &address)
{
    const QByteArray pool = poolName.toUtf8();
    RPool *record = pools.getPool(pool);
    if (!record)
        return;
    const QByteArray node = name.toUtf8();
    const QByteArray ip = address.toUtf8();
    const int row = record->indexOfNode(node, ip);
    if (row < 0)
        return;
    const int poolRow = pools.indexOfPool(record);
    beginRemoveRows(index(poolRow, 0), row, row);
    pools.removeNode(pool, node, ip);
    endRemoveRows();
    emit dataChanged(index(poolRow, CountColumn), index(poolRow, CountColumn));
}

bool poolsModel::containsNode(const QString &pool, const QString &name,
                              const QString &address) const
{
    return pools.poolContainsNode(pool.toUtf8(), name.toUtf8(), address.toUtf8());
}

bool poolsModel::anyPoolContainsNode(const QStringList &names, const QString &name,
                                     const QString &address) const
{
    const QByteArray node = name.toUtf8();
    const QByteArray ip = address.toUtf8();
    for (const QString &pool : names)
        if (pools.poolContainsNode(pool.toUtf8(), node, ip))
            return true;
    return false;
}

// Any pointers already in the list are deleted first; the caller owns the fresh copies put in
// their place.
void poolsModel::getPools(QList<RPool *> &list) const
{
    qDeleteAll(list);
    list.clear();
    for (const RPool &pool : pools.getPools())
        list.append(new RPool(pool));
}

QSet<QString> poolsModel::getPoolNodeNames(const QString &poolName) const
{
    QSet<QString> names;
    if (const RPool *pool = pools.getPool(poolName.toUtf8()))
        for (const RPoolItem &item : pool->getInnerNodesContainer())
            names.insert(QString::fromUtf8(item.getHostName()));
    return names;
}

QSet<QString> poolsModel::hostPools(const QString &name, const QString &address) const
{
    QSet<QString> names;
    for (const QByteArray &pool : pools.getPoolsContainingNode(name.toUtf8(), address.toUtf8()))
        names.insert(QString::fromUtf8(pool));
    return names;
}

// The target's own staged pools are discarded; its old rows are announced as removed before the
// reset brings in the copies.
void poolsModel::copyTo(poolsModel *target) const
{
    if (!target || target == this)
        return;
    target->clear();
    target->receivedPools.clear();
    for (const RPool *pool : pools.getInnerPoolsContainer())
        target->receivedPools.addPool(*pool);
    target->commitReceived();
}

void poolsModel::clearReceived()
{
    receivedPools.clear();
}

void poolsModel::addReceivedPool(const RPool &pool)
{
    receivedPools.addPool(pool);
}

// The staging area is emptied after the copy, so a second commit without new pools would empty the
// model.
void poolsModel::commitReceived()
{
    beginResetModel();
    pools = receivedPools;
    receivedPools.clear();
    endResetModel();
}

void poolsModel::beginDownload()
{
    clearReceived();
}

// A record that fails to unmarshal is not staged, and false tells the caller.
bool poolsModel::addReceivedRecord(const QList<QByteArray> &fields)
{
    RPool pool;
    if (!pool.Unmarshall(fields))
        return false;
    addReceivedPool(pool);
    return true;
}

// Clearing first announces the removal of the old rows, then the reset brings in the staged pools
// and ends any resync.
void poolsModel::finishDownload()
{
    clear();
    commitReceived();
    resyncing = false;
}

// Returns true only for the first caller; later calls fail until finishDownload or connectionLost
// clears the flag.
bool poolsModel::beginResync()
{
    if (resyncing)
        return false;
    resyncing = true;
    return true;
}

// Drops the shown pools and any half-received download, so the next download starts from nothing.
void poolsModel::connectionLost()
{
    clear();
    clearReceived();
    resyncing = false;
}
