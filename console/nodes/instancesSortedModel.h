#pragma once

#include <QSortFilterProxyModel>

// The instances listed by name for the pickers of other dialogs.
class instancesSortedModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit instancesSortedModel(QObject *parent = nullptr) : QSortFilterProxyModel(parent) {}
};
