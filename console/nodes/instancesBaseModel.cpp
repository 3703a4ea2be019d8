/*
 * Holds the console's instances as a flat item model and keeps the id map, the four status sets
 * and the hosts model in step with its rows. Outside a hosts download, dispatcher records change
 * rows directly. During one, from beginHostsTransfer to commitPendingInstances, new and updated
 * records go to the pending list, which the commit swaps in with a single reset. Each row and
 * pending entry holds one reference that the model gives back with Release when it drops the
 * instance, and ids that no longer appear are forgotten in instanceAlarms.
 */
#include "instancesBaseModel.h"

#include "host.h"
#include "hostsBaseModel.h"
#include "instance.h"
#include "nodeColumns.h"

#include <QSize>

using namespace nodeColumns;

// The alarms object and the hosts model are QObject children of this model and are deleted with
// it.
instancesBaseModel::instancesBaseModel(QObject *parent)
    : QAbstractItemModel(parent), m_alarms(new instanceAlarms(this))
{
    m_hosts = new hostsBaseModel(this);
}

instancesBaseModel::~instancesBaseModel()
{
    // Rows go first, then pending entries; both give back their references.
    clear();
    dropPending();
}

// ---- item model --------------------------------------------------------------

QModelIndex instancesBaseModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only top-level rows exist; a parent, or a row or column outside the current range, gives an
    // invalid index.
    if (parent.isValid() || row < 0 || row >= rows.size() || column < 0 || column >= Count)
        return QModelIndex();
    // The instance is stored as a QObject pointer so instanceAt can recover it with qobject_cast.
    return createIndex(row, column, static_cast<QObject *>(rows.at(row)));
}

QModelIndex instancesBaseModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int instancesBaseModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows.size();
}

int instancesBaseModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Count;
}

Qt::ItemFlags instancesBaseModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags flags = QAbstractItemModel::flags(index);
    return index.isValid() ? flags | Qt::ItemNeverHasChildren : flags;
}

instance *instancesBaseModel::instanceAt(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    // qobject_cast yields null when the stored QObject is not an instance.
    return qobject_cast<instance *>(static_cast<QObject *>(index.internalPointer()));
}

QVariant instancesBaseModel::instanceData(const instance *node, int column, int role) const
{
    if (!node || column < 0 || column >= Count)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Display and edit share one text; the floating preference is passed through to the
        // instance's formatting.
        return node->displayData(column, m_showFloating);
    case Qt::DecorationRole:
        return node->decorationData(column);
    case Qt::ToolTipRole:
        // Notes show as a tooltip only on the name column and only while popups are enabled.
        if (column == InstanceName && m_showPopups)
            return QString::fromUtf8(node->getNotes());
        return QVariant();
    case Qt::SizeHintRole:
        return QSize(16, 20);
    default:
        return QVariant();
    }
}

QVariant instancesBaseModel::data(const QModelIndex &index, int role) const
{
    // Rejects an index whose row is past the current row count, such as one kept from before a
    // removal.
    if (!index.isValid() || index.row() >= rows.size())
        return QVariant();
    return instanceData(rows.at(index.row()), index.column(), role);
}

QVariant instancesBaseModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0 || section >= Count)
        return QVariant();
    return tr(nodeColumns::title(section));
}

// ---- transfer list -------------------------------------------------------------

void instancesBaseModel::addPendingInstance(instance *node)
{
    // A null node, from a record that did not read, is skipped; otherwise the list takes over the
    // caller's reference.
    if (node)
        pending.append(node);
}

instance *instancesBaseModel::getPendingInstance(int nodeId) const
{
    // Linear search; when an id is listed twice, its first entry is found.
    for (instance *node : pending)
        if (node->getNodeId() == nodeId)
            return node;
    return nullptr;
}

void instancesBaseModel::removePendingInstance(int nodeId)
{
    for (int i = 0; i < pending.size(); ++i) {
        instance *node = pending.at(i);
        if (node->getNodeId() != nodeId)
            continue;
        // Only the first entry with the id goes. Its alarms are forgotten only when no committed
        // row has the id, since such a row keeps that node's alarm state.
        pending.removeAt(i);
        // It may have raised alarms when it was read.
        if (!ids.contains(nodeId))
            m_alarms->forget(nodeId);
        node->Release();
        return;
    }
}

