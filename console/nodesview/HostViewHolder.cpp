#include "HostViewHolder.h"

#include "DenyViewWidget.h"
#include "HostViewBar.h"

#include <layouts/HeaderManager.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/instancesProxyModel.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QStringList nameList(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The pools list after a pools menu entry was chosen: "Reset filter" (no
// name) empties it, a ticked pool joins it, an unticked one leaves it.
QStringList toggledPools(QStringList pools, const QAction *action)
{
    const QString name = action ? action->data().toString() : QString();
    if (name.isEmpty())
        return {};
    if (action->isChecked())
        pools.append(name);
    else
        pools.removeOne(name);
    return pools;
}

} // namespace

HostViewHolder::HostViewHolder(instancesBaseModel *model, NodesSession *session, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new HostView(model, session, this);
    m_bar = new HostViewBar(this);
    m_deny = new DenyViewWidget(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_view);
    layout->addWidget(m_deny);

    connect(session, &NodesSession::rightsChanged, this, &HostViewHolder::setUserRights);
    restoreState(nullptr);
    setUserRights(session->rights());
}

// ---- filter menus

int HostViewHolder::statusMaskFromMenu() const
{
    int mask = 0;
    for (int i = 0; i < HostViewBar::StatusEntryCount; ++i)
        if (m_bar->statusEntry(i)->isChecked())
            mask |= HostViewBar::statusBits(i);
    return mask;
}

int HostViewHolder::platformMaskFromMenu() const
{
    int mask = 0;
    for (int i = 0; i < HostViewBar::PlatformEntryCount; ++i)
        if (m_bar->platformEntry(i)->isChecked())
            mask |= HostViewBar::platformBits(i);
    return mask;
}

void HostViewHolder::tickStatusEntries(int mask)
{
    for (int i = 0; i < HostViewBar::StatusEntryCount; ++i)
        m_bar->statusEntry(i)->setChecked(mask & HostViewBar::statusTestBit(i));
}

void HostViewHolder::tickPlatformEntries(int mask)
{
    for (int i = 0; i < HostViewBar::PlatformEntryCount; ++i)
        m_bar->platformEntry(i)->setChecked(mask & HostViewBar::platformBits(i));
}

void HostViewHolder::markStatusFilter(int mask)
{
    bool unfiltered = true;
    for (int i = 0; i < HostViewBar::StatusEntryCount; ++i)
        unfiltered &= (mask & HostViewBar::statusTestBit(i)) != 0;
    m_bar->statusButton()->setText(unfiltered ? tr("Not filtered") : tr("Filtered"));
    m_bar->statusButton()->setStyleSheet(unfiltered ? QString()
                                                    : QLatin1String(HostViewBar::FilteredStyle));
}

void HostViewHolder::markPlatformFilter(int mask)
{
    const bool unfiltered = (mask & AllPlatforms) == AllPlatforms;
    m_bar->platformButton()->setText(unfiltered ? tr("Not filtered") : tr("Filtered"));
    m_bar->platformButton()->setStyleSheet(unfiltered ? QString()
                                                      : QLatin1String(HostViewBar::FilteredStyle));
}

void HostViewHolder::markPoolFilter(const QStringList &pools)
{
    m_bar->poolsButton()->setStyleSheet(pools.isEmpty() ? QString()
                                                        : QLatin1String(HostViewBar::FilteredStyle));
}

void HostViewHolder::markExcludedPoolFilter(const QStringList &pools)
{
    m_bar->excludedPoolsButton()->setStyleSheet(
        pools.isEmpty() ? QString() : QLatin1String(HostViewBar::FilteredStyle));
}

void HostViewHolder::statusFilterChanged(QAction *action)
{
    if (action && action == m_bar->statusResetEntry())
        for (int i = 0; i < HostViewBar::StatusEntryCount; ++i)
            m_bar->statusEntry(i)->setChecked(true);
    const int mask = statusMaskFromMenu();
    markStatusFilter(mask);
    m_view->instancesProxy()->setStatusFilter(mask);
    m_view->hostsProxy()->setStatusFilter(mask);
}

void HostViewHolder::platformFilterChanged(QAction *action)
{
    if (action && action == m_bar->platformResetEntry())
        for (int i = 0; i < HostViewBar::PlatformEntryCount; ++i)
            m_bar->platformEntry(i)->setChecked(true);
    const int mask = platformMaskFromMenu();
    markPlatformFilter(mask);
    m_view->instancesProxy()->setPlatformFilter(mask);
    m_view->hostsProxy()->setPlatformFilter(mask);
}

void HostViewHolder::poolFilterChanged(QAction *action)
{
    const QStringList pools = toggledPools(m_view->instancesProxy()->getPoolFilter(), action);
    markPoolFilter(pools);
    m_view->instancesProxy()->setPoolFilter(pools);
    m_view->hostsProxy()->setPoolFilter(pools);
    QMetaObject::invokeMethod(m_bar, "updateCounters");
}

void HostViewHolder::excludedPoolFilterChanged(QAction *action)
{
    const QStringList pools =
        toggledPools(m_view->instancesProxy()->getExcludedPoolFilter(), action);
    markExcludedPoolFilter(pools);
    m_view->instancesProxy()->setExcludedPoolFilter(pools);
    m_view->hostsProxy()->setExcludedPoolFilter(pools);
    QMetaObject::invokeMethod(m_bar, "updateCounters");
}

void HostViewHolder::viewModeChanged(int index)
{
    QComboBox *combo = m_bar->modeCombo();
    // A caller other than the combo names the entry to show; the combo's
    // own signal comes back here with it current.
    if (index >= 0 && index < combo->count() && index != combo->currentIndex()) {
        combo->setCurrentIndex(index);
        return;
    }
    const int mode = combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
    if (mode != m_view->viewMode())
        m_view->setViewMode(mode);
    combo->setCurrentIndex(m_view->viewMode());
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
    state->insert(QStringLiteral("poolFilter"), proxy->getPoolFilter().join(QLatin1Char(',')));
    state->insert(QStringLiteral("excludedPoolFilter"),
                  proxy->getExcludedPoolFilter().join(QLatin1Char(',')));
    state->insert(QStringLiteral("viewMode"), QString::number(m_view->viewMode()));
    state->insert(QStringLiteral("filtersHidden"),
                  m_bar->filtersHidden() ? QStringLiteral("1") : QStringLiteral("0"));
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
    const int status = number("statusFilter", DefaultStatusMask);
    const int platform = number("platformFilter", AllPlatforms);
    const QStringList pools = nameList(text("poolFilter"));
    const QStringList excludedPools = nameList(text("excludedPoolFilter"));
    const int mode = number("viewMode", 0);
    const bool hidden = number("filtersHidden", 0) != 0;

    tickPlatformEntries(platform);
    tickStatusEntries(status);
    markStatusFilter(status);
    markPlatformFilter(platform);
    markPoolFilter(pools);
    markExcludedPoolFilter(excludedPools);
    m_bar->modeCombo()->setCurrentIndex(mode);
    viewModeChanged(mode);
    m_view->restoreColumns(text("headers"));
    for (instancesProxyModel *proxy : {m_view->instancesProxy(), m_view->hostsProxy()})
        proxy->setFilters(status, platform, pools, excludedPools);
    const QString headersStatus = text("headersStatus");
    if (headersStatus.isEmpty())
        m_view->sortByColumn(HostView::DefaultSortColumn, Qt::AscendingOrder);
    else
        m_view->header()->restoreState(QByteArray::fromBase64(headersStatus.toUtf8()));
    m_bar->setFiltersHidden(hidden);
}
