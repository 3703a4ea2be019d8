/*
 * Filters and sorts a tree model parent by parent. Each source parent the views reach gets a
 * mapping, built on first use, that holds its accepted rows in shown order and each source row's
 * shown place or -1. A proxy index carries its parent's mapping as its internal pointer. Source
 * insertions and removals are followed in place, while source layout changes, sort() and
 * invalidate() rebuild the mappings and carry persistent indexes over by source row. With dynamic
 * sorting, changed cells only mark their rows, and a timer re-places them in one pass. Retired
 * mappings are deleted only after the notices that let views drop indexes into them.
 */
#include "SortFilterTreeProxyModel.h"

#include "SortFilterTreeProxyModel_p.h"
#include "ValueOrder.h"

#include <QElapsedTimer>
#include <QItemSelection>

#include <algorithm>
#include <cmath>
#include <limits>
#include <iterator>
#include <numeric>
#include <utility>

namespace {

// Sorted `placing` merged into sorted `rest`. Each row's place is found by
// galloping from the last one, so rows passed over in long stretches are
// not all compared (nor their sort keys taken).
template <class Less>
QVector<int> mergeInto(const QVector<int> &rest, const QVector<int> &placing, Less less)
{
    QVector<int> merged;
    merged.reserve(rest.size() + placing.size());
    auto from = rest.cbegin();
    const auto end = rest.cend();
    for (int row : placing) {
        // [from, low) is not after `row`; `high` is after it, or the end.
        auto low = from;
        auto high = from;
        qptrdiff step = 1;
        // Gallops ahead 1, 2, 4, 8… rows while the row is not less than the one at `high`. For
        // example, with a row that belongs after the first 10 rows of `rest`, `high` visits from,
        // from+1, from+3, from+7 and from+15, and `low` ends at from+8, so upper_bound searches
        // only [from+8, from+15) and finds from+10. `placing` must be sorted by the same `less`,
        // since `from` only moves forward.
        while (high != end && !less(row, *high)) {
            low = high + 1;
            // The step is clamped so that `high` never passes `end`.
            high = end - high > step ? high + step : end;
            step *= 2;
        }
        // After the rows it is not less than: std::merge's place for it.
        const auto at = std::upper_bound(low, high, row, less);
        // The rows of `rest` before the found place are copied ahead of the placed row. The next
        // row of `placing` starts its search from here.
        std::copy(from, at, std::back_inserter(merged));
        merged.append(row);
        from = at;
    }
    // Whatever is left of `rest` after the last placed row is appended.
    std::copy(from, end, std::back_inserter(merged));
    return merged;
}

// A pass's mark on a row taken out of its place to be placed again.
constexpr quint8 TakenOut = 0x80;

// Past this many parents a layout change names none (the whole model):
// a list of thousands costs more than it tells.
constexpr int MostNamedParents = 64;

// Past this many places in one parent, rows inserted together go in under
// one layout change of that parent.
constexpr int MostInsertedRuns = 16;

// A first pass in steps: over parents of more rows than this, the first
// page of rows shown at once (or what the first step found in its time),
// then steps of a few milliseconds, the clock read every so many rows.
constexpr int MostRowsAtOnce = 4096;
constexpr int FirstPageRows = 256;
// Four milliseconds, in the nanoseconds that QElapsedTimer::nsecsElapsed reports.
constexpr qint64 FirstStepNs = 4 * 1000 * 1000;
constexpr int ClockStride = 128;

using Mapping = SortFilterTreeMapping;

// A proxy index's internal pointer is the mapping of its parent, the mapping whose proxyToSource
// its row indexes into. This is how index(), parent() and mapToSource() find a row without any
// search.
Mapping *mappingOf(const QModelIndex &proxyIndex)
{
    return static_cast<Mapping *>(proxyIndex.internalPointer());
}

QModelIndex firstColumn(const QModelIndex &index)
{
    // Mappings are keyed by column-0 indexes, so a parent given in any column finds the same
    // mapping.
    return index.column() == 0 ? index : index.sibling(index.row(), 0);
}

} // namespace

// ---- private ------------------------------------------------------------------

SortFilterTreeProxyModelPrivate::SortFilterTreeProxyModelPrivate(SortFilterTreeProxyModel *owner)
    : q(owner), stepper([this](const RFramework::PaceSlice &slice) { return step(slice); })
{
    // A single shot with zero delay by default: marked changes are applied once control returns to
    // the event loop, so a burst of dataChanged notices costs one pass. setChangeDelay() can
    // lengthen the wait.
    passTimer.setSingleShot(true);
    passTimer.setInterval(0);
    QObject::connect(&passTimer, &QTimer::timeout, q, [this] { applyPending(); });
}

SortFilterTreeProxyModelPrivate::~SortFilterTreeProxyModelPrivate()
{
    // Source notices are cut off first, so none reaches this object while its mappings are being
    // torn down.
    disconnectSource();
    clearAll();
}

// Looks a mapping up without building one. Notices about a parent the views never opened find
// nothing and are dropped.
SortFilterTreeMapping *SortFilterTreeProxyModelPrivate::find(const QModelIndex &sourceParent) const
{
    if (!sourceParent.isValid())
        return root;
    return mappings.value(firstColumn(sourceParent), nullptr);
}

SortFilterTreeMapping *SortFilterTreeProxyModelPrivate::get(const QModelIndex &sourceParent)
{
    // The root mapping is kept apart from the hash and built on demand.
    if (!sourceParent.isValid())
        return root ? root : build(QModelIndex(), nullptr);
    const QModelIndex key = firstColumn(sourceParent);
    if (Mapping *known = mappings.value(key, nullptr))
        return known;
    // Only a shown parent gets a mapping.
    Mapping *above = get(key.parent());
    // A parent hidden by the filter, or past the rows its own parent mapped, gets no mapping: its
    // children cannot be reached through the proxy.
    if (!above || key.row() >= above->sourceToProxy.size() || above->sourceToProxy.at(key.row()) < 0)
        return nullptr;
    return build(key, above);
}

SortFilterTreeMapping *SortFilterTreeProxyModelPrivate::mappingOfProxyParent(const QModelIndex &proxyParent)
{
    if (!proxyParent.isValid())
        return get(QModelIndex());
    // Only column-0 items have children in the proxy.
    if (proxyParent.column() != 0)
        return nullptr;
    const Mapping *above = mappingOf(proxyParent);
    // A proxy row past the shown rows, as from a stale index, yields no mapping.
    if (proxyParent.row() >= above->proxyToSource.size())
        return nullptr;
    const QModelIndex sourceParent =
        source()->index(above->proxyToSource.at(proxyParent.row()), 0, above->sourceParent);
    if (Mapping *known = mappings.value(sourceParent, nullptr))
        return known;
    return build(sourceParent, const_cast<Mapping *>(above));
}

