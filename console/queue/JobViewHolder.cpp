#include "JobViewHolder.h"

#include "JobView.h"
#include "JobViewBar.h"

#include <DenyViewWidget.h>
#include <core/ConsolePreferences.h>
#include <core/DispatcherSession.h>
#include <layouts/HeaderManager.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>
#include <rclientlib/RFarmConstants.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QLatin1String filteredStyle()
{
    return QLatin1String(JobViewBar::FilteredStyle);
}

QStringList splitList(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString comboFilter(const QComboBox *combo)
{
    return combo->currentIndex() <= 0 ? QString() : combo->currentText();
}

} // namespace

JobViewHolder::JobViewHolder(int viewId, const QueueContext &context, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new JobView(viewId, context, this);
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
        if (text == m_bar->searchField()->text())
            applyTextFilter(text);
    });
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

int JobViewHolder::statusMaskFromMenu() const
{
    int mask = 0;
    for (int i = 0; i < JobViewBar::StatusEntryCount; ++i) {
        if (m_bar->statusEntry(i)->isChecked())
            mask |= JobViewBar::statusBits(i);
    }
    return mask;
}

void JobViewHolder::checkStatusEntries(int mask)
{
    for (int i = 0; i < JobViewBar::StatusEntryCount; ++i)
        m_bar->statusEntry(i)->setChecked((mask & JobViewBar::statusBits(i)) != 0);
}

void JobViewHolder::markStatusFilter(int mask)
{
    const bool filtered = (mask & UnfilteredStatus) != UnfilteredStatus
                          || (mask & jobsProxyModel::ArchivedBit) != 0;
    m_bar->statusButton()->setText(filtered ? tr("Filtered") : tr("Not filtered"));
    m_bar->statusButton()->setStyleSheet(filtered ? filteredStyle() : QString());
}

void JobViewHolder::markEngineFilter(const QString &filter)
{
    const bool filtered = !filter.isEmpty();
    m_bar->engineButton()->setText(filtered ? tr("Filtered") : tr("Not filtered"));
    m_bar->engineButton()->setStyleSheet(filtered ? filteredStyle() : QString());
}

void JobViewHolder::markUserFilter(const QString &filter)
{
    m_bar->ownerCombo()->setStyleSheet(filter.isEmpty() ? QString() : filteredStyle());
}

void JobViewHolder::markDepartmentFilter(const QString &filter)
{
    m_bar->departmentCombo()->setStyleSheet(filter.isEmpty() ? QString()
                                                             : filteredStyle());
}

void JobViewHolder::markGroupFilter(const QString &filter)
{
    m_bar->projectCombo()->setStyleSheet(filter.isEmpty() ? QString()
                                                          : filteredStyle());
}

void JobViewHolder::markTextFilter(const QString &filter)
{
    m_bar->searchButton()->setStyleSheet(filter.isEmpty() ? QString()
                                                          : filteredStyle());
    m_bar->clearButton()->setEnabled(!filter.isEmpty());
}

void JobViewHolder::markPoolFilter(const QStringList &pools)
{
    m_bar->poolsButton()->setStyleSheet(pools.isEmpty() ? QString() : filteredStyle());
}

void JobViewHolder::markExcludedPoolFilter(const QStringList &pools)
{
    m_bar->excludedPoolsButton()->setStyleSheet(pools.isEmpty() ? QString()
                                                                : filteredStyle());
}

void JobViewHolder::statusFilterChanged(QAction *action)
{
    if (action == m_bar->statusResetEntry())
        checkStatusEntries(UnfilteredStatus);
    const int mask = statusMaskFromMenu();
    markStatusFilter(mask);
    m_view->proxy()->setStatusFilter(mask);
    m_bar->updateCounters();
}

void JobViewHolder::engineFilterChanged(QAction *action)
{
    QStringList ids = splitList(m_view->proxy()->engineFilter());
    const QString id = action->data().toString();
    if (id == QLatin1String("0")) {
        ids.clear();
    } else if (action->isChecked()) {
        ids.append(id);
    } else {
        ids.removeOne(id);
    }
    QString filter;
    for (const QString &entry : qAsConst(ids)) {
        if (!entry.isEmpty())
            filter += entry + QLatin1Char(',');
    }
    markEngineFilter(filter);
    m_view->proxy()->setEngineFilter(filter, true);
    m_bar->updateCounters();
}

QStringList JobViewHolder::toggled(QStringList list, QAction *action)
{
    const QString name = action->data().toString();
    if (name.isEmpty())
        list.clear();
    else if (action->isChecked())
        list.append(name);
    else
        list.removeOne(name);
    return list;
}

void JobViewHolder::poolFilterChanged(QAction *action)
{
    const QStringList pools = toggled(m_view->proxy()->poolFilter(), action);
    markPoolFilter(pools);
    m_view->proxy()->setPoolFilter(pools, true);
    m_bar->updateCounters();
}

