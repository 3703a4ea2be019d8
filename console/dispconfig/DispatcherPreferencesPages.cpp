// The nine pages of the dispatcher preferences: every control carries the
// name of the configuration field it shows.
#include "DispatcherPreferencesDialog.h"
#include "FoldingGridLayout.h"
#include <widgets/WrappingCaptions.h>

#include <layouts/QFlowLayout.h>
#include <WheelGuard.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTreeWidget>

namespace {

// A field the page's layout narrows no further than its value shows whole:
// the value it holds (its first characters, for a long one) or the widest
// value it takes, whichever is longer.
class WholeValueEdit : public QLineEdit
{
public:
    // widest is the longest value the field is expected to take, measured even while the field is
    // empty. Left empty, as for text fields, only the value the field holds decides the width.
    explicit WholeValueEdit(const QString &widest = QString()) : m_widest(widest)
    {
        // The width hint depends on the text, so each edit asks the layout to query
        // minimumSizeHint again; without it a field keeps the width it had when the page was first
        // laid out.
        connect(this, &QLineEdit::textChanged, this, [this]() { updateGeometry(); });
    }

    // Returns the larger of QLineEdit's own hint and the width the sample needs, in pixels. The
    // height is always left as QLineEdit gives it.
    QSize minimumSizeHint() const override
    {
        const QSize least = QLineEdit::minimumSizeHint();
        // A field not in Normal echo mode contributes no sample, so the length of a password is
        // never measured. Only the first 32 characters count, so a long path cannot stretch the
        // page without bound.
        QString sample = echoMode() == QLineEdit::Normal ? text().left(MostShownCharacters) : QString();
        // Compares character counts, not pixel widths. For a port field, widest is "00000": held
        // text "8080" (4 characters) gives the sample "00000", while "123456" (6) is measured
        // itself.
        if (m_widest.size() > sample.size())
            sample = m_widest;
        // Happens with a masked field, or with an empty text field that has no widest value; the
        // plain QLineEdit hint then stands.
        if (sample.isEmpty())
            return least;
        // Polishing first applies the style's font, so the cached width is measured in the font
        // the field is actually drawn with.
        ensurePolished();
        // Measured once per sample and font: layouts ask many times while
        // the dialog opens.
        if (m_sampleWidth < 0 || sample != m_sample || font() != m_sampleFont) {
            m_sample = sample;
            m_sampleFont = font();
            m_sampleWidth = fontMetrics().horizontalAdvance(sample);
        }
        // The text, two pixels each side inside the frame and the cursor.
        const QMargins text = textMargins();
        const QMargins contents = contentsMargins();
        // For a sample 40 pixels wide with all margins zero, the contents width is 40 + 4 + 1 =
        // 45, before the style adds its frame.
        const int width = m_sampleWidth + 2 * 2 + 1 + text.left() + text.right()
                          + contents.left() + contents.right();
        // The style turns a contents size into the full size of the line edit, frame and padding
        // included, for the current style and option state.
        QStyleOptionFrame option;
        initStyleOption(&option);
        const QSize needed =
            style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, fontMetrics().height()), this);
        // Never less than QLineEdit's own minimum, so a short sample cannot make the field
        // narrower than Qt would.
        return QSize(qMax(least.width(), needed.width()), least.height());
    }

private:
    // Caps how much of the held text is measured; anything past it may scroll inside the field.
    static constexpr int MostShownCharacters = 32;
    QString m_widest;
    // The cache is mutable because minimumSizeHint is const. An m_sampleWidth of -1 means nothing
    // has been measured yet.
    mutable QString m_sample;
    mutable QFont m_sampleFont;
    mutable int m_sampleWidth = -1;
};

// Builds an empty page widget that owns a new layout of the requested type, with zero margins. The
// layout comes back through the reference parameter, so the caller's pointer must be a variable it
// can write to.
template <class Layout>
QWidget *newPage(const QString &objectName, Layout *&layout)
{
    auto *page = new QWidget;
    page->setObjectName(objectName);
    layout = new Layout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

// A piece of a wrapping row: fields that stay side by side.
QGridLayout *piece(QFlowLayout *row)
{
    auto *widget = new QWidget;
    auto *grid = new QGridLayout(widget);
    grid->setContentsMargins(0, 0, 0, 0);
    row->addWidget(widget);
    return grid;
}

} // namespace

// Only named groups are registered. Unnamed ones, which most pages use, stay out of m_controls,
// where an empty key would otherwise be overwritten by each new group.
QGroupBox *DispatcherPreferencesDialog::newGroup(const QString &objectName, const QString &title)
{
    auto *box = new QGroupBox(title);
    box->setObjectName(objectName);
    if (!objectName.isEmpty())
        m_controls.insert(objectName, box);
    return box;
}

// For FoldingGridLayout the span is passed as one argument. The QGridLayout overload below passes
// a row span of 1 and the column span explicitly.
QGridLayout *DispatcherPreferencesDialog::group(FoldingGridLayout *page, int row, int column,
                                                const QString &objectName, const QString &title,
                                                int columnSpan)
{
    QGroupBox *box = newGroup(objectName, title);
    page->addWidget(box, row, column, columnSpan);
    // The grid is created with the box as parent and becomes the box's layout, so the caller fills
    // the group through this pointer.
    return new QGridLayout(box);
}

