#pragma once

#include <QAbstractItemModel>
#include <QSortFilterProxyModel>

namespace RTemplateEngine {
class RManager;
}

// The templates of one template manager as a flat, read-only model:
// column 0 the UID, column 1 the name. It keeps no copy: every call asks
// the manager by row, so whoever changes the manager resets the model.
class templatesModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit templatesModel(RTemplateEngine::RManager *manager, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The manager's set changed (synchronisation, the editor's working set).
    void reset();

private:
    RTemplateEngine::RManager *m_manager;
};

// The sorting proxy views put over a templatesModel: numbers by value,
// texts locale-aware.
class templatesProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit templatesProxyModel(QObject *parent = nullptr);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};
