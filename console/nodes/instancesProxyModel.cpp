/*
 * Presents the instances model or the hosts tree to a nodes view through the view's own column
 * list, filtering rows by platform and status bitmasks and by pool membership, and sorting by keys
 * worked out from what each cell means. Each view column is tied to a source column through its
 * content key (sourceColumnOfKey, then nodeColumns::columnOfKey), and headers, change forwarding
 * and sorting all go through sourceColumnOf. The four filter setters store their value and
 * refilter when asked, while setFilters refilters once and only when something differs.
 * changeEffects and forwardDataChanged tell the base class which source changes need a refilter or
 * a resort, and which view columns to repaint.
 */
#include "instancesProxyModel.h"

#include "host.h"
#include "hostsBaseModel.h"
#include "instance.h"
#include "instancesBaseModel.h"
#include "nodeColumns.h"

#include <admin/poolsModel.h>
#include <core/ValueOrder.h>

#include <QDateTime>

using namespace nodeColumns;

instancesProxyModel::instancesProxyModel(QObject *parent, const HeaderColumnList *columns)
    : HeaderColumnsProxyModel(parent, columns)
{
}

int instancesProxyModel::columnOfKey(const QString &key)
{
    // Unknown keys give -1, which the code below treats as a column with no source: it gets no
    // header data beyond title and alignment, it never sorts, and it is never repainted.
    return nodeColumns::columnOfKey(key);
}

int instancesProxyModel::sourceColumnOfKey(const QString &key) const
{
    return columnOfKey(key);
}

// ---- filters -------------------------------------------------------------------

void instancesProxyModel::setStatusFilter(int mask, bool refilter)
{
    // Each mask is tested with a bitwise AND in filterAcceptsRow, so a mask of 0 hides every
    // instance row while host rows stay.
    m_statusMask = mask;
    refilterIf(refilter);
}

void instancesProxyModel::setPlatformFilter(int mask, bool refilter)
{
    m_platformMask = mask;
    refilterIf(refilter);
}

void instancesProxyModel::setPoolFilter(const QStringList &pools, bool refilter)
{
    // An empty list turns the pool test off; a non-empty one needs a pools model, or every
    // instance row is hidden.
    m_poolFilter = pools;
    refilterIf(refilter);
}

void instancesProxyModel::setExcludedPoolFilter(const QStringList &pools, bool refilter)
{
    m_excludedPoolFilter = pools;
    refilterIf(refilter);
}

// Filters set to what they were leave the rows alone: a pass filters and
// sorts every row again.
void instancesProxyModel::setFilters(int statusMask, int platformMask, const QStringList &pools,
                                     const QStringList &excludedPools)
{
    // Lists are compared element by element, so the same pools in another order count as a change
    // and cause a pass.
    const bool changed = statusMask != m_statusMask || platformMask != m_platformMask
                         || pools != m_poolFilter || excludedPools != m_excludedPoolFilter;
    m_statusMask = statusMask;
    m_platformMask = platformMask;
    m_poolFilter = pools;
    m_excludedPoolFilter = excludedPools;
    refilterIf(changed);
}

// The rows keep their order as their values change: the order asked for
// again would sort every row for nothing.
void instancesProxyModel::sort(int column, Qt::SortOrder order)
{
    // The skip applies only while dynamic sorting is on and a source is set; otherwise the base
    // sort runs even for the same column and order.
    if (column == sortColumn() && order == sortOrder() && sourceModel() && dynamicSortFilter())
        return;
    HeaderColumnsProxyModel::sort(column, order);
}

