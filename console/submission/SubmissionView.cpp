/*
 * Builds a property-sheet form for one job: fixed groups (general, overrides, actions), a logic
 * group and a section for the chosen template's items, and moves values between these fields and a
 * job object both ways. The engine field lists the templates from a sorted proxy; choosing one
 * switches the job's template, rebuilds the template section and reloads the values. The flag
 * m_fieldEventsEnabled separates loading (off) from the user's edits (on): only edits mark the
 * form edited and run the template's field handlers, whose resulting changes come back through a
 * queued signal. submit and edit turn the fields into the job, run the checks, then marshal and
 * send it through the session.
 */
#include "SubmissionView.h"

#include "SubmissionFixedFields.h"
#include "SubmissionPrompts.h"
#include "SubmissionSupport.h"
#include "SubmissionViewHolder.h"

#include <ExtVariantFactory.h>
#include <core/DispatcherSession.h>
#include <ExtVariantManager.h>
#include <QtVariantProperty.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <rclientlib/RFrameNumber.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>
#include <rtemplate/RTemplateException.h>
#include <rtemplate/RTemplateItem.h>
#include <rtemplate/RTemplateItemsFields.h>
#include <rnet/DispatcherMessageCodes.h>
#include <templates/templatesModel.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QRegularExpression>
#include <stdexcept>
#include <QVariant>

using RTemplateEngine::RManager;
using RTemplateEngine::RTemplate;
using RTemplateEngine::RTemplateItem;
using namespace SubmissionSupport;

namespace {

// Field events off for one scope, then back as they were.
class EventsPaused
{
public:
    // The destructor restores the saved value instead of setting true, so nested pauses
    // (reloadJobFields inside rebuild) leave events off until the outermost scope ends.
    explicit EventsPaused(bool &flag) : m_flag(flag), m_was(flag) { m_flag = false; }
    ~EventsPaused() { m_flag = m_was; }
    EventsPaused(const EventsPaused &) = delete;
    EventsPaused &operator=(const EventsPaused &) = delete;

private:
    bool &m_flag;
    bool m_was;
};

struct ActionFields
{
    const char *label;
    const char *attribute;
    const char *description;
};

// Each action's attribute is also its key in m_fixed; its two sub-fields are keyed by the
// attribute plus the suffixes below, e.g. "pre_job_action_timeout".
const ActionFields kActions[] = {
    {"Pre-job action", "pre_job_action", "Executable to launch on the Dispatcher before job execution"},
    {"Post-job action", "post_job_action", "Executable to launch on the Dispatcher after the job completation"},
    {"Pre-chunk action", "pre_chunk_action", "Executable to launch on the clients before each chunk execution"},
    {"Post-chunk action", "post_chunk_action", "Executable to launch on the clients after each chunk execution"},
};

const char *const kCheckSuffix = "_check_retcode";
const char *const kTimeoutSuffix = "_timeout";

} // namespace

SubmissionView::SubmissionView(int firstId, int secondId, RManager *manager, QAbstractItemModel *templates,
                               DispatcherSession &session, SubmissionPrompts &prompts,
                               const SubmissionDefaults &defaults, QWidget *parent)
    : ExtGroupBoxPropertyBrowser(parent)
    , m_templates(manager)
    , m_session(session)
    , m_prompts(prompts)
    , m_defaults(defaults)
    , m_firstId(firstId)
    , m_secondId(secondId)
    , m_manager(new ExtVariantManager())
    , m_factory(new ExtVariantFactory())
    , m_proxy(new templatesProxyModel(this))
{
    setMinimumWidth(MinimumWidth);
    if (templates)
        m_proxy->setSourceModel(templates);
    // Column 1 is the one updateTemplates reads names from, so the engine list comes out in name
    // order.
    m_proxy->sort(1, Qt::AscendingOrder);
    // A reset of the template model throws away the whole form and starts a new job.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &SubmissionView::rebuild);

    connect(m_manager, &QtVariantPropertyManager::propertyChanged, this, &SubmissionView::propertyChanged);
    connect(m_manager, &QtVariantPropertyManager::valueChanged, this, &SubmissionView::valueChanged);
    connect(m_manager, &ExtVariantManager::activatorChanged, this, &SubmissionView::activatorChanged);
    // Queued so a handler's field changes are applied only after runFieldHandler has returned;
    // until they arrive runFieldHandler leaves events off.
    connect(this, &SubmissionView::fieldEvent, this, &SubmissionView::restoreFieldsEvents, Qt::QueuedConnection);
    setFactoryForManager(static_cast<QtVariantPropertyManager *>(m_manager), m_factory);

    BusyCursor busy;
    // Making the engine field inside newJob already fills the list and may switch the job's
    // template through propertyChanged.
    newJob();
    // The engine fill builds the template section only when it changes the
    // choice; the first template and the fields created after the fill are
    // loaded here, so the form shows the job's defaults.
    reloadJobFields(m_job->getTemplateID());
    // Only from here on do field changes count as edits and reach the template handlers.
    m_fieldEventsEnabled = true;
}

