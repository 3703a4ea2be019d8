#include "JobViewBar.h"

#include "IconLoader.h"
#include "JobView.h"
#include "JobViewHolder.h"
#include "QSkinnedMessageBox.h"
#include "QueueServices.h"
#include "RovaneTexts.h"
#include "WidgetsEnvironment.h"
#include "addFolderDialog.h"

#include <DispatcherMessageCodes.h>
#include <core/DispatcherSession.h>
#include <core/JobsFeed.h>
#include <layouts/QFlowLayout.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>
#include <rclientlib/RFarmConstants.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTimer>

namespace {

struct CounterPicture
{
    const char *file;
    const char *group;
};
const CounterPicture kCounterPictures[JobViewBar::CounterCount] = {
    {"buttons/search_16.png", "Buttons/"},   {"jobs/folder_16.png", "Jobs/"},
    {"jobs/paused_16.png", "Jobs/"},         {"jobs/started_16.png", "Jobs/"},
    {"jobs/onqueue_16.png", "Jobs/"},        {"jobs/completed_16.png", "Jobs/"},
    {"jobs/completedw_16.png", "Jobs/"},     {"jobs/completede_16.png", "Jobs/"},
    {"jobs/locked_16.png", "Jobs/"},         {"jobs/archived_16.png", "Jobs/"},
};

QList<QPixmap> &counterPixmaps()
{
    static QList<QPixmap> pixmaps;
    return pixmaps;
}

QHBoxLayout *box(std::initializer_list<QWidget *> widgets)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    return layout;
}

} // namespace

int JobViewBar::statusBits(int entry)
{
    // The entries' names are the statuses' names: the class's enum would hide them.
    namespace Status = RClientLib::JobStatus;
    static const int bits[StatusEntryCount] = {
        Status::OnQueue,          Status::Actions,          Status::InProgress,
        Status::InProgressWarnings, Status::InProgressErrors, Status::Completed,
        Status::CompletedWarnings, Status::CompletedErrors,  jobsProxyModel::PausedBit,
        jobsProxyModel::LockedBit, jobsProxyModel::ArchivedBit};
    return entry >= 0 && entry < StatusEntryCount ? bits[entry] : 0;
}

void JobViewBar::loadJobStatusPixmaps()
{
    counterPixmaps().clear();
    for (const CounterPicture &picture : kCounterPictures) {
        QPixmap pixmap;
        IconLoader::loadPixmap(WidgetsEnvironment::resourcesInUse(), pixmap,
                               QLatin1String(picture.group), QLatin1String(picture.file));
        counterPixmaps().append(pixmap);
    }
}

QPushButton *JobViewBar::filterButton(const QString &tip, QMenu *menu)
{
    auto *button = new QPushButton(tr("Unfiltered"), this);
    button->setObjectName(QStringLiteral("FilteringPushButton"));
    button->setToolTip(tip);
    button->setMenu(menu);
    return button;
}