bool instancesProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex source = sourceModel()->index(sourceRow, 0, sourceParent);
    // instanceAt gives null for any row that is not an instance, such as a host row of the tree,
    // so the tests below apply to instance rows only.
    const instance *node = instancesBaseModel::instanceAt(source);
    if (!node)
        return true; // host rows stay
    // Platform bits are 1, 2 or 4; the default mask of 7 lets all three through, and a mask of 2
    // keeps only nodes whose platform bit is 2.
    if (!(node->getHostPlatform() & m_platformMask))
        return false;
    if (!(node->getStatus() & m_statusMask))
        return false;
    // Without pool filters, the name and address are never converted.
    if (m_poolFilter.isEmpty() && m_excludedPoolFilter.isEmpty())
        return true;
    // The name is read as UTF-8 and the address as Latin-1, and both are matched against pool
    // members.
    const QString name = QString::fromUtf8(node->getInstanceName());
    const QString ip = QString::fromLatin1(node->getHostIP());
    // A pool filter with no pools model hides every instance row, because membership cannot be
    // checked.
    if (!m_poolFilter.isEmpty()
        && !(m_pools && m_pools->anyPoolContainsNode(m_poolFilter, name, ip)))
        return false;
    // Members of an excluded pool are hidden.
    if (!m_excludedPoolFilter.isEmpty() && m_pools
        && m_pools->anyPoolContainsNode(m_excludedPoolFilter, name, ip))
        return false;
    return true;
}

// ---- columns -------------------------------------------------------------------

QVariant instancesProxyModel::headerData(int section, Qt::Orientation orientation,
                                         int role) const
{
    if (section < 0 || section >= columnCount())
        return QVariant();
    const int column = sourceColumnOf(section);
    // The title comes from the view's column, so a column whose key has no source column still
    // shows a header.
    if (role == Qt::DisplayRole)
        return m_columns->at(section)->title();
    // Source column 0 (instance name) and unknown columns (-1) are left aligned; all others are
    // centred.
    if (role == Qt::TextAlignmentRole)
        return column <= 0 ? int(Qt::AlignLeft) : int(Qt::AlignCenter);
    if (column < 0 || !sourceModel())
        return QVariant();
    return sourceModel()->headerData(column, orientation, role);
}

void instancesProxyModel::forwardDataChanged(const QModelIndex &topLeft,
                                             const QModelIndex &bottomRight, const QVector<int> &roles)
{
    // A view column shows the source column its key names: repaint the
    // view columns whose key lies in the changed range.
    const int count = columnCount();
    // first and last bound the view columns to repaint. For example, if view columns map to
    // sources 0, 11, 7 and 12 and source columns 11..12 change, first = 1 and last = 3, so view
    // column 2 is repainted too.
    int first = -1;
    int last = -1;
    for (int c = 0; c < count; ++c) {
        const int column = sourceColumnOf(c);
        if (column < topLeft.column() || column > bottomRight.column())
            continue;
        if (first < 0)
            first = c;
        last = c;
    }
    // When no view column shows the changed range, nothing is emitted.
    if (first < 0)
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        // Each source row is mapped through its column-0 sibling, one signal per row, because
        // sorting can scatter the rows; rows that are filtered out map to an invalid index and get
        // no signal.
        const QModelIndex proxy = mapFromSource(topLeft.sibling(row, 0));
        if (proxy.isValid())
            emit dataChanged(proxy.sibling(proxy.row(), first), proxy.sibling(proxy.row(), last), roles);
    }
}

int instancesProxyModel::changeEffects(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                       const QVector<int> &) const
{
    // The filters read the status, platform, name and address; the sort
    // follows the source column the sort column's key names.
    const int sortKey = sourceColumnOf(sortColumn());
    // For example, when sorting by Status (11), a change in source columns 12..13 refilters but
    // does not resort; a sort column with no source (-1) never resorts.
    const bool resort = sortKey >= topLeft.column() && sortKey <= bottomRight.column();
    return Refilter | (resort ? Resort : NoEffect);
}

// ---- sorting -------------------------------------------------------------------

static const instance *firstInstanceOf(const QModelIndex &index)
{
    // Host rows sort the usage columns by their first instance; when none is found, keyOfCell
    // scores 0.
    if (const instance *node = instancesBaseModel::instanceAt(index))
        return node;
    if (const host *entry = hostsBaseModel::hostAt(index))
        return entry->firstInstance();
    return nullptr;
}