SubmissionView::~SubmissionView()
{
    // Turned off first so removing and deleting fields runs no handlers and marks no edit.
    m_fieldEventsEnabled = false;
    clearAll();
    // Disconnected before the manager is deleted so its teardown signals never reach this view
    // while it is being destroyed.
    disconnect(m_manager, nullptr, this, nullptr);
    delete m_manager;
    delete m_factory;
}

QtVariantProperty *SubmissionView::fieldByLabel(const QString &label) const
{
    // Depth-first in display order: a property's sub-properties go in front of the rest of the
    // list, so the first match from the top wins.
    QList<QtProperty *> pending = properties();
    while (!pending.isEmpty()) {
        QtProperty *property = pending.takeFirst();
        if (property->propertyName() == label)
            return m_manager->variantProperty(property);
        pending = property->subProperties() + pending;
    }
    return nullptr;
}

QtVariantProperty *SubmissionView::templateField(const QString &itemName) const
{
    return m_itemProperties.value(itemName);
}

void SubmissionView::newJob()
{
    // Called with no job held: from the constructor, and from rebuild after clearAll has released
    // the previous one.
    m_job = new job(-1);
    m_fixedGroups.clear();
    m_fixed.clear();
    m_engine = nullptr;
    // Only a starting point: updateTemplates may pick another listed template, and its
    // propertyChanged then sets that id on the job.
    m_job->setTemplateID(m_defaults.defaultEngine);
    applyTemplateDefaults();
    // Built after the defaults so the job already holds its template when the engine field is
    // filled.
    buildFixedGroups();
}

void SubmissionView::applyTemplateDefaults()
{
    // Read before clearJob and set back at the end, so the reset keeps the chosen template.
    const int templateId = m_job->getTemplateID();
    m_job->clearJob();
    m_job->setName(tr("Untitled").toUtf8());
    m_job->setIncludedPools(m_defaults.defaultPool.toUtf8());
    m_job->setPacketSize(m_defaults.packetSize);
    m_job->setPriority(m_defaults.priority);
    m_job->setMaximumNodes(m_defaults.maxNodes);
    m_job->attributesClear();
    m_job->setAttributeString(QStringLiteral("memo"), QString(), true, false);
    // Frame defaults go through FrameNumber::text, the same encoding buildJobFromFields uses for
    // frame attributes.
    m_job->setAttributeString(QStringLiteral("start_frame"), RClientLib::FrameNumber::text(m_defaults.startFrame), true, false);
    m_job->setAttributeString(QStringLiteral("end_frame"), RClientLib::FrameNumber::text(m_defaults.endFrame), true, false);
    m_job->setAttributeString(QStringLiteral("by_frame"), RClientLib::FrameNumber::text(m_defaults.byFrame), true, false);
    m_job->setAttributeString(QStringLiteral("number_by"), QString::number(m_defaults.numberBy), true, false);
    m_job->setAttributeString(QStringLiteral("step"), QString::number(m_defaults.stepBy), true, false);
    m_job->setTemplateID(templateId);

    HeldTemplate templ(m_templates, templateId);
    // Without a template of that id the job keeps only the general defaults.
    if (!templ)
        return;
    const int logic = templ->getTemplateLogic();
    m_job->setPacketType(logic);
    // Stores the value with the third argument false, so it starts unticked; the general defaults
    // above pass true.
    auto off = [this](const char *name, const char *value) {
        m_job->setAttributeString(QLatin1String(name), QLatin1String(value), false, false);
    };
    // Each logic adds its own attributes and other logics add none; for image slicing the
    // start_frame set above is overwritten with an unticked "1".
    if (logic == RTemplate::ImageSlicing) {
        offerAcceptedSlices();
        off("source_file_format", "0");
        off("destination_file_format", "0");
        off("start_frame", "1");
        off("x_res", "640");
        off("y_res", "480");
        off("ratio", "1.33");
        off("as_overlap", "4");
        off("remove_slices", "0");
    } else if (logic == RTemplate::Broadcast) {
        off("single_instance", "0");
    } else if (logic == RTemplate::SingleHost) {
        off("target_host", "*");
    }
}

QtVariantProperty *SubmissionView::addField(QtProperty *group, const QString &label, int type,
                                            const QString &description, bool activator)
{
    QtVariantProperty *field = m_manager->addProperty(type, label);
    field->setStatusTip(description);
    field->setToolTip(description);
    // The tick starts off; a field never given an activator reports an invalid one, which isActive
    // counts as active.
    if (activator)
        m_manager->setActivator(field, false);
    if (group)
        group->addSubProperty(field);
    return field;
}

