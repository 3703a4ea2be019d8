/*
 * Filters and sorts the log model's rows for a view whose columns come from a HeaderColumnList.
 * sourceColumnOfKey resolves a column key to a source column through columnOfKey. When the source
 * is a logsBaseModel, held in m_logs, filtering and sorting read its cached RowKeys rather than
 * the entries. cachedSourceColumn remembers the last column lookup, since each comparison asks for
 * it. sortedSourceRows gives the rows in time order directly when the source already keeps them
 * so. Each filter setter, and sort, does nothing when asked for what is already set.
 */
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
    // A key's index here is its logsBaseModel column; an unknown key gives -1.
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

void logsProxyModel::setSourceModel(QAbstractItemModel *model)
{
    // Null for any other model type, which turns off the RowKey paths; filtering and sorting then
    // go through source indexes.
    m_logs = qobject_cast<logsBaseModel *>(model);
    HeaderColumnsProxyModel::setSourceModel(model);
}

Qt::ItemFlags logsProxyModel::flags(const QModelIndex &index) const
{
    // Every valid index gets the source's row flags without asking the source.
    if (m_logs && index.isValid())
        return logsBaseModel::RowFlags;
    return HeaderColumnsProxyModel::flags(index);
}

void logsProxyModel::beginColumnsReset()
{
    // Cleared on both sides of the reset, because the column list changes between them.
    m_cachedColumn = -1;
    HeaderColumnsProxyModel::beginColumnsReset();
}

void logsProxyModel::endColumnsReset()
{
    m_cachedColumn = -1;
    HeaderColumnsProxyModel::endColumnsReset();
}

// Remembers one proxy column with its HeaderColumn pointer. A repeated call during a sort returns
// m_cachedSource without calling sourceColumnOf, and a different header at the same position
// forces a new lookup. An out-of-range column gives -1 and leaves the cache alone.
int logsProxyModel::cachedSourceColumn(int proxyColumn) const
{
    if (!m_columns || proxyColumn < 0 || proxyColumn >= m_columns->size())
        return -1;
    const HeaderColumn *header = m_columns->at(proxyColumn);
    if (proxyColumn != m_cachedColumn || header != m_cachedHeader) {
        m_cachedSource = sourceColumnOf(proxyColumn);
        m_cachedColumn = proxyColumn;
        m_cachedHeader = header;
    }
    return m_cachedSource;
}

logsProxyModel::RowKey logsProxyModel::rowKey(int sourceRow) const
{
    if (!m_logs)
        return RowKey();
    const QVector<dlog *> &rows = m_logs->logs();
    // Out of range gives a RowKey with a null entry, which filterAcceptsRow rejects and lessThan
    // treats as not less.
    if (sourceRow < 0 || sourceRow >= rows.size())
        return RowKey();
    const logsBaseModel::RowKey &kept = m_logs->rowKeys().at(sourceRow);
    // The indexes into rowKeys and logs agree because appendRow keeps both lists the same length.
    return RowKey{rows.at(sourceRow), kept.time, kept.type};
}

// ---- filters -------------------------------------------------------------------

static QSet<QString> idSet(const QString &text)
{
    // Kept exactly as typed: " 13" is not "13".
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    // "13,,14" gives {"13","14"}. Empty text gives an empty set, which filterAcceptsRow reads as
    // no filter.
    return QSet<QString>(parts.begin(), parts.end());
}

// A filter set to what it is, or the order asked for again, leaves the rows
// alone: a pass filters and sorts a hundred thousand of them. The entries
// never change, and rows that come are filtered and placed as they come.
void logsProxyModel::setStatusFilter(int mask)
{
    if (mask == m_statusMask)
        return;
    m_statusMask = mask;
    invalidateFilter();
}

void logsProxyModel::setJobFilter(const QString &text)
{
    if (text == m_jobFilter)
        return;
    m_jobFilter = text;
    m_jobIds = idSet(text);
    invalidateFilter();
}

void logsProxyModel::setChunkFilter(const QString &text)
{
    if (text == m_chunkFilter)
        return;
    m_chunkFilter = text;
    m_chunkIds = idSet(text);
    invalidateFilter();
}

void logsProxyModel::setUserFilter(const QString &text)
{
    if (text == m_userFilter)
        return;
    m_userFilter = text;
    invalidateFilter();
}

void logsProxyModel::setIpFilter(const QString &text)
{
    if (text == m_ipFilter)
        return;
    m_ipFilter = text;
    invalidateFilter();
}

void logsProxyModel::setHostFilter(const QString &text)
{
    if (text == m_hostFilter)
        return;
    m_hostFilter = text;
    invalidateFilter();
}

void logsProxyModel::sort(int column, Qt::SortOrder order)
{
    // Repeating the current order is skipped only when a source exists and dynamic sorting keeps
    // the rows sorted as they come.
    if (column == sortColumn() && order == sortOrder() && sourceModel() && dynamicSortFilter())
        return;
    HeaderColumnsProxyModel::sort(column, order);
}

