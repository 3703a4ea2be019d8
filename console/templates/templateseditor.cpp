/*
 * Edits a working set of templates that is kept apart from the global one: the constructor empties
 * the working set and copies the global manager into it, the combo lists its templates by name and
 * UID, and the code editor shows the selected template's Python. Edits are checked by parsing the
 * text (validate) and applied by unloading the old template and parsing the text back into the set
 * (updateTemplate). m_current holds one reference to the shown template, released through
 * setCurrent. m_textPending and m_propertiesPending drive the buttons, m_setChanged the discard
 * question. Confirm fills the set's hash map and accepts; discard rejects.
 */
#include "templateseditor.h"

#include "PythonSyntaxHighlighter.h"
#include "editTemplate.h"
#include "templatesTestDialog.h"

#include <QSkinnedMessageBox.h>
#include <RovaneTexts.h>

#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QVBoxLayout>

using RTemplateEngine::RManager;
using RTemplateEngine::RTemplate;

namespace {

// These settings keys hold the last folder used: single-file import and export share ImportKey,
// while set import and export share ImportSetKey.
const QString ImportKey = QStringLiteral("fileSelectorsCaches/templatesEditor/Import");
const QString ImportSetKey = QStringLiteral("fileSelectorsCaches/templatesEditor/ImportSet");
const QString FileFilter = QStringLiteral("Rovane templates (*.py);; All files (*.*)");

// The UID setter as templates and the skeletons write it.
const QRegularExpression SetIdCall(QStringLiteral("self\\.setID\\(\\d+\\)"));

// Not auto-default, so that none of these buttons becomes the dialog's default and fires on Enter.
QPushButton *editorButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Keeps the busy cursor for a scope.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { restore(); }
    // restore may run early, before a message box, and the destructor runs it again. m_active
    // makes the second call do nothing, so the override cursor is popped only once.
    void restore()
    {
        if (m_active)
            QApplication::restoreOverrideCursor();
        m_active = false;
    }

private:
    bool m_active = true;
};

} // namespace

templateseditor::templateseditor(RManager *workingSet, RManager *global,
                                 const TemplatesInUse &templatesInUse,
                                 const CodeEditor::SettingsSource &editorSettings, QWidget *parent,
                                 TemplateTestPanel *testPanel, EditorSendGate gate)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
    , m_workingSet(workingSet)
    , m_templatesInUse(templatesInUse)
    , m_gate(std::move(gate))
{
    buildForm(editorSettings);
    // The highlighter gets the document as its parent, which owns it.
    new PythonSyntaxHighlighter(m_editor->document());

    // The working set starts as a copy of the global set, so every edit happens on the copy.
    // Without a global manager it starts empty.
    m_workingSet->clear();
    if (global)
        m_workingSet->copyFrom(global);
    // The combo is filled with its signals blocked, so the selected template is loaded explicitly
    // afterwards.
    fillTemplatesCombo();
    loadSelectedTemplate();

    // The test dialog reads the same working set, so it sees templates as they are updated here.
    m_testDialog = new templatesTestDialog(m_workingSet, this, testPanel);
    m_testDialog->hide();

    setResizable(true);
    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("templatesEditor"));
    applySkin();

    // A skeleton that cannot be read from the resources stays an empty string.
    m_multiframeSkeleton = readSkeleton(QStringLiteral(":/Template/Resources/multiframe_template_skeleton.txt"));
    m_singleHostSkeleton = readSkeleton(QStringLiteral(":/Template/Resources/singlehost_template_skeleton.txt"));
    m_broadcastSkeleton = readSkeleton(QStringLiteral(":/Template/Resources/broadcast_template_skeleton.txt"));
    m_imageSlicingSkeleton =
        readSkeleton(QStringLiteral(":/Template/Resources/imageslicing_template_skeleton.txt"));
}

templateseditor::~templateseditor()
{
    // Drops the reference held on the shown template.
    setCurrent(nullptr);
}

