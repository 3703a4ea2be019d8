/*
 * Edits a render node's settings record in a dialog with eight pages, switched from a page list
 * and stacked in m_pages. Each simple setting gets a line edit, check box or combo box, registered
 * in m_controls under its Field. This lets setPreferences push an unmarshalled record into every
 * control, and lets getPreferences read them all back into the same record before marshalling it.
 * Time rules, priority overrides and drive maps are kept in member lists, changed through editor
 * dialogs and redrawn by fillLists. Repository ids and template variables are merged in
 * separately.
 */
#include "clientPreferencesDialog.h"

#include <widgets/PreferencesPageList.h>
#include "nodeSettingsEditors.h"

#include <ExtQtTreePropertyBrowser.h>
#include <ExtVariantFactory.h>
#include <ExtVariantManager.h>
#include <widgets/QSkinnedMessageBox.h>
#include <widgets/RovaneTexts.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLocale>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>


using Field = nodeSettingsRecord::Field;
using RClientLib::RTimeRule;

namespace {

// The first three values also index m_rules and kRuleFields, and the checks list < OverrideList
// rely on the time-rule lists coming first.
enum ListKind { AvailabilityList, WakeupList, ShutdownList, OverrideList, DriveList };
// The record field of each time-rule list, in ListKind order.
const Field kRuleFields[3] = {Field::availabilityRules, Field::wakeupRules, Field::shutdownRules};

// For example, a day-range rule whose instant falls on day 3 gives index 2, Wednesday; a time span
// shows the full date in the system's short format instead.
QString ruleDay(const RTimeRule &rule, const QDateTime &at)
{
    // A day range keeps its weekday as the day of the month (1 Monday).
    if (rule.getType() == 1)
        return QLocale::system().toString(at.date(), QLocale::ShortFormat);
    return clientPreferencesDialog::dayName(at.date().day() - 1);
}

// Builds the six columns of a rule row. Type 1 reads as a time span and anything else as a day
// range; availability 1 reads as Wake up and any other value as Do not wake up.
QStringList ruleColumns(const RTimeRule &rule)
{
    // In local time, as the rule editor reads and writes them.
    const QDateTime start = editTimeRule::instant(rule.getRuleStart());
    const QDateTime end = editTimeRule::instant(rule.getRuleEnd());
    return {rule.getType() == 1 ? clientPreferencesDialog::tr("Time span")
                                : clientPreferencesDialog::tr("Day range"),
            ruleDay(rule, start), ruleDay(rule, end),
            start.time().toString(Qt::TextDate), end.time().toString(Qt::TextDate),
            rule.getAvailability() == 1 ? clientPreferencesDialog::tr("Wake up")
                                        : clientPreferencesDialog::tr("Do not wake up")};
}

// Values other than 1, 3 and 4 read as Normal.
QString processPriorityText(int priority)
{
    switch (priority) {
    case 1:
        return clientPreferencesDialog::tr("Idle");
    case 3:
        return clientPreferencesDialog::tr("High");
    case 4:
        return clientPreferencesDialog::tr("Realtime");
    default:
        return clientPreferencesDialog::tr("Normal");
    }
}

// Only 1 reads as job startup; every other value reads as service startup.
QString connectionPolicyText(int policy)
{
    return policy == 1 ? clientPreferencesDialog::tr("On job startup")
                       : clientPreferencesDialog::tr("On service startup");
}

// 1 is job completion, 2 is never, and any other value is service shutdown.
QString disconnectionPolicyText(int policy)
{
    switch (policy) {
    case 1:
        return clientPreferencesDialog::tr("On job completation");
    case 2:
        return clientPreferencesDialog::tr("Never");
    default:
        return clientPreferencesDialog::tr("On service shutdown");
    }
}

} // namespace

// The pages are built first, because m_windowsDrives, the repository list, the template sheet and
// the dependent controls all exist only after buildPage. The drives group is enabled only when
// platform is 1. The page list is connected before setCurrentRow(0), so that changePage shows the
// first page.
clientPreferencesDialog::clientPreferencesDialog(int platform,
                                                 const QList<nodeSettingsRepository> &repositories,
                                                 const QList<nodeSettingsTemplate> &templates,
                                                 const RService::WindowsLogin &windows,
                                                 const PageIconLoader &pageIcon, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
    , m_platform(platform)
    , m_windows(windows)
    , m_repositories(repositories)
    , m_templates(templates)
{
    innerDialog->setObjectName(QStringLiteral("clientPreferencesDialogClass"));
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    resize(641, 601);
    setWindowTitle(QStringLiteral("Settings for host Unknown(0.0.0.0)"));

    auto *grid = new QGridLayout(innerDialog);
    m_pageList = new QListWidget(innerDialog);
    m_pages = new QStackedWidget(innerDialog);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, innerDialog);
    grid->addWidget(m_pageList, 0, 0, 2, 1);
    grid->addWidget(m_pages, 0, 1);
    grid->addWidget(m_buttons, 1, 1);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const QStringList names = {tr("Behaviours"), tr("Logs"), tr("Network"), tr("Templates"),
                               tr("Mappings & Paths"), tr("Availability"), tr("Shutdown"),
                               tr("Wakeup")};
    const QStringList icons = {"clientprefs/behaviours_48.png", "clientprefs/logs_48.png",
                               "clientprefs/network_48.png", "clientprefs/config_templates_48.png",
                               "clientprefs/mappings_48.png", "clientprefs/availability_48.png",
                               "clientprefs/shutdown_48.png", "clientprefs/wakeup_48.png"};
    // Page i of the stack matches row i of the page list, which changePage relies on.
    for (int i = 0; i < names.size(); ++i)
        m_pages->addWidget(buildPage(i));

    m_windowsDrives->setEnabled(m_platform == 1);
    fillRepositories();
    buildTemplatesPage();
    updateOptions();

    fillPreferencesPageList(m_pageList, names, icons, pageIcon);
    connect(m_pageList, &QListWidget::currentItemChanged, this, &clientPreferencesDialog::changePage);
    m_pageList->setCurrentRow(0);

    setResizable(false);
    applySkin();
}

