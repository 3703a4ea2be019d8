#pragma once

#include <reports/ReportsContext.h>

#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

class Console;
class HistoryBrowser;
class LiveStatistics;
class StatisticsView;
class QWidget;
struct DispatcherMessage;

// The console's side of the event log views, the live statistics and the
// history browser: it owns the live samples, the one history browser and
// the live statistics view, hands the report windows their context and
// routes the dispatcher's history and statistics messages to them.
class ConsoleReports : public QObject
{
    Q_OBJECT
public:
    explicit ConsoleReports(Console &console);
    ~ConsoleReports() override;

    ReportsContext context() const;

    // The content of a logs dock, restored from its workspace item.
    QWidget *createLogsView(int viewId, QMap<QString, QString> *statusMap, QWidget *parent);
    // Does nothing for a content that is no logs view.
    static void saveLogsView(QWidget *content, QMap<QString, QString> *statusMap);

    // Made on first use, modeless, kept for the console's life.
    void showStatisticsView(bool show);
    StatisticsView *statisticsView() const { return m_view; }
    // The link ended: the live samples go and the view shows nothing known.
    void announceEmptyStatistics();
    bool hasSamples() const;
    LiveStatistics *live() const { return m_live; }
    HistoryBrowser *historyBrowser() const { return m_history; }

    // History (1000 to 1006, 1010, 1011) and live statistics (1019); false
    // for any other code.
    bool handleMessage(const DispatcherMessage &message);

private:
    struct Private;
    Console &m_console;
    std::unique_ptr<Private> d;
    LiveStatistics *m_live = nullptr;
    HistoryBrowser *m_history = nullptr;
    StatisticsView *m_view = nullptr;
};
