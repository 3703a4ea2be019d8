/*
 * Lets the user rename, duplicate and delete submission presets grouped by template, working on
 * m_working, a list of new jobPreset objects built from the console's presets. The template list
 * comes from the templates model, and each preset item stores the index of its preset in
 * m_working, which selectedPreset reads back. Every edit changes m_working and then rebuilds the
 * preset list through loadPresets, so the stored indices are renewed after each change. accept
 * replaces the console's presets with objects built from m_working, and the destructor frees the
 * working objects whether the dialog was accepted or not.
 */
#include "manageSubmissionPresets.h"

#include "SubmissionPrompts.h"

#include <jobs/job.h>
#include <jobs/jobPreset.h>
#include <templates/templatesModel.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

// Builds a new jobPreset on the source's job() and gives it the source's name; the caller owns the
// result.
jobPreset *copyOfPreset(const jobPreset *source)
{
    auto *copy = new jobPreset(source->job());
    copy->setName(source->name());
    return copy;
}

// A preset without a job yields -1, so it is listed only under a template whose id is -1.
int templateOf(const jobPreset *preset)
{
    return preset->job() ? preset->job()->getTemplateID() : -1;
}

} // namespace

manageSubmissionPresets::manageSubmissionPresets(QList<jobPreset *> &presets, QAbstractItemModel *templates,
                                                 SubmissionPrompts &prompts, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
    , m_consolePresets(presets)
    , m_prompts(prompts)
    , m_templates(new QListWidget(innerDialog))
    , m_presets(new QListWidget(innerDialog))
    , m_rename(new QPushButton(tr("Rename"), innerDialog))
    , m_duplicate(new QPushButton(tr("Duplicate"), innerDialog))
    , m_delete(new QPushButton(tr("Delete"), innerDialog))
{
    innerDialog->setObjectName(QStringLiteral("manageSubmissionPresetsClass"));
    setWindowTitle(tr("Submission Presets"));
    resize(651, 384);
    auto *grid = new QGridLayout(innerDialog);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->addWidget(new QLabel(tr("Engines"), innerDialog), 0, 0);
    grid->addWidget(new QLabel(tr("Presets"), innerDialog), 0, 1);
    m_templates->setObjectName(QStringLiteral("templatesListView"));
    m_presets->setObjectName(QStringLiteral("presetsListView"));
    grid->addWidget(m_templates, 1, 0, 2, 1);
    grid->addWidget(m_presets, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    for (QPushButton *button : {m_rename, m_duplicate, m_delete}) {
        button->setEnabled(false);
        buttons->addWidget(button);
    }
    m_rename->setObjectName(QStringLiteral("renamePreset"));
    m_duplicate->setObjectName(QStringLiteral("duplicatePreset"));
    m_delete->setObjectName(QStringLiteral("deletePreset"));
    grid->addLayout(buttons, 2, 1);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, innerDialog);
    box->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(box, 3, 1);
    connect(box, &QDialogButtonBox::accepted, this, &manageSubmissionPresets::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // A null model leaves the template list empty. The local proxy sorts rows by column 1, which
    // gives each item its text, while column 0 gives the id kept in Qt::UserRole; the proxy is
    // only read here and goes away with the block.
    if (templates) {
        templatesProxyModel sorted;
        sorted.setSourceModel(templates);
        sorted.sort(1, Qt::AscendingOrder);
        for (int row = 0; row < sorted.rowCount(); ++row) {
            auto *item = new QListWidgetItem(sorted.index(row, 1).data().toString(), m_templates);
            item->setData(Qt::UserRole, sorted.index(row, 0).data().toInt());
        }
    }
    // Edits then change only these objects; the console's list is untouched until accept.
    for (const jobPreset *preset : qAsConst(m_consolePresets))
        m_working.append(copyOfPreset(preset));

    connect(m_presets, &QListWidget::itemSelectionChanged, this, &manageSubmissionPresets::loadSelection);
    connect(m_templates, &QListWidget::itemSelectionChanged, this, &manageSubmissionPresets::loadPresets);
    connect(m_rename, &QPushButton::clicked, this, &manageSubmissionPresets::renamePreset);
    connect(m_duplicate, &QPushButton::clicked, this, &manageSubmissionPresets::duplicatePreset);
    connect(m_delete, &QPushButton::clicked, this, &manageSubmissionPresets::deletePreset);

    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("submissionPresets"));
    applySkin();
}

// accept builds separate objects for the console, so the working ones are freed here in every
// case.
manageSubmissionPresets::~manageSubmissionPresets()
{
    qDeleteAll(m_working);
}

void manageSubmissionPresets::loadPresets()
{
    m_presets->clear();
    const QList<QListWidgetItem *> chosen = m_templates->selectedItems();
    if (!chosen.isEmpty()) {
        const int templateId = chosen.first()->data(Qt::UserRole).toInt();
        // Only presets of the selected template are listed, each item keeping its index in
        // m_working. Example: with A and C under template 1 and B under template 2 at indices 0, 1
        // and 2, selecting template 1 lists A with 0 and C with 2.
        for (int i = 0; i < m_working.size(); ++i) {
            if (templateOf(m_working.at(i)) != templateId)
                continue;
            auto *item = new QListWidgetItem(m_working.at(i)->name(), m_presets);
            item->setData(Qt::UserRole, i);
        }
    }
    loadSelection();
}

void manageSubmissionPresets::loadSelection()
{
    const bool selected = !m_presets->selectedItems().isEmpty();
    for (QPushButton *button : {m_rename, m_duplicate, m_delete})
        button->setEnabled(selected);
}

jobPreset *manageSubmissionPresets::selectedPreset() const
{
    const QList<QListWidgetItem *> chosen = m_presets->selectedItems();
    if (chosen.isEmpty())
        return nullptr;
    const int index = chosen.first()->data(Qt::UserRole).toInt();
    // The range check turns an index outside m_working into null instead of reading past the list.
    return index >= 0 && index < m_working.size() ? m_working.at(index) : nullptr;
}

// Names clash only within one template; except is skipped so a preset does not clash with itself.
bool manageSubmissionPresets::nameTaken(int templateId, const QString &name, const jobPreset *except) const
{
    for (const jobPreset *preset : m_working)
        if (preset != except && templateOf(preset) == templateId && preset->name() == name)
            return true;
    return false;
}

// Blank answers after trimming are refused too; the accepted name is kept as typed.
bool manageSubmissionPresets::askFreeName(const QString &label, const QString &initial, int templateId,
                                          const jobPreset *except, QString *name)
{
    for (;;) {
        if (!m_prompts.askText(this, label, initial, name))
            return false;
        if (name->trimmed().isEmpty())
            m_prompts.checkFailed(this, tr("Preset name cannot be empty!"));
        else if (nameTaken(templateId, *name, except))
            m_prompts.checkFailed(this, tr("Preset name already exists!"));
        else
            return true;
    }
}

void manageSubmissionPresets::renamePreset()
{
    jobPreset *preset = selectedPreset();
    if (!preset)
        return;
    QString name;
    // Passing the preset itself as except lets its current name be accepted again.
    if (!askFreeName(tr("Preset name:"), preset->name(), templateOf(preset), preset, &name))
        return;
    preset->setName(name);
    loadPresets();
}

void manageSubmissionPresets::duplicatePreset()
{
    jobPreset *preset = selectedPreset();
    if (!preset)
        return;
    QString name;
    // The suggestion is the name plus the translated " Copy"; with no exception the source's own
    // name counts as taken.
    if (!askFreeName(tr("New preset name:"), preset->name() + tr(" Copy"), templateOf(preset), nullptr, &name))
        return;
    jobPreset *copy = copyOfPreset(preset);
    copy->setName(name);
    // The copy goes to the end of m_working, so it is listed after the other presets of its
    // template.
    m_working.append(copy);
    loadPresets();
}

void manageSubmissionPresets::deletePreset()
{
    jobPreset *preset = selectedPreset();
    if (!preset || !m_prompts.ask(this, tr("Are you sure you want to remove the selected preset ?")))
        return;
    // The preset leaves the list before it is deleted; the rebuild then renumbers the remaining
    // items.
    m_working.removeOne(preset);
    delete preset;
    loadPresets();
}

void manageSubmissionPresets::accept()
{
    // The console's old objects are deleted before the list is cleared so none is left without an
    // owner; each working preset is then built anew for the console, leaving m_working to the
    // destructor.
    qDeleteAll(m_consolePresets);
    m_consolePresets.clear();
    for (const jobPreset *preset : qAsConst(m_working))
        m_consolePresets.append(copyOfPreset(preset));
    QSkinnedDialog::accept();
}