// Used where a page or cell uses a plain QGridLayout: the mappings page and the nested column on
// the logging page.
QGridLayout *DispatcherPreferencesDialog::group(QGridLayout *page, int row, int column,
                                                const QString &objectName, const QString &title,
                                                int columnSpan)
{
    QGroupBox *box = newGroup(objectName, title);
    page->addWidget(box, row, column, 1, columnSpan);
    return new QGridLayout(box);
}

// Every check box is registered under its name. A second control with the same name would replace
// the first in m_controls.
QCheckBox *DispatcherPreferencesDialog::check(QGridLayout *grid, int row, int column, const QString &name,
                                              const QString &text, int columnSpan)
{
    auto *box = new WrappingCheckBox(text);
    box->setObjectName(name);
    m_controls.insert(name, box);
    grid->addWidget(box, row, column, 1, columnSpan);
    return box;
}

// Picks the shared validator that matches the kind. If a validator member is still null when the
// page is built, setValidator receives null and the field is left unchecked; the validators must
// therefore exist before the pages are built.
QLineEdit *DispatcherPreferencesDialog::number(QGridLayout *grid, int row, int column, const QString &name,
                                               NumberKind kind, const QString &caption)
{
    // Every kind takes up to eight digits but ports, five.
    auto *edit = new WholeValueEdit(QString(kind == NumberKind::Port ? 5 : 8, QLatin1Char('0')));
    edit->setObjectName(name);
    switch (kind) {
    case NumberKind::Port:
        edit->setValidator(m_ports);
        break;
    case NumberKind::Count:
        edit->setValidator(m_counts);
        break;
    case NumberKind::Code:
        edit->setValidator(m_codes);
        break;
    // Free numbers get no validator, so any text can be typed into them.
    case NumberKind::Free:
        break;
    }
    m_controls.insert(name, edit);
    // Each number field is also recorded, in build order, with its kind and caption, alongside its
    // entry in m_controls.
    m_numbers.append({edit, kind, caption});
    grid->addWidget(edit, row, column);
    return edit;
}

QLineEdit *DispatcherPreferencesDialog::text(QGridLayout *grid, int row, int column, const QString &name,
                                             bool masked, int columnSpan)
{
    // Text fields have no widest value, so only the text they hold widens them.
    auto *edit = new WholeValueEdit;
    edit->setObjectName(name);
    // Password echo mode also makes WholeValueEdit skip the held text when sizing.
    if (masked)
        edit->setEchoMode(QLineEdit::Password);
    m_controls.insert(name, edit);
    grid->addWidget(edit, row, column, 1, columnSpan);
    return edit;
}

QComboBox *DispatcherPreferencesDialog::combo(QGridLayout *grid, int row, int column, const QString &name,
                                              const QStringList &items)
{
    auto *box = new QComboBox;
    // Wrapped before it is placed in the grid, like every combo box built here.
    WheelGuard::guard(box);
    box->setObjectName(name);
    // Items keep the order given, so the index of each item is its position in the list.
    box->addItems(items);
    m_controls.insert(name, box);
    grid->addWidget(box, row, column);
    return box;
}

QLabel *DispatcherPreferencesDialog::label(QGridLayout *grid, int row, int column, const QString &text,
                                           const QString &name, int columnSpan)
{
    // A caption goes on over more lines rather than widen its page past a
    // small screen.
    auto *label = new WrappingLabel(text);
    // Unnamed captions are not registered. Only labels some code must find, such as unit labels
    // and captions placed next to optional fields, get a name.
    if (!name.isEmpty()) {
        label->setObjectName(name);
        m_controls.insert(name, label);
    }
    grid->addWidget(label, row, column, 1, columnSpan);
    return label;
}

QPushButton *DispatcherPreferencesDialog::button(QGridLayout *grid, int row, int column, const QString &name,
                                                 const QString &text)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    // With autoDefault off, pressing Enter in a field goes to the dialog's default button rather
    // than to a Pick or Add button.
    button->setAutoDefault(false);
    m_controls.insert(name, button);
    grid->addWidget(button, row, column);
    return button;
}

// The nine pages in the order of the page list.
const QVector<DispatcherPreferencesDialog::PageBuilder> &DispatcherPreferencesDialog::pageBuilders()
{
    // Built once for the life of the program. A page's position here is its index in m_pages and
    // must match the order of the page list.
    static const QVector<PageBuilder> builders = {
        &DispatcherPreferencesDialog::buildGeneralPage,   &DispatcherPreferencesDialog::buildNetworkPage,
        &DispatcherPreferencesDialog::buildQueuePage,     &DispatcherPreferencesDialog::buildLoggingPage,
        &DispatcherPreferencesDialog::buildActionsPage,   &DispatcherPreferencesDialog::buildExitCodesPage,
        &DispatcherPreferencesDialog::buildProcessesPage, &DispatcherPreferencesDialog::buildMailPage,
        &DispatcherPreferencesDialog::buildMappingsPage};
    return builders;
}

