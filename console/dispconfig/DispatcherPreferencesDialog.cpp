/*
 * Edits a dispatcher's whole configuration over a set of pages whose controls are found by object
 * name in m_controls. loadConfiguration unmarshals a payload, decodes the mail templates, spreads
 * every field onto the control named after it, sets which controls are enabled and snapshots the
 * shown values. On OK, accept validates only what the user changed against that snapshot;
 * saveConfiguration then writes controls and templates back into the kept configuration and
 * marshals it. Pages are built either in the constructor or later, one per event-loop turn, by
 * buildPagesOverTurns; connectControls runs once after all pages exist and sets m_constructed. The
 * drive mappings are kept in m_driveMaps and shown in m_mapsTree, which is rebuilt from that list
 * after every change.
 */
#include "DispatcherPreferencesDialog.h"

#include <widgets/PageScrollArea.h>
#include <widgets/PreferencesPageList.h>

#include "MailTemplates.h"
#include "templatesEditorDialog.h"

#include <nodecontrol/dialogs/nodeSettingsEditors.h>
#include <widgets/QSkinnedMessageBox.h>
#include <widgets/RovaneTexts.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <type_traits>

using namespace RClientLib;

namespace {

// Field names are the setters' names; the controls are named as the fields'
// members, which start in lower case.
QString controlNameOf(const char *fieldName)
{
    // Only the first letter is lowered, e.g. "MailSMTPAuth" becomes "mailSMTPAuth"; an empty name
    // stays empty.
    QString name = QString::fromLatin1(fieldName);
    if (!name.isEmpty())
        name[0] = name.at(0).toLower();
    return name;
}

// The two combos that store their position plus one.
int comboOffset(const QString &name)
{
    // loadPages subtracts this offset and savePages adds it back; for example a stored 1 selects
    // the first item of these combos and is saved again as 1.
    return name == QLatin1String("instancesDistinguish") || name == QLatin1String("logSeverityLevel") ? 1 : 0;
}

QByteArray templateField(const RDispatcherConfiguration &configuration, int index)
{
    // Indices 0 to 5 name one template each, and every other index, including one past the list,
    // falls to the log-entry template; setTemplateField keeps the same mapping.
    switch (index) {
    case 0: return configuration.mail().getMailTemplateJobSuccess();
    case 1: return configuration.mail().getMailTemplateJobError();
    case 2: return configuration.mail().getMailTemplateJobRequeued();
    case 3: return configuration.mail().getMailTemplateChunkSuccess();
    case 4: return configuration.mail().getMailTemplateChunkError();
    case 5: return configuration.mail().getMailTemplateLogs();
    default: return configuration.mail().getMailTemplateLogEntry();
    }
}

void setTemplateField(RDispatcherConfiguration &configuration, int index, const QByteArray &base64)
{
    switch (index) {
    case 0: configuration.mail().setMailTemplateJobSuccess(base64); break;
    case 1: configuration.mail().setMailTemplateJobError(base64); break;
    case 2: configuration.mail().setMailTemplateJobRequeued(base64); break;
    case 3: configuration.mail().setMailTemplateChunkSuccess(base64); break;
    case 4: configuration.mail().setMailTemplateChunkError(base64); break;
    case 5: configuration.mail().setMailTemplateLogs(base64); break;
    default: configuration.mail().setMailTemplateLogEntry(base64); break;
    }
}

QString driverItemText(const QByteArray &driver)
{
    // The match ignores case, so "MySQL" shows as mysql; any unknown or empty driver shows as
    // sqlite, and saving then writes "sqlite".
    const QByteArray lower = driver.toLower();
    if (lower == "mysql")
        return QStringLiteral("mysql");
    if (lower == "sqlserver")
        return QStringLiteral("sqlserver");
    return QStringLiteral("sqlite");
}

// The stage names build the action controls' names, e.g. "enablePreJobAction",
// "checkPreJobRetCode", and with lowerFirst "preJobAction" and "preJobActionPick".
const QStringList kActionStages = {QStringLiteral("PreJob"), QStringLiteral("PostJob"), QStringLiteral("PreChunk"),
                                   QStringLiteral("PostChunk")};

QString lowerFirst(const QString &text)
{
    return text.left(1).toLower() + text.mid(1);
}

} // namespace