// Deleting the browser also removes it from its parent, so Qt's cleanup of children does not
// delete it a second time.
clientPreferencesDialog::~clientPreferencesDialog()
{
    // The sheet goes before the manager and factory it shows.
    delete m_templatesBrowser;
}

// When high is above 0, an integer validator limits the text to low..high; 0, 0 leaves the text
// free, as used for paths, addresses and names. The object name is the field's name, and
// registering the edit lets setPreferences and getPreferences move its value as text. It has no
// parent until it is placed in a layout.
QWidget *clientPreferencesDialog::lineEdit(Field field, int low, int high, int maxWidth)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(nodeSettingsRecord::fieldName(field)));
    if (high > 0)
        edit->setValidator(new QIntValidator(low, high, edit));
    if (maxWidth > 0)
        edit->setMaximumWidth(maxWidth);
    m_controls.insert(int(field), edit);
    return edit;
}

// The box's checked state travels as the field's flag.
QCheckBox *clientPreferencesDialog::checkBox(Field field, const QString &text)
{
    auto *box = new QCheckBox(text);
    box->setObjectName(QString::fromLatin1(nodeSettingsRecord::fieldName(field)));
    m_controls.insert(int(field), box);
    return box;
}

// The position of each item is the index stored in the record, since setIndex gets currentIndex;
// the item order must therefore follow the record's values.
QComboBox *clientPreferencesDialog::comboBox(Field field, const QStringList &items)
{
    auto *combo = new QComboBox;
    combo->setObjectName(QString::fromLatin1(nodeSettingsRecord::fieldName(field)));
    combo->addItems(items);
    m_controls.insert(int(field), combo);
    return combo;
}

// A flat list shown as columns, with no root decoration because its items have no children.
QTreeWidget *clientPreferencesDialog::listTree(const QStringList &columns)
{
    auto *tree = new QTreeWidget;
    tree->setHeaderLabels(columns);
    tree->setRootIsDecorated(false);
    return tree;
}

