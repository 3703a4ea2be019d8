#include "HostViewBar.h"

#include "HostViewHolder.h"
#include "IconLoader.h"
#include "WidgetsEnvironment.h"

#include <layouts/QFlowLayout.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/instancesProxyModel.h>
#include <rclientlib/RFarmConstants.h>

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

namespace NodeStatus = RClientLib::NodeStatus;
namespace Platform = RClientLib::Platform;

namespace {

struct MaskEntry
{
    const char *text;
    int bits;
    int testBit;
};

const MaskEntry kStatusEntries[HostViewBar::StatusEntryCount] = {
    {QT_TRANSLATE_NOOP("HostViewBar", "Idle"), NodeStatus::Idle, NodeStatus::Idle},
    {QT_TRANSLATE_NOOP("HostViewBar", "Occupied"), NodeStatus::Occupied, NodeStatus::JobInProgress},
    {QT_TRANSLATE_NOOP("HostViewBar", "Paused"), NodeStatus::Paused, NodeStatus::Paused},
    {QT_TRANSLATE_NOOP("HostViewBar", "Time locked"), NodeStatus::TimeLocked, NodeStatus::TimeLocked},
    {QT_TRANSLATE_NOOP("HostViewBar", "User locked"), NodeStatus::UserLocked, NodeStatus::UserLocked},
    {QT_TRANSLATE_NOOP("HostViewBar", "Python locked"), NodeStatus::PythonLocked,
     NodeStatus::PythonLocked},
    {QT_TRANSLATE_NOOP("HostViewBar", "Process locked"), NodeStatus::ProcessLocked,
     NodeStatus::ProcessLocked},
    {QT_TRANSLATE_NOOP("HostViewBar", "Offline"), NodeStatus::Offline, NodeStatus::Offline},
};

const MaskEntry kPlatformEntries[HostViewBar::PlatformEntryCount] = {
    {QT_TRANSLATE_NOOP("HostViewBar", "Windows"), Platform::Windows, Platform::Windows},
    {QT_TRANSLATE_NOOP("HostViewBar", "Mac"), Platform::MacOSX, Platform::MacOSX},
    {QT_TRANSLATE_NOOP("HostViewBar", "Linux"), Platform::Linux, Platform::Linux},
};

struct CounterPicture
{
    const char *group;
    const char *file;
};

// In counter order: shown, paused, busy, idle, offline, total.
const CounterPicture kCounterPictures[HostViewBar::CounterCount] = {
    {"Buttons/", "buttons/search_16.png"},     {"Instances/", "instances/paused_16.png"},
    {"Instances/", "instances/started_16.png"}, {"Instances/", "instances/idle_16.png"},
    {"Instances/", "instances/offline_16.png"}, {"Instances/", "instances/services_16.png"},
};

QList<QPixmap> &counterPixmaps()
{
    static QList<QPixmap> pixmaps;
    return pixmaps;
}

QList<QAction *> addMaskEntries(QMenu *menu, const MaskEntry *entries, int count)
{
    QList<QAction *> actions;
    for (int i = 0; i < count; ++i) {
        QAction *action = menu->addAction(HostViewBar::tr(entries[i].text));
        action->setCheckable(true);
        action->setChecked(true);
        actions.append(action);
    }
    menu->addSeparator();
    return actions;
}

} // namespace

int HostViewBar::statusBits(int entry)
{
    return entry >= 0 && entry < StatusEntryCount ? kStatusEntries[entry].bits : 0;
}

int HostViewBar::statusTestBit(int entry)
{
    return entry >= 0 && entry < StatusEntryCount ? kStatusEntries[entry].testBit : 0;
}

int HostViewBar::platformBits(int entry)
{
    return entry >= 0 && entry < PlatformEntryCount ? kPlatformEntries[entry].bits : 0;
}

