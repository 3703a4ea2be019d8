/*
 * A Qt layout that puts items on a grid of rows and columns, where a cell may span several
 * columns, and folds them into a single stack in reading order when the width is less than the
 * columns' least widths plus their gaps. columns() works out each column's least and wanted width
 * and caches them until invalidate(), which addCell and takeAt both call. arrange() either places
 * cells side by side at the widths from columnWidths() or stacks them in readingOrder() order. It
 * serves both measuring (sizeHint, minimumSize, heightForWidth) and placing (setGeometry), so
 * measured heights match what is laid out.
 */
#include "FoldingGridLayout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <tuple>

FoldingGridLayout::FoldingGridLayout(QWidget *parent) : QLayout(parent) {}

FoldingGridLayout::~FoldingGridLayout()
{
    // takeAt returns nullptr once the list is empty, which ends the loop; deleting the item frees
    // the QWidgetItem wrappers the layout made, and for an added layout it deletes that child
    // layout.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FoldingGridLayout::addWidget(QWidget *widget, int row, int column, int columnSpan)
{
    // addChildWidget makes the widget a child of the layout's parent widget before it is wrapped
    // in an item the layout owns.
    addChildWidget(widget);
    addCell(new QWidgetItem(widget), row, column, columnSpan);
}

void FoldingGridLayout::addLayout(QLayout *layout, int row, int column, int columnSpan)
{
    addChildLayout(layout);
    addCell(layout, row, column, columnSpan);
}

void FoldingGridLayout::addCell(QLayoutItem *item, int row, int column, int columnSpan)
{
    // A span below 1 is raised to 1, so widen() and spanWidth() always cover at least one column.
    m_cells.append({item, row, column, qMax(1, columnSpan)});
    invalidate();
}

// Items come in with their cell only (addWidget, addLayout); one handed in
// bare takes the first column of a row of its own below the others.
void FoldingGridLayout::addItem(QLayoutItem *item)
{
    // One row past the highest used: with cells in rows 0 and 2 the bare item goes to row 3,
    // column 0.
    int row = 0;
    for (const Cell &cell : m_cells)
        row = qMax(row, cell.row + 1);
    addCell(item, row, 0, 1);
}

int FoldingGridLayout::count() const
{
    return m_cells.size();
}

QLayoutItem *FoldingGridLayout::itemAt(int index) const
{
    // nullptr outside the range is what ends the loops of QLayout and of the destructor.
    return index >= 0 && index < m_cells.size() ? m_cells.at(index).item : nullptr;
}

QLayoutItem *FoldingGridLayout::takeAt(int index)
{
    if (index < 0 || index >= m_cells.size())
        return nullptr;
    // The item is removed, not deleted; the caller owns it from here.
    QLayoutItem *item = m_cells.takeAt(index).item;
    invalidate();
    return item;
}

int FoldingGridLayout::columnCount() const
{
    // Never below 1, even with no cells; a cell at column 1 spanning 2 makes 3 columns.
    int columns = 1;
    for (const Cell &cell : m_cells)
        columns = qMax(columns, cell.column + cell.columnSpan);
    return columns;
}

int FoldingGridLayout::gap() const
{
    // A negative spacing() means none was set; then the style's horizontal spacing between group
    // boxes is used, clamped to 0, or 0 when there is no parent widget.
    const int own = spacing();
    if (own >= 0)
        return own;
    QWidget *owner = parentWidget();
    return owner ? qMax(0, owner->style()->combinedLayoutSpacing(QSizePolicy::GroupBox, QSizePolicy::GroupBox,
                                                                 Qt::Horizontal, nullptr, owner))
                 : 0;
}

// The least and the wanted width of each column; a group that spans
// columns widens them evenly where they are too narrow for it.
FoldingGridLayout::Columns FoldingGridLayout::columns() const
{
    if (m_cache.hasColumns)
        return m_cache.columns;
    const int count = columnCount();
    Columns widths{QList<int>(), QList<int>()};
    for (int c = 0; c < count; ++c) {
        widths.least.append(0);
        widths.wanted.append(0);
    }
    // have is the spanned columns' current widths plus the gaps between them; the shortfall is
    // shared out column by column, each taking the rounded-up part of what is left. With gap 10,
    // columns 20 and 30 and needed 100: have 60, the first gets 40/2 = 20, the second 20, so have
    // reaches 100.
    const auto widen = [&](QList<int> &list, const Cell &cell, int needed) {
        int have = gap() * (cell.columnSpan - 1);
        for (int c = cell.column; c < cell.column + cell.columnSpan; ++c)
            have += list.at(c);
        for (int c = cell.column; needed > have && c < cell.column + cell.columnSpan; ++c) {
            const int share = (needed - have + (cell.column + cell.columnSpan - c) - 1)
                              / (cell.column + cell.columnSpan - c);
            list[c] += share;
            have += share;
        }
    };
    // Pass 0 takes single-column cells and pass 1 spanning cells, so a spanning group widens only
    // what the single cells leave too narrow. Empty items add nothing.
    for (int pass = 0; pass < 2; ++pass)
        for (const Cell &cell : m_cells) {
            if (cell.item->isEmpty() || (cell.columnSpan > 1) != (pass == 1))
                continue;
            widen(widths.least, cell, cell.item->minimumSize().width());
            widen(widths.wanted, cell, cell.item->sizeHint().width());
        }
    // A wanted width under the least width would let columnWidths() shrink a column below its
    // least.
    for (int c = 0; c < count; ++c)
        widths.wanted[c] = qMax(widths.wanted.at(c), widths.least.at(c));
    m_cache.columns = widths;
    m_cache.hasColumns = true;
    return widths;
}

int FoldingGridLayout::sideBySideLeast(const Columns &widths) const
{
    // With one column there are no gaps; with three, two gaps are added.
    int least = gap() * (widths.least.size() - 1);
    for (int width : widths.least)
        least += width;
    return least;
}

// The columns' widths side by side in `width`: up to what they want, their
// least plus a like share of what they want more; beyond it, what they want
// and a like share of the rest.
QList<int> FoldingGridLayout::columnWidths(const Columns &widths, int width) const
{
    const int count = widths.least.size();
    // room is what is left for the columns after the gaps between them.
    const int room = width - gap() * (count - 1);
    int least = 0;
    int wanted = 0;
    for (int c = 0; c < count; ++c) {
        least += widths.least.at(c);
        wanted += widths.wanted.at(c);
    }
    QList<int> result;
    int given = 0;
    for (int c = 0; c < count; ++c) {
        int column = 0;
        // The last column takes the remainder so the widths sum to room exactly, absorbing
        // rounding. With least 50 and 50, wanted 100 and 100 and room 150, column 0 gets 50 +
        // 50·50/100 = 75 and the last 75.
        if (c == count - 1)
            column = room - given;
        else if (room >= wanted)
            column = widths.wanted.at(c) + (room - wanted) / count;
        else if (wanted > least)
            column = widths.least.at(c)
                     + int(qint64(widths.wanted.at(c) - widths.least.at(c)) * (room - least) / (wanted - least));
        else
            column = widths.least.at(c);
        result.append(column);
        given += column;
    }
    return result;
}

// Down each column in turn; a row with a group across columns ends the
// columns above it and stands alone where it falls.
QList<FoldingGridLayout::Cell> FoldingGridLayout::readingOrder() const
{
    QList<int> acrossRows;
    for (const Cell &cell : m_cells)
        if (cell.columnSpan > 1 && !acrossRows.contains(cell.row))
            acrossRows.append(cell.row);
    const auto band = [&](int row) {
        int before = 0;
        for (int across : acrossRows)
            if (across < row)
                ++before;
        // Each row with a spanning cell makes an odd band of its own, and the rows between make
        // even bands. With row 2 spanning, rows 0–1 are band 0, row 2 band 1 and rows 3 and on
        // band 2.
        return 2 * before + (acrossRows.contains(row) ? 1 : 0);
    };
    QList<Cell> order = m_cells;
    // Within a band cells go down column 0, then column 1, and so on; stable_sort keeps insertion
    // order for cells in the same row and column.
    std::stable_sort(order.begin(), order.end(), [&](const Cell &a, const Cell &b) {
        return std::make_tuple(band(a.row), a.column, a.row) < std::make_tuple(band(b.row), b.column, b.row);
    });
    return order;
}

int FoldingGridLayout::heightAt(QLayoutItem *item, int width)
{
    // Never below the item's minimum height.
    const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return qMax(height, item->minimumSize().height());
}

bool FoldingGridLayout::foldsAt(int width) const
{
    const QMargins margins = contentsMargins();
    // Compares the width inside the margins, as arrange() does in setGeometry.
    return width - margins.left() - margins.right() < sideBySideLeast(columns());
}

int FoldingGridLayout::arrange(const QRect &area, bool place) const
{
    const Columns widths = columns();
    const int spacing = gap();
    int y = area.top();
    bool first = true;
    // Folded: every non-empty item takes the whole width, stacked with one gap between items, and
    // the total height is returned.
    if (area.width() < sideBySideLeast(widths)) {
        for (const Cell &cell : readingOrder()) {
            if (cell.item->isEmpty())
                continue;
            y += first ? 0 : spacing;
            first = false;
            const int height = heightAt(cell.item, area.width());
            if (place)
                cell.item->setGeometry(QRect(area.left(), y, area.width(), height));
            y += height;
        }
        return y - area.top();
    }

    const QList<int> column = columnWidths(widths, area.width());
    QList<int> lefts;
    int x = area.left();
    for (int width : column) {
        lefts.append(x);
        x += width + spacing;
    }
    const auto spanWidth = [&](const Cell &cell) {
        int width = spacing * (cell.columnSpan - 1);
        for (int c = cell.column; c < cell.column + cell.columnSpan; ++c)
            width += column.at(c);
        return width;
    };
    QList<int> rows;
    // Rows holding only empty items are left out, so they add no gap.
    for (const Cell &cell : m_cells)
        if (!cell.item->isEmpty() && !rows.contains(cell.row))
            rows.append(cell.row);
    std::sort(rows.begin(), rows.end());
    for (int row : rows) {
        int height = 0;
        for (const Cell &cell : m_cells)
            if (cell.row == row && !cell.item->isEmpty())
                height = qMax(height, heightAt(cell.item, spanWidth(cell)));
        y += first ? 0 : spacing;
        first = false;
        if (place)
            for (const Cell &cell : m_cells)
                if (cell.row == row && !cell.item->isEmpty())
                    cell.item->setGeometry(QRect(lefts.at(cell.column), y, spanWidth(cell), height));
        y += height;
    }
    return y - area.top();
}

QSize FoldingGridLayout::sizeHint() const
{
    if (m_cache.sizeHint.isValid())
        return m_cache.sizeHint;
    const Columns widths = columns();
    // The wanted widths side by side; the height is measured at that width without moving any
    // item.
    int width = gap() * (widths.wanted.size() - 1);
    for (int column : widths.wanted)
        width += column;
    const QMargins margins = contentsMargins();
    m_cache.sizeHint = QSize(width + margins.left() + margins.right(),
                             arrange(QRect(0, 0, width, 0), false) + margins.top() + margins.bottom());
    return m_cache.sizeHint;
}

// As narrow as the widest group folded; as low as the groups side by side
// (the height at a width comes from heightForWidth).
QSize FoldingGridLayout::minimumSize() const
{
    if (m_cache.minimumSize.isValid())
        return m_cache.minimumSize;
    // The narrowest width is the widest single item's minimum, since folding stacks items at full
    // width.
    int width = 0;
    for (const Cell &cell : m_cells)
        if (!cell.item->isEmpty())
            width = qMax(width, cell.item->minimumSize().width());
    const Columns widths = columns();
    // Height is measured at the full wanted width, where cells sit side by side.
    int wide = gap() * (widths.wanted.size() - 1);
    for (int column : widths.wanted)
        wide += column;
    const QMargins margins = contentsMargins();
    m_cache.minimumSize = QSize(width + margins.left() + margins.right(),
                                arrange(QRect(0, 0, wide, 0), false) + margins.top() + margins.bottom());
    return m_cache.minimumSize;
}

Qt::Orientations FoldingGridLayout::expandingDirections() const
{
    Qt::Orientations directions;
    for (const Cell &cell : m_cells)
        directions |= cell.item->expandingDirections();
    return directions;
}

bool FoldingGridLayout::hasHeightForWidth() const
{
    // Always true, since folding changes the height at narrow widths and the parent must ask for
    // it.
    return true;
}

int FoldingGridLayout::heightForWidth(int width) const
{
    // A linear look-up; the list holds at most KeptWidths entries.
    for (const QPair<int, int> &known : qAsConst(m_cache.heights))
        if (known.first == width)
            return known.second;
    const QMargins margins = contentsMargins();
    const int height = arrange(QRect(0, 0, width - margins.left() - margins.right(), 0), false) + margins.top()
                       + margins.bottom();
    // A few widths are asked in turn (the page's, the area's, the folded
    // one): the latest are kept.
    constexpr int KeptWidths = 4;
    // The oldest width is dropped first.
    if (m_cache.heights.size() >= KeptWidths)
        m_cache.heights.removeFirst();
    m_cache.heights.append(qMakePair(width, height));
    return height;
}

void FoldingGridLayout::invalidate()
{
    // Clearing the cache makes columns(), sizeHint(), minimumSize() and heightForWidth() recompute
    // after items change.
    m_cache = Cache();
    QLayout::invalidate();
}

void FoldingGridLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    // Items are placed inside the margins, at the same widths heightForWidth measured.
    arrange(rect.marginsRemoved(contentsMargins()), true);
}