// Builds page index of the stack; any index past 6 builds the wakeup page. The helpers work as
// follows: group adds a titled box with a form layout to the page; row puts two or three widgets
// on one line ahead of a stretch; depends records a check box with the widgets it enables and
// reruns updateOptions on each click. The edit helper fetches a line edit already registered, so
// it must come after that field's lineEdit call, or it returns null.
QWidget *clientPreferencesDialog::buildPage(int index)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto group = [&](const QString &title) {
        auto *box = new QGroupBox(title, page);
        column->addWidget(box);
        return new QFormLayout(box);
    };
    auto row = [](QWidget *a, QWidget *b, QWidget *c = nullptr) {
        auto *holder = new QWidget;
        auto *line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(a);
        line->addWidget(b);
        if (c)
            line->addWidget(c);
        line->addStretch();
        return holder;
    };
    auto depends = [&](QCheckBox *box, QList<QWidget *> widgets) {
        m_dependents.append({box, widgets});
        connect(box, &QCheckBox::clicked, this, &clientPreferencesDialog::updateOptions);
    };
    auto label = [](const QString &text) { return new QLabel(text); };
    auto edit = [&](Field f) { return static_cast<QLineEdit *>(m_controls.value(int(f))); };
    // The upper bound for numeric fields that have no narrower range, the largest 16-bit unsigned
    // value.
    const int any = 65535;

    switch (index) {
    case 0: {
        page->setObjectName(QStringLiteral("General"));
        QFormLayout *f = group(tr("Instances, processes priorities and overrides"));
        // At most 512 instances can be entered.
        f->addRow(tr("Number of instances:"), lineEdit(Field::numInstances, 1, 512, 50));
        f->addRow(tr("Default instances priority:"), lineEdit(Field::nodePriority, 1, any, 50));
        m_overridesTree = listTree({"Instance number", "Priority", "Process Priority", "Affinity mask"});
        m_overridesTree->setObjectName(QStringLiteral("instancesPriorityOverrides"));
        f->addRow(m_overridesTree);
        f->addRow(listButtons(m_overridesTree, OverrideList, false));
        QFormLayout *g = group(tr("General behaviours"));
        g->addRow(tr("Processes start timeout:"), lineEdit(Field::procTimeout, 1, any, 50));
        g->addRow(tr("Default child process priority:"),
                  comboBox(Field::childProcPriority, {tr("Idle"), tr("Normal"), tr("High"), tr("Realtime")}));
        g->addRow(checkBox(Field::startPaused, tr("Start instances in paused status")));
        g->addRow(checkBox(Field::suppressLogs, tr("Suppress logs storage and parsing")));
        g->addRow(checkBox(Field::processKillEntireTree, tr("Terminate processes trees")));
        g->addRow(checkBox(Field::processPriorityEntireTree, tr("Change priority on processes trees")));
        g->addRow(checkBox(Field::abortOnConnectionDrop, tr("Abort tasks on connection drop")));
        g->addRow(checkBox(Field::useSigTermOnUnix, tr("Use SIGTERM on Unix (SIGKILL is default)")));
        break;
    }
    case 1: {
        page->setObjectName(QStringLiteral("Behaviours"));
        QFormLayout *a = group(tr("Activity logs"));
        auto *pickActivity = new QPushButton(tr("Pick"));
        pickActivity->setAutoDefault(false);
        // The folder fields take free text; the Pick button fills them through a folder chooser.
        a->addRow(row(lineEdit(Field::activityLogsFolder, 0, 0), pickActivity));
        connect(pickActivity, &QPushButton::clicked, this, &clientPreferencesDialog::changeActivityLogPath);
        QLabel *days = label(tr("days")), *mb = label(tr("megabytes"));
        QCheckBox *older = checkBox(Field::clearActivityLogsOlderThan, tr("Clear logs older than"));
        QCheckBox *exceeds = checkBox(Field::clearActivityLogsExceeds, tr("Clear older logs when the size exceeds"));
        a->addRow(row(older, lineEdit(Field::activityLogsDays, 1, any, 70), days));
        a->addRow(row(exceeds, lineEdit(Field::activityLogsExceedsMb, 1, any, 70), mb));
        depends(older, {edit(Field::activityLogsDays), days});
        depends(exceeds, {edit(Field::activityLogsExceedsMb), mb});
        a->addRow(tr("Severity level"), comboBox(Field::logSeverityLevel, {"Severe", "Info", "Extended", "Debug"}));
        QFormLayout *p = group(tr("Processes logs"));
        auto *pickProcesses = new QPushButton(tr("Pick"));
        pickProcesses->setAutoDefault(false);
        p->addRow(row(lineEdit(Field::processesLogsFolder, 0, 0), pickProcesses));
        connect(pickProcesses, &QPushButton::clicked, this, &clientPreferencesDialog::changeProcessesLogPath);
        QLabel *pdays = label(tr("days")), *pmb = label(tr("megabytes"));
        QCheckBox *polder = checkBox(Field::clearProcessesLogsOlderThan, tr("Clear logs older than"));
        QCheckBox *pexceeds = checkBox(Field::clearProcessesLogsExceeds, tr("Clear older logs when the size exceeds"));
        p->addRow(row(polder, lineEdit(Field::processesLogsDays, 1, any, 70), pdays));
        p->addRow(row(pexceeds, lineEdit(Field::processesLogsExceedsMb, 1, any, 70), pmb));
        depends(polder, {edit(Field::processesLogsDays), pdays});
        depends(pexceeds, {edit(Field::processesLogsExceedsMb), pmb});
        QFormLayout *r = group(tr("Rescan"));
        QLabel *seconds = label(tr("seconds"));
        QCheckBox *rescan = checkBox(Field::rescanLogFilesystem, tr("Rescan logs filesystem path every "));
        r->addRow(row(rescan, lineEdit(Field::rescanLogFilesystemResolution, 0, 0, 100), seconds));
        depends(rescan, {edit(Field::rescanLogFilesystemResolution), seconds});
        QFormLayout *o = group(tr("Python output"));
        o->addRow(tr("Redirect templates python output to:"),
                  comboBox(Field::pythonOutput, {"None", "Standard out/err", "Logs"}));
        break;
    }
    case 2: {
        page->setObjectName(QStringLiteral("Network"));
        QFormLayout *n = group(tr("Network"));
        n->addRow(tr("Dispatcher address:"), lineEdit(Field::dispatcherAddress, 0, 0));
        n->addRow(tr("Dispatcher listening port:"), lineEdit(Field::dispatcherPort, 1000, any, 70));
        n->addRow(tr("Client management port:"), lineEdit(Field::managementPort, 1000, any, 70));
        QCheckBox *hb = checkBox(Field::enableHB, tr("Heartbeat in seconds:"));
        n->addRow(hb, lineEdit(Field::HBResolution, 1, any, 70));
        depends(hb, {edit(Field::HBResolution)});
        QCheckBox *pass = checkBox(Field::enablePassword, tr("Enable management password:"));
        n->addRow(pass, lineEdit(Field::managementPassword, 0, 0));
        // The password fields hide their text as it is typed.
        edit(Field::managementPassword)->setEchoMode(QLineEdit::Password);
        depends(pass, {edit(Field::managementPassword)});
        n->addRow(tr("Connection resolution:"), lineEdit(Field::connectionResolution, 1, any, 70));
        n->addRow(tr("Update client statistics resolution:"), lineEdit(Field::usageResolution, 1, any, 70));
        // The broadcast period stays editable whatever the box says.
        n->addRow(checkBox(Field::broadcastPresence, tr("Broadcast presence")),
                  row(lineEdit(Field::broadcastResolution, 1, any, 70), label(tr("seconds"))));
        QFormLayout *u = group(tr("Forced user impersonation"));
        auto *note = label(tr("If you want to impersonate a different user regardeless of the service/daemon settings, fill the following fields. We strongly suggest to check the manual to understand the meaning of the values. Just leave the fields blank if you're not sure!"));
        note->setWordWrap(true);
        u->addRow(note);
        u->addRow(tr("Username:"), lineEdit(Field::username, 0, 0));
        u->addRow(tr("Password:"), lineEdit(Field::password, 0, 0));
        edit(Field::password)->setEchoMode(QLineEdit::Password);
        u->addRow(checkBox(Field::useShell, tr("Launch any process inside a shell (valid only for Mac and Linux)")));
        break;
    }
    case 3: {
        page->setObjectName(QStringLiteral("Templates"));
        auto *holder = new QGroupBox(tr("Templates local variables"), page);
        holder->setObjectName(QStringLiteral("templatesHolder"));
        auto *box = new QVBoxLayout(holder);
        box->setContentsMargins(5, 5, 5, 5);
        // The browser is created with the dialog as parent and then placed in the scroll area. The
        // manager and factory are held in unique_ptr members, which is why the destructor deletes
        // the browser before them.
        m_templatesBrowser = new ExtQtTreePropertyBrowser(this);
        auto *scroll = new QScrollArea(holder);
        scroll->setWidget(m_templatesBrowser);
        scroll->setWidgetResizable(true);
        box->addWidget(scroll);
        m_templatesManager = std::make_unique<ExtVariantManager>();
        m_templatesFactory = std::make_unique<ExtVariantFactory>();
        m_templatesBrowser->setFactoryForManager(m_templatesManager.get(), m_templatesFactory.get());
        column->addWidget(holder, 1);
        break;
    }
    case 4: {
        page->setObjectName(QStringLiteral("Drives_Mappings__Windows_"));
        QFormLayout *s = group(tr("Substitutions paths"));
        m_pathsList = new QListWidget;
        m_pathsList->setObjectName(QStringLiteral("pathsList"));
        m_pathsList->setMaximumHeight(100);
        s->addRow(m_pathsList);
        auto *drives = new QGroupBox(tr("Windows network drives"), page);
        drives->setObjectName(QStringLiteral("windowsNetworkDrives"));
        // Kept so that the constructor can enable the whole group only for platform 1.
        m_windowsDrives = drives;
        auto *d = new QFormLayout(drives);
        d->addRow(checkBox(Field::enableWinAutomap, tr("Enable automatic mapping")));
        d->addRow(tr("Automapped drives disconnection policy:"),
                  comboBox(Field::winAutomapDisconnectionPolicy,
                           {tr("On service shutdown"), tr("On job termination"), tr("Never")}));
        // The drive list gets only Add, Delete and Edit; drive entries cannot be moved.
        m_drivesTree = listTree({"Drive", "Network path", "Connection policy", "Disconnection policy"});
        m_drivesTree->setObjectName(QStringLiteral("mappedDrivesList"));
        m_drivesTree->setMaximumHeight(100);
        d->addRow(m_drivesTree);
        d->addRow(listButtons(m_drivesTree, DriveList, false));
        column->addWidget(drives);
        break;
    }
    case 5: {
        page->setObjectName(QStringLiteral("Time_rules"));
        QFormLayout *l = group(tr("Logon check"));
        l->addRow(checkBox(Field::unavailableOnLogin, tr("Make client unavailable on user logging")));
        l->addRow(checkBox(Field::waitForTaskTermination, tr("Wait for tasks termination")));
        l->addRow(checkBox(Field::trackRemoteAsLogins, tr("Track remote accesses as local logins")));
        l->addRow(checkBox(Field::timeRulesMakeControllable, tr("Allow control access to screen savers")));
        QFormLayout *p = group(tr("Processes check"));
        // Each process-name field is enabled only while its check box is ticked.
        QCheckBox *on = checkBox(Field::availableOnProcess, tr("Available when the following processes are running(, delimited):"));
        p->addRow(on);
        p->addRow(lineEdit(Field::availableOnProcessNames, 0, 0));
        depends(on, {edit(Field::availableOnProcessNames)});
        QCheckBox *off = checkBox(Field::unavailableOnProcess, tr("Available when the following processes are not running(, delimited):"));
        p->addRow(off);
        p->addRow(lineEdit(Field::unavailableOnProcessNames, 0, 0));
        depends(off, {edit(Field::unavailableOnProcessNames)});
        QFormLayout *d = group(tr("Default behaviours"));
        d->addRow(checkBox(Field::timeRulesAvailableByDefault, tr("Available by default")));
        d->addRow(checkBox(Field::timeRulesAvailableOnPowerSaving, tr("Available on power saving states")));
        d->addRow(checkBox(Field::timeRulesWaitTasksTermination, tr("Wait tasks termination on status changes")));
        QFormLayout *t = group(tr("Time rules"));
        m_availabilityTree = listTree({"Type", "From", "To", "Start time", "End time", "Action"});
        m_availabilityTree->setObjectName(QStringLiteral("rulesTree"));
        t->addRow(m_availabilityTree);
        t->addRow(listButtons(m_availabilityTree, AvailabilityList, true));
        break;
    }
    case 6: {
        page->setObjectName(QStringLiteral("page"));
        QFormLayout *s = group(tr("Shutdown policies"));
        s->addRow(tr("Shutdown action:"),
                  comboBox(Field::shutdownAction, {tr("Shutdown"), tr("Suspend"), tr("Hibernate"),
                                                   tr("Restart"), tr("Force logout")}));
        s->addRow(checkBox(Field::shutdownWithNoUsers, tr("Shutdown disabled with logged users")));
        s->addRow(checkBox(Field::shutdownTrackRemoteLoggings, tr("Track remote accesses as local loggings")));
        QLabel *idleLabel = label(tr("minutes")), *pausedLabel = label(tr("minutes"));
        QCheckBox *idle = checkBox(Field::shutdownWhenIdle, tr("Shutdown the host when idle for "));
        s->addRow(row(idle, lineEdit(Field::shutdownWhenIdleMinutes, 1, any, 50), idleLabel));
        // Defaults that stand only until setPreferences writes the record's value into every
        // registered line edit, these included.
        edit(Field::shutdownWhenIdleMinutes)->setText(QStringLiteral("30"));
        depends(idle, {edit(Field::shutdownWhenIdleMinutes), idleLabel});
        QCheckBox *paused = checkBox(Field::shutdownWhenPaused, tr("Shutdown the host when paused for "));
        s->addRow(row(paused, lineEdit(Field::shutdownWhenPausedMinutes, 1, any, 50), pausedLabel));
        edit(Field::shutdownWhenPausedMinutes)->setText(QStringLiteral("120"));
        depends(paused, {edit(Field::shutdownWhenPausedMinutes), pausedLabel});
        s->addRow(checkBox(Field::shutdownMatchAvailability, tr("Matches shutdown rules with availability")));
        QFormLayout *t = group(tr("Scheduled shutdown"));
        m_shutdownTree = listTree({"Type", "From", "To", "Start time", "End time", "Action"});
        m_shutdownTree->setObjectName(QStringLiteral("scheduledShutdown"));
        t->addRow(m_shutdownTree);
        t->addRow(listButtons(m_shutdownTree, ShutdownList, true));
        break;
    }
    // Index 7, and any other index, builds the wakeup page.
    default: {
        page->setObjectName(QStringLiteral("page_2"));
        QFormLayout *w = group(tr("Wakeup policies"));
        w->addRow(checkBox(Field::wakeupAtFullLoad, tr("When the farm is at full load")));
        w->addRow(checkBox(Field::wakeupWhenRequiredByPool, tr("When the client is required by a job pool")));
        w->addRow(checkBox(Field::wakeupMatchAvailability, tr("Matches wakeup rules with availability rules")));
        QFormLayout *t = group(tr("Scheduled wakeup"));
        m_wakeupTree = listTree({"Type", "From", "To", "Start time", "End time", "Action"});
        m_wakeupTree->setObjectName(QStringLiteral("scheduledWakeup"));
        t->addRow(m_wakeupTree);
        t->addRow(listButtons(m_wakeupTree, WakeupList, true));
        break;
    }
    }
    column->addStretch();
    return page;
}