void instancesBaseModel::dropPending()
{
    QList<instance *> gone;
    // Swapping first leaves pending empty before any Release runs.
    gone.swap(pending);
    for (instance *node : gone)
        node->Release();
}

void instancesBaseModel::commitPendingInstances()
{
    // The download ends here, so later records go to rows directly again.
    m_transferRunning = false;
    QList<instance *> incoming;
    incoming.swap(pending);

    // The new content in one go: both models are reset once instead of
    // announcing every old and every new row.
    QVector<instance *> old;
    // The old rows are set aside until after the reset, when their ids are compared with the new
    // ones.
    old.swap(rows);
    QHash<int, instance *> kept;
    QVector<instance *> fresh;
    fresh.reserve(incoming.size());
    for (instance *node : incoming) {
        // kept maps each id to its first incoming instance; e.g. ids 5, 7, 5 give two rows, 5 and
        // 7, with the second record of 5 read into the first instance.
        instance *twin = kept.value(node->getNodeId(), nullptr);
        if (twin) {
            // A node listed twice: its later record wins, in one row.
            twin->Unmarshall(node->Marshall());
            // The duplicate's reference is given back once its record has been copied.
            node->Release();
            continue;
        }
        kept.insert(node->getNodeId(), node);
        fresh.append(node);
    }

    // Rows, ids, status sets and every stored m_row are rebuilt inside one reset, so views see
    // only the finished state.
    beginResetModel();
    rows = fresh;
    ids = kept;
    offlineSet.clear();
    idleSet.clear();
    otherSet.clear();
    pausedSet.clear();
    for (int i = 0; i < rows.size(); ++i) {
        // m_row must equal the position in rows, because index lookups, removeRow and the change
        // notices read it.
        rows.at(i)->m_row = i;
        countStatus(rows.at(i));
    }
    // The hosts model is handed the same new rows within the same reset.
    m_hosts->rebuild(rows);
    endResetModel();

    // Each old instance is detached and released; ids absent from the new rows lose their alarms,
    // ids still present keep them.
    for (instance *node : old) {
        node->m_row = -1;
        if (!ids.contains(node->getNodeId()))
            m_alarms->forget(node->getNodeId());
        node->Release();
    }
}

// ---- look-ups ------------------------------------------------------------------

instance *instancesBaseModel::getInstanceByName(const QString &name) const
{
    // Linear scan by the UTF-8 decoded name; the first matching row wins.
    for (instance *node : rows)
        if (QString::fromUtf8(node->getInstanceName()) == name)
            return node;
    return nullptr;
}

QModelIndex instancesBaseModel::indexOfInstance(int nodeId) const
{
    // Uses the id map and the row stored in the instance, so no scan is needed.
    const instance *node = getInstance(nodeId);
    return node ? index(node->m_row, 0) : QModelIndex();
}

// ---- rows ----------------------------------------------------------------------

void instancesBaseModel::applyRecordTo(instance *node, const std::function<bool()> &read)
{
    // Status and address are taken before reading so a change can be detected afterwards.
    const int oldStatus = node->getStatus();
    const QByteArray oldIp = node->getHostIP();
    if (!read())
        return;
    if (node->m_row < 0)
        return; // still on the transfer list
    // The id moves sets only on a change; e.g. Idle to Paused moves it from idleSet to pausedSet.
    if (node->getStatus() != oldStatus) {
        uncountStatus(node, oldStatus);
        countStatus(node);
    }
    if (node->getHostIP() != oldIp) {
        // Moved to another machine: refile it under its new host.
        m_hosts->removeInstance(node);
        m_hosts->addInstance(node);
    }
    // Both models are told the row changed.
    instanceChanged(node);
}

void instancesBaseModel::addInstance(instance *node)
{
    if (!node)
        return;
    instance *held = ids.value(node->getNodeId(), nullptr);
    // Adding the very instance already held is a no-op and keeps its reference.
    if (held == node)
        return;
    if (held) {
        // A node the model holds already: take the record as an update.
        applyRecordTo(held, [&] { return held->Unmarshall(node->Marshall()); });
        node->Release();
        return;
    }
    // Counters and hosts are updated before the row is announced; the new row goes at the end with
    // m_row set to its position.
    countStatus(node);
    m_hosts->addInstance(node);
    const int row = rows.size();
    beginInsertRows(QModelIndex(), row, row);
    node->m_row = row;
    rows.append(node);
    ids.insert(node->getNodeId(), node);
    endInsertRows();
}