DispatcherPreferencesDialog::DispatcherPreferencesDialog(int dispatcherPlatform,
                                                         const RService::WindowsLogin &windows,
                                                         const PageIconLoader &pageIcon, QWidget *parent,
                                                         PageBuilding building)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true),
      m_platform(dispatcherPlatform),
      m_windows(windows),
      m_pageIcon(pageIcon)
{
    // Both template lists get one empty entry per template, so the indexed assignments in
    // loadConfiguration and setMailTemplates always hit an existing element.
    for (int i = 0; i < MailTemplates::Count; ++i) {
        m_templates << QString();
        m_loadedTemplates << QString();
    }
    innerDialog->setObjectName(QStringLiteral("DispatcherPreferencesDialogClass"));
    innerDialog->setWindowTitle(tr("Dispatcher Preferences"));
    setWindowTitle(innerDialog->windowTitle());
    resize(749, 610);
    setWindowModality(Qt::ApplicationModal);
    setModal(true);

    // These ranges match the Port, Count and Code bounds that checkEdits enforces.
    m_ports = new QIntValidator(1000, 65535, this);
    m_counts = new QIntValidator(1, 65535000, this);
    m_codes = new QIntValidator(0, 65535000, this);

    auto *grid = new QGridLayout(innerDialog);
    m_pageList = new QListWidget(innerDialog);
    m_pages = new QStackedWidget;
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, innerDialog);
    grid->addWidget(m_pageList, 0, 0);
    // Only the pages scroll on a small screen: the page list and the
    // buttons stay in sight.
    grid->addWidget(new PageScrollArea(m_pages, innerDialog), 0, 1);
    grid->addWidget(m_buttons, 1, 0, 1, 2);
    // With OverTurns the constructor stops after skinning the empty frame: no page exists and
    // nothing is connected until buildPagesOverTurns runs.
    if (building == PageBuilding::OverTurns) {
        // The frame takes the skin before the pages come: the form put
        // into the frame afterwards would style every page over again.
        setResizable(false);
        applySkin();
        return;
    }
    buildPages();
    connectControls();
    setResizable(false);
    applySkin();
}

void DispatcherPreferencesDialog::buildPagesOverTurns()
{
    // The guard makes a second call, or a call after building in the constructor, do nothing.
    if (m_constructed)
        return;
    QEventLoop loop;
    QTimer turn;
    // Counting starts at the pages already present, so a partial build resumes rather than adding
    // pages twice.
    int next = m_pages->count();
    // Each timeout of the zero-interval timer builds one page and returns to the event loop, so
    // the interface keeps handling events between pages. The last turn stops the timer, connects
    // the controls and leaves the loop.
    connect(&turn, &QTimer::timeout, &loop, [&]() {
        if (next < pageBuilders().size()) {
            QWidget *page = (this->*pageBuilders().at(next++))();
            m_pages->addWidget(page);
            // The skin's sheet and the layouts' measures, now rather than
            // all at once as the dialog first shows.
            page->ensurePolished();
            page->sizeHint();
            return;
        }
        turn.stop();
        connectControls();
        loop.quit();
    });
    turn.start(0);
    loop.exec();
    // A quit asked for meanwhile ends every loop, or keeps this one from
    // starting: the pages left are built at once, so the dialog is whole.
    while (m_pages->count() < pageBuilders().size())
        m_pages->addWidget((this->*pageBuilders().at(m_pages->count()))());
    // When the loop ended normally, connectControls has already run and set m_constructed, so it
    // is not called a second time.
    if (!m_constructed)
        connectControls();
}

