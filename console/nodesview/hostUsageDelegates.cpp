/*
 * Paints the usage columns of the nodes views. Each delegate first draws the cell's ordinary
 * background through drawPlainCell, then reads the cell's display text as percentages and draws
 * gradient bars or per-thread boxes into parts of the cell. rowNode follows any proxy models down
 * to a hosts or instances model to find the node behind the row. That node decides whether fills
 * are drawn (RowNode::paint) and how many logical threads the processor and affinity columns split
 * into. Each paint holds a PainterState, so its clip, pen and brush changes end with the cell; the
 * nodeBarColors ramps give a bar's top colour.
 */
#include "hostUsageDelegates.h"

#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/nodeUsage.h>
#include <rclientlib/RFarmConstants.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace NodeStatus = RClientLib::NodeStatus;

namespace nodeBarColors {

namespace {
// Bounded before it is made an integer: a memory bar's share has no upper
// bound, and a float beyond int's range has no integer value.
int channel(float value)
{
    return int(qBound(0.0f, value, 255.0f));
}
} // namespace

QColor usageRampColor(float value)
{
    // Green to yellow: at 25 the red channel is 25 * 2 * 255 / 100 = 127.5, made 127; at 50 it is
    // 255, which is full yellow. Any value below 0 gives a negative red, which channel turns into
    // 0 (pure green).
    if (value <= 50)
        return QColor(channel(value * 2 * 255 / 100), 255, 0);
    // Yellow to red: at 75 the green channel is 255 - 25 * 5.1 = 127; at 100 it is 0. A memory
    // share above 100 goes negative here and is bounded to 0, so it stays pure red.
    return QColor(255, channel(255 - (value - 50) * 2 * 255 / 100), 0);
}

QColor disksRampColor(float value)
{
    // Red falls as the value rises: 0 gives yellow (255, 255, 0), 50 gives green (0, 255, 0).
    // Above 50 the colour is the same one usageRampColor gives, starting again from yellow.
    if (value <= 50)
        return QColor(channel(255 - value * 2 * 255 / 100), 255, 0);
    return QColor(255, channel(255 - (value - 50) * 2 * 255 / 100), 0);
}

QColor shiftColor(const QColor &color, int amount)
{
    // Each channel is bounded on its own, so darkening yellow (255, 255, 0) by 50 gives (205, 205,
    // 0): blue stays at 0.
    return QColor(qBound(0, color.red() + amount, 255), qBound(0, color.green() + amount, 255),
                  qBound(0, color.blue() + amount, 255));
}

} // namespace nodeBarColors

namespace {

using nodeBarColors::shiftColor;

// Bars and the boxes of an enabled affinity cell are outlined in this colour.
const QColor OutlineColor(70, 70, 70);
// Used for affinity boxes when the cell is disabled or the row's node is not painted.
const QColor DisabledOutlineColor(127, 127, 127);

// The row's node: an instance, or a host (machine) with its instances.
struct RowNode
{
    const instance *node = nullptr; // the instance, or a host's first one
    const host *machine = nullptr;
    // Colour fills are drawn: an instance online and with rights, or a host
    // with at least one instance.
    bool paint = false;
};

// Returns an empty RowNode (no node, no fills) when the source model is neither node model. A host
// is tried first; instanceAt is only asked when the index is not a host row.
RowNode rowNode(QModelIndex index)
{
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model()))
        index = proxy->mapToSource(index);
    RowNode row;
    // Only the node models carry nodes behind their indexes.
    if (!qobject_cast<const hostsBaseModel *>(index.model())
        && !qobject_cast<const instancesBaseModel *>(index.model()))
        return row;
    if (const host *machine = hostsBaseModel::hostAt(index)) {
        row.machine = machine;
        // A host without instances gets no node, so threadsOf gives 0 and no colour fills are
        // drawn.
        row.node = machine->instances().isEmpty() ? nullptr : machine->instances().first();
        row.paint = row.node != nullptr;
    } else if (const instance *node = instancesBaseModel::instanceAt(index)) {
        row.node = node;
        const int status = node->getStatus();
        // Every status other than Offline and NoRights counts as painted.
        row.paint = status != NodeStatus::Offline && status != NodeStatus::NoRights;
    }
    return row;
}

