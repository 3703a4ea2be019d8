/*
 * Runs the script editor and Python console window. A command line and a script editor run their
 * code in the console's own template engine, or send it to the dispatcher to run on the dispatcher
 * or on one instance. Output is kept as HTML paragraphs per context key in m_history, and the
 * context combo picks which key the pane shows. Local engine output comes through file-level
 * callbacks bound by receiveEngineOutput, and remote output through handleDispatcherOutput. The
 * scripts combo edits the user scripts in ScriptsStore, saving after each add, update, settings
 * change or removal.
 */
#include "pythonConsole.h"

#include <AlertColour.h>

#include "PythonRun.h"
#include "PythonSyntaxHighlighter.h"
#include "ScriptProperties.h"
#include "ScriptsStore.h"
#include "TemplateRequests.h"
#include "scriptItem.h"

#include <QSkinnedMessageBox.h>
#include <RovaneTexts.h>

#include <rnet/DispatcherMessageCodes.h>
#include <rtemplate/RManager.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

// History keys of the console and dispatcher entries; an instance entry is keyed by its shown
// name, and remote output names its key on its first line.
const QString ConsoleKey = QStringLiteral("_console");
const QString DispatcherKey = QStringLiteral("_dispatcher");
// QSettings key holding the folder last used by Import or Export.
const QString ImportFolderKey = QStringLiteral("fileSelectorsCaches/pythonImport");
// Fixed rows of the context combo; instance names follow from row 3 in the order instanceNames
// returns them.
constexpr int ConsoleEntry = 0;
constexpr int DispatcherEntry = 1;
constexpr int SeparatorEntry = 2;
constexpr int FirstInstanceEntry = 3;

// The one window that gets local engine output; QPointer becomes null when that window is
// destroyed, and the callbacks then drop the text.
QPointer<pythonConsole> g_engineOutputReceiver;

// Plain function callbacks for the engine: the second argument is ignored, and all text goes to
// the console key whatever context is shown.
void engineOutput(const char *text, const char *)
{
    if (g_engineOutputReceiver)
        g_engineOutputReceiver->appendOutput(ConsoleKey, QByteArray(text));
}

void engineError(const char *text, const char *)
{
    if (g_engineOutputReceiver)
        g_engineOutputReceiver->appendError(ConsoleKey, QByteArray(text));
}

// One paragraph of the pane: the text escaped, its lines kept, the final
// line break dropped (every call is a paragraph of its own).
QString paragraph(const QByteArray &utf8)
{
    // e.g. "a<b\nc\n" has its final break chopped, is escaped to "a&lt;b\nc" and becomes a span
    // holding "a&lt;b<br>c".
    QString text = QString::fromUtf8(utf8);
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    // pre-wrap keeps runs of spaces, such as Python indentation, that HTML would otherwise
    // collapse.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">%1</span>").arg(html);
}

