#pragma once

#include <core/HeaderColumnsProxyModel.h>

#include <QPointer>
#include <QStringList>

class host;
class instance;
#include <admin/poolsModel.h>
#include <rclientlib/RFarmConstants.h>

// A nodes view's window on the instances model or the hosts tree: the
// view's own columns (by content key), its platform, status and pool
// filters, and sorting that knows what the cells mean.
class instancesProxyModel : public HeaderColumnsProxyModel
{
    Q_OBJECT

public:
    // `columns` is the view's list; it is read live, never copied.
    instancesProxyModel(QObject *parent, const HeaderColumnList *columns);

    static int columnOfKey(const QString &key);

    // The pools the pool filters test membership in.
    void setPoolsModel(poolsModel *pools) { m_pools = pools; }

    void setStatusFilter(int mask, bool refilter = true);
    int getStatusFilter() const { return m_statusMask; }
    void setPlatformFilter(int mask, bool refilter = true);
    int getPlatformFilter() const { return m_platformMask; }
    void setPoolFilter(const QStringList &pools, bool refilter = true);
    QStringList getPoolFilter() const { return m_poolFilter; }
    void setExcludedPoolFilter(const QStringList &pools, bool refilter = true);
    QStringList getExcludedPoolFilter() const { return m_excludedPoolFilter; }
    // All four at once, in one pass over the rows when any changed.
    void setFilters(int statusMask, int platformMask, const QStringList &pools,
                    const QStringList &excludedPools);

    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

protected:
    int sourceColumnOfKey(const QString &key) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    // Every column but the address one sorts by one value per row.
    bool hasSortKeys() const override;
    QVariant sortKey(const QModelIndex &sourceIndex) const override;
    int changeEffects(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                      const QVector<int> &roles) const override;
    void forwardDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                            const QVector<int> &roles) override;

private:
    static QVariant keyOfCell(const QModelIndex &cell, int column);

    QPointer<poolsModel> m_pools;
    int m_platformMask = 7;
    // What a new view restores when it has no state of its own: a view
    // built on the proxy then finds its rows filtered as it wants them.
    int m_statusMask = RClientLib::NodeStatus::AnyStatus;
    QStringList m_poolFilter;
    QStringList m_excludedPoolFilter;
};
