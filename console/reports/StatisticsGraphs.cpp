/*
 * Builds the statistics graphs on Qwt plots. A shared base holds the checkable legend, the grid,
 * and parallel lists of items and colour indexes, and it adjusts the value axis's label count to
 * the space it has. The two time graphs are built from static tables; each row becomes a filled
 * curve over a copy of the series' data, and the curve's x values are sample offsets turned into
 * wall-clock labels. The bytes graph draws one bar per counter of the last sample. Nothing replots
 * on its own, so every method that changes what is shown calls replot() itself.
 */
#include "StatisticsGraphs.h"

#include "StatisticsPlotItems.h"
#include "StatisticsPlotLayout.h"
#include "StatisticsSeries.h"
#include "StatisticsView.h"

#include <qwt_legend.h>
#include <qwt_legend_label.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_widget.h>

#include <QCoreApplication>
#include <QFontMetrics>

namespace {

// The value axis: its labels at most, and the fewest it keeps room for.
constexpr int MostValueLabels = 8;
constexpr int LeastValueLabels = 3;

// The height a value label takes with the gap to the next.
int valueLabelPitch(const QwtPlot *plot)
{
    // Two text lines per label, e.g. a 15-pixel font gives a pitch of 30 pixels.
    return 2 * QFontMetrics(plot->axisWidget(QwtPlot::yLeft)->font()).height();
}

} // namespace

// ---- shared ---------------------------------------------------------------------

StatisticsGraph::StatisticsGraph(const QwtText &title, StatisticsSeries *series, QWidget *parent)
    : QwtPlot(title, parent), m_series(series)
{
    // With auto replot off, each change that must appear calls replot(): showCurve, resizeEvent,
    // applyTimeFrame and updateBars.
    setAutoReplot(false);
    // The plot's own policy keeps it at its full size hint; it may shrink
    // to its minimum on a small screen.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    alignCanvasToScales(this);
    auto *legend = new QwtLegend;
    legend->setDefaultItemMode(QwtLegendData::Checkable);
    insertLegend(legend, QwtPlot::RightLegend);
    // The legend hands back its item info; infoToItem maps it back to the plot item, and the label
    // index goes unused.
    connect(legend, &QwtLegend::checked, this,
            [this](const QVariant &info, bool on, int) { showCurve(infoToItem(info), on); });
    (new QwtPlotGrid)->attach(this);
}

QSize StatisticsGraph::minimumSizeHint() const
{
    QSize hint = QwtPlot::minimumSizeHint();
    const QwtTextLabel *title = titleLabel();
    // An empty or missing title takes no height.
    const int titleHeight = title && !title->text().isEmpty() ? title->sizeHint().height() : 0;
    // E.g. a 20-pixel title, a 40-pixel time axis and a 30-pixel pitch give 20 + 40 + 3 * 30 =
    // 150.
    const int least = titleHeight + axisWidget(QwtPlot::xBottom)->minimumSizeHint().height()
                      + LeastValueLabels * valueLabelPitch(this);
    // Only ever lowers Qwt's own minimum height, never raises it.
    hint.setHeight(qMin(hint.height(), least));
    return hint;
}

void StatisticsGraph::resizeEvent(QResizeEvent *event)
{
    QwtPlot::resizeEvent(event);
    // E.g. a 200-pixel axis at a 30-pixel pitch fits 6 labels; a 400-pixel axis gives 13, capped
    // at 8; a 20-pixel axis gives 0, raised to 1.
    const int fit = qBound(1, axisWidget(QwtPlot::yLeft)->height() / valueLabelPitch(this), MostValueLabels);
    // Replots only when the count changes, not on every resize.
    if (fit != axisMaxMajor(QwtPlot::yLeft)) {
        setAxisMaxMajor(QwtPlot::yLeft, fit);
        replot();
    }
}

