/*
 * Paints the progress column of the job queue view. It first draws the item's background, then
 * draws one of three things for a job: an "On queue" label, a percentage, or a bar. A folder gets
 * the same treatment only when folder progress is enabled and the folder has children. The bar is
 * either split into runs of pixel columns coloured by chunk-state characters sampled from the
 * job's "status_array" attribute, or a single gradient cut back to the progress fraction. The
 * gradients are built once, in the constructor, with colour stops only; fillVertical copies those
 * stops onto a gradient sized to each filled rectangle. The preferences are read on every paint,
 * so a change shows on the next repaint.
 */
#include "jobProgressDelegate.h"

#include "QueueIndex.h"

#include <core/ConsolePreferences.h>
#include <jobs/job.h>

#include <rclientlib/RFarmConstants.h>

#include <QApplication>
#include <QPainter>

namespace {

// Sets stops but no start or end point, so the result is never painted as it is; it only serves as
// a source of stops for fillVertical.
QLinearGradient twoStops(const QColor &top, const QColor &bottom)
{
    QLinearGradient gradient;
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

} // namespace

// Each gradient runs from a lighter top colour to a darker bottom one. m_completed and m_done use
// the same colours, and m_running differs from m_submitted only in its bottom stop.
jobProgressDelegate::jobProgressDelegate(const consolePreferences *preferences, QObject *parent)
    : QStyledItemDelegate(parent),
      m_preferences(preferences),
      m_onHold(twoStops(QColor(180, 180, 180), QColor(120, 120, 120))),
      m_submitted(twoStops(QColor(255, 255, 0), QColor(180, 180, 0))),
      m_completed(twoStops(QColor(0, 255, 0), QColor(0, 200, 0))),
      m_warnings(twoStops(QColor(255, 210, 60), QColor(255, 150, 0))),
      m_other(twoStops(QColor(255, 117, 10), QColor(255, 30, 0))),
      m_running(twoStops(QColor(255, 255, 0), QColor(200, 200, 0))),
      m_done(twoStops(QColor(0, 255, 0), QColor(0, 200, 0)))
{
}

// A width of 0 leaves the width to the view, and the fixed height of 16 leaves room for the bar's
// 4 px top inset and 6 px bottom inset.
QSize jobProgressDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(0, 16);
}

// Maps a column to a character by proportion, computed in 64 bits so that column times size cannot
// overflow int. Example: 3 states over a width of 30 gives at = 10*3/30 = 1 at column 10, so
// columns 0-9 show state 0, 10-19 state 1 and 20-29 state 2. With more states than columns, some
// states are never shown. Empty states or a non-positive width return 0.
char jobProgressDelegate::sampleStatus(const QByteArray &states, int column, int width)
{
    if (states.isEmpty() || width <= 0)
        return 0;
    const qint64 at = qint64(column) * states.size() / width;
    return states.at(int(qBound<qint64>(0, at, states.size() - 1)));
}

// Compares status digits as characters. Any other character, including the 0 that sampleStatus
// returns, falls to m_other.
const QGradient &jobProgressDelegate::chunkGradient(char status) const
{
    switch (status) {
    case '1':
        return m_onHold;
    case '2':
        return m_submitted;
    case '4':
        return m_completed;
    case '8':
        return m_warnings;
    default:
        return m_other;
    }
}

// The member gradients have no geometry, so a new gradient from the rectangle's top edge to its
// bottom edge keeps the shading vertical and identical for runs of any width.
void jobProgressDelegate::fillVertical(QPainter *painter, const QRect &rect,
                                       const QGradient &stops)
{
    QLinearGradient gradient(rect.left(), rect.top(), rect.left(), rect.bottom());
    gradient.setStops(stops.stops());
    painter->fillRect(rect, gradient);
}

void jobProgressDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // Saving here lets every return path undo the pen and clip changes with restore.
    painter->save();
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // With the text cleared, the style draws only the background and the selection, not the
    // model's display text under the bar.
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const job *item = jobOfIndex(index);
    // Without preferences the delegate paints in detail, uses mode 0 (bar only) and skips folders.
    const bool detailed = m_preferences ? m_preferences->paintDetailed : true;
    const int mode = m_preferences ? m_preferences->jobProgressViewMode : 0;
    const bool foldersProgress = m_preferences ? m_preferences->foldersProgress : false;
    // A skipped folder, or an index with no job, keeps only the background.
    if (!item || (item->isFolder() && (!foldersProgress || item->children().isEmpty()))) {
        painter->restore();
        return;
    }

    double progress = item->getProgress();
    // Insets the bar by 2 px at each side, 4 px at the top and 6 px at the bottom.
    QRect bar = opt.rect.adjusted(2, 4, -2, -6);
    // One state character per chunk, read as the bytes the job holds.
    QByteArray states;
    // Folders never read the status array, so they always get the plain bar.
    if (!item->isFolder())
        item->attributeGetString(QByteArrayLiteral("status_array"), states);

    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled)
                                           ? QPalette::Disabled
                                           : QPalette::Active;
    // A job still on the queue shows this label instead of any bar or percentage, in the text
    // colour that matches the selection state.
    if (!item->isFolder() && item->getStatus() == RClientLib::JobStatus::OnQueue) {
        painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected)
                                                     ? QPalette::HighlightedText
                                                     : QPalette::Text));
        painter->drawText(bar, Qt::AlignCenter, tr("On queue"));
        painter->restore();
        return;
    }
    // The clamp keeps both the percentage text and the unfilled width within 0..100.
    progress = qBound(0.0, progress, 100.0);

    // Modes 1 and 2 draw the percentage. Mode 2 left-aligns it when the bar is more than 12 px
    // wider than the text; otherwise, and always in mode 1, it is centred.
    if (mode > 0) {
        // One decimal place, e.g. 42.35 becomes "42.4%".
        const QString text = QStringLiteral("%1%").arg(progress, 0, 'f', 1);
        const int textWidth = opt.fontMetrics.horizontalAdvance(text);
        bar.setLeft(bar.left() + 2);
        painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected)
                                                     ? QPalette::HighlightedText
                                                     : QPalette::Text));
        if (bar.right() - bar.left() - textWidth + 1 > 12 && mode == 2)
            painter->drawText(bar, Qt::AlignLeft | Qt::AlignVCenter, text);
        else
            painter->drawText(bar, Qt::AlignCenter, text);
        // Moves the bar's left edge past the text and a 2 px gap, so in mode 2 the bar fills only
        // what remains.
        bar.setLeft(bar.left() + textWidth + 2);
    }

    // Right minus left plus one, because a QRect's right edge is its last pixel.
    const int width = bar.right() - bar.left() + 1;
    // No bar is drawn in mode 1, or when 10 px or less remain.
    if (width > 10 && mode != 1) {
        if (detailed && !states.isEmpty()) {
            painter->setClipRect(bar);
            // Neighbouring pixel columns showing the same state are one fill:
            // the gradient runs top to bottom only.
            int runStart = 0;
            // Run-length loop: i == width is a sentinel that flushes the last run. With the
            // 30-column example above, it makes three fills: columns 0-9, 10-19 and 20-29.
            char runStatus = sampleStatus(states, 0, width);
            for (int i = 1; i <= width; ++i) {
                const char status = i < width ? sampleStatus(states, i, width) : 0;
                if (i < width && status == runStatus)
                    continue;
                const QRect run(bar.left() + runStart, bar.top(), i - runStart, bar.height());
                fillVertical(painter, run, chunkGradient(runStatus));
                runStart = i;
                runStatus = status;
            }
            // Clipping is turned off so the outline is drawn in full around the bar.
            painter->setClipping(false);
            painter->setPen(QColor(70, 70, 70));
            painter->drawRect(bar);
            painter->setPen(Qt::black);
        } else {
            // Partial progress uses the running gradient; 0 or 100 uses the done gradient.
            const QGradient &brush = (progress > 0 && progress < 100) ? m_running : m_done;
            // An item with no state flags gets a lighter grey outline.
            const QColor outline = opt.state == QStyle::State_None ? QColor(127, 127, 127)
                                                                    : QColor(70, 70, 70);
            painter->setClipRect(bar);
            fillVertical(painter, bar, brush);
            if (progress != 100.0) {
                // Example: at width 100 and 25% progress, from = right - 75 + 1, so the last 75
                // columns are covered with the base colour and 25 stay filled.
                const int from = bar.right()
                                 - int(float(width) * float(100.0 - progress) / 100.0f) + 1;
                painter->fillRect(QRect(QPoint(from, bar.top()), bar.bottomRight()),
                                  opt.palette.brush(group, QPalette::Base));
            }
            painter->setClipping(false);
            painter->setPen(outline);
            painter->drawRect(bar);
        }
    }
    // Undoes the pen and clip changes made since save.
    painter->restore();
}
