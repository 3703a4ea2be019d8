/*
 * Keeps a two-level tree model: the top rows are hosts, one per IP address, and the rows below
 * each are its instances. The internal pointer of every index is the host or instance object as a
 * QObject; hostAt and instancesBaseModel::instanceAt tell the two apart by casting, so data, index
 * and parent serve both levels from one pointer. Positions are stored on the objects (host::m_row,
 * and the instance's m_host and m_hostRow) and renumbered by every insert and removal, so no
 * lookup searches a list. addInstance creates a host the first time its address appears,
 * removeInstance drops the host and releases its reference when its last instance leaves, and
 * rebuild replaces the whole tree in one reset. Change notices refresh the instance row and also
 * its host row, since the host row shows the first instance's figures.
 */
#include "hostsBaseModel.h"

#include "host.h"
#include "instance.h"
#include "instancesBaseModel.h"
#include "nodeColumns.h"

#include <QSize>

using namespace nodeColumns;

hostsBaseModel::hostsBaseModel(instancesBaseModel *instances)
    : QAbstractItemModel(instances), m_instances(instances)
{
}

hostsBaseModel::~hostsBaseModel()
{
    // Unlinks every instance and releases every host before the model goes away.
    clear();
}

host *hostsBaseModel::hostAt(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    // qobject_cast gives null for an instance pointer, which is how instance rows are told from
    // host rows.
    return qobject_cast<host *>(static_cast<QObject *>(index.internalPointer()));
}

QModelIndex hostsBaseModel::hostIndex(const host *entry, int column) const
{
    // A host taken out of the list has m_row -1 and gets no index.
    if (!entry || entry->m_row < 0)
        return QModelIndex();
    return createIndex(entry->m_row, column, static_cast<QObject *>(const_cast<host *>(entry)));
}

QModelIndex hostsBaseModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= Count)
        return QModelIndex();
    if (!parent.isValid()) {
        if (row >= m_hostList.size())
            return QModelIndex();
        return createIndex(row, column, static_cast<QObject *>(m_hostList.at(row)));
    }
    // Only column 0 of a host row has children, matching rowCount.
    const host *entry = parent.column() == 0 ? hostAt(parent) : nullptr;
    if (!entry || row >= entry->m_instances.size())
        return QModelIndex();
    return createIndex(row, column, static_cast<QObject *>(entry->m_instances.at(row)));
}

QModelIndex hostsBaseModel::parent(const QModelIndex &child) const
{
    // instanceAt gives null for a host index, so host rows get the invalid root as parent.
    const instance *node = instancesBaseModel::instanceAt(child);
    if (!node || !node->m_host)
        return QModelIndex();
    return hostIndex(node->m_host);
}

int hostsBaseModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_hostList.size();
    if (parent.column() != 0)
        return 0;
    const host *entry = hostAt(parent);
    return entry ? entry->m_instances.size() : 0;
}

bool hostsBaseModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

int hostsBaseModel::columnCount(const QModelIndex &) const
{
    return Count;
}

QVariant hostsBaseModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= Count)
        return QVariant();
    const int column = index.column();
    if (role == Qt::SizeHintRole)
        return column >= Service && column <= JobsExclusion ? QVariant(QSize(16, 20)) : QVariant();
    if (const host *entry = hostAt(index)) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return entry->displayData(column);
        case Qt::DecorationRole:
            // With no lookup set, every host is treated as having no connection and shows no name
            // icon.
            return entry->decorationData(column, m_connectionState
                                                     ? m_connectionState(entry->getHostIP())
                                                     : host::NoConnection);
        case Qt::ToolTipRole: {
            if (column == Service) {
                const QString tip = entry->serviceToolTip();
                return tip.isEmpty() ? QVariant() : QVariant(tip);
            }
            const instance *first = entry->firstInstance();
            // The notes tooltip shows only when the instances model has popups turned on and the
            // host has an instance.
            if (column == InstanceName && m_instances->showInstancesPopups() && first)
                return QString::fromUtf8(first->getNotes());
            return QVariant();
        }
        default:
            return QVariant();
        }
    }
    // Not a host row, so the instances model's own formatting serves the instance row.
    return m_instances->instanceData(instancesBaseModel::instanceAt(index), column, role);
}

QVariant hostsBaseModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The headers are the instances model's, so both models show the same columns.
    return m_instances->headerData(section, orientation, role);
}

host *hostsBaseModel::takeOrCreateHost(instance *node)
{
    const QString ip = QString::fromLatin1(node->getHostIP());
    // One host per address: an existing entry is reused and no row is inserted.
    host *entry = m_hostMap.value(ip, nullptr);
    if (entry)
        return entry;
    const int row = m_hostList.size();
    // New hosts are appended, so the rows of earlier hosts keep their numbers.
    beginInsertRows(QModelIndex(), row, row);
    // The model holds its reference through m_hostList; removeInstance, clear and rebuild call
    // Release on it.
    entry = new host(this);
    entry->setHostIP(ip);
    entry->setHostName(QString::fromUtf8(node->getHostName()));
    entry->setPlatform(node->getHostPlatform());
    entry->m_row = row;
    m_hostList.append(entry);
    m_hostMap.insert(ip, entry);
    endInsertRows();
    return entry;
}

void hostsBaseModel::addInstance(instance *node)
{
    // An instance already filed under a host is skipped, so it never gets a second child row.
    if (!node || node->m_host)
        return;
    host *entry = takeOrCreateHost(node);
    const int position = entry->m_instances.size();
    beginInsertRows(hostIndex(entry), position, position);
    entry->m_instances.append(node);
    node->m_host = entry;
    node->m_hostRow = position;
    endInsertRows();
    // The first instance supplies the host row's figures; a host just created showed them empty
    // until now, so its whole row is refreshed.
    if (position == 0)
        emit dataChanged(hostIndex(entry, 0), hostIndex(entry, Count - 1));
}

