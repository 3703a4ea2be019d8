#include "instancesProxyModel.h"

#include "host.h"
#include "hostsBaseModel.h"
#include "instance.h"
#include "instancesBaseModel.h"
#include "nodeColumns.h"

#include <admin/poolsModel.h>

#include <QDateTime>

using namespace nodeColumns;

instancesProxyModel::instancesProxyModel(QObject *parent, const HeaderColumnList *columns)
    : HeaderColumnsProxyModel(parent, columns)
{
}

int instancesProxyModel::columnOfKey(const QString &key)
{
    return nodeColumns::columnOfKey(key);
}

int instancesProxyModel::sourceColumnOfKey(const QString &key) const
{
    return columnOfKey(key);
}

// ---- filters -------------------------------------------------------------------

void instancesProxyModel::setStatusFilter(int mask, bool refilter)
{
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
    m_poolFilter = pools;
    refilterIf(refilter);
}

void instancesProxyModel::setExcludedPoolFilter(const QStringList &pools, bool refilter)
{
    m_excludedPoolFilter = pools;
    refilterIf(refilter);
}

bool instancesProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex source = sourceModel()->index(sourceRow, 0, sourceParent);
    const instance *node = instancesBaseModel::instanceAt(source);
    if (!node)
        return true; // host rows stay
    if (!(node->getHostPlatform() & m_platformMask))
        return false;
    if (!(node->getStatus() & m_statusMask))
        return false;
    if (m_poolFilter.isEmpty() && m_excludedPoolFilter.isEmpty())
        return true;
    const QString name = QString::fromUtf8(node->getInstanceName());
    const QString ip = QString::fromLatin1(node->getHostIP());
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
    if (role == Qt::DisplayRole)
        return m_columns->at(section)->title();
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
    if (first < 0)
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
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
    const bool resort = sortKey >= topLeft.column() && sortKey <= bottomRight.column();
    return Refilter | (resort ? Resort : NoEffect);
}

// ---- sorting -------------------------------------------------------------------

static const instance *firstInstanceOf(const QModelIndex &index)
{
    if (const instance *node = instancesBaseModel::instanceAt(index))
        return node;
    if (const host *entry = hostsBaseModel::hostAt(index))
        return entry->firstInstance();
    return nullptr;
}

static QString addressOf(const QModelIndex &index)
{
    if (const instance *node = instancesBaseModel::instanceAt(index))
        return QString::fromLatin1(node->getHostIP());
    if (const host *entry = hostsBaseModel::hostAt(index))
        return entry->getHostIP();
    return QString();
}

static bool variantLess(const QVariant &left, const QVariant &right)
{
    if (!left.isValid())
        return right.isValid();
    switch (left.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return left.toLongLong() < right.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return left.toULongLong() < right.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return left.toDouble() < right.toDouble();
    case QMetaType::QChar:
        return left.toChar() < right.toChar();
    case QMetaType::QDate:
        return left.toDate() < right.toDate();
    case QMetaType::QTime:
        return left.toTime() < right.toTime();
    case QMetaType::QDateTime:
        return left.toDateTime() < right.toDateTime();
    default:
        return QString::localeAwareCompare(left.toString(), right.toString()) < 0;
    }
}

bool instancesProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!m_columns || left.column() >= m_columns->size() || right.column() >= m_columns->size()
        || left.column() < 0 || right.column() < 0)
        return false;
    const int p = sourceColumnOf(left.column());
    const int q = sourceColumnOf(right.column());
    if (p < 0 || q < 0)
        return false;
    const QModelIndex leftCell = sourceModel()->index(left.row(), p, left.parent());
    const QModelIndex rightCell = sourceModel()->index(right.row(), q, right.parent());
    const instance *leftNode = instancesBaseModel::instanceAt(leftCell);
    const instance *rightNode = instancesBaseModel::instanceAt(rightCell);

    switch (p) {
    case TemplatesExclusion:
        return leftNode && !leftNode->getTemplatesExclusion().isEmpty()
               && (!rightNode || rightNode->getTemplatesExclusion().isEmpty());
    case JobsExclusion:
        return leftNode && !leftNode->getJobsExclusion().isEmpty()
               && (!rightNode || rightNode->getJobsExclusion().isEmpty());
    case RealtimeLog:
        return !(leftNode && leftNode->getRealtimeLogEnabled()) && rightNode
               && rightNode->getRealtimeLogEnabled();
    case IpAddress:
        return addressLess(addressOf(leftCell), addressOf(rightCell));
    case Status:
        return (leftNode ? leftNode->getStatus() : 0) < (rightNode ? rightNode->getStatus() : 0);
    case MemoryUsage: {
        const instance *l = firstInstanceOf(leftCell);
        const instance *r = firstInstanceOf(rightCell);
        return (l ? l->memoryScore() : 0.0f) < (r ? r->memoryScore() : 0.0f);
    }
    case CpuUsage: {
        const instance *l = firstInstanceOf(leftCell);
        const instance *r = firstInstanceOf(rightCell);
        return (l ? l->averageCpu() : 0.0f) < (r ? r->averageCpu() : 0.0f);
    }
    case Alarm: {
        if (!leftNode || !rightNode)
            return false;
        const instanceAlarmState l = leftNode->getAlarmState();
        const instanceAlarmState r = rightNode->getAlarmState();
        return !l.ramAlarm && !l.diskAlarm && (r.ramAlarm || r.diskAlarm);
    }
    case Elapsed: {
        const qint32 l = leftNode ? qint32(leftNode->getProcessStartTime()) : 0;
        const qint32 r = rightNode ? qint32(rightNode->getProcessStartTime()) : 0;
        return l < r;
    }
    default:
        return variantLess(leftCell.data(Qt::DisplayRole), rightCell.data(Qt::DisplayRole));
    }
}
