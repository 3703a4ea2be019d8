#pragma once

#include "instanceAlarms.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QVector>

#include <functional>

class hostsBaseModel;
class instance;
class QWidget;

// The console's render node instances: a flat model with one row per
// instance, the id map, the status counters, the list a hosts download
// fills before it replaces the rows, and the hosts tree (hostsBaseModel)
// kept in step with the rows.
//
// Every row and every transfer-list entry holds one reference of its
// instance, owned by the model.
class instancesBaseModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    static constexpr int ColumnCount = 30;

    explicit instancesBaseModel(QObject *parent = nullptr);
    ~instancesBaseModel() override;

    hostsBaseModel *hostsModel() const { return m_hosts; }
    instanceAlarms *alarms() const { return m_alarms; }

    // Console seams: display preferences and the parent of log windows.
    void setShowFloating(bool on) { m_showFloating = on; }
    void setShowInstancesPopups(bool on) { m_showPopups = on; }
    bool showFloating() const { return m_showFloating; }
    bool showInstancesPopups() const { return m_showPopups; }
    void setWindowParent(QWidget *parent) { m_windowParent = parent; }
    QWidget *windowParent() const { return m_windowParent; }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A flat list: a view lays out its rows without asking each for children.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The cell of an instance as both node models show it.
    QVariant instanceData(const instance *node, int column, int role) const;
    // The instance of an index of either node model, or none.
    static instance *instanceAt(const QModelIndex &index);
    const QVector<instance *> &instances() const { return rows; }

    // Transfer list of a hosts download.
    void addPendingInstance(instance *node);
    void commitPendingInstances();
    instance *getPendingInstance(int nodeId) const;
    void removePendingInstance(int nodeId);
    int pendingCount() const { return pending.size(); }

    // Look-ups.
    instance *getInstance(int nodeId) const { return ids.value(nodeId, nullptr); }
    bool hasInstance(int nodeId) const { return ids.contains(nodeId); }
    instance *getInstanceByName(const QString &name) const;
    QModelIndex indexOfInstance(int nodeId) const;

    // Rows. addInstance takes over the caller's reference; a node id the
    // model holds already updates that row instead.
    void addInstance(instance *node);
    void removeInstance(instance *node);
    void removeInstanceById(int nodeId);

    // Status counters.
    void countStatus(instance *node);
    void uncountStatus(instance *node, int status);
    // Offline, idle, other and paused, in that order.
    void statusCounts(int &offline, int &idle, int &other, int &paused) const;

    // Change notices.
    bool instanceChanged(instance *node);
    void usageChanged(instance *node);
    void elapsedChanged(instance *node);
    // The elapsed-time tick: every row that shows a time.
    void elapsedTick();

    // Removes every row (the transfer list stays).
    void clear();

    // Entry points of the dispatcher's node messages, by record. While a
    // hosts download runs, updates and removals go to the transfer list.
    void beginHostsTransfer();                                   // 826 sent / 1032
    bool isTransferRunning() const { return m_transferRunning; }
    bool addTransferredRecord(const QList<QByteArray> &fields);  // 1030
    // 1031 is commitPendingInstances.
    bool updateNodeRecord(const QList<QByteArray> &fields);      // 1033
    bool addNodeRecord(const QList<QByteArray> &fields);         // 1034
    void removeNode(int nodeId);                                 // 1035
    bool appendRealtimeLog(int nodeId, const QString &text);     // 1067
    bool applyUsage(int nodeId, const QByteArray &cpuUsage,
                    const QByteArray &ramUsage);                 // 1083
    // One machine's live usage (the console's usage datagrams): every
    // instance of the host at `ip` takes the RAM, then the CPU text and
    // signals its row (instanceChanged), then the host's row changes
    // (hostChanged). The number of instances set; 0 for an unknown address.
    int applyHostUsage(const QString &ip, const QByteArray &cpuUsage, const QByteArray &ramUsage);
    // The dispatcher connection is gone: rows, hosts, transfer list and
    // raised alarms go (the accepted alarms stay for the next session).
    void connectionLost();

    // Called by an instance whose record did not read.
    void reportDataException() { emit dataException(); }

signals:
    // A node record that cannot be read: the console drops the connection.
    void dataException();

private:
    instance *newInstance(const QList<QByteArray> &fields);
    void applyRecordTo(instance *node, const std::function<bool()> &read);
    void notifyUsage(instance *node);
    void dropPending();
    void removeRow(instance *node, bool forgetAlarms);

    hostsBaseModel *m_hosts = nullptr;
    instanceAlarms *m_alarms = nullptr;
    QVector<instance *> rows;
    QList<instance *> pending;
    QHash<int, instance *> ids;
    QSet<int> offlineSet;
    QSet<int> idleSet;
    QSet<int> otherSet;
    QSet<int> pausedSet;
    QPointer<QWidget> m_windowParent;
    bool m_showFloating = true;
    bool m_showPopups = true;
    bool m_transferRunning = false;
};