void instancesBaseModel::removeRow(instance *node, bool forgetAlarms)
{
    // Counters and hosts use the node's current status and are updated before the row check.
    uncountStatus(node, node->getStatus());
    m_hosts->removeInstance(node);
    const int row = node->m_row;
    // The stored row must still hold this very instance; otherwise the row is left in place.
    if (row < 0 || row >= rows.size() || rows.at(row) != node)
        return;
    const int id = node->getNodeId();
    beginRemoveRows(QModelIndex(), row, row);
    rows.remove(row);
    // Later rows shift up, so their m_row is renumbered; e.g. removing row 2 of 5 makes old rows 3
    // and 4 into rows 2 and 3.
    for (int i = row; i < rows.size(); ++i)
        rows.at(i)->m_row = i;
    ids.remove(id);
    node->m_row = -1;
    endRemoveRows();
    if (forgetAlarms)
        m_alarms->forget(id);
    // The row's reference is given back last, after every use of node.
    node->Release();
}

void instancesBaseModel::removeInstance(instance *node)
{
    // Only the instance mapped to its id is removed; another object with the same id is ignored.
    if (node && ids.value(node->getNodeId(), nullptr) == node)
        removeRow(node, true);
}

void instancesBaseModel::removeInstanceById(int nodeId)
{
    if (instance *node = getInstance(nodeId))
        removeRow(node, true);
}

// ---- status counters -----------------------------------------------------------

static QSet<int> &setOf(int status, QSet<int> &offline, QSet<int> &idle, QSet<int> &other,
                        QSet<int> &paused)
{
    // Offline, Idle and Paused each have their own set; every other status counts as other.
    switch (status) {
    case RClientLib::NodeStatus::Offline:
        return offline;
    case RClientLib::NodeStatus::Idle:
        return idle;
    case RClientLib::NodeStatus::Paused:
        return paused;
    default:
        return other;
    }
}

void instancesBaseModel::countStatus(instance *node)
{
    if (node)
        setOf(node->getStatus(), offlineSet, idleSet, otherSet, pausedSet)
            .insert(node->getNodeId());
}

void instancesBaseModel::uncountStatus(instance *node, int status)
{
    // The old status is passed in because the node may already carry its new one, as in
    // applyRecordTo.
    if (node)
        setOf(status, offlineSet, idleSet, otherSet, pausedSet).remove(node->getNodeId());
}

void instancesBaseModel::statusCounts(int &offline, int &idle, int &other, int &paused) const
{
    // The counts are set sizes, so an id counts once per set.
    offline = offlineSet.size();
    idle = idleSet.size();
    other = otherSet.size();
    paused = pausedSet.size();
}

// ---- change notices ------------------------------------------------------------

bool instancesBaseModel::instanceChanged(instance *node)
{
    if (!node)
        return false;
    // An instance without a row gets no row signal, but the hosts model is still told.
    if (node->m_row >= 0)
        emit dataChanged(index(node->m_row, 0), index(node->m_row, Count - 1));
    return m_hosts->instanceChanged(node);
}

void instancesBaseModel::usageChanged(instance *node)
{
    // Only the columns from MemoryUsage through CpuUsage are marked changed.
    if (node && node->m_row >= 0)
        emit dataChanged(index(node->m_row, MemoryUsage), index(node->m_row, CpuUsage));
}

void instancesBaseModel::notifyUsage(instance *node)
{
    usageChanged(node);
    m_hosts->usageChanged(node);
}

void instancesBaseModel::elapsedChanged(instance *node)
{
    // Only a row that shows an elapsed time has that one cell refreshed.
    if (node && node->m_row >= 0 && node->hasElapsed())
        emit dataChanged(index(node->m_row, Elapsed), index(node->m_row, Elapsed));
}

void instancesBaseModel::elapsedTick()
{
    for (instance *node : rows)
        elapsedChanged(node);
}