QtVariantProperty *SubmissionView::makeFixedField(const SubmissionFixedFields::Field &field)
{
    using SubmissionFixedFields::Editor;
    // Text is the fallback for any editor the switch does not list.
    int type = QVariant::String;
    switch (field.editor) {
    case Editor::Engine:
    case Editor::JobStatus:
    case Editor::DependenceMode:
    case Editor::ErrorCheck:
    case Editor::Notifications:
        type = QtVariantPropertyManager::enumTypeId();
        break;
    case Editor::Text:
        type = QVariant::String;
        break;
    case Editor::Integer:
        type = QVariant::Int;
        break;
    case Editor::Double:
        type = QVariant::Double;
        break;
    case Editor::DateTime:
        type = QVariant::DateTime;
        break;
    case Editor::Pools:
        type = ExtVariantManager::poolsChooserTypeId();
        break;
    }
    const QString label = QLatin1String(field.label);
    QtVariantProperty *property = m_manager->addProperty(type, label);
    property->setStatusTip(SubmissionFixedFields::description(field));
    property->setToolTip(property->statusTip());
    // Keyed by the label, the same key loadFixedFields and storeFixedFields use to find it.
    m_fixed.insert(label, property);
    if (field.editor == Editor::Engine) {
        // The engine is filled before it joins the sheet: the fill may
        // already switch the job's template and build the template section.
        m_engine = property;
        // Setting the engine's value fires propertyChanged, and the early return leaves out
        // choices, range and tick, which the engine does not take.
        updateTemplates();
        return property;
    }
    const QStringList choices = SubmissionFixedFields::choices(field.editor);
    if (!choices.isEmpty()) {
        property->setAttribute(QStringLiteral("enumNames"), choices);
        // Starts on the first choice.
        property->setValue(0);
    }
    // Only a strictly larger maximum sets a range; equal bounds leave the editor's own.
    if (field.maximum > field.minimum) {
        property->setAttribute(QStringLiteral("minimum"), field.minimum);
        property->setAttribute(QStringLiteral("maximum"), field.maximum);
    }
    if (field.initialText)
        property->setValue(tr(field.initialText));
    if (field.hasTick)
        m_manager->setActivator(property, false);
    return property;
}

void SubmissionView::buildFixedGroups()
{
    const int group = QtVariantPropertyManager::groupTypeId();
    // Each group goes straight onto the sheet in call order, so General, Overrides and Actions
    // appear top to bottom, and is recorded for clearAll.
    auto makeGroup = [&](const QString &label, const QString &description) {
        QtVariantProperty *property = m_manager->addProperty(group, label);
        property->setStatusTip(description);
        property->setToolTip(description);
        addProperty(property);
        m_fixedGroups.append(property);
        return property;
    };
    QtProperty *general = makeGroup(tr("General"), tr("General parameters common to every job"));
    QtProperty *overrides = makeGroup(tr("Overrides"), tr("Overrides to job behaviours and logics"));
    QtProperty *actions = makeGroup(tr("Actions"), tr("Actions to perform on jobs/chunks startup/end"));

    // A field whose group is anything other than General lands in Overrides.
    for (const SubmissionFixedFields::Field &field : SubmissionFixedFields::fields())
        (field.group == SubmissionFixedFields::Group::General ? general : overrides)
            ->addSubProperty(makeFixedField(field));

    for (const ActionFields &action : kActions) {
        const QString attribute = QLatin1String(action.attribute);
        QtVariantProperty *path = addField(actions, QLatin1String(action.label), ExtVariantManager::filePathTypeId(),
                                           tr(action.description), true);
        // Every action path picks a file, not a folder, and all four share one remembered folder
        // key.
        path->setAttribute(QStringLiteral("filePicker_folder"), false);
        path->setAttribute(QStringLiteral("filePicker_pathKey"), QStringLiteral("fileSelectorsCaches/Actions"));
        m_fixed.insert(attribute, path);
        // Keys such as "post_chunk_action_check_retcode", which storeFixedFields also uses as the
        // job attribute name.
        m_fixed.insert(attribute + QLatin1String(kCheckSuffix),
                       addField(actions, tr("Check return code"), QVariant::Int, tr("Checks the return code of the action"), true));
        m_fixed.insert(attribute + QLatin1String(kTimeoutSuffix),
                       addField(actions, tr("Override timeout"), QVariant::Int, tr("Overrides the default action timeout"), true));
        // The sub-fields follow the action's tick.
        m_manager->enableProperty(m_fixed.value(attribute + QLatin1String(kCheckSuffix)), false);
        m_manager->enableProperty(m_fixed.value(attribute + QLatin1String(kTimeoutSuffix)), false);
    }
}

void SubmissionView::updateTemplates()
{
    if (!m_engine)
        return;
    // The chosen id is kept as text so it can be found again in the rebuilt list, whatever row it
    // moves to.
    const int current = m_engine->value().isValid() ? m_engine->value().toInt() : -1;
    const QString previous = current >= 0 && current < m_templateIds.size() ? m_templateIds.at(current) : QString();
    m_templateNames.clear();
    m_templateIds.clear();
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const int id = m_proxy->index(row, 0).data().toInt();
        // Rows whose id is 0 or below are left out of the list.
        if (id <= 0)
            continue;
        m_templateNames.append(m_proxy->index(row, 1).data().toString());
        m_templateIds.append(QString::number(id));
    }
    // Previous template if still listed, else the configured default engine, else row 0; e.g.
    // previous "12" gone and default 7 at row 3 gives 3.
    int choice = previous.isEmpty() ? -1 : m_templateIds.indexOf(previous);
    if (choice < 0)
        choice = m_templateIds.indexOf(QString::number(m_defaults.defaultEngine));
    if (choice < 0)
        choice = 0;
    m_engine->setAttribute(QStringLiteral("enumNames"), m_templateNames);
    // Fires propertyChanged, which switches the job's template when the chosen id differs from it.
    m_engine->setValue(choice);
}