JobViewBar::JobViewBar(JobViewHolder *holder) : QWidget(holder), m_holder(holder)
{
    m_hideIcon.addFile(QStringLiteral(":/Wins/Resources/wins/hidefilters_rev.png"), QSize(11, 11));
    m_showIcon.addFile(QStringLiteral(":/Wins/Resources/wins/showfilters.png"), QSize(11, 11));
    m_showFilteredIcon.addFile(QStringLiteral(":/Wins/Resources/wins/showfilters_filtered.png"),
                               QSize(11, 11));
    const bool resources = WidgetsEnvironment::resourcesInUse();
    IconLoader::loadIcon(resources, m_searchIcon, QStringLiteral("Buttons/"),
                      QStringLiteral("buttons/search"));
    IconLoader::loadIcon(resources, m_folderIcon, QStringLiteral("Buttons/"),
                      QStringLiteral("buttons/folder"));
    IconLoader::loadIcon(resources, m_trashIcon, QStringLiteral("Buttons/"),
                      QStringLiteral("buttons/trash"));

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
    m_netButton = new QPushButton(tr("Enabled"), this);
    m_netButton->setObjectName(QStringLiteral("FilteringPushButton"));
    m_netButton->setToolTip(tr("Enables/disables notifications for the queue views from the Dispatcher"));
    m_netButton->setMenu(m_netMenu);

    m_engineLabel = new QLabel(tr("Engine:"), this);
    m_engineMenu = new QMenu(this);
    m_engineButton = filterButton(tr("Filters the queue for specific templates"), m_engineMenu);
    m_statusLabel = new QLabel(tr("Status:"), this);
    m_statusMenu = new QMenu(this);
    m_statusButton = filterButton(tr("Filters the queue showing jobs with a specific status"),
                                  m_statusMenu);
    m_poolsLabel = new QLabel(tr("Pools:"), this);
    m_poolsMenu = new QMenu(this);
    m_poolsButton = filterButton(tr("Filters the queue for specific pools"), m_poolsMenu);
    m_excludedPoolsLabel = new QLabel(tr("Excluded pools:"), this);
    m_excludedPoolsMenu = new QMenu(this);
    m_excludedPoolsButton = filterButton(tr("Filters the queue for specific pools"),
                                         m_excludedPoolsMenu);

    static const char *const statusTexts[StatusEntryCount] = {
        QT_TR_NOOP("On queue"),      QT_TR_NOOP("Actions"),       QT_TR_NOOP("In progress"),
        QT_TR_NOOP("In progress(W)"), QT_TR_NOOP("In progress(E)"), QT_TR_NOOP("Completed"),
        QT_TR_NOOP("Completed(W)"),  QT_TR_NOOP("Completed(E)"),  QT_TR_NOOP("Paused"),
        QT_TR_NOOP("Locked"),        QT_TR_NOOP("Archived")};
    for (int i = 0; i < StatusEntryCount; ++i) {
        if (i == Paused || i == Locked || i == Archived)
            m_statusMenu->addSeparator();
        m_statusEntries[i] = m_statusMenu->addAction(tr(statusTexts[i]));
        m_statusEntries[i]->setCheckable(true);
        m_statusEntries[i]->setChecked(i != Archived);
    }
    m_statusMenu->addSeparator();
    m_statusReset = m_statusMenu->addAction(tr("Reset filter"));

    m_ownerLabel = new QLabel(tr("User:"), this);
    m_ownerCombo = new QComboBox(this);
    m_ownerCombo->setToolTip(tr("Filters the queue for a specific user"));
    m_projectLabel = new QLabel(tr("Project:"), this);
    m_projectCombo = new QComboBox(this);
    m_projectCombo->setToolTip(tr("Filters the queue for a specific project"));
    m_departmentLabel = new QLabel(tr("Department:"), this);
    m_departmentCombo = new QComboBox(this);
    m_departmentCombo->setToolTip(tr("Filters the queue for a specific department"));

    m_foldersBox = new QCheckBox(tr("Folders"), this);
    m_foldersBox->setToolTip(tr("Applies filtering rules to folders"));
    m_addFolderButton = new QPushButton(m_folderIcon, QString(), this);
    m_addFolderButton->setIconSize(QSize(16, 16));
    m_addFolderButton->setToolTip(tr("Creates a new folder in the queue"));
    m_searchField = new QLineEdit(this);
    m_searchButton = new QPushButton(m_searchIcon, QString(), this);
    m_searchButton->setIconSize(QSize(16, 16));
    m_searchButton->setToolTip(tr("Filter jobs using a search string"));
    m_clearButton = new QPushButton(m_trashIcon, QString(), this);
    m_clearButton->setIconSize(QSize(16, 16));
    m_clearButton->setToolTip(tr("Clears the previous search"));

    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    outer->setSpacing(4);
    auto *flow = new QFlowLayout(-1, -1, -1);
    outer->addLayout(flow);
    auto addBox = [flow](QLayout *layout) {
        auto *holderWidget = new QWidget;
        holderWidget->setLayout(layout);
        flow->addWidget(holderWidget);
    };
    flow->addWidget(m_hideButton);
    addBox(box({m_netLabel, m_netButton}));
    addBox(box({m_engineLabel, m_engineButton}));
    addBox(box({m_statusLabel, m_statusButton}));
    addBox(box({m_poolsLabel, m_poolsButton, m_excludedPoolsLabel, m_excludedPoolsButton}));
    addBox(box({m_ownerLabel, m_ownerCombo}));
    addBox(box({m_projectLabel, m_projectCombo}));
    addBox(box({m_departmentLabel, m_departmentCombo}));
    addBox(box({m_addFolderButton, m_searchField, m_searchButton, m_clearButton}));
    addBox(box({m_foldersBox}));
    auto *counters = new QHBoxLayout;
    counters->setSpacing(2);
    counters->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < CounterCount; ++i) {
        auto *icon = new QLabel(this);
        if (i < counterPixmaps().size())
            icon->setPixmap(counterPixmaps().at(i));
        auto *count = new QLabel(QStringLiteral("0"), this);
        counters->addWidget(icon);
        counters->addWidget(count);
        m_counterIcons.append(icon);
        m_counts.append(count);
    }
    addBox(counters);

    jobsProxyModel *proxy = holder->view()->proxy();
    connect(m_netMenu, &QMenu::triggered, this, &JobViewBar::netFilterChanged);
    connect(m_engineMenu, &QMenu::triggered, holder, &JobViewHolder::engineFilterChanged);
    connect(m_engineMenu, &QMenu::aboutToShow, this, &JobViewBar::prepareEngineFilterMenu);
    connect(m_poolsMenu, &QMenu::triggered, holder, &JobViewHolder::poolFilterChanged);
    connect(m_poolsMenu, &QMenu::aboutToShow, this, &JobViewBar::preparePoolFilterMenu);
    connect(m_excludedPoolsMenu, &QMenu::triggered, holder,
            &JobViewHolder::excludedPoolFilterChanged);
    connect(m_excludedPoolsMenu, &QMenu::aboutToShow, this,
            &JobViewBar::prepareExcludedPoolFilterMenu);
    connect(m_statusMenu, &QMenu::triggered, holder, &JobViewHolder::statusFilterChanged);
    connect(m_addFolderButton, &QPushButton::clicked, this, &JobViewBar::actionAddFolder);
    connect(m_clearButton, &QPushButton::clicked, holder, &JobViewHolder::clearTextFilter);
    connect(m_searchField, &QLineEdit::textEdited, holder, &JobViewHolder::editingTextFilter);
    connect(m_searchButton, &QPushButton::clicked, holder, &JobViewHolder::textFilterChanged);
    connect(m_searchField, &QLineEdit::returnPressed, holder, &JobViewHolder::textFilterChanged);
    connect(m_foldersBox, &QCheckBox::clicked, holder, &JobViewHolder::folderFilterChanged);
    if (jobsBaseModel *model = m_holder->context().jobs) {
        connect(model, &jobsBaseModel::newUser, this, &JobViewBar::usersChanged);
        connect(model, &jobsBaseModel::userRemoved, this, &JobViewBar::usersChanged);
        connect(model, &jobsBaseModel::newGroup, this, &JobViewBar::groupsChanged);
        connect(model, &jobsBaseModel::groupRemoved, this, &JobViewBar::groupsChanged);
        connect(model, &jobsBaseModel::newDepartment, this, &JobViewBar::departmentsChanged);
        connect(model, &jobsBaseModel::departmentRemoved, this, &JobViewBar::departmentsChanged);
    }
    // Recounts run from the event loop after the change that caused them;
    // all changes of one turn give one recount, so a burst of updates to a
    // large queue does not walk the whole tree once per change. Changes of
    // jobs' values move only the status counts; the rows shown change with
    // the view's proxy.
    m_recount = new QTimer(this);
    m_recount->setSingleShot(true);
    m_recount->setInterval(0);
    connect(m_recount, &QTimer::timeout, this, &JobViewBar::refreshCounters);
    if (jobsBaseModel *model = m_holder->context().jobs) {
        connect(model, &QAbstractItemModel::modelReset, this, &JobViewBar::scheduleStatusCounters);
        connect(model, &QAbstractItemModel::dataChanged, this, &JobViewBar::scheduleStatusCounters);
        connect(model, &QAbstractItemModel::rowsInserted, this, &JobViewBar::scheduleStatusCounters);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &JobViewBar::scheduleStatusCounters);
    }
    connect(proxy, &QAbstractItemModel::modelReset, this, &JobViewBar::scheduleCounters);
    connect(proxy, &QAbstractItemModel::rowsInserted, this, &JobViewBar::scheduleCounters);
    connect(proxy, &QAbstractItemModel::rowsRemoved, this, &JobViewBar::scheduleCounters);
    // The view's proxy filters live changes again in one layout change.
    connect(proxy, &QAbstractItemModel::layoutChanged, this, &JobViewBar::scheduleCounters);
    // A new view shows its counts without waiting for a change.
    scheduleCounters();
    connect(m_ownerCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), holder,
            &JobViewHolder::userFilterChanged);
    connect(m_projectCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), holder,
            &JobViewHolder::groupsFilterChanged);
    connect(m_departmentCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), holder,
            &JobViewHolder::departmentsFilterChanged);
    connect(m_hideButton, &QPushButton::clicked, this, &JobViewBar::hideFiltersBarAction);
}