SortFilterTreeMapping *SortFilterTreeProxyModelPrivate::build(const QModelIndex &sourceParent, Mapping *parent)
{
    Mapping *mapping = new Mapping;
    mapping->sourceParent = sourceParent;
    mapping->parent = parent;
    const int rows = source()->rowCount(sourceParent);
    mapping->sourceToProxy.fill(-1, rows);
    QVector<int> sorted;
    // A pass in steps is taken only when walking order is already shown order: there is no sort
    // column, or the subclass hands over every row already sorted. A presorted list of another
    // length is ignored and the rows are sorted here instead.
    const bool unsorted = effectiveSortColumn(mapping) < 0;
    const bool presorted = !unsorted && q->sortedSourceRows(sourceParent, sorted) && sorted.size() == rows;
    // stepsBlocked is raised while rebuilds remap persistent indexes. The rows they look for must
    // be found at once, so the whole parent is then filtered in one go.
    if ((unsorted || presorted) && steppedPasses && !stepsBlocked && rows > MostRowsAtOnce) {
        if (unsorted) {
            sorted.resize(rows);
            std::iota(sorted.begin(), sorted.end(), 0);
        }
        mapping->stepping = true;
        mapping->stepRows = std::move(sorted);
        QElapsedTimer clock;
        clock.start();
        // For example, with 10,000 unsorted rows this takes rows 0, 1, 2… until 256 are accepted
        // or about 4 ms have gone. The clock is read only every 128 rows, so the first step can
        // run up to 127 filter calls past its limit.
        while (mapping->stepAt < rows && mapping->proxyToSource.size() < FirstPageRows) {
            const int row = mapping->stepRows.at(mapping->stepAt++);
            if (q->filterAcceptsRow(row, sourceParent))
                mapping->proxyToSource.append(row);
            if (mapping->stepAt % ClockStride == 0 && clock.nsecsElapsed() >= FirstStepNs)
                break;
        }
        // The pass queues behind older ones, since step() works only on the first of `steppers`.
        steppers.append(mapping);
        stepper.schedule();
    } else if (presorted) {
        mapping->proxyToSource.reserve(rows);
        // The subclass's order is kept as it is; filtering it leaves it sorted.
        for (int row : qAsConst(sorted)) {
            if (q->filterAcceptsRow(row, sourceParent))
                mapping->proxyToSource.append(row);
        }
    } else {
        mapping->proxyToSource.reserve(rows);
        for (int row = 0; row < rows; ++row) {
            if (q->filterAcceptsRow(row, sourceParent))
                mapping->proxyToSource.append(row);
        }
        // Unsorted and unpresorted rows are filtered in source order, then sorted in one go.
        sortShownRows(mapping, mapping->proxyToSource);
    }
    // Fills sourceToProxy for the rows shown so far. A stepping mapping's later rows keep -1 until
    // endSteps() shows them.
    indexRows(mapping);
    if (parent) {
        // The mapping is hashed by its column-0 source parent; the root is not hashed and find()
        // treats the invalid parent specially.
        parent->children.append(mapping);
        mappings.insert(sourceParent, mapping);
    } else {
        root = mapping;
    }
    return mapping;
}

// Found rows gather in stepFound rather than proxyToSource, so that they appear in one insertion
// in endSteps(). Returns whether every row has been filtered. The slice is checked only every 128
// rows.
bool SortFilterTreeProxyModelPrivate::filterSteps(Mapping *mapping, const RFramework::PaceSlice &slice)
{
    const int rows = mapping->stepRows.size();
    while (mapping->stepAt < rows) {
        const int row = mapping->stepRows.at(mapping->stepAt++);
        if (q->filterAcceptsRow(row, mapping->sourceParent))
            mapping->stepFound.append(row);
        if (mapping->stepAt % ClockStride == 0 && slice.expired())
            return mapping->stepAt >= rows;
    }
    return true;
}

void SortFilterTreeProxyModelPrivate::endSteps(Mapping *mapping)
{
    steppers.removeOne(mapping);
    mapping->stepping = false;
    // The walk list is let go; it can hold as many entries as the parent has rows.
    mapping->stepRows = QVector<int>();
    mapping->stepAt = 0;
    const QVector<int> found = std::exchange(mapping->stepFound, QVector<int>());
    // When nothing past the first page passed the filter, no insertion notice is sent.
    if (found.isEmpty())
        return;
    // After every row shown: the pass takes the rows in shown order.
    const int first = mapping->proxyToSource.size();
    // The walk list is already in shown order, and the first page took a prefix of it, so the
    // found rows belong right after the first page and need no sorting.
    q->beginInsertRows(proxyIndexOf(mapping), first, first + found.size() - 1);
    mapping->proxyToSource += found;
    indexRows(mapping, first);
    q->endInsertRows();
}

// Completes a pass at once, with no time limit. A caller must do this before it renumbers or
// re-places a mapping's rows, because stepRows and stepAt hold source row numbers that insertions
// and removals would invalidate.
void SortFilterTreeProxyModelPrivate::finishSteps(Mapping *mapping)
{
    if (!mapping || !mapping->stepping)
        return;
    // The slice never expires, so filterSteps() runs to the end of the list.
    filterSteps(mapping, RFramework::PaceSlice::unbounded());
    endSteps(mapping);
}

void SortFilterTreeProxyModelPrivate::finishAllSteps()
{
    while (!steppers.isEmpty())
        finishSteps(steppers.first());
    // The stepper is cancelled once nothing is left for it to schedule.
    stepper.cancel();
}

// What the oldest pass found shows in a slice of its own, after its last
// rows are filtered.
bool SortFilterTreeProxyModelPrivate::step(const RFramework::PaceSlice &slice)
{
    // Returns true once no pass is left.
    if (steppers.isEmpty())
        return true;
    Mapping *mapping = steppers.first();
    // One call either filters more of the oldest pass within the slice or, once that is done,
    // shows its rows. The insertion notice therefore gets a slice to itself.
    if (mapping->stepAt < mapping->stepRows.size())
        filterSteps(mapping, slice);
    else
        endSteps(mapping);
    return steppers.isEmpty();
}

QModelIndex SortFilterTreeProxyModelPrivate::proxyIndexOf(const Mapping *mapping) const
{
    // The root mapping has no proxy index; its rows are top-level rows.
    if (!mapping || !mapping->parent)
        return QModelIndex();
    // A child mapping's index is its source parent's shown row in the parent mapping, in column 0.
    // If that row is no longer shown, the invalid index is returned.
    const int row = mapping->parent->sourceToProxy.value(mapping->sourceParent.row(), -1);
    return row < 0 ? QModelIndex() : q->createIndex(row, 0, mapping->parent);
}

int SortFilterTreeProxyModelPrivate::effectiveSortColumn(const Mapping *mapping) const
{
    // A sort column past this parent's columns means unsorted for this parent, so rows with fewer
    // columns keep their source order.
    if (sortColumn < 0 || sortColumn >= source()->columnCount(mapping->sourceParent))
        return -1;
    return sortColumn;
}

