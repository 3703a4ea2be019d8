#pragma once

#include <layouts/HeaderColumn.h>

#include <QSet>
#include <QSortFilterProxyModel>

// A log view's window on the event log: the view's own columns (by
// content key), its filters by type, job, chunk, host, address and user,
// and sorting that knows addresses and times.
class logsProxyModel : public QSortFilterProxyModel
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

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void beginColumnsReset();
    void endColumnsReset();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    int baseColumnOf(int proxyColumn) const;
    QModelIndex sourceRowIndex(const QModelIndex &proxyIndex) const;

    const HeaderColumnList *m_columns;
    int m_statusMask = -1;
    QString m_jobFilter;
    QString m_chunkFilter;
    QSet<QString> m_jobIds;
    QSet<QString> m_chunkIds;
    QString m_userFilter;
    QString m_ipFilter;
    QString m_hostFilter;
    int m_resetColumns = 0;
    bool m_columnsHidden = false;
};