void SubmissionView::clearTemplateSection()
{
    // Reset to -1 so the next engine change or loadJob builds the section again.
    m_sectionTemplateId = -1;
    m_itemProperties.clear();
    // The additional flags field is a child of the template group and is deleted with it below.
    m_additionalFlags = nullptr;
    dropLogicGroup(m_frameCheckGroup);
    dropLogicGroup(m_movieGroup);
    dropLogicGroup(m_logicGroup);
    m_logic.clear();
    // The member is cleared before deletion so nothing reads the group afterwards; removeProperty
    // takes it off the sheet, then the group and its direct children are deleted.
    for (QtProperty **group : {&m_templateGroup}) {
        if (!*group)
            continue;
        QtProperty *doomed = *group;
        *group = nullptr;
        removeProperty(doomed);
        // Taken before the group is deleted, as it cannot be read afterwards.
        const QList<QtProperty *> children = doomed->subProperties();
        delete doomed;
        qDeleteAll(children);
    }
}

void SubmissionView::clearAll()
{
    clearTemplateSection();
    m_engine = nullptr;
    m_fixed.clear();
    // Copied and cleared first so m_fixedGroups never holds a deleted group.
    const QList<QtProperty *> groups = m_fixedGroups;
    m_fixedGroups.clear();
    for (QtProperty *group : groups) {
        removeProperty(group);
        const QList<QtProperty *> children = group->subProperties();
        delete group;
        qDeleteAll(children);
    }
    // The null check lets clearAll run again on an already cleared view, as the destructor does
    // after rebuild.
    if (m_job) {
        m_job->Release();
        m_job = nullptr;
    }
}

void SubmissionView::buildTemplateSection(int templateId)
{
    // The old section goes even when the new template is missing, leaving only the fixed groups
    // and m_sectionTemplateId at -1.
    clearTemplateSection();
    HeldTemplate templ(m_templates, templateId);
    if (!templ)
        return;
    m_sectionTemplateId = templateId;
    buildLogicGroup(templ->getTemplateLogic());
    m_templateGroup = m_manager->addProperty(QtVariantPropertyManager::groupTypeId(), tr(qPrintable(templ->getName())));
    // Placed on the sheet right after the logic group.
    insertProperty(m_templateGroup, m_logicGroup);
    for (RTemplateItem *item : templ->getSubmissionItems())
        addTemplateItemProperty(templateId, item, m_templateGroup);
    if (templ->getEnableAdditionalFlagsField()) {
        // Saved as "ADD_FLAGS" by buildJobFromFields and read back from it by loadJobIntoFields.
        m_additionalFlags = m_manager->addProperty(ExtVariantManager::paramBuilderTypeId(), QStringLiteral("Additional flags"));
        m_additionalFlags->setAttribute(QStringLiteral("paramBuilder_templateId"), templateId);
        m_templateGroup->addSubProperty(m_additionalFlags);
    }
}

void SubmissionView::addTemplateItemProperty(int templateId, RTemplateItem *item, QtProperty *group)
{
    HeldTemplate templ(m_templates, templateId);
    if (!templ)
        return;
    const int type = propertyTypeOfItem(item->getType());
    // Items whose type maps to -1 get no field and stay out of m_itemProperties, which loading,
    // storing and the checks all skip.
    if (type < 0)
        return;
    QtVariantProperty *property = m_manager->addProperty(type, item->getDescription());
    property->setStatusTip(item->getExtendedDescription());
    property->setToolTip(property->statusTip());
    // Type 5 uses the plain enum attribute, type 7 the multi-choice one; the list starts empty and
    // gets the keys below.
    const QString choiceAttribute = item->getType() == 5 ? QStringLiteral("enumNames") : QStringLiteral("multiChoice_enumNames");
    if (item->getType() == 5 || item->getType() == 7)
        property->setAttribute(choiceAttribute, QStringList());
    if (item->getType() == 1 || item->getType() == 6) {
        property->setAttribute(QStringLiteral("filePicker_pathKey"), filePickerPathKey(templateId, item->getName()));
        property->setAttribute(QStringLiteral("filePicker_folder"), item->getType() == 6);
        if (auto *file = dynamic_cast<RTemplateEngine::RTemplateItemFile *>(item)) {
            // Every ';' becomes a space, so filters "*.ma;*.mb" show as "Template filter (*.ma
            // *.mb)" before the all-files entry is added after ";;".
            QString filter = tr("Template filter (") + file->getFileFilters() + QLatin1Char(')');
            filter.replace(QLatin1Char(';'), QLatin1Char(' '));
            property->setAttribute(QStringLiteral("filePicker_filter"), filter + QStringLiteral(";; All Files (*.*)"));
            property->setAttribute(QStringLiteral("filePicker_save"), file->getIsFileSaveDialog());
        }
    }
    if (item->getIsActivable())
        m_manager->setActivator(property, false);
    // A later item with the same name replaces the earlier one's field in lookups.
    m_itemProperties.insert(item->getName(), property);
    group->addSubProperty(property);

    // The default is parsed leniently by item type: "3.5 s" gives 3.5 for type 2, " 42x" gives 42
    // for type 4, and any nonzero leading integer is true for 8 and 9.
    const QString defaultText = item->getDefaultValue();
    switch (item->getType()) {
    case 2:
        property->setValue(leadingNumber(defaultText));
        break;
    case 4:
        property->setValue(leadingInteger(defaultText));
        break;
    case 8:
    case 9:
        property->setValue(leadingInteger(defaultText) != 0);
        break;
    case 5:
    case 7: {
        property->setValue(0);
        QStringList keys;
        int chosen = 0;
        if (auto *combo = dynamic_cast<RTemplateEngine::RTemplateItemCombo *>(item)) {
            const QList<RTemplateEngine::RTemplateItemComboItem> entries = combo->getItems();
            for (int i = 0; i < entries.size(); ++i) {
                keys.append(entries.at(i).getKey());
                // Keys are shown but the default is matched against values; the last matching
                // entry wins and no match keeps 0.
                if (entries.at(i).getValue() == defaultText)
                    chosen = i;
            }
        }
        property->setAttribute(choiceAttribute, keys);
        property->setValue(chosen);
        break;
    }
    default:
        property->setValue(defaultText);
        break;
    }
}

