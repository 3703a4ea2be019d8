/*
 * Keeps all seven template texts in m_templates and shows one at a time in the text editor.
 * m_shown is the index whose text the editor holds, and m_modified says whether that text was
 * edited since it was loaded. An edit reaches m_templates only through Apply or a Yes to the save
 * question, which is asked when switching templates or pressing OK. m_given keeps the texts as
 * setTemplates received them, so preAccept checks the tags only in templates that differ from
 * them.
 */
#include "templatesEditorDialog.h"

#include "MailTemplates.h"

#include <widgets/QSkinnedMessageBox.h>
#include <widgets/RovaneTexts.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

templatesEditorDialog::templatesEditorDialog(QWidget *parent) : QSkinnedDialog(parent, Qt::WindowFlags(), true)
{
    // Seven empty entries exist from the start, so saveItem's m_templates[index] and the at(i) in
    // preAccept stay within range before any setTemplates.
    for (int i = 0; i < MailTemplates::Count; ++i)
        m_templates << QString();
    m_given = m_templates;
    innerDialog->setObjectName(QStringLiteral("templatesEditorDialogClass"));
    innerDialog->setWindowTitle(tr("Mail templates"));
    setWindowTitle(innerDialog->windowTitle());
    resize(582, 345);
    setWindowModality(Qt::ApplicationModal);

    auto *column = new QVBoxLayout(innerDialog);
    auto *top = new QHBoxLayout;
    auto *current = new QLabel(tr("Template:"));
    current->setObjectName(QStringLiteral("currentTemplate"));
    m_choice = new QComboBox;
    m_choice->setObjectName(QStringLiteral("templatesList"));
    m_choice->addItems(MailTemplates::names());
    m_restore = new QPushButton(tr("Restore to default"));
    m_restore->setObjectName(QStringLiteral("restoreDefaults"));
    m_restore->setAutoDefault(false);
    top->addWidget(current);
    top->addWidget(m_choice);
    top->addStretch(1);
    top->addWidget(m_restore);
    column->addLayout(top);
    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("templateText"));
    m_text->setTabStopDistance(20);
    column->addWidget(m_text, 1);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply);
    column->addWidget(m_buttons);

    connect(m_restore, &QPushButton::clicked, this, &templatesEditorDialog::restoreDefaults);
    // Connected only after the items are added, so filling the choice does not run
    // templateChanged.
    connect(m_choice, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &templatesEditorDialog::templateChanged);
    // Fires for programmatic setPlainText too; this is what marks restoreDefaults' text as
    // modified. loadShown resets the flag after loading.
    connect(m_text, &QPlainTextEdit::textChanged, this, &templatesEditorDialog::textChanged);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &templatesEditorDialog::preAccept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_buttons, &QDialogButtonBox::clicked, this, &templatesEditorDialog::buttonClicked);

    m_buttons->button(QDialogButtonBox::Apply)->setEnabled(false);
    m_modified = false;
    setResizable(true);
    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("mailTemplatesEditor"));
    applySkin();
}

void templatesEditorDialog::setTemplates(const QStringList &templates)
{
    // value() gives an empty text for a missing entry, and entries past the seventh are ignored.
    for (int i = 0; i < MailTemplates::Count; ++i)
        m_templates[i] = templates.value(i);
    m_given = m_templates;
    // What was shown belongs to no template any more.
    m_modified = false;
    // With m_modified cleared there is no save question; the current choice is loaded from the new
    // texts.
    templateChanged();
}

void templatesEditorDialog::getTemplates(QStringList &templates) const
{
    templates = m_templates;
}

void templatesEditorDialog::loadShown(int index)
{
    // Undo is off while loading, so the loaded text starts a fresh history.
    m_text->setUndoRedoEnabled(false);
    m_text->clear();
    m_text->setPlainText(m_templates.value(index));
    // The loaded text starts a fresh undo history.
    m_text->setUndoRedoEnabled(true);
    // Cleared after setPlainText, because that call has just set it through textChanged.
    m_modified = false;
    m_buttons->button(QDialogButtonBox::Apply)->setEnabled(false);
    m_shown = index;
}

void templatesEditorDialog::templateChanged()
{
    // The question saves into m_shown, the template being left, not the one just chosen. Cancel
    // sets the choice back under a blocker so that this slot does not run again.
    if (m_modified && !askToSave(m_shown)) {
        const QSignalBlocker block(m_choice);
        m_choice->setCurrentIndex(m_shown);
        return;
    }
    // currentIndex is -1 when the choice is empty; that is clamped to 0.
    loadShown(std::max(0, m_choice->currentIndex()));
}

void templatesEditorDialog::textChanged()
{
    m_modified = true;
    m_buttons->button(QDialogButtonBox::Apply)->setEnabled(true);
}

void templatesEditorDialog::saveItem(int selectedItem)
{
    // An out-of-range index stores into template 0. m_modified is left for the caller to clear.
    const int index = selectedItem >= 0 && selectedItem < MailTemplates::Count ? selectedItem : 0;
    m_templates[index] = m_text->toPlainText();
    m_buttons->button(QDialogButtonBox::Apply)->setEnabled(false);
}

void templatesEditorDialog::buttonClicked(QAbstractButton *button)
{
    // clicked fires for every button; OK and Cancel are handled through accepted and rejected.
    if (m_buttons->buttonRole(button) != QDialogButtonBox::ApplyRole)
        return;
    // Between template switches the current index equals m_shown, so this stores the text the
    // editor holds.
    saveItem(m_choice->currentIndex());
    m_modified = false;
}

bool templatesEditorDialog::askToSave(int index)
{
    const int answer = QSkinnedMessageBox::question(
        this, RovaneTexts::title(),
        tr("The current template has not been saved! Do you want to save the changes ?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Cancel returns false so the caller keeps everything as it is; No returns true without
    // storing, and the text is lost when the next load replaces it.
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Yes)
        saveItem(index);
    return true;
}

void templatesEditorDialog::restoreDefaults()
{
    // Only the editor text changes; the default reaches m_templates on Apply or a Yes.
    m_text->setPlainText(MailTemplates::defaultText(m_choice->currentIndex()));
    m_buttons->button(QDialogButtonBox::Apply)->setEnabled(true);
}

void templatesEditorDialog::preAccept()
{
    if (m_modified && !askToSave(m_choice->currentIndex()))
        return;
    // A tag the dispatcher cannot fill would reach the mails as it stands.
    // Only the user's edits are held against the user.
    QStringList problems;
    // Templates left as handed in pass even if their tags are broken, while a restored default
    // that differs from the given text is checked.
    for (int i = 0; i < MailTemplates::Count; ++i)
        if (m_templates.at(i) != m_given.value(i))
            problems << MailTemplates::problems(i, m_templates.at(i));
    if (!problems.isEmpty()) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                     tr("Some templates cannot be used as they are:\n\n%1")
                                         .arg(problems.join(QLatin1Char('\n'))));
        return;
    }
    accept();
}