void JobViewBar::prepareEngineFilterMenu()
{
    const QStringList parts =
        m_holder->view()->proxy()->engineFilter().split(QLatin1Char(','), Qt::SkipEmptyParts);
    m_engineMenu->clear();
    QAction *reset = m_engineMenu->addAction(tr("Reset filter"));
    reset->setCheckable(true);
    reset->setData(0);
    reset->setChecked(parts.isEmpty());
    m_engineMenu->addSeparator();
    QList<QPair<int, QString>> templates;
    if (QueueServices::templates)
        templates = QueueServices::templates();
    std::stable_sort(templates.begin(), templates.end(),
                     [](const QPair<int, QString> &a, const QPair<int, QString> &b) {
                         return a.second < b.second;
                     });
    for (const auto &entry : qAsConst(templates)) {
        QAction *action =
            m_engineMenu->addAction(QStringLiteral("%1 (%2)").arg(entry.second).arg(entry.first));
        action->setCheckable(true);
        action->setData(entry.first);
        action->setChecked(!parts.isEmpty() && parts.contains(QString::number(entry.first)));
    }
}

void JobViewBar::preparePoolsMenu(QMenu *menu, const QStringList &chosen)
{
    menu->clear();
    QAction *reset = menu->addAction(tr("Reset filter"));
    reset->setCheckable(true);
    reset->setData(QString());
    reset->setChecked(chosen.isEmpty());
    menu->addSeparator();
    QStringList names = QueueServices::poolNames ? QueueServices::poolNames() : QStringList();
    names = QSet<QString>(names.begin(), names.end()).values();
    std::sort(names.begin(), names.end());
    for (const QString &name : qAsConst(names)) {
        QAction *action = menu->addAction(name);
        action->setCheckable(true);
        action->setData(name);
        action->setChecked(chosen.contains(name));
    }
}