// Ties fall back to source row order in both directions, which makes the order strict and total.
// Sorting, merging and binary searches therefore agree on one place for every row. Cached keys are
// used only when takeKeys() set them up for this very mapping and column; otherwise the cells go
// through lessThan().
bool SortFilterTreeProxyModelPrivate::rowLess(const Mapping *mapping, int column, int left, int right) const
{
    if (column >= 0 && keys.mapping == mapping && keys.column == column) {
        const bool ascending = sortOrder == Qt::AscendingOrder;
        const auto leftState = keyOf(left);
        const auto rightState = keyOf(right);
        // Two numeric keys compare as doubles. Equal numbers fall through to the row tie-break.
        if (leftState == SortFilterTreeKeys::Number && rightState == SortFilterTreeKeys::Number) {
            const double l = keys.numbers.at(left);
            const double r = keys.numbers.at(right);
            if (l != r)
                return ascending ? l < r : r < l;
        } else {
            const QVariant &l = keys.values.at(left);
            const QVariant &r = keys.values.at(right);
            // Descending swaps the operands instead of negating the result. Equal keys stay equal
            // and reach the tie-break, so equal rows keep their source order in descending sorts
            // as well.
            if (ascending ? valueLess(l, r) : valueLess(r, l))
                return true;
            if (ascending ? valueLess(r, l) : valueLess(l, r))
                return false;
        }
    } else if (column >= 0) {
        const QModelIndex l = source()->index(left, column, mapping->sourceParent);
        const QModelIndex r = source()->index(right, column, mapping->sourceParent);
        const bool ascending = sortOrder == Qt::AscendingOrder;
        if (ascending ? q->lessThan(l, r) : q->lessThan(r, l))
            return true;
        if (ascending ? q->lessThan(r, l) : q->lessThan(l, r))
            return false;
    }
    return left < right;
}

void SortFilterTreeProxyModelPrivate::sortShownRows(const Mapping *mapping, QVector<int> &rows) const
{
    // The rows come in source order; a stable sort keeps that order among
    // equals, which is the tie-break rowLess applies.
    const int column = effectiveSortColumn(mapping);
    if (column < 0 || rows.size() < 2)
        return;
    // Cells are made when compared rather than kept for every row: a list
    // of a hundred thousand indexes is megabytes of fresh memory.
    QAbstractItemModel *model = source();
    const QModelIndex parent = mapping->sourceParent;
    const auto cell = [&](int i) { return model->index(rows.at(i), column, parent); };
    // Positions into `rows` are sorted, not the rows themselves. The comparators index the
    // per-position keys and cells by them.
    QVector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Rows that come in order, or in the reverse order (a log by time,
    // newest first), are put in place in one pass instead of sorted.
    // Equal rows keep their source order either way.
    const auto sortStable = [&order](const auto &less) {
        if (std::is_sorted(order.begin(), order.end(), less))
            return;
        // With no adjacent pair in ascending order, the sequence is non-increasing. It is
        // reversed, then each run of equal elements is reversed back so that equals keep their
        // order. For example, keys [3,2,2,1] at positions 0-3 reverse to positions [3,2,1,0]; the
        // run of 2s, [2,1], turns back to [1,2], which gives [3,1,2,0].
        if (std::adjacent_find(order.begin(), order.end(), less) == order.end()) {
            std::reverse(order.begin(), order.end());
            for (auto run = order.begin(); run != order.end();) {
                auto end = run + 1;
                // In the reversed, non-decreasing sequence, "not less" between neighbours means
                // equal.
                while (end != order.end() && !less(*(end - 1), *end))
                    ++end;
                std::reverse(run, end);
                run = end;
            }
            return;
        }
        // The plain comparators carry no row tie-break, so a stable sort is what keeps equal rows
        // in source order.
        std::stable_sort(order.begin(), order.end(), less);
    };
    if (q->hasSortKeys()) {
        QVector<QVariant> values(rows.size());
        bool texts = true;
        for (int i = 0; i < rows.size(); ++i) {
            // Each row's key is fetched once here, not once per comparison.
            values[i] = q->sortKey(cell(i));
            const QVariant &value = values.at(i);
            // The text path is taken only when every key is a string, invalid or null.
            texts = texts && (!value.isValid() || value.isNull() || value.userType() == QMetaType::QString);
        }
        if (texts) {
            // Texts (names, mostly) are folded once per row instead of twice
            // per comparison; the order is valueLess()'s.
            QVector<QString> raw(rows.size());
            QVector<QString> folded(rows.size());
            for (int i = 0; i < rows.size(); ++i) {
                // Invalid and null keys stay empty strings in both `raw` and `folded`.
                if (values.at(i).userType() == QMetaType::QString)
                    raw[i] = values.at(i).toString();
                folded[i] = raw.at(i).toCaseFolded();
            }
            const auto less = [&](int a, int b) {
                return textLess(raw.at(a), folded.at(a), raw.at(b), folded.at(b));
            };
            if (sortOrder == Qt::AscendingOrder)
                sortStable(less);
            else
                sortStable([&](int a, int b) { return less(b, a); });
        } else if (sortOrder == Qt::AscendingOrder)
            sortStable([&](int a, int b) { return valueLess(values.at(a), values.at(b)); });
        else
            sortStable([&](int a, int b) { return valueLess(values.at(b), values.at(a)); });
    } else if (sortOrder == Qt::AscendingOrder)
        sortStable([&](int a, int b) { return q->lessThan(cell(a), cell(b)); });
    else
        sortStable([&](int a, int b) { return q->lessThan(cell(b), cell(a)); });
    // Turns sorted positions back into source rows: rows[i] becomes the source row at the i-th
    // sorted position.
    const QVector<int> sourceOrder = rows;
    for (int i = 0; i < order.size(); ++i)
        rows[i] = sourceOrder.at(order.at(i));
}

// Prepares the lazy key cache for one mapping and column at a time. Without keys from the
// subclass, or with no sort column, rowLess() falls back to lessThan() on cells.
void SortFilterTreeProxyModelPrivate::takeKeys(const Mapping *mapping, int column)
{
    if (column < 0 || !q->hasSortKeys()) {
        dropKeys();
        return;
    }
    keys.mapping = mapping;
    keys.column = column;
    // The buffers stay between uses; `known` says which values are current.
    const int rows = mapping->sourceToProxy.size();
    // All states go back to Unknown on every use, so keyOf() computes keys only for the rows
    // actually compared.
    keys.states.fill(SortFilterTreeKeys::Unknown, rows);
    // The buffers only grow, and are indexed by source row of the parent.
    if (keys.values.size() < rows) {
        keys.values.resize(rows);
        keys.numbers.resize(rows);
    }
}

void SortFilterTreeProxyModelPrivate::dropKeys()
{
    keys.mapping = nullptr;
    keys.column = -1;
}

SortFilterTreeKeys::State SortFilterTreeProxyModelPrivate::keyOf(int sourceRow) const
{
    const auto known = SortFilterTreeKeys::State(keys.states.at(sourceRow));
    if (known != SortFilterTreeKeys::Unknown)
        return known;
    QVariant value = q->sortKey(source()->index(sourceRow, keys.column, keys.mapping->sourceParent));
    // The kinds valueLess compares as doubles, exactly (wider integers
    // are compared as integers there).
    auto state = SortFilterTreeKeys::Other;
    // A null variant counts as Other whatever its type, so it is compared as a variant.
    switch (value.isNull() ? QMetaType::UnknownType : value.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // NaN is turned into minus infinity, so it sorts below every other number and equal to
        // other NaNs, and the comparison stays consistent.
        keys.numbers[sourceRow] = std::isnan(number) ? -std::numeric_limits<double>::infinity() : number;
        state = SortFilterTreeKeys::Number;
        break;
    }
    default:
        break;
    }
    // Against a key of another kind a number is compared as a variant.
    keys.values[sourceRow] = std::move(value);
    keys.states[sourceRow] = state;
    return state;
}