// When current is null, previous is used instead, so the stack keeps showing a page; each row maps
// to the stack index of the same number.
void clientPreferencesDialog::changePage(QListWidgetItem *current, QListWidgetItem *previous)
{
    QListWidgetItem *item = current ? current : previous;
    if (item)
        m_pages->setCurrentIndex(m_pageList->row(item));
}

// Every dependent widget is enabled exactly when its check box is checked. This runs after each
// record load as well as on clicks, because setChecked from code does not emit clicked.
void clientPreferencesDialog::updateOptions()
{
    for (const auto &dependent : qAsConst(m_dependents))
        for (QWidget *widget : dependent.second)
            widget->setEnabled(dependent.first->isChecked());
}

// The chooser starts at the field's current text. Cancelling returns an empty string, which leaves
// the field as it was. A choice is written with native separators, for example C:/logs becomes
// C:\logs on Windows.
void clientPreferencesDialog::pickFolder(QLineEdit *field)
{
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Choose a directory"),
                                                             field->text(), QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        field->setText(QDir::toNativeSeparators(folder));
}

void clientPreferencesDialog::changeProcessesLogPath()
{
    pickFolder(static_cast<QLineEdit *>(control(Field::processesLogsFolder)));
}

void clientPreferencesDialog::changeActivityLogPath()
{
    pickFolder(static_cast<QLineEdit *>(control(Field::activityLogsFolder)));
}