QString templateseditor::readSkeleton(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void templateseditor::buildForm(const CodeEditor::SettingsSource &editorSettings)
{
    QDialog *form = innerDialog;
    form->setObjectName(QStringLiteral("templateseditorClass"));
    form->setWindowModality(Qt::ApplicationModal);
    form->resize(574, 510);
    form->setWindowTitle(tr("Templates editor"));
    auto *outer = new QVBoxLayout(form);
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    auto *grid = new QGridLayout;
    grid->setSpacing(6);

    auto *label = new QLabel(tr("Template:"), form);
    label->setObjectName(QStringLiteral("label"));
    grid->addWidget(label, 1, 0);
    m_combo = new QComboBox(form);
    m_combo->setObjectName(QStringLiteral("templatesCombo"));
    grid->addWidget(m_combo, 1, 1, 1, 2);
    m_update = editorButton(QStringLiteral("updateTemplate"), tr("Update"), form);
    grid->addWidget(m_update, 1, 3);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 7);
    m_confirm = editorButton(QStringLiteral("confirmChanges"), tr("Confirm changes"), form);
    grid->addWidget(m_confirm, 1, 8);

    auto *label4 = new QLabel(tr("Filename:"), form);
    label4->setObjectName(QStringLiteral("label_4"));
    grid->addWidget(label4, 4, 0);
    m_fileName = new QLabel(form);
    m_fileName->setObjectName(QStringLiteral("templateFilename"));
    grid->addWidget(m_fileName, 4, 1, 1, 2);
    m_create = editorButton(QStringLiteral("newTemplate"), tr("Create"), form);
    grid->addWidget(m_create, 4, 3);
    m_discard = editorButton(QStringLiteral("discardChanges"), tr("Discard changes"), form);
    grid->addWidget(m_discard, 4, 8);

    auto *label2 = new QLabel(tr("Unique ID:"), form);
    label2->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(label2, 5, 0);
    m_uid = new QLabel(form);
    m_uid->setObjectName(QStringLiteral("templateUniqueId"));
    grid->addWidget(m_uid, 5, 1, 1, 2);
    m_import = editorButton(QStringLiteral("importTemplate"), tr("Import"), form);
    grid->addWidget(m_import, 5, 3);

    m_properties = editorButton(QStringLiteral("editTemplate"), tr("Properties"), form);
    grid->addWidget(m_properties, 6, 0);
    m_validate = editorButton(QStringLiteral("validateTemplate"), tr("Validate"), form);
    grid->addWidget(m_validate, 6, 1);
    m_remove = editorButton(QStringLiteral("removeTemplate"), tr("Remove"), form);
    grid->addWidget(m_remove, 6, 2);
    m_export = editorButton(QStringLiteral("exportTemplate"), tr("Export"), form);
    grid->addWidget(m_export, 6, 3);
    m_test = editorButton(QStringLiteral("testTemplate"), tr("Test"), form);
    grid->addWidget(m_test, 6, 8);
    outer->addLayout(grid);

    m_editor = new CodeEditor(form);
    m_editor->setObjectName(QStringLiteral("templatesEditor"));
    m_editor->setSettingsSource(editorSettings);
    m_editor->setTabStopDistance(20);
    outer->addWidget(m_editor);

    auto *createMenu = new QMenu(m_create);
    createMenu->addAction(tr("From current"), this, &templateseditor::slotCreateFromCurrent);
    createMenu->addSeparator();
    createMenu->addAction(tr("Multiframe"), this, &templateseditor::slotCreateFromMF);
    createMenu->addAction(tr("Image slicing"), this, &templateseditor::slotCreateFromSF);
    createMenu->addAction(tr("Single host"), this, &templateseditor::slotCreateFromSH);
    createMenu->addAction(tr("Broadcast"), this, &templateseditor::slotCreateFromBR);
    m_create->setMenu(createMenu);
    auto *importMenu = new QMenu(m_import);
    importMenu->addAction(tr("From file"), this, &templateseditor::slotImportFromFile);
    importMenu->addAction(tr("Entire set from folder"), this, &templateseditor::slotImportSet);
    m_import->setMenu(importMenu);
    auto *exportMenu = new QMenu(m_export);
    exportMenu->addAction(tr("To file"), this, &templateseditor::slotExportToFile);
    exportMenu->addAction(tr("Entire set to folder"), this, &templateseditor::slotExportSet);
    m_export->setMenu(exportMenu);

    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &templateseditor::loadSelectedTemplate);
    connect(m_properties, &QPushButton::clicked, this, &templateseditor::editTemplate);
    connect(m_validate, &QPushButton::clicked, this, QOverload<>::of(&templateseditor::validate));
    connect(m_test, &QPushButton::clicked, this, &templateseditor::testTemplate);
    connect(m_editor, &QPlainTextEdit::undoAvailable, this, &templateseditor::undoAvailable);
    connect(m_update, &QPushButton::clicked, this, &templateseditor::updateTemplate);
    connect(m_remove, &QPushButton::clicked, this, &templateseditor::removeTemplate);
    m_gate.guard(this, {m_confirm});
    connect(m_confirm, &QPushButton::clicked, this, &templateseditor::confirmChanges);
    connect(m_discard, &QPushButton::clicked, this, &templateseditor::discardChanges);
}