void DispatcherPreferencesDialog::connectControls()
{
    // The flag is set first, so buildPagesOverTurns sees the dialog as finished even if a
    // connection below triggers work.
    m_constructed = true;
    connect(m_buttons, &QDialogButtonBox::accepted, this, &DispatcherPreferencesDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Controls are looked up by object name, so a button renamed on a page loses its slot here.
    const auto clicked = [this](const QString &name, void (DispatcherPreferencesDialog::*slot)()) {
        connect(qobject_cast<QAbstractButton *>(m_controls.value(name)), &QAbstractButton::clicked, this, slot);
    };
    clicked(QStringLiteral("pickActivityLogsFolder"), &DispatcherPreferencesDialog::changeActivityLogPath);
    clicked(QStringLiteral("pickActionsLogsFolder"), &DispatcherPreferencesDialog::changeActionsLogPath);
    clicked(QStringLiteral("editMailTemplates"), &DispatcherPreferencesDialog::editMailTemplates);
    clicked(QStringLiteral("mappedAddMap"), &DispatcherPreferencesDialog::addMap);
    clicked(QStringLiteral("mappedEditMap"), &DispatcherPreferencesDialog::editMap);
    clicked(QStringLiteral("mappedDeleteMap"), &DispatcherPreferencesDialog::removeMap);
    for (const QString &stage : kActionStages) {
        clicked(lowerFirst(stage) + QStringLiteral("ActionPick"), &DispatcherPreferencesDialog::actionPicked);
        for (const QString &box : {QStringLiteral("enable%1Action"), QStringLiteral("check%1RetCode"),
                                   QStringLiteral("override%1Timeout")})
            clicked(box.arg(stage), &DispatcherPreferencesDialog::actionsEnabler);
    }
    // Each of these check boxes drives the enabling of other controls; optionsEnabler recomputes
    // them all together.
    for (const char *box : {"mailSMTPAuth", "logSendMail", "webEnable", "generalChunksTimeout",
                            "networkBroadcastStatistics", "flagJobsAsArchived", "clearActivityLogsOlderThan",
                            "clearActivityLogsExceeds", "clearActionsLogsOlderThan", "clearActionsLogsExceeds",
                            "logAutoClear", "networkEnableHB"})
        clicked(QLatin1String(box), &DispatcherPreferencesDialog::optionsEnabler);
    clicked(QStringLiteral("flagJobsAsArchived"), &DispatcherPreferencesDialog::checkFlagJobsStatus);
    connect(m_mapsTree, &QTreeWidget::itemSelectionChanged, this, &DispatcherPreferencesDialog::updateRemoveButton);

    // The mappings only make sense on a dispatcher that runs on Windows;
    // elsewhere they are shown and sent back as they came.
    m_controls.value(QStringLiteral("windowsNetworkDrives"))->setEnabled(m_platform == 1);

    // The page list is filled last, when every page exists to be switched to.
    setupPageList(m_pageIcon);
}

void DispatcherPreferencesDialog::setupPageList(const PageIconLoader &pageIcon)
{
    // The row index in the page list is used as the page index in changePage, so these texts and
    // icons must stay in the same order as the pages are built.
    const QStringList texts = {tr("General"), tr("Network"), tr("Queue"), tr("Logs"), tr("Actions"),
                               tr("Logs and exit codes"), tr("Procs faults"), tr("Mails and web"), tr("Mappings")};
    const QStringList icons = {QStringLiteral("dispprefs/general_48.png"),  QStringLiteral("dispprefs/network_48.png"),
                               QStringLiteral("dispprefs/queue_48.png"),    QStringLiteral("dispprefs/logs_48.png"),
                               QStringLiteral("dispprefs/actions_48.png"),  QStringLiteral("dispprefs/logscodes_48.png"),
                               QStringLiteral("dispprefs/procs_48.png"),    QStringLiteral("dispprefs/webmail_48.png"),
                               QStringLiteral("dispprefs/mappings_48.png")};
    fillPreferencesPageList(m_pageList, texts, icons, pageIcon);
    connect(m_pageList, &QListWidget::currentItemChanged, this, &DispatcherPreferencesDialog::changePage);
    // Selecting row 0 after the connection runs changePage, which shows the first page.
    m_pageList->setCurrentRow(0);
}

void DispatcherPreferencesDialog::changePage(QListWidgetItem *current, QListWidgetItem *previous)
{
    // When the current item goes away, the previous one is used so a page stays shown; with
    // neither, the page is left as it was.
    QListWidgetItem *item = current ? current : previous;
    if (item)
        m_pages->setCurrentIndex(m_pageList->row(item));
}

bool DispatcherPreferencesDialog::loadConfiguration(const QByteArray &payload)
{
    RDispatcherConfiguration configuration;
    // Parsing into a local object first means a bad payload returns false and leaves the current
    // configuration and controls untouched.
    if (!configuration.Unmarshall(payload))
        return false;
    m_configuration = configuration;
    for (int i = 0; i < MailTemplates::Count; ++i)
        m_templates[i] = MailTemplates::decode(templateField(m_configuration, i));
    // The decoded templates are kept a second time so checkEdits can validate only the templates
    // the user changed.
    m_loadedTemplates = m_templates;
    loadPages();
    // The enablers and the tree run after the values are set, because they read the loaded check
    // boxes and drive maps.
    actionsEnabler();
    optionsEnabler();
    refreshMappedDrives();
    checkFlagJobsStatus();
    // The snapshot is taken last so it holds exactly the loaded state that checkEdits compares
    // against.
    rememberLoadedValues();
    return true;
}

QByteArray DispatcherPreferencesDialog::saveConfiguration()
{
    for (int i = 0; i < MailTemplates::Count; ++i)
        setTemplateField(m_configuration, i, MailTemplates::encode(m_templates.value(i)));
    // Templates are written before the fields, and a field whose control is missing or of another
    // kind keeps its loaded value, so it passes through unchanged.
    savePages();
    return m_configuration.Marshall();
}

void DispatcherPreferencesDialog::setMailTemplates(const QStringList &templates)
{
    // An entry missing from the given list becomes an empty template.
    for (int i = 0; i < MailTemplates::Count; ++i)
        m_templates[i] = templates.value(i);
}

void DispatcherPreferencesDialog::loadPages()
{
    // visit passes each field's kind, setter name and value; the kind selects through if constexpr
    // which control type is tried.
    const RDispatcherConfiguration::Fields values = m_configuration.fields();
    values.visit([this](auto kind, const char *fieldName, const auto &value) {
        using Kind = decltype(kind);
        const QString name = controlNameOf(fieldName);
        QWidget *control = m_controls.value(name);
        if constexpr (std::is_same<Kind, RField::Bool>::value) {
            if (auto *box = qobject_cast<QCheckBox *>(control))
                box->setChecked(value);
        } else if constexpr (std::is_same<Kind, RField::Int>::value) {
            if (auto *box = qobject_cast<QComboBox *>(control))
                box->setCurrentIndex(value - comboOffset(name) < box->count() ? value - comboOffset(name) : -1);
            else if (auto *edit = qobject_cast<QLineEdit *>(control))
                edit->setText(QString::number(value));
        } else if constexpr (std::is_same<Kind, RField::Text>::value) {
            if (auto *box = qobject_cast<QComboBox *>(control)) {
                const QString driver = driverItemText(value);
                box->setCurrentIndex(driver == QLatin1String("mysql") ? 1
                                     : driver == QLatin1String("sqlserver") ? 2
                                                                             : 0);
            } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
                edit->setText(QString::fromUtf8(value));
            }
        } else if constexpr (std::is_same<Kind, RField::Records<RDriveMap>>::value) {
            // The drive maps are not shown by a single control; they are copied into the list that
            // m_mapsTree is built from.
            m_driveMaps = value.toList();
        }
    });
}