QPushButton *consoleButton(const QString &name, const QString &text, QWidget *parent, bool takesFocus = true)
{
    // No button is default or auto-default, so Return never presses one; with takesFocus false a
    // click also leaves keyboard focus where it was.
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setDefault(false);
    if (!takesFocus)
        b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

pythonConsole::pythonConsole(TemplateRequests &requests, RTemplateEngine::RManager *manager,
                             ScriptsStore &scripts, const CodeEditor::SettingsSource &editorSettings,
                             QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
    , m_requests(requests)
    , m_manager(manager)
    , m_scripts(scripts)
{
    // The form is built before the connections below, which use its widgets.
    buildForm(editorSettings);
    connect(m_lineEditor, &QLineEdit::returnPressed, this, &pythonConsole::onLineEditor);
    connect(m_sourceScript, &QPushButton::clicked, this, &pythonConsole::onSourceScript);
    connect(m_importScript, &QPushButton::clicked, this, &pythonConsole::onImport);
    connect(m_exportScript, &QPushButton::clicked, this, &pythonConsole::onExport);
    connect(m_clearOutput, &QPushButton::clicked, this, &pythonConsole::onClear);
    connect(m_context, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &pythonConsole::onContextChanged);
    connect(m_editor, &QPlainTextEdit::modificationChanged, this, &pythonConsole::onContentChanged);
    connect(m_findButton, &QPushButton::clicked, this, &pythonConsole::onFind);
    connect(m_addScript, &QPushButton::clicked, this, &pythonConsole::addScript);
    connect(m_updateScript, &QPushButton::clicked, this, &pythonConsole::updateScript);
    connect(m_removeScript, &QPushButton::clicked, this, &pythonConsole::removeScript);
    connect(m_scriptSettings, &QPushButton::clicked, this, &pythonConsole::settingsScript);
    connect(m_scriptsCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &pythonConsole::scriptChanged);

    // refreshScripts(nullptr) selects None and clears the editor through scriptChanged, then
    // updateButtons leaves only Add enabled.
    fillContexts();
    new PythonSyntaxHighlighter(m_editor->document());
    setDialogName(QStringLiteral("pythonConsole"));
    applySkin();
    refreshScripts(nullptr);
    updateButtons();
    m_scriptModified = false;
}

pythonConsole::~pythonConsole()
{
    // Only the window that last bound the engine callbacks unbinds them, so destroying another
    // console leaves the current receiver's output flowing.
    if (g_engineOutputReceiver == this)
        RTemplateEngine::RManager::registerPythonOutputCallbacks(nullptr, nullptr);
}

void pythonConsole::buildForm(const CodeEditor::SettingsSource &editorSettings)
{
    QWidget *form = innerDialog;
    form->setObjectName(QStringLiteral("pythonConsoleClass"));
    form->setWindowTitle(tr("Script editor"));
    form->resize(659, 543);
    auto *outer = new QVBoxLayout(form);
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);

    auto *splitter = new QSplitter(Qt::Vertical, form);
    auto *upper = new QWidget(splitter);
    auto *upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    auto *scriptsRow = new QHBoxLayout;
    m_clearOutput = consoleButton(QStringLiteral("clearOutput"), tr("Clear"), upper, false);
    scriptsRow->addWidget(m_clearOutput);
    scriptsRow->addStretch();
    scriptsRow->addWidget(new QLabel(tr("Current script:"), upper));
    m_scriptsCombo = new QComboBox(upper);
    m_scriptsCombo->setObjectName(QStringLiteral("scriptsComboBox"));
    m_scriptsCombo->setMinimumWidth(150);
    scriptsRow->addWidget(m_scriptsCombo);
    m_addScript = consoleButton(QStringLiteral("addScript"), tr("Add"), upper);
    m_updateScript = consoleButton(QStringLiteral("updateScript"), tr("Update"), upper);
    m_scriptSettings = consoleButton(QStringLiteral("scriptSettings"), tr("Settings"), upper);
    m_removeScript = consoleButton(QStringLiteral("removeScript"), tr("Remove"), upper);
    for (QPushButton *b : {m_addScript, m_updateScript, m_scriptSettings, m_removeScript})
        scriptsRow->addWidget(b);
    upperLayout->addLayout(scriptsRow);
    upperLayout->addWidget(new QLabel(tr("Python output:"), upper));
    m_output = new QPlainTextEdit(upper);
    m_output->setObjectName(QStringLiteral("consoleOutput"));
    m_output->setReadOnly(true);
    upperLayout->addWidget(m_output);

    auto *lower = new QWidget(splitter);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    auto *runRow = new QHBoxLayout;
    m_importScript = consoleButton(QStringLiteral("importScript"), tr("Import"), lower, false);
    m_exportScript = consoleButton(QStringLiteral("exportScript"), tr("Export"), lower, false);
    m_sourceScript = consoleButton(QStringLiteral("sourceScript"), tr("Execute"), lower, false);
    runRow->addWidget(m_importScript);
    runRow->addWidget(m_exportScript);
    runRow->addWidget(m_sourceScript);
    runRow->addStretch();
    runRow->addWidget(new QLabel(tr("Python context execution:"), lower));
    m_context = new QComboBox(lower);
    m_context->setObjectName(QStringLiteral("pythonContext"));
    m_context->setMinimumWidth(150);
    runRow->addWidget(m_context);
    lowerLayout->addLayout(runRow);
    auto *findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(tr("Script editor:"), lower));
    findRow->addStretch();
    m_findText = new QLineEdit(lower);
    m_findText->setObjectName(QStringLiteral("findText"));
    m_findButton = consoleButton(QStringLiteral("findButton"), tr("Find"), lower);
    findRow->addWidget(m_findText);
    findRow->addWidget(m_findButton);
    lowerLayout->addLayout(findRow);
    m_editor = new CodeEditor(lower);
    m_editor->setObjectName(QStringLiteral("scriptEditor"));
    m_editor->setFrameShadow(QFrame::Sunken);
    m_editor->setSettingsSource(editorSettings);
    lowerLayout->addWidget(m_editor);
    outer->addWidget(splitter);

    outer->addWidget(new QLabel(tr("Commands input:"), form));
    auto *commandRow = new QHBoxLayout;
    m_lineEditor = new QLineEdit(form);
    m_lineEditor->setObjectName(QStringLiteral("lineEditor"));
    m_echoCommands = new QCheckBox(tr("Echo commands"), form);
    m_echoCommands->setObjectName(QStringLiteral("echoCommands"));
    commandRow->addWidget(m_lineEditor);
    commandRow->addWidget(m_echoCommands);
    outer->addLayout(commandRow);
}