void JobViewBar::preparePoolFilterMenu()
{
    preparePoolsMenu(m_poolsMenu, m_holder->view()->proxy()->poolFilter());
}

void JobViewBar::prepareExcludedPoolFilterMenu()
{
    preparePoolsMenu(m_excludedPoolsMenu, m_holder->view()->proxy()->excludedPoolFilter());
}

void JobViewBar::refillCombo(QComboBox *combo, const QString &current, QStringList names,
                             bool withNone)
{
    const bool blocked = combo->blockSignals(true);
    names.sort();
    combo->clear();
    combo->addItem(tr("Not filtered"));
    if (withNone)
        combo->addItem(QStringLiteral("None"));
    combo->addItems(names);
    const int at = current.isEmpty() ? -1 : combo->findText(current, Qt::MatchExactly);
    combo->setCurrentIndex(at > 0 ? at : 0);
    combo->blockSignals(blocked);
}

void JobViewBar::usersChanged()
{
    jobsBaseModel *model = m_holder->context().jobs;
    refillCombo(m_ownerCombo, m_holder->view()->proxy()->userFilter(),
                model ? model->users() : QStringList(), false);
}

void JobViewBar::departmentsChanged()
{
    jobsBaseModel *model = m_holder->context().jobs;
    refillCombo(m_departmentCombo, m_holder->view()->proxy()->departmentFilter(),
                model ? model->departments() : QStringList(), true);
}

void JobViewBar::groupsChanged()
{
    jobsBaseModel *model = m_holder->context().jobs;
    refillCombo(m_projectCombo, m_holder->view()->proxy()->groupFilter(),
                model ? model->groups() : QStringList(), true);
}

void JobViewBar::updateCounters()
{
    m_countRows = false;
    m_recount->stop();
    m_holder->view()->proxy()->countItems(QModelIndex(), m_shownJobs, m_shownFolders);
    updateStatusCounters();
}

void JobViewBar::updateStatusCounters()
{
    int values[CounterCount] = {};
    values[0] = m_shownJobs;
    values[1] = m_shownFolders;
    if (jobsBaseModel *model = m_holder->context().jobs) {
        int completed = 0, completedWarning = 0, completedError = 0, queued = 0, active = 0;
        int paused = 0, locked = 0, archived = 0;
        model->counters(completed, completedWarning, completedError, queued, active, paused,
                        locked, archived);
        values[2] = paused;
        values[3] = active;
        values[4] = queued;
        values[5] = completed;
        values[6] = completedWarning;
        values[7] = completedError;
        values[8] = locked;
        values[9] = archived;
    }
    for (int i = 0; i < CounterCount; ++i)
        m_counts.at(i)->setText(QStringLiteral("%1").arg(values[i]));
}

void JobViewBar::scheduleCounters()
{
    m_countRows = true;
    if (!m_recount->isActive())
        m_recount->start();
}

void JobViewBar::scheduleStatusCounters()
{
    if (!m_recount->isActive())
        m_recount->start();
}

void JobViewBar::refreshCounters()
{
    if (m_countRows)
        updateCounters();
    else
        updateStatusCounters();
}

