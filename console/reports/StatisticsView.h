#pragma once

#include "RConsoleStatisticsSample.h"
#include "ReportsContext.h"
#include "StatisticsGraphs.h"

#include <QSkinnedDialog.h>

class BandwidthStatisticsGraph;
class BytesStatisticsGraph;
class ConnectionsStatisticsGraph;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QwtPlotZoomer;
class StatisticsSeries;

// The dispatcher's statistics: graphs of connections, byte counters and
// bandwidth over a sample list, a summary of one sample, the visible time
// frame, exports of the list and the reset of the dispatcher's byte
// counters. The console keeps one live view over its live samples; the
// history browser runs one over the samples of a query, without the byte
// counters. The view owns neither the series nor the list.
class StatisticsView : public QSkinnedDialog
{
    Q_OBJECT

public:
    // Each series may be null: its graph and tab are then left out. The
    // list is what the exports write and must hold a sample. Uses the
    // context's session, preferences and dispatcher status. outOf: the
    // samples of a query when the list holds only the first of them (the
    // view says so, and that its graphs and exports cover those); 0 when
    // the list is all of it.
    StatisticsView(StatisticsSeries *bandwidth, StatisticsSeries *connections,
                   StatisticsSeries *bytes, StatsSampleList *samples, const ReportsContext &context,
                   QWidget *parent = nullptr, qint64 outOf = 0);
    ~StatisticsView() override;

    // The visible time frame in seconds; 0 is the entire list.
    int timeFrameSeconds() const;
    // False hides the summary box of every page that has a graph.
    void setSummariesVisible(bool visible);

    ConnectionsStatisticsGraph *connectionsGraph() const { return m_connectionsGraph; }
    BandwidthStatisticsGraph *bandwidthGraph() const { return m_bandwidthGraph; }
    BytesStatisticsGraph *bytesGraph() const { return m_bytesGraph; }
    QTabWidget *tabs() const { return m_tabs; }
    QComboBox *timeFrameCombo() const { return m_timeFrame; }
    QMenu *exportMenu() const { return m_exportMenu; }
    // A summary value label by its object name ("lastUpdate", "rcKbsIn"...).
    QString summaryText(const QString &name) const;

public slots:
    void updateStats(RConsoleStatisticsSample *sample);
    void reloadColors();
    void resetCounters();
    void resetTimeFrame();
    void actExportArchive();
    void actExportXls();
    void actExportPdf();

private:
    void buildForm();
    QWidget *buildPage(const QString &name, const QString &boxName, const QString &boxTitle,
                       const QStringList &captionsAndNames);
    void addTimeTools(QwtPlot *graph, QwtPlotZoomer **zoomer);
    void rebaseZoom();
    void setSummary(const char *name, const QString &text);
    // The chosen file name with its extension; empty when cancelled.
    QString exportFileName(const QString &key, const QString &filter, const QString &extension);

    StatsSampleList *m_samples;
    StatisticsSeries *m_bandwidth;
    StatisticsSeries *m_connections;
    StatisticsSeries *m_bytes;
    ReportsContext m_context;

    ConnectionsStatisticsGraph *m_connectionsGraph = nullptr;
    BandwidthStatisticsGraph *m_bandwidthGraph = nullptr;
    BytesStatisticsGraph *m_bytesGraph = nullptr;
    QwtPlotZoomer *m_connectionsZoomer = nullptr;
    QwtPlotZoomer *m_bandwidthZoomer = nullptr;

    QComboBox *m_timeFrame = nullptr;
    QPushButton *m_exportButton = nullptr;
    QLabel *m_boundNote = nullptr;
    QTabWidget *m_tabs = nullptr;
    QWidget *m_connectionsPage = nullptr;
    QWidget *m_countersPage = nullptr;
    QWidget *m_bandwidthPage = nullptr;
    QGroupBox *m_connectionsBox = nullptr;
    QGroupBox *m_countersBox = nullptr;
    QGroupBox *m_bandwidthBox = nullptr;
    QPushButton *m_resetButton = nullptr;
    QMenu *m_exportMenu = nullptr;
};