void instancesBaseModel::clear()
{
    m_hosts->clear();
    // Raised alarms are not cleared here; connectionLost does that separately.
    if (!rows.isEmpty()) {
        beginRemoveRows(QModelIndex(), 0, rows.size() - 1);
        QVector<instance *> gone;
        gone.swap(rows);
        ids.clear();
        for (instance *node : gone) {
            node->m_row = -1;
            node->Release();
        }
        endRemoveRows();
    }
    ids.clear();
    // The status sets are emptied even when there were no rows.
    offlineSet.clear();
    idleSet.clear();
    otherSet.clear();
    pausedSet.clear();
}

// ---- dispatcher messages -------------------------------------------------------

void instancesBaseModel::beginHostsTransfer()
{
    // What a download cut short left behind would otherwise come back with
    // the next one.
    dropPending();
    // From here, updates, additions and removals go to the pending list until
    // commitPendingInstances or connectionLost.
    m_transferRunning = true;
}

instance *instancesBaseModel::newInstance(const QList<QByteArray> &fields)
{
    // A new instance takes its id from the record; one that does not read is released and null is
    // returned.
    auto *node = new instance(-1, this);
    if (node->Unmarshall(fields))
        return node;
    node->Release();
    return nullptr;
}

bool instancesBaseModel::addTransferredRecord(const QList<QByteArray> &fields)
{
    instance *node = newInstance(fields);
    // The record always goes to the pending list, and the return tells whether it read.
    addPendingInstance(node);
    return node != nullptr;
}

bool instancesBaseModel::updateNodeRecord(const QList<QByteArray> &fields)
{
    // The node id is the second field, trimmed; e.g. " 12 " reads as 12. Fewer than two fields or
    // a non-numeric id is rejected.
    if (fields.size() < 2)
        return false;
    bool ok = false;
    const int id = fields.at(1).trimmed().toInt(&ok);
    if (!ok)
        return false;
    // During a download the pending entry is updated; it has no row, so applyRecordTo stops after
    // reading it.
    instance *node = m_transferRunning ? getPendingInstance(id) : getInstance(id);
    if (!node)
        return false;
    bool read = false;
    // read carries Unmarshall's outcome out, since applyRecordTo returns nothing.
    applyRecordTo(node, [&] { return read = node->Unmarshall(fields); });
    return read;
}

bool instancesBaseModel::addNodeRecord(const QList<QByteArray> &fields)
{
    if (fields.size() < 2)
        return false;
    // Both add paths ignore a null node, and the call then returns false.
    instance *node = newInstance(fields);
    // During a download the rows are replaced by what it brings; a new
    // instance goes with it (a later record of the same id wins).
    if (m_transferRunning)
        addPendingInstance(node);
    else
        addInstance(node);
    return node != nullptr;
}

void instancesBaseModel::removeNode(int nodeId)
{
    if (m_transferRunning)
        removePendingInstance(nodeId);
    else
        removeInstanceById(nodeId);
}

bool instancesBaseModel::appendRealtimeLog(int nodeId, const QString &text)
{
    instance *node = getInstance(nodeId);
    if (!node)
        return false;
    node->appendRealtimeLog(text);
    return true;
}

bool instancesBaseModel::applyUsage(int nodeId, const QByteArray &cpuUsage,
                                    const QByteArray &ramUsage)
{
    // Usage is refused during a download and for unknown ids; the return says whether it was
    // applied.
    if (m_transferRunning)
        return false;
    instance *node = getInstance(nodeId);
    if (!node)
        return false;
    node->setCpuUsage(cpuUsage);
    node->setRamUsage(ramUsage);
    notifyUsage(node);
    return true;
}

int instancesBaseModel::applyHostUsage(const QString &ip, const QByteArray &cpuUsage,
                                       const QByteArray &ramUsage)
{
    // The host is found by address, and every instance on it gets the same machine-wide usage.
    const host *entry = m_hosts->getHost(ip);
    if (!entry)
        return 0;
    for (instance *node : entry->instances()) {
        node->setRamUsage(ramUsage);
        node->setCpuUsage(cpuUsage);
        instanceChanged(node);
    }
    m_hosts->hostChanged(ip);
    return entry->instances().size();
}

void instancesBaseModel::connectionLost()
{
    // Pending entries go before the rows, and raised alarms are cleared last, after the rows.
    m_transferRunning = false;
    dropPending();
    clear();
    m_alarms->clearRaised();
}
