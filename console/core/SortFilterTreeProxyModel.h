#pragma once

#include <QAbstractProxyModel>

#include <memory>

class SortFilterTreeProxyModelPrivate;

// A sorting and filtering proxy over a tree (or a list) that keeps, per
// source parent, the rows it shows in sorted order and touches only what
// changed: a changed row is filtered again and moved inside its own parent
// by binary search, an inserted row goes straight to its place, a removed
// row goes alone. Everything is sorted and filtered again only when the
// sort column or order changes or the filter is invalidated.
//
// Changes of the source's values wait for the end of the event-loop turn
// (or the change delay) and are then applied together under one layout
// change limited to the parents whose rows moved, came or went; only the
// persistent indexes below those parents are touched.
//
// Rows that compare equal keep their source order, so whatever changes
// came before, the order is the one a full stable sort would give.
//
// It adds no signals, slots or properties, so it carries no meta-object of
// its own; the proxies built on it declare theirs.
class SortFilterTreeProxyModel : public QAbstractProxyModel
{
public:
    // What a change of the source's values can do to a row.
    enum ChangeEffect { NoEffect = 0, Refilter = 1, Resort = 2 };

    explicit SortFilterTreeProxyModel(QObject *parent = nullptr);
    ~SortFilterTreeProxyModel() override;

    void setSourceModel(QAbstractItemModel *model) override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QItemSelection mapSelectionToSource(const QItemSelection &selection) const override;
    QItemSelection mapSelectionFromSource(const QItemSelection &selection) const override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    // Horizontal sections are the source's, vertical ones numbered.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Sorts by a source column; -1, or a column the source lacks, keeps
    // the source order. Always a full sort.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;

    // Whether changes of the source's values filter and move their rows
    // again (on unless set otherwise).
    void setDynamicSortFilter(bool on);
    bool dynamicSortFilter() const;
    // How long changed rows wait for others before they are filtered and
    // sorted again; 0 (the default) waits for the end of the turn.
    void setChangeDelay(int ms);
    int changeDelay() const;
    // Filters and sorts the changed rows now.
    void applyPendingChanges();

    // Filters and sorts every row again.
    void invalidate();

    // Where first passes go in steps (setFirstPassInSteps), whether one has
    // rows still to show, and all of them filtered and shown now: for what
    // needs every row (select all, expand all, a look-up by source index).
    bool isStepping() const;
    void finishSteps();

protected:
    virtual bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const;
    // Source indexes at the sort column; by default their display texts.
    virtual bool lessThan(const QModelIndex &left, const QModelIndex &right) const;
    // A proxy whose lessThan is valueLess() of one value per row says so
    // here and gives that value through sortKey(); a sort or a pass then
    // takes each row's value once instead of twice per comparison.
    virtual bool hasSortKeys() const;
    // The value lessThan() compares for a source index at the sort column.
    virtual QVariant sortKey(const QModelIndex &sourceIndex) const;
    // Where the source keeps a parent's rows in the order the current sort
    // gives them (ties by row), the rows in that order: a parent's rows
    // are then filtered in that order instead of sorted. False otherwise.
    virtual bool sortedSourceRows(const QModelIndex &sourceParent, QVector<int> &rows) const;
    // ChangeEffect bits for a change of the source's values in the range;
    // by default a re-filter, and a re-sort when the range holds the sort
    // column.
    virtual int changeEffects(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                              const QVector<int> &roles) const;
    // Tells the views which shown cells changed; by default the same
    // columns of every shown row of the range, one notice per run of
    // adjacent rows.
    virtual void forwardDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                    const QVector<int> &roles);
    // Called before changed rows are placed again. A source that holds back
    // its change notices sends them here: the rows left in place must be in
    // order by the values the pass reads.
    virtual void takeHeldBackChanges();
    // The filter's terms changed: filters and sorts every row again.
    void invalidateFilter();
    // The source index of a proxy row (its first column).
    QModelIndex mapRowToSource(const QModelIndex &proxyIndex) const;
    // Whether the rows a source parent shows are kept already; until a view
    // asks for them, they are what filterAcceptsRow() accepts.
    bool hasMappedRows(const QModelIndex &sourceParent) const;
    // The same, with a first pass in steps over them ended: the kept rows
    // are all the filter accepts.
    bool hasAllMappedRows(const QModelIndex &sourceParent) const;
    // A parent of many rows whose order is known before they are filtered
    // (no sort, or the rows sortedSourceRows() gives) is filtered in steps
    // when first shown: the first page at once, the rest over the next
    // turns of the event loop (a few milliseconds each), shown together at
    // the end in one insertion. A rebuild that maps the views' indexes and
    // a change of the parent's rows (inserted or removed) finish the pass
    // first; changed values wait for its end. Off unless set.
    void setFirstPassInSteps(bool on);

private:
    friend class SortFilterTreeProxyModelPrivate;
    std::unique_ptr<SortFilterTreeProxyModelPrivate> m_d;
};