// Both lists grow together, so position i in m_items and m_colorIndexes describes the same item.
void StatisticsGraph::addGraphItem(QwtPlotItem *item, int colorIndex)
{
    item->attach(this);
    m_items << item;
    m_colorIndexes << colorIndex;
}

bool StatisticsGraph::isLegendChecked(QwtPlotItem *item) const
{
    // False when the legend is not a QwtLegend or holds no label for the item.
    const auto *legendWidget = qobject_cast<const QwtLegend *>(legend());
    const auto *label =
        legendWidget ? qobject_cast<QwtLegendLabel *>(legendWidget->legendWidget(itemToInfo(item)))
                     : nullptr;
    return label && label->isChecked();
}

void StatisticsGraph::showCurve(QwtPlotItem *item, bool on)
{
    // Legend info that maps to no item gives null and is ignored.
    if (!item)
        return;
    item->setVisible(on);
    // Programmatic calls through setShown also tick or clear the legend box, keeping it in step
    // with visibility.
    if (auto *legendWidget = qobject_cast<QwtLegend *>(legend()))
        if (auto *label =
                qobject_cast<QwtLegendLabel *>(legendWidget->legendWidget(itemToInfo(item))))
            label->setChecked(on);
    replot();
}

// ---- time graphs ----------------------------------------------------------------

TimeStatisticsGraph::TimeStatisticsGraph(const QwtText &title, StatisticsSeries *series,
                                         StatisticsView *view, const QList<Curve> &table,
                                         const QString &leftTitle, const char *context)
    : StatisticsGraph(title, series, view), m_view(view)
{
    // The epoch is only a starting origin until applyTimeFrame sets one from the first sample.
    m_timeDraw = new StatisticsTimeScaleDraw(QDateTime::fromSecsSinceEpoch(0));
    setAxisScaleDraw(QwtPlot::xBottom, m_timeDraw);
    setAxisLabelRotation(QwtPlot::xBottom, -50.0);
    setAxisLabelAlignment(QwtPlot::xBottom, Qt::AlignLeft | Qt::AlignBottom);
    QwtScaleWidget *timeAxis = axisWidget(QwtPlot::xBottom);
    // Keeps a border of one font height at the far end of the rotated time labels.
    timeAxis->setMinBorderDist(0, QFontMetrics(timeAxis->font()).height());
    setAxisTitle(QwtPlot::xBottom, QCoreApplication::translate(context, "Time"));
    axisWidget(QwtPlot::yLeft)->setSpacing(10);
    setAxisTitle(QwtPlot::yLeft, leftTitle);

    (new CurvePlotBackground)->attach(this);
    for (const Curve &line : table) {
        auto *curve = new StatisticsGraphCurve(QCoreApplication::translate(context, line.title));
        // Higher zLowered values draw under lower ones: in the connections table "Management
        // connections" (2) sits under "Clients connections" (1), and the instance curves lowered
        // by 8 sit at the bottom.
        curve->setZ(curve->z() - line.zLowered);
        // The curve owns its data: a copy of its own over the shared list.
        if (StatsData *data = series ? series->series(line.type) : nullptr)
            curve->setData(data->copy());
        m_curves << curve;
    }
    // Attached in table order, which is also the legend order, with the row's type as the colour
    // index.
    for (int i = 0; i < m_curves.size(); ++i)
        addGraphItem(m_curves.at(i), table.at(i).type);
    // Run only once every item is attached, so showCurve can find the legend label of each item.
    for (int i = 0; i < m_curves.size(); ++i)
        setShown(m_curves.at(i), table.at(i).shown);
    applyTimeFrame();
}