int templateseditor::currentUid() const
{
    return m_current ? m_current->getID() : -1;
}

void templateseditor::setCurrent(RTemplate *templ)
{
    // setCurrent takes over the caller's reference. The previous template is released once, and
    // the new one is released by the next setCurrent, nullptr included.
    if (m_current)
        m_current->Release();
    m_current = templ;
}

bool templateseditor::isUsedByQueue(int uid) const
{
    // Without a provider, no UID counts as used by the queue.
    return m_templatesInUse && m_templatesInUse().contains(uid);
}

QString templateseditor::choosePath(PathKind kind, const QString &caption, const QString &key,
                                    const QString &filter)
{
    const QString folder = folderSetting(key);
    // An injected chooser replaces the file dialogs and gets the remembered folder as its start.
    if (m_choosePath)
        return m_choosePath(kind, caption, folder, filter);
    switch (kind) {
    case PathKind::OpenFile:
        return QFileDialog::getOpenFileName(this, caption, folder, filter);
    case PathKind::SaveFile:
        return QFileDialog::getSaveFileName(this, caption, folder, filter);
    case PathKind::Folder:
        return QFileDialog::getExistingDirectory(this, caption, folder, QFileDialog::ShowDirsOnly);
    }
    return QString();
}

QString templateseditor::folderSetting(const QString &key) const
{
    return QSettings().value(key).toString();
}

void templateseditor::rememberFolder(const QString &key, const QString &path)
{
    const QFileInfo info(path);
    // For a file, the folder holding it is stored, e.g. /a/b/t.py stores /a/b; a chosen folder is
    // stored as it is.
    QSettings().setValue(key, info.isDir() ? path : info.absolutePath());
}

void templateseditor::clearUndoHistory()
{
    QTextDocument *document = m_editor->document();
    // Switching undo/redo off and on empties the undo history, so the applied text becomes the new
    // baseline.
    document->setUndoRedoEnabled(false);
    document->setModified(false);
    document->setUndoRedoEnabled(true);
}

void templateseditor::resetButtonsState()
{
    // While text or properties are pending, Update is enabled and Create, Import and Confirm wait
    // until the change is applied. Remove needs a shown template with a positive UID.
    const bool pending = m_textPending || m_propertiesPending;
    m_update->setEnabled(pending);
    m_create->setEnabled(!pending);
    m_import->setEnabled(!pending);
    m_confirm->setEnabled(!pending);
    m_remove->setEnabled(m_current && m_current->getID() > 0);
}

void templateseditor::fillTemplatesCombo()
{
    // The selection is remembered by UID, not by index, because the list is rebuilt and then
    // sorted.
    const QVariant remembered = m_combo->currentIndex() >= 0 ? m_combo->currentData() : QVariant();
    m_combo->blockSignals(true);
    m_combo->clear();
    int selected = -1;
    // Each template is released, then the next one is asked for by the current UID.
    for (RTemplate *templ = m_workingSet->getFirstTemplate(); templ;) {
        const int uid = templ->getID();
        m_combo->addItem(QStringLiteral("%1 (%2)").arg(templ->getName()).arg(uid), uid);
        if (remembered.isValid() && remembered.toInt() == uid)
            selected = m_combo->count() - 1;
        templ->Release();
        templ = m_workingSet->getNextTemplate(uid);
    }
    // If the remembered UID is gone, the first entry is selected; an empty set leaves index -1.
    if (selected < 0 && m_combo->count() > 0)
        selected = 0;
    m_combo->setCurrentIndex(selected);
    // Sorting by text puts the entries in name order. QComboBox tracks its current item through
    // the sort, so the selection survives it.
    m_combo->model()->sort(0, Qt::AscendingOrder);
    m_combo->blockSignals(false);
}

