/*
 * Makes the pools proxy sort names without regard to letter case.
 */
#include "poolsSortedModel.h"

poolsSortedModel::poolsSortedModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortCaseSensitivity(Qt::CaseInsensitive);
}