void TimeStatisticsGraph::applyTimeFrame()
{
    // With no series or no samples the axis stays as it was, but the graph still replots.
    const StatsSampleList *samples = series() ? series()->samples() : nullptr;
    if (samples && !samples->isEmpty()) {
        const RConsoleStatisticsSample *first = samples->first();
        m_timeDraw->setOrigin(
            QDateTime::fromSecsSinceEpoch(first->getSampleTime() - qint64(first->statsOffset())));
        const int frame = m_view ? m_view->timeFrameSeconds() : 0;
        double low = double(samples->first()->statsOffset());
        const double high = double(samples->last()->statsOffset());
        // E.g. offsets 0 to 1000 with a 300-second frame show 700 to 1000; a frame of 0, or one
        // wider than the list, shows from the first offset.
        if (frame != 0 && high - frame > low)
            low = high - frame;
        setAxisScale(QwtPlot::xBottom, low, high);
    }
    replot();
}

void TimeStatisticsGraph::reloadColors(const GraphColors &colors)
{
    // An empty colour function leaves the colours unchanged.
    if (!colors)
        return;
    for (int i = 0; i < m_curves.size(); ++i)
        m_curves.at(i)->setColor(colors(colorIndexOf(i)));
}

static const QList<TimeStatisticsGraph::Curve> &connectionCurves()
{
    // The fields are the title, the series type (also the colour index), the z lowering and
    // whether the curve starts shown; the connection curves start hidden and the instance curves
    // start shown.
    static const QList<TimeStatisticsGraph::Curve> table = {
        {QT_TRANSLATE_NOOP("ConnectionsStatisticsGraph", "Clients connections"), 0, 1, false},
        {QT_TRANSLATE_NOOP("ConnectionsStatisticsGraph", "Management connections"), 1, 2, false},
        {QT_TRANSLATE_NOOP("ConnectionsStatisticsGraph", "Notificators connections"), 2, 3, false},
        {QT_TRANSLATE_NOOP("ConnectionsStatisticsGraph", "Active web sessions"), 3, 1, false},
        {QT_TRANSLATE_NOOP("ConnectionsStatisticsGraph", "HTTP connections"), 4, 4, false},
        {QT_TRANSLATE_NOOP("ConnectionsStatisticsGraph", "HTTPS connections"), 5, 5, false},
        {QT_TRANSLATE_NOOP("ConnectionsStatisticsGraph", "Occupied instances"), 6, 6, true},
        {QT_TRANSLATE_NOOP("ConnectionsStatisticsGraph", "Paused instances"), 7, 7, true},
        {QT_TRANSLATE_NOOP("ConnectionsStatisticsGraph", "Idle instances"), 8, 8, true},
        {QT_TRANSLATE_NOOP("ConnectionsStatisticsGraph", "Unavailable instances"), 9, 8, true},
        {QT_TRANSLATE_NOOP("ConnectionsStatisticsGraph", "Registered instances"), 10, 8, true},
    };
    return table;
}

static const QList<TimeStatisticsGraph::Curve> &bandwidthCurves()
{
    // Every rate curve starts shown; the series types run from 11 to 20.
    static const QList<TimeStatisticsGraph::Curve> table = {
        {QT_TRANSLATE_NOOP("BandwidthStatisticsGraph", "Clients IN Kbs"), 15, 1, true},
        {QT_TRANSLATE_NOOP("BandwidthStatisticsGraph", "Controls IN Kbs"), 13, 2, true},
        {QT_TRANSLATE_NOOP("BandwidthStatisticsGraph", "Notificators IN Kbs"), 17, 3, true},
        {QT_TRANSLATE_NOOP("BandwidthStatisticsGraph", "Web IN Kbs"), 19, 1, true},
        {QT_TRANSLATE_NOOP("BandwidthStatisticsGraph", "Total IN Kbs"), 11, 4, true},
        {QT_TRANSLATE_NOOP("BandwidthStatisticsGraph", "Clients OUT Kbs"), 16, 5, true},
        {QT_TRANSLATE_NOOP("BandwidthStatisticsGraph", "Controls OUT Kbs"), 14, 6, true},
        {QT_TRANSLATE_NOOP("BandwidthStatisticsGraph", "Notificators OUT Kbs"), 18, 7, true},
        {QT_TRANSLATE_NOOP("BandwidthStatisticsGraph", "Web OUT Kbs"), 20, 8, true},
        {QT_TRANSLATE_NOOP("BandwidthStatisticsGraph", "Total OUT Kbs"), 12, 8, true},
    };
    return table;
}

