#include "HostViewHolder.h"

#include <nodes/instancesBaseModel.h>
#include <nodes/instancesProxyModel.h>
#include <rclientlib/RFarmConstants.h>
#include <layouts/HeaderManager.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace NodeStatus = RClientLib::NodeStatus;
namespace Platform = RClientLib::Platform;

namespace {

struct MaskEntry {
    const char *text;
    int bits;
    int testBit;
};

const MaskEntry statusEntries[] = {
    {QT_TRANSLATE_NOOP("HostViewBar", "Idle"), NodeStatus::Idle, NodeStatus::Idle},
    {QT_TRANSLATE_NOOP("HostViewBar", "Occupied"), NodeStatus::Occupied, NodeStatus::JobInProgress},
    {QT_TRANSLATE_NOOP("HostViewBar", "Paused"), NodeStatus::Paused, NodeStatus::Paused},
    {QT_TRANSLATE_NOOP("HostViewBar", "Time locked"), NodeStatus::TimeLocked,
     NodeStatus::TimeLocked},
    {QT_TRANSLATE_NOOP("HostViewBar", "User locked"), NodeStatus::UserLocked,
     NodeStatus::UserLocked},
    {QT_TRANSLATE_NOOP("HostViewBar", "Python locked"), NodeStatus::PythonLocked,
     NodeStatus::PythonLocked},
    {QT_TRANSLATE_NOOP("HostViewBar", "Process locked"), NodeStatus::ProcessLocked,
     NodeStatus::ProcessLocked},
    {QT_TRANSLATE_NOOP("HostViewBar", "Offline"), NodeStatus::Offline, NodeStatus::Offline},
};
// Every status bit the menu shows: all but "no rights".
constexpr int StatusMenuBits = NodeStatus::AnyStatus & ~NodeStatus::NoRights;

const MaskEntry platformEntries[] = {
    {QT_TRANSLATE_NOOP("HostViewBar", "Windows"), Platform::Windows, Platform::Windows},
    {QT_TRANSLATE_NOOP("HostViewBar", "Linux"), Platform::Linux, Platform::Linux},
    {QT_TRANSLATE_NOOP("HostViewBar", "Mac"), Platform::MacOSX, Platform::MacOSX},
};

QMenu *maskMenu(QWidget *owner, const MaskEntry *entries, int count)
{
    auto *menu = new QMenu(owner);
    for (int i = 0; i < count; ++i) {
        QAction *action = menu->addAction(QCoreApplication::translate("HostViewBar", entries[i].text));
        action->setCheckable(true);
        action->setData(entries[i].bits);
    }
    menu->addSeparator();
    menu->addAction(QCoreApplication::translate("HostViewBar", "Reset filter"))->setData(-1);
    return menu;
}

int maskOfMenu(const QMenu *menu)
{
    int mask = 0;
    for (const QAction *action : menu->actions())
        if (action->isCheckable() && action->isChecked())
            mask |= action->data().toInt();
    return mask;
}

void markMenu(QMenu *menu, QPushButton *button, const MaskEntry *entries, int count, int mask,
              int fullMask)
{
    const QList<QAction *> actions = menu->actions();
    for (int i = 0; i < count; ++i)
        actions.at(i)->setChecked(mask & entries[i].testBit);
    const bool filtered = (mask & fullMask) != fullMask;
    button->setText(filtered ? QCoreApplication::translate("HostViewBar", "Filtered")
                             : QCoreApplication::translate("HostViewBar", "Not filtered"));
    button->setStyleSheet(filtered ? QStringLiteral("border: 1px solid red;") : QString());
}

} // namespace

HostViewHolder::HostViewHolder(instancesBaseModel *model, NodesSession *session, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    m_bar = new QWidget(this);
    auto *barLayout = new QHBoxLayout(m_bar);
    barLayout->setContentsMargins(2, 2, 2, 2);
    barLayout->addWidget(new QLabel(tr("Network flow:"), m_bar));
    m_flowButton = new QPushButton(tr("Enabled"), m_bar);
    m_flowButton->setObjectName(QStringLiteral("FilteringPushButton"));
    m_flowButton->setToolTip(tr("Enables/disables notifications for the hosts views from the Dispatcher"));
    m_flowMenu = new QMenu(m_flowButton);
    m_flowMenu->addAction(tr("Enabled"))->setCheckable(true);
    m_flowMenu->addAction(tr("Disabled"))->setCheckable(true);
    m_flowButton->setMenu(m_flowMenu);
    barLayout->addWidget(m_flowButton);
    auto *statusLabel = new QLabel(tr("Status:"), m_bar);
    barLayout->addWidget(statusLabel);
    m_statusButton = new QPushButton(m_bar);
    m_statusButton->setObjectName(QStringLiteral("FilteringPushButton"));
    m_statusMenu = maskMenu(m_statusButton, statusEntries, 8);
    m_statusButton->setMenu(m_statusMenu);
    barLayout->addWidget(m_statusButton);
    auto *platformLabel = new QLabel(tr("Platform:"), m_bar);
    barLayout->addWidget(platformLabel);
    m_platformButton = new QPushButton(m_bar);
    m_platformButton->setObjectName(QStringLiteral("FilteringPushButton"));
    m_platformMenu = maskMenu(m_platformButton, platformEntries, 3);
    m_platformButton->setMenu(m_platformMenu);
    barLayout->addWidget(m_platformButton);
    m_mode = new QComboBox(m_bar);
    m_mode->addItems({tr("Instances"), tr("Hosts")});
    barLayout->addWidget(m_mode);
    m_counters = new QLabel(m_bar);
    barLayout->addWidget(m_counters);
    barLayout->addStretch();

    m_view = new HostView(model, session, this);
    m_filterWidgets = {statusLabel, m_statusButton, platformLabel, m_platformButton, m_view};
    m_deny = new QLabel(tr("You are not allowed to see this view."), this);
    m_deny->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_bar);
    layout->addWidget(m_view);
    layout->addWidget(m_deny);

    connect(m_statusMenu, &QMenu::triggered, this, &HostViewHolder::statusFilterChanged);
    connect(m_platformMenu, &QMenu::triggered, this, &HostViewHolder::platformFilterChanged);
    connect(m_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &HostViewHolder::viewModeChanged);
    connect(m_flowMenu, &QMenu::triggered, this, &HostViewHolder::netFilterChanged);
    connect(session, &NodesSession::rightsChanged, this, &HostViewHolder::setUserRights);
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, &HostViewHolder::updateCounters);
    connect(model, &QAbstractItemModel::modelReset, this, &HostViewHolder::updateCounters);
    connect(model, &QAbstractItemModel::dataChanged, this, &HostViewHolder::updateCounters);

    restoreState(nullptr);
    changeNetFilter(true);
    setUserRights(session->rights());
    updateCounters();
}