void HostViewBar::loadIcons()
{
    counterPixmaps().clear();
    for (const CounterPicture &picture : kCounterPictures) {
        QPixmap pixmap;
        IconLoader::loadPixmap(WidgetsEnvironment::resourcesInUse(), pixmap,
                               QLatin1String(picture.group), QLatin1String(picture.file));
        counterPixmaps().append(pixmap);
    }
}

QPushButton *HostViewBar::filterButton(const QString &text, const QString &tip, QMenu *menu)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(QStringLiteral("FilteringPushButton"));
    button->setToolTip(tip);
    button->setMenu(menu);
    return button;
}

QWidget *HostViewBar::box(const QList<QWidget *> &widgets)
{
    auto *holder = new QWidget(this);
    auto *layout = new QHBoxLayout(holder);
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return holder;
}

HostViewBar::HostViewBar(HostViewHolder *holder) : QWidget(holder), m_holder(holder)
{
    m_hideIcon.addFile(QStringLiteral(":/Wins/Resources/wins/hidefilters_rev.png"), QSize(11, 11));
    m_showIcon.addFile(QStringLiteral(":/Wins/Resources/wins/showfilters.png"), QSize(11, 11));
    m_showFilteredIcon.addFile(QStringLiteral(":/Wins/Resources/wins/showfilters_filtered.png"),
                               QSize(11, 11));

    m_hideButton = new QPushButton(m_hideIcon, QString(), this);
    m_hideButton->setStyleSheet(QStringLiteral("background:transparent;border: none;"));
    m_hideButton->setMinimumSize(11, 11);
    m_hideButton->setMaximumSize(11, 11);
    m_hideButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    m_netLabel = new QLabel(tr("Network flow:"), this);
    m_netMenu = new QMenu(this);
    m_netEnabled = m_netMenu->addAction(tr("Enabled"));
    m_netEnabled->setCheckable(true);
    m_netDisabled = m_netMenu->addAction(tr("Disabled"));
    m_netDisabled->setCheckable(true);
    m_netButton = filterButton(
        tr("Enabled"), tr("Enables/disables notifications for the hosts views from the Dispatcher"),
        m_netMenu);

    m_modeLabel = new QLabel(tr("View mode:"), this);
    m_modeCombo = new QComboBox(this);
    m_modeCombo->setToolTip(
        tr("Changes the view mode collapsing instances under the parent node in hosts mode"));
    m_modeCombo->addItem(tr("Instances"), 0);
    m_modeCombo->addItem(tr("Hosts"), 1);
    m_modeCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_modeCombo->setMinimumContentsLength(10);

    m_platformLabel = new QLabel(tr("Platform:"), this);
    m_statusLabel = new QLabel(tr("Status:"), this);
    m_poolsLabel = new QLabel(tr("Pools:"), this);
    m_excludedPoolsLabel = new QLabel(tr("Excluded Pools:"), this);

    m_platformMenu = new QMenu(this);
    m_platformEntries = addMaskEntries(m_platformMenu, kPlatformEntries, PlatformEntryCount);
    m_platformReset = m_platformMenu->addAction(tr("Reset filter"));
    m_platformButton = filterButton(tr("Not filtered"),
                                    tr("Filters the list showing only instances for a specific OS"),
                                    m_platformMenu);
    m_statusMenu = new QMenu(this);
    m_statusEntries = addMaskEntries(m_statusMenu, kStatusEntries, StatusEntryCount);
    m_statusReset = m_statusMenu->addAction(tr("Reset filter"));
    m_statusButton = filterButton(tr("Not filtered"),
                                  tr("Filters the list showing only instances with a specific status"),
                                  m_statusMenu);
    m_poolsMenu = new QMenu(this);
    m_poolsButton = filterButton(tr("Unfiltered"), tr("Filters the queue for specific pools"),
                                 m_poolsMenu);
    m_excludedPoolsMenu = new QMenu(this);
    m_excludedPoolsButton = filterButton(tr("Unfiltered"), tr("Filters the queue for specific pools"),
                                         m_excludedPoolsMenu);

    QList<QWidget *> counters;
    for (int i = 0; i < CounterCount; ++i) {
        auto *picture = new QLabel(this);
        if (i < counterPixmaps().size())
            picture->setPixmap(counterPixmaps().at(i));
        auto *count = new QLabel(QStringLiteral("0"), this);
        counters << picture << count;
        m_counts.append(count);
    }

    auto *flow = new QFlowLayout(-1, -1, -1);
    setLayout(flow);
    flow->setContentsMargins(4, 4, 4, 4);
    flow->addWidget(m_hideButton);
    m_filterBoxes = {box({m_netLabel, m_netButton}), box({m_modeLabel, m_modeCombo}),
                     box({m_platformLabel, m_platformButton}),
                     box({m_statusLabel, m_statusButton}),
                     box({m_poolsLabel, m_poolsButton, m_excludedPoolsLabel, m_excludedPoolsButton})};
    for (QWidget *filterBox : qAsConst(m_filterBoxes))
        flow->addWidget(filterBox);
    flow->addWidget(box(counters));

    // Counted from the event loop, once the model has finished the change,
    // and once for all the changes of a burst of usage updates.
    if (instancesBaseModel *model = holder->model()) {
        connect(model, &QAbstractItemModel::modelReset, this, &HostViewBar::scheduleCounters);
        connect(model, &QAbstractItemModel::dataChanged, this, &HostViewBar::scheduleCounters);
        connect(model, &QAbstractItemModel::rowsInserted, this, &HostViewBar::scheduleCounters);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &HostViewBar::scheduleCounters);
    }
    // The holder's filter first, so that the counters see it in force.
    connect(m_platformMenu, &QMenu::triggered, holder, &HostViewHolder::platformFilterChanged);
    connect(m_platformMenu, &QMenu::triggered, this, &HostViewBar::updateCounters);
    connect(m_statusMenu, &QMenu::triggered, holder, &HostViewHolder::statusFilterChanged);
    connect(m_statusMenu, &QMenu::triggered, this, &HostViewBar::updateCounters);
    connect(m_poolsMenu, &QMenu::triggered, holder, &HostViewHolder::poolFilterChanged);
    connect(m_poolsMenu, &QMenu::aboutToShow, this, &HostViewBar::preparePoolFilterMenu);
    connect(m_excludedPoolsMenu, &QMenu::triggered, holder,
            &HostViewHolder::excludedPoolFilterChanged);
    connect(m_excludedPoolsMenu, &QMenu::aboutToShow, this,
            &HostViewBar::prepareExcludedPoolFilterMenu);
    connect(m_modeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), holder,
            &HostViewHolder::viewModeChanged);
    connect(m_netMenu, &QMenu::triggered, this, &HostViewBar::netFilterChanged);
    connect(m_hideButton, &QPushButton::clicked, this, &HostViewBar::hideFiltersBarAction);
}