ConnectionsStatisticsGraph::ConnectionsStatisticsGraph(const QwtText &title,
                                                       StatisticsSeries *series,
                                                       StatisticsView *view)
    : TimeStatisticsGraph(title, series, view, connectionCurves(), tr("Count(s)"),
                          "ConnectionsStatisticsGraph")
{}

BandwidthStatisticsGraph::BandwidthStatisticsGraph(const QwtText &title, StatisticsSeries *series,
                                                   StatisticsView *view)
    : TimeStatisticsGraph(title, series, view, bandwidthCurves(), tr("Kb/s"),
                          "BandwidthStatisticsGraph")
{}

// ---- bytes graph ----------------------------------------------------------------

BytesStatisticsGraph::BytesStatisticsGraph(const QwtText &title, StatisticsSeries *series,
                                           QWidget *parent)
    : StatisticsGraph(title, series, parent)
{
    struct Bar
    {
        // Marked by QT_TR_NOOP and translated by tr() in this class's context.
        const char *title;
        // The bar type, also stored as the item's colour index, which updateBars passes back to
        // bytesBars.
        int type;
    };
    static const Bar table[] = {
        {QT_TR_NOOP("Clients IN bytes"), StatisticsSeries::NodesInBar},
        {QT_TR_NOOP("Control IN bytes"), StatisticsSeries::ManagementsInBar},
        {QT_TR_NOOP("Notificators IN bytes"), StatisticsSeries::NotificatorsInBar},
        {QT_TR_NOOP("Web IN bytes"), StatisticsSeries::WebInBar},
        {QT_TR_NOOP("Total IN bytes"), StatisticsSeries::TotalInBar},
        {QT_TR_NOOP("Clients OUT bytes"), StatisticsSeries::NodesOutBar},
        {QT_TR_NOOP("Control OUT bytes"), StatisticsSeries::ManagementsOutBar},
        {QT_TR_NOOP("Notificators OUT bytes"), StatisticsSeries::NotificatorsOutBar},
        {QT_TR_NOOP("Web OUT bytes"), StatisticsSeries::WebOutBar},
        {QT_TR_NOOP("Total OUT bytes"), StatisticsSeries::TotalOutBar},
    };
    (new CurvePlotBackground)->attach(this);
    QList<int> types;
    for (const Bar &row : table) {
        auto *bar = new HistogramItem(QwtText(tr(row.title)));
        // Without a series the bar has no data and draws nothing.
        if (series)
            bar->setData(series->bytesBars(row.type));
        m_bars << bar;
        types << row.type;
    }
    for (int i = 0; i < m_bars.size(); ++i)
        addGraphItem(m_bars.at(i), types.at(i));
    // After all bars are attached, so each legend label exists to be checked.
    for (HistogramItem *bar : qAsConst(m_bars))
        setShown(bar, true);
    updateBars();
}

void BytesStatisticsGraph::updateBars()
{
    if (series()) {
        for (int i = 0; i < m_bars.size(); ++i)
            m_bars.at(i)->setData(series()->bytesBars(colorIndexOf(i)));
        // Ten bars of width 20 fill 0 to 200.
        setAxisScale(QwtPlot::xBottom, 0, 200);
        // The taller of the two totals sets the top of the value axis.
        setAxisScale(QwtPlot::yLeft, 0, double(series()->maxTotalBytes()));
    }
    replot();
}

void BytesStatisticsGraph::reloadColors(const GraphColors &colors)
{
    if (!colors)
        return;
    // Each bar takes the colour at its stored bar type.
    for (int i = 0; i < m_bars.size(); ++i)
        m_bars.at(i)->setColor(colors(colorIndexOf(i)));
}