void HostViewHolder::markStatusFilter(int mask)
{
    markMenu(m_statusMenu, m_statusButton, statusEntries, 8, mask, StatusMenuBits);
}

void HostViewHolder::markPlatformFilter(int mask)
{
    markMenu(m_platformMenu, m_platformButton, platformEntries, 3, mask, 7);
}

void HostViewHolder::statusFilterChanged(QAction *action)
{
    const int mask = action && action->data().toInt() == -1 ? DefaultStatusMask
                                                            : maskOfMenu(m_statusMenu);
    m_view->instancesProxy()->setStatusFilter(mask);
    m_view->hostsProxy()->setStatusFilter(mask);
    markStatusFilter(mask);
    updateCounters();
}

void HostViewHolder::platformFilterChanged(QAction *action)
{
    const int mask = action && action->data().toInt() == -1 ? 7 : maskOfMenu(m_platformMenu);
    m_view->instancesProxy()->setPlatformFilter(mask);
    m_view->hostsProxy()->setPlatformFilter(mask);
    markPlatformFilter(mask);
    updateCounters();
}

void HostViewHolder::viewModeChanged(int mode)
{
    m_view->setViewMode(mode);
    if (m_mode->currentIndex() != m_view->viewMode())
        m_mode->setCurrentIndex(m_view->viewMode());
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
    int offline = 0, idle = 0, other = 0, paused = 0;
    m_model->statusCounts(offline, idle, other, paused);
    return tr("Shown: %1  Total: %2  Idle: %3  Working: %4  Paused: %5  Offline: %6")
        .arg(m_view->instancesProxy()->rowCount())
        .arg(offline + idle + other + paused)
        .arg(idle).arg(other).arg(paused).arg(offline);
}

void HostViewHolder::updateCounters()
{
    m_counters->setText(countersText());
}

void HostViewHolder::changeNetFilter(bool on)
{
    m_flowMenu->actions().at(0)->setChecked(on);
    m_flowMenu->actions().at(1)->setChecked(!on);
    m_flowButton->setText(on ? tr("Enabled") : tr("Disabled"));
    m_flowButton->setStyleSheet(on ? QString() : QStringLiteral("border: 1px solid red;"));
    for (QWidget *widget : qAsConst(m_filterWidgets))
        widget->setEnabled(on);
}

void HostViewHolder::netFilterChanged(QAction *action)
{
    const bool enable = action == m_flowMenu->actions().at(0);
    if (enable && !m_view->prompts()->confirm(this, tr("Enabling the network flow will require a "
                                                       "full resync of the view. Do you want to "
                                                       "continue ?")))
        return;
    emit hostsNetFilterRequested(enable);
    changeNetFilter(enable);
}

void HostViewHolder::saveState(QMap<QString, QString> *state) const
{
    if (!state)
        return;
    state->insert(QStringLiteral("statusFilter"),
                  QString::number(m_view->instancesProxy()->getStatusFilter()));
    state->insert(QStringLiteral("platformFilter"),
                  QString::number(m_view->instancesProxy()->getPlatformFilter()));
    state->insert(QStringLiteral("viewMode"), QString::number(m_view->viewMode()));
    state->insert(QStringLiteral("headers"), HeaderManager::columnsToXml(m_view->columns()));
    state->insert(QStringLiteral("headersStatus"),
                  QString::fromLatin1(m_view->header()->saveState().toBase64()));
}

void HostViewHolder::restoreState(const QMap<QString, QString> *state)
{
    auto number = [state](const char *key, int fallback) {
        const QString text = state ? state->value(QLatin1String(key)) : QString();
        return text.isEmpty() ? fallback : text.toInt();
    };
    const int status = number("statusFilter", DefaultStatusMask);
    const int platform = number("platformFilter", 7);
    for (instancesProxyModel *proxy : {m_view->instancesProxy(), m_view->hostsProxy()}) {
        proxy->setStatusFilter(status);
        proxy->setPlatformFilter(platform);
    }
    markStatusFilter(status);
    markPlatformFilter(platform);
    m_view->restoreColumns(state ? state->value(QStringLiteral("headers")) : QString());
    viewModeChanged(number("viewMode", 0));
    const QString headersStatus = state ? state->value(QStringLiteral("headersStatus")) : QString();
    if (headersStatus.isEmpty())
        m_view->sortByColumn(1, Qt::AscendingOrder);
    else
        m_view->header()->restoreState(QByteArray::fromBase64(headersStatus.toUtf8()));
}