bool pythonConsole::eventFilter(QObject *watched, QEvent *event)
{
    // Return runs the command of the input and presses no dialog button.
    // Escape closes the window as its close button does, asking about an
    // unsaved script and the history; the form's own dialog would reject and
    // hide itself alone, leaving an empty frame.
    if ((watched == innerDialog || watched == this) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape)
            close();
        // Returning true swallows Return and Escape before the dialog's own key handling; other
        // keys, and events on other objects, pass on.
        return key == Qt::Key_Return || key == Qt::Key_Escape;
    }
    return false;
}

void pythonConsole::fillContexts()
{
    // After the rows are rebuilt without signals, the index is forced to -1 and then 0, so
    // onContextChanged runs for -1 (clearing the pane) and then refills the console history even
    // if row 0 was already current.
    m_context->blockSignals(true);
    m_context->clear();
    m_context->addItems({tr("Console"), tr("Dispatcher"), QStringLiteral("---------")});
    m_context->addItems(m_requests.instanceNames(false));
    m_context->blockSignals(false);
    m_context->setCurrentIndex(-1);
    m_context->setCurrentIndex(ConsoleEntry);
}

QString pythonConsole::keyOfEntry(int index) const
{
    // Rows 0 and 1 map to fixed keys; any other row is keyed by its shown text, so an instance's
    // history follows its name.
    if (index == ConsoleEntry)
        return ConsoleKey;
    if (index == DispatcherEntry)
        return DispatcherKey;
    return m_context->itemText(index);
}

QString pythonConsole::shownKey() const
{
    return keyOfEntry(m_context->currentIndex());
}

void pythonConsole::onContextChanged(int index)
{
    // The separator cannot stay current: picking it jumps back to the console row, whose own
    // change signal refills the pane.
    if (index == SeparatorEntry) {
        m_context->setCurrentIndex(ConsoleEntry);
        return;
    }
    // -1 occurs while fillContexts resets the combo; the pane is then left empty.
    m_output->clear();
    if (index < 0)
        return;
    for (const QString &html : m_history.value(keyOfEntry(index)))
        m_output->appendHtml(html);
}

void pythonConsole::append(const QString &key, const QString &html)
{
    // Paragraphs are kept per context instead of the pane's whole document,
    // so that a long run does not re-serialise the pane on every line.
    m_history[key].append(html);
    // Text for a context that is not shown is only stored and appears when that context is picked.
    if (key == shownKey())
        m_output->appendHtml(html);
}

void pythonConsole::appendOutput(const QString &key, const QByteArray &text)
{
    append(key, paragraph(text));
}

void pythonConsole::appendError(const QString &key, const QByteArray &text)
{
    // Plain red does not read on the pane's dark ground in every skin.
    const QString colour = alertColour(m_output->palette().color(QPalette::Base)).name();
    append(key, QStringLiteral("<font color='%1'>%2</font>").arg(colour, paragraph(text)));
}

void pythonConsole::handleDispatcherOutput(int code, const QByteArray &payload)
{
    // The payload is the context key on the first line and the base64 of the text on the second; a
    // payload with fewer than two lines is dropped.
    const QList<QByteArray> fields = payload.split('\n');
    if (fields.size() < 2)
        return;
    const QString key = QString::fromUtf8(fields.at(0));
    const QByteArray text = QByteArray::fromBase64(fields.at(1));
    // Only the stderr code is coloured as an error; any other code is shown as plain output.
    if (code == MessageCode::PythonStderr)
        appendError(key, text);
    else
        appendOutput(key, text);
    // After followRemoteRun, the first remote output that arrives while hidden opens the window on
    // the context it came from; the flag is cleared first so this happens once.
    if (m_openOnRemoteOutput && !isVisible()) {
        m_openOnRemoteOutput = false;
        openWindow();
        showContextOf(key);
    }
}