void templateseditor::loadSelectedTemplate()
{
    // Leaving unapplied text asks first. Answering No puts the combo back on the loaded entry with
    // signals blocked, so this slot does not run again.
    if (m_textPending
        && QSkinnedMessageBox::warning(this, RovaneTexts::title(),
                                       tr("Current template has not been updated, changes will be "
                                          "lost! Do you want to continue ?"),
                                       QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::No) {
        m_combo->blockSignals(true);
        m_combo->setCurrentIndex(m_loadedIndex);
        m_combo->blockSignals(false);
        return;
    }
    m_textPending = false;
    m_propertiesPending = false;
    setCurrent(nullptr);
    m_fileName->clear();
    m_uid->clear();
    QTextDocument *document = m_editor->document();
    // Undo is off while the text is replaced, so loading a template does not count as an edit.
    document->setUndoRedoEnabled(false);
    m_editor->clear();

    // m_loadedIndex is the entry that a No to the question above returns to.
    m_loadedIndex = m_combo->currentIndex();
    if (m_loadedIndex >= 0) {
        if (RTemplate *templ = m_workingSet->getTemplate(m_combo->currentData().toInt())) {
            setCurrent(templ);
            m_editor->setPlainText(templ->getContent());
            m_fileName->setText(templ->getFileName());
            m_uid->setText(QStringLiteral("%1").arg(templ->getID()));
        }
    }
    // Cleared again after the text change, so the freshly loaded text counts as unchanged.
    m_textPending = false;
    resetButtonsState();
    document->setModified(false);
    document->setUndoRedoEnabled(true);
}

void templateseditor::undoAvailable(bool available)
{
    // Available undo is taken as unapplied edits. Once any edit happens, the set counts as changed
    // for the discard question, even if the edit is later undone.
    m_textPending = available;
    if (available)
        m_setChanged = true;
    resetButtonsState();
}

bool templateseditor::validate()
{
    return validate(true);
}

bool templateseditor::validate(bool showDialog)
{
    if (!m_current)
        return false;
    QString error;
    // The editor's text is parsed; the resulting template is only checked for its UID and then
    // released.
    RTemplate *parsed = m_workingSet->parsePython(m_editor->toPlainText(), m_fileName->text(), false, error, false);
    if (!parsed) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                     tr("Error while parsing the template:\n%1").arg(error));
        return false;
    }
    // A text whose setID differs from the shown template's UID fails. UIDs change only through the
    // Properties dialog, which also rewrites the setID call.
    const bool sameUid = parsed->getID() == m_current->getID();
    parsed->Release();
    if (!sameUid) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                     tr("Invalid UID assigned to existing template! Please change "
                                        "the UID using the edit button!"));
        return false;
    }
    if (showDialog)
        QSkinnedMessageBox::information(this, RovaneTexts::title(),
                                        tr("Template content syntactically valid!"));
    return true;
}

void templateseditor::updateTemplate()
{
    // Nothing is applied without pending text; a failed parse or UID check has already shown its
    // error.
    if (!m_textPending || !validate(false))
        return;
    // The file name is taken before the old template is unloaded and its reference dropped; the
    // text is then parsed back into the set under that name.
    const QString fileName = m_current->getFileName();
    m_workingSet->unloadTemplate(m_current->getID());
    setCurrent(nullptr);
    QString error;
    // If this parse fails, m_current stays null and Remove is disabled.
    setCurrent(m_workingSet->parsePython(m_editor->toPlainText(), fileName, true, error, true));
    m_textPending = false;
    m_propertiesPending = false;
    resetButtonsState();
    // The applied text becomes the undo baseline, the combo is rebuilt because the name may have
    // changed, and the test dialog shows the new version.
    clearUndoHistory();
    fillTemplatesCombo();
    updateTestTemplate();
}

