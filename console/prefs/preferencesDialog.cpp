/*
 * Builds the console preferences dialog: six pages in a stack that scrolls on its own, with an
 * icon list beside it that picks the page. Each field helper creates a widget and appends a
 * Binding to m_bindings, a load lambda that copies the record's member into the widget and a store
 * lambda that copies it back. The constructor builds every page first and then runs each load.
 * accept() runs each store, then writes the colours and the skin choice. The alarms page keeps its
 * widgets in m_alarm by name, so loadAlarmsButtonStates and pickupSound can reach them later by
 * those names.
 */
#include "preferencesDialog.h"

#include "PreferencesRows.h"

#include <widgets/RovaneTexts.h>
#include <widgets/WrappingCaptions.h>

#include <PageListWidth.h>
#include <PageScrollArea.h>
#include <layouts/QFlowLayout.h>
#include <QSkinnedMessageBox.h>
#include <core/ConsolePreferences.h>
#include <skin.h>
#include <WheelGuard.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <iterator>

namespace {

// The page list: text, icon, page object name.
struct PageEntry
{
    // Untranslated text, marked with QT_TRANSLATE_NOOP; createPageList passes it through tr in the
    // preferencesDialog context at run time.
    const char *text;
    // A name handed to the context's pageIcon; when no icon comes back, fallbackIcon stands in for
    // it.
    const char *icon;
    // Matches the object name that the page builders give the page on the same row, such as
    // "Remote_Control" or "page".
    const char *object;
};
// Row order must match the order in which the constructor adds pages to m_stack, because
// changePage turns a list row straight into a stack index. fallbackIcon's table is indexed by the
// same rows.
const PageEntry pageEntries[] = {
    {QT_TRANSLATE_NOOP("preferencesDialog", "General"), "localprefs/general_48.png", "General"},
    {QT_TRANSLATE_NOOP("preferencesDialog", "Jobs"), "localprefs/job_48.png", "Jobs"},
    {QT_TRANSLATE_NOOP("preferencesDialog", "Remote Control"), "localprefs/rc_48.png",
     "Remote_Control"},
    {QT_TRANSLATE_NOOP("preferencesDialog", "Alarms"), "localprefs/alarms_48.png", "page"},
    {QT_TRANSLATE_NOOP("preferencesDialog", "Graphs Colors"), "localprefs/colors_48.png", "page_2"},
    {QT_TRANSLATE_NOOP("preferencesDialog", "Skins"), "localprefs/skins_48.png", "page_3"},
};

// A stand-in picture for a page whose icon the skin lacks.
QStyle::StandardPixmap fallbackIcon(int row)
{
    // One picture per page entry, in the same order. createPageList only passes rows below the
    // count of pageEntries, which holds six, like this table.
    static const QStyle::StandardPixmap icons[] = {
        QStyle::SP_ComputerIcon, QStyle::SP_FileDialogDetailedView, QStyle::SP_DriveNetIcon,
        QStyle::SP_MessageBoxWarning, QStyle::SP_FileDialogContentsView,
        QStyle::SP_DesktopIcon};
    // No range check: a row outside 0 to 5 reads past the table.
    return icons[row];
}

// The title is already translated by the caller; the box's layout is set by the page that uses it.
QGroupBox *groupBox(const QString &title, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    return box;
}

} // namespace

using PreferencesRows::together;
using PreferencesRows::wrappingRow;

