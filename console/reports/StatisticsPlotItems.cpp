/*
 * Draws the statistics graphs' items with Qwt. The background shades the value axis in bands of
 * ten. The time scale draw turns second offsets into date-and-time labels from an origin. The
 * curve fills itself half-transparently. The histogram item keeps interval samples and a colour,
 * draws each bar as a bevelled rectangle, and gives a bounding rect that reaches down to the
 * baseline for autoscaling.
 */
#include "StatisticsPlotItems.h"

#include <qwt_graphic.h>
#include <qwt_painter.h>
#include <qwt_scale_map.h>
#include <qwt_series_data.h>

#include <QLocale>
#include <QPainter>

// ---- background -----------------------------------------------------------------

CurvePlotBackground::CurvePlotBackground()
{
    // z 0 puts the bands beneath every item with a higher z.
    setZ(0.0);
}

void CurvePlotBackground::draw(QPainter *painter, const QwtScaleMap &, const QwtScaleMap &yMap,
                               const QRectF &canvasRect) const
{
    QColor color(Qt::white);
    QRectF band = canvasRect;
    // Ten bands, from 90..100 down to 0..10, each one darker(110) than the band above it, so 0..10
    // is darkened nine times; the bands span the canvas width.
    for (int level = 100; level > 0; level -= 10) {
        // Screen y grows downward, so the lower value maps to the band's bottom edge.
        band.setBottom(yMap.transform(level - 10));
        band.setTop(yMap.transform(level));
        painter->fillRect(band, color);
        color = color.darker(110);
    }
}

// ---- time axis ------------------------------------------------------------------

StatisticsTimeScaleDraw::StatisticsTimeScaleDraw(const QDateTime &origin) : m_origin(origin) {}

void StatisticsTimeScaleDraw::setOrigin(const QDateTime &origin)
{
    // An unchanged origin keeps the cached labels; a new one needs invalidateCache() so the labels
    // are rebuilt.
    if (origin == m_origin)
        return;
    m_origin = origin;
    invalidateCache();
}

QwtText StatisticsTimeScaleDraw::label(double value) const
{
    // The offset is cut to whole seconds: value 90.7 from a 12:00:00 origin gives 12:01:30.
    const QDateTime when = m_origin.addSecs(qint64(value));
    return QwtText(when.time().toString(Qt::TextDate) + QLatin1Char('\n') +
                   QLocale::system().toString(when.date(), QLocale::ShortFormat));
}

// ---- curve ----------------------------------------------------------------------

StatisticsGraphCurve::StatisticsGraphCurve(const QString &title) : QwtPlotCurve(title)
{
    setRenderHint(QwtPlotItem::RenderAntialiased);
}

void StatisticsGraphCurve::setColor(const QColor &color)
{
    QColor filled = color;
    // 150 of 255 lets the curves underneath show through both the outline and the fill.
    filled.setAlpha(150);
    setPen(QPen(filled));
    setBrush(QBrush(filled));
}

// ---- bars -----------------------------------------------------------------------

HistogramItem::HistogramItem(const QwtText &title) : QwtPlotItem(title)
{
    // AutoScale lets boundingRect() take part in scaling the axes; Legend gives the bar series its
    // legend entry.
    setItemAttribute(QwtPlotItem::AutoScale, true);
    setItemAttribute(QwtPlotItem::Legend, true);
    setZ(20.0);
}

HistogramItem::~HistogramItem() = default;

void HistogramItem::setData(const QVector<QwtIntervalSample> &data)
{
    m_data = data;
    itemChanged();
}

void HistogramItem::setColor(const QColor &color)
{
    // The same colour returns early; a new one refreshes the legend icon, and itemChanged marks
    // the plot for its next replot.
    if (m_color == color)
        return;
    m_color = color;
    legendChanged();
    itemChanged();
}

void HistogramItem::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                         const QRectF &) const
{
    // drawBar reads the bar colour back from this pen.
    painter->setPen(QPen(m_color));
    const int y0 = qRound(yMap.transform(m_baseline));
    for (const QwtIntervalSample &bar : m_data) {
        const int y2 = qRound(yMap.transform(bar.value));
        // A value that maps onto the baseline pixel would give a bar of zero height and is
        // skipped.
        if (y2 == y0)
            continue;
        int x1 = qRound(xMap.transform(bar.interval.minValue()));
        int x2 = qRound(xMap.transform(bar.interval.maxValue()));
        // Keeps x1 on the left even when the x map is inverted.
        if (x1 > x2)
            qSwap(x1, x2);
        // A bar above the baseline gets a negative height here; drawBar normalizes the rectangle.
        drawBar(painter, Qt::Vertical, QRect(x1, y0, x2 - x1, y2 - y0));
    }
}

void HistogramItem::drawBar(QPainter *painter, Qt::Orientation, const QRect &bar) const
{
    painter->save();
    const QColor color = painter->pen().color();
    const QColor light = color.lighter(125);
    const QColor dark = color.darker(125);
    const QRect r = bar.normalized();

    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(color));
    // The fill is inset by one pixel on each side so the edges drawn next frame it.
    QwtPainter::drawRect(painter, r.left() + 1, r.top() + 1, r.width() - 2, r.height() - 2);
    painter->setBrush(Qt::NoBrush);

    painter->setPen(QPen(light, 2));
    QwtPainter::drawLine(painter, r.left() + 1, r.top() + 2, r.right() + 1, r.top() + 2);
    painter->setPen(QPen(dark, 2));
    QwtPainter::drawLine(painter, r.left() + 1, r.bottom(), r.right() + 1, r.bottom());

    painter->setPen(QPen(light, 1));
    QwtPainter::drawLine(painter, r.left(), r.top() + 1, r.left(), r.bottom());
    QwtPainter::drawLine(painter, r.left() + 1, r.top() + 2, r.left() + 1, r.bottom() - 1);
    painter->setPen(QPen(dark, 1));
    QwtPainter::drawLine(painter, r.right() + 1, r.top() + 1, r.right() + 1, r.bottom());
    QwtPainter::drawLine(painter, r.right(), r.top() + 2, r.right(), r.bottom() - 1);
    painter->restore();
}

QRectF HistogramItem::boundingRect() const
{
    QRectF rect = QwtIntervalSeriesData(m_data).boundingRect();
    // A rect of zero width or height is returned as it is; otherwise it is stretched to reach the
    // baseline, e.g. values 300..500 over a baseline of 0 give 0..500.
    if (rect.width() > 0 && rect.height() > 0) {
        if (rect.bottom() < m_baseline)
            rect.setBottom(m_baseline);
        else if (rect.top() > m_baseline)
            rect.setTop(m_baseline);
    }
    return rect;
}

QwtGraphic HistogramItem::legendIcon(int, const QSizeF &size) const
{
    // Bars that have no colour yet, before reloadColors, show a grey icon.
    return defaultIcon(QBrush(m_color.isValid() ? m_color : QColor(Qt::gray)), size);
}