void SubmissionView::loadFixedFields()
{
    const job &j = *m_job;
    for (const SubmissionFixedFields::Field &field : SubmissionFixedFields::fields()) {
        QtVariantProperty *property = m_fixed.value(QLatin1String(field.label));
        // A field without a read function keeps what makeFixedField gave it.
        if (!property || !field.read)
            continue;
        const SubmissionFixedFields::FieldValue loaded = field.read(j);
        if (field.hasTick)
            m_manager->setActivator(property, loaded.ticked);
        property->setValue(loaded.value);
    }

    for (const ActionFields &action : kActions) {
        const QString attribute = QLatin1String(action.attribute);
        // Each action has three fields: a stored attribute gives its value and stored tick, a
        // missing one gives empty text or 0, unticked.
        for (const QString &name : {attribute, attribute + QLatin1String(kCheckSuffix), attribute + QLatin1String(kTimeoutSuffix)}) {
            QtVariantProperty *property = m_fixed.value(name);
            if (!property)
                continue;
            QString stored;
            bool state = false;
            if (j.attributeString(name, stored, &state)) {
                // Sub-field texts are read leniently, so "30s" gives 30.
                property->setValue(name == attribute ? QVariant(stored) : QVariant(leadingInteger(stored)));
                m_manager->setActivator(property, state);
            } else {
                property->setValue(name == attribute ? QVariant(QString()) : QVariant(0));
                m_manager->setActivator(property, false);
            }
        }
    }
}

void SubmissionView::loadJobIntoFields()
{
    // Paused so loading counts as no edit and runs no handler.
    EventsPaused paused(m_fieldEventsEnabled);
    loadFixedFields();
    loadLogicFields();
    const int templateId = m_job->getTemplateID();
    HeldTemplate templ(m_templates, templateId);
    if (!templ)
        return;
    if (m_additionalFlags) {
        QString flags;
        m_job->attributeString(QStringLiteral("ADD_FLAGS"), flags);
        m_additionalFlags->setValue(flags);
    }
    for (RTemplateItem *item : templ->getSubmissionItems()) {
        QtVariantProperty *property = m_itemProperties.value(item->getName());
        if (!property)
            continue;
        QString value;
        bool state = false;
        // Looked up under the engine's mapped attribute name; when absent the item's default value
        // and default tick are shown.
        if (!m_job->attributeString(itemAttributeName(templateId, item->getName()), value, &state)) {
            value = item->getDefaultValue();
            state = item->getDefaultActivatorValue();
        }
        // A non-activable item gets an invalid activator, which isActive reads as active.
        m_manager->setActivator(property, item->getIsActivable() ? QVariant(state) : QVariant());
        const int type = property->propertyType();
        // Converted by the field's property type: "2.7" in an int field gives 2, and "1e999" gives
        // INT_MAX with a warning on the log.
        if (type == QVariant::Int)
            property->setValue(integerPart(value, itemAttributeName(templateId, item->getName())));
        else if (type == QVariant::Double)
            property->setValue(value.toDouble());
        else if (type == QVariant::Bool || type == ExtVariantManager::yesNoTypeId())
            property->setValue(value == QLatin1String("1"));
        else if (type == QtVariantPropertyManager::enumTypeId() || type == ExtVariantManager::multiChoiceTypeId())
            property->setValue(qMax(0, choiceIndex(templateId, item->getName(), value)));
        else if (type == ExtVariantManager::filePathTypeId() || type == ExtVariantManager::paramBuilderTypeId()
                 || type == QVariant::String)
            property->setValue(value);
    }
}

void SubmissionView::reloadJobFields(int templateId)
{
    EventsPaused paused(m_fieldEventsEnabled);
    // Moving the engine runs propertyChanged, which switches the job to that id; the section is
    // then built for whatever template the job holds, listed or not.
    const int position = m_templateIds.indexOf(QString::number(templateId));
    if (position >= 0 && m_engine)
        m_engine->setValue(position);
    buildTemplateSection(m_job->getTemplateID());
    loadJobIntoFields();
}

