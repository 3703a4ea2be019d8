#include "logsProxyModel.h"

#include "dlog.h"
#include "logsBaseModel.h"

#include <core/EpochTime.h>
#include <core/ValueOrder.h>

#include <QDateTime>
#include <QLocale>

logsProxyModel::logsProxyModel(QObject *parent, const HeaderColumnList *columns)
    : HeaderColumnsProxyModel(parent, columns)
{
}

int logsProxyModel::columnOfKey(const QString &key)
{
    static const char *const keys[logsBaseModel::ColumnCount] = {
        "_builtin_statusicon", "_builtin_time", "_builtin_ip",
        "_builtin_host",       "_builtin_user", "_builtin_content"};
    for (int c = 0; c < logsBaseModel::ColumnCount; ++c)
        if (key == QLatin1String(keys[c]))
            return c;
    return -1;
}

int logsProxyModel::sourceColumnOfKey(const QString &key) const
{
    return columnOfKey(key);
}

// ---- filters -------------------------------------------------------------------

static QSet<QString> idSet(const QString &text)
{
    // Kept exactly as typed: " 13" is not "13".
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return QSet<QString>(parts.begin(), parts.end());
}

void logsProxyModel::setStatusFilter(int mask)
{
    m_statusMask = mask;
    invalidateFilter();
}

void logsProxyModel::setJobFilter(const QString &text)
{
    m_jobFilter = text;
    m_jobIds = idSet(text);
    invalidateFilter();
}

void logsProxyModel::setChunkFilter(const QString &text)
{
    m_chunkFilter = text;
    m_chunkIds = idSet(text);
    invalidateFilter();
}

void logsProxyModel::setUserFilter(const QString &text)
{
    m_userFilter = text;
    invalidateFilter();
}

void logsProxyModel::setIpFilter(const QString &text)
{
    m_ipFilter = text;
    invalidateFilter();
}

void logsProxyModel::setHostFilter(const QString &text)
{
    m_hostFilter = text;
    invalidateFilter();
}

bool logsProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const dlog *entry = logsBaseModel::logAt(sourceModel()->index(sourceRow, 0, sourceParent));
    if (!entry)
        return false;
    if (!(entry->getType() & m_statusMask))
        return false;
    if (!m_jobIds.isEmpty() && !m_jobIds.contains(QString::number(entry->getJobID())))
        return false;
    if (!m_chunkIds.isEmpty() && !m_chunkIds.contains(QString::number(entry->getChunkID())))
        return false;
    if (!m_hostFilter.isEmpty()
        && !QString::fromUtf8(entry->getSourceHost()).contains(m_hostFilter, Qt::CaseSensitive))
        return false;
    if (!m_ipFilter.isEmpty()
        && !QString::fromUtf8(entry->getSourceIp()).contains(m_ipFilter, Qt::CaseSensitive))
        return false;
    if (!m_userFilter.isEmpty()
        && !QString::fromUtf8(entry->getUser()).contains(m_userFilter, Qt::CaseSensitive))
        return false;
    return true;
}

// ---- columns -------------------------------------------------------------------

QVariant logsProxyModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = HeaderColumnsProxyModel::data(index, role);
    if (value.isValid() && sourceColumnOf(index.column()) == logsBaseModel::TimeColumn
        && (role == Qt::DisplayRole || role == Qt::EditRole))
        return EpochTime::shortText(value.toDateTime());
    return value;
}

QVariant logsProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const int column = sourceColumnOf(section);
    if (column < 0)
        return QVariant();
    const HeaderColumn *header = m_columns->at(section);
    if (role == Qt::DisplayRole)
        return column == logsBaseModel::StatusIconColumn ? QVariant() : header->title();
    if (role == Qt::TextAlignmentRole)
        return header->alignment();
    return sourceModel() ? sourceModel()->headerData(column, orientation, role) : QVariant();
}

// ---- sorting -------------------------------------------------------------------

bool logsProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (left.column() < 0 || right.column() < 0)
        return false;
    const int p = sourceColumnOf(left.column());
    const int q = sourceColumnOf(right.column());
    if (p < 0 || q < 0)
        return false;
    const QModelIndex leftCell = sourceModel()->index(left.row(), p);
    const QModelIndex rightCell = sourceModel()->index(right.row(), q);
    const dlog *l = logsBaseModel::logAt(leftCell);
    const dlog *r = logsBaseModel::logAt(rightCell);
    if (!l || !r)
        return false;
    switch (p) {
    case logsBaseModel::StatusIconColumn:
        return l->getType() < r->getType();
    case logsBaseModel::TimeColumn:
        // The seconds the shown time is made of: no date conversion per comparison.
        return quint32(l->getTime()) < quint32(r->getTime());
    case logsBaseModel::IpColumn:
        return addressLess(QString::fromUtf8(l->getSourceIp()), QString::fromUtf8(r->getSourceIp()));
    default:
        return valueLess(leftCell.data(), rightCell.data());
    }
}
