/*
 * Presents a tree proxy whose columns come from a live header-column list instead of the source
 * model. Each view cell is found by mapping its row to the source, then picking the source column
 * that sourceColumnOfKey gives for the header column's content key. That lookup returns -1 here,
 * so subclasses must override it before cells show data. Column-list changes must be wrapped in
 * beginColumnsReset and endColumnsReset, which share the saved count and the hidden flag.
 */
#include "HeaderColumnsProxyModel.h"

#include <QHostAddress>

HeaderColumnsProxyModel::HeaderColumnsProxyModel(QObject *parent, const HeaderColumnList *columns)
    : SortFilterTreeProxyModel(parent), m_columns(columns)
{
    setDynamicSortFilter(true);
}

int HeaderColumnsProxyModel::sourceColumnOfKey(const QString &) const
{
    return -1;
}

QString HeaderColumnsProxyModel::keyOf(int proxyColumn) const
{
    // A null list and an index outside the list both give an empty key.
    if (!m_columns || proxyColumn < 0 || proxyColumn >= m_columns->size())
        return QString();
    return m_columns->at(proxyColumn)->content();
}

int HeaderColumnsProxyModel::sourceColumnOf(int proxyColumn) const
{
    // Yields -1 both for a view column outside the list and for a key that names no source column.
    if (!m_columns || proxyColumn < 0 || proxyColumn >= m_columns->size())
        return -1;
    return sourceColumnOfKey(m_columns->at(proxyColumn)->content());
}

void HeaderColumnsProxyModel::refilterIf(bool refilter)
{
    if (refilter)
        invalidateFilter();
}

int HeaderColumnsProxyModel::columnCount(const QModelIndex &) const
{
    if (!m_columns || m_columnsHidden)
        return 0;
    return m_columns->size();
}

Qt::ItemFlags HeaderColumnsProxyModel::flags(const QModelIndex &index) const
{
    // View columns past the source's column count have no source column of the same number, so
    // they get fixed flags instead of whatever the base class reports.
    const int sourceColumns = sourceModel() ? sourceModel()->columnCount() : 0;
    if (index.isValid() && index.column() >= sourceColumns)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return SortFilterTreeProxyModel::flags(index);
}

QModelIndex HeaderColumnsProxyModel::sourceRowIndex(const QModelIndex &proxyIndex) const
{
    return mapRowToSource(proxyIndex);
}

QVariant HeaderColumnsProxyModel::data(const QModelIndex &index, int role) const
{
    // columnCount() is 0 while columns are hidden or the list is null, so this check also keeps
    // the m_columns->at calls below in range.
    if (!index.isValid() || index.column() >= columnCount())
        return QVariant();
    // Alignment is answered before the key lookup, so it applies even to columns that name no
    // source column.
    if (role == Qt::TextAlignmentRole)
        return m_columns->at(index.column())->alignment() | Qt::AlignVCenter;
    const int column = sourceColumnOf(index.column());
    if (column < 0)
        return QVariant();
    const QModelIndex source = sourceRowIndex(index);
    if (!source.isValid())
        return QVariant();
    // The cell is rebuilt at the chosen source column under the mapped row's parent, so tree
    // children resolve correctly.
    return sourceModel()->index(source.row(), column, source.parent()).data(role);
}

void HeaderColumnsProxyModel::beginColumnsReset()
{
    // The count must be read before the list changes, because columnCount() reads the list live.
    // For example, 5 columns before and 7 after gives a removal of 0..4 here and an insertion of
    // 0..6 later.
    m_resetColumns = columnCount();
    if (m_resetColumns > 0)
        beginRemoveColumns(QModelIndex(), 0, m_resetColumns - 1);
}

void HeaderColumnsProxyModel::endColumnsReset()
{
    // The list already holds the new columns: the removal must end with
    // none shown, and the insertion start from none.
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
    // Re-sorts and refilters so rows reflect the new column set.
    invalidate();
}

bool HeaderColumnsProxyModel::addressLess(const QString &leftText, const QString &rightText)
{
    const QHostAddress left(leftText);
    const QHostAddress right(rightText);
    // Unreadable left text, or two different address kinds, always compare as not less.
    if (left.isNull() || left.protocol() != right.protocol())
        return false;
    if (left.protocol() == QAbstractSocket::IPv4Protocol)
        return left.toIPv4Address() < right.toIPv4Address();
    return QString::localeAwareCompare(left.toString(), right.toString()) < 0;
}