// Order matters: the pages must exist before the bindings load, the combos must exist before
// loadEngines and loadPools fill them, and the check boxes must be loaded before
// loadAlarmsButtonStates reads them.
preferencesDialog::preferencesDialog(const PreferencesContext &context, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
    , m_context(context)
    , m_prefs(*context.preferences)
{
    // The pick slots call these members, not the dialogs directly, so the choosers can be swapped
    // out after construction.
    pickColor = [](const QColor &current, QWidget *owner) {
        return QColorDialog::getColor(current, owner);
    };
    // The file chooser opens at the root of the file system.
    pickFile = [](QWidget *owner, const QString &caption, const QString &filter) {
        return QFileDialog::getOpenFileName(owner, caption, QStringLiteral("/"), filter);
    };

    // Every widget lives in innerDialog; the dialog class wraps that form.
    QDialog *form = innerDialog;
    if (form->objectName().isEmpty())
        form->setObjectName(QStringLiteral("preferencesDialogClass"));
    // Application-modal, so the rest of the console takes no input while preferences are open.
    form->setWindowModality(Qt::ApplicationModal);
    setModal(true);
    form->setWindowTitle(tr("Console Preferences"));

    // A stored mode the combo cannot show is corrected in the record itself.
    if (m_prefs.codeIndentationMode < 0 || m_prefs.codeIndentationMode > 1)
        m_prefs.codeIndentationMode = 0;

    // Page list and scrolling pages side by side on one row, with the OK and Cancel row beneath
    // them.
    auto *outer = new QVBoxLayout(form);
    auto *row = new QHBoxLayout;
    m_pages = new QListWidget(form);
    m_stack = new QStackedWidget;
    m_stack->setFrameShape(QFrame::StyledPanel);
    m_stack->setFrameShadow(QFrame::Plain);
    // OK and Cancel stay in sight below the pages and the page list beside
    // them: only the pages scroll, where the screen is too small for them.
    auto *scroll = new PageScrollArea(m_stack, form);
    scroll->setObjectName(QStringLiteral("preferencesScroll"));
    row->addWidget(m_pages);
    // Stretch 1 gives all spare width to the pages; createPageList holds the list at a fixed
    // width.
    row->addWidget(scroll, 1);
    outer->addLayout(row, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(tr("OK"), form);
    ok->setObjectName(QStringLiteral("okButton"));
    // OK is the default button, so Enter in a field triggers accept.
    ok->setDefault(true);
    auto *cancel = new QPushButton(tr("Cancel"), form);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);
    // These go to the overridden accept and reject, which write the record or restore the style
    // sheet.
    connect(ok, &QPushButton::clicked, this, &preferencesDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &preferencesDialog::reject);

    // Same order as pageEntries: General, Jobs, Remote Control, Alarms, Graphs Colors, Skins.
    m_stack->addWidget(buildGeneralPage());
    m_stack->addWidget(buildJobsPage());
    m_stack->addWidget(buildRemoteControlPage());
    m_stack->addWidget(buildAlarmsPage());
    m_stack->addWidget(buildColorsPage());
    m_stack->addWidget(buildSkinsPage());
    // The wheel scrolls a page, whatever field passes under the pointer.
    WheelGuard::guardFields(m_stack);
    // After every page exists: any other push button (Pick, Default, "...") drops autoDefault, so
    // Enter never lands on one of them instead of OK.
    for (QPushButton *pick : form->findChildren<QPushButton *>())
        if (pick != ok)
            pick->setAutoDefault(false);

    // Each load copies its field out of m_prefs into its widget; the Jobs page's own binding does
    // nothing here.
    for (const Binding &binding : qAsConst(m_bindings))
        binding.load();
    // Only the user's click warns, not the program setting the box.
    connect(m_listenOnUdp, &QCheckBox::clicked, this, &preferencesDialog::warnAboutUpd);

    // The engine and pool combos are filled from the context models here, rather than through a
    // binding load.
    loadEngines(m_prefs.defaultEngine);
    loadPools(m_prefs.defaultPool);
    // Sorts the engine list by its display text after loading.
    m_engine->model()->sort(0);
    // Its setCurrentRow(0) shows the General page first.
    createPageList();

    fillSkinsCombo();
    updateSkinButtons();
    // Enables the alarm fields to match the check boxes just loaded.
    loadAlarmsButtonStates();
    // Enables the spaces count only when the loaded indentation mode is Spaces.
    updateCodeEditor();

    // A fixed size; the pages scroll inside it where the screen is smaller.
    resize(874, 637);
    setResizable(false);
    applySkin();
}

preferencesDialog::~preferencesDialog() = default;

// ---- Field helpers --------------------------------------------------------

QCheckBox *preferencesDialog::check(const QString &name, const QString &text,
                                    bool consolePreferences::*field)
{
    // Long texts go on over more lines on a small screen in a large font.
    auto *box = new WrappingCheckBox(text, innerDialog);
    // The load sets the box from the record member that `field` points at, and the store writes
    // isChecked back to it.
    box->setObjectName(name);
    m_bindings.append({[this, box, field] { box->setChecked(m_prefs.*field); },
                       [this, box, field] { m_prefs.*field = box->isChecked(); }});
    return box;
}

// The item's index is what gets stored, so the items' order sets what each stored number means.
QComboBox *preferencesDialog::indexCombo(const QString &name, const QStringList &items,
                                         int consolePreferences::*field)
{
    auto *combo = new QComboBox(innerDialog);
    // A stored index outside the items is not corrected here.
    combo->setObjectName(name);
    combo->addItems(items);
    m_bindings.append({[this, combo, field] { combo->setCurrentIndex(m_prefs.*field); },
                       [this, combo, field] { m_prefs.*field = combo->currentIndex(); }});
    return combo;
}

// Store clamps from below: with minimumStored 1, the text "0" stores 1 and the text "abc" (toInt
// gives 0) stores 1 as well.
QLineEdit *preferencesDialog::intEdit(const QString &name, int consolePreferences::*field,
                                      int minimumStored)
{
    auto *edit = new QLineEdit(innerDialog);
    edit->setObjectName(name);
    m_bindings.append({[this, edit, field] { edit->setText(QString::number(m_prefs.*field)); },
                       [this, edit, field, minimumStored] {
                           // Text that is no number stores 0.
                           m_prefs.*field = qMax(edit->text().toInt(nullptr, 10), minimumStored);
                       }});
    return edit;
}

// Shown with three decimals: a stored 2.5 loads as "2.500". Text that toFloat cannot read stores
// 0.
QLineEdit *preferencesDialog::floatEdit(const QString &name, float consolePreferences::*field)
{
    auto *edit = new QLineEdit(innerDialog);
    edit->setObjectName(name);
    m_bindings.append(
        {[this, edit, field] { edit->setText(QString::number(double(m_prefs.*field), 'f', 3)); },
         [this, edit, field] { m_prefs.*field = edit->text().toFloat(); }});
    return edit;
}

// Plain text, copied both ways unchanged.
QLineEdit *preferencesDialog::textEdit(const QString &name, QString consolePreferences::*field)
{
    auto *edit = new QLineEdit(innerDialog);
    edit->setObjectName(name);
    m_bindings.append({[this, edit, field] { edit->setText(m_prefs.*field); },
                       [this, edit, field] { m_prefs.*field = edit->text(); }});
    return edit;
}

// QSpinBox's default range is 0 to 99 and setValue clamps to it, so a stored 150 loads as 99 and
// stores back as 99.
QSpinBox *preferencesDialog::spin(const QString &name, int consolePreferences::*field)
{
    auto *box = new QSpinBox(innerDialog);
    box->setObjectName(name);
    m_bindings.append({[this, box, field] { box->setValue(m_prefs.*field); },
                       [this, box, field] { m_prefs.*field = box->value(); }});
    return box;
}

// The edit takes the spare width and the button sits at its right; `slot` is a member without
// arguments, called on click.
QWidget *preferencesDialog::pickRow(QLineEdit *edit, const QString &buttonName,
                                    const QString &buttonText, void (preferencesDialog::*slot)())
{
    auto *holder = new QWidget(innerDialog);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *button = new QPushButton(buttonText, holder);
    button->setObjectName(buttonName);
    button->setAutoDefault(false);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    connect(button, &QPushButton::clicked, this, slot);
    return holder;
}

// ---- Pages ----------------------------------------------------------------

QWidget *preferencesDialog::buildGeneralPage()
{
    // Common options, code editor, hosts management, display and external viewers, in that order
    // down the page.
    auto *page = new QWidget(m_stack);
    page->setObjectName(QStringLiteral("General"));
    auto *layout = new QVBoxLayout(page);

    auto *common = groupBox(tr("Common"), page);
    auto *commonLayout = new QVBoxLayout(common);
    commonLayout->addWidget(check(QStringLiteral("checkUpdates"),
                                  tr("Check for updates on startup"),
                                  &consolePreferences::checkUpdates));
    commonLayout->addWidget(check(QStringLiteral("checkServices"),
                                  tr("Automatically check services status on startup"),
                                  &consolePreferences::autocheckServices));
    layout->addWidget(common);

    auto *code = groupBox(tr("Code editor"), page);
    auto *codeLayout = new QVBoxLayout(code);
    // Connected before its items are added, so adding them already emits currentIndexChanged;
    // updateCodeEditor returns at once while m_spacesLabel is still null.
    m_codeIndentMode = new QComboBox(code);
    m_codeIndentMode->setObjectName(QStringLiteral("codeIndentMode"));
    connect(m_codeIndentMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &preferencesDialog::updateCodeEditor);
    m_codeIndentMode->addItems({tr("Tabs"), tr("Spaces")});
    // Its own binding rather than indexCombo: store maps any index other than 0 or 1, such as -1
    // with no selection, to 0, as the constructor does for the stored mode.
    m_bindings.append(
        {[this] { m_codeIndentMode->setCurrentIndex(m_prefs.codeIndentationMode); },
         [this] {
             const int mode = m_codeIndentMode->currentIndex();
             m_prefs.codeIndentationMode = mode < 0 || mode > 1 ? 0 : mode;
         }});
    // At least one space is stored, whatever the text.
    m_codeIndentationSpaces = intEdit(QStringLiteral("codeIndentationSpaces"),
                                      &consolePreferences::codeIndentationSpaces, 1);
    m_spacesLabel = new QLabel(tr("Number of spaces:"), code);
    // Pieces that wrap onto more lines on a narrow page; each caption stays beside its field.
    codeLayout->addLayout(wrappingRow(
        {together(code, {new QLabel(tr("Indentation mode:"), code), m_codeIndentMode}),
         together(code, {m_spacesLabel, m_codeIndentationSpaces}),
         check(QStringLiteral("codeAutoIndent"), tr("Enable autoindentation on new lines"),
               &consolePreferences::codeAutoIndent)}));
    layout->addWidget(code);

    auto *management = groupBox(tr("Hosts management"), page);
    auto *managementLayout = new QVBoxLayout(management);
    QLineEdit *port = intEdit(QStringLiteral("managementPort"), &consolePreferences::managementPort);
    // The validator limits what can be typed; store still reads the text through intEdit's toInt.
    port->setValidator(new QIntValidator(1000, 65535, this));
    managementLayout->addLayout(wrappingRow(
        {together(management, {new QLabel(tr("Management port:"), management), port}),
         check(QStringLiteral("keepManagement"), tr("Keep management connections always active"),
               &consolePreferences::keepManagementSocket)}));
    // Kept in a member so that warnAboutUpd can read and clear it.
    m_listenOnUdp = check(QStringLiteral("listenOnUdp"),
                          tr("Listen on broadcast from clients to grab cores, ram and swap usage"),
                          &consolePreferences::listenOnUdpBroadcast);
    managementLayout->addWidget(m_listenOnUdp);
    layout->addWidget(management);

    auto *display = groupBox(tr("Display and interaction"), page);
    auto *displayLayout = new QVBoxLayout(display);
    const QList<QWidget *> boxes = {
        check(QStringLiteral("showFloating"), tr("Show floating point numbers for frames"),
              &consolePreferences::showFloating),
        check(QStringLiteral("paintDetailed"), tr("Paint detailed job progress arrays"),
              &consolePreferences::paintDetailed),
        check(QStringLiteral("paintFoldersProgress"), tr("Calculate progresses for folders"),
              &consolePreferences::foldersProgress),
        check(QStringLiteral("askConfirmation"), tr("Ask confirmation on unsafe operations"),
              &consolePreferences::askConfirm),
        check(QStringLiteral("showInstancesPopups"), tr("Show notes on instances as popups"),
              &consolePreferences::showInstancesPopups),
        check(QStringLiteral("showJobsPopups"), tr("Show notes on jobs as popups"),
              &consolePreferences::showJobsPopups),
        check(QStringLiteral("jobInteractiveSearch"), tr("Queue interactive search"),
              &consolePreferences::jobInteractiveSearch)};
    // With sameWidth each box takes the widest one's width, so the boxes line up in columns when
    // the row wraps.
    displayLayout->addLayout(wrappingRow(boxes, true));
    auto *combos = new QFormLayout;
    // On a narrow page a long caption goes above its combo instead of beside it.
    combos->setRowWrapPolicy(QFormLayout::WrapLongRows);
    // The index stored is the position in this list; moving an item changes what every stored
    // value does.
    combos->addRow(tr("Hosts views double click action:"),
                   indexCombo(QStringLiteral("hostViewDoubleClickAction"),
                              {tr("Refresh"), tr("Change status"), tr("Workstation logs"),
                               tr("Realtime log"), tr("Set notes"), tr("Remote Control")},
                              &consolePreferences::hostViewDoubleClickAction));
    combos->addRow(tr("Jobs views double click action:"),
                   indexCombo(QStringLiteral("jobViewDoubleClickAction"),
                              {tr("Change status"), tr("Reinit"), tr("Kill and pause nodes"),
                               tr("Kill and redo nodes"), tr("Rename"), tr("Change priority"),
                               tr("Change max nodes"), tr("Change Depend"), tr("Change pool"),
                               tr("Set notes"), tr("Open output"), tr("Chunks detail"),
                               tr("Expand/Collapse node")},
                              &consolePreferences::jobViewDoubleClickAction));
    combos->addRow(tr("Chunks views double click action:"),
                   indexCombo(QStringLiteral("chunkViewDoubleClickAction"),
                              {tr("Open chunk's log"), tr("Change status")},
                              &consolePreferences::chunkViewDoubleClickAction));
    combos->addRow(tr("Jobs progress style:"),
                   indexCombo(QStringLiteral("jobProgressViewMode"),
                              {tr("Flat"), tr("Percentage"), tr("Both")},
                              &consolePreferences::jobProgressViewMode));
    displayLayout->addLayout(combos);
    layout->addWidget(display);

    auto *viewers = groupBox(tr("External viewers"), page);
    auto *viewersLayout = new QFormLayout(viewers);
    // The edits are kept in members so that the Pick slots can fill them.
    m_textEditor = textEdit(QStringLiteral("textEditor"), &consolePreferences::textViewer);
    m_imageEditor = textEdit(QStringLiteral("imageEditor"), &consolePreferences::imageViewer);
    m_helpLink = textEdit(QStringLiteral("helpLink"), &consolePreferences::helpLink);
    viewersLayout->addRow(tr("Textual contents:"),
                          pickRow(m_textEditor, QStringLiteral("textEditorPick"), tr("Pick"),
                                  &preferencesDialog::textPickAction));
    viewersLayout->addRow(tr("Visual contents:"),
                          pickRow(m_imageEditor, QStringLiteral("imageEditorPick"), tr("Pick"),
                                  &preferencesDialog::imgPickAction));
    // This button does not pick: it puts the default help location back into the edit.
    viewersLayout->addRow(tr("Online help location:"),
                          pickRow(m_helpLink, QStringLiteral("resetHelpLink"), tr("Default"),
                                  &preferencesDialog::onResetHelpLink));
    layout->addWidget(viewers);
    layout->addStretch();
    return page;
}

QWidget *preferencesDialog::buildJobsPage()
{
    auto *page = new QWidget(m_stack);
    page->setObjectName(QStringLiteral("Jobs"));
    auto *layout = new QVBoxLayout(page);

    // One validator owned by the dialog, shared by packet size, number by and step by; zero is
    // refused.
    auto *counts = new QIntValidator(1, 999999, this);
    // Three decimals, no exponent form, negative starts allowed.
    auto *frames = new QDoubleValidator(-999999, 999999, 3, this);
    frames->setNotation(QDoubleValidator::StandardNotation);

    auto *defaults = groupBox(tr("Default values"), page);
    auto *defaultsLayout = new QFormLayout(defaults);
    QLineEdit *packetSize = intEdit(QStringLiteral("packetSize"), &consolePreferences::packetSize);
    packetSize->setValidator(counts);
    m_destinationPool = new QComboBox(defaults);
    m_destinationPool->setObjectName(QStringLiteral("destinationPool"));
    m_engine = new QComboBox(defaults);
    m_engine->setObjectName(QStringLiteral("engine"));
    QLineEdit *priority = intEdit(QStringLiteral("priority"), &consolePreferences::priority);
    priority->setValidator(new QIntValidator(1, 65535, this));
    QLineEdit *maxNodes = intEdit(QStringLiteral("maxNodes"), &consolePreferences::maxNodes);
    maxNodes->setValidator(new QIntValidator(0, 9999, this));
    defaultsLayout->addRow(tr("Packet size:"), packetSize);
    defaultsLayout->addRow(tr("Destination pool:"), m_destinationPool);
    defaultsLayout->addRow(tr("Engine:"), m_engine);
    defaultsLayout->addRow(tr("Priority:"), priority);
    defaultsLayout->addRow(tr("Maximum nodes:"), maxNodes);
    layout->addWidget(defaults);

    auto *specifics = groupBox(tr("Engine specifics"), page);
    auto *specificsLayout = new QFormLayout(specifics);
    // One row per frame field: object name, caption marked for translation, record member.
    const struct
    {
        const char *name;
        const char *label;
        float consolePreferences::*field;
    } frameFields[] = {{"startFrame", QT_TR_NOOP("Start frame:"), &consolePreferences::startFrame},
                       {"endFrame", QT_TR_NOOP("End frame:"), &consolePreferences::endFrame},
                       {"byFrame", QT_TR_NOOP("By frame:"), &consolePreferences::byFrame}};
    for (const auto &field : frameFields) {
        QLineEdit *edit = floatEdit(QLatin1String(field.name), field.field);
        edit->setValidator(frames);
        // The captions were marked with QT_TR_NOOP, so tr translates them here in this class's
        // context.
        specificsLayout->addRow(tr(field.label), edit);
    }
    QLineEdit *numberBy = intEdit(QStringLiteral("numberBy"), &consolePreferences::numberBy);
    numberBy->setValidator(counts);
    QLineEdit *stepBy = intEdit(QStringLiteral("stepBy"), &consolePreferences::stepBy);
    stepBy->setValidator(counts);
    specificsLayout->addRow(tr("Number by:"), numberBy);
    specificsLayout->addRow(tr("Step by:"), stepBy);
    layout->addWidget(specifics);
    layout->addStretch();

    // Load does nothing because loadEngines and loadPools fill and select the combos. Store keeps
    // the engine's template id (0 when no engine item is selected) and an empty pool for the
    // "Entire Farm" entry.
    m_bindings.append({[] {},
                       [this] {
                           m_prefs.defaultEngine = m_engine->currentData().toInt();
                           const QString pool = m_destinationPool->currentText();
                           m_prefs.defaultPool =
                               pool == tr("Entire Farm") ? QString() : pool;
                       }});
    return page;
}

QWidget *preferencesDialog::buildRemoteControlPage()
{
    auto *page = new QWidget(m_stack);
    page->setObjectName(QStringLiteral("Remote_Control"));
    auto *layout = new QVBoxLayout(page);
    // %IP% and %HOSTNAME% appear literally in the text the user reads.
    auto *note = new QLabel(tr("You can configure paths to external applications to remote "
                               "control your clients. The macro %IP% or %HOSTNAME% is substituted "
                               "at runtime with the selected host IP address"),
                            page);
    note->setWordWrap(true);
    layout->addWidget(note);

    // One box per platform: a caption, the executable with its Pick button, then the arguments.
    // The executable edit is handed back through execEdit for that platform's pick slot.
    auto platformGroup = [&](const QString &title, const QString &prefix,
                             QString consolePreferences::*exec, QString consolePreferences::*args,
                             void (preferencesDialog::*slot)(), QLineEdit **execEdit) {
        auto *box = groupBox(title, page);
        auto *boxLayout = new QVBoxLayout(box);
        *execEdit = textEdit(prefix + QStringLiteral("Executable"), exec);
        boxLayout->addWidget(new QLabel(tr("Executable and arguments:"), box));
        boxLayout->addWidget(pickRow(*execEdit, prefix + QStringLiteral("Pick"), tr("Pick"), slot));
        boxLayout->addWidget(textEdit(prefix + QStringLiteral("Arguments"), args));
        layout->addWidget(box);
        return box;
    };
    platformGroup(tr("Windows"), QStringLiteral("win"), &consolePreferences::winExec,
                  &consolePreferences::winArgs, &preferencesDialog::winPickAction,
                  &m_winExecutable);
    platformGroup(tr("Linux"), QStringLiteral("linux"), &consolePreferences::linuxExec,
                  &consolePreferences::linuxArgs, &preferencesDialog::linuxPickAction,
                  &m_linuxExecutable);
    platformGroup(tr("Mac"), QStringLiteral("mac"), &consolePreferences::macExec,
                  &consolePreferences::macArgs, &preferencesDialog::macPickAction,
                  &m_macExecutable);

    // The login and password also reach the service control manager of
    // Windows nodes.
    auto *unix = groupBox(tr("Render node services control"), page);
    // Four columns: login caption, login, password caption, password; the other rows span all
    // four.
    auto *unixLayout = new QGridLayout(unix);
    m_sshExecutable = textEdit(QStringLiteral("sshExecutable"), &consolePreferences::sshExec);
    auto *shellCaption = new QLabel(tr("Remote shell for Linux and Mac nodes (program, then its arguments):"), unix);
    shellCaption->setWordWrap(true);
    unixLayout->addWidget(shellCaption, 0, 0, 1, 4);
    unixLayout->addWidget(pickRow(m_sshExecutable, QStringLiteral("sshPick"), tr("Pick"),
                                  &preferencesDialog::sshPickAction),
                          1, 0, 1, 4);
    unixLayout->addWidget(textEdit(QStringLiteral("sshArguments"), &consolePreferences::sshArgs),
                          2, 0, 1, 4);
    unixLayout->addWidget(new QLabel(tr("Login (also Windows):"), unix), 3, 0);
    unixLayout->addWidget(textEdit(QStringLiteral("sshLogin"), &consolePreferences::sshLogin), 3, 1);
    // The password goes to the desktop keyring when the console stores the
    // preferences; where none answers it is kept for this run only.
    QLineEdit *password = textEdit(QStringLiteral("sshPassword"), &consolePreferences::sshPassword);
    // The password shows as dots.
    password->setEchoMode(QLineEdit::Password);
    unixLayout->addWidget(new QLabel(tr("Password:"), unix), 3, 2);
    unixLayout->addWidget(password, 3, 3);
    // The note row appears only when the record carries a storage note.
    if (!m_prefs.sshPasswordStorageNote.isEmpty()) {
        auto *storage = new QLabel(m_prefs.sshPasswordStorageNote, unix);
        storage->setObjectName(QStringLiteral("sshPasswordStorageNote"));
        storage->setWordWrap(true);
        unixLayout->addWidget(storage, 4, 0, 1, 4);
    }
    layout->addWidget(unix);
    layout->addStretch();
    return page;
}

QWidget *preferencesDialog::buildAlarmsPage()
{
    auto *page = new QWidget(m_stack);
    // "page" is the object name pageEntries lists for Alarms.
    page->setObjectName(QStringLiteral("page"));
    auto *layout = new QVBoxLayout(page);

    // Stores a widget in m_alarm under its key and hands it on, so it can be placed and remembered
    // in one expression.
    auto remember = [this](const QString &key, QWidget *widget) {
        m_alarm.insert(key, widget);
        return widget;
    };
    auto label = [&](const QString &key, const QString &text, QWidget *parent) {
        return remember(key, new QLabel(text, parent));
    };
    // A click, not a change made by the program, re-runs loadAlarmsButtonStates.
    auto clicked = [this](QCheckBox *box) {
        connect(box, &QCheckBox::clicked, this, &preferencesDialog::loadAlarmsButtonStates);
        return box;
    };
    // The captions of the groups' first columns: the fields beside them
    // start at one x down the page.
    QList<QWidget *> firstColumn;
    // Collects captions for the grid being built; each group clears the list once its grid is
    // registered.
    auto first = [&firstColumn](QWidget *caption) {
        firstColumn.append(caption);
        return caption;
    };
    // Owned by the page; it aligns the first column of the three alarm grids.
    auto *column = new PreferencesRows::SharedFirstColumn(page);
    // Sound row and loop row, shared by the three groups.
    auto soundRows = [&](QGroupBox *box, QGridLayout *grid, int row, const QString &prefix,
                         bool consolePreferences::*play, const QString &playName,
                         QString consolePreferences::*sound, bool consolePreferences::*keep,
                         bool consolePreferences::*loop, int consolePreferences::*delay) {
        QCheckBox *playBox = clicked(check(playName, tr("Play a sound"), play));
        // Stored under playName, whose spelling differs by group ("diskAlarmPlaySound" against
        // "cpuAlarmPlaysound"); loadAlarmsButtonStates spells each the same way.
        m_alarm.insert(playName, playBox);
        grid->addWidget(first(playBox), row, 0);
        QLineEdit *soundEdit = textEdit(prefix + QStringLiteral("Sound"), sound);
        remember(prefix + QStringLiteral("Sound"), soundEdit);
        grid->addWidget(soundEdit, row, 1, 1, 3);
        auto *pick = new QPushButton(QStringLiteral("..."), box);
        // pickupSound finds its edit from this name: "ramAlarmPickSound" cuts to "ramAlarm", which
        // looks up "ramAlarmSound".
        pick->setObjectName(prefix + QStringLiteral("PickSound"));
        remember(pick->objectName(), pick);
        connect(pick, &QPushButton::clicked, this, &preferencesDialog::pickupSound);
        grid->addWidget(pick, row, 4);
        QCheckBox *keepBox = check(prefix + QStringLiteral("KeepPersistance"),
                                   tr("Keep accepted alarms persistent across sessions"), keep);
        remember(keepBox->objectName(), keepBox);
        grid->addWidget(keepBox, row + 1, 0, 1, 5);
        QCheckBox *loopBox = clicked(check(prefix + QStringLiteral("Loop"),
                                           tr("Loop sound every "), loop));
        remember(loopBox->objectName(), loopBox);
        grid->addWidget(first(loopBox), row + 2, 0);
        QLineEdit *delayEdit = intEdit(prefix + QStringLiteral("LoopDelay"), delay);
        remember(delayEdit->objectName(), delayEdit);
        grid->addWidget(delayEdit, row + 2, 1);
        grid->addWidget(label(prefix + QStringLiteral("LoopSeconds"), tr("seconds"), box), row + 2, 2);
    };

    auto *cpu = groupBox(tr("Processors alarms"), page);
    auto *cpuGrid = new QGridLayout(cpu);
    // The enable row wraps across all five columns, so it gives no caption to the shared first
    // column; only the play and loop boxes do.
    cpuGrid->addLayout(
        wrappingRow({together(cpu, {clicked(check(QStringLiteral("enableCpuAlarm"),
                                                  tr("Enable alarms when processors usage drops below"),
                                                  &consolePreferences::enableCpuAlarm)),
                                    remember(QStringLiteral("cpuAlarmPercent"),
                                             spin(QStringLiteral("cpuAlarmPercent"),
                                                  &consolePreferences::cpuAlarmPercent))}),
                     together(cpu, {label(QStringLiteral("cpuPercentLabel"), tr("percent for more than"), cpu),
                                    remember(QStringLiteral("cpuAlarmThreshold"),
                                             intEdit(QStringLiteral("cpuAlarmThreshold"),
                                                     &consolePreferences::cpuAlarmThresold)),
                                    label(QStringLiteral("cpuThresholdLabel"), tr("seconds"), cpu)})}),
        0, 0, 1, 5);
    soundRows(cpu, cpuGrid, 1, QStringLiteral("cpuAlarm"), &consolePreferences::cpuAlarmPlaysound,
              QStringLiteral("cpuAlarmPlaysound"), &consolePreferences::cpuAlarmSound,
              &consolePreferences::cpuAlarmKeepPersistance, &consolePreferences::cpuAlarmLoop,
              &consolePreferences::cpuAlarmLoopDelay);
    layout->addWidget(cpu);
    // Registers the box's grid with the captions so far; the clear that follows starts the next
    // group's list empty.
    column->addGrid(cpuGrid, firstColumn);
    firstColumn.clear();

    auto *ram = groupBox(tr("Ram alarms"), page);
    auto *ramGrid = new QGridLayout(ram);
    // Unlike the processors group, the RAM and swap boxes sit in column 0 and share the first
    // column's width.
    ramGrid->addWidget(first(clicked(check(QStringLiteral("enableRamAlarm"),
                                           tr("Enable alarms when RAM usage is more than"),
                                           &consolePreferences::enableRamAlarm))),
                       0, 0);
    ramGrid->addWidget(remember(QStringLiteral("ramAlarmPercent"),
                                spin(QStringLiteral("ramAlarmPercent"),
                                     &consolePreferences::ramAlarmPercent)),
                       0, 1);
    ramGrid->addWidget(label(QStringLiteral("ramPercentLabel"), tr("percent"), ram), 0, 2);
    ramGrid->addWidget(first(clicked(check(QStringLiteral("enableSwapAlarm"),
                                           tr("Enable alarms when swap usage is more than"),
                                           &consolePreferences::enableSwapAlarm))),
                       1, 0);
    ramGrid->addWidget(remember(QStringLiteral("ramSwapAlarmPercent"),
                                spin(QStringLiteral("ramSwapAlarmPercent"),
                                     &consolePreferences::ramSwapAlarmPercent)),
                       1, 1);
    ramGrid->addWidget(label(QStringLiteral("swapPercentLabel"), tr("percent"), ram), 1, 2);
    // The sound rows start at row 2, below the RAM and swap rows.
    soundRows(ram, ramGrid, 2, QStringLiteral("ramAlarm"), &consolePreferences::ramAlarmPlaysound,
              QStringLiteral("ramAlarmPlaysound"), &consolePreferences::ramAlarmSound,
              &consolePreferences::ramAlarmKeepPersistance, &consolePreferences::ramAlarmLoop,
              &consolePreferences::ramAlarmLoopDelay);
    layout->addWidget(ram);
    column->addGrid(ramGrid, firstColumn);
    firstColumn.clear();

    auto *disk = groupBox(tr("Disks usage alarms"), page);
    auto *diskGrid = new QGridLayout(disk);
    diskGrid->addWidget(first(clicked(check(QStringLiteral("enableDiskAlarm"),
                                            tr("Enable alarms when disks usage is greater than"),
                                            &consolePreferences::enableDiskAlarm))),
                        0, 0);
    diskGrid->addWidget(remember(QStringLiteral("diskAlarmPercent"),
                                 spin(QStringLiteral("diskAlarmPercent"),
                                      &consolePreferences::diskAlarmPercent)),
                        0, 1);
    diskGrid->addWidget(label(QStringLiteral("diskPercentLabel"), tr("percent"), disk), 0, 2);
    // Play box named "diskAlarmPlaySound", with a capital S.
    soundRows(disk, diskGrid, 1, QStringLiteral("diskAlarm"),
              &consolePreferences::diskAlarmPlaySound, QStringLiteral("diskAlarmPlaySound"),
              &consolePreferences::diskAlarmSound, &consolePreferences::diskAlarmKeepPersistance,
              &consolePreferences::diskAlarmLoop, &consolePreferences::diskAlarmLoopDelay);
    layout->addWidget(disk);
    // The last group; the list is not cleared after it.
    column->addGrid(diskGrid, firstColumn);
    layout->addStretch();
    return page;
}

// ---- Page list ------------------------------------------------------------

void preferencesDialog::createPageList()
{
    // A fixed column of 48-pixel icons with text beneath, no dragging, no sideways scroll bar.
    m_pages->setObjectName(QStringLiteral("preferencesList"));
    m_pages->setViewMode(QListView::IconMode);
    m_pages->setIconSize(QSize(48, 48));
    m_pages->setFlow(QListView::TopToBottom);
    m_pages->setMovement(QListView::Static);
    m_pages->setUniformItemSizes(true);
    m_pages->setSpacing(10);
    m_pages->setFrameShape(QFrame::NoFrame);
    m_pages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pages->setResizeMode(QListView::Adjust);

    // Each row's icon comes from the skin through the context, else from the style.
    for (int row = 0; row < int(std::size(pageEntries)); ++row) {
        auto *item = new QListWidgetItem(m_pages);
        item->setText(tr(pageEntries[row].text));
        QIcon icon = m_context.pageIcon ? m_context.pageIcon(QLatin1String(pageEntries[row].icon))
                                        : QIcon();
        if (icon.isNull())
            icon = QIcon(style()->standardIcon(fallbackIcon(row)).pixmap(48, 48).scaled(
                48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        item->setIcon(icon);
        // Selectable and enabled only: not editable, not checkable, not draggable.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    // Every cell holds the widest text beneath its icon in the font the
    // list shows, the column the cells and their spacing: no wider, so that
    // the pages fit a small screen beside it.
    PageListWidth::keep(m_pages, [](QListWidget *list) {
        int widest = 0;
        for (int row = 0; row < list->count(); ++row) {
            const QRect bounds = list->fontMetrics().boundingRect(list->item(row)->text());
            widest = qMax(widest, bounds.width());
        }
        // For example, a widest text of 60 pixels and a font 15 pixels high give 84 by 71 cells;
        // with spacing 10 the list is 84 + 20 + 4 = 108 pixels wide, plus the scroll bar's room.
        const QSize cell(widest + 24, 48 + list->fontMetrics().height() + 8);
        for (int row = 0; row < list->count(); ++row)
            list->item(row)->setSizeHint(cell);
        list->setFixedWidth(cell.width() + 2 * list->spacing() + 4 + PageListWidth::scrollBarRoom(list));
    });
    // Connected before selecting row 0, so that the selection already shows its page.
    connect(m_pages, &QListWidget::currentItemChanged, this, &preferencesDialog::changePage);
    m_pages->setCurrentRow(0);
}

// When the current item becomes null, the previous one keeps its page shown; with neither, the
// stack stays as it is.
void preferencesDialog::changePage(QListWidgetItem *current, QListWidgetItem *previous)
{
    QListWidgetItem *item = current ? current : previous;
    if (item)
        m_stack->setCurrentIndex(m_pages->row(item));
}

// ---- Jobs defaults --------------------------------------------------------

void preferencesDialog::loadEngines(int defaultEngine)
{
    // Column 0 of the templates is the id, column 1 the name; a missing model leaves the combo
    // empty.
    m_engine->clear();
    QAbstractItemModel *templates = m_context.templates;
    int current = -1;
    for (int row = 0; templates && row < templates->rowCount(); ++row) {
        const int id = templates->index(row, 0).data().toInt();
        // Rows with an id of 0 or below are not offered.
        if (id <= 0)
            continue;
        m_engine->addItem(templates->index(row, 1).data().toString(), id);
        // The first item whose id equals defaultEngine becomes current: for ids 3, 7, 7 and a
        // default of 7, index 1.
        if (current < 0 && id == defaultEngine)
            current = m_engine->count() - 1;
    }
    // Without a match the first engine is selected; on an empty combo no item is selected.
    m_engine->setCurrentIndex(current >= 0 ? current : 0);
}

void preferencesDialog::loadPools(const QString &defaultPool)
{
    m_destinationPool->clear();
    // Item 0 stands for no pool; the Jobs binding stores it as an empty string.
    m_destinationPool->addItem(tr("Entire Farm"));
    QAbstractItemModel *pools = m_context.pools;
    int current = 0;
    for (int row = 0; pools && row < pools->rowCount(); ++row) {
        const QString name = pools->index(row, 1).data().toString();
        m_destinationPool->addItem(name);
        // The first pool named like defaultPool is selected. An empty default, or a name not
        // found, leaves "Entire Farm".
        if (current == 0 && name == defaultPool)
            current = m_destinationPool->count() - 1;
    }
    m_destinationPool->setCurrentIndex(current);
}

// ---- Small slots ----------------------------------------------------------

void preferencesDialog::pickExecutable(QLineEdit *edit)
{
    // A cancelled chooser returns an empty name, which leaves the edit's text as it was.
    const QString file = pickFile(this, tr("Select File"), tr("Executables (*.exe)"));
    if (!file.isEmpty())
        edit->setText(file);
}

void preferencesDialog::macPickAction() { pickExecutable(m_macExecutable); }
void preferencesDialog::winPickAction() { pickExecutable(m_winExecutable); }
void preferencesDialog::linuxPickAction() { pickExecutable(m_linuxExecutable); }
void preferencesDialog::sshPickAction() { pickExecutable(m_sshExecutable); }
void preferencesDialog::imgPickAction() { pickExecutable(m_imageEditor); }
void preferencesDialog::textPickAction() { pickExecutable(m_textEditor); }

void preferencesDialog::onResetHelpLink()
{
    // The record's default help location, written to the edit only; accept stores it.
    m_helpLink->setText(consolePreferences::defaultHelpLink());
}

void preferencesDialog::warnAboutUpd()
{
    // Unticking never asks.
    if (!m_listenOnUdp->isChecked())
        return;
    // Anything but Yes, closing the box included, unticks it again. setChecked does not emit
    // clicked, so this slot is not re-entered.
    if (QSkinnedMessageBox::warning(
            this, RovaneTexts::title(),
            tr("Enabling the UDP brodcast check may make Console unresponsiveness in case of UDP "
               "packet storming.\nAlso, if you run the Dispatcher on this machine, the Scan for "
               "hosts function may not work propertly!\nAre you sure you want to continue ?"),
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        m_listenOnUdp->setChecked(false);
}

void preferencesDialog::updateCodeEditor()
{
    // The combo emits before this label exists, while the General page is being built.
    if (!m_spacesLabel)
        return;
    // Index 1 is "Spaces"; the count and its caption are only live then.
    const bool spaces = m_codeIndentMode->currentIndex() == 1;
    m_spacesLabel->setEnabled(spaces);
    m_codeIndentationSpaces->setEnabled(spaces);
}

void preferencesDialog::pickupSound()
{
    // The sender must be one of the "..." buttons of soundRows; any other sender is ignored.
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    // The part of the object name before "PickSound" is the group's prefix.
    const QString prefix = button->objectName().section(QStringLiteral("PickSound"), 0, 0);
    auto *edit = qobject_cast<QLineEdit *>(m_alarm.value(prefix + QStringLiteral("Sound")));
    if (!edit)
        return;
    // No file filter: any file can be chosen as the sound.
    const QString file = pickFile(this, tr("Select File"), QString());
    if (!file.isEmpty())
        edit->setText(file);
}

void preferencesDialog::loadAlarmsButtonStates()
{
    // Reads a check box by object name among innerDialog's children; a missing box counts as
    // unticked.
    auto on = [this](const char *name) {
        auto *box = qobject_cast<QCheckBox *>(
            innerDialog->findChild<QCheckBox *>(QLatin1String(name)));
        return box && box->isChecked();
    };
    // Names that are not in m_alarm are skipped.
    auto enable = [this](const char *name, bool enabled) {
        if (QWidget *widget = m_alarm.value(QLatin1String(name)))
            widget->setEnabled(enabled);
    };
    // Each group's fields follow its enable box. Within a group, the loop delay also needs Loop,
    // and the sound path and its "..." also need the play box.
    const bool cpu = on("enableCpuAlarm");
    for (const char *name : {"cpuAlarmPercent", "cpuPercentLabel", "cpuAlarmThreshold",
                             "cpuThresholdLabel", "cpuAlarmPlaysound", "cpuAlarmKeepPersistance",
                             "cpuAlarmLoop"})
        enable(name, cpu);
    enable("cpuAlarmLoopDelay", cpu && on("cpuAlarmLoop"));
    enable("cpuAlarmLoopSeconds", cpu && on("cpuAlarmLoop"));
    enable("cpuAlarmSound", cpu && on("cpuAlarmPlaysound"));
    enable("cpuAlarmPickSound", cpu && on("cpuAlarmPlaysound"));

    const bool ramOn = on("enableRamAlarm");
    const bool swapOn = on("enableSwapAlarm");
    // The RAM group's sound rows serve both alarms, so they stay live while either RAM or swap is
    // enabled; each percent follows its own box only.
    const bool ram = ramOn || swapOn;
    enable("ramAlarmPercent", ramOn);
    enable("ramPercentLabel", ramOn);
    enable("ramSwapAlarmPercent", swapOn);
    enable("swapPercentLabel", swapOn);
    for (const char *name : {"ramAlarmPlaysound", "ramAlarmKeepPersistance", "ramAlarmLoop"})
        enable(name, ram);
    enable("ramAlarmLoopDelay", ram && on("ramAlarmLoop"));
    enable("ramAlarmLoopSeconds", ram && on("ramAlarmLoop"));
    enable("ramAlarmSound", ram && on("ramAlarmPlaysound"));
    enable("ramAlarmPickSound", ram && on("ramAlarmPlaysound"));

    const bool disk = on("enableDiskAlarm");
    for (const char *name : {"diskAlarmPercent", "diskPercentLabel", "diskAlarmPlaySound",
                             "diskAlarmKeepPersistance", "diskAlarmLoop"})
        enable(name, disk);
    enable("diskAlarmLoopDelay", disk && on("diskAlarmLoop"));
    enable("diskAlarmLoopSeconds", disk && on("diskAlarmLoop"));
    enable("diskAlarmSound", disk && on("diskAlarmPlaySound"));
    enable("diskAlarmPickSound", disk && on("diskAlarmPlaySound"));
}

// ---- OK -------------------------------------------------------------------

void preferencesDialog::accept()
{
    // Every store runs before the colours and the skin choice are written.
    for (const Binding &binding : qAsConst(m_bindings))
        binding.store();
    // The colours, each announced, after every other field.
    for (int i = 0; i < consolePreferences::ColorCount; ++i)
        m_prefs.setColor(i, editedColor(i));

    // The working skin's name is stored first; when the combo's position names a skin in the
    // context's list, that skin becomes current and its name is stored instead.
    m_prefs.defaultskin = m_workingSkin->name;
    applyCurrentSkin();
    const int position = skinPosition(m_skinsCombo->currentIndex());
    if (position >= 0 && position < m_context.skins->size()) {
        *m_context.currentSkin = m_context.skins->at(position);
        m_prefs.defaultskin = (*m_context.currentSkin)->name;
    }
    // Optional: without it, the new skin is not put in force here.
    if (m_context.applyStyleSheet)
        m_context.applyStyleSheet();
    // Closes the dialog with Accepted, after the record is written.
    QSkinnedDialog::accept();
}

void preferencesDialog::reject()
{
    // Once a preview has been shown, the current skin, unchanged by Cancel, is put back in force
    // on the application.
    if (m_previewShown && m_context.applyStyleSheet)
        m_context.applyStyleSheet();
    m_previewShown = false;
    QSkinnedDialog::reject();
}