// Close has the reject role in QDialogButtonBox, so it emits rejected and the dialog closes
// through reject.
void clientPreferencesDialog::setCloseOnly()
{
    m_buttons->setStandardButtons(QDialogButtonBox::Close);
}

// When the bytes do not unmarshal, shows an error, returns false and leaves every value in the
// dialog untouched. Otherwise the record is kept as the base that getPreferences writes into, so
// fields without a control go back unchanged. Each control then takes its field according to its
// widget type, and the lists, repositories and template variables are reloaded and redrawn.
bool clientPreferencesDialog::setPreferences(const QByteArray &bytes)
{
    nodeSettingsRecord record;
    if (!record.Unmarshall(bytes)) {
        QSkinnedMessageBox::critical(parentWidget(), RovaneTexts::title(),
                                     tr("Invalid data received from client, you may run a different version of the client and/or the console!"),
                                     QMessageBox::Ok);
        return false;
    }
    m_record = record;
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        const Field field = Field(it.key());
        if (auto *edit = qobject_cast<QLineEdit *>(it.value()))
            edit->setText(record.value(field));
        else if (auto *box = qobject_cast<QCheckBox *>(it.value()))
            box->setChecked(record.flag(field));
        else if (auto *combo = qobject_cast<QComboBox *>(it.value()))
            combo->setCurrentIndex(record.index(field));
    }
    // The comma-separated ids are kept whole, so that getPreferences can return the ids this
    // console does not list.
    m_repositoryIds = record.value(Field::repositoryIds);
    // Emptied first, so that variables from a record loaded earlier do not remain.
    m_templateVariables.clear();
    for (const auto &variable : record.templateVariables())
        setTemplateVariable(variable.templateId, variable.name, variable.value);
    for (int i = 0; i < 3; ++i)
        m_rules[i] = record.timeRules(kRuleFields[i]);
    m_overrides = record.priorityOverrides();
    m_maps = record.driveMaps();
    fillLists();
    fillRepositories();
    applyTemplateVariables();
    updateOptions();
    return true;
}

