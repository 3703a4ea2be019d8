#pragma once

#include <QSortFilterProxyModel>

// The pools editor's view of a pools model without its first (id) column:
// view column c shows the model's column c + 1, while the icons stay in
// the first view column.
class poolsEditingModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit poolsEditingModel(QObject *parent = nullptr) : QSortFilterProxyModel(parent) {}

    void setSourceModel(QAbstractItemModel *source) override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // The base class tells a changed cell in the model's column; the view
    // shows it one column to the left.
    void tellShiftedChange(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QVector<int> &roles);
};