void DispatcherPreferencesDialog::savePages()
{
    RDispatcherConfiguration::Fields values = m_configuration.fields();
    values.visit([this](auto kind, const char *fieldName, auto &value) {
        using Kind = decltype(kind);
        const QString name = controlNameOf(fieldName);
        QWidget *control = m_controls.value(name);
        if constexpr (std::is_same<Kind, RField::Bool>::value) {
            if (auto *box = qobject_cast<QCheckBox *>(control))
                value = box->isChecked();
        } else if constexpr (std::is_same<Kind, RField::Int>::value) {
            if (auto *box = qobject_cast<QComboBox *>(control))
                value = box->currentIndex() + comboOffset(name);
            else if (auto *edit = qobject_cast<QLineEdit *>(control))
                value = edit->text().toInt();
        } else if constexpr (std::is_same<Kind, RField::Text>::value) {
            if (auto *box = qobject_cast<QComboBox *>(control))
                value = box->currentIndex() == 1   ? QByteArrayLiteral("mysql")
                        : box->currentIndex() == 2 ? QByteArrayLiteral("sqlserver")
                                                   : QByteArrayLiteral("sqlite");
            else if (auto *edit = qobject_cast<QLineEdit *>(control))
                value = edit->text().toUtf8();
        } else if constexpr (std::is_same<Kind, RField::Records<RDriveMap>>::value) {
            // Whatever the drive-map list holds, including maps added or removed on the Mappings
            // page, replaces the loaded maps.
            value = m_driveMaps.toVector();
        }
    });
    // The visitor wrote into a copy of the fields, which only now goes back into the
    // configuration.
    m_configuration.setFields(values);
}

