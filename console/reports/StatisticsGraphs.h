#pragma once

#include <qwt_plot.h>

#include <QColor>
#include <QList>

#include <functional>

class HistogramItem;
class QwtPlotItem;
class StatisticsGraphCurve;
class StatisticsSeries;
class StatisticsTimeScaleDraw;
class StatisticsView;

// Colour i of the console's 31 graph colours: 0 to 10 the connection and
// instance curves, 11 to 20 the rate curves, 21 to 30 the byte bars.
using GraphColors = std::function<QColor(int index)>;

// What the graphs share: a checkable legend on the right in which a click
// shows or hides its curve or bar, a grid, and no replot but the ones the
// graph asks for.
class StatisticsGraph : public QwtPlot
{
    Q_OBJECT

public:
    StatisticsGraph(const QwtText &title, StatisticsSeries *series, QWidget *parent);

    StatisticsSeries *series() const { return m_series; }
    // Items in legend order; the legend label of one.
    QList<QwtPlotItem *> graphItems() const { return m_items; }
    bool isLegendChecked(QwtPlotItem *item) const;
    virtual void reloadColors(const GraphColors &colors) = 0;

    // On a small screen the canvas gives up height: the title, the time
    // axis and room for a few value labels stay.
    QSize minimumSizeHint() const override;

private slots:
    void showCurve(QwtPlotItem *item, bool on);

protected:
    // The value axis shows as many labels as it holds apart, up to its usual
    // count.
    void resizeEvent(QResizeEvent *event) override;
    // Attaches the item and lists it with its colour index.
    void addGraphItem(QwtPlotItem *item, int colorIndex);
    int colorIndexOf(int position) const { return m_colorIndexes.at(position); }
    void setShown(QwtPlotItem *item, bool on) { showCurve(item, on); }

private:
    StatisticsSeries *m_series;
    QList<QwtPlotItem *> m_items;
    QList<int> m_colorIndexes;
};

// A graph of series over time: filled curves over the sample offsets, the
// time axis as wall-clock times, and a visible time frame that the view
// chooses.
class TimeStatisticsGraph : public StatisticsGraph
{
    Q_OBJECT

public:
    struct Curve
    {
        const char *title;
        int type;     // series type, also the colour index
        int zLowered; // below the default curve z
        bool shown;
    };

    // Sets the time axis from the view's time frame (the whole list for 0)
    // and replots.
    void applyTimeFrame();
    void reloadColors(const GraphColors &colors) override;
    QList<StatisticsGraphCurve *> curves() const { return m_curves; }

protected:
    TimeStatisticsGraph(const QwtText &title, StatisticsSeries *series, StatisticsView *view,
                        const QList<Curve> &table, const QString &leftTitle, const char *context);

private:
    StatisticsView *m_view;
    StatisticsTimeScaleDraw *m_timeDraw = nullptr; // owned by the plot
    QList<StatisticsGraphCurve *> m_curves;
};

// Connection counts and instance states.
class ConnectionsStatisticsGraph : public TimeStatisticsGraph
{
    Q_OBJECT

public:
    ConnectionsStatisticsGraph(const QwtText &title, StatisticsSeries *series,
                               StatisticsView *view);
};

// Transfer rates.
class BandwidthStatisticsGraph : public TimeStatisticsGraph
{
    Q_OBJECT

public:
    BandwidthStatisticsGraph(const QwtText &title, StatisticsSeries *series, StatisticsView *view);
};

// One bar per byte counter of the last sample.
class BytesStatisticsGraph : public StatisticsGraph
{
    Q_OBJECT

public:
    BytesStatisticsGraph(const QwtText &title, StatisticsSeries *series, QWidget *parent);

    // The bars from the last sample again; x from 0 to 200, y from 0 to the
    // larger total; replots.
    void updateBars();
    void reloadColors(const GraphColors &colors) override;
    QList<HistogramItem *> bars() const { return m_bars; }

private:
    QList<HistogramItem *> m_bars;
};