void SubmissionView::loadJob(const job *source)
{
    const int previous = m_job->getTemplateID();
    // Turned off directly and set back to true at the end, whatever it was before.
    m_fieldEventsEnabled = false;
    if (source)
        m_job->copyFromJob(*source, true, true);
    else
        applyTemplateDefaults();
    if (m_job->getTemplateID() != previous) {
        const int position = m_templateIds.indexOf(QString::number(m_job->getTemplateID()));
        // This fires propertyChanged, which also builds the section and loads the values.
        if (position >= 0 && m_engine)
            m_engine->setValue(position);
    }
    // The form shows the options of the job's own template, whatever the
    // panel's job held before.
    if (m_sectionTemplateId != m_job->getTemplateID())
        buildTemplateSection(m_job->getTemplateID());
    loadJobIntoFields();
    m_fieldEventsEnabled = true;
    // A freshly loaded job counts as unedited.
    m_edited = false;
}

void SubmissionView::propertyChanged(QtProperty *property)
{
    // Reached for any change of any field, so the engine is told apart first.
    if (property && property == m_engine) {
        const QVariant value = m_engine->value();
        const int position = value.isValid() ? value.toInt() : -1;
        if (position < 0 || position >= m_templateIds.size())
            return;
        BusyCursor busy;
        EventsPaused paused(m_fieldEventsEnabled);
        const int id = m_templateIds.at(position).toInt();
        // Only a different id resets the packet type and offers slices; the same id still ensures
        // the section and reloads the values.
        if (id != m_job->getTemplateID()) {
            m_job->setTemplateID(id);
            HeldTemplate templ(m_templates, id);
            if (templ)
                m_job->setPacketType(templ->getTemplateLogic());
            if (templ && templ->getTemplateLogic() == RTemplate::ImageSlicing)
                offerAcceptedSlices();
        }
        // A job loaded from the queue already holds its template: its
        // sections still have to be built before its values go in.
        if (id != m_sectionTemplateId)
            buildTemplateSection(id);
        loadJobIntoFields();
        return;
    }
    // key() returns an empty name when the property is no logic field.
    if (m_logic.key(static_cast<QtVariantProperty *>(property)).size()) {
        logicFieldChanged(property);
        return;
    }
    for (const ActionFields &action : kActions) {
        const QString attribute = QLatin1String(action.attribute);
        if (m_fixed.value(attribute) != property)
            continue;
        const QVariant tick = m_manager->activator(property);
        // An action without a tick counts as enabled; ticking a path enables its check and timeout
        // fields.
        const bool enabled = !tick.isValid() || tick.toBool();
        for (const char *suffix : {kCheckSuffix, kTimeoutSuffix})
            if (QtVariantProperty *sub = m_fixed.value(attribute + QLatin1String(suffix)))
                m_manager->enableProperty(sub, enabled);
        return;
    }
}

void SubmissionView::rebuild()
{
    EventsPaused paused(m_fieldEventsEnabled);
    BusyCursor busy;
    // Any unsaved input is lost; the form shows a new job with the defaults.
    clearAll();
    newJob();
    reloadJobFields(m_job->getTemplateID());
}

// Loading sets the fields with field events off: a change while they are
// on is the user's (or follows from one).
void SubmissionView::valueChanged(QtProperty *property, const QVariant &value)
{
    // Never cleared here; loadJob resets it.
    m_edited = m_edited || m_fieldEventsEnabled;
    runFieldHandler(property, value, false);
}

void SubmissionView::activatorChanged(QtProperty *property, const QVariant &value)
{
    m_edited = m_edited || m_fieldEventsEnabled;
    runFieldHandler(property, value, true);
}

void SubmissionView::runFieldHandler(QtProperty *property, const QVariant &value, bool activator)
{
    // Also blocks re-entry: while a handler runs events are off, so field changes it causes do not
    // call back in.
    if (!m_fieldEventsEnabled)
        return;
    m_fieldEventsEnabled = false;
    bool pending = false;
    // Handlers belong to the job's current template; only the item whose field is the changed
    // property is run.
    HeldTemplate templ(m_templates, m_job->getTemplateID());
    if (templ) {
        const QList<RTemplateItem *> items = templ->getSubmissionItems();
        for (RTemplateItem *item : items) {
            if (m_itemProperties.value(item->getName()) != property)
                continue;
            RTemplateEngine::RTemplateItemsFields fields;
            const bool python = templ->isPythonTemplate();
            // Python is acquired around the call and released on both the success and the error
            // path.
            if (python)
                m_templates->acquirePython();
            try {
                if (activator)
                    templ->fieldActivatorChanged(item->getName(), value.toBool(), fields);
                else
                    templ->fieldChanged(item->getName(), value.toString(), fields);
            } catch (const std::exception &) {
                if (python) {
                    const QString error = m_templates->getPyExceptionStr();
                    m_templates->releasePython();
                    m_prompts.engineError(this, tr("Template error: %1").arg(error));
                    // Turned back on here because no queued event will do it.
                    m_fieldEventsEnabled = true;
                    return;
                }
            }
            if (python)
                m_templates->releasePython();
            const QMap<QString, RTemplateEngine::RTemplateItemEvent> events = fields.getEvents();
            // Emitted in the template's item order and only for items that have a field; pending
            // keeps events off until the queued calls arrive.
            for (RTemplateItem *target : items) {
                const auto found = events.constFind(target->getName());
                if (found == events.constEnd() || !m_itemProperties.contains(target->getName()))
                    continue;
                emit fieldEvent(target->getName(), found->getValue(), found->getActivationEvent());
                pending = true;
            }
        }
    }
    // With no events queued the flag comes back on here; otherwise each restoreFieldsEvents sets
    // it back on at its end.
    if (!pending)
        m_fieldEventsEnabled = true;
}