bool logsProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const dlog *entry = nullptr;
    int type = 0;
    // Top-level rows of a logsBaseModel use the kept keys; any other source is read through an
    // index at column 0.
    if (m_logs && !sourceParent.isValid()) {
        const RowKey key = rowKey(sourceRow);
        entry = key.entry;
        type = key.type;
    } else {
        entry = logsBaseModel::logAt(sourceModel()->index(sourceRow, 0, sourceParent));
        type = entry ? entry->getType() : 0;
    }
    if (!entry)
        return false;
    // A bit test: a mask of 12 (success and failure) accepts types 4 and 8 and rejects 1.
    if (!(type & m_statusMask))
        return false;
    // Ids are compared as decimal text, so job 13 matches a set holding "13".
    if (!m_jobIds.isEmpty() && !m_jobIds.contains(QString::number(entry->getJobID())))
        return false;
    if (!m_chunkIds.isEmpty() && !m_chunkIds.contains(QString::number(entry->getChunkID())))
        return false;
    // The host, IP and user filters are case-sensitive substring matches; an empty filter passes
    // every row.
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
    // Only the time column's display and edit values are replaced with EpochTime's short text;
    // other roles and columns pass through unchanged.
    if (value.isValid() && sourceColumnOf(index.column()) == logsBaseModel::TimeColumn
        && (role == Qt::DisplayRole || role == Qt::EditRole))
        return EpochTime::shortText(value.toDateTime());
    return value;
}

QVariant logsProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A section that maps to no source column gets no header data in any role.
    const int column = sourceColumnOf(section);
    if (column < 0)
        return QVariant();
    const HeaderColumn *header = m_columns->at(section);
    // The title and alignment come from the view's column description, and the icon column shows
    // no title. Other roles are forwarded to the source under the mapped column.
    if (role == Qt::DisplayRole)
        return column == logsBaseModel::StatusIconColumn ? QVariant() : header->title();
    if (role == Qt::TextAlignmentRole)
        return header->alignment();
    return sourceModel() ? sourceModel()->headerData(column, orientation, role) : QVariant();
}

// ---- sorting -------------------------------------------------------------------

bool logsProxyModel::sortedSourceRows(const QModelIndex &sourceParent, QVector<int> &rows) const
{
    // Rows in time order are sorted by time already, ties (one second) by
    // row as lessThan has them, so newest first is their reverse.
    if (!m_logs || sourceModel() != m_logs || sourceParent.isValid() || !m_logs->timesInOrder()
        || cachedSourceColumn(sortColumn()) != logsBaseModel::TimeColumn)
        return false;
    // Fills rows with the order directly. For 4 rows, ascending gives 0,1,2,3 and descending gives
    // 3,2,1,0. Returning false above leaves sorting to lessThan.
    const int count = m_logs->rowCount();
    rows.resize(count);
    const bool newestFirst = sortOrder() == Qt::DescendingOrder;
    for (int row = 0; row < count; ++row)
        rows[row] = newestFirst ? count - 1 - row : row;
    return true;
}

bool logsProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (left.column() < 0 || right.column() < 0)
        return false;
    // For the right side the lookup is reused when both indexes share a column, and made afresh
    // only otherwise.
    const int p = cachedSourceColumn(left.column());
    const int q = right.column() == left.column() ? p : sourceColumnOf(right.column());
    if (p < 0 || q < 0)
        return false;
    // With a logsBaseModel, time and type comparisons read the kept keys instead of the entries.
    if (m_logs && p == q && (p == logsBaseModel::TimeColumn || p == logsBaseModel::StatusIconColumn)) {
        const RowKey l = rowKey(left.row());
        const RowKey r = rowKey(right.row());
        if (!l.entry || !r.entry)
            return false;
        if (p == logsBaseModel::StatusIconColumn)
            return l.type < r.type;
        // The seconds the shown time is made of: no date conversion per
        // comparison. Events of one second keep their order of arrival,
        // so a newest-first sort lists the last of them first.
        return l.time != r.time ? l.time < r.time : left.row() < right.row();
    }
    // Other columns, and sources other than logsBaseModel, compare the entries behind the source
    // cells.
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
        // Uses the same rule as the key path: earlier time first, and ties broken by row.
        return l->getTime() != r->getTime() ? l->getTime() < r->getTime() : left.row() < right.row();
    case logsBaseModel::IpColumn:
        // IP text is compared with addressLess; host, user and content fall to valueLess on the
        // cell data.
        return addressLess(QString::fromUtf8(l->getSourceIp()), QString::fromUtf8(r->getSourceIp()));
    default:
        return valueLess(leftCell.data(), rightCell.data());
    }
}