void HostViewBar::preparePoolsMenu(QMenu *menu, const QStringList &chosen)
{
    // The previous entries go with the clear.
    menu->clear();
    QAction *reset = menu->addAction(tr("Reset filter"));
    reset->setCheckable(true);
    reset->setChecked(chosen.isEmpty());
    menu->addSeparator();
    const HostViewLinks &links = m_holder->view()->links();
    QStringList names = links.poolNames ? links.poolNames() : QStringList();
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (const QString &name : qAsConst(names)) {
        QAction *action = menu->addAction(name);
        action->setCheckable(true);
        action->setData(name);
        action->setChecked(chosen.contains(name));
    }
}

void HostViewBar::preparePoolFilterMenu()
{
    preparePoolsMenu(m_poolsMenu, m_holder->view()->instancesProxy()->getPoolFilter());
}

void HostViewBar::prepareExcludedPoolFilterMenu()
{
    preparePoolsMenu(m_excludedPoolsMenu,
                     m_holder->view()->instancesProxy()->getExcludedPoolFilter());
}

void HostViewBar::counts(int values[CounterCount]) const
{
    int offline = 0, idle = 0, busy = 0, paused = 0;
    if (m_holder->model())
        m_holder->model()->statusCounts(offline, idle, busy, paused);
    values[Shown] = m_holder->view()->instancesProxy()->rowCount();
    values[Paused] = paused;
    values[Busy] = busy;
    values[Idle] = idle;
    values[Offline] = offline;
    values[Total] = offline + idle + busy + paused;
}