void hostsBaseModel::removeInstance(instance *node)
{
    // The host it is filed under, not the one its address names now: an
    // update may have changed the address since.
    host *entry = node ? node->m_host : nullptr;
    if (!entry)
        return;
    // Relies on m_hostRow matching the instance's place in the host's list, which every insert and
    // removal keeps up.
    const int position = node->m_hostRow;
    beginRemoveRows(hostIndex(entry), position, position);
    entry->m_instances.removeAt(position);
    // Later siblings move up one: removing row 1 of three makes the old row 2 row 1.
    for (int i = position; i < entry->m_instances.size(); ++i)
        entry->m_instances.at(i)->m_hostRow = i;
    node->m_host = nullptr;
    node->m_hostRow = -1;
    endRemoveRows();

    if (!entry->m_instances.isEmpty()) {
        // The host row shows its first instance's figures.
        if (position == 0)
            emit dataChanged(hostIndex(entry, 0), hostIndex(entry, Count - 1));
        return;
    }
    const int row = entry->m_row;
    beginRemoveRows(QModelIndex(), row, row);
    m_hostList.removeAt(row);
    // Hosts after the removed one move up and are renumbered the same way.
    for (int i = row; i < m_hostList.size(); ++i)
        m_hostList.at(i)->m_row = i;
    // Removed under the address it was inserted with, which setHostIP set from the first
    // instance's address.
    m_hostMap.remove(entry->getHostIP());
    entry->m_row = -1;
    endRemoveRows();
    // Release comes after endRemoveRows, once no row refers to the host.
    entry->Release();
}

bool hostsBaseModel::instanceChanged(instance *node)
{
    host *entry = node ? node->m_host : nullptr;
    if (!entry)
        return false;
    // The instance's index is built directly from its stored row; no lookup through the host is
    // needed.
    emit dataChanged(createIndex(node->m_hostRow, 0, static_cast<QObject *>(node)),
                     createIndex(node->m_hostRow, Count - 1, static_cast<QObject *>(node)));
    // The host row is refreshed too, since it may show this instance's figures. Returns false when
    // the instance is not filed under a host.
    emit dataChanged(hostIndex(entry, 0), hostIndex(entry, Count - 1));
    return true;
}

void hostsBaseModel::usageChanged(instance *node)
{
    host *entry = node ? node->m_host : nullptr;
    if (!entry)
        return;
    emit dataChanged(createIndex(node->m_hostRow, MemoryUsage, static_cast<QObject *>(node)),
                     createIndex(node->m_hostRow, CpuUsage, static_cast<QObject *>(node)));
    // A host row shows only its first instance's usage, so other instances leave it alone.
    if (node->m_hostRow == 0)
        emit dataChanged(hostIndex(entry, MemoryUsage), hostIndex(entry, CpuUsage));
}

void hostsBaseModel::hostChanged(const QString &ip)
{
    // An address with no host is ignored.
    if (const host *entry = getHost(ip))
        emit dataChanged(hostIndex(entry, 0), hostIndex(entry, Count - 1));
}

QModelIndex hostsBaseModel::indexOfInstance(int nodeId) const
{
    const instance *node = m_instances->getInstance(nodeId);
    if (!node || !node->m_host)
        return QModelIndex();
    // Gives column 0 of the instance's row; invalid when the id is unknown or the instance is not
    // filed.
    return createIndex(node->m_hostRow, 0, static_cast<QObject *>(const_cast<instance *>(node)));
}

void hostsBaseModel::clear()
{
    // With no hosts, beginRemoveRows would get the range 0 to -1, so nothing is announced.
    if (m_hostList.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, m_hostList.size() - 1);
    QVector<host *> gone;
    // The list is emptied first, so the hosts are released from a local copy while the model
    // already has no rows.
    gone.swap(m_hostList);
    m_hostMap.clear();
    for (host *entry : gone) {
        for (instance *node : entry->m_instances) {
            // Unlinked instances can be filed again by addInstance, which skips any that still
            // name a host.
            node->m_host = nullptr;
            node->m_hostRow = -1;
        }
        entry->m_instances.clear();
        entry->m_row = -1;
        entry->Release();
    }
    endRemoveRows();
}

void hostsBaseModel::rebuild(const QVector<instance *> &instances)
{
    // One reset replaces per-row signals for the whole tree.
    beginResetModel();
    for (host *entry : m_hostList) {
        for (instance *node : entry->m_instances) {
            node->m_host = nullptr;
            node->m_hostRow = -1;
        }
        entry->m_instances.clear();
        // Every old host is released; new host objects are made even for addresses that come back.
        entry->Release();
    }
    m_hostList.clear();
    m_hostMap.clear();
    // Hosts are ordered by the first appearance of their address: instances A at ip1, B at ip2 and
    // C at ip1 give ip1 as row 0 holding A and C, and ip2 as row 1 holding B.
    for (instance *node : instances) {
        const QString ip = QString::fromLatin1(node->getHostIP());
        host *entry = m_hostMap.value(ip, nullptr);
        if (!entry) {
            entry = new host(this);
            entry->setHostIP(ip);
            entry->setHostName(QString::fromUtf8(node->getHostName()));
            entry->setPlatform(node->getHostPlatform());
            entry->m_row = m_hostList.size();
            m_hostList.append(entry);
            m_hostMap.insert(ip, entry);
        }
        node->m_host = entry;
        node->m_hostRow = entry->m_instances.size();
        entry->m_instances.append(node);
    }
    endResetModel();
}