void JobViewBar::folderFilterChanged()
{
    const bool blocked = m_foldersBox->blockSignals(true);
    m_foldersBox->setChecked(m_holder->view()->proxy()->folderFilter());
    m_foldersBox->blockSignals(blocked);
}

void JobViewBar::hideFiltersBarAction()
{
    setFiltersHidden(!m_hidden);
}

QList<QWidget *> JobViewBar::filterWidgets() const
{
    return {m_netLabel,          m_netButton,        m_engineLabel,       m_engineButton,
            m_foldersBox,        m_statusLabel,      m_statusButton,      m_ownerLabel,
            m_ownerCombo,        m_projectLabel,     m_projectCombo,      m_departmentLabel,
            m_departmentCombo,   m_addFolderButton,  m_searchField,       m_searchButton,
            m_clearButton,       m_poolsLabel,       m_poolsButton,       m_excludedPoolsLabel,
            m_excludedPoolsButton};
}

void JobViewBar::changeNetFilter(bool enabled)
{
    m_netEnabled->setChecked(enabled);
    m_netDisabled->setChecked(!enabled);
    m_netButton->setText(enabled ? tr("Enabled") : tr("Disabled"));
    m_netButton->setStyleSheet(enabled ? QString() : QLatin1String(JobViewBar::FilteredStyle));
    for (QWidget *widget :
         {static_cast<QWidget *>(m_engineLabel), static_cast<QWidget *>(m_engineButton),
          static_cast<QWidget *>(m_statusLabel), static_cast<QWidget *>(m_statusButton),
          static_cast<QWidget *>(m_poolsLabel), static_cast<QWidget *>(m_poolsButton),
          static_cast<QWidget *>(m_excludedPoolsLabel),
          static_cast<QWidget *>(m_excludedPoolsButton), static_cast<QWidget *>(m_searchButton),
          static_cast<QWidget *>(m_searchField), static_cast<QWidget *>(m_ownerLabel),
          static_cast<QWidget *>(m_ownerCombo), static_cast<QWidget *>(m_projectLabel),
          static_cast<QWidget *>(m_projectCombo), static_cast<QWidget *>(m_departmentLabel),
          static_cast<QWidget *>(m_departmentCombo), static_cast<QWidget *>(m_foldersBox),
          static_cast<QWidget *>(m_addFolderButton),
          static_cast<QWidget *>(m_holder->view())})
        widget->setEnabled(enabled);
}

void JobViewBar::netFilterChanged(QAction *action)
{
    const bool enabling = action == m_netEnabled;
    if (enabling
        && QSkinnedMessageBox::question(this, RovaneTexts::title(),
                                        tr("Enabling the network flow will require a full resync "
                                           "of the view. Do you want to continue ?"),
                                        QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes) {
        // The menu checked the entry itself; put the marks back.
        changeNetFilter(m_netButton->text() == tr("Enabled"));
        return;
    }
    JobsFeed *feed = m_holder->context().feed;
    feed->changeJobsNetFilter(enabling);
    changeNetFilter(enabling);
    if (enabling)
        feed->resyncJobs();
}

void JobViewBar::actionAddFolder()
{
    addFolderDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int parentId = -1;
    // The selection as it stands after the dialog.
    const QList<job *> jobs = m_holder->view()->selectedJobs();
    if (!jobs.isEmpty() && jobs.first()->getJobType() == 1)
        parentId = jobs.first()->getJobId();
    const QString payload =
        QStringLiteral("%1\n%2\n%3\n").arg(parentId).arg(dialog.folderName()).arg(dialog.priority());
    m_holder->context().session->sendRequest(MessageCode::CreateFolder, payload.toUtf8());
}

void JobViewBar::setFiltersHidden(bool hidden)
{
    m_hidden = hidden;
    for (QWidget *widget : filterWidgets())
        widget->setVisible(!hidden);
    if (!hidden) {
        m_hideIconKind = 0;
        m_hideButton->setIcon(m_hideIcon);
        return;
    }
    const jobsProxyModel *proxy = m_holder->view()->proxy();
    bool active = m_ownerCombo->currentIndex() > 0 || m_projectCombo->currentIndex() > 0
                  || m_departmentCombo->currentIndex() > 0 || !proxy->engineFilter().isEmpty()
                  || !proxy->poolFilter().isEmpty() || !proxy->excludedPoolFilter().isEmpty();
    for (int i = 0; i < StatusEntryCount; ++i)
        active |= (i == Archived) == m_statusEntries[i]->isChecked();
    const bool filtered = active || m_netDisabled->isChecked();
    m_hideIconKind = filtered ? 2 : 1;
    m_hideButton->setIcon(filtered ? m_showFilteredIcon : m_showIcon);
}
