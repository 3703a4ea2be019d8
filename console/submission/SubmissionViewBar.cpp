/*
 * Provides the button bar under the submission form and its Presets menu. The menu is rebuilt each
 * time it opens from the console's preset list, showing only presets whose job uses the current
 * job's template. Each entry maps through the signal mapper to its list position as text, and
 * presetAction turns that back into an index, copies the preset's job into the form's job and
 * reloads the fields. Until setPresets gives a non-null list, the menu shows only its fixed
 * entries, and Add and Manage do nothing.
 */
#include "SubmissionViewBar.h"

#include "SubmissionPrompts.h"
#include "SubmissionView.h"
#include "manageSubmissionPresets.h"

#include <jobs/job.h>
#include <jobs/jobPreset.h>
#include <layouts/QFlowLayout.h>

#include <QAction>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QSignalMapper>

// The menu and the mapper are created without a parent, so the destructor frees them by hand.
SubmissionViewBar::SubmissionViewBar(SubmissionView *view, SubmissionPrompts &prompts, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_prompts(prompts)
    , m_presetsButton(new QPushButton(tr("Presets"), this))
    , m_submit(new QPushButton(tr("Submit"), this))
    , m_edit(new QPushButton(tr("Edit"), this))
    , m_load(new QPushButton(tr("Load"), this))
    , m_save(new QPushButton(tr("Save"), this))
    , m_menu(new QMenu)
    , m_mapper(new QSignalMapper)
{
    // The buttons wrap onto more rows rather than make a narrow panel wider.
    auto *layout = new QFlowLayout(2, -1, -1);
    setLayout(layout);
    layout->addWidget(m_submit);
    layout->addWidget(m_edit);
    layout->addWidget(m_presetsButton);
    layout->addWidget(m_load);
    layout->addWidget(m_save);
    m_presetsButton->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &SubmissionViewBar::preparePresetsMenu);
    // mappedString carries the text that preparePresetsMenu set for the triggered action, which is
    // the preset's position in the list.
    connect(m_mapper, &QSignalMapper::mappedString, this, &SubmissionViewBar::presetAction);
}

SubmissionViewBar::~SubmissionViewBar()
{
    delete m_menu;
    delete m_mapper;
}

void SubmissionViewBar::setPresets(QList<jobPreset *> *presets, QAbstractItemModel *templates)
{
    m_presets = presets;
    m_templates = templates;
}

void SubmissionViewBar::preparePresetsMenu()
{
    m_menu->clear();
    // The menu owns its actions; clearing it frees the previous ones.
    QAction *defaults = m_menu->addAction(tr("Defaults"));
    m_menu->addSeparator();
    QAction *add = m_menu->addAction(tr("Add preset"));
    QAction *manage = m_menu->addAction(tr("Manage presets"));
    m_menu->addSeparator();
    connect(defaults, &QAction::triggered, this, &SubmissionViewBar::setDefaults);
    connect(add, &QAction::triggered, this, &SubmissionViewBar::addPreset);
    connect(manage, &QAction::triggered, this, &SubmissionViewBar::managePreset);
    // Without a preset list, the menu keeps only Defaults, Add preset and Manage presets.
    if (!m_presets)
        return;
    // By name; of two presets sharing a name the later one is listed.
    const int templateId = m_view->currentJob()->getTemplateID();
    // QMap orders by key, so presets appear in name order. The value is the position in the list,
    // so a preset at position 3 is mapped to "3".
    QMap<QString, int> byName;
    for (int i = 0; i < m_presets->size(); ++i) {
        const jobPreset *preset = m_presets->at(i);
        if (preset->job() && preset->job()->getTemplateID() == templateId)
            byName.insert(preset->name(), i);
    }
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        QAction *action = m_menu->addAction(it.key());
        m_mapper->setMapping(action, QString::number(it.value()));
        connect(action, &QAction::triggered, m_mapper, QOverload<>::of(&QSignalMapper::map));
    }
}

// The text is checked against the list's current bounds. A non-numeric text gives 0 through toInt.
void SubmissionViewBar::presetAction(const QString &index)
{
    const int position = index.toInt();
    if (!m_presets || position < 0 || position >= m_presets->size() || !m_presets->at(position)->job())
        return;
    m_view->currentJob()->copyFrom(m_presets->at(position)->job(), true, false);
    // The fields are rebuilt from the job after the copy, so the form shows the preset's values.
    m_view->reloadJobFields(m_view->currentJob()->getTemplateID());
}

void SubmissionViewBar::addPreset()
{
    if (!m_presets)
        return;
    const int templateId = m_view->currentJob()->getTemplateID();
    // A name counts as taken only among presets of the same template, so a preset of another
    // template may share it.
    const auto taken = [this, templateId](const QString &name) {
        for (const jobPreset *preset : qAsConst(*m_presets))
            if (preset->job() && preset->job()->getTemplateID() == templateId && preset->name() == name)
                return true;
        return false;
    };
    QString name;
    if (!m_prompts.askPresetName(this, taken, &name))
        return;
    // The form is written into the job first, so the preset captures the values shown on screen.
    m_view->buildJobFromFields();
    auto *preset = new jobPreset(m_view->currentJob());
    preset->setName(name);
    m_presets->append(preset);
}

void SubmissionViewBar::managePreset()
{
    if (!m_presets)
        return;
    manageSubmissionPresets dialog(*m_presets, m_templates, m_prompts, this);
    dialog.exec();
}

// The template defaults go into the job first; the form is then reloaded from that job.
void SubmissionViewBar::setDefaults()
{
    m_view->applyTemplateDefaults();
    m_view->loadJobIntoFields();
}