int threadsOf(const RowNode &row)
{
    // 0 without a node; the CPU and affinity columns then draw no per-thread boxes.
    return row.node ? nodeUsage::boundedThreads(row.node->getLogicalThreadsCount()) : 0;
}

// The painter state is kept across the delegate's drawing.
class PainterState
{
public:
    // Saved here and restored in the destructor, so the early returns in the paint methods still
    // restore. Copying is deleted so each save gets exactly one restore.
    explicit PainterState(QPainter *painter) : m_painter(painter) { painter->save(); }
    ~PainterState() { m_painter->restore(); }
    PainterState(const PainterState &) = delete;
    PainterState &operator=(const PainterState &) = delete;

private:
    QPainter *m_painter;
};

QColor textColor(const QStyleOptionViewItem &option)
{
    // A disabled cell takes the Disabled palette group; a selected row takes HighlightedText so
    // the text stays readable on the selection colour.
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    return option.palette.color(group, option.state & QStyle::State_Selected
                                           ? QPalette::HighlightedText
                                           : QPalette::Text);
}

QRect inclusive(int left, int top, int right, int bottom)
{
    // Built from two corners, the rectangle includes both the right and the bottom pixel, so its
    // width is right - left + 1.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void drawOutline(QPainter *painter, const QRect &box, const QColor &color)
{
    painter->setPen(color);
    painter->setBrush(Qt::NoBrush);
    // Shrunk by one pixel because a drawn rectangle covers one pixel more than its size; the
    // outline then falls on the box's own last column and row.
    painter->drawRect(box.adjusted(0, 0, -1, -1));
}

// A bar over `box` coloured for `value` percent from the left: the gradient
// fill (only for a node that is painted), the rest in the base colour, and
// the outline.
void drawBar(QPainter *painter, const QStyleOptionViewItem &option, const QRect &box, float value,
             const QGradientStops &stops, bool paint, bool baseAlways)
{
    // The fills are clipped to the box; clipping is turned off again before the outline is drawn.
    painter->setClipRect(box);
    QLinearGradient gradient(0, box.top(), 0, box.bottom());
    gradient.setStops(stops);
    if (paint)
        painter->fillRect(box, gradient);
    // 100 or more is a full bar (memory figures are not bounded).
    if (value < 100 && (paint || baseAlways)) {
        const int width = box.right() - box.left() + 1;
        // Example, box from 0 to 100 (101 px), value 30: from = 100 - int(101 * 70 / 100) + 1 =
        // 31, so pixels 31 to 100 get the base colour and 0 to 30 keep the gradient. A negative
        // value counts as 0, which covers the whole box.
        const int from = box.right() - int(width * (100 - qMax(value, 0.0f)) / 100) + 1;
        painter->fillRect(inclusive(qMax(from, box.left()), box.top(), box.right(), box.bottom()),
                          option.palette.base());
    }
    painter->setClipping(false);
    drawOutline(painter, box, OutlineColor);
}

QGradientStops rampStops(const QColor &top)
{
    // Vertical gradient from the ramp colour at the top to the same colour 50 darker at the
    // bottom.
    return {{0, top}, {1, shiftColor(top, -50)}};
}

void drawUsageBar(QPainter *painter, const QStyleOptionViewItem &option, const QRect &box,
                  float value, bool paint)
{
    drawBar(painter, option, box, value, rampStops(nodeBarColors::usageRampColor(value)), paint,
            false);
}

QLinearGradient twoStops(const QColor &from, const QColor &to)
{
    // No start or end points are set: only the stops of these gradients are read, when bars and
    // boxes build their own box-sized gradients.
    QLinearGradient gradient;
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    return gradient;
}

} // namespace

void hostUsageDelegate::drawPlainCell(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    // The text is cleared so the style draws the background, selection and focus, while the
    // delegates draw the display text as bars.
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    const QWidget *widget = plain.widget;
    // Falls back to the application's style when the option carries no widget.
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
}

QSize hostUsageDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // A fixed 16 px row height; the width of 0 leaves the column to decide.
    return QSize(0, 16);
}

// ---- progress

hostProgressDelegate::hostProgressDelegate(QObject *parent)
    : hostUsageDelegate(parent), m_brush(twoStops(QColor(0, 255, 0), QColor(0, 200, 60)))
{
}

void hostProgressDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    PainterState state(painter);
    drawPlainCell(painter, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    // An empty cell shows only its plain background.
    if (text.isEmpty())
        return;
    const RowNode row = rowNode(index);
    QRect box = option.rect.adjusted(2, 4, -2, -6);
    float value = text.toFloat();
    painter->setPen(textColor(option));
    // A negative value means no figure: only the text is drawn, no bar.
    if (value < 0) {
        painter->drawText(box, Qt::AlignCenter, tr("Not available"));
        return;
    }
    value = qBound(0.0f, value, 100.0f);
    if (m_mode == 1 || m_mode == 2) {
        const QString percent = QStringLiteral("%1%").arg(double(value), 0, 'f', 1);
        const int textWidth = option.fontMetrics.horizontalAdvance(percent);
        box.setLeft(box.left() + 2);
        // Mode 2 puts the text at the left only when more than 12 px remain beside it; otherwise
        // the text is centred.
        const bool beside = m_mode == 2 && box.right() - box.left() - textWidth + 1 > 12;
        painter->drawText(box, beside ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter, percent);
        // The bar takes what is left after the text and a 2 px gap.
        box.setLeft(box.left() + textWidth + 2);
    }
    // Mode 1 shows no bar, and no bar is drawn into 10 px or less. baseAlways makes unpainted rows
    // still show the unfilled part in the base colour.
    if (m_mode != 1 && box.width() > 10)
        drawBar(painter, option, box, value, m_brush.stops(), row.paint, true);
}

// ---- memory

void hostRamUsageDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    PainterState state(painter);
    drawPlainCell(painter, option, index);
    const RowNode row = rowNode(index);
    // The display text is read as Latin-1 and split into the ram, swap and fifth figures.
    const nodeUsage::MemoryBars shown =
        nodeUsage::memoryBars(index.data(Qt::DisplayRole).toString().toLatin1());
    const QRect area = option.rect.adjusted(2, 0, -2, -2);
    const int halfWidth = area.width() / 2;
    const int halfHeight = area.height() / 2;
    QRect bars[2];
    // Two bars side by side in the top half. Example, width 200: halfWidth 100, so the bars run
    // from left + 1 to left + 97 and from left + 101 to left + 197.
    for (int i = 0; i < 2; ++i)
        bars[i] = inclusive(area.left() + halfWidth * i + 1, area.top() + 1,
                            area.left() + halfWidth * (i + 1) - 3, area.top() + halfHeight - 1);
    drawUsageBar(painter, option, bars[0], shown.ram, row.paint);
    drawUsageBar(painter, option, bars[1], shown.swap, row.paint);
    // The third bar fills the lower half across the span of both upper bars.
    const QRect lower = inclusive(bars[0].left(), area.top() + halfHeight + 3, bars[1].right(),
                                  area.top() + 2 * halfHeight - 3);
    drawUsageBar(painter, option, lower, shown.fifth, row.paint);
}

// ---- processors

void hostCpuUsageDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    PainterState state(painter);
    drawPlainCell(painter, option, index);
    const RowNode row = rowNode(index);
    const int threads = threadsOf(row);
    // One percentage per logical thread, then the overall one.
    const QList<float> shown =
        nodeUsage::cpuBars(index.data(Qt::DisplayRole).toString().toLatin1(), threads);
    // Indexes 0 to threads are read, so cpuBars has to return threads + 1 values.
    auto percent = [&shown](int i) { return shown.at(i); };

    const QRect area = option.rect.adjusted(2, 0, -2, -2);
    const int halfHeight = area.height() / 2;
    int left = area.left() + 1;
    int right = area.right() - 1;
    if (threads >= 1) {
        // Example, width 200 and 8 threads: slot 25, boxWidth 23. The margin works out to (199 -
        // 202 + 1) / 2 = -1, so it is 0. The boxes start 25 px apart, and the last one ends at
        // left + 197.
        const int slot = area.width() / threads;
        const int boxWidth = qMax(slot - 2, 0);
        const int margin =
            qMax(((area.right() - area.left()) - ((boxWidth + 2) * threads + 2) + 1) / 2, 0);
        // Narrow slots give one bar with the mean of all threads instead. Example: 32 threads in
        // 200 px give boxWidth 4, so one averaged bar is drawn.
        if (boxWidth > 10) {
            for (int k = 0; k < threads; ++k) {
                const int x0 = area.left() + margin + k * (boxWidth + 2);
                const QRect box = inclusive(x0 + 1, area.top() + 1, x0 + boxWidth - 1,
                                            area.top() + halfHeight);
                // The span of the boxes is kept, so the overall bar below lines up with them.
                if (k == 0)
                    left = box.left();
                right = box.right();
                drawUsageBar(painter, option, box, percent(k), row.paint);
            }
        } else {
            float sum = 0;
            for (int k = 0; k < threads; ++k)
                sum += percent(k);
            drawUsageBar(painter, option,
                         inclusive(left, area.top() + 1, right, area.top() + halfHeight),
                         sum / threads, row.paint);
        }
    }
    // Without a thread count only the overall bar shows, over the width.
    drawUsageBar(painter, option,
                 inclusive(left, area.top() + halfHeight + 3, right, area.top() + 2 * halfHeight - 3),
                 percent(threads), row.paint);
}

