/*
 * Lays items out left to right and starts a new line when the next one would pass the right edge.
 * doLayout is the single pass behind geometry, height-for-width and line positions: it either
 * places the items or only measures them. shownSize decides whether an item takes part and clamps
 * its width to the line. keptTogetherWidth lets a run of items move to a new line as a group.
 * Spacings come from the layout's own values, or else from the parent's style or layout.
 */
#include "QFlowLayout.h"

#include <QWidget>

QFlowLayout::QFlowLayout(int margin, int hSpacing, int vSpacing)
    : m_hSpace(hSpacing), m_vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

QFlowLayout::~QFlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop; the layout deletes every
    // item it still holds.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void QFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int QFlowLayout::count() const
{
    return m_items.size();
}

QLayoutItem *QFlowLayout::itemAt(int index) const
{
    // An index out of range gives null, which QLayout's callers use to stop iterating.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *QFlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize QFlowLayout::sizeHint() const
{
    // The real height depends on the width through heightForWidth, so the hint is only the largest
    // single item plus margins.
    return minimumSize();
}

QSize QFlowLayout::minimumSize() const
{
    // Starting at (-1,-1) lets expandedTo take the first item's size; for example, items of 40x20
    // and 30x25 give 40x25, before the margins are added.
    QSize size(-1, -1);
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

Qt::Orientations QFlowLayout::expandingDirections() const
{
    return {};
}

void QFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    // Places every item; the height that doLayout returns is not needed here.
    doLayout(rect, false);
}

bool QFlowLayout::hasHeightForWidth() const
{
    return true;
}

int QFlowLayout::heightForWidth(int width) const
{
    // Measures on a zero-height rectangle; the result runs from the top margin's outer edge and
    // includes both margins.
    return doLayout(QRect(0, 0, width, 0), true);
}

int QFlowLayout::heightForWidth(int width, const std::function<bool(const QWidget *)> &shows) const
{
    return doLayout(QRect(0, 0, width, 0), true, shows);
}

QList<int> QFlowLayout::lineBottoms(int width) const
{
    QList<int> bottoms;
    doLayout(QRect(0, 0, width, 0), true, nullptr, &bottoms);
    return bottoms;
}

QList<int> QFlowLayout::lineTops(int width) const
{
    QList<int> tops;
    doLayout(QRect(0, 0, width, 0), true, nullptr, nullptr, &tops);
    return tops;
}

int QFlowLayout::horizontalSpacing() const
{
    return m_hSpace >= 0 ? m_hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int QFlowLayout::verticalSpacing() const
{
    return m_vSpace >= 0 ? m_vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int QFlowLayout::smartSpacing(QStyle::PixelMetric metric) const
{
    // With no parent the spacing is -1, with a widget parent it is the style's metric, and with
    // any other parent it is that layout's spacing.
    QObject *owner = parent();
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    return static_cast<QLayout *>(owner)->spacing();
}

int QFlowLayout::itemSpacing(QLayoutItem *item, int layoutSpacing, Qt::Orientation orientation)
{
    // Only exactly -1 falls back: first to the widget style's push-button spacing, then to a
    // nested layout's spacing, and it can still stay -1.
    int spacing = layoutSpacing;
    if (spacing != -1)
        return spacing;
    if (QWidget *widget = item->widget())
        spacing = widget->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                                 orientation);
    if (spacing == -1) {
        if (QLayout *layout = item->layout())
            spacing = layout->spacing();
    }
    return spacing;
}

namespace {

// Whether the item shows, as `shows` says or else as its widget is; and,
// when it does, its size on a line of that width.
bool shownSize(QLayoutItem *item, int lineWidth, const std::function<bool(const QWidget *)> &shows,
               QSize *size)
{
    // Only widget items can be hidden, so spacers and nested layouts always show.
    if (const QWidget *widget = item->widget()) {
        if (shows ? !shows(widget) : widget->isHidden())
            return false;
    }
    // An item wider than the line gets the line, down to its minimum.
    QSize hint = item->sizeHint();
    QSize least = item->minimumSize();
    // A QWidgetItem reports a hidden widget's size as zero, so a widget that `shows` only supposes
    // shown is measured from the widget itself.
    if (shows && item->widget()) {
        const QWidget *widget = item->widget();
        hint = widget->sizeHint().expandedTo(widget->minimumSize());
        least = widget->minimumSizeHint().expandedTo(widget->minimumSize());
    }
    const int wanted = hint.width();
    // A hint of 300 on a 200-wide line becomes 200; on a 100-wide line with a minimum width of 120
    // it becomes 120.
    hint.setWidth(qMax(qMin(hint.width(), lineWidth), least.width()));
    // Narrowed, an item whose text wraps grows to its lines.
    if (hint.width() < wanted && item->hasHeightForWidth())
        hint.setHeight(qMax(hint.height(), item->heightForWidth(hint.width())));
    *size = hint;
    return true;
}

} // namespace

void QFlowLayout::setKeptTogether(int first, int count)
{
    // Unchanged values skip invalidate, which would otherwise trigger a relayout.
    if (first == m_keptFirst && count == m_keptCount)
        return;
    m_keptFirst = first;
    m_keptCount = count;
    invalidate();
}

int QFlowLayout::keptTogetherWidth(int lineWidth,
                                   const std::function<bool(const QWidget *)> &shows) const
{
    const int hSpace = horizontalSpacing();
    int width = 0;
    bool any = false;
    // The range is clipped to the existing items, and a negative first starts at 0.
    const int end = qMin(m_keptFirst + m_keptCount, int(m_items.size()));
    for (int i = qMax(0, m_keptFirst); i < end; ++i) {
        QLayoutItem *item = m_items.at(i);
        QSize size;
        if (!shownSize(item, lineWidth, shows, &size))
            continue;
        // Spacing counts only between shown items, so hidden ones add nothing.
        if (any)
            width += itemSpacing(item, hSpace, Qt::Horizontal);
        width += size.width();
        any = true;
    }
    return width;
}

int QFlowLayout::doLayout(const QRect &rect, bool measureOnly,
                          const std::function<bool(const QWidget *)> &shows,
                          QList<int> *lineBottoms, QList<int> *lineTops) const
{
    const QMargins margins = contentsMargins();
    const QRect effective = rect.adjusted(margins.left(), margins.top(), -margins.right(),
                                          -margins.bottom());
    const int hSpace = horizontalSpacing();
    const int vSpace = verticalSpacing();
    int x = effective.x();
    int y = effective.y();
    int lineHeight = 0;
    bool keptPlaced = false;
    // Marks the first shown item of each line so that lineTops records each line once.
    bool lineStarts = true;

    for (int index = 0; index < m_items.size(); ++index) {
        QLayoutItem *item = m_items.at(index);
        QSize hint;
        // A hidden widget takes neither place nor spacing.
        if (!shownSize(item, effective.width(), shows, &hint)) {
            if (!measureOnly)
                item->setGeometry(QRect(QPoint(x, y), QSize(0, 0)));
            continue;
        }
        const int spaceX = itemSpacing(item, hSpace, Qt::Horizontal);
        const int spaceY = itemSpacing(item, vSpace, Qt::Vertical);
        // An item passes the right edge and wraps; kept-together items that
        // a new line holds whole wrap together, from the first of them.
        int reach = hint.width();
        // Only the first shown item of the range tests the group. For example, at x 150 with the
        // right edge at 299 and a group 200 wide, 0+200 fits a line but 150+200 does not, so the
        // group wraps from its first item.
        if (!keptPlaced && index >= m_keptFirst && index < m_keptFirst + m_keptCount) {
            keptPlaced = true;
            const int together = keptTogetherWidth(effective.width(), shows);
            // A group wider than a whole line keeps the item's own width, so its items wrap one by
            // one.
            if (effective.x() + together <= effective.right())
                reach = together;
        }
        // The first item on a line never wraps, even when it is too wide, because lineHeight is
        // still 0.
        if (x + reach > effective.right() && lineHeight > 0) {
            if (lineBottoms)
                lineBottoms->append(y + lineHeight - rect.y());
            x = effective.x();
            // The next line starts below the tallest item of this line, plus the vertical spacing.
            y = y + lineHeight + spaceY;
            lineHeight = 0;
            lineStarts = true;
        }
        if (lineTops && lineStarts)
            lineTops->append(y - rect.y());
        lineStarts = false;
        if (!measureOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        // The trailing spacing after the last item on a line is harmless, since the edge test uses
        // only x plus the width.
        x = x + hint.width() + spaceX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    if (lineBottoms && lineHeight > 0)
        lineBottoms->append(y + lineHeight - rect.y());
    // The result measures from rect's top to the bottom margin's outer edge; with no shown items
    // it is just the two margins.
    return y + lineHeight - rect.y() + margins.bottom();
}
