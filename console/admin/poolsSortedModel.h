#pragma once

#include <QSortFilterProxyModel>

// Pools listed by name, compared without regard to case.
class poolsSortedModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit poolsSortedModel(QObject *parent = nullptr);
};
