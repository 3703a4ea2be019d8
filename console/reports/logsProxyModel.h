#pragma once

#include <core/HeaderColumnsProxyModel.h>

#include <QPointer>
#include <QSet>
#include <QVector>

class dlog;
class logsBaseModel;

// A log view's window on the event log: the view's own columns (by
// content key), its filters by type, job, chunk, host, address and user,
// and sorting that knows addresses and times.
class logsProxyModel : public HeaderColumnsProxyModel
{
    Q_OBJECT

public:
    // `columns` is the view's list; it is read live, never copied.
    logsProxyModel(QObject *parent, const HeaderColumnList *columns);

    // The base column a content key names, or -1.
    static int columnOfKey(const QString &key);

    void setStatusFilter(int mask);
    int getStatusFilter() const { return m_statusMask; }
    void setJobFilter(const QString &text);
    QString getJobFilter() const { return m_jobFilter; }
    void setChunkFilter(const QString &text);
    QString getChunkFilter() const { return m_chunkFilter; }
    void setUserFilter(const QString &text);
    QString getUserFilter() const { return m_userFilter; }
    void setIpFilter(const QString &text);
    QString getIpFilter() const { return m_ipFilter; }
    void setHostFilter(const QString &text);
    QString getHostFilter() const { return m_hostFilter; }

    void setSourceModel(QAbstractItemModel *model) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // Every cell of a row of the log as it is: a view lays out a hundred
    // thousand rows asking each.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void beginColumnsReset() override;
    void endColumnsReset() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

protected:
    int sourceColumnOfKey(const QString &key) const override;
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool sortedSourceRows(const QModelIndex &sourceParent, QVector<int> &rows) const override;

private:
    // What the filters and sorts read of a row, as the log model keeps it:
    // a sort of a hundred thousand rows compares each row many times.
    struct RowKey
    {
        const dlog *entry = nullptr;
        qint64 time = 0;
        int type = 0;
    };
    // The key of a row of the log model; rows beyond it have no entry.
    RowKey rowKey(int sourceRow) const;
    // sourceColumnOf(), remembered for the last column asked.
    int cachedSourceColumn(int proxyColumn) const;

    QPointer<logsBaseModel> m_logs;
    mutable int m_cachedColumn = -1;
    mutable const void *m_cachedHeader = nullptr;
    mutable int m_cachedSource = -1;
    int m_statusMask = -1;
    QString m_jobFilter;
    QString m_chunkFilter;
    QSet<QString> m_jobIds;
    QSet<QString> m_chunkIds;
    QString m_userFilter;
    QString m_ipFilter;
    QString m_hostFilter;
};