// Returns the address text of an instance or host row for addressLess, or empty text for any other
// row.
static QString addressOf(const QModelIndex &index)
{
    if (const instance *node = instancesBaseModel::instanceAt(index))
        return QString::fromLatin1(node->getHostIP());
    if (const host *entry = hostsBaseModel::hostAt(index))
        return entry->getHostIP();
    return QString();
}

bool instancesProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Returning false for columns outside the list makes such rows compare as equivalent.
    if (!m_columns || left.column() >= m_columns->size() || right.column() >= m_columns->size()
        || left.column() < 0 || right.column() < 0)
        return false;
    const int p = sourceColumnOf(left.column());
    const int q = sourceColumnOf(right.column());
    if (p < 0 || q < 0)
        return false;
    // Both cells are built at the mapped source column, in the row and parent of the compared
    // indexes.
    const QModelIndex leftCell = sourceModel()->index(left.row(), p, left.parent());
    const QModelIndex rightCell = sourceModel()->index(right.row(), q, right.parent());
    // The address column compares text with addressLess rather than a sort key, which is why
    // hasSortKeys leaves it out.
    if (p == IpAddress)
        return addressLess(addressOf(leftCell), addressOf(rightCell));
    return valueLess(keyOfCell(leftCell, p), keyOfCell(rightCell, q));
}

bool instancesProxyModel::hasSortKeys() const
{
    // A sort column with no source (-1) still counts as having keys; sortKey then gives a null
    // QVariant for every row.
    return sourceColumnOf(sortColumn()) != IpAddress;
}

QVariant instancesProxyModel::sortKey(const QModelIndex &sourceIndex) const
{
    // The index's column is read as a view column and checked against the list before it is
    // mapped.
    if (!m_columns || sourceIndex.column() < 0 || sourceIndex.column() >= m_columns->size())
        return QVariant();
    const int column = sourceColumnOf(sourceIndex.column());
    if (column < 0)
        return QVariant();
    return keyOfCell(sourceModel()->index(sourceIndex.row(), column, sourceIndex.parent()), column);
}

// The value a row sorts by in a source column. Host rows are only ever
// compared with host rows, instances with instances.
QVariant instancesProxyModel::keyOfCell(const QModelIndex &cell, int column)
{
    // instanceAt is null for host rows, which take the no-instance values below, except in the
    // usage columns, where they stand for their first instance.
    const instance *node = instancesBaseModel::instanceAt(cell);
    switch (column) {
    case TemplatesExclusion:
        // Rows with an exclusion first.
        return node && !node->getTemplatesExclusion().isEmpty() ? 0 : 1;
    case JobsExclusion:
        return node && !node->getJobsExclusion().isEmpty() ? 0 : 1;
    case RealtimeLog:
        // A realtime log that is on scores 1, so an ascending sort puts rows without a log first,
        // the opposite of the exclusion columns.
        return node && node->getRealtimeLogEnabled() ? 1 : 0;
    case Status:
        return node ? node->getStatus() : 0;
    case MemoryUsage: {
        // A host row ranks by its first instance's memoryScore; for example, a RAM text of "1000
        // 250 2000 500" scores 37.5.
        const instance *first = node ? node : firstInstanceOf(cell);
        return first ? first->memoryScore() : 0.0f;
    }
    case CpuUsage: {
        const instance *first = node ? node : firstInstanceOf(cell);
        return first ? first->averageCpu() : 0.0f;
    }
    case Alarm: {
        if (!node)
            return 0;
        const instanceAlarmState state = node->getAlarmState();
        // CPU alarms are not counted: only a RAM or disk alarm scores 1.
        return state.ramAlarm || state.diskAlarm ? 1 : 0;
    }
    case Elapsed:
        // The start time is cut to 32 bits before rows are compared.
        return node ? qint32(node->getProcessStartTime()) : 0;
    default:
        // Every other column sorts by its displayed value, compared with valueLess.
        return cell.data(Qt::DisplayRole);
    }
}