void pythonConsole::followRemoteRun()
{
    // A shown window already receives forwarded output; a hidden one asks for forwarding with "1"
    // (closeEvent sends "0") and waits for output to open itself.
    if (isVisible())
        return;
    m_requests.sendRequest(MessageCode::RemotePythonOutput, QByteArrayLiteral("1\n"));
    m_openOnRemoteOutput = true;
}

void pythonConsole::hideForDisconnect()
{
    // hide() skips closeEvent, so neither the unsaved-script and history questions nor the "0"
    // forwarding request are issued.
    m_openOnRemoteOutput = false;
    hide();
}

void pythonConsole::showContextOf(const QString &key)
{
    if (key == DispatcherKey) {
        m_context->setCurrentIndex(DispatcherEntry);
        return;
    }
    // Instance names are matched exactly and case-sensitively; an unknown name, or a match on a
    // fixed row below 3, leaves the shown context unchanged.
    const int entry = m_context->findText(key, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (entry >= FirstInstanceEntry)
        m_context->setCurrentIndex(entry);
}

void pythonConsole::receiveEngineOutput()
{
    // The receiver pointer is file-wide, so the last console to call this gets all local engine
    // output.
    g_engineOutputReceiver = this;
    RTemplateEngine::RManager::registerPythonOutputCallbacks(engineOutput, engineError);
}

void pythonConsole::showWindow()
{
    if (isVisible())
        return;
    // Unlike followRemoteRun, the window opens at once instead of waiting for output.
    m_requests.sendRequest(MessageCode::RemotePythonOutput, QByteArrayLiteral("1\n"));
    openWindow();
}

void pythonConsole::openWindow()
{
    // Contexts are refilled on each opening so the current instance names are listed; this also
    // resets the context to Console.
    m_openOnRemoteOutput = false;
    fillContexts();
    // The form lives inside the frame: it is shown whenever the frame is.
    if (innerDialog && !innerDialog->isVisibleTo(this))
        innerDialog->show();
    show();
    raise();
    activateWindow();
}

void pythonConsole::run(const QString &code)
{
    const int entry = m_context->currentIndex();
    // -1 occurs only while the combo is being refilled and runs locally like the console row; a
    // local error goes to the console history whatever context is shown.
    if (entry == ConsoleEntry || entry < 0) {
        QString error;
        if (!PythonRun::runLocal(m_manager, code, &error))
            appendError(ConsoleKey, error.toUtf8());
        return;
    }
    // Row 1 targets the dispatcher and rows from 3 one instance by name; remote output comes back
    // later through handleDispatcherOutput.
    const QString target = entry == DispatcherEntry
                               ? PythonRun::dispatcherTarget()
                               : PythonRun::instancesTarget(m_context->itemText(entry));
    m_requests.sendRequest(MessageCode::RunPython, PythonRun::remotePayload(target, code));
}

void pythonConsole::onLineEditor()
{
    const QString command = m_lineEditor->text();
    m_lineEditor->clear();
    // The echo goes into the shown context's history before the run, so it comes before the
    // command's output.
    if (m_echoCommands->isChecked())
        appendOutput(shownKey(), command.toUtf8());
    run(command);
}

void pythonConsole::onSourceScript()
{
    const QString code = m_editor->toPlainText();
    m_lineEditor->clear();
    run(code);
}

void pythonConsole::onClear()
{
    m_output->clear();
    // Only the shown context's history is dropped; the others are kept.
    m_history.remove(shownKey());
}

void pythonConsole::onFind()
{
    const QString text = m_findText->text();
    if (!text.isEmpty())
        m_editor->find(text);
}

scriptItem *pythonConsole::selectedScript() const
{
    // Row 0 is None; other rows carry the script's position in the store's list as item data,
    // checked against the list's current size.
    const int index = m_scriptsCombo->currentIndex();
    if (index <= 0)
        return nullptr;
    const int position = m_scriptsCombo->itemData(index).toInt();
    const QList<scriptItem *> &list = m_scripts.userScripts();
    return position >= 0 && position < list.size() ? list.at(position) : nullptr;
}

void pythonConsole::refreshScripts(scriptItem *select)
{
    // Rows are rebuilt without signals and scriptChanged is then called by hand, so the editor
    // loads the chosen script, or clears for None, even when the row number is unchanged; e.g. a
    // third script added is selected at row 3.
    m_scriptsCombo->blockSignals(true);
    m_scriptsCombo->clear();
    m_scriptsCombo->addItem(tr("None"));
    int selected = 0;
    const QList<scriptItem *> &list = m_scripts.userScripts();
    for (int i = 0; i < list.size(); ++i) {
        m_scriptsCombo->addItem(list.at(i)->actionName(), i);
        if (select && list.at(i) == select)
            selected = i + 1;
    }
    m_scriptsCombo->setCurrentIndex(selected);
    m_scriptsCombo->blockSignals(false);
    scriptChanged(selected);
    m_scripts.notifyChanged();
}

void pythonConsole::scriptChanged(int index)
{
    // If the user keeps unsaved edits, the combo goes back to the previous row without signals, so
    // this method is not entered again.
    if (m_scriptModified
        && QSkinnedMessageBox::question(this, RovaneTexts::title(),
                                        tr("Your current script has unsaved changes. Are you sure "
                                           "you want to discard them ?"),
                                        QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes) {
        m_scriptsCombo->blockSignals(true);
        m_scriptsCombo->setCurrentIndex(m_lastScriptIndex);
        m_scriptsCombo->blockSignals(false);
        return;
    }
    // Signals are blocked so clearing and loading the editor do not reach onContentChanged; the
    // flag is reset by hand instead.
    m_editor->blockSignals(true);
    m_editor->clear();
    m_editor->document()->setModified(false);
    m_editor->blockSignals(false);
    m_scriptModified = false;
    if (index > 0) {
        if (scriptItem *script = selectedScript()) {
            m_editor->blockSignals(true);
            m_editor->setPlainText(script->content());
            m_editor->document()->setModified(false);
            m_editor->blockSignals(false);
            m_scriptModified = false;
            // Any launching context other than Dispatcher or Console selects the first instance
            // row, if there is one.
            switch (script->launchingContext()) {
            case scriptItem::Dispatcher:
                m_context->setCurrentIndex(DispatcherEntry);
                break;
            case scriptItem::Console:
                m_context->setCurrentIndex(ConsoleEntry);
                break;
            default:
                if (m_context->count() > FirstInstanceEntry)
                    m_context->setCurrentIndex(FirstInstanceEntry);
                break;
            }
        }
    }
    // Kept so that a refused discard can restore this row.
    m_lastScriptIndex = index;
    updateButtons();
}

void pythonConsole::onContentChanged(bool modified)
{
    m_scriptModified = modified;
    updateButtons();
}

void pythonConsole::updateButtons()
{
    const bool selected = m_scriptsCombo->currentIndex() > 0;
    m_addScript->setEnabled(true);
    m_scriptSettings->setEnabled(selected);
    m_removeScript->setEnabled(selected);
    // Update needs a selected script with unsaved edits; Add is always enabled and stores the
    // editor text as a new script.
    m_updateScript->setEnabled(selected && m_scriptModified);
}

void pythonConsole::saveScripts()
{
    QString error;
    // A failed save is reported, but the change stays in the store.
    if (!m_scripts.save(&error))
        QSkinnedMessageBox::warning(this, RovaneTexts::title(),
                                    tr("Scripts won't be saved:\nCannot write file %1:\n%2.")
                                        .arg(m_scripts.filePath(), error),
                                    QMessageBox::Ok);
}

void pythonConsole::addScript()
{
    ScriptProperties dialog(this);
    dialog.setScriptName(tr("Untitled"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    auto *script = new scriptItem(this);
    script->setActionName(dialog.scriptName());
    script->setLocationContext(dialog.locationContext());
    // The content is the editor's current text; the dialog supplies only name, contexts, filter
    // and group.
    script->setContent(m_editor->toPlainText());
    script->setLaunchingContext(dialog.launchingContext());
    script->setLaunchingContextFilter(dialog.launchingContextFilter());
    script->setGroupName(dialog.scriptGroup());
    m_scripts.appendUserScript(script);
    // Clearing the modified flag emits modificationChanged, which resets m_scriptModified, so the
    // refresh below loads the new script without asking to discard edits.
    m_editor->document()->setModified(false);
    refreshScripts(script);
    saveScripts();
}

void pythonConsole::updateScript()
{
    scriptItem *script = selectedScript();
    if (!script)
        return;
    script->setContent(m_editor->toPlainText());
    m_scriptModified = false;
    saveScripts();
    updateButtons();
    m_editor->document()->setModified(false);
}

void pythonConsole::settingsScript()
{
    scriptItem *script = selectedScript();
    if (!script)
        return;
    ScriptProperties dialog(this);
    dialog.setScriptName(script->actionName());
    dialog.setLocationContext(script->locationContext());
    dialog.setLaunchingContext(script->launchingContext());
    dialog.setLaunchingContextFilter(script->launchingContextFilter());
    dialog.setScriptGroup(script->groupName());
    if (dialog.exec() != QDialog::Accepted)
        return;
    script->setActionName(dialog.scriptName());
    script->setLocationContext(dialog.locationContext());
    // Accepting the settings also stores the editor's current text, so any unsaved edits are saved
    // with them.
    script->setContent(m_editor->toPlainText());
    script->setLaunchingContext(dialog.launchingContext());
    script->setLaunchingContextFilter(dialog.launchingContextFilter());
    script->setGroupName(dialog.scriptGroup());
    m_editor->document()->setModified(false);
    refreshScripts(script);
    saveScripts();
}

void pythonConsole::removeScript()
{
    if (QSkinnedMessageBox::question(this, RovaneTexts::title(),
                                     tr("Are you sure you want to remove the selected script ?"),
                                     QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    scriptItem *script = selectedScript();
    if (!script)
        return;
    // Later scripts change position in the list, so the combo is rebuilt from it with None
    // selected.
    m_scripts.removeUserScript(script);
    m_editor->document()->setModified(false);
    refreshScripts(nullptr);
    saveScripts();
}

QString pythonConsole::lastFolder() const
{
    return QSettings().value(ImportFolderKey).toString();
}

void pythonConsole::rememberFolder(const QString &path)
{
    const QFileInfo info(path);
    // A chosen file stores its folder, and a chosen folder is stored as it is.
    QSettings().setValue(ImportFolderKey, info.isDir() ? path : info.absolutePath());
}

void pythonConsole::onImport()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Choose a filename..."), lastFolder(),
                                                      tr("Python scripts (*.py)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                     tr("Cannot read file %1:\n%2.").arg(path, file.errorString()),
                                     QMessageBox::Ok);
        return;
    }
    rememberFolder(path);
    // The imported text is marked unmodified, so Update stays disabled until it is edited.
    m_editor->setPlainText(QString::fromUtf8(file.readAll()));
    m_editor->document()->setModified(false);
}

void pythonConsole::onExport()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Choose a filename..."), lastFolder(),
                                                      tr("Python scripts (*.py)"));
    if (path.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    rememberFolder(path);
    QFile file(path);
    const QByteArray script = m_editor->toPlainText().toUtf8();
    // A full disk takes the bytes into the buffer and fails them at the flush.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)
                         && file.write(script) == script.size() && file.flush();
    // The wait cursor is restored before any message box opens.
    QApplication::restoreOverrideCursor();
    if (!written)
        QSkinnedMessageBox::warning(this, RovaneTexts::title(),
                                    tr("Cannot write file %1:\n%2.").arg(path, file.errorString()),
                                    QMessageBox::Ok);
}

void pythonConsole::closeEvent(QCloseEvent *event)
{
    // Refusing to discard cancels the close; the history question and the forwarding stop follow
    // only when the close goes ahead.
    if (m_scriptModified
        && QSkinnedMessageBox::question(this, RovaneTexts::title(),
                                        tr("Your current script has unsaved changes. Are you sure "
                                           "you want to discard them ?"),
                                        QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    if (QSkinnedMessageBox::question(this, RovaneTexts::title(),
                                     tr("Do you want to clear the console history ?"),
                                     QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes) {
        m_output->clear();
        m_history.clear();
    }
    // Forwarding of remote output is switched off on every completed close, whether or not the
    // history was cleared.
    m_requests.sendRequest(MessageCode::RemotePythonOutput, QByteArrayLiteral("0\n"));
    QSkinnedDialog::closeEvent(event);
}