// The member lists hold the data and the trees only show them. Every edit therefore changes a list
// and then calls this to clear and redraw all five trees.
void clientPreferencesDialog::fillLists()
{
    m_drivesTree->clear();
    for (const auto &map : qAsConst(m_maps))
        new QTreeWidgetItem(m_drivesTree, QStringList
                            {QString::fromUtf8(map.getDrive()), QString::fromUtf8(map.getPath()),
                             connectionPolicyText(map.getConnectionPolicy()),
                             disconnectionPolicyText(map.getDisconnectionPolicy())});
    QTreeWidget *ruleTrees[3] = {m_availabilityTree, m_wakeupTree, m_shutdownTree};
    for (int i = 0; i < 3; ++i) {
        ruleTrees[i]->clear();
        for (const auto &rule : qAsConst(m_rules[i]))
            new QTreeWidgetItem(ruleTrees[i], ruleColumns(rule));
    }
    m_overridesTree->clear();
    // The affinity mask is shown in hex, for example 15 shows as "0xf".
    for (const auto &o : qAsConst(m_overrides))
        new QTreeWidgetItem(m_overridesTree, QStringList
                            {QString::number(o.getInstanceId()), QString::number(o.getInstancePriority()),
                             processPriorityText(o.getInstanceProcessPriority()),
                             QStringLiteral("0x") + QString::number(o.getAffinityMask(), 16)});
    // Refilling takes the selection away without telling the trees' users.
    for (auto it = m_listButtons.cbegin(); it != m_listButtons.cend(); ++it)
        updateListButtons(it.key());
}

// Index 0 is Monday and 6 is Sunday; an index out of that range gives an empty string. QT_TR_NOOP
// only marks the names for translation, and tr translates them when called.
QString clientPreferencesDialog::dayName(int index)
{
    const char *const names[] = {QT_TR_NOOP("Monday"), QT_TR_NOOP("Tuesday"), QT_TR_NOOP("Wednesday"),
                                 QT_TR_NOOP("Thursday"), QT_TR_NOOP("Friday"), QT_TR_NOOP("Saturday"),
                                 QT_TR_NOOP("Sunday")};
    return index >= 0 && index < 7 ? tr(names[index]) : QString();
}

