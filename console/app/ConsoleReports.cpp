/*
 * These classes connect the console to the event log views, the live statistics and the history
 * browser. ConsoleLogViewLinks gives a log view the console's net filter, its queue and instances
 * views, job and chunk lookup and the scripts menu. One instance lives in Private, and its address
 * goes into every ReportsContext. The constructor gives the logs model its type icons and makes
 * the live samples and a hidden history browser; the statistics view is made on first show.
 * handleMessage routes history and live-sample codes and returns false for any other code, so the
 * caller can pass that code on.
 */
#include "ConsoleReports.h"

#include "Console.h"
#include "link/DispatcherLink.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"

#include <QSkinnedDockWidget.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <layouts/WorkspaceItem.h>
#include <nodesview/HostViewHolder.h>
#include <queue/JobViewHolder.h>
#include <jobs/JobWindows.h>
#include <rclientlib/RServerStatus.h>
#include <reports/HistoryBrowser.h>
#include <reports/LiveStatistics.h>
#include <reports/LogViewBar.h>
#include <reports/LogViewHolder.h>
#include <reports/LogViewLinks.h>
#include <reports/logsBaseModel.h>
#include <reports/StatisticsView.h>
#include <templates/scriptItem.h>

#include <QIcon>
#include <QMenu>
#include <QSignalMapper>

namespace {

// The console as a log view reaches it.
class ConsoleLogViewLinks : public LogViewLinks
{
public:
    explicit ConsoleLogViewLinks(Console &console) : m_console(console) {}

    // The logs flow counts as on when the net filter has the 4 bit set; createLogsView tests the
    // same bit.
    bool logsFlowEnabled() const override { return (m_console.netFilter() & 4) != 0; }
    void changeLogsNetFilter(bool enabled) override { m_console.changeLogsNetFilter(enabled); }
    void resyncLogs() override { m_console.resyncLogs(); }

    QList<View> queueViews() const override { return views(m_console.queueViews()); }
    QList<View> instancesViews() const override { return views(m_console.instancesViews()); }

    void selectJobInView(int viewId, int jobId) override
    {
        WorkspaceItem *item = m_console.findWorkspaceItem(viewId);
        // Only a queue view with a dock whose content is a JobViewHolder takes the selection; any
        // other id does nothing.
        if (item && item->type == WorkspaceItem::QueueView && item->dock)
            if (auto *holder = qobject_cast<JobViewHolder *>(item->dock->contentWidget()))
                holder->selectJob(jobId);
    }
    void selectInstanceInView(int viewId, int instanceId) override
    {
        WorkspaceItem *item = m_console.findWorkspaceItem(viewId);
        if (item && item->type == WorkspaceItem::InstancesView && item->dock)
            if (auto *holder = qobject_cast<HostViewHolder *>(item->dock->contentWidget()))
                holder->selectInstance(instanceId);
    }

    job *findJob(int jobId) const override
    {
        return m_console.jobsModel() ? m_console.jobsModel()->findJob(jobId) : nullptr;
    }
    void selectChunk(job *owner, int chunkId, bool openLog) override
    {
        // Nothing happens when there is no owner job or the job has no chunks window.
        if (JobChunksWindow *window = owner ? owner->chunksWindow() : nullptr)
            window->selectChunk(chunkId, openLog);
    }

    void buildScriptsMenu(QMenu *menu, QSignalMapper *mapper, int location) override
    {
        m_console.buildScriptsMenu(menu, mapper, location);
        // The menu is disabled when building it added nothing.
        menu->setEnabled(!menu->isEmpty());
    }
    void launchScript(QObject *script, QObject *logsView) override
    {
        m_console.launchScriptFrom(scriptItem::LogView, script, logsView);
    }

private:
    static QList<View> views(const QList<WorkspaceItem *> &items)
    {
        // Each item gives its id and name, in the order of the list.
        QList<View> found;
        for (const WorkspaceItem *item : items)
            found << View{item->id, item->name};
        return found;
    }

    Console &m_console;
};

} // namespace

struct ConsoleReports::Private
{
    explicit Private(Console &owner) : links(owner) {}
    ConsoleLogViewLinks links;
};