void DispatcherPreferencesDialog::buildPages()
{
    // Calls each builder through its member pointer on this dialog and appends the page, so the
    // stack index follows pageBuilders.
    for (PageBuilder build : pageBuilders())
        m_pages->addWidget((this->*build)());
}

QWidget *DispatcherPreferencesDialog::buildGeneralPage()
{
    FoldingGridLayout *page = nullptr;
    // The page's object name is what finds it; the field names are registered separately.
    QWidget *widget = newPage(QStringLiteral("Behaviours"), page);

    // Columns 0 and 1 of the group hold caption and field. Check boxes that have no field span
    // both columns.
    QGridLayout *g = group(page, 0, 0, QString(), tr("General behaviours"));
    check(g, 0, 0, QStringLiteral("generalStartDispatcher"), tr("Start Dispatcher selection engine on startup"), 2);
    label(g, 1, 0, tr("Maximum concurrent tasks threads:"));
    number(g, 1, 1, QStringLiteral("generalMaximumThreads"), NumberKind::Count,
           tr("Maximum concurrent tasks threads"));
    check(g, 2, 0, QStringLiteral("behaviourRemoveOrphanedInstances"), tr("Remove orphaned instances"), 2);
    label(g, 3, 0, tr("Distinguish instances by"));
    combo(g, 3, 1, QStringLiteral("instancesDistinguish"), {tr("IP Address"), tr("Hostname"), tr("Mac address")});
    check(g, 4, 0, QStringLiteral("makeTemplatesSnapshot"), tr("On templates editing, backup snapshots"), 2);

    g = group(page, 1, 0, QString(), tr("Common faults"));
    check(g, 0, 0, QStringLiteral("generalRequeueChunks"), tr("Requeue chunks on disconnection"), 2);
    // The check box itself serves as the caption of the number beside it, so a single row holds
    // both the switch and the value.
    check(g, 1, 0, QStringLiteral("generalChunksTimeout"), tr("Global chunks timeout in minutes:"));
    number(g, 1, 1, QStringLiteral("generalChunksTimeoutValue"), NumberKind::Count,
           tr("Global chunks timeout in minutes"));
    check(g, 2, 0, QStringLiteral("generalChunkTimeoutAbort"), tr("On chunk failure, abort client activity"), 2);
    label(g, 3, 0, tr("Maximum chunks requeues:"));
    number(g, 3, 1, QStringLiteral("generalChunksMaximumRequeues"), NumberKind::Count,
           tr("Maximum chunks requeues"));

    g = group(page, 0, 1, QString(), tr("Login data"));
    const QStringList paragraphs = {
        tr("Dispatcher can be configured to impersonate a different user to access external files on "
           "frame check and single frames assembling."),
        tr("Even you can configure such kind of behaviour by assigning an user to the service (Windows) "
           "or starting the daemon as a different user, such feature is useful for higher security "
           "level settings."),
        tr("Leave the fields blank if you're not sure about what you're setting")};
    // The three paragraphs fill rows 0 to 2, which is why the username row starts at 3.
    for (int row = 0; row < paragraphs.size(); ++row) {
        auto *paragraph = new QLabel(paragraphs.at(row));
        paragraph->setWordWrap(true);
        g->addWidget(paragraph, row, 0, 1, 2);
    }
    label(g, 3, 0, tr("Username:"));
    text(g, 3, 1, QStringLiteral("impersonateUsername"));
    label(g, 4, 0, tr("Password:"));
    // A password is never shown in the clear.
    text(g, 4, 1, QStringLiteral("impersonatePassword"), true);
    check(g, 5, 0, QStringLiteral("impersonateUseShell"),
          tr("Launch any process inside a shell (valid only for Mac and Linux)"), 2);

    g = group(page, 1, 1, QString(), tr("Substitution Paths"));
    check(g, 0, 0, QStringLiteral("pathsCaseSensitive"), tr("Substitution Paths are case sensitive"));
    return widget;
}

