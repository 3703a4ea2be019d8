/*
 * Exposes a template manager's templates as a flat two-column table read row by row from the
 * manager, plus a proxy that orders rows by the value type it finds. The model caches nothing, so
 * code that changes the manager's set calls reset to make views query it again. data fetches the
 * template at a row and releases it before returning the UID or the name.
 */
#include "templatesModel.h"

#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QDateTime>

using RTemplateEngine::RTemplate;

templatesModel::templatesModel(RTemplateEngine::RManager *manager, QObject *parent)
    : QAbstractItemModel(parent), m_manager(manager)
{
}

void templatesModel::reset()
{
    // An empty reset bracket is enough: with nothing cached, views simply ask rowCount and data
    // again afterwards.
    beginResetModel();
    endResetModel();
}

// Indexes carry no template pointer: a template unloaded between a reset
// and the next call would leave it dangling. Data is fetched by row.
QModelIndex templatesModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= 2)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex templatesModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

int templatesModel::rowCount(const QModelIndex &parent) const
{
    // A null manager gives an empty model; index and data also return empty values without one.
    if (parent.isValid() || !m_manager)
        return 0;
    return m_manager->getTemplatesCount();
}

int templatesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant templatesModel::data(const QModelIndex &index, int role) const
{
    // Only display and edit roles carry data. The row is checked against the manager's current
    // count, so an index past the end yields an empty value.
    if (!index.isValid() || !m_manager || (role != Qt::DisplayRole && role != Qt::EditRole)
        || index.column() < 0 || index.column() > 1 || index.row() >= m_manager->getTemplatesCount())
        return QVariant();
    RTemplate *templ = m_manager->getTemplateAt(index.row());
    if (!templ)
        return QVariant();
    // Column 0 gives the int UID and column 1 the name string; the proxy's lessThan picks numeric
    // or locale-aware comparison from these types.
    const QVariant value = index.column() == 0 ? QVariant(templ->getID()) : QVariant(templ->getName());
    // The reference from getTemplateAt is released here, once the value has been taken, so the
    // template is not touched after release.
    templ->Release();
    return value;
}

QVariant templatesModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (section == 0)
        return tr("ID");
    if (section == 1)
        return tr("Name");
    return QVariant();
}

templatesProxyModel::templatesProxyModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    // With dynamic sorting the proxy sorts again when the source reports changes, such as after
    // reset.
    setDynamicSortFilter(true);
}

bool templatesProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant a = sourceModel()->data(left, Qt::DisplayRole);
    const QVariant b = sourceModel()->data(right, Qt::DisplayRole);
    // The left value's type picks the comparison for both sides: UIDs 9 and 10 compare as numbers,
    // so 9 comes first, while as text "10" would come before "9".
    switch (a.userType()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return a.toLongLong() < b.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return a.toULongLong() < b.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return a.toDouble() < b.toDouble();
    case QMetaType::QChar:
        return a.toChar() < b.toChar();
    case QMetaType::QDate:
        return a.toDate() < b.toDate();
    case QMetaType::QTime:
        return a.toTime() < b.toTime();
    case QMetaType::QDateTime:
        return a.toDateTime() < b.toDateTime();
    default:
        // Anything else, including the name strings of column 1, is compared as text in the user's
        // locale.
        return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
    }
}