// Adds one checkable row per repository this console knows, with its id in UserRole, checked when
// the id appears in m_repositoryIds. For example, "3,7" checks the rows of ids 3 and 7. Ids that
// match no known repository get no row.
void clientPreferencesDialog::fillRepositories()
{
    m_pathsList->clear();
    const QStringList checked = m_repositoryIds.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const auto &repository : qAsConst(m_repositories)) {
        auto *item = new QListWidgetItem(repository.name, m_pathsList);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setData(Qt::UserRole, repository.id);
        item->setCheckState(checked.contains(QString::number(repository.id)) ? Qt::Checked
                                                                             : Qt::Unchecked);
    }
}

QByteArray clientPreferencesDialog::getPreferences()
{
    // Mirrors setPreferences: each registered control writes its text, flag or index into m_record
    // according to its widget type.
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        const Field field = Field(it.key());
        if (auto *edit = qobject_cast<QLineEdit *>(it.value()))
            m_record.setValue(field, edit->text());
        else if (auto *box = qobject_cast<QCheckBox *>(it.value()))
            m_record.setFlag(field, box->isChecked());
        else if (auto *combo = qobject_cast<QComboBox *>(it.value()))
            m_record.setIndex(field, combo->currentIndex());
    }
    for (int i = 0; i < 3; ++i)
        m_record.setTimeRules(kRuleFields[i], m_rules[i]);
    m_record.setPriorityOverrides(m_overrides);
    m_record.setDriveMaps(m_maps);
    // Checked repositories in row order, then the ids this console does not
    // list, untouched.
    QStringList ids;
    QSet<QString> listed;
    for (int i = 0; i < m_pathsList->count(); ++i) {
        const QString id = m_pathsList->item(i)->data(Qt::UserRole).toString();
        listed.insert(id);
        if (m_pathsList->item(i)->checkState() == Qt::Checked)
            ids.append(id);
    }
    for (const QString &id : m_repositoryIds.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!listed.contains(id.trimmed()))
            ids.append(id);
    m_repositoryIds = ids.join(QLatin1Char(','));
    m_record.setValue(Field::repositoryIds, m_repositoryIds);
    collectTemplateVariables();
    // Keys in text order, as the node reads them.
    QList<nodeSettingsRecord::TemplateVariable> variables;
    for (auto it = m_templateVariables.cbegin(); it != m_templateVariables.cend(); ++it) {
        // Keys have the form "[templateId]name"; for example "[12]outdir" gives id 12 and name
        // "outdir". A key with no leading '[', no ']', or nothing between the brackets (close < 2)
        // is skipped.
        const int close = it.key().indexOf(QLatin1Char(']'));
        if (!it.key().startsWith(QLatin1Char('[')) || close < 2)
            continue;
        variables.append({it.key().mid(1, close - 1).toInt(), it.key().mid(close + 1), it.value()});
    }
    m_record.setTemplateVariables(variables);
    return m_record.Marshall();
}

// Writes into m_record only the four flags and the two rule lists the summary needs, without
// reading the other controls, then returns the record's own summary as text. These writes remain
// in m_record for a later getPreferences.
QString clientPreferencesDialog::getRulesSummary()
{
    for (Field f : {Field::wakeupAtFullLoad, Field::wakeupWhenRequiredByPool,
                    Field::wakeupMatchAvailability, Field::timeRulesAvailableByDefault})
        m_record.setFlag(f, static_cast<QCheckBox *>(control(f))->isChecked());
    m_record.setTimeRules(Field::availabilityRules, m_rules[AvailabilityList]);
    m_record.setTimeRules(Field::wakeupRules, m_rules[WakeupList]);
    return QString::fromUtf8(m_record.rulesSummary());
}

// Builds the row of buttons under a tree. Every action receives the top-level index of the first
// selected item, or -1 when nothing is selected. Move up and Move down exist only for movable
// lists. Remove, Edit and the move buttons are registered for the tree so that updateListButtons
// can enable them by selection, while Add is never disabled.
QWidget *clientPreferencesDialog::listButtons(QTreeWidget *tree, int list, bool movable)
{
    auto *holder = new QWidget;
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    const auto button = [&](const QString &text, auto action) {
        auto *b = new QPushButton(text, holder);
        b->setAutoDefault(false);
        line->addWidget(b);
        connect(b, &QPushButton::clicked, this, [tree, action] {
            const QList<QTreeWidgetItem *> selected = tree->selectedItems();
            action(selected.isEmpty() ? -1 : tree->indexOfTopLevelItem(selected.first()));
        });
        return b;
    };
    const bool drives = list == DriveList;
    ListButtons buttons;
    button(drives ? tr("Add new") : movable ? tr("Add rule") : tr("Add"),
           [this, list](int) { addEntry(list); });
    buttons.remove = button(drives ? tr("Delete selected") : tr("Remove"),
                            [this, list](int row) { removeEntry(list, row); });
    buttons.edit = button(drives ? tr("Edit selected") : movable ? tr("Edit") : tr("Modify"),
                          [this, list](int row) { editEntry(list, row); });
    if (movable) {
        buttons.up = button(tr("Move up"), [this, list](int row) { moveEntry(list, row, -1); });
        buttons.down = button(tr("Move down"), [this, list](int row) { moveEntry(list, row, 1); });
    }
    line->addStretch();
    m_listButtons.insert(tree, buttons);
    connect(tree, &QTreeWidget::itemSelectionChanged, this, [this, tree] { updateListButtons(tree); });
    updateListButtons(tree);
    return holder;
}

