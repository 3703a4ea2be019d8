/*
 * Implements column equality and the helpers for lists that own their column pointers. Clearing
 * deletes every column, copying deep-copies each source column into a cleared target, and
 * comparison checks both lists pair by pair, by value.
 */
#include "HeaderColumn.h"

#include <algorithm>

HeaderColumn::HeaderColumn(const QString &title, const QString &content, int alignment, int size)
    : m_title(title), m_content(content), m_alignment(alignment), m_size(size)
{
}

bool HeaderColumn::operator==(const HeaderColumn &other) const
{
    return m_title == other.m_title && m_content == other.m_content
        && m_alignment == other.m_alignment && m_size == other.m_size;
}

void clearHeaderColumns(HeaderColumnList &columns)
{
    qDeleteAll(columns);
    columns.clear();
}

void copyHeaderColumns(const HeaderColumnList &source, HeaderColumnList &target)
{
    // Copying a list onto itself would otherwise delete the very columns it is about to copy.
    if (&source == &target)
        return;
    clearHeaderColumns(target);
    for (const HeaderColumn *column : source)
        target.append(new HeaderColumn(*column));
}

bool sameHeaderColumns(const HeaderColumnList &a, const HeaderColumnList &b)
{
    // The four-iterator std::equal also returns false when the lengths differ, so lists of
    // different sizes never compare equal.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const HeaderColumn *x, const HeaderColumn *y) { return *x == *y; });
}