bool templateseditor::updateTestTemplate()
{
    // Without a shown template the test dialog cannot be refreshed, and the error box says so.
    if (!m_current) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(), tr("Please select a valid template engine!"));
        return false;
    }
    m_testDialog->showTemplate(m_current->getID());
    return true;
}

void templateseditor::testTemplate()
{
    // The test window opens only for text that parses with the shown template's UID.
    if (validate(false) && updateTestTemplate()) {
        m_testDialog->show();
        m_testDialog->raise();
    }
}

void templateseditor::createFromSkeleton(const QString &skeleton)
{
    // The next free UID is proposed and also names the default file, e.g. UID 12 gives
    // untitled_12.py.
    const int proposedUid = m_workingSet->getNextFreeUID();
    ::editTemplate dialog(m_workingSet);
    dialog.setNewTemplate(true);
    dialog.setFileName(QStringLiteral("untitled_%1.py").arg(proposedUid));
    dialog.setUID(proposedUid);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QString text = skeleton;
    // Every setID call in the skeleton gets the UID chosen in the dialog, e.g. self.setID(5)
    // becomes self.setID(12).
    text.replace(SetIdCall, QStringLiteral("self.setID(%1)").arg(dialog.uid()));
    m_editor->setPlainText(text);
    setCurrent(nullptr);
    QString error;
    // The new text is parsed straight into the working set. On failure the labels are cleared and
    // the editor keeps the text that failed.
    RTemplate *created = m_workingSet->parsePython(text, dialog.fileName(), true, error, true);
    setCurrent(created);
    if (!created) {
        m_fileName->clear();
        m_uid->clear();
        resetButtonsState();
        QMessageBox::critical(this, RovaneTexts::title(), tr("Failed to install a new template: %1").arg(error));
        return;
    }
    m_setChanged = true;
    m_combo->blockSignals(true);
    // The new entry is added and selected with signals blocked, so loadSelectedTemplate does not
    // run. fillTemplatesCombo then rebuilds and sorts the list and keeps the new UID selected, so
    // m_loadedIndex is read again for its sorted position.
    m_combo->addItem(QStringLiteral("%1 (%2)").arg(created->getName()).arg(created->getID()), created->getID());
    m_combo->setCurrentIndex(m_combo->count() - 1);
    m_loadedIndex = m_combo->currentIndex();
    m_combo->blockSignals(false);
    m_fileName->setText(created->getFileName());
    m_uid->setText(QStringLiteral("%1").arg(created->getID()));
    fillTemplatesCombo();
    m_loadedIndex = m_combo->currentIndex();
    resetButtonsState();
}

void templateseditor::slotCreateFromCurrent()
{
    // Only editor text that parses with the shown UID is copied; the copy then gets the UID chosen
    // in the dialog.
    if (m_current && validate(false))
        createFromSkeleton(m_editor->toPlainText());
}

void templateseditor::slotCreateFromMF() { createFromSkeleton(m_multiframeSkeleton); }
void templateseditor::slotCreateFromSF() { createFromSkeleton(m_imageSlicingSkeleton); }
void templateseditor::slotCreateFromSH() { createFromSkeleton(m_singleHostSkeleton); }
void templateseditor::slotCreateFromBR() { createFromSkeleton(m_broadcastSkeleton); }

