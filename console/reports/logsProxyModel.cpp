#include "logsProxyModel.h"

#include "dlog.h"
#include "logsBaseModel.h"

#include <QDateTime>
#include <QHostAddress>
#include <QLocale>

logsProxyModel::logsProxyModel(QObject *parent, const HeaderColumnList *columns)
    : QSortFilterProxyModel(parent), m_columns(columns)
{
    setDynamicSortFilter(true);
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

int logsProxyModel::baseColumnOf(int proxyColumn) const
{
    if (!m_columns || proxyColumn < 0 || proxyColumn >= m_columns->size())
        return -1;
    return columnOfKey(m_columns->at(proxyColumn)->content());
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

bool logsProxyModel::filterAcceptsColumn(int sourceColumn, const QModelIndex &) const
{
    // View column n rides on base column n for the row mapping.
    return sourceColumn < columnCount();
}

// ---- columns -------------------------------------------------------------------

int logsProxyModel::columnCount(const QModelIndex &) const
{
    if (!m_columns || m_columnsHidden)
        return 0;
    return m_columns->size();
}

QModelIndex logsProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    const int sourceColumns = sourceModel() ? sourceModel()->columnCount() : 0;
    if (column < sourceColumns || column >= columnCount(parent))
        return QSortFilterProxyModel::index(row, column, parent);
    const QModelIndex first = QSortFilterProxyModel::index(row, 0, parent);
    if (!first.isValid())
        return QModelIndex();
    return createIndex(row, column, first.internalPointer());
}

QModelIndex logsProxyModel::sibling(int row, int column, const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    return this->index(row, column, index.parent());
}

Qt::ItemFlags logsProxyModel::flags(const QModelIndex &index) const
{
    const int sourceColumns = sourceModel() ? sourceModel()->columnCount() : 0;
    if (index.isValid() && index.column() >= sourceColumns)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return QSortFilterProxyModel::flags(index);
}

QModelIndex logsProxyModel::sourceRowIndex(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid())
        return QModelIndex();
    const QModelIndex first =
        proxyIndex.column() == 0
            ? proxyIndex
            : QSortFilterProxyModel::index(proxyIndex.row(), 0, proxyIndex.parent());
    return mapToSource(first);
}

QVariant logsProxyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= columnCount())
        return QVariant();
    if (role == Qt::TextAlignmentRole)
        return m_columns->at(index.column())->alignment() | Qt::AlignVCenter;
    const int column = baseColumnOf(index.column());
    if (column < 0)
        return QVariant();
    const QModelIndex source = sourceRowIndex(index);
    if (!source.isValid())
        return QVariant();
    const QVariant value = sourceModel()->index(source.row(), column).data(role);
    if (column == logsBaseModel::TimeColumn && value.isValid()
        && (role == Qt::DisplayRole || role == Qt::EditRole))
        return QLocale::system().toString(value.toDateTime(), QLocale::ShortFormat);
    return value;
}

QVariant logsProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const int column = baseColumnOf(section);
    if (column < 0)
        return QVariant();
    const HeaderColumn *header = m_columns->at(section);
    if (role == Qt::DisplayRole)
        return column == logsBaseModel::StatusIconColumn ? QVariant() : header->title();
    if (role == Qt::TextAlignmentRole)
        return header->alignment();
    return sourceModel() ? sourceModel()->headerData(column, orientation, role) : QVariant();
}

void logsProxyModel::beginColumnsReset()
{
    m_resetColumns = columnCount();
    if (m_resetColumns > 0)
        beginRemoveColumns(QModelIndex(), 0, m_resetColumns - 1);
}

void logsProxyModel::endColumnsReset()
{
    if (m_resetColumns > 0) {
        m_columnsHidden = true;
        endRemoveColumns();
        m_columnsHidden = false;
    }
    m_resetColumns = 0;
    const int count = columnCount();
    if (count > 0) {
        m_columnsHidden = true;
        beginInsertColumns(QModelIndex(), 0, count - 1);
        m_columnsHidden = false;
        endInsertColumns();
    }
    invalidate();
}

// ---- sorting -------------------------------------------------------------------

static bool addressLess(const QString &leftText, const QString &rightText)
{
    const QHostAddress left(leftText);
    const QHostAddress right(rightText);
    if (left.isNull() || left.protocol() != right.protocol())
        return false;
    if (left.protocol() == QAbstractSocket::IPv4Protocol)
        return left.toIPv4Address() < right.toIPv4Address();
    return QString::localeAwareCompare(left.toString(), right.toString()) < 0;
}

bool logsProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (left.column() < 0 || right.column() < 0)
        return false;
    const int p = baseColumnOf(left.column());
    const int q = baseColumnOf(right.column());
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
    case logsBaseModel::IpColumn:
        return addressLess(QString::fromUtf8(l->getSourceIp()), QString::fromUtf8(r->getSourceIp()));
    default: {
        const QVariant a = leftCell.data();
        const QVariant b = rightCell.data();
        if (a.userType() == QMetaType::QDateTime)
            return a.toDateTime() < b.toDateTime();
        return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
    }
    }
}