QWidget *DispatcherPreferencesDialog::buildNetworkPage()
{
    FoldingGridLayout *page = nullptr;
    QWidget *widget = newPage(QStringLiteral("Network"), page);

    QGridLayout *g = group(page, 0, 0, QString(), tr("TCP settings"));
    label(g, 0, 0, tr("Clients network port:"));
    number(g, 0, 1, QStringLiteral("networkClientsPort"), NumberKind::Port, tr("Clients network port"));
    label(g, 1, 0, tr("Notificators network port:"));
    number(g, 1, 1, QStringLiteral("networkNotificatorPort"), NumberKind::Port, tr("Notificators network port"));
    label(g, 2, 0, tr("Management network port:"));
    number(g, 2, 1, QStringLiteral("networkManagementPort"), NumberKind::Port, tr("Management network port"));
    check(g, 3, 0, QStringLiteral("networkEnableHB"), tr("Heartbeat resolution:"));
    number(g, 3, 1, QStringLiteral("networkHBResolution"), NumberKind::Count, tr("Heartbeat resolution"));

    g = group(page, 0, 1, QString(), tr("Network sanity checks"));
    // buffers and bufferTexts are parallel lists and must be the same length. The on-screen
    // caption gets a colon; the caption stored with the number does not.
    const QStringList buffers = {QStringLiteral("networkClientsRXBuffer"), QStringLiteral("networkManagementRXBuffer"),
                                 QStringLiteral("networkClientsTXBuffer"), QStringLiteral("networkManagementTXBuffer"),
                                 QStringLiteral("networkNotificatorsTXBuffer")};
    const QStringList bufferTexts = {tr("Clients RX buffer"), tr("Management RX buffer"), tr("Clients TX buffer"),
                                     tr("Management TX buffer"), tr("Notificators TX buffer")};
    for (int i = 0; i < buffers.size(); ++i) {
        label(g, i, 0, bufferTexts.at(i) + QLatin1Char(':'));
        number(g, i, 1, buffers.at(i), NumberKind::Count, bufferTexts.at(i));
    }

    g = group(page, 1, 0, QString(), tr("Wake-up-on-lan behaviours"));
    label(g, 0, 0, tr("Maximum attempts (0 disables wake up):"));
    number(g, 0, 1, QStringLiteral("wolMaxAttempts"), NumberKind::Count, tr("Maximum attempts"));
    label(g, 1, 0, tr("Warmup in seconds:"));
    number(g, 1, 1, QStringLiteral("wolWarmup"), NumberKind::Count, tr("Warmup in seconds"));
    label(g, 2, 0, tr("Delay between each attempt:"));
    number(g, 2, 1, QStringLiteral("wolDelay"), NumberKind::Count, tr("Delay between each attempt"));

    g = group(page, 1, 1, QString(), tr("Network usage"));
    check(g, 0, 0, QStringLiteral("networkBroadcastStatistics"), tr("Broadcast network statistics each"));
    number(g, 0, 1, QStringLiteral("networkBroadcastStatisticsResolution"), NumberKind::Count,
           tr("Broadcast network statistics each"));
    // The unit labels are named so they can be looked up by name like the controls.
    label(g, 0, 2, tr("seconds"), QStringLiteral("networkBroadcastStatisticsLabel2"));
    label(g, 1, 0, tr("Update internal statistics each"));
    number(g, 1, 1, QStringLiteral("networkStatisticsResolution"), NumberKind::Count,
           tr("Update internal statistics each"));
    label(g, 1, 2, tr("seconds"), QStringLiteral("networkBroadcastStatisticsLabel"));
    return widget;
}

QWidget *DispatcherPreferencesDialog::buildQueuePage()
{
    FoldingGridLayout *page = nullptr;
    QWidget *widget = newPage(QStringLiteral("Queue"), page);

    QGridLayout *g = group(page, 0, 0, QString(), tr("Data storage"));
    label(g, 0, 0, tr("Database driver:"));
    combo(g, 0, 1, QStringLiteral("queueDBDriver"), {tr("Sqlite"), tr("Mysql"), tr("Sql Server")});
    label(g, 1, 0, tr("Database address:"));
    text(g, 1, 1, QStringLiteral("queueDBAddress"));
    label(g, 2, 0, tr("Login username:"));
    text(g, 2, 1, QStringLiteral("queueDBLogin"));
    label(g, 3, 0, tr("Login password:"));
    // A password is never shown in the clear.
    text(g, 3, 1, QStringLiteral("queueDBPassword"), true);
    label(g, 4, 0, tr("Database name:"));
    text(g, 4, 1, QStringLiteral("queueDBName"));
    label(g, 5, 0, tr("History database name:"));
    text(g, 5, 1, QStringLiteral("queueDBHistoryName"));

    g = group(page, 0, 1, QString(), tr("Notifications"));
    check(g, 0, 0, QStringLiteral("notifyEngineStatus"), tr("Engine status"));
    check(g, 1, 0, QStringLiteral("notifyConfigs"), tr("Config changes"));
    check(g, 2, 0, QStringLiteral("notifyExclusions"), tr("Exclusions lists events"));
    check(g, 3, 0, QStringLiteral("notifyJobStarts"), tr("Job starts"));
    check(g, 4, 0, QStringLiteral("notifyJobCompletations"), tr("Job completations"));
    check(g, 5, 0, QStringLiteral("notifySoftRestarts"), tr("Soft restarts"));

    // This group spans both page columns. Inside it, the check boxes span four grid columns, and
    // column 3 stretches so the combo boxes in column 2 do not spread out.
    g = group(page, 1, 0, QString(), tr("Jobs behaviours"), 2);
    check(g, 0, 0, QStringLiteral("parallelRendering"), tr("Enable parallel rendering at the same job priority"), 4);
    label(g, 1, 0, tr("Folders priority calculation mode:"));
    combo(g, 1, 1, QStringLiteral("foldersPriorityCalculationMode"), {tr("Default"), tr("Flatten"), tr("Cumulative")});
    check(g, 2, 0, QStringLiteral("queueBuildStatusArray"), tr("Build jobs status array"), 4);
    check(g, 3, 0, QStringLiteral("subchunkProgress"), tr("Calculates jobs progresses using sub chunks progresses"), 4);
    check(g, 4, 0, QStringLiteral("queueSubmitPaused"), tr("Submit jobs in paused status"), 4);
    check(g, 5, 0, QStringLiteral("flagCompletedJobsAsArchived"), tr("Flag completed jobs as archived"), 4);
    check(g, 6, 0, QStringLiteral("flagJobsAsArchived"), tr("Flag jobs as archived after"));
    // Free: this count takes any text, unlike the counts that carry the shared count validator.
    number(g, 6, 1, QStringLiteral("flagJobsAsArchivedNum"), NumberKind::Free, tr("Flag jobs as archived after"));
    // Its items are in ascending order of unit, and the index is the unit's position in the list.
    combo(g, 6, 2, QStringLiteral("flagJobsAsArchivedCounterType"), {tr("Minutes"), tr("Hours"), tr("Days")});
    check(g, 7, 0, QStringLiteral("prefilterParentPool"), tr("Prefilter parent pool"), 4);
    check(g, 8, 0, QStringLiteral("increaseChunkOnManual"), tr("Increase chunks requeue counter on events"), 4);
    check(g, 9, 0, QStringLiteral("resetChunksCountersOnReinit"), tr("Reset chunks counters on reinit"), 4);
    g->setColumnStretch(3, 1);
    return widget;
}

