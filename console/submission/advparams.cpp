/*
 * Two dialogs over one template's command-line presets. advparamsManager reads the template's
 * presets file into m_presets and lists them in a combo whose item data is the list index, or -1
 * for the placeholder entry. On OK it writes the whole list back and hands out the selected
 * preset's command line. Add and Modify open an advparamsEditor on a preset: the editor turns the
 * template's additional submission items into a grouped property sheet and fills it from the
 * preset's stored items. On OK the editor writes the sheet back into the preset and has the
 * template rebuild that preset's command line.
 */
#include "advparams.h"

#include "SubmissionPrompts.h"
#include "SubmissionSupport.h"

#include <ExtGroupBoxPropertyBrowser.h>
#include <ExtVariantFactory.h>
#include <ExtVariantManager.h>
#include <QtVariantProperty.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>
#include <rtemplate/RTemplateItem.h>
#include <rtemplate/RTemplateItemHolder.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <stdexcept>

using RTemplateEngine::RTemplate;
using RTemplateEngine::RTemplateItem;
using namespace SubmissionSupport;

namespace {

// Flattens the template's item holders into one list, keeping holder order and item order inside
// each holder; group names are dropped, so only the code that needs items by name uses this.
QList<RTemplateItem *> additionalItems(RTemplate *templ)
{
    QList<RTemplateItem *> items;
    for (RTemplateEngine::RTemplateItemHolder *holder : templ->getSubmissionAdditionalItems())
        items += holder->getVector();
    return items;
}

// Calls visit(item, property) for each additional item of the template that
// has a property.
template <typename Visit>
void forEachItemProperty(const RTemplateEngine::RManager *templates, int templateId,
                         const QMap<QString, QtVariantProperty *> &properties, Visit visit)
{
    // The template is looked up anew on every call, and an unknown id visits nothing. Items
    // without a property, which addItem skipped for an unsupported type, are passed over because
    // properties.value returns null for a missing name.
    HeldTemplate templ(templates, templateId);
    if (!templ.get())
        return;
    for (RTemplateItem *item : additionalItems(templ.get()))
        if (QtVariantProperty *property = properties.value(item->getName()))
            visit(item, property);
}

// Any item that is not a combo gives an empty list, so loadPreset falls back to index 0 and
// storePreset to empty text.
QList<RTemplateEngine::RTemplateItemComboItem> choicesOf(RTemplateItem *item)
{
    auto *combo = dynamic_cast<RTemplateEngine::RTemplateItemCombo *>(item);
    return combo ? combo->getItems() : QList<RTemplateEngine::RTemplateItemComboItem>();
}

} // namespace

advparamsEditor::advparamsEditor(RTemplateEngine::RManager *manager, int templateId, cmdPreset *preset,
                                 SubmissionPrompts &prompts, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
    , m_templates(manager)
    , m_templateId(templateId)
    , m_preset(preset)
    , m_prompts(prompts)
    , m_manager(new ExtVariantManager())
    , m_factory(new ExtVariantFactory())
    , m_browser(new ExtGroupBoxPropertyBrowser)
{
    auto *layout = new QVBoxLayout(innerDialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *scroll = new QScrollArea(innerDialog);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_browser);
    layout->addWidget(scroll, 1);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, innerDialog);
    layout->addWidget(box);
    // OK goes to this class's accept, so the preset is stored and its command line is built before
    // the dialog closes; Cancel closes without touching the preset.
    connect(box, &QDialogButtonBox::accepted, this, &advparamsEditor::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(300);
    // Links the browser to the manager and its editor factory, so properties created by m_manager
    // are edited through widgets from m_factory.
    m_browser->setFactoryForManager(static_cast<QtVariantPropertyManager *>(m_manager), m_factory);

    // m_top is created only for a known template, and isValid reports exactly that; runEditor
    // refuses to show an editor without it. The tree has one top group named after the template,
    // one subgroup per item holder, then one property per supported item.
    HeldTemplate templ(m_templates, m_templateId);
    if (templ.get()) {
        setWindowTitle(tr("Configuring preset for template %1(%2)").arg(templ.get()->getName()).arg(m_templateId));
        m_top = m_manager->addProperty(QtVariantPropertyManager::groupTypeId(), templ.get()->getName());
        m_browser->addProperty(m_top);
        for (RTemplateEngine::RTemplateItemHolder *holder : templ.get()->getSubmissionAdditionalItems()) {
            QtProperty *group = m_manager->addProperty(QtVariantPropertyManager::groupTypeId(), holder->getGroupName());
            m_top->addSubProperty(group);
            for (RTemplateItem *item : holder->getVector())
                addItem(item, group);
        }
        // The sheet is filled only once every property exists, because loadPreset visits only
        // items found in m_properties.
        loadPreset();
    }
    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("advancedParametersManager"));
    applySkin();
}