void DispatcherPreferencesDialog::rememberLoadedValues()
{
    // Only line edits and check boxes are recorded, as text and as "1"/"0"; combo changes are not
    // seen by checkEdits.
    m_loadedTexts.clear();
    for (QWidget *control : qAsConst(m_controls)) {
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            m_loadedTexts.insert(edit, edit->text());
        else if (auto *box = qobject_cast<QCheckBox *>(control))
            m_loadedTexts.insert(box, box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

QStringList DispatcherPreferencesDialog::checkEdits() const
{
    QStringList problems;
    // A control absent from the snapshot is compared against an empty string, so one that shows
    // any text counts as edited.
    const auto edited = [this](QWidget *control) {
        if (auto *edit = qobject_cast<QLineEdit *>(control))
            return m_loadedTexts.value(edit) != edit->text();
        if (auto *box = qobject_cast<QCheckBox *>(control))
            return m_loadedTexts.value(box) != (box->isChecked() ? QLatin1String("1") : QLatin1String("0"));
        return false;
    };

    // Unchanged numbers are not checked, so an out-of-range value that came from the dispatcher is
    // sent back as it came unless the user touches it.
    for (const NumberField &field : m_numbers) {
        if (!edited(field.edit))
            continue;
        qint64 bottom = 0;
        qint64 top = INT_MAX;
        switch (field.kind) {
        case NumberKind::Port:
            bottom = 1000;
            top = 65535;
            break;
        case NumberKind::Count:
            // Zero attempts is how wake-up is switched off.
            bottom = field.edit->objectName() == QLatin1String("wolMaxAttempts") ? 0 : 1;
            top = 65535000;
            break;
        case NumberKind::Code:
            top = 65535000;
            break;
        case NumberKind::Free:
            break;
        }
        bool ok = false;
        const qint64 value = field.edit->text().toLongLong(&ok);
        // For example a port edited to "80" fails with the range 1000 to 65535, and "12a" fails
        // because it does not parse.
        if (!ok || value < bottom || value > top)
            problems << tr("%1: \"%2\" is not a whole number from %3 to %4.")
                            .arg(field.caption, field.edit->text())
                            .arg(bottom)
                            .arg(top);
    }

    const QStringList ports = {QStringLiteral("networkClientsPort"), QStringLiteral("networkNotificatorPort"),
                               QStringLiteral("networkManagementPort")};
    bool portsEdited = false;
    QSet<QString> distinct;
    for (const QString &port : ports) {
        portsEdited = portsEdited || edited(m_controls.value(port));
        // Equal texts collapse in the set; for example ports 7000, 7000 and 7001 give two distinct
        // texts out of three and raise the problem, provided one of the three was edited.
        distinct.insert(qobject_cast<QLineEdit *>(m_controls.value(port))->text());
    }
    if (portsEdited && distinct.size() < ports.size())
        problems << tr("The clients, notificators and management network ports must all differ.");

    for (const QString &stage : kActionStages) {
        auto *enable = qobject_cast<QCheckBox *>(m_controls.value(QStringLiteral("enable%1Action").arg(stage)));
        auto *command = qobject_cast<QLineEdit *>(m_controls.value(lowerFirst(stage) + QStringLiteral("Action")));
        // An enabled stage with a blank program is reported only when the box or the command was
        // changed; chopped(1) drops the last character of the box's caption in the message.
        if (enable->isChecked() && command->text().trimmed().isEmpty() && (edited(enable) || edited(command)))
            problems << tr("%1 is enabled but names no program.").arg(enable->text().chopped(1));
    }

    // Only changed templates are checked, using the same index as templateField.
    for (int i = 0; i < MailTemplates::Count; ++i)
        if (m_templates.value(i) != m_loadedTemplates.value(i))
            problems << MailTemplates::problems(i, m_templates.value(i));
    return problems;
}

void DispatcherPreferencesDialog::setSendGate(EditorSendGate gate)
{
    m_gate = std::move(gate);
    // The gate is given the dialog and its OK button to guard.
    m_gate.guard(this, {m_buttons->button(QDialogButtonBox::Ok)});
}

void DispatcherPreferencesDialog::accept()
{
    // The gate is asked first; if it refuses, no validation runs and the dialog stays open.
    if (!m_gate.mayClose(this))
        return;
    const QStringList problems = checkEdits();
    // Any problem keeps the dialog open after listing all of them at once, one per line.
    if (!problems.isEmpty()) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                     tr("The Dispatcher preferences cannot be saved:\n\n%1")
                                         .arg(problems.join(QLatin1Char('\n'))));
        return;
    }
    QSkinnedDialog::accept();
}

void DispatcherPreferencesDialog::editMailTemplates()
{
    templatesEditorDialog editor(this);
    editor.setTemplates(m_templates);
    // The templates change only if the editor is accepted.
    if (editor.exec() == QDialog::Accepted)
        editor.getTemplates(m_templates);
}

void DispatcherPreferencesDialog::setEnabledWhile(bool condition, const QStringList &names)
{
    // Names with no control are skipped, so lists may mention controls that some pages lack.
    for (const QString &name : names)
        if (QWidget *control = m_controls.value(name))
            control->setEnabled(condition);
}

void DispatcherPreferencesDialog::actionsEnabler()
{
    const auto checked = [this](const QString &name) {
        auto *box = qobject_cast<QCheckBox *>(m_controls.value(name));
        return box && box->isChecked();
    };
    for (const QString &stage : kActionStages) {
        const QString lower = lowerFirst(stage);
        const bool enabled = checked(QStringLiteral("enable%1Action").arg(stage));
        setEnabledWhile(enabled, {lower + QStringLiteral("Action"), lower + QStringLiteral("ActionPick"),
                                  QStringLiteral("check%1RetCode").arg(stage),
                                  QStringLiteral("override%1Timeout").arg(stage)});
        // Return-code and timeout fields need both the stage's enable box and their own box; for
        // example with enablePreJobAction off, preJobRetCode stays disabled even if
        // checkPreJobRetCode is checked.
        setEnabledWhile(enabled && checked(QStringLiteral("check%1RetCode").arg(stage)),
                        {lower + QStringLiteral("RetCode")});
        setEnabledWhile(enabled && checked(QStringLiteral("override%1Timeout").arg(stage)),
                        {lower + QStringLiteral("Timeout")});
    }
}

void DispatcherPreferencesDialog::optionsEnabler()
{
    const auto follow = [this](const char *box, const QStringList &names) {
        auto *check = qobject_cast<QCheckBox *>(m_controls.value(QLatin1String(box)));
        setEnabledWhile(check && check->isChecked(), names);
    };
    follow("mailSMTPAuth", {QStringLiteral("mailLoginLabel"), QStringLiteral("mailLogin"),
                            QStringLiteral("mailPasswordLabel"), QStringLiteral("mailPassword")});
    follow("logSendMail", {QStringLiteral("logSendMailLimit")});
    QStringList web;
    // Each web field is enabled together with its label, e.g. "webHTTPPortLabel" and
    // "webHTTPPort".
    for (const char *field : {"webHTTPPort", "webHTTPSPort", "webDefaultThreads", "webMaximumThreads",
                              "webMaximumConnections", "webConnectionTimeout", "webBandwidth"})
        web << QLatin1String(field) + QStringLiteral("Label") << QLatin1String(field);
    web << QStringLiteral("webEnableCompression");
    follow("webEnable", web);
    follow("generalChunksTimeout", {QStringLiteral("generalChunksTimeoutValue")});
    follow("networkBroadcastStatistics",
           {QStringLiteral("networkBroadcastStatisticsResolution"), QStringLiteral("networkBroadcastStatisticsLabel2"),
            QStringLiteral("networkBroadcastStatisticsLabel")});
    follow("flagJobsAsArchived", {QStringLiteral("flagJobsAsArchivedNum"), QStringLiteral("flagJobsAsArchivedCounterType")});
    follow("clearActivityLogsOlderThan", {QStringLiteral("activityLogsDays"), QStringLiteral("activityLogsDaysLabel")});
    follow("clearActivityLogsExceeds",
           {QStringLiteral("activityLogsExceedsMb"), QStringLiteral("activityLogsExceedsMbLabel")});
    follow("clearActionsLogsOlderThan", {QStringLiteral("actionsLogsDays"), QStringLiteral("actionsLogsDaysLabel")});
    follow("clearActionsLogsExceeds", {QStringLiteral("actionsLogsExceedsMb"), QStringLiteral("actionsLogsExceedsMbLabel")});
    follow("logAutoClear", {QStringLiteral("logAutoClearLimit"), QStringLiteral("logAutoClearLimitLabel")});
    follow("networkEnableHB", {QStringLiteral("networkHBResolution")});
}

void DispatcherPreferencesDialog::checkFlagJobsStatus()
{
    auto *box = qobject_cast<QCheckBox *>(m_controls.value(QStringLiteral("flagJobsAsArchived")));
    setEnabledWhile(box->isChecked(),
                    {QStringLiteral("flagJobsAsArchivedNum"), QStringLiteral("flagJobsAsArchivedCounterType")});
}

void DispatcherPreferencesDialog::actionPicked()
{
    // Without a sender, as when called directly, the name is empty and the method returns.
    const QString senderName = sender() ? sender()->objectName() : QString();
    if (!senderName.endsWith(QLatin1String("Pick")))
        return;
    // Dropping "Pick" from e.g. "preJobActionPick" gives the command field "preJobAction".
    auto *field = qobject_cast<QLineEdit *>(m_controls.value(senderName.chopped(4)));
    if (!field)
        return;
    QSettings settings;
    const QString key = QStringLiteral("fileSelectorsCaches/pickAction");
    const QString picked = QFileDialog::getOpenFileName(this, tr("Pick an action executable..."),
                                                        settings.value(key).toString(),
                                                        tr("Action executable (*.*)"));
    if (picked.isEmpty())
        return;
    field->setText(picked);
    const QFileInfo info(picked);
    // The folder remembered for the next pick is the chosen file's folder, or the choice itself if
    // it is a directory.
    settings.setValue(key, info.isDir() ? picked : info.absolutePath());
}

void DispatcherPreferencesDialog::changeActivityLogPath()
{
    auto *field = qobject_cast<QLineEdit *>(m_controls.value(QStringLiteral("activityLogsFolder")));
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Choose a directory"), field->text(),
                                                             QFileDialog::ShowDirsOnly);
    // Cancelling returns an empty folder, which leaves the field as it was.
    if (!folder.isEmpty())
        field->setText(QDir::toNativeSeparators(folder));
}