QWidget *DispatcherPreferencesDialog::buildLoggingPage()
{
    FoldingGridLayout *page = nullptr;
    QWidget *widget = newPage(QStringLiteral("Logging"), page);

    QGridLayout *g = group(page, 0, 0, QString(), tr("Activity logs"));
    label(g, 0, 0, tr("Severity level"));
    combo(g, 0, 1, QStringLiteral("logSeverityLevel"), {tr("Severe"), tr("Info"), tr("Extended"), tr("Debug")});
    label(g, 1, 0, tr("Destination folder:"));
    text(g, 1, 1, QStringLiteral("activityLogsFolder"));
    button(g, 1, 2, QStringLiteral("pickActivityLogsFolder"), tr("Pick"));
    check(g, 2, 0, QStringLiteral("clearActivityLogsOlderThan"), tr("Clear logs older than"));
    number(g, 2, 1, QStringLiteral("activityLogsDays"), NumberKind::Count, tr("Clear activity logs older than"));
    label(g, 2, 2, tr("days"), QStringLiteral("activityLogsDaysLabel"));
    check(g, 3, 0, QStringLiteral("clearActivityLogsExceeds"), tr("Clear older logs when the size exceeds"));
    number(g, 3, 1, QStringLiteral("activityLogsExceedsMb"), NumberKind::Count,
           tr("Clear older activity logs when the size exceeds"));
    label(g, 3, 2, tr("megabytes"), QStringLiteral("activityLogsExceedsMbLabel"));

    g = group(page, 1, 0, QString(), tr("Actions logs"));
    label(g, 0, 0, tr("Destination folder:"));
    text(g, 0, 1, QStringLiteral("actionsLogsFolder"));
    button(g, 0, 2, QStringLiteral("pickActionsLogsFolder"), tr("Pick"));
    check(g, 1, 0, QStringLiteral("clearActionsLogsOlderThan"), tr("Clear logs older than"));
    number(g, 1, 1, QStringLiteral("actionsLogsDays"), NumberKind::Count, tr("Clear actions logs older than"));
    label(g, 1, 2, tr("days"), QStringLiteral("actionsLogsDaysLabel"));
    check(g, 2, 0, QStringLiteral("clearActionsLogsExceeds"), tr("Clear older logs when the size exceeds"));
    number(g, 2, 1, QStringLiteral("actionsLogsExceedsMb"), NumberKind::Count,
           tr("Clear older actions logs when the size exceeds"));
    label(g, 2, 2, tr("megabytes"), QStringLiteral("actionsLogsExceedsMbLabel"));

    g = group(page, 0, 1, QString(), tr("Events log"));
    check(g, 0, 0, QStringLiteral("logEnableSystem"), tr("Enable system events"), 3);
    check(g, 1, 0, QStringLiteral("logEnableUsers"), tr("Enable users events"), 3);
    check(g, 2, 0, QStringLiteral("logEnableHosts"), tr("Enable hosts events"), 3);
    check(g, 3, 0, QStringLiteral("logEnableHostFailures"), tr("Enable hosts failure events"), 3);
    check(g, 4, 0, QStringLiteral("logAutoClear"), tr("Clear the log when it contains more than"));
    number(g, 4, 1, QStringLiteral("logAutoClearLimit"), NumberKind::Count,
           tr("Clear the log when it contains more than"));
    label(g, 4, 2, tr("items"), QStringLiteral("logAutoClearLimitLabel"));

    // A nested grid stacks two groups in the single page cell at row 1, column 1.
    QGridLayout *right = new QGridLayout;
    page->addLayout(right, 1, 1);
    g = group(right, 0, 0, QString(), tr("Clients logs"));
    check(g, 0, 0, QStringLiteral("logEnableCommandLine"), tr("Log processes command line"));
    check(g, 1, 0, QStringLiteral("logEnableReturnCodes"), tr("Log processes return codes"));
    g = group(right, 1, 0, QString(), tr("Python output"));
    label(g, 0, 0, tr("Redirect templates python output to:"));
    combo(g, 1, 0, QStringLiteral("pythonOutput"), {tr("None"), tr("Standard out/err"), tr("Logs")});
    return widget;
}