// ---- disks

void hostDisksUsageDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    PainterState state(painter);
    drawPlainCell(painter, option, index);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return;
    const RowNode row = rowNode(index);
    const QRect box = option.rect.adjusted(2, 4, -2, -6);
    float value = text.toFloat();
    // Only exactly -1 means no figure; any other negative value is bounded to 0 and shows an empty
    // bar.
    if (value == -1) {
        painter->setPen(textColor(option));
        painter->drawText(box, Qt::AlignCenter, tr("Not available"));
        return;
    }
    value = qBound(0.0f, value, 100.0f);
    // baseAlways is false here, so an unpainted row shows only the outline.
    drawBar(painter, option, box, value, rampStops(nodeBarColors::disksRampColor(value)), row.paint,
            false);
}

// ---- affinity

hostAffinityMaskDelegate::hostAffinityMaskDelegate(QObject *parent)
    : hostUsageDelegate(parent),
      m_onBrush(twoStops(QColor(0, 255, 0), QColor(0, 200, 60))),
      m_offBrush(twoStops(QColor(127, 127, 127), QColor(190, 190, 190)))
{
}

void hostAffinityMaskDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    PainterState state(painter);
    drawPlainCell(painter, option, index);
    // The mask comes from the display text as an integer, and only its low 32 bits are kept.
    const quint32 mask = quint32(index.data(Qt::DisplayRole).toULongLong());
    const RowNode row = rowNode(index);
    const int threads = threadsOf(row);
    // Without a node or a thread count, only the plain cell is drawn.
    if (!row.node || threads <= 0)
        return;
    const QRect cell = option.rect;
    const QRect area = inclusive(cell.left() + 2, cell.top(), cell.right() - 2, cell.bottom() - 2);
    const int boxWidth = qMax(area.width() / threads - 2, 0);
    // No boxes at all when each box would be 4 px or narrower.
    if (boxWidth <= 4)
        return;
    const int margin =
        qMax(((area.right() - area.left()) - ((boxWidth + 2) * threads + 2) + 1) / 2, 0);
    const bool enabled = (option.state & QStyle::State_Enabled) && row.paint;
    int x0 = area.left() + margin;
    for (int k = 0; k < threads; ++k) {
        // Boxes are inset 4 px at the top and 8 px at the bottom of the cell, not of area.
        const QRect box = inclusive(x0 + 1, cell.top() + 4, x0 + boxWidth - 1, cell.bottom() - 8);
        // Thread 32 tests bit 0 again.
        const quint32 bit = quint32(1) << (k % 32);
        // A mask of 0 shows every thread as usable. Example: mask 0b101 with 4 threads turns boxes
        // 0 and 2 on and boxes 1 and 3 off.
        const bool on = (mask & bit) || mask == 0;
        painter->setClipRect(box);
        // Unpainted rows get outlines only.
        if (row.paint) {
            QLinearGradient gradient(0, box.top(), 0, box.bottom());
            gradient.setStops((on ? m_onBrush : m_offBrush).stops());
            painter->fillRect(box, gradient);
        }
        painter->setClipping(false);
        drawOutline(painter, box, enabled ? OutlineColor : DisabledOutlineColor);
        x0 += boxWidth + 2;
    }
}