void SubmissionView::restoreFieldsEvents(const QString &itemName, const QVariant &value, int activation)
{
    // Off while applying, so the handler's own changes run no handler again.
    m_fieldEventsEnabled = false;
    // The field may be gone with a rebuild since the event was queued.
    if (QtVariantProperty *property = m_itemProperties.value(itemName)) {
        m_manager->setValue(property, value);
        // 2 unticks, 1 ticks, any other value leaves the tick as it is.
        if (activation == 2)
            m_manager->setActivator(property, false);
        else if (activation == 1)
            m_manager->setActivator(property, true);
    }
    m_fieldEventsEnabled = true;
}

bool SubmissionView::isActive(QtProperty *property) const
{
    // An invalid activator means the field has no tick, so it counts as active.
    const QVariant tick = m_manager->activator(property);
    return !tick.isValid() || tick.toBool();
}

void SubmissionView::storeFixedFields()
{
    job &j = *m_job;
    for (const SubmissionFixedFields::Field &field : SubmissionFixedFields::fields()) {
        QtVariantProperty *property = m_fixed.value(QLatin1String(field.label));
        // A field without a write function is skipped; one whose property is missing still writes
        // a default FieldValue.
        if (!field.write)
            continue;
        SubmissionFixedFields::FieldValue stored;
        if (property) {
            stored.value = property->value();
            // An untickable field's invalid activator reads as false here.
            stored.ticked = m_manager->activator(property).toBool();
        }
        field.write(j, stored);
    }

    // All four paths come first, then each action's check and timeout: pre_job_action, …,
    // post_chunk_action, pre_job_action_check_retcode, pre_job_action_timeout, and so on.
    QStringList order;
    for (const ActionFields &action : kActions)
        order.append(QLatin1String(action.attribute));
    for (const ActionFields &action : kActions) {
        order.append(QLatin1String(action.attribute) + QLatin1String(kCheckSuffix));
        order.append(QLatin1String(action.attribute) + QLatin1String(kTimeoutSuffix));
    }
    for (const QString &name : order) {
        QtVariantProperty *property = m_fixed.value(name);
        // Only ticked fields are written; unticked or missing ones are removed from the job.
        if (property && m_manager->activator(property).toBool()) {
            const bool path = property->propertyType() == ExtVariantManager::filePathTypeId();
            // The path is stored as text, the sub-fields as integer text.
            j.setAttributeString(name, path ? property->value().toString() : QString::number(property->value().toInt()),
                                 true, false);
        } else {
            j.attributeRemove(name.toLatin1());
        }
    }
}

void SubmissionView::buildJobFromFields()
{
    // Cleared first so attributes of an earlier template or of unticked fields do not linger;
    // everything is written again from the fields.
    m_job->attributesClear();
    storeFixedFields();
    if (m_additionalFlags)
        m_job->setAttributeString(QStringLiteral("ADD_FLAGS"), m_additionalFlags->value().toString(), true, false);
    const int templateId = m_job->getTemplateID();
    HeldTemplate templ(m_templates, templateId);
    if (!templ)
        return;
    storeLogicFields(templ.operator->());
    for (RTemplateItem *item : templ->getSubmissionItems()) {
        QtVariantProperty *property = m_itemProperties.value(item->getName());
        if (!property)
            continue;
        const QVariant value = property->value();
        const QString attribute = itemAttributeName(templateId, item->getName());
        QString encoded;
        switch (item->getType()) {
        // A value that is not a frame, such as 1234567.0, becomes "1.23457e+06".
        case 2:
            // A frame reaches the dispatcher exactly; other numbers keep
            // six significant digits.
            encoded = RClientLib::FrameNumber::isFrameAttribute(attribute)
                          ? RClientLib::FrameNumber::text(value.toDouble())
                          : QString::number(value.toDouble(), 'g', 6);
            break;
        case 4:
            encoded = QString::number(value.toInt());
            break;
        case 5:
        case 7:
            // The index is turned back into the entry's value; an index out of range gives empty
            // text.
            encoded = choiceValue(templateId, item->getName(), value.toInt());
            break;
        case 8:
        case 9:
            encoded = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            break;
        default:
            encoded = value.toString();
            break;
        }
        // The tick and the item's substitution flag are stored with the value.
        m_job->setAttributeString(attribute, encoded, isActive(property), item->getIsSubstitution());
    }
}