void DispatcherPreferencesDialog::addActionRow(QGridLayout *grid, int row, const QString &stage,
                                               const QString &caption)
{
    // For stage "PreJob" this builds enablePreJobAction, preJobAction, preJobActionPick,
    // checkPreJobRetCode, preJobRetCode, overridePreJobTimeout and preJobTimeout. The stage must
    // not be empty, because its first letter is lowered.
    check(grid, row, 0, QStringLiteral("enable%1Action").arg(stage), caption);
    text(grid, row, 1, QStringLiteral("%1Action").arg(stage.at(0).toLower() + stage.mid(1)));
    button(grid, row, 2, QStringLiteral("%1ActionPick").arg(stage.at(0).toLower() + stage.mid(1)),
           tr("..."));
    // The return code and the time-out wrap under each other on a narrow
    // page.
    auto *options = new QFlowLayout(0, -1, -1);
    QGridLayout *returnCode = piece(options);
    check(returnCode, 0, 0, QStringLiteral("check%1RetCode").arg(stage), tr("Check return code:"));
    // chopped(1) drops the caption's last character, the colon, so "Global pre-job action:" gives
    // the caption "Global pre-job action return code".
    number(returnCode, 0, 1, QStringLiteral("%1RetCode").arg(stage.at(0).toLower() + stage.mid(1)),
           NumberKind::Code, tr("%1 return code").arg(caption.chopped(1)));
    QGridLayout *timeout = piece(options);
    check(timeout, 0, 0, QStringLiteral("override%1Timeout").arg(stage), tr("Override action timeout:"));
    number(timeout, 0, 1, QStringLiteral("%1Timeout").arg(stage.at(0).toLower() + stage.mid(1)),
           NumberKind::Free, tr("%1 timeout").arg(caption.chopped(1)));
    // Each action uses two grid rows, the action itself and its options below, which is why the
    // page passes rows 0, 2, 4 and 6.
    grid->addLayout(options, row + 1, 0, 1, 3);
}

QWidget *DispatcherPreferencesDialog::buildActionsPage()
{
    FoldingGridLayout *page = nullptr;
    QWidget *widget = newPage(QStringLiteral("Actions"), page);

    QGridLayout *g = group(page, 0, 0, QString(), tr("Job Actions Failures"));
    check(g, 0, 0, QStringLiteral("jobsActFailurePauseJob"), tr("Pause job"));
    check(g, 1, 0, QStringLiteral("jobsActFailureLockJob"), tr("Lock job"));
    g->setRowStretch(2, 1);
    g = group(page, 0, 1, QString(), tr("Chunks Actions Failures"));
    check(g, 0, 0, QStringLiteral("chunksActFailureAddJobToExclusion"), tr("Add job to exclusions list"));
    check(g, 1, 0, QStringLiteral("chunksActFailureAddTemplateToExclusion"), tr("Add template to exclusions list"));
    check(g, 2, 0, QStringLiteral("chunksActFailureRequeueChunk"), tr("Requeue chunk"));
    check(g, 3, 0, QStringLiteral("chunksActFailureAbortProcessing"), tr("Abort processing"));

    auto *timeoutRow = new QGridLayout;
    // Spans both page columns between the two failure groups and the default actions.
    page->addLayout(timeoutRow, 1, 0, 2);
    label(timeoutRow, 0, 0, tr("Actions timeout in seconds:"));
    number(timeoutRow, 0, 1, QStringLiteral("actionsTimeout"), NumberKind::Count, tr("Actions timeout in seconds"));
    timeoutRow->setColumnStretch(2, 1);

    g = group(page, 2, 0, QString(), tr("Default actions"), 2);
    addActionRow(g, 0, QStringLiteral("PreJob"), tr("Global pre-job action:"));
    addActionRow(g, 2, QStringLiteral("PostJob"), tr("Global post-job action:"));
    addActionRow(g, 4, QStringLiteral("PreChunk"), tr("Global pre-chunk action:"));
    addActionRow(g, 6, QStringLiteral("PostChunk"), tr("Global post-chunk action:"));
    return widget;
}

void DispatcherPreferencesDialog::faultsGroup(FoldingGridLayout *page, int row, int column, const QString &title,
                                              const QStringList &names, const QStringList &texts)
{
    QGridLayout *g = group(page, row, column, QString(), title);
    for (int i = 0; i < names.size(); ++i)
        check(g, i, 0, names.at(i), texts.at(i));
}

