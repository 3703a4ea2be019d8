#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QVector>

#include <functional>

class host;
class instance;
class instancesBaseModel;

// The render node instances grouped by machine: one top-level row per host
// address, the host's instances below it. The instances model keeps it in
// step with its rows; each host holds one reference owned by this model.
class hostsBaseModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit hostsBaseModel(instancesBaseModel *instances);
    ~hostsBaseModel() override;

    // Console seam: the state (QAbstractSocket::SocketState) of the direct
    // connection to a machine, host::NoConnection when there is none, for
    // the host icon. Without a lookup no machine has a connection.
    void setConnectionStateLookup(std::function<int(const QString &ip)> lookup)
    {
        m_connectionState = std::move(lookup);
    }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    static host *hostAt(const QModelIndex &index);
    const QVector<host *> &hosts() const { return m_hostList; }

    void addInstance(instance *node);
    void removeInstance(instance *node);
    bool instanceChanged(instance *node);
    // Only the usage columns of the instance's row and of its host row.
    void usageChanged(instance *node);
    void hostChanged(const QString &ip);
    host *getHost(const QString &ip) const { return m_hostMap.value(ip, nullptr); }
    QModelIndex indexOfInstance(int nodeId) const;
    void clear();

private:
    friend class instancesBaseModel;
    QModelIndex hostIndex(const host *entry, int column = 0) const;
    // Rebuilds the tree from the instances in one reset.
    void rebuild(const QVector<instance *> &instances);
    host *takeOrCreateHost(instance *node);

    instancesBaseModel *m_instances;
    QVector<host *> m_hostList;
    QHash<QString, host *> m_hostMap;
    std::function<int(const QString &)> m_connectionState;
};
