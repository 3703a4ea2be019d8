#pragma once

#include <qwt_plot_curve.h>
#include <qwt_plot_item.h>
#include <qwt_samples.h>
#include <qwt_scale_draw.h>
#include <qwt_text.h>

#include <QColor>
#include <QDateTime>
#include <QVector>

// The pieces the statistics graphs are made of.

// Grey bands behind the curves: from white at 90..100 of the left axis down
// to a darker band per ten units at 0..10.
class CurvePlotBackground : public QwtPlotItem
{
public:
    CurvePlotBackground();
    int rtti() const override { return QwtPlotItem::Rtti_PlotUserItem; }
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;
};

// The time axis: an x value is seconds after the origin, labelled with the
// wall-clock time over the date.
class StatisticsTimeScaleDraw : public QwtScaleDraw
{
public:
    explicit StatisticsTimeScaleDraw(const QDateTime &origin);
    QwtText label(double value) const override;
    // Another dispatcher's samples count from its own start-up.
    void setOrigin(const QDateTime &origin);

private:
    QDateTime m_origin;
};

// A curve filled half-transparently down to its baseline.
class StatisticsGraphCurve : public QwtPlotCurve
{
public:
    explicit StatisticsGraphCurve(const QString &title);
    void setColor(const QColor &color);
};

// One bar series of the bytes graph, drawn with a light top and left edge
// and a dark bottom and right edge.
class HistogramItem : public QwtPlotItem
{
public:
    explicit HistogramItem(const QwtText &title = QwtText());
    ~HistogramItem() override;

    void setData(const QVector<QwtIntervalSample> &data);
    const QVector<QwtIntervalSample> &data() const { return m_data; }
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    double baseline() const { return m_baseline; }

    int rtti() const override { return QwtPlotItem::Rtti_PlotHistogram; }
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;
    QRectF boundingRect() const override;
    QwtGraphic legendIcon(int index, const QSizeF &size) const override;

protected:
    virtual void drawBar(QPainter *painter, Qt::Orientation orientation, const QRect &rect) const;

private:
    QVector<QwtIntervalSample> m_data;
    QColor m_color;
    double m_baseline = 0;
};