void DispatcherPreferencesDialog::changeActionsLogPath()
{
    auto *field = qobject_cast<QLineEdit *>(m_controls.value(QStringLiteral("actionsLogsFolder")));
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Choose a directory"), field->text(),
                                                             QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        field->setText(QDir::toNativeSeparators(folder));
}

// ---- drive maps ---------------------------------------------------------------

QStringList DispatcherPreferencesDialog::usedDrives() const
{
    QStringList drives;
    for (const RDriveMap &map : m_driveMaps)
        drives << QString::fromUtf8(map.getDrive()).toUpper();
    return drives;
}

void DispatcherPreferencesDialog::updateRemoveButton()
{
    const bool selected = !m_mapsTree->selectedItems().isEmpty();
    setEnabledWhile(selected, {QStringLiteral("mappedEditMap"), QStringLiteral("mappedDeleteMap")});
}

void DispatcherPreferencesDialog::refreshMappedDrives()
{
    m_mapsTree->clear();
    for (const RDriveMap &map : qAsConst(m_driveMaps)) {
        const int disconnection = map.getDisconnectionPolicy();
        // Connection policy 1 reads "On job startup" and any other value "On service startup";
        // disconnection 1 and 2 read "On job completion" and "Never", any other "On service
        // shutdown". Column 0 holds the drive text that editMap and removeMap match back to a map.
        new QTreeWidgetItem(m_mapsTree, {QString::fromUtf8(map.getDrive()), QString::fromUtf8(map.getPath()),
                                         map.getConnectionPolicy() == 1 ? tr("On job startup") : tr("On service startup"),
                                         disconnection == 1   ? tr("On job completion")
                                         : disconnection == 2 ? tr("Never")
                                                              : tr("On service shutdown")});
    }
}