// Writes sourceToProxy for proxy rows from `from` on. Entries of rows no longer shown are not
// touched: callers set them to -1 themselves.
void SortFilterTreeProxyModelPrivate::indexRows(Mapping *mapping, int from)
{
    for (int row = from; row < mapping->proxyToSource.size(); ++row)
        mapping->sourceToProxy[mapping->proxyToSource.at(row)] = row;
}

// The mapping is marked dead and parked instead of deleted. Proxy indexes still point at it until
// the persistent indexes are changed and the notices end, and applyPending() reads `dead` through
// them. sweep() does the deleting.
void SortFilterTreeProxyModelPrivate::retire(Mapping *mapping)
{
    mapping->dead = true;
    if (mapping->stepping) {
        mapping->stepping = false;
        steppers.removeOne(mapping);
    }
    // Only child mappings are in the hash; the root is held apart.
    if (mapping->parent)
        mappings.remove(mapping->sourceParent);
    else if (root == mapping)
        root = nullptr;
    // A retired mapping is dropped from the next pass, so that pass never works on freed memory.
    changedMappings.remove(mapping);
    // Retiring recurses through the whole subtree, whose mappings are all unreachable once this
    // one goes.
    for (Mapping *child : qAsConst(mapping->children))
        retire(child);
    mapping->children.clear();
    graveyard.append(mapping);
}

void SortFilterTreeProxyModelPrivate::sweep()
{
    qDeleteAll(graveyard);
    graveyard.clear();
}

void SortFilterTreeProxyModelPrivate::clearAll()
{
    if (root)
        retire(root);
    mappings.clear();
    changedMappings.clear();
    // Pending marks died with their mappings, so no pass and no step is left to run.
    passTimer.stop();
    stepper.cancel();
    sweep();
}

void SortFilterTreeProxyModelPrivate::markChanged(Mapping *mapping, int sourceRow, int effects)
{
    // A row past the mapped rows is ignored.
    if (sourceRow < 0 || sourceRow >= mapping->sourceToProxy.size())
        return;
    // `pending` is one byte of effects per source row, allocated on the first mark. pendingRows
    // lists each marked row once, so a pass visits only changed rows. For example, marking row 7
    // for Refilter and then for Resort leaves both bits in pending[7] and row 7 once in the list.
    if (mapping->pending.isEmpty())
        mapping->pending.fill(0, mapping->sourceToProxy.size());
    if (!mapping->pending.at(sourceRow))
        mapping->pendingRows.append(sourceRow);
    mapping->pending[sourceRow] |= quint8(effects);
    changedMappings.insert(mapping);
}

void SortFilterTreeProxyModelPrivate::schedulePass()
{
    // A running timer is not restarted, so the delay counts from the first change of a burst
    // rather than the last one.
    if (!changedMappings.isEmpty() && !passTimer.isActive())
        passTimer.start();
}

void SortFilterTreeProxyModelPrivate::applyPending()
{
    // A hook, empty here, that runs before the batch is taken, so whatever it marks joins this
    // pass.
    q->takeHeldBackChanges();
    passTimer.stop();
    if (changedMappings.isEmpty())
        return;
    // Changed rows are placed among all the rows their parent shows: a
    // pass in steps ends first (its rows were filtered by the new values).
    const QList<Mapping *> changed = changedMappings.values();
    for (Mapping *mapping : changed)
        finishSteps(mapping);
    // The set is emptied after the move, so marks made during this pass's notices start a new
    // batch.
    const QSet<Mapping *> batch = std::move(changedMappings);
    changedMappings.clear();

    struct Change
    {
        Mapping *mapping;
        QVector<int> rows;
        QVector<int> hidden;
    };
    QVector<Change> changes;
    bool shownOrHidden = false;
    for (Mapping *mapping : batch) {
        const int column = effectiveSortColumn(mapping);
        QVector<int> placing;
        QVector<int> hidden;
        for (int row : qAsConst(mapping->pendingRows)) {
            const int effects = mapping->pending.at(row);
            const bool was = mapping->sourceToProxy.at(row) >= 0;
            // Only a Refilter change asks the filter again; otherwise the row keeps its
            // visibility.
            const bool shown = (effects & SortFilterTreeProxyModel::Refilter)
                                   ? q->filterAcceptsRow(row, mapping->sourceParent)
                                   : was;
            if (!shown) {
                if (was) {
                    hidden.append(row);
                    // A shown row that goes is marked TakenOut, so it is left out of `rest`.
                    mapping->pending[row] = TakenOut;
                }
            } else if (!was) {
                // A newly accepted row has no place yet and must be placed.
                placing.append(row);
            } else if ((effects & SortFilterTreeProxyModel::Resort) && column >= 0) {
                placing.append(row);
                mapping->pending[row] = TakenOut;
            }
        }
        if (!placing.isEmpty() || !hidden.isEmpty()) {
            // The rows left in place are still in order: only changed rows
            // can be out of it. The changed ones are sorted among
            // themselves and merged in.
            QVector<int> rest;
            rest.reserve(mapping->proxyToSource.size());
            // `rest` keeps the proxy order of the rows that stay, which is still sorted.
            for (int row : qAsConst(mapping->proxyToSource)) {
                if (mapping->pending.at(row) != TakenOut)
                    rest.append(row);
            }
            takeKeys(mapping, column);
            const auto less = [&](int a, int b) { return rowLess(mapping, column, a, b); };
            std::sort(placing.begin(), placing.end(), less);
            // For example, with `rest` ordered by key as rows 4, 9, 12 and a changed row 7 whose
            // key now lies between those of rows 4 and 9, the merged list is 4, 7, 9, 12.
            QVector<int> merged = mergeInto(rest, placing, less);
            dropKeys();
            // No layout change is sent when the order comes out the same, as when a changed value
            // keeps its row's place.
            if (merged != mapping->proxyToSource) {
                // Only a pure reordering keeps VerticalSortHint; any row shown or hidden means
                // NoLayoutChangeHint.
                shownOrHidden = shownOrHidden || merged.size() != mapping->proxyToSource.size()
                                || !hidden.isEmpty();
                changes.append({mapping, std::move(merged), std::move(hidden)});
            }
        }
        mapping->pending.clear();
        mapping->pendingRows.clear();
    }
    if (changes.isEmpty())
        return;

    QList<QPersistentModelIndex> parents;
    // With more than 64 parents the list stays empty, which names the whole model.
    if (changes.size() <= MostNamedParents) {
        for (const Change &change : qAsConst(changes))
            parents.append(proxyIndexOf(change.mapping));
    }
    const auto hint = shownOrHidden ? QAbstractItemModel::NoLayoutChangeHint
                                    : QAbstractItemModel::VerticalSortHint;
    emit q->layoutAboutToBeChanged(parents, hint);

    // A row that goes takes the mappings below it along (only now: until
    // the notice above, the views may still walk into them).
    for (const Change &change : qAsConst(changes)) {
        // A mapping already retired in this pass, as below another hidden row, is skipped.
        if (change.hidden.isEmpty() || change.mapping->dead)
            continue;
        const QSet<int> gone(change.hidden.begin(), change.hidden.end());
        auto &children = change.mapping->children;
        for (int i = children.size() - 1; i >= 0; --i) {
            Mapping *child = children.at(i);
            if (gone.contains(child->sourceParent.row())) {
                children.remove(i);
                retire(child);
            }
        }
    }
    // `rearranged` marks the mappings whose persistent indexes need remapping, so the scan below
    // tests one flag per index instead of searching `changes`.
    for (const Change &change : qAsConst(changes))
        change.mapping->rearranged = !change.mapping->dead;
    // Only the persistent indexes of rearranged parents (and of those
    // below rows that went) change.
    const QModelIndexList persistent = q->persistentIndexList();
    // Positions in `persistent` and the source rows they stood for (-1:
    // gone).
    QVector<QPair<int, int>> affected;
    // Each persistent index's source row is recorded while proxyToSource still has the old order.
    // Indexes into dead mappings will become invalid.
    for (int i = 0; i < persistent.size(); ++i) {
        const QModelIndex &index = persistent.at(i);
        const Mapping *mapping = mappingOf(index);
        if (mapping->dead)
            affected.append(qMakePair(i, -1));
        else if (mapping->rearranged)
            affected.append(qMakePair(i, mapping->proxyToSource.value(index.row(), -1)));
    }
    for (Change &change : changes) {
        if (change.mapping->dead)
            continue;
        change.mapping->proxyToSource = std::move(change.rows);
        // Every entry is reset to -1 before reindexing, so hidden rows read as not shown.
        std::fill(change.mapping->sourceToProxy.begin(), change.mapping->sourceToProxy.end(), -1);
        indexRows(change.mapping);
    }
    // Only indexes whose row changed are handed on, one by one: lists of
    // them would cost an allocation per entry. The model files a moved
    // index after any index still standing at its new place, so the order
    // of the calls does not matter.
    for (const auto &entry : qAsConst(affected)) {
        const QModelIndex &index = persistent.at(entry.first);
        QModelIndex moved;
        if (entry.second >= 0) {
            Mapping *mapping = mappingOf(index);
            const int row = mapping->sourceToProxy.value(entry.second, -1);
            // An index whose row did not move is left alone.
            if (row == index.row())
                continue;
            // A row that is no longer shown gets the invalid index.
            if (row >= 0)
                moved = q->createIndex(row, index.column(), mapping);
        }
        q->changePersistentIndex(index, moved);
    }
    for (const Change &change : qAsConst(changes))
        change.mapping->rearranged = false;
    emit q->layoutChanged(parents, hint);
    // Retired mappings are freed only now, after the views have been told and their indexes moved
    // off them.
    sweep();
}

