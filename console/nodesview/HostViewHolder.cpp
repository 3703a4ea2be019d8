/*
 * Hosts the nodes view under its filter bar, with a deny widget shown in their place when the
 * session's rights lack ReceiveNodes. Each bar choice arrives at a slot here, which sets the same
 * filter on both the instances proxy and the hosts proxy and marks the bar item as filtered
 * whenever it narrows anything. The instances proxy is read back as the record of the current pool
 * lists and of everything saveState writes. restoreState rebuilds the bar, view mode, columns,
 * filters and header from the same string keys, and with no map it applies the defaults.
 */
#include "HostViewHolder.h"

#include "DenyViewWidget.h"
#include "HostViewBar.h"

#include <layouts/HeaderManager.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/instancesProxyModel.h>

#include <QHeaderView>

namespace {

// Splits a saved comma-joined list and drops empty parts, so "" gives an empty list and "a,,b"
// gives ["a", "b"].
QStringList nameList(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The pools list after a pools menu entry was chosen: "Reset filter" (no
// name) empties it, a ticked pool joins it, an unticked one leaves it.
QStringList toggledPools(QStringList pools, const QString &name, bool ticked)
{
    if (name.isEmpty())
        return {};
    if (ticked)
        pools.append(name);
    else
        pools.removeOne(name);
    return pools;
}

} // namespace

HostViewHolder::HostViewHolder(instancesBaseModel *model, NodesSession *session, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *layout = new FilterBarLayout(this);
    m_view = new HostView(model, session, this);
    m_bar = new HostViewBar(this);
    m_deny = new DenyViewWidget(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_view);
    layout->addWidget(m_deny);

    connect(m_bar, &FilterBar::flowChanged, m_view, &QWidget::setEnabled);
    connect(session, &NodesSession::rightsChanged, this, &HostViewHolder::setUserRights);
    // A null map sets every filter, the view mode and the sorting to their defaults before the
    // rights decide what shows.
    restoreState(nullptr);
    setUserRights(session->rights());
}

// ---- filter menus

void HostViewHolder::markStatusFilter(int mask)
{
    bool unfiltered = true;
    // The status item counts as unfiltered only when every one of the bar's status bits is in the
    // mask; one missing bit marks it filtered.
    for (int i = 0; i < HostViewBar::StatusEntryCount; ++i)
        unfiltered &= (mask & HostViewBar::statusTestBit(i)) != 0;
    m_bar->setFiltered(HostViewBar::Item::StatusFilter, !unfiltered);
}

void HostViewHolder::markPlatformFilter(int mask)
{
    // Filtered when any of the AllPlatforms bits is missing, e.g. mask 5 gives 5 & 7 = 5, which is
    // not 7, so the item is marked.
    m_bar->setFiltered(HostViewBar::Item::PlatformFilter, (mask & AllPlatforms) != AllPlatforms);
}

void HostViewHolder::markPoolFilter(const QStringList &pools)
{
    m_bar->setFiltered(HostViewBar::Item::PoolsFilter, !pools.isEmpty());
}

void HostViewHolder::markExcludedPoolFilter(const QStringList &pools)
{
    m_bar->setFiltered(HostViewBar::Item::ExcludedPoolsFilter, !pools.isEmpty());
}

void HostViewHolder::statusFilterChanged(int mask)
{
    markStatusFilter(mask);
    // Both proxies get the same mask, so switching between instances and hosts keeps the same
    // nodes filtered.
    m_view->instancesProxy()->setStatusFilter(mask);
    m_view->hostsProxy()->setStatusFilter(mask);
}

void HostViewHolder::platformFilterChanged(int mask)
{
    markPlatformFilter(mask);
    m_view->instancesProxy()->setPlatformFilter(mask);
    m_view->hostsProxy()->setPlatformFilter(mask);
}

void HostViewHolder::poolFilterChanged(const QString &pool, bool ticked)
{
    // The instances proxy holds the current list. The toggled list then goes to both proxies, and
    // the counters are redrawn because the visible rows changed.
    const QStringList pools = toggledPools(m_view->instancesProxy()->getPoolFilter(), pool, ticked);
    markPoolFilter(pools);
    m_view->instancesProxy()->setPoolFilter(pools);
    m_view->hostsProxy()->setPoolFilter(pools);
    m_bar->updateCounters();
}

void HostViewHolder::excludedPoolFilterChanged(const QString &pool, bool ticked)
{
    const QStringList pools =
        toggledPools(m_view->instancesProxy()->getExcludedPoolFilter(), pool, ticked);
    markExcludedPoolFilter(pools);
    m_view->instancesProxy()->setExcludedPoolFilter(pools);
    m_view->hostsProxy()->setExcludedPoolFilter(pools);
    m_bar->updateCounters();
}

void HostViewHolder::viewModeChanged(int mode)
{
    // Instances (0) or hosts (1); anything else is the instances mode.
    if (mode != 1)
        mode = 0;
    // setViewMode runs only on a real change. The chooser is then set from the view's own mode so
    // the two agree.
    if (mode != m_view->viewMode())
        m_view->setViewMode(mode);
    m_bar->setChooserIndex(HostViewBar::Item::ViewMode, m_view->viewMode());
}

void HostViewHolder::setUserRights(unsigned long long rights)
{
    const bool allowed = RClientLib::Rights::allows(rights, RClientLib::Rights::ReceiveNodes);
    m_bar->setVisible(allowed);
    m_view->setVisible(allowed);
    m_deny->setVisible(!allowed);
}

QString HostViewHolder::countersText() const
{
    return m_bar->countersText();
}

// ---- workspace state

void HostViewHolder::saveState(QMap<QString, QString> *state) const
{
    if (!state)
        return;
    const instancesProxyModel *proxy = m_view->instancesProxy();
    state->insert(QStringLiteral("statusFilter"), QString::number(proxy->getStatusFilter()));
    state->insert(QStringLiteral("platformFilter"), QString::number(proxy->getPlatformFilter()));
    // Pools are joined with commas here and split back by nameList on restore.
    state->insert(QStringLiteral("poolFilter"), proxy->getPoolFilter().join(QLatin1Char(',')));
    state->insert(QStringLiteral("excludedPoolFilter"),
                  proxy->getExcludedPoolFilter().join(QLatin1Char(',')));
    state->insert(QStringLiteral("viewMode"), QString::number(m_view->viewMode()));
    state->insert(QStringLiteral("filtersHidden"),
                  m_bar->filtersHidden() ? QStringLiteral("1") : QStringLiteral("0"));
    // Columns are stored as XML and the header's own state as base64 text.
    state->insert(QStringLiteral("headers"), HeaderManager::columnsToXml(m_view->columns()));
    state->insert(QStringLiteral("headersStatus"),
                  QString::fromLatin1(m_view->header()->saveState().toBase64()));
}

void HostViewHolder::restoreState(const QMap<QString, QString> *state)
{
    auto text = [state](const char *key) {
        return state ? state->value(QLatin1String(key)) : QString();
    };
    // A text that is no number reads as 0.
    auto number = [&text](const char *key, int fallback) {
        const QString value = text(key);
        return value.isEmpty() ? fallback : value.toInt();
    };
    // A missing key falls back as follows: every status passes, all platforms pass, there are no
    // pools, the view is in instances mode and the filters are shown.
    const int status = number("statusFilter", DefaultStatusMask);
    const int platform = number("platformFilter", AllPlatforms);
    const QStringList pools = nameList(text("poolFilter"));
    const QStringList excludedPools = nameList(text("excludedPoolFilter"));
    const int mode = number("viewMode", 0);
    const bool hidden = number("filtersHidden", 0) != 0;

    m_bar->setMask(HostViewBar::Item::PlatformFilter, platform);
    m_bar->setMask(HostViewBar::Item::StatusFilter, status);
    markStatusFilter(status);
    markPlatformFilter(platform);
    markPoolFilter(pools);
    markExcludedPoolFilter(excludedPools);
    viewModeChanged(mode);
    m_view->restoreColumns(text("headers"));
    for (instancesProxyModel *proxy : {m_view->instancesProxy(), m_view->hostsProxy()})
        proxy->setFilters(status, platform, pools, excludedPools);
    const QString headersStatus = text("headersStatus");
    // With no saved header state the view sorts by its default column in ascending order.
    // Otherwise the saved header state, sort included, is reapplied.
    if (headersStatus.isEmpty())
        m_view->sortByColumn(HostView::DefaultSortColumn, Qt::AscendingOrder);
    else
        m_view->header()->restoreState(QByteArray::fromBase64(headersStatus.toUtf8()));
    m_bar->setFiltersHidden(hidden);
}