QWidget *DispatcherPreferencesDialog::buildExitCodesPage()
{
    FoldingGridLayout *page = nullptr;
    QWidget *widget = newPage(QStringLiteral("Logs_and_exit_codes"), page);
    const QStringList texts = {tr("Enable check"), tr("Pause job"), tr("Pause client"),
                               tr("Add job template to client's exclusions list"),
                               tr("Add job to client's exclusions list"), tr("Requeue chunk")};
    const QStringList suffixes = {QStringLiteral("EnableCheck"), QStringLiteral("PauseJob"),
                                  QStringLiteral("PauseClient"), QStringLiteral("AddTemplate"),
                                  QStringLiteral("AddJob"), QStringLiteral("RequeueChunk")};
    // Builds one name per suffix for the given prefix, but replaces the last suffix with
    // lastSuffix. The warnings on logs therefore end in "logsWarningsRequeue", while the other
    // three groups end in "...RequeueChunk".
    const auto names = [&](const QString &prefix, const QString &lastSuffix) {
        QStringList list;
        for (int i = 0; i < suffixes.size(); ++i)
            list << prefix + (i + 1 == suffixes.size() ? lastSuffix : suffixes.at(i));
        return list;
    };
    // All four groups share the same six captions; only their names differ.
    faultsGroup(page, 0, 0, tr("Logs warnings"), names(QStringLiteral("logsWarnings"), QStringLiteral("Requeue")),
                texts);
    faultsGroup(page, 0, 1, tr("Logs errors"), names(QStringLiteral("logsErrors"), suffixes.last()), texts);
    faultsGroup(page, 1, 0, tr("Exit codes warnings"), names(QStringLiteral("exitWarnings"), suffixes.last()),
                texts);
    faultsGroup(page, 1, 1, tr("Exit codes errors"), names(QStringLiteral("exitErrors"), suffixes.last()), texts);
    return widget;
}

QWidget *DispatcherPreferencesDialog::buildProcessesPage()
{
    FoldingGridLayout *page = nullptr;
    QWidget *widget = newPage(QStringLiteral("Processes_and_chunks"), page);
    // The five checks of each group line up with five captions. The last entry differs between the
    // two groups in both its name and its caption.
    const QString addTemplate = tr("Add job template to client's exclusions list");
    const QString addJob = tr("Add job to client's exclusions list");
    faultsGroup(page, 0, 0, tr("Processes execution faults"),
                {QStringLiteral("procsFaultsPauseJob"), QStringLiteral("procsFaultsPauseClient"),
                 QStringLiteral("procsFaultsAddTemplate"), QStringLiteral("procsFaultsAddJob"),
                 QStringLiteral("procsFaultsRequeueChunk")},
                {tr("Pause job"), tr("Pause client"), addTemplate, addJob, tr("Requeue chunk")});
    faultsGroup(page, 0, 1, tr("Chunks timeout faults"),
                {QStringLiteral("chunksFaultsPauseJob"), QStringLiteral("chunksFaultsPauseClient"),
                 QStringLiteral("chunksFaultsAddTemplate"), QStringLiteral("chunksFaultsAddJob"),
                 QStringLiteral("chunksFaultsKillClients")},
                {tr("Pause job"), tr("Pause client"), addTemplate, addJob, tr("Kill clients rendering the job")});
    return widget;
}