void HostViewBar::scheduleCounters()
{
    if (m_countersPending)
        return;
    m_countersPending = true;
    QMetaObject::invokeMethod(this, &HostViewBar::updateCounters, Qt::QueuedConnection);
}

void HostViewBar::updateCounters()
{
    m_countersPending = false;
    int values[CounterCount] = {};
    counts(values);
    for (int i = 0; i < CounterCount; ++i)
        m_counts.at(i)->setText(QString::number(values[i]));
}

QString HostViewBar::countersText() const
{
    int values[CounterCount] = {};
    counts(values);
    return tr("Shown: %1  Total: %2  Idle: %3  Working: %4  Paused: %5  Offline: %6")
        .arg(values[Shown])
        .arg(values[Total])
        .arg(values[Idle])
        .arg(values[Busy])
        .arg(values[Paused])
        .arg(values[Offline]);
}

void HostViewBar::hideFiltersBarAction()
{
    setFiltersHidden(!m_hidden);
}

void HostViewBar::changeNetFilter(bool on)
{
    m_netEnabled->setChecked(on);
    m_netDisabled->setChecked(!on);
    m_netButton->setText(on ? tr("Enabled") : tr("Disabled"));
    m_netButton->setStyleSheet(on ? QString() : QLatin1String(FilteredStyle));
    for (QWidget *widget : {static_cast<QWidget *>(m_platformLabel),
                            static_cast<QWidget *>(m_statusLabel),
                            static_cast<QWidget *>(m_poolsLabel),
                            static_cast<QWidget *>(m_excludedPoolsLabel),
                            static_cast<QWidget *>(m_platformButton),
                            static_cast<QWidget *>(m_statusButton),
                            static_cast<QWidget *>(m_poolsButton),
                            static_cast<QWidget *>(m_excludedPoolsButton),
                            static_cast<QWidget *>(m_holder->view())})
        widget->setEnabled(on);
}

void HostViewBar::netFilterChanged(QAction *action)
{
    const bool enable = action == m_netEnabled;
    if (enable
        && !m_holder->view()->prompts()->confirm(
            this, tr("Enabling the network flow will require a full resync of the view. Do you "
                     "want to continue ?"))) {
        // The menu ticked the entry itself; the marks go back to the flow in force.
        changeNetFilter(m_netButton->text() == tr("Enabled"));
        return;
    }
    emit hostsNetFilterRequested(enable);
    changeNetFilter(enable);
    if (enable)
        emit hostsResyncRequested();
}

bool HostViewBar::somethingFiltered() const
{
    for (const QAction *entry : m_statusEntries)
        if (!entry->isChecked())
            return true;
    for (const QAction *entry : m_platformEntries)
        if (!entry->isChecked())
            return true;
    const instancesProxyModel *proxy = m_holder->view()->instancesProxy();
    return !proxy->getPoolFilter().isEmpty() || !proxy->getExcludedPoolFilter().isEmpty();
}

void HostViewBar::setFiltersHidden(bool hidden)
{
    m_hidden = hidden;
    for (QWidget *filterBox : qAsConst(m_filterBoxes))
        filterBox->setVisible(!hidden);
    if (!hidden)
        m_hideIconKind = 0;
    else
        m_hideIconKind = somethingFiltered() || m_netDisabled->isChecked() ? 2 : 1;
    m_hideButton->setIcon(m_hideIconKind == 0   ? m_hideIcon
                          : m_hideIconKind == 1 ? m_showIcon
                                                : m_showFilteredIcon);
}