advparamsEditor::~advparamsEditor()
{
    // The top property is detached from the browser before it is deleted; then the browser,
    // manager and factory made in the constructor go.
    if (m_top) {
        m_browser->removeProperty(m_top);
        delete m_top;
    }
    delete m_browser;
    delete m_manager;
    delete m_factory;
}

void advparamsEditor::addItem(RTemplateItem *item, QtProperty *group)
{
    const int type = propertyTypeOfItem(item->getType());
    // An item whose type maps to a negative property type gets no property and never enters
    // m_properties, so neither loadPreset nor storePreset touches it.
    if (type < 0)
        return;
    QtVariantProperty *property = m_manager->addProperty(type, item->getDescription());
    property->setStatusTip(item->getExtendedDescription());
    property->setToolTip(item->getExtendedDescription());
    const QString pathKey = filePickerPathKey(m_templateId, item->getName());
    if (item->getType() == 1) {
        QString filters;
        if (auto *file = dynamic_cast<RTemplateEngine::RTemplateItemFile *>(item))
            filters = file->getFileFilters().replace(QLatin1Char(';'), QLatin1Char(' '));
        property->setAttribute(QStringLiteral("filePicker_filter"),
                               tr("Template filter (") + filters + QStringLiteral(");; All Files (*.*)"));
        property->setAttribute(QStringLiteral("filePicker_folder"), false);
        property->setAttribute(QStringLiteral("filePicker_pathKey"), pathKey);
    } else if (item->getType() == 6) {
        property->setAttribute(QStringLiteral("filePicker_folder"), true);
        property->setAttribute(QStringLiteral("filePicker_pathKey"), pathKey);
    } else if (item->getType() == 5 || item->getType() == 7) {
        // Type 5 and 7 items show their choice keys as labels, and the property holds an index
        // into this same order; loadPreset and storePreset map that index to a choice value
        // through choicesOf.
        QStringList keys;
        for (const auto &choice : choicesOf(item))
            keys.append(choice.getKey());
        property->setAttribute(item->getType() == 5 ? QStringLiteral("enumNames") : QStringLiteral("multiChoice_enumNames"),
                               keys);
    }
    // Activable items start with their activator unticked, and loadPreset then sets it from the
    // stored state. Later code tells activable items apart by their having a valid activator.
    if (item->getIsActivable())
        m_manager->setActivator(property, false);
    group->addSubProperty(property);
    m_properties.insert(item->getName(), property);
}

void advparamsEditor::loadPreset()
{
    forEachItemProperty(m_templates, m_templateId, m_properties, [this](RTemplateItem *item, QtVariantProperty *property) {
        QByteArray stored;
        bool state = false;
        // The preset's stored text is used when the preset has the key, otherwise the template's
        // default. state is filled in only by getString, so an item missing from the preset gets
        // an unticked activator.
        const QString text = m_preset->items.getString(item->getName().toUtf8(), stored, &state)
                                 ? QString::fromUtf8(stored)
                                 : item->getDefaultValue();
        if (m_manager->activator(property).isValid())
            m_manager->setActivator(property, state);
        switch (item->getType()) {
        case 4:
            property->setValue(leadingInteger(text));
            break;
        case 2:
            property->setValue(text.toDouble());
            break;
        case 8:
        case 9:
            property->setValue(text == QLatin1String("1"));
            break;
        case 5:
        case 7: {
            // A stored value that matches no choice selects index 0. For example, with choice
            // values a, b, c, a stored 'b' selects 1 and a stored 'z' selects 0.
            int chosen = 0;
            const auto choices = choicesOf(item);
            for (int i = 0; i < choices.size(); ++i)
                if (choices.at(i).getValue() == text) {
                    chosen = i;
                    break;
                }
            property->setValue(chosen);
            break;
        }
        default:
            property->setValue(text);
            break;
        }
    });
}

