#pragma once

#include "HeaderColumn.h"
#include "SortFilterTreeProxyModel.h"

// A view's window on a model whose columns are the view's own header
// list, read live; every view column is an index on the proxy's row. By
// default a cell shows the source column its content key names, aligned as
// its header column says, and sorting by view column n compares source
// column n (the proxies built on it map it by key).
// It adds no signals, slots or properties, so it carries no meta-object of
// its own (and needs no moc run); the proxies built on it declare theirs.
class HeaderColumnsProxyModel : public SortFilterTreeProxyModel
{
public:
    // `columns` is the view's list; it is read live, never copied.
    HeaderColumnsProxyModel(QObject *parent, const HeaderColumnList *columns);

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Bracket a change of the view's column list: the columns shown before
    // are announced removed, then those of the new list inserted.
    virtual void beginColumnsReset();
    virtual void endColumnsReset();

    // The left address before the right one: IPv4 by value, others by text;
    // unreadable or mixed kinds keep their order.
    static bool addressLess(const QString &leftText, const QString &rightText);

protected:
    // The source column a content key names, or -1.
    virtual int sourceColumnOfKey(const QString &key) const;
    // The content key of a view column, empty beyond the list.
    QString keyOf(int proxyColumn) const;
    int sourceColumnOf(int proxyColumn) const;
    // The source index of a view index's row (its first column).
    QModelIndex sourceRowIndex(const QModelIndex &proxyIndex) const;
    void refilterIf(bool refilter);

    const HeaderColumnList *m_columns;

private:
    int m_resetColumns = 0;
    bool m_columnsHidden = false;
};