ConsoleReports::ConsoleReports(Console &console)
    : QObject(&console), m_console(console), d(new Private(console))
{
    if (logsBaseModel *logs = console.logsModel()) {
        QList<QIcon> icons;
        for (const QString &name : logsBaseModel::typePictureNames()) {
            QIcon icon;
            console.loadIcon(icon, logsBaseModel::typePicturesGroup(), name);
            icons.append(icon);
        }
        // The first four icons, in the order typePictureNames lists them, become the type icons.
        logs->setTypeIcons(icons.at(0), icons.at(1), icons.at(2), icons.at(3));
    }
    // The sample limit set here is set again on every live sample, so a later change of
    // preferences takes effect.
    m_live = new LiveStatistics(console.preferences().maximumSamples, this);
    // The browser is a child of the console, not of this object, so the destructor deletes it
    // explicitly.
    m_history = new HistoryBrowser(context(), &console);
    m_history->hide();
}

ConsoleReports::~ConsoleReports()
{
    // The windows read the live samples: they go before the samples do.
    delete m_view;
    delete m_history;
}

ReportsContext ConsoleReports::context() const
{
    // The context is built anew on each call, so it carries the current session, server status and
    // logs model.
    ReportsContext context;
    context.session = m_console.dispatcherSession();
    context.preferences = &m_console.preferences();
    context.serverStatus = m_console.link()->serverStatus();
    context.logs = m_console.logsModel();
    context.links = &d->links;
    context.jobWindows = m_console.jobWindows();
    return context;
}

QWidget *ConsoleReports::createLogsView(int viewId, QMap<QString, QString> *statusMap, QWidget *parent)
{
    auto *holder = new LogViewHolder(context(), viewId, parent);
    holder->restoreState(statusMap);
    // The new bar starts at the current filter state and then follows LogsNetFilterChanged.
    holder->bar()->changeNetFilter((m_console.netFilter() & 4) != 0);
    connect(&m_console, &Console::LogsNetFilterChanged, holder->bar(), &LogViewBar::changeNetFilter);
    return holder;
}

void ConsoleReports::saveLogsView(QWidget *content, QMap<QString, QString> *statusMap)
{
    if (auto *holder = qobject_cast<LogViewHolder *>(content))
        holder->saveState(statusMap);
}

void ConsoleReports::showStatisticsView(bool show)
{
    if (!show) {
        // Hiding keeps the view, so the next show reuses it.
        if (m_view)
            m_view->hide();
        return;
    }
    if (!m_view) {
        StatisticsSeries *series = m_live->series();
        // The same series is passed for all three series arguments.
        m_view = new StatisticsView(series, series, series, m_live->samples(), context(),
                                    &m_console);
        connect(m_live->currentSample(), &RConsoleStatisticsSample::statsUpdated, m_view,
                &StatisticsView::updateStats);
    } else {
        // The axes may still stand where the last link's samples left them.
        m_view->updateStats(m_live->currentSample());
    }
    m_view->show();
    m_view->raise();
}

void ConsoleReports::announceEmptyStatistics()
{
    m_live->startOver();
}

bool ConsoleReports::hasSamples() const
{
    return !m_live->samples()->isEmpty();
}

bool ConsoleReports::handleMessage(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    switch (message.code) {
    case Code::HistoryStatus:
        // The wait dialog closes before the browser takes the status.
        m_console.closeWaitDialog();
        m_history->historyStatus(message.fields());
        return true;
    case Code::HistoryStatusRefresh:
    // Both refresh codes are handled alike.
    case Code::HistoryStatusRefreshAlt:
        m_history->historyStatusRefreshed(message.fields());
        return true;
    case Code::StatsHistoryAccepted:
        m_history->statsQueryAccepted(message.fields());
        return true;
    case Code::StatsHistoryPage:
        m_history->statsPageReceived(message.fields());
        return true;
    case Code::StatsHistoryDone:
        m_history->statsQueryDone();
        return true;
    case Code::ChunkHistoryAccepted:
        m_history->chunksQueryAccepted(message.fields());
        return true;
    case Code::ChunkHistoryPage:
        // Chunk pages take the raw payload, while the other history messages take the split
        // fields.
        m_history->chunkPageReceived(message.payload);
        return true;
    case Code::ChunkHistoryDone:
        m_history->chunksQueryDone();
        return true;
    case Code::LiveStatsSample: {
        // The dispatcher's startup time is read again for each sample.
        const qint64 startup =
            m_console.link()->serverStatus()->getStartupTime();
        m_live->setMaximumSamples(m_console.preferences().maximumSamples);
        // The console's actions are updated only when receiveSample reports true.
        if (m_live->receiveSample(message.fields(), startup))
            m_console.updateActions();
        return true;
    }
    default:
        // False leaves the message to the caller's other handlers.
        return false;
    }
}
