/*
 * A proxy that hides the pools model's id column: view columns 0 to 4 show model columns 1 to 5,
 * while icons are read from the same column, so they stay in the first view column.
 */
#include "poolsEditingModel.h"

void poolsEditingModel::setSourceModel(QAbstractItemModel *source)
{
    // The old source is disconnected first, so a replaced model no longer sends its changes here.
    if (sourceModel())
        disconnect(sourceModel(), &QAbstractItemModel::dataChanged, this,
                   &poolsEditingModel::tellShiftedChange);
    QSortFilterProxyModel::setSourceModel(source);
    if (source)
        connect(source, &QAbstractItemModel::dataChanged, this, &poolsEditingModel::tellShiftedChange);
}

int poolsEditingModel::columnCount(const QModelIndex &) const
{
    return 5;
}

QVariant poolsEditingModel::data(const QModelIndex &index, int role) const
{
    const QModelIndex source = mapToSource(index);
    if (!source.isValid())
        return QVariant();
    if (role == Qt::DecorationRole)
        return source.data(role);
    return source.sibling(source.row(), source.column() + 1).data(role);
}

QVariant poolsEditingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return sourceModel() ? sourceModel()->headerData(section + 1, orientation, role) : QVariant();
}

void poolsEditingModel::tellShiftedChange(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                          const QVector<int> &roles)
{
    // A change in model columns 0 to 5 becomes view columns 0 to 4; a change only in the id column
    // gives last = -1 and is not passed on.
    const int first = qMax(0, topLeft.column() - 1);
    const int last = qMin(columnCount() - 1, bottomRight.column() - 1);
    if (last < first)
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex shown = mapFromSource(topLeft.sibling(row, 0));
        if (shown.isValid())
            emit dataChanged(shown.sibling(shown.row(), first), shown.sibling(shown.row(), last), roles);
    }
}