void DispatcherPreferencesDialog::addMap()
{
    AddNetworkDrive editor(usedDrives(), m_windows, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    // The new map goes to the list and the tree is rebuilt from it; savePages sends the list.
    m_driveMaps.append(editor.map());
    refreshMappedDrives();
}

void DispatcherPreferencesDialog::editMap()
{
    // Each selected row opens its own editor; cancelling one skips only that row.
    for (QTreeWidgetItem *row : m_mapsTree->selectedItems()) {
        // Two maps may share a drive (the dispatcher's data): the first one is meant.
        const auto it = std::find_if(m_driveMaps.begin(), m_driveMaps.end(), [row](const RDriveMap &map) {
            return QString::fromUtf8(map.getDrive()) == row->text(0);
        });
        if (it == m_driveMaps.end())
            continue;
        AddNetworkDrive editor(usedDrives(), m_windows, this);
        editor.setMap(*it);
        editor.lockDrive(true);
        if (editor.exec() != QDialog::Accepted)
            continue;
        // Only the path and the two policies are copied back; the locked drive of the stored map
        // stays as it was.
        const RDriveMap edited = editor.map();
        it->setPath(edited.getPath());
        it->setConnectionPolicy(edited.getConnectionPolicy());
        it->setDisconnectionPolicy(edited.getDisconnectionPolicy());
    }
    refreshMappedDrives();
}

void DispatcherPreferencesDialog::removeMap()
{
    // Only a plain Yes removes: closing the box is no consent.
    if (QSkinnedMessageBox::question(this, RovaneTexts::title(), tr("Are you sure you want to remove the selected item ?"),
                                     QMessageBox::Yes | QMessageBox::Cancel)
        != QMessageBox::Yes)
        return;
    // Each selected row erases the first map with its drive; two selected rows with the same drive
    // erase two maps.
    for (QTreeWidgetItem *row : m_mapsTree->selectedItems()) {
        const auto it = std::find_if(m_driveMaps.begin(), m_driveMaps.end(), [row](const RDriveMap &map) {
            return QString::fromUtf8(map.getDrive()) == row->text(0);
        });
        if (it != m_driveMaps.end())
            m_driveMaps.erase(it);
    }
    // The tree is rebuilt once all rows have been handled, so the selected items read above stay
    // valid throughout the loop.
    refreshMappedDrives();
}