void JobViewHolder::excludedPoolFilterChanged(QAction *action)
{
    const QStringList pools = toggled(m_view->proxy()->excludedPoolFilter(), action);
    markExcludedPoolFilter(pools);
    m_view->proxy()->setExcludedPoolFilter(pools, true);
    m_bar->updateCounters();
}

void JobViewHolder::userFilterChanged()
{
    const QString filter = comboFilter(m_bar->ownerCombo());
    markUserFilter(filter);
    m_view->proxy()->setUserFilter(filter, true);
    m_bar->updateCounters();
}

void JobViewHolder::departmentsFilterChanged()
{
    const QString filter = comboFilter(m_bar->departmentCombo());
    markDepartmentFilter(filter);
    m_view->proxy()->setDepartmentFilter(filter, true);
    m_bar->updateCounters();
}

void JobViewHolder::groupsFilterChanged()
{
    const QString filter = comboFilter(m_bar->projectCombo());
    markGroupFilter(filter);
    m_view->proxy()->setGroupFilter(filter, true);
    m_bar->updateCounters();
}

void JobViewHolder::folderFilterChanged()
{
    m_view->proxy()->setFolderFilter(m_bar->foldersBox()->isChecked(), true);
    m_bar->updateCounters();
}

void JobViewHolder::clearTextFilter()
{
    m_bar->searchField()->clear();
    textFilterChanged();
}

void JobViewHolder::editingTextFilter()
{
    if (!context().preferences->jobInteractiveSearch)
        return;
    // Each search of a large queue filters every job again: typing on
    // without a pause searches once, at the pause (or at Return).
    const jobsBaseModel *model = context().jobs;
    if (model && model->jobCount() > InstantSearchJobs)
        m_searchPause->start();
    else
        textFilterChanged();
}

void JobViewHolder::textFilterChanged()
{
    m_searchPause->stop();
    const QString text = m_bar->searchField()->text();
    jobsProxyModel *proxy = m_view->proxy();
    // A large queue is searched a slice per turn first; the filter follows
    // once every job is judged (see the proxy's textFilterPrepared).
    const jobsBaseModel *model = context().jobs;
    if (!text.isEmpty() && text != proxy->textFilter() && model && model->jobCount() > InstantSearchJobs) {
        proxy->prepareTextFilter(text);
        return;
    }
    if (proxy->isPreparingTextFilter())
        proxy->cancelTextFilter();
    applyTextFilter(text);
}

void JobViewHolder::applyTextFilter(const QString &text)
{
    const QString previous = m_view->proxy()->textFilter();
    markTextFilter(text);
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
    if (!status)
        return;
    const jobsProxyModel *proxy = m_view->proxy();
    status->insert(QStringLiteral("statusFilter"), QString::number(proxy->statusFilter()));
    status->insert(QStringLiteral("engineFilter"), proxy->engineFilter());
    status->insert(QStringLiteral("textFilter"), m_bar->searchField()->text());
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
    status->insert(QStringLiteral("headersStatus"),
                   QString::fromLatin1(m_view->header()->saveState().toBase64()));
    m_view->saveExpandState(QModelIndex());
    QString collapsing;
    const QMap<int, bool> &map = m_view->expandMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        collapsing += QStringLiteral("%1\n%2\n").arg(it.key()).arg(it.value() ? 1 : 0);
    status->insert(QStringLiteral("collapsingStatus"), collapsing);
}

void JobViewHolder::restoreState(QMap<QString, QString> *status)
{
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
    bool hidden = m_bar->filtersHidden();
    if (status) {
        hidden = value("filtersHidden", QStringLiteral("0")).toInt() != 0;
        QMap<int, bool> &map = m_view->expandMap();
        map.clear();
        const QStringList parts = value("collapsingStatus").split(QLatin1Char('\n'));
        for (int i = 0; i + 1 < parts.size(); i += 2)
            map.insert(parts.at(i).toInt(), parts.at(i + 1).toInt() != 0);
    }

    const int mask = statusText.isEmpty() ? UnfilteredStatus : statusText.toInt();
    checkStatusEntries(mask);

    markStatusFilter(mask);
    markEngineFilter(engine);
    markUserFilter(user);
    markDepartmentFilter(department);
    markGroupFilter(group);
    markTextFilter(text);
    markPoolFilter(pools);
    markExcludedPoolFilter(excludedPools);

    jobsProxyModel *proxy = m_view->proxy();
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

    if (headersStatus.isEmpty())
        m_view->sortByColumn(0, Qt::AscendingOrder);
    else
        m_view->header()->restoreState(QByteArray::fromBase64(headersStatus.toLatin1()));

    m_bar->setFiltersHidden(hidden);
    m_bar->usersChanged();
    m_bar->departmentsChanged();
    m_bar->groupsChanged();
    m_bar->preparePoolFilterMenu();
    m_bar->prepareExcludedPoolFilterMenu();
    const bool blocked = m_bar->foldersBox()->blockSignals(true);
    m_bar->foldersBox()->setChecked(proxy->folderFilter());
    m_bar->foldersBox()->blockSignals(blocked);
}