// Returns when no Remove button is known for the tree. Remove needs any selection, while Edit and
// the move buttons need exactly one selected row; Move up is disabled on the first row and Move
// down on the last. For example, with three rules and row 2 selected, up is enabled and down is
// not.
void clientPreferencesDialog::updateListButtons(QTreeWidget *tree)
{
    const ListButtons buttons = m_listButtons.value(tree);
    if (!buttons.remove)
        return;
    const QList<QTreeWidgetItem *> selected = tree->selectedItems();
    const bool one = selected.size() == 1;
    const int row = one ? tree->indexOfTopLevelItem(selected.first()) : -1;
    const int count = tree->topLevelItemCount();
    buttons.remove->setEnabled(!selected.isEmpty());
    buttons.edit->setEnabled(one);
    if (buttons.up) {
        buttons.up->setEnabled(one && row > 0);
        buttons.down->setEnabled(one && row < count - 1);
    }
}

// Drive editors receive the drive letters already in use, in upper case. A new override is edited
// into a fresh object and refused when its instance id is already taken. A time rule is appended
// to the m_rules list that list selects. The trees are redrawn after every path except the refused
// override.
void clientPreferencesDialog::addEntry(int list)
{
    if (list == DriveList) {
        QStringList used;
        for (const auto &map : qAsConst(m_maps))
            used << QString::fromUtf8(map.getDrive()).toUpper();
        AddNetworkDrive editor(used, m_windows, this);
        if (editor.exec() == QDialog::Accepted)
            m_maps.append(editor.map());
    } else if (list == OverrideList) {
        RClientLib::RPriorityOverride added;
        editPriorityOverride editor(this);
        editor.setOverride(&added);
        if (editor.exec() != QDialog::Accepted)
            return;
        // One override per instance.
        for (const auto &existing : qAsConst(m_overrides)) {
            if (existing.getInstanceId() == added.getInstanceId()) {
                QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                             QObject::tr("The specified instance ID already exists !"),
                                             QMessageBox::Ok);
                return;
            }
        }
        m_overrides.append(added);
    } else {
        RTimeRule added;
        editTimeRule editor(this);
        editor.setRule(&added);
        if (editor.exec() == QDialog::Accepted)
            m_rules[list].append(added);
    }
    fillLists();
}

// A drive is edited as a copy that replaces the entry only on accept, and the letters passed as
// used leave out the row's own letter, so the entry can keep it. Overrides and rules are edited in
// place through a pointer into the list, and the result of exec is not checked. The bounds checks
// ignore rows that no longer exist.
void clientPreferencesDialog::editEntry(int list, int row)
{
    if (row < 0)
        return;
    if (list == DriveList && row < m_maps.size()) {
        QStringList used;
        for (int i = 0; i < m_maps.size(); ++i)
            if (i != row)
                used << QString::fromUtf8(m_maps.at(i).getDrive()).toUpper();
        AddNetworkDrive editor(used, m_windows, this);
        editor.setMap(m_maps.at(row));
        if (editor.exec() == QDialog::Accepted)
            m_maps[row] = editor.map();
    } else if (list == OverrideList && row < m_overrides.size()) {
        editPriorityOverride editor(this);
        editor.setOverride(&m_overrides[row]);
        editor.exec();
    } else if (list < OverrideList && row < m_rules[list].size()) {
        editTimeRule editor(this);
        editor.setRule(&m_rules[list][row]);
        editor.exec();
    }
    fillLists();
}

// Removes only the row it receives, which listButtons takes from the first selected item, and only
// after the user confirms.
void clientPreferencesDialog::removeEntry(int list, int row)
{
    if (row < 0)
        return;
    if (QSkinnedMessageBox::question(this, RovaneTexts::title(),
                                     tr("Are you sure you want to remove the selected item ?"),
                                     QMessageBox::Yes | QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    if (list == DriveList && row < m_maps.size())
        m_maps.removeAt(row);
    else if (list == OverrideList && row < m_overrides.size())
        m_overrides.removeAt(row);
    else if (list < OverrideList && row < m_rules[list].size())
        m_rules[list].removeAt(row);
    fillLists();
}

// Only the rule lists have move buttons, and by is -1 or +1; a move past either end does nothing.
// For example, in rows 0..2, moving row 2 by +1 is refused, while moving it by -1 swaps it with
// row 1.
void clientPreferencesDialog::moveEntry(int list, int row, int by)
{
    QVector<RTimeRule> &rules = m_rules[list];
    if (row < 0 || row + by < 0 || row + by >= rules.size())
        return;
    rules.move(row, row + by);
    fillLists();
}