// Used by sort() and invalidate(). The source row of every persistent index is noted, all mappings
// are dropped, and the rows are mapped again; only the mappings on the way to those rows are
// rebuilt at once.
void SortFilterTreeProxyModelPrivate::rebuildAll(QAbstractItemModel::LayoutChangeHint hint)
{
    emit q->layoutAboutToBeChanged(QList<QPersistentModelIndex>(), hint);
    const QModelIndexList from = q->persistentIndexList();
    QVector<QModelIndex> sources;
    sources.reserve(from.size());
    for (const QModelIndex &index : from)
        sources.append(q->mapRowToSource(index));
    if (root)
        retire(root);
    changedMappings.clear();
    passTimer.stop();
    QModelIndexList to;
    to.reserve(from.size());
    // A row the views hold may lie past any first page.
    ++stepsBlocked;
    // mapFromSource() rebuilds the mappings lazily through get().
    for (int i = 0; i < from.size(); ++i) {
        const QModelIndex shown = q->mapFromSource(sources.at(i));
        // The new index takes the shown row and mapping, but keeps the column the view held.
        to.append(shown.isValid() ? q->createIndex(shown.row(), from.at(i).column(), shown.internalPointer())
                                  : QModelIndex());
    }
    --stepsBlocked;
    q->changePersistentIndexList(from, to);
    // The old mappings are freed only after changePersistentIndexList() has moved every index off
    // them.
    sweep();
    emit q->layoutChanged(QList<QPersistentModelIndex>(), hint);
}

// ---- source notices -----------------------------------------------------------

void SortFilterTreeProxyModelPrivate::connectSource(QAbstractItemModel *model)
{
    using M = QAbstractItemModel;
    connections << QObject::connect(model, &M::dataChanged, q,
                                    [this](const QModelIndex &a, const QModelIndex &b, const QVector<int> &roles) {
                                        sourceDataChanged(a, b, roles);
                                    });
    // Horizontal header changes pass straight through, since headerData() forwards horizontal
    // sections.
    connections << QObject::connect(model, &M::headerDataChanged, q, &M::headerDataChanged);
    connections << QObject::connect(model, &M::rowsAboutToBeInserted, q,
                                    [this](const QModelIndex &parent) { sourceRowsAboutToBeInserted(parent); });
    connections << QObject::connect(model, &M::rowsInserted, q, [this](const QModelIndex &parent, int first, int last) {
        sourceRowsInserted(parent, first, last);
    });
    connections << QObject::connect(model, &M::rowsAboutToBeRemoved, q,
                                    [this](const QModelIndex &parent, int first, int last) {
                                        sourceRowsAboutToBeRemoved(parent, first, last);
                                    });
    connections << QObject::connect(model, &M::rowsRemoved, q, [this](const QModelIndex &parent, int first, int last) {
        sourceRowsRemoved(parent, first, last);
    });
    // Whatever rearranges the source is followed as one layout change.
    const auto before = [this] { sourceLayoutAboutToBeChanged(); };
    const auto after = [this] { sourceLayoutChanged(); };
    connections << QObject::connect(model, &M::layoutAboutToBeChanged, q, before);
    connections << QObject::connect(model, &M::layoutChanged, q, after);
    connections << QObject::connect(model, &M::rowsAboutToBeMoved, q, before);
    connections << QObject::connect(model, &M::rowsMoved, q, after);
    connections << QObject::connect(model, &M::columnsAboutToBeMoved, q, before);
    connections << QObject::connect(model, &M::columnsMoved, q, after);
    // Column changes of the source are rare: a reset answers them.
    const auto resetting = [this] { sourceAboutToBeReset(); };
    const auto reset = [this] { sourceReset(); };
    connections << QObject::connect(model, &M::modelAboutToBeReset, q, resetting);
    connections << QObject::connect(model, &M::modelReset, q, reset);
    connections << QObject::connect(model, &M::columnsAboutToBeInserted, q, resetting);
    connections << QObject::connect(model, &M::columnsInserted, q, reset);
    connections << QObject::connect(model, &M::columnsAboutToBeRemoved, q, resetting);
    connections << QObject::connect(model, &M::columnsRemoved, q, reset);
    // The source is gone and its indexes cannot be asked any more, so the proxy resets and drops
    // everything. The connection list is only emptied.
    connections << QObject::connect(model, &QObject::destroyed, q, [this] {
        q->beginResetModel();
        connections.clear();
        clearAll();
        q->endResetModel();
    });
}

void SortFilterTreeProxyModelPrivate::disconnectSource()
{
    for (const QMetaObject::Connection &connection : qAsConst(connections))
        QObject::disconnect(connection);
    connections.clear();
}

void SortFilterTreeProxyModelPrivate::sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                                        const QVector<int> &roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    // Changed cells that are shown are forwarded even when dynamic sorting is off.
    q->forwardDataChanged(topLeft, bottomRight, roles);
    // Without dynamic sorting and filtering, rows stay where they are until sort() or invalidate()
    // is called.
    if (!dynamic)
        return;
    const int effects = q->changeEffects(topLeft, bottomRight, roles);
    if (!effects)
        return;
    // A parent the views never opened has nothing to re-place.
    Mapping *mapping = find(topLeft.parent());
    if (!mapping)
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        markChanged(mapping, row, effects);
    // All rows of the range join one pass.
    schedulePass();
}

