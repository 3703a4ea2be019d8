#pragma once

#include "SortFilterTreeProxyModel.h"

#include <rframework/Pacer.h>

#include <QHash>
#include <QMetaObject>
#include <QModelIndex>
#include <QSet>
#include <QTimer>
#include <QVariant>
#include <QVector>

// The rows one source parent shows. A proxy index points at the mapping of
// its parent, so parent() and mapToSource() are array look-ups.
struct SortFilterTreeMapping
{
    // Column 0 of the source parent; invalid for the root.
    QModelIndex sourceParent;
    SortFilterTreeMapping *parent = nullptr;
    // Shown source rows in shown order, and the reverse (-1: hidden); the
    // latter has one entry per source row.
    QVector<int> proxyToSource;
    QVector<int> sourceToProxy;
    // Mappings of this parent's rows (each of them shown).
    QVector<SortFilterTreeMapping *> children;
    // Rows whose values changed since the last pass: ChangeEffect bits per
    // source row (empty while none is waiting) and the rows themselves.
    QVector<quint8> pending;
    QVector<int> pendingRows;
    // Set while a pass or a removal drops this mapping.
    bool dead = false;
    // Set while a pass rearranges this mapping's rows.
    bool rearranged = false;
    // A first pass in steps over many rows: the source rows in shown order
    // (those from `stepAt` on still to filter) and the rows it accepted
    // after the first page, shown together when it ends.
    bool stepping = false;
    QVector<int> stepRows;
    int stepAt = 0;
    QVector<int> stepFound;
};

// Sort keys of one mapping's rows, taken on first use and kept only while
// one sort, pass or insertion lasts (values change between them).
struct SortFilterTreeKeys
{
    enum State : quint8 { Unknown, Number, Other };
    const SortFilterTreeMapping *mapping = nullptr;
    int column = -1;
    QVector<QVariant> values;
    // A key of a kind that valueLess() compares as a double is kept as one
    // (NaN as valueLess places it), and compared without the variant.
    QVector<double> numbers;
    QVector<quint8> states;
};

class SortFilterTreeProxyModelPrivate
{
public:
    using Mapping = SortFilterTreeMapping;

    explicit SortFilterTreeProxyModelPrivate(SortFilterTreeProxyModel *owner);
    ~SortFilterTreeProxyModelPrivate();

    QAbstractItemModel *source() const { return q->sourceModel(); }

    // Look-ups; get() builds the mapping of a shown parent on demand.
    Mapping *find(const QModelIndex &sourceParent) const;
    Mapping *get(const QModelIndex &sourceParent);
    Mapping *mappingOfProxyParent(const QModelIndex &proxyParent);
    Mapping *build(const QModelIndex &sourceParent, Mapping *parent);
    // Filters a stepping mapping's rows until the end or the slice's end;
    // true at the end.
    bool filterSteps(Mapping *mapping, const RFramework::PaceSlice &slice);
    // Shows what a stepping mapping found and ends its pass.
    void endSteps(Mapping *mapping);
    // Filters and shows the rest of a stepping mapping's rows now.
    void finishSteps(Mapping *mapping);
    void finishAllSteps();
    // One slice of the oldest pass; true when no pass is left.
    bool step(const RFramework::PaceSlice &slice);
    QModelIndex proxyIndexOf(const Mapping *mapping) const;

    // Ordering: the sort column's comparison, ties by source row.
    int effectiveSortColumn(const Mapping *mapping) const;
    bool rowLess(const Mapping *mapping, int column, int left, int right) const;
    // Keys for `mapping` from now until dropKeys(), where the proxy has
    // them; rowLess() uses them for that mapping.
    void takeKeys(const Mapping *mapping, int column);
    void dropKeys();
    // The key's state, and its value in keys.values or keys.numbers.
    SortFilterTreeKeys::State keyOf(int sourceRow) const;
    void sortShownRows(const Mapping *mapping, QVector<int> &rows) const;
    static void indexRows(Mapping *mapping, int from = 0);

    // Drops mappings: out of the look-ups now, deleted by sweep().
    void retire(Mapping *mapping);
    void sweep();
    void clearAll();

    void markChanged(Mapping *mapping, int sourceRow, int effects);
    void schedulePass();
    void applyPending();
    void rebuildAll(QAbstractItemModel::LayoutChangeHint hint);

    // Source notices.
    void connectSource(QAbstractItemModel *model);
    void disconnectSource();
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                           const QVector<int> &roles);
    void sourceRowsAboutToBeInserted(const QModelIndex &parent);
    void sourceRowsInserted(const QModelIndex &parent, int first, int last);
    // Shows new source rows (sorts `rows`).
    void insertShown(Mapping *mapping, QVector<int> &rows);
    void sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void sourceRowsRemoved(const QModelIndex &parent, int first, int last);
    void sourceLayoutAboutToBeChanged();
    void sourceLayoutChanged();
    void sourceAboutToBeReset();
    void sourceReset();
    void rekeyChildren(Mapping *mapping, int fromRow, int delta);

    SortFilterTreeProxyModel *q;
    Mapping *root = nullptr;
    QHash<QModelIndex, Mapping *> mappings;
    mutable SortFilterTreeKeys keys;
    QSet<Mapping *> changedMappings;
    QVector<Mapping *> graveyard;
    QTimer passTimer;
    // First passes in steps: whether the proxy takes them, the mappings
    // under way, and the turn of their next step. A rebuild that maps the
    // views' indexes again builds whole mappings (blocked).
    bool steppedPasses = false;
    int stepsBlocked = 0;
    QVector<Mapping *> steppers;
    RFramework::PacedTask stepper;
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    bool dynamic = true;
    QVector<QMetaObject::Connection> connections;
    // Across a layout change of the source: the persistent indexes and the
    // source rows they stood for.
    QModelIndexList layoutProxyIndexes;
    QVector<QPersistentModelIndex> layoutSourceIndexes;
};
