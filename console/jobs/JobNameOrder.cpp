#include "JobNameOrder.h"

#include "job.h"

#include <core/ValueOrder.h>

#include <algorithm>
#include <numeric>

namespace {

QString nameOf(const job *item)
{
    return QString::fromUtf8(item->getName());
}

} // namespace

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
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return textLess(names.at(a), folded.at(a), names.at(b), folded.at(b));
    });
    return order;
}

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
