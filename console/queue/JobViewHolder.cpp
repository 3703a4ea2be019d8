/*
 * Hosts one queue view with its filter bar and a deny widget, and carries the filter logic that
 * the bar's items call. Each filter slot marks the bar item, sets the proxy's filter, then has the
 * bar recount at once. Text search goes through m_searchText. Typing searches at once, or on a
 * large queue after a pause timer; a large queue's filter is prepared by the proxy in slices and
 * applied when textFilterPrepared arrives. saveState and restoreState keep the filters, headers
 * and open rows as string entries of a map.
 */
#include "JobViewHolder.h"

#include "JobView.h"
#include "JobViewBar.h"

#include <DenyViewWidget.h>
#include <DispatcherMessageCodes.h>
#include <addFolderDialog.h>
#include <core/ConsolePreferences.h>
#include <core/DispatcherSession.h>
#include <layouts/HeaderManager.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>
#include <rclientlib/RFarmConstants.h>

#include <QHeaderView>
#include <QTimer>

namespace {

// Empty pieces are dropped, so "a,,b," gives ["a","b"].
QStringList splitList(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

JobViewHolder::JobViewHolder(int viewId, const QueueContext &context, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new FilterBarLayout;
    m_view = new JobView(viewId, context, this);
    // The bar is built after the view because its constructor reaches the view's proxy and the
    // context through the holder.
    m_bar = new JobViewBar(this);
    m_deny = new DenyViewWidget(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_view);
    layout->addWidget(m_deny);
    setLayout(layout);
    m_searchPause = new QTimer(this);
    m_searchPause->setSingleShot(true);
    m_searchPause->setInterval(SearchPauseMs);
    connect(m_searchPause, &QTimer::timeout, this, &JobViewHolder::textFilterChanged);
    connect(m_view->proxy(), &jobsProxyModel::textFilterPrepared, this, [this](const QString &text) {
        // Text typed since then gets a search of its own.
        if (text == m_searchText)
            applyTextFilter(text);
    });
    connectBar();
    // Rights are applied once now and again on every change reported by the session.
    setUserRights(context.session->rights());
    connect(context.session, &DispatcherSession::rightsChanged, this,
            &JobViewHolder::setUserRights);
}

const QueueContext &JobViewHolder::context() const
{
    return m_view->context();
}

void JobViewHolder::setUserRights(unsigned long long rights)
{
    // Without the right to receive jobs, only the deny widget shows.
    const bool allowed = RClientLib::Rights::allows(rights, RClientLib::Rights::ReceiveJobs);
    m_bar->setVisible(allowed);
    m_view->setVisible(allowed);
    m_deny->setVisible(!allowed);
}

void JobViewHolder::clearSelection()
{
    m_view->selectionModel()->clearSelection();
}

void JobViewHolder::addJobToSelection(int id)
{
    m_view->addJobToSelection(id);
}

void JobViewHolder::selectJob(int id)
{
    m_view->selectJob(id);
}

// The bar's items call the holder's slots themselves; the view follows the
// bar's flow.
void JobViewHolder::connectBar()
{
    // Turning the flow off disables the view.
    connect(m_bar, &FilterBar::flowChanged, m_view, &QWidget::setEnabled);
    connect(m_view, &JobView::addFolderRequested, this, &JobViewHolder::addFolder);
}

void JobViewHolder::addFolder()
{
    addFolderDialog dialog(context().preferences->priority, m_bar);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int parentId = -1;
    // The selection as it stands after the dialog.
    const QList<job *> jobs = m_view->selectedJobs();
    // Only the first selected job counts, and only when it is a folder; otherwise the parent is
    // -1.
    if (!jobs.isEmpty() && jobs.first()->isFolder())
        parentId = jobs.first()->getJobId();
    // Three newline-ended lines: parent id, name and priority, for example "-1\nRenders\n50\n".
    const QString payload =
        QStringLiteral("%1\n%2\n%3\n").arg(parentId).arg(dialog.folderName()).arg(dialog.priority());
    context().session->sendRequest(MessageCode::CreateFolder, payload.toUtf8());
}

void JobViewHolder::markStatusFilter(int mask)
{
    m_bar->setFiltered(JobViewBar::Item::StatusFilter, statusFiltered(mask));
}

void JobViewHolder::markEngineFilter(const QString &filter)
{
    m_bar->setFiltered(JobViewBar::Item::EngineFilter, !filter.isEmpty());
}

void JobViewHolder::markUserFilter(const QString &filter)
{
    m_bar->setFiltered(JobViewBar::Item::OwnerChooser, !filter.isEmpty());
}

void JobViewHolder::markDepartmentFilter(const QString &filter)
{
    m_bar->setFiltered(JobViewBar::Item::DepartmentChooser, !filter.isEmpty());
}

void JobViewHolder::markGroupFilter(const QString &filter)
{
    m_bar->setFiltered(JobViewBar::Item::ProjectChooser, !filter.isEmpty());
}

void JobViewHolder::markTextFilter(const QString &filter)
{
    // The search button is marked and the clear command allowed only while a search is in force.
    m_bar->setFiltered(JobViewBar::Item::SearchButton, !filter.isEmpty());
    m_bar->setAllowed(JobViewBar::Item::ClearSearch, !filter.isEmpty());
}

void JobViewHolder::markPoolFilter(const QStringList &pools)
{
    m_bar->setFiltered(JobViewBar::Item::PoolsFilter, !pools.isEmpty());
}

void JobViewHolder::markExcludedPoolFilter(const QStringList &pools)
{
    m_bar->setFiltered(JobViewBar::Item::ExcludedPoolsFilter, !pools.isEmpty());
}

void JobViewHolder::statusFilterChanged(int mask)
{
    markStatusFilter(mask);
    m_view->proxy()->setStatusFilter(mask);
    m_bar->updateCounters();
}

void JobViewHolder::engineFilterChanged(int templateId, bool ticked)
{
    QStringList ids = splitList(m_view->proxy()->engineFilter());
    const QString id = QString::number(templateId);
    // Template 0 is the menu's unfiltered entry and clears every id.
    if (templateId == 0) {
        ids.clear();
    } else if (ticked) {
        ids.append(id);
    } else {
        ids.removeOne(id);
    }
    QString filter;
    // The ids are rebuilt as a list with a trailing comma: ["3","7"] gives "3,7,", and no ids give
    // an empty filter.
    for (const QString &entry : qAsConst(ids)) {
        if (!entry.isEmpty())
            filter += entry + QLatin1Char(',');
    }
    markEngineFilter(filter);
    m_view->proxy()->setEngineFilter(filter, true);
    m_bar->updateCounters();
}

QStringList JobViewHolder::toggled(QStringList list, const QString &name, bool ticked)
{
    // An empty name comes from the unfiltered entry and clears the list. Unticking removes only
    // the first match.
    if (name.isEmpty())
        list.clear();
    else if (ticked)
        list.append(name);
    else
        list.removeOne(name);
    return list;
}

void JobViewHolder::poolFilterChanged(const QString &pool, bool ticked)
{
    const QStringList pools = toggled(m_view->proxy()->poolFilter(), pool, ticked);
    markPoolFilter(pools);
    m_view->proxy()->setPoolFilter(pools, true);
    m_bar->updateCounters();
}

void JobViewHolder::excludedPoolFilterChanged(const QString &pool, bool ticked)
{
    const QStringList pools = toggled(m_view->proxy()->excludedPoolFilter(), pool, ticked);
    markExcludedPoolFilter(pools);
    m_view->proxy()->setExcludedPoolFilter(pools, true);
    m_bar->updateCounters();
}

void JobViewHolder::userFilterChanged(const QString &owner)
{
    markUserFilter(owner);
    m_view->proxy()->setUserFilter(owner, true);
    m_bar->updateCounters();
}

void JobViewHolder::departmentsFilterChanged(const QString &department)
{
    markDepartmentFilter(department);
    m_view->proxy()->setDepartmentFilter(department, true);
    m_bar->updateCounters();
}

void JobViewHolder::groupsFilterChanged(const QString &project)
{
    markGroupFilter(project);
    m_view->proxy()->setGroupFilter(project, true);
    m_bar->updateCounters();
}

void JobViewHolder::folderFilterChanged(bool folders)
{
    m_view->proxy()->setFolderFilter(folders, true);
    m_bar->updateCounters();
}

void JobViewHolder::clearTextFilter()
{
    m_searchText.clear();
    m_bar->setFilterText(JobViewBar::Item::SearchText, QString());
    // Empty text skips the slice preparation, so clearing applies at once.
    textFilterChanged();
}

void JobViewHolder::submitTextFilter(const QString &text)
{
    m_searchText = text;
    textFilterChanged();
}

void JobViewHolder::editingTextFilter(const QString &text)
{
    m_searchText = text;
    // Without interactive search, typing only stores the text, and the search waits for Return or
    // the button.
    if (!context().preferences->jobInteractiveSearch)
        return;
    // Each search of a large queue filters every job again: typing on
    // without a pause searches once, at the pause (or at Return).
    const jobsBaseModel *model = context().jobs;
    // Queues above InstantSearchJobs wait for the pause timer; smaller ones search on every
    // keystroke.
    if (model && model->jobCount() > InstantSearchJobs)
        m_searchPause->start();
    else
        textFilterChanged();
}

void JobViewHolder::textFilterChanged()
{
    // Stopping the timer keeps a pending pause from searching a second time.
    m_searchPause->stop();
    const QString text = m_searchText;
    jobsProxyModel *proxy = m_view->proxy();
    // A large queue is searched a slice per turn first; the filter follows
    // once every job is judged (see the proxy's textFilterPrepared).
    const jobsBaseModel *model = context().jobs;
    // Only new, non-empty text on a large queue is prepared in slices. Empty or unchanged text is
    // applied directly.
    if (!text.isEmpty() && text != proxy->textFilter() && model && model->jobCount() > InstantSearchJobs) {
        proxy->prepareTextFilter(text);
        return;
    }
    // A preparation still running for older text is cancelled before the direct apply.
    if (proxy->isPreparingTextFilter())
        proxy->cancelTextFilter();
    applyTextFilter(text);
}

void JobViewHolder::applyTextFilter(const QString &text)
{
    // The previous filter is read before the change, to spot when a search starts or ends.
    const QString previous = m_view->proxy()->textFilter();
    markTextFilter(text);
    // Open rows are saved when a search begins and restored when it ends. While a search is in
    // force, every row is expanded.
    if (previous.isEmpty() && !text.isEmpty())
        m_view->saveExpandedRows();
    m_view->proxy()->setTextFilter(text, true);
    if (!previous.isEmpty() && text.isEmpty())
        m_view->restoreExpandState(QModelIndex());
    if (!text.isEmpty())
        m_view->jobsActions(QStringLiteral("expandAll"));
    m_bar->updateCounters();
}

void JobViewHolder::saveState(QMap<QString, QString> *status)
{
    // With no map, nothing is saved.
    if (!status)
        return;
    const jobsProxyModel *proxy = m_view->proxy();
    status->insert(QStringLiteral("statusFilter"), QString::number(proxy->statusFilter()));
    status->insert(QStringLiteral("engineFilter"), proxy->engineFilter());
    status->insert(QStringLiteral("textFilter"), m_searchText);
    status->insert(QStringLiteral("userFilter"), proxy->userFilter());
    status->insert(QStringLiteral("departmentFilter"), proxy->departmentFilter());
    status->insert(QStringLiteral("groupFilter"), proxy->groupFilter());
    status->insert(QStringLiteral("poolFilter"), proxy->poolFilter().join(QLatin1Char(',')));
    status->insert(QStringLiteral("excludedPoolFilter"),
                   proxy->excludedPoolFilter().join(QLatin1Char(',')));
    status->insert(QStringLiteral("folderFilter"), proxy->folderFilter() ? QStringLiteral("1")
                                                                         : QStringLiteral("0"));
    status->insert(QStringLiteral("filtersHidden"),
                   m_bar->filtersHidden() ? QStringLiteral("1") : QStringLiteral("0"));
    status->insert(QStringLiteral("headers"), HeaderManager::columnsToXml(m_view->columns()));
    // The header state is stored as base64 text.
    status->insert(QStringLiteral("headersStatus"),
                   QString::fromLatin1(m_view->header()->saveState().toBase64()));
    // The open rows, read from the view's own list of them: visiting every
    // row would sort every folder of a large queue (half a second at
    // 112,500 jobs) just as the user disconnects, to list the closed ones,
    // which a restore takes as closed when unlisted anyway.
    m_view->saveExpandedRows();
    // Pairs of lines, a row id then 1 or 0, for example "12\n1\n40\n0\n".
    QString collapsing;
    const QMap<int, bool> &map = m_view->expandMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        collapsing += QStringLiteral("%1\n%2\n").arg(it.key()).arg(it.value() ? 1 : 0);
    status->insert(QStringLiteral("collapsingStatus"), collapsing);
}

void JobViewHolder::restoreState(QMap<QString, QString> *status)
{
    // Without a map every value is its fallback, so the defaults apply.
    auto value = [status](const char *key, const QString &fallback = QString()) {
        return status ? status->value(QLatin1String(key), fallback) : fallback;
    };
    const QString statusText = value("statusFilter");
    const QString engine = value("engineFilter");
    const QString text = value("textFilter");
    const QString user = value("userFilter");
    const QString department = value("departmentFilter");
    const QString group = value("groupFilter");
    const QStringList pools = splitList(value("poolFilter"));
    const QStringList excludedPools = splitList(value("excludedPoolFilter"));
    const bool folders = value("folderFilter", QStringLiteral("0")).toInt() != 0;
    const QString headers = value("headers");
    const QString headersStatus = value("headersStatus");
    // Without a map the bar keeps its current hidden state and the view's open rows stay as they
    // are.
    bool hidden = m_bar->filtersHidden();
    if (status) {
        hidden = value("filtersHidden", QStringLiteral("0")).toInt() != 0;
        QMap<int, bool> &map = m_view->expandMap();
        map.clear();
        // The split leaves a trailing empty piece, and the pair loop ignores any odd leftover:
        // "12\n1\n" gives one pair.
        const QStringList parts = value("collapsingStatus").split(QLatin1Char('\n'));
        for (int i = 0; i + 1 < parts.size(); i += 2)
            map.insert(parts.at(i).toInt(), parts.at(i + 1).toInt() != 0);
    }

    // A missing mask gives UnfilteredStatus. Text that does not read as a number gives 0.
    const int mask = statusText.isEmpty() ? UnfilteredStatus : statusText.toInt();
    m_bar->setMask(JobViewBar::Item::StatusFilter, mask);

    markStatusFilter(mask);
    markEngineFilter(engine);
    markUserFilter(user);
    markDepartmentFilter(department);
    markGroupFilter(group);
    markTextFilter(text);
    markPoolFilter(pools);
    markExcludedPoolFilter(excludedPools);

    jobsProxyModel *proxy = m_view->proxy();
    // The column set is rebuilt between the proxy's begin and end of columns reset; delegates and
    // widths follow for the new columns.
    proxy->beginColumnsReset();
    HeaderManager::columnsFromXml(m_view->columns(), m_view->defaultColumns(), headers);
    proxy->endColumnsReset();
    m_view->applyColumnDelegates();
    m_view->applyColumnWidths();

    proxy->setStatusFilter(mask);
    proxy->setEngineFilter(engine, true);
    proxy->setUserFilter(user, true);
    proxy->setGroupFilter(group, true);
    proxy->setDepartmentFilter(department, true);
    proxy->setPoolFilter(pools, true);
    proxy->setExcludedPoolFilter(excludedPools, true);
    proxy->setTextFilter(text, true);
    proxy->setFolderFilter(folders, true);

    // Without a saved header state, the view sorts by the first column in ascending order.
    if (headersStatus.isEmpty())
        m_view->sortByColumn(0, Qt::AscendingOrder);
    else
        m_view->header()->restoreState(QByteArray::fromBase64(headersStatus.toLatin1()));

    // The choosers first: the hidden filters' picture counts what they show.
    m_bar->usersChanged();
    m_bar->departmentsChanged();
    m_bar->groupsChanged();
    m_bar->setFiltersHidden(hidden);
    // The Folders box follows the proxy's folder filter just set.
    m_bar->setChecked(JobViewBar::Item::Folders, proxy->folderFilter());
}