void SortFilterTreeProxyModelPrivate::rekeyChildren(Mapping *mapping, int fromRow, int delta)
{
    // Out of the look-up first, then back under the new keys, so that two
    // children never trade keys half-way.
    QVector<Mapping *> moved;
    for (Mapping *child : qAsConst(mapping->children)) {
        if (child->sourceParent.row() >= fromRow) {
            // For example, inserting 2 rows at 3 moves children at rows 3 and 5 to rows 5 and 7.
            // Re-keying 3 to 5 in place would overwrite the entry of the child still at 5 before
            // that child moved.
            mappings.remove(child->sourceParent);
            moved.append(child);
        }
    }
    for (Mapping *child : qAsConst(moved)) {
        child->sourceParent = source()->index(child->sourceParent.row() + delta, 0, mapping->sourceParent);
        mappings.insert(child->sourceParent, child);
    }
}

// New rows go among all the rows their parent shows; until they come the
// pass reads the rows by their present numbers.
void SortFilterTreeProxyModelPrivate::sourceRowsAboutToBeInserted(const QModelIndex &parent)
{
    // The pass must end while its stepRows still hold the present row numbers.
    finishSteps(find(parent));
}

void SortFilterTreeProxyModelPrivate::sourceRowsInserted(const QModelIndex &parent, int first, int last)
{
    Mapping *mapping = find(parent);
    if (!mapping || first < 0 || last < first)
        return;
    const int count = last - first + 1;
    // For example, with 2 rows inserted at 3, sourceToProxy gains two -1 entries at 3, and a shown
    // source row 5 becomes row 7.
    mapping->sourceToProxy.insert(first, count, -1);
    for (int &row : mapping->proxyToSource) {
        if (row >= first)
            row += count;
    }
    // `pending` exists only while rows are marked, so it is shifted only then.
    if (!mapping->pending.isEmpty())
        mapping->pending.insert(first, count, 0);
    for (int &row : mapping->pendingRows) {
        if (row >= first)
            row += count;
    }
    // Children at or below the insertion move down by `count`.
    rekeyChildren(mapping, first, count);

    QVector<int> accepted;
    for (int row = first; row <= last; ++row) {
        if (q->filterAcceptsRow(row, mapping->sourceParent))
            accepted.append(row);
    }
    if (!accepted.isEmpty())
        insertShown(mapping, accepted);
    // insertShown() may have marked the new rows for Resort, and they join the next pass.
    schedulePass();
}

void SortFilterTreeProxyModelPrivate::insertShown(Mapping *mapping, QVector<int> &rows)
{
    const int column = effectiveSortColumn(mapping);
    takeKeys(mapping, column);
    const auto less = [&](int a, int b) { return rowLess(mapping, column, a, b); };
    // The new rows are sorted among themselves, so their places come out in non-decreasing order
    // and each search can start where the last one ended.
    std::sort(rows.begin(), rows.end(), less);
    // Each new row's place among the rows shown before; new rows with the
    // same place go in together.
    QVector<int> places;
    places.reserve(rows.size());
    const auto &shown = mapping->proxyToSource;
    auto from = shown.begin();
    int runs = 0;
    for (int row : qAsConst(rows)) {
        // Each row goes after every shown row that is not greater than it, the same place
        // std::merge would give.
        const auto at = std::upper_bound(from, shown.end(), row, less);
        // Counts the distinct places. For example, with shown keys 10, 20, 30 and new keys 15, 16,
        // 35, the places are 1, 1 and 3: two runs.
        runs += places.isEmpty() || places.last() != int(at - shown.begin());
        places.append(int(at - shown.begin()));
        from = at;
    }
    const QModelIndex proxyParent = proxyIndexOf(mapping);
    if (runs <= MostInsertedRuns) {
        int inserted = 0;
        int start = 0;
        while (start < rows.size()) {
            int end = start;
            while (end + 1 < rows.size() && places.at(end + 1) == places.at(start))
                ++end;
            // Places refer to the old list, so the rows already inserted shift them. In the
            // example, rows 1-2 go in first, then the third at 3 + 2 = 5.
            const int place = places.at(start) + inserted;
            const int count = end - start + 1;
            q->beginInsertRows(proxyParent, place, place + count - 1);
            // The slots are opened with -1, then filled with the run's rows, and the proxy numbers
            // of every later row are reindexed.
            mapping->proxyToSource.insert(place, count, -1);
            std::copy(rows.begin() + start, rows.begin() + end + 1, mapping->proxyToSource.begin() + place);
            indexRows(mapping, place);
            q->endInsertRows();
            inserted += count;
            start = end + 1;
        }
    } else {
        // Rows scattered over many places: one layout change of this parent
        // instead of an insertion (and a renumbering) per place.
        const QList<QPersistentModelIndex> parents{proxyIndexOf(mapping)};
        emit q->layoutAboutToBeChanged(parents, QAbstractItemModel::NoLayoutChangeHint);
        const QModelIndexList persistent = q->persistentIndexList();
        QModelIndexList moved;
        QVector<int> sourceRows;
        // Only this parent's persistent indexes change here; their source rows are recorded before
        // the merge.
        for (const QModelIndex &index : persistent) {
            if (mappingOf(index) == mapping) {
                moved.append(index);
                sourceRows.append(mapping->proxyToSource.value(index.row(), -1));
            }
        }
        // `rows` is sorted by the same `less`, which mergeInto() requires.
        mapping->proxyToSource = mergeInto(mapping->proxyToSource, rows, less);
        indexRows(mapping);
        QModelIndexList to;
        to.reserve(moved.size());
        for (int i = 0; i < moved.size(); ++i) {
            const int row = mapping->sourceToProxy.value(sourceRows.at(i), -1);
            // Rows that stay shown only move, so every recorded row should find its new place.
            to.append(row < 0 ? QModelIndex() : q->createIndex(row, moved.at(i).column(), mapping));
        }
        q->changePersistentIndexList(moved, to);
        emit q->layoutChanged(parents, QAbstractItemModel::NoLayoutChangeHint);
    }
    dropKeys();
    // While changed rows wait out of their places, a binary search can land
    // beside one of them: new rows then wait with them.
    if (!mapping->pendingRows.isEmpty() && column >= 0) {
        for (int row : qAsConst(rows))
            markChanged(mapping, row, SortFilterTreeProxyModel::Resort);
    }
}