bool SubmissionView::checkFixedFields()
{
    // These checks read the job, so buildJobFromFields has to run first, as submit and edit do.
    if (m_job->getName().isEmpty()) {
        m_prompts.checkFailed(this, tr("Job's name cannot be empty!"));
        return false;
    }
    if (m_job->getOverrideMailAddress() && m_job->getMailAddress().isEmpty()) {
        m_prompts.checkFailed(this, tr("Please insert an email address/distribution list name in the override mail field!"));
        return false;
    }
    if (m_job->getOverrideChunksTimeout() && m_job->getOverrideChunksTimeoutValue() < 0) {
        m_prompts.checkFailed(this, tr("Chunks timeout must be 0 or greater!"));
        return false;
    }
    return true;
}

bool SubmissionView::checkMandatoryFields()
{
    HeldTemplate templ(m_templates, m_job->getTemplateID());
    if (!templ)
        return true;
    for (RTemplateItem *item : templ->getSubmissionItems()) {
        QtVariantProperty *property = m_itemProperties.value(item->getName());
        if (!property)
            continue;
        const bool active = isActive(property);
        // Inactive file fields are skipped entirely, the mandatory check included; an active one
        // failing checkNetworkPath ends the check with false, no box being shown here.
        if (property->propertyType() == ExtVariantManager::filePathTypeId()) {
            if (!active)
                continue;
            if (!checkNetworkPath(property->value().toString()))
                return false;
        }
        // Only active mandatory fields are checked, and a field counts as empty only when both its
        // shown text and its value's text are empty.
        if (active && item->getIsMandatory() && property->valueText().isEmpty() && property->value().toString().isEmpty()) {
            m_prompts.checkFailed(this, tr("Submission incomplete, field \"%1\" is mandatory and is actually empty!")
                                            .arg(property->propertyName()));
            return false;
        }
    }
    return true;
}

bool SubmissionView::validateSubmission()
{
    if (!checkFixedFields())
        return false;
    // Job type 1 skips every check after the fixed ones.
    if (m_job->getJobType() == 1)
        return true;
    if (!checkLogic(m_job->getPacketType()))
        return false;
    if (!checkMandatoryFields())
        return false;
    QString error;
    // The engine's validation comes last, only after every local check passes; without a manager
    // it is skipped.
    if (m_templates && !m_templates->validateJobSubmission(*m_job, error)) {
        m_prompts.engineError(this, tr("Job validation failed: %1").arg(error));
        return false;
    }
    return true;
}

int SubmissionView::targetFolderId() const
{
    // The holder is found up the parent chain, whatever sits in between.
    for (QObject *ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        if (auto *holder = qobject_cast<SubmissionViewHolder *>(ancestor))
            return holder->targetFolderId();
    }
    // With no holder among the ancestors the view's own folder id is used.
    return m_targetFolderId;
}

void SubmissionView::sendJob(int code)
{
    QByteArray payload;
    marshallJob(payload, m_job);
    m_session.sendRequest(code, payload);
}

void SubmissionView::submit()
{
    buildJobFromFields();
    // Read before validation but set on the job only when the checks pass.
    const int folder = targetFolderId();
    if (!validateSubmission())
        return;
    m_job->setParentId(folder);
    sendJob(MessageCode::SubmitJob);
}

void SubmissionView::edit()
{
    buildJobFromFields();
    if (!validateSubmission())
        return;
    // The queued copy of the job has its chunks cleared before the edit is sent.
    if (m_jobsModel)
        if (job *queued = m_jobsModel->findJob(m_job->getJobId()))
            queued->clearChunks();
    sendJob(MessageCode::EditJob);
}

QString SubmissionView::itemAttributeName(int templateId, const QString &itemName) const
{
    // Without a manager the item's name is the attribute name.
    return m_templates ? m_templates->resolveMappingToJob(templateId, itemName) : itemName;
}

int SubmissionView::choiceIndex(int templateId, const QString &itemName, const QString &value) const
{
    HeldTemplate templ(m_templates, templateId);
    if (!templ)
        return -1;
    for (RTemplateItem *item : templ->getSubmissionItems()) {
        // Only combo items (type 5 or 7) of that name are searched; the first entry whose value
        // equals the text gives the index.
        if (item->getName() != itemName || (item->getType() != 5 && item->getType() != 7))
            continue;
        if (auto *combo = dynamic_cast<RTemplateEngine::RTemplateItemCombo *>(item)) {
            const QList<RTemplateEngine::RTemplateItemComboItem> entries = combo->getItems();
            for (int i = 0; i < entries.size(); ++i)
                if (entries.at(i).getValue() == value)
                    return i;
        }
    }
    return -1;
}

QString SubmissionView::choiceValue(int templateId, const QString &itemName, int index) const
{
    HeldTemplate templ(m_templates, templateId);
    // A negative index gives empty text, as does an index past the entries.
    if (!templ || index < 0)
        return QString();
    for (RTemplateItem *item : templ->getSubmissionItems()) {
        if (item->getName() != itemName || (item->getType() != 5 && item->getType() != 7))
            continue;
        if (auto *combo = dynamic_cast<RTemplateEngine::RTemplateItemCombo *>(item))
            if (combo->getItems().size() > index)
                return combo->getItems().at(index).getValue();
    }
    return QString();
}