QWidget *DispatcherPreferencesDialog::buildMailPage()
{
    FoldingGridLayout *page = nullptr;
    QWidget *widget = newPage(QStringLiteral("Mail_and_web"), page);

    QGridLayout *g = group(page, 0, 0, QString(), tr("Mail notifications settings"));
    label(g, 0, 0, tr("SMTP server:"));
    text(g, 0, 1, QStringLiteral("mailSMTPServer"), false, 2);
    label(g, 1, 0, tr("Port:"));
    number(g, 1, 1, QStringLiteral("mailSMTPPort"), NumberKind::Port, tr("SMTP port"));
    label(g, 2, 0, tr("Account:"));
    text(g, 2, 1, QStringLiteral("mailSMTPAccount"), false, 2);
    check(g, 3, 0, QStringLiteral("mailSMTPAuth"), tr("Requires authentication"), 3);
    label(g, 4, 0, tr("Authentication login:"), QStringLiteral("mailLoginLabel"));
    text(g, 4, 1, QStringLiteral("mailLogin"), false, 2);
    label(g, 5, 0, tr("Authentication password:"), QStringLiteral("mailPasswordLabel"));
    text(g, 5, 1, QStringLiteral("mailPassword"), true, 2);
    label(g, 6, 0, tr("Send to (default):"));
    text(g, 6, 1, QStringLiteral("mailDefaultRecipient"), false, 2);

    // An unnamed nested group in row 7 of the mail group, spanning its three columns.
    auto *behaviours = new QGroupBox(tr("Mailing behaviours"));
    g->addWidget(behaviours, 7, 0, 1, 3);
    auto *b = new QGridLayout(behaviours);
    const QStringList mailing = {tr("Disabled"), tr("Completed"), tr("With warnings"), tr("With errors")};
    label(b, 0, 0, tr("Jobs completation:"));
    QComboBox *jobList = combo(b, 0, 1, QStringLiteral("mailJobList"), mailing);
    label(b, 1, 0, tr("Chunks completation:"));
    QComboBox *chunkList = combo(b, 1, 1, QStringLiteral("mailChunkList"), mailing);
    for (QComboBox *box : {jobList, chunkList}) {
        // Both mailing combo boxes are sized for 15 characters, whatever their items, so they stay
        // the same width.
        box->setMinimumContentsLength(15);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    check(b, 2, 0, QStringLiteral("logSendMail"), tr("Send the log on e-mail at"));
    number(b, 2, 1, QStringLiteral("logSendMailLimit"), NumberKind::Count, tr("Send the log on e-mail at"));
    label(b, 2, 2, tr("items"), QStringLiteral("logSendMailLimitLabel"));
    button(b, 3, 0, QStringLiteral("editMailTemplates"), tr("Edit templates"));

    g = group(page, 0, 1, QString(), tr("Internal web server"));
    check(g, 0, 0, QStringLiteral("webEnable"), tr("Enable web server"), 2);
    // webFields and webTexts are parallel lists. The first two entries are ports (i < 2) and the
    // rest are counts; each caption gets a label named after the field plus "Label".
    const QStringList webFields = {QStringLiteral("webHTTPPort"),         QStringLiteral("webHTTPSPort"),
                                   QStringLiteral("webDefaultThreads"),   QStringLiteral("webMaximumThreads"),
                                   QStringLiteral("webMaximumConnections"), QStringLiteral("webConnectionTimeout"),
                                   QStringLiteral("webBandwidth")};
    const QStringList webTexts = {tr("HTTP port:"),
                                  tr("HTTPS port:"),
                                  tr("Default serving threads:"),
                                  tr("Maximum serving threads:"),
                                  tr("Maximum pending connections:"),
                                  tr("Connection timeout:"),
                                  tr("Maximum bandwidth in bytes:")};
    for (int i = 0; i < webFields.size(); ++i) {
        label(g, i + 1, 0, webTexts.at(i), webFields.at(i) + QStringLiteral("Label"));
        // Rows start at 1 because row 0 holds the enable check box. The caption stored with the
        // number has the colon chopped off.
        number(g, i + 1, 1, webFields.at(i), i < 2 ? NumberKind::Port : NumberKind::Count,
               webTexts.at(i).chopped(1));
    }
    check(g, 8, 0, QStringLiteral("webEnableCompression"), tr("Enable compression"), 2);
    // Row 9 takes any spare height, so the fields stay packed at the top of the group.
    g->setRowStretch(9, 1);
    return widget;
}

QWidget *DispatcherPreferencesDialog::buildMappingsPage()
{
    // This page uses a plain QGridLayout, so the group, button and combo calls here go through the
    // QGridLayout overloads.
    QGridLayout *page = nullptr;
    QWidget *widget = newPage(QStringLiteral("Drive_mappings"), page);

    // The group is named, unlike the groups on the other pages, so it is registered in m_controls
    // and can be found by name.
    QGridLayout *g = group(page, 0, 0, QStringLiteral("windowsNetworkDrives"), tr("Windows network drives"));
    check(g, 0, 0, QStringLiteral("enableWinAutomap"), tr("Enable automatic mapping"), 4);
    // The tree is kept in m_mapsTree as well as in m_controls, so the mapping slots can reach it
    // directly.
    m_mapsTree = new QTreeWidget;
    m_mapsTree->setObjectName(QStringLiteral("mappedDrivesList"));
    m_mapsTree->setColumnCount(4);
    m_mapsTree->setHeaderLabels({tr("Drive"), tr("Network path"), tr("Connection policy"), tr("Disconnection policy")});
    m_mapsTree->setRootIsDecorated(false);
    m_mapsTree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_controls.insert(m_mapsTree->objectName(), m_mapsTree);
    g->addWidget(m_mapsTree, 1, 0, 1, 4);
    button(g, 2, 0, QStringLiteral("mappedAddMap"), tr("Add new"));
    button(g, 2, 1, QStringLiteral("mappedEditMap"), tr("Edit selected"));
    // Delete starts disabled, before any row exists or is selected.
    button(g, 2, 2, QStringLiteral("mappedDeleteMap"), tr("Delete selected"))->setEnabled(false);
    g->setColumnStretch(3, 1);
    // The disconnection policy sits in a flow row under the tree, so its caption and combo box
    // wrap together on a narrow page.
    auto *policy = new QFlowLayout(0, -1, -1);
    QGridLayout *policyRow = piece(policy);
    label(policyRow, 0, 0, tr("Automapped drives disconnection policy:"));
    combo(policyRow, 0, 1, QStringLiteral("winAutomapDisconnectionPolicy"),
          {tr("On service shutdown"), tr("On job termination"), tr("Never")});
    g->addLayout(policy, 3, 0, 1, 4);
    return widget;
}