void SortFilterTreeProxyModelPrivate::sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    Mapping *mapping = find(parent);
    if (!mapping || first < 0 || last < first)
        return;
    // Pending steps end first: their source row numbers are about to become invalid, and their
    // found rows must be shown before they can be removed.
    finishSteps(mapping);
    QVector<int> shown;
    // The range is clamped to the mapped rows, so a range past them reads nothing.
    for (int row = first; row <= qMin(last, mapping->sourceToProxy.size() - 1); ++row) {
        const int place = mapping->sourceToProxy.at(row);
        if (place >= 0)
            shown.append(place);
    }
    std::sort(shown.begin(), shown.end());
    const QModelIndex proxyParent = proxyIndexOf(mapping);
    // Runs of adjacent shown rows, from the bottom up.
    int end = shown.size() - 1;
    while (end >= 0) {
        int start = end;
        while (start > 0 && shown.at(start - 1) == shown.at(start) - 1)
            --start;
        const int top = shown.at(start);
        const int bottom = shown.at(end);
        q->beginRemoveRows(proxyParent, top, bottom);
        for (int place = top; place <= bottom; ++place)
            mapping->sourceToProxy[mapping->proxyToSource.at(place)] = -1;
        mapping->proxyToSource.remove(top, bottom - top + 1);
        // The rows below the run move up, so their places are written again.
        indexRows(mapping, top);
        q->endRemoveRows();
        end = start - 1;
    }
    // The rows' own mappings go with them; their persistent indexes were
    // invalidated with the rows.
    auto &children = mapping->children;
    for (int i = children.size() - 1; i >= 0; --i) {
        Mapping *child = children.at(i);
        const int row = child->sourceParent.row();
        if (row >= first && row <= last) {
            children.remove(i);
            retire(child);
        }
    }
    // The removal notices have already invalidated the rows' persistent indexes, so the retired
    // mappings can be freed right away.
    sweep();
}

void SortFilterTreeProxyModelPrivate::sourceRowsRemoved(const QModelIndex &parent, int first, int last)
{
    Mapping *mapping = find(parent);
    // A range that the earlier notice did not see in full is not applied.
    if (!mapping || first < 0 || last < first || last >= mapping->sourceToProxy.size())
        return;
    const int count = last - first + 1;
    mapping->sourceToProxy.remove(first, count);
    for (int &row : mapping->proxyToSource) {
        // Rows inside the range were taken out of proxyToSource before, so only rows below it need
        // renumbering.
        if (row > last)
            row -= count;
    }
    if (!mapping->pending.isEmpty())
        mapping->pending.remove(first, count);
    // Marks on removed rows are dropped, and marks below the range move up.
    QVector<int> pendingRows;
    for (int row : qAsConst(mapping->pendingRows)) {
        if (row < first)
            pendingRows.append(row);
        else if (row > last)
            pendingRows.append(row - count);
    }
    mapping->pendingRows = pendingRows;
    // Children inside the range were retired before the removal, so only the ones below it are
    // re-keyed, up by `count`.
    rekeyChildren(mapping, last + 1, -count);
}

void SortFilterTreeProxyModelPrivate::sourceLayoutAboutToBeChanged()
{
    emit q->layoutAboutToBeChanged();
    layoutProxyIndexes = q->persistentIndexList();
    layoutSourceIndexes.clear();
    layoutSourceIndexes.reserve(layoutProxyIndexes.size());
    // Stored as persistent source indexes, so the source moves them through its own rearrangement
    // and they can be mapped back afterwards.
    for (const QModelIndex &index : qAsConst(layoutProxyIndexes))
        layoutSourceIndexes.append(QPersistentModelIndex(q->mapRowToSource(index)));
}

void SortFilterTreeProxyModelPrivate::sourceLayoutChanged()
{
    if (root)
        retire(root);
    changedMappings.clear();
    passTimer.stop();
    QModelIndexList to;
    to.reserve(layoutProxyIndexes.size());
    // Blocked steps make every rebuilt mapping complete, so rows past a first page are found.
    ++stepsBlocked;
    for (int i = 0; i < layoutProxyIndexes.size(); ++i) {
        const QModelIndex shown = q->mapFromSource(layoutSourceIndexes.at(i));
        to.append(shown.isValid()
                      ? q->createIndex(shown.row(), layoutProxyIndexes.at(i).column(), shown.internalPointer())
                      : QModelIndex());
    }
    --stepsBlocked;
    q->changePersistentIndexList(layoutProxyIndexes, to);
    layoutProxyIndexes.clear();
    layoutSourceIndexes.clear();
    sweep();
    emit q->layoutChanged();
}

void SortFilterTreeProxyModelPrivate::sourceAboutToBeReset()
{
    q->beginResetModel();
}

void SortFilterTreeProxyModelPrivate::sourceReset()
{
    clearAll();
    q->endResetModel();
}

// ---- public -------------------------------------------------------------------

SortFilterTreeProxyModel::SortFilterTreeProxyModel(QObject *parent)
    : QAbstractProxyModel(parent), m_d(new SortFilterTreeProxyModelPrivate(this))
{
}

SortFilterTreeProxyModel::~SortFilterTreeProxyModel() = default;

void SortFilterTreeProxyModel::setSourceModel(QAbstractItemModel *model)
{
    // One reset covers dropping the old source's mappings and taking up the new source.
    beginResetModel();
    m_d->disconnectSource();
    m_d->clearAll();
    QAbstractProxyModel::setSourceModel(model);
    if (model)
        m_d->connectSource(model);
    endResetModel();
}

QModelIndex SortFilterTreeProxyModel::mapToSource(const QModelIndex &proxyIndex) const
{
    // An index from another model, including a source index, maps to nothing.
    if (!proxyIndex.isValid() || proxyIndex.model() != this)
        return QModelIndex();
    const Mapping *mapping = mappingOf(proxyIndex);
    // A column past the source parent's columns has no source cell.
    if (proxyIndex.row() >= mapping->proxyToSource.size()
        || proxyIndex.column() >= sourceModel()->columnCount(mapping->sourceParent))
        return QModelIndex();
    return sourceModel()->index(mapping->proxyToSource.at(proxyIndex.row()), proxyIndex.column(),
                                mapping->sourceParent);
}

QModelIndex SortFilterTreeProxyModel::mapRowToSource(const QModelIndex &proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this)
        return QModelIndex();
    const Mapping *mapping = mappingOf(proxyIndex);
    if (proxyIndex.row() >= mapping->proxyToSource.size())
        return QModelIndex();
    // Column 0 is the column mappings are keyed by and that parents are found in.
    return sourceModel()->index(mapping->proxyToSource.at(proxyIndex.row()), 0, mapping->sourceParent);
}

bool SortFilterTreeProxyModel::hasMappedRows(const QModelIndex &sourceParent) const
{
    return m_d->find(sourceParent) != nullptr;
}

bool SortFilterTreeProxyModel::hasAllMappedRows(const QModelIndex &sourceParent) const
{
    // A mapping still filtering in steps shows only part of its rows.
    const Mapping *mapping = m_d->find(sourceParent);
    return mapping && !mapping->stepping;
}

void SortFilterTreeProxyModel::setFirstPassInSteps(bool on)
{
    m_d->steppedPasses = on;
    // Turning steps off completes every pass at once, so no parent is left half shown.
    if (!on)
        m_d->finishAllSteps();
}

bool SortFilterTreeProxyModel::isStepping() const
{
    return !m_d->steppers.isEmpty();
}

void SortFilterTreeProxyModel::finishSteps()
{
    m_d->finishAllSteps();
}

QModelIndex SortFilterTreeProxyModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel())
        return QModelIndex();
    // Mapping a source row builds the mappings of its parents on the way if they are shown.
    Mapping *mapping = m_d->get(sourceIndex.parent());
    if (!mapping)
        return QModelIndex();
    // A row past the mapped rows, or one that is filtered out, is not shown.
    const int row = mapping->sourceToProxy.value(sourceIndex.row(), -1);
    return row < 0 ? QModelIndex() : createIndex(row, sourceIndex.column(), mapping);
}

