/*
 * Keeps, per queue level, a cached permutation of row numbers in name order, comparing with
 * textLess on each name and its case-folded form, with ties broken by row. rows builds a level's
 * order on demand. inserted and renamed patch the order with a binary search instead of sorting
 * again, and removed shifts the row numbers. If a cached order's length disagrees with the list,
 * the level is dropped and built again on next use. Sorting yields the same order one merged row
 * per step.
 */
#include "JobNameOrder.h"

#include "job.h"

#include <core/ValueOrder.h>

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

QString nameOf(const job *item)
{
    return QString::fromUtf8(item->getName());
}

} // namespace

// Two textLess calls test the order both ways. When neither name is less, the lower row wins,
// which matches stable_sort keeping ties in row order.
bool JobNameOrder::less(const QVector<job *> &list, int left, int right)
{
    const QString leftName = nameOf(list.at(left));
    const QString rightName = nameOf(list.at(right));
    if (textLess(leftName, leftName.toCaseFolded(), rightName, rightName.toCaseFolded()))
        return true;
    if (textLess(rightName, rightName.toCaseFolded(), leftName, leftName.toCaseFolded()))
        return false;
    return left < right;
}

const QVector<int> &JobNameOrder::rows(int folderId, const QVector<job *> &list)
{
    auto known = m_levels.find(folderId);
    // Only the length is compared with the list before the cached order is reused.
    if (known != m_levels.end() && known->size() == list.size())
        return *known;
    // Each name is read and folded once, not twice per comparison.
    const int count = list.size();
    QVector<QString> names(count);
    QVector<QString> folded(count);
    for (int row = 0; row < count; ++row) {
        names[row] = nameOf(list.at(row));
        folded[row] = names.at(row).toCaseFolded();
    }
    return *m_levels.insert(folderId, sortRows(names, folded));
}

QVector<int> JobNameOrder::sortRows(const QVector<QString> &names, const QVector<QString> &folded)
{
    QVector<int> order(names.size());
    // Starts from rows 0..n-1; stable_sort keeps equal names in row order, the same tie rule as
    // less.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return textLess(names.at(a), folded.at(a), names.at(b), folded.at(b));
    });
    return order;
}

JobNameOrder::Sorting::Sorting(QVector<QString> names, QVector<QString> folded)
    : m_names(std::move(names)), m_folded(std::move(folded)), m_rows(m_names.size()), m_merged(m_names.size())
{
    std::iota(m_rows.begin(), m_rows.end(), 0);
}

bool JobNameOrder::Sorting::less(int left, int right) const
{
    return textLess(m_names.at(left), m_folded.at(left), m_names.at(right), m_folded.at(right));
}

// Each call writes one row into m_merged, and a finished pass swaps the buffers. Example with 3
// rows: width 1 merges rows [0,2) and then [2,3) alone; width 2 merges [0,2) with [2,3); width 4
// is at least 3, so the order is done. With 0 or 1 rows it is done at once.
bool JobNameOrder::Sorting::step()
{
    const int count = m_rows.size();
    if (m_width >= count)
        return true;
    // A new pair starts where the previous one ended.
    if (m_out == m_end) {
        if (m_end == count) {
            // A pass over every run is done: runs twice as long next.
            m_rows.swap(m_merged);
            m_width *= 2;
            m_out = m_end = 0;
            if (m_width >= count)
                return true;
        }
        m_left = m_out;
        m_leftEnd = qMin(m_left + m_width, count);
        m_right = m_leftEnd;
        m_end = qMin(m_left + 2 * m_width, count);
    }
    // The left run's row unless the right one's name is less: ties keep
    // the rows' order.
    const bool right = m_right < m_end && (m_left == m_leftEnd || less(m_rows.at(m_right), m_rows.at(m_left)));
    m_merged[m_out++] = right ? m_rows.at(m_right++) : m_rows.at(m_left++);
    return false;
}

// Frees the sort's buffers and leaves the Sorting empty. The rows are the finished order only
// after step has returned true.
QVector<int> JobNameOrder::Sorting::takeRows()
{
    m_names.clear();
    m_folded.clear();
    m_merged.clear();
    return std::exchange(m_rows, QVector<int>());
}

// Every cached row at or after the new one moves up by one. The new row then goes after every row
// that is not greater by less, so equal names stay in row order. Example: order [1,0] with row 1
// inserted becomes [2,0], then row 1 is placed.
void JobNameOrder::inserted(int folderId, const QVector<job *> &list, int row)
{
    auto known = m_levels.find(folderId);
    if (known == m_levels.end())
        return;
    QVector<int> &order = *known;
    if (order.size() + 1 != list.size()) {
        m_levels.erase(known);
        return;
    }
    for (int &at : order) {
        if (at >= row)
            ++at;
    }
    const auto place = std::upper_bound(order.begin(), order.end(), row,
                                        [&list](int a, int b) { return less(list, a, b); });
    order.insert(place, row);
}

// The row is dropped, and every larger row moves down by one.
void JobNameOrder::removed(int folderId, int row)
{
    auto known = m_levels.find(folderId);
    if (known == m_levels.end())
        return;
    QVector<int> &order = *known;
    order.removeOne(row);
    for (int &at : order) {
        if (at > row)
            --at;
    }
}

// The row keeps its number; it is taken out and placed again by its new name. If the row is
// missing or the sizes disagree, the level is forgotten and built again on next use.
void JobNameOrder::renamed(int folderId, const QVector<job *> &list, int row)
{
    auto known = m_levels.find(folderId);
    if (known == m_levels.end())
        return;
    QVector<int> &order = *known;
    if (!order.removeOne(row) || order.size() + 1 != list.size()) {
        m_levels.erase(known);
        return;
    }
    const auto place = std::upper_bound(order.begin(), order.end(), row,
                                        [&list](int a, int b) { return less(list, a, b); });
    order.insert(place, row);
}
