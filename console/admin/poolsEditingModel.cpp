#include "poolsEditingModel.h"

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