void advparamsEditor::storePreset()
{
    forEachItemProperty(m_templates, m_templateId, m_properties, [this](RTemplateItem *item, QtVariantProperty *property) {
        // Items without an activator are stored with state true; activable ones are stored with
        // their tick.
        const QVariant tick = m_manager->activator(property);
        const bool state = !tick.isValid() || tick.toBool();
        const QVariant value = property->value();
        QString text;
        switch (item->getType()) {
        case 2:
            // Doubles keep six significant digits, so 3.14159265 is stored as 3.14159.
            text = QString::number(value.toDouble(), 'g', 6);
            break;
        case 4:
            text = QString::number(value.toInt());
            break;
        case 5:
        case 7: {
            const auto choices = choicesOf(item);
            const int index = value.toInt();
            // An index outside the choice list stores empty text.
            text = index >= 0 && index < choices.size() ? choices.at(index).getValue() : QString();
            break;
        }
        case 8:
        case 9:
            text = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            break;
        default:
            text = value.toString();
            break;
        }
        // Each shown item overwrites its key in the preset's items; keys of items not shown stay
        // as they were.
        m_preset->items.setString(item->getName().toUtf8(), text.toUtf8(), state, false, false);
    });
}

void advparamsEditor::buildCommandLine()
{
    // The command line is cleared first, so an unknown template or a build that throws leaves the
    // preset with an empty cmdline.
    m_preset->cmdline.clear();
    HeldTemplate templ(m_templates, m_templateId);
    if (!templ.get())
        return;
    const bool python = templ.get()->isPythonTemplate();
    // For Python templates, acquirePython and releasePython bracket the build. The release also
    // runs after an exception, and the exception text is read before the release.
    if (python)
        m_templates->acquirePython();
    QString error;
    bool failed = false;
    try {
        m_preset->cmdline = templ.get()->buildPresetCommandLine(m_preset->items);
    } catch (const std::exception &) {
        failed = true;
        if (python)
            error = m_templates->getPyExceptionStr();
    }
    if (python)
        m_templates->releasePython();
    // Only failures of Python templates are reported to the user; a failing template of another
    // kind just leaves the empty command line.
    if (failed && python)
        m_prompts.engineError(this, tr("Template error: %1").arg(error));
}

void advparamsEditor::accept()
{
    // The order matters: the command line is built from m_preset->items, so the sheet must be
    // stored there first.
    storePreset();
    buildCommandLine();
    QSkinnedDialog::accept();
}

advparamsManager::advparamsManager(RTemplateEngine::RManager *manager, int templateId, const QString &folder,
                                   SubmissionPrompts &prompts, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), false)
    , m_templates(manager)
    , m_templateId(templateId)
    , m_path(CmdPresetsFile::path(folder, templateId))
    , m_prompts(prompts)
    , m_label(new QLabel(innerDialog))
    , m_combo(new QComboBox(innerDialog))
    , m_modify(new QPushButton(tr("Modify"), innerDialog))
    , m_remove(new QPushButton(tr("Remove selected"), innerDialog))
{
    innerDialog->setObjectName(QStringLiteral("advparamsManagerClass"));
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(tr("Presets manager"));
    resize(369, 148);
    auto *layout = new QVBoxLayout(innerDialog);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    m_label->setObjectName(QStringLiteral("label"));
    m_combo->setObjectName(QStringLiteral("presetCombo"));
    auto *add = new QPushButton(tr("Add"), innerDialog);
    add->setObjectName(QStringLiteral("addNew"));
    m_modify->setObjectName(QStringLiteral("modify"));
    m_remove->setObjectName(QStringLiteral("remove"));
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    buttons->addWidget(add);
    buttons->addWidget(m_modify);
    buttons->addWidget(m_remove);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, innerDialog);
    box->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_label);
    layout->addWidget(m_combo);
    layout->addLayout(buttons);
    layout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(box);
    connect(add, &QPushButton::clicked, this, &advparamsManager::addNew);
    connect(m_modify, &QPushButton::clicked, this, &advparamsManager::modify);
    connect(m_remove, &QPushButton::clicked, this, &advparamsManager::remove);
    connect(box, &QDialogButtonBox::accepted, this, &advparamsManager::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // By default each editor runs modally; setEditorRun replaces this so that tests can answer the
    // editor.
    m_run = [](advparamsEditor &editor) { return editor.exec() == QDialog::Accepted; };

    HeldTemplate templ(m_templates, m_templateId);
    // An unknown template is reported and m_valid stays false; the combo is still filled and shows
    // the placeholder entry.
    if (!templ.get()) {
        m_prompts.checkFailed(this, tr("Invalid template ID specified. Abnormal error!"));
    } else {
        m_valid = true;
        m_label->setText(tr("Presets for template %1(%2)").arg(templ.get()->getName()).arg(m_templateId));
        QString error;
        // A missing file is not an error, because read returns true for it. A broken file is
        // reported, but any presets read before the error stay in the list.
        if (!CmdPresetsFile::read(m_path, m_presets, &error))
            m_prompts.checkFailed(
                this, tr("File %1 is corrupted or wrong version. Cannot load presets!\n%2").arg(m_path, error));
    }
    fillCombo();
    applySkin();
}