void templateseditor::editTemplate()
{
    if (!m_current)
        return;
    ::editTemplate dialog(m_workingSet);
    dialog.setFileName(m_current->getFileName());
    dialog.setUID(m_current->getID());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const int newUid = dialog.uid();
    // A UID change rewrites the setID call in the text. It is refused when the text has no such
    // call to rewrite, or while the queue still uses the old UID.
    const bool uidChanged = newUid != m_current->getID();
    if (uidChanged) {
        QString text = m_editor->toPlainText();
        if (!text.contains(SetIdCall)) {
            QSkinnedMessageBox::critical(this, RovaneTexts::title(), tr("Missing class SetID() function call!"));
            return;
        }
        if (isUsedByQueue(m_current->getID())) {
            QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                         tr("You're attempting to change an UID actually allocated in "
                                            "your job queue!"));
            return;
        }
        text.replace(SetIdCall, QStringLiteral("self.setID(%1)").arg(newUid));
        m_setChanged = true;
        m_textPending = true;
        m_propertiesPending = true;
        resetButtonsState();
        m_editor->setPlainText(text);
        // The combo entry takes the new UID, so the rebuild below keeps it selected.
        m_combo->setItemData(m_combo->currentIndex(), newUid);
    }
    // A change of either UID or file name reinstalls the template: the old one is unloaded and the
    // editor text is parsed under the dialog's file name.
    if (uidChanged || dialog.fileName() != m_current->getFileName()) {
        m_workingSet->unloadTemplate(m_current->getID());
        setCurrent(nullptr);
        QString error;
        setCurrent(m_workingSet->parsePython(m_editor->toPlainText(), dialog.fileName(), true, error, true));
        m_setChanged = true;
        fillTemplatesCombo();
        m_loadedIndex = m_combo->currentIndex();
        // A failed parse leaves m_current null and both labels empty.
        m_fileName->setText(m_current ? m_current->getFileName() : QString());
        m_uid->setText(m_current ? QStringLiteral("%1").arg(m_current->getID()) : QString());
        resetButtonsState();
    }
}

void templateseditor::removeTemplate()
{
    // The question comes first; with no shown template, a Yes does nothing.
    if (QSkinnedMessageBox::warning(this, RovaneTexts::title(),
                                    tr("Are you sure you want to remove the current template ?"),
                                    QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes
        || !m_current)
        return;
    BusyCursor busy;
    const int uid = m_current->getID();
    // A template that queued jobs use stays. Otherwise it is unloaded, and m_textPending is
    // cleared so that loading the first remaining entry, or nothing if the set is empty, asks no
    // question.
    if (isUsedByQueue(uid)) {
        busy.restore();
        QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                     tr("Template is currently used inside your queue. You won't be "
                                        "able to remove it until you remove its jobs!"));
    } else {
        m_workingSet->unloadTemplate(uid);
        m_setChanged = true;
        m_textPending = false;
        fillTemplatesCombo();
        loadSelectedTemplate();
    }
    busy.restore();
    m_textPending = false;
    resetButtonsState();
}

void templateseditor::slotImportFromFile()
{
    const QString path = choosePath(PathKind::OpenFile, tr("Choose a file"), ImportKey, FileFilter);
    if (path.isEmpty())
        return;
    BusyCursor busy;
    // The folder is remembered even if the file then fails to open.
    rememberFolder(ImportKey, path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        busy.restore();
        QSkinnedMessageBox::warning(this, RovaneTexts::title(),
                                    tr("Cannot read file %1:\n%2.").arg(path, file.errorString()));
        return;
    }
    m_editor->clear();
    // The imported text replaces the editor's text but is not installed. It stays pending until
    // Update, which needs its setID to match the shown template's UID.
    m_editor->setPlainText(QString::fromUtf8(file.readAll()));
    m_textPending = true;
    m_setChanged = true;
    resetButtonsState();
}

void templateseditor::slotExportToFile()
{
    const QString path = choosePath(PathKind::SaveFile, tr("Choose a file"), ImportKey, FileFilter);
    if (path.isEmpty())
        return;
    rememberFolder(ImportKey, path);
    BusyCursor busy;
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file as
    // it was.
    QSaveFile file(path);
    const QByteArray bytes = m_editor->toPlainText().toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(bytes) != bytes.size()
        || !file.commit()) {
        busy.restore();
        QSkinnedMessageBox::warning(this, RovaneTexts::title(),
                                    tr("Cannot write file %1:\n%2.").arg(path, file.errorString()));
    }
}

