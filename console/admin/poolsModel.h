#pragma once

#include <rclientlib/RPools.h>

#include <QAbstractItemModel>
#include <QIcon>
#include <QSet>
#include <QStringList>

// The farm's pools as a two-level tree: one row per pool, and under it one
// row per member instance (instance name and address).
//
// A pool row's index carries no pointer; a member row's index carries the
// pool record that holds it (pools stay at their address while the set does
// not change), and the member is found by its row. Nothing points into a
// pool's member vector, which moves whenever a member is added.
//
// A download gathers pools in a staging set (received pools) while views
// still show the old set; finishDownload swaps them in.
class poolsModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { IdColumn, NameColumn, AddressColumn, CountColumn, NodesPriorityColumn,
                  JobsPriorityColumn, ColumnCount };

    explicit poolsModel(QObject *parent = nullptr);
    ~poolsModel() override;

    // The pool and member icons (the console loads them from its skin).
    void setIcons(const QIcon &pool, const QIcon &host);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The pool of a pool row or of a member row; none for an invalid index.
    RClientLib::RPool *poolAt(const QModelIndex &index) const;
    // The member of a member row, or none. Valid until the pool changes.
    const RClientLib::RPoolItem *memberAt(const QModelIndex &index) const;
    bool isMemberRow(const QModelIndex &index) const;
    const RClientLib::RPools &shownPools() const { return pools; }

    // Shown set.
    void clear();
    void addPool(const RClientLib::RPool &pool);
    void refreshPool(const RClientLib::RPool *pool);
    void removePool(const RClientLib::RPool *pool);
    void renamePool(RClientLib::RPool *pool, const QString &name);
    void duplicatePool(const RClientLib::RPool *pool, const QString &name);
    void addNode(const QString &pool, const QString &name, const QString &address);
    void removeNode(const QString &pool, const QString &name, const QString &address);

    // Queries.
    bool containsNode(const QString &pool, const QString &name, const QString &address) const;
    bool anyPoolContainsNode(const QStringList &pools, const QString &name,
                             const QString &address) const;
    // Deletes the records of the list, then appends a copy of every pool.
    void getPools(QList<RClientLib::RPool *> &list) const;
    QSet<QString> getPoolNodeNames(const QString &pool) const;
    QSet<QString> hostPools(const QString &name, const QString &address) const;
    // Makes the target's pools copies of this model's.
    void copyTo(poolsModel *target) const;

    // Staging set of a download or a snapshot import.
    void clearReceived();
    void addReceivedPool(const RClientLib::RPool &pool);
    // Swaps the received pools in (callers run clear() first).
    void commitReceived();
    int receivedCount() const { return receivedPools.getPoolsCount(); }

    // Entry points of the pools download (begin, item, end) and of the
    // connection's life.
    void beginDownload();                                         // 1042
    bool addReceivedRecord(const QList<QByteArray> &fields);      // 1043
    void finishDownload();                                        // 1044
    // A user's resync: false (and nothing to do) while one runs already.
    bool beginResync();
    bool isResyncing() const { return resyncing; }
    // The dispatcher connection is gone: both sets empty, no resync running.
    void connectionLost();

private:
    RClientLib::RPools pools;
    RClientLib::RPools receivedPools;
    QIcon poolIcon;
    QIcon hostIcon;
    bool resyncing = false;
};