advparamsManager::~advparamsManager()
{
    qDeleteAll(m_presets);
}

void advparamsManager::fillCombo()
{
    // The item data is the preset's index in m_presets, and the placeholder carries -1, which
    // modify, remove and accept treat as no selection; Modify and Remove are disabled while the
    // list is empty.
    m_combo->clear();
    for (int i = 0; i < m_presets.size(); ++i)
        m_combo->addItem(m_presets.at(i)->name, i);
    if (m_presets.isEmpty())
        m_combo->addItem(tr("No presets available"), -1);
    m_modify->setEnabled(!m_presets.isEmpty());
    m_remove->setEnabled(!m_presets.isEmpty());
}

bool advparamsManager::runEditor(cmdPreset *preset)
{
    std::unique_ptr<advparamsEditor> editor;
    {
        // The busy cursor covers only the building of the editor, which walks the template, and
        // ends before the editor is shown. Without a template, runEditor returns false and shows
        // nothing.
        BusyCursor wait;
        editor.reset(new advparamsEditor(m_templates, m_templateId, preset, m_prompts, this));
    }
    return editor->isValid() && m_run(*editor);
}

void advparamsManager::addNew()
{
    // The new preset is owned here until the editor is accepted and a name is given, and
    // cancelling either step drops it. The name must differ from every existing preset's name,
    // which taken checks for askPresetName.
    auto preset = std::make_unique<cmdPreset>();
    if (!runEditor(preset.get()))
        return;
    const auto taken = [this](const QString &name) {
        for (const cmdPreset *other : qAsConst(m_presets))
            if (other->name == name)
                return true;
        return false;
    };
    QString name;
    if (!m_prompts.askPresetName(this, taken, &name))
        return;
    preset->name = name;
    // Ownership passes to m_presets, which frees it in the destructor or in remove; the new entry
    // is the last one, so it is the one selected.
    m_presets.append(preset.release());
    fillCombo();
    m_combo->setCurrentIndex(m_presets.size() - 1);
}

void advparamsManager::modify()
{
    const int index = m_combo->currentData().toInt();
    // The preset is edited in place; its changes reach the disk only when the manager's OK writes
    // the file.
    if (index >= 0 && index < m_presets.size())
        runEditor(m_presets.at(index));
}

void advparamsManager::remove()
{
    const int index = m_combo->currentData().toInt();
    if (index < 0 || index >= m_presets.size()
        || !m_prompts.ask(this, tr("Are you sure you want to remove the selected preset ?")))
        return;
    // The combo is rebuilt so that the indexes in its item data match the shortened list again.
    delete m_presets.takeAt(index);
    fillCombo();
}

void advparamsManager::accept()
{
    QString error;
    // The file is written even when nothing changed. A failed write is reported, but the dialog
    // still closes and still hands out the selected command line, which is empty for the
    // placeholder.
    if (!CmdPresetsFile::write(m_path, m_presets, &error))
        m_prompts.checkFailed(this, tr("Presets won't be saved:\nCannot write file %1:\n%2.").arg(m_path, error));
    const int index = m_combo->currentData().toInt();
    m_selected = index >= 0 && index < m_presets.size() ? m_presets.at(index)->cmdline : QString();
    QSkinnedDialog::accept();
}