void templateseditor::slotImportSet()
{
    const QString folder = choosePath(PathKind::Folder, tr("Choose a directory"), ImportSetKey, QString());
    if (folder.isEmpty())
        return;
    rememberFolder(ImportSetKey, folder);
    BusyCursor busy;
    // Files are parsed into a separate manager first, so a bad file or a missing UID leaves the
    // working set as it was. discard destroys that manager on each exit path.
    RManager *imported = RManager::allocateClass();
    auto discard = [&] { RManager::destroyClass(imported); };

    // Only *.py files directly inside the folder are read, in name order ignoring case.
    const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("*.py")}, QDir::Files,
                                                             QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            busy.restore();
            QSkinnedMessageBox::warning(this, RovaneTexts::title(),
                                        tr("Cannot read file %1:\n%2.").arg(entry.filePath(), file.errorString()));
            discard();
            return;
        }
        QString error;
        RTemplate *parsed = imported->parsePython(QString::fromUtf8(file.readAll()), entry.fileName(), true, error, true);
        if (!parsed) {
            busy.restore();
            QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                         tr("Error while parsing the template:\n%1").arg(error));
            discard();
            return;
        }
        parsed->Release();
    }
    // Every positive UID the queue uses must be in the imported set, because the imported set
    // replaces the working set whole.
    if (m_templatesInUse) {
        for (int uid : m_templatesInUse()) {
            if (uid <= 0)
                continue;
            RTemplate *found = imported->getTemplate(uid);
            if (!found) {
                busy.restore();
                QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                             tr("The files you've imported do not contain one or more "
                                                "template(s) actually used in your queue!"));
                discard();
                return;
            }
            found->Release();
        }
    }
    // The imported set replaces the working set, the shown template is dropped and the first entry
    // is loaded.
    m_workingSet->clear();
    m_workingSet->copyFrom(imported);
    setCurrent(nullptr);
    m_textPending = false;
    m_propertiesPending = false;
    m_setChanged = true;
    fillTemplatesCombo();
    loadSelectedTemplate();
    discard();
}

void templateseditor::slotExportSet()
{
    const QString folder = choosePath(PathKind::Folder, tr("Choose a directory"), ImportSetKey, QString());
    if (folder.isEmpty())
        return;
    rememberFolder(ImportSetKey, folder);
    BusyCursor busy;
    // Each template is written as its own file. Writing stops at the first failure, and files
    // already written are kept.
    for (RTemplate *templ = m_workingSet->getFirstTemplate(); templ;) {
        const int uid = templ->getID();
        const QString name = templ->getFileName();
        const QString path = folder + QDir::separator() + name;
        const QByteArray bytes = templ->getContent().toUtf8();
        templ->Release();
        // A template's file name came from a file or the dispatcher: only a
        // bare name may be written, and only inside the chosen folder.
        QString failure;
        if (!::editTemplate::isBareFileName(name)) {
            failure = tr("not a plain file name");
        } else {
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(bytes) != bytes.size()
                || !file.commit())
                failure = file.errorString();
        }
        if (!failure.isEmpty()) {
            busy.restore();
            QSkinnedMessageBox::warning(this, RovaneTexts::title(),
                                        tr("Cannot write file %1:\n%2.").arg(QDir::toNativeSeparators(path), failure));
            return;
        }
        // The next template is found by the UID read before the release.
        templ = m_workingSet->getNextTemplate(uid);
    }
}

void templateseditor::confirmChanges()
{
    // If the gate refuses to close, nothing changes.
    if (!m_gate.mayClose(this))
        return;
    if (QSkinnedMessageBox::warning(this, RovaneTexts::title(),
                                    tr("Are you sure you want to confirm the changes ?\nDispatcher will "
                                       "be totally locked during the update phase!"),
                                    QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Only after both checks is the working set's hash map filled; the shown template's reference
    // is released before accepting.
    m_workingSet->fillInternalHashesMap();
    setCurrent(nullptr);
    QDialog::accept();
}

void templateseditor::discardChanges()
{
    // The question is asked only once something has changed the set or its text; otherwise the
    // dialog closes at once.
    if (m_setChanged
        && QSkinnedMessageBox::warning(this, RovaneTexts::title(), tr("Are you sure you want to discard the changes ?"),
                                       QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return;
    setCurrent(nullptr);
    QDialog::reject();
}

void templateseditor::reject()
{
    // Closing through reject asks the same question as the Discard changes button.
    discardChanges();
}