QItemSelection SortFilterTreeProxyModel::mapSelectionToSource(const QItemSelection &selection) const
{
    QItemSelection mapped;
    const QModelIndexList indexes = selection.indexes();
    for (const QModelIndex &index : indexes) {
        // Each cell is mapped on its own, so a range may split into many single-cell ranges.
        const QModelIndex source = mapToSource(index);
        if (source.isValid())
            mapped.append(QItemSelectionRange(source));
    }
    return mapped;
}

QItemSelection SortFilterTreeProxyModel::mapSelectionFromSource(const QItemSelection &selection) const
{
    QItemSelection mapped;
    const QModelIndexList indexes = selection.indexes();
    for (const QModelIndex &index : indexes) {
        const QModelIndex shown = mapFromSource(index);
        if (shown.isValid())
            mapped.append(QItemSelectionRange(shown));
    }
    return mapped;
}

QModelIndex SortFilterTreeProxyModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || !sourceModel())
        return QModelIndex();
    // Asking for a child can build its parent's mapping.
    Mapping *mapping = m_d->mappingOfProxyParent(parent);
    if (!mapping || row >= mapping->proxyToSource.size() || column >= columnCount(parent))
        return QModelIndex();
    return createIndex(row, column, mapping);
}

QModelIndex SortFilterTreeProxyModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.model() != this)
        return QModelIndex();
    // The child's mapping is its parent's, so the parent's index comes from that mapping's place
    // in its own parent.
    return m_d->proxyIndexOf(mappingOf(child));
}

QModelIndex SortFilterTreeProxyModel::sibling(int row, int column, const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || row < 0 || column < 0)
        return QModelIndex();
    Mapping *mapping = mappingOf(index);
    // The column bound is the parent's source column count, the same one index() checks.
    if (row >= mapping->proxyToSource.size() || column >= columnCount(m_d->proxyIndexOf(mapping)))
        return QModelIndex();
    return createIndex(row, column, mapping);
}

int SortFilterTreeProxyModel::rowCount(const QModelIndex &parent) const
{
    // Only column-0 items have rows under them.
    if (!sourceModel() || (parent.isValid() && parent.column() != 0))
        return 0;
    const Mapping *mapping = m_d->mappingOfProxyParent(parent);
    return mapping ? mapping->proxyToSource.size() : 0;
}

int SortFilterTreeProxyModel::columnCount(const QModelIndex &parent) const
{
    if (!sourceModel())
        return 0;
    if (!parent.isValid())
        return sourceModel()->columnCount();
    // Child levels may have a different column count from the top level.
    return sourceModel()->columnCount(mapRowToSource(parent));
}

bool SortFilterTreeProxyModel::hasChildren(const QModelIndex &parent) const
{
    if (!sourceModel())
        return false;
    if (!parent.isValid())
        return rowCount() > 0;
    // The source is asked first, so a leaf never gets a mapping built just to count zero rows.
    if (parent.column() != 0 || !sourceModel()->hasChildren(mapRowToSource(parent)))
        return false;
    return rowCount(parent) > 0;
}

QVariant SortFilterTreeProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && sourceModel())
        return sourceModel()->headerData(section, orientation, role);
    // Vertical sections fall back to the base class's numbering of the proxy's own rows.
    return QAbstractItemModel::headerData(section, orientation, role);
}

void SortFilterTreeProxyModel::sort(int column, Qt::SortOrder order)
{
    m_d->sortColumn = column;
    m_d->sortOrder = order;
    // Without a source, the column and order are kept for when one is set.
    if (sourceModel())
        m_d->rebuildAll(QAbstractItemModel::VerticalSortHint);
}

int SortFilterTreeProxyModel::sortColumn() const
{
    return m_d->sortColumn;
}

Qt::SortOrder SortFilterTreeProxyModel::sortOrder() const
{
    return m_d->sortOrder;
}

void SortFilterTreeProxyModel::setDynamicSortFilter(bool on)
{
    m_d->dynamic = on;
}

bool SortFilterTreeProxyModel::dynamicSortFilter() const
{
    return m_d->dynamic;
}

void SortFilterTreeProxyModel::setChangeDelay(int ms)
{
    // A negative delay is taken as 0.
    m_d->passTimer.setInterval(qMax(0, ms));
}

int SortFilterTreeProxyModel::changeDelay() const
{
    return m_d->passTimer.interval();
}

void SortFilterTreeProxyModel::takeHeldBackChanges()
{
}

void SortFilterTreeProxyModel::applyPendingChanges()
{
    m_d->applyPending();
}

void SortFilterTreeProxyModel::invalidate()
{
    if (sourceModel())
        m_d->rebuildAll(QAbstractItemModel::NoLayoutChangeHint);
}

void SortFilterTreeProxyModel::invalidateFilter()
{
    // Any filter change rebuilds every mapping, exactly as invalidate() does.
    invalidate();
}

// By default every row is accepted.
bool SortFilterTreeProxyModel::filterAcceptsRow(int, const QModelIndex &) const
{
    return true;
}

bool SortFilterTreeProxyModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // By default rows are ordered by the valueLess() order of their display data.
    return valueLess(left.data(), right.data());
}

bool SortFilterTreeProxyModel::hasSortKeys() const
{
    return false;
}

QVariant SortFilterTreeProxyModel::sortKey(const QModelIndex &sourceIndex) const
{
    return sourceIndex.data();
}

bool SortFilterTreeProxyModel::sortedSourceRows(const QModelIndex &, QVector<int> &) const
{
    return false;
}

int SortFilterTreeProxyModel::changeEffects(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                            const QVector<int> &) const
{
    // The filter is always asked again; a resort is added only when the changed columns span the
    // sort column. For example, with sort column 2, a change in columns 0-1 yields Refilter alone.
    const int column = m_d->sortColumn;
    const bool sorted = column >= 0 && column >= topLeft.column() && column <= bottomRight.column();
    return Refilter | (sorted ? Resort : NoEffect);
}

void SortFilterTreeProxyModel::forwardDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                                  const QVector<int> &roles)
{
    Mapping *mapping = m_d->find(topLeft.parent());
    if (!mapping)
        return;
    // The rows' proxy places are gathered, because shown rows that are contiguous in the source
    // need not be contiguous in the proxy.
    QVector<int> shown;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const int place = mapping->sourceToProxy.value(row, -1);
        if (place >= 0)
            shown.append(place);
    }
    if (shown.isEmpty())
        return;
    // The range is clipped to the columns this parent has in the proxy.
    const int lastColumn = qMin(bottomRight.column(), columnCount(m_d->proxyIndexOf(mapping)) - 1);
    if (topLeft.column() > lastColumn)
        return;
    std::sort(shown.begin(), shown.end());
    // One notice is sent per run of consecutive proxy rows. For example, source rows 4-6 shown at
    // places 9, 2 and 3 give one notice for rows 2-3 and one for row 9.
    int first = 0;
    while (first < shown.size()) {
        int last = first;
        while (last + 1 < shown.size() && shown.at(last + 1) == shown.at(last) + 1)
            ++last;
        emit dataChanged(createIndex(shown.at(first), topLeft.column(), mapping),
                         createIndex(shown.at(last), lastColumn, mapping), roles);
        first = last + 1;
    }
}
