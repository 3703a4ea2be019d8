/*
 * Builds the editor widgets for the custom property types of ExtVariantManager and keeps them in
 * step with their properties. createEditor chooses an editor by the property's type, fills it from
 * the manager's value and attributes, and records it through bindEditor in two hashes: property to
 * editors, and editor to property. It then connects the editor's change signal to slotSetValue,
 * which writes the value back through the manager. The manager's valueChanged and attributeChanged
 * signals come back to every recorded editor of the property. Destroying either side removes the
 * pairing. Any other manager, and any type not handled here, goes to the base factory.
 */
#include "ExtVariantFactory.h"

#include "ExtVariantManager.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The line edit takes the value's text only when it differs, which also ends
// the echo of an edit coming back from the manager.
void showText(ExtVariantEditorLineBase *editor, const QVariant &value)
{
    const QString text = value.toString();
    // For example, typing "a" sets the value "a". The manager's valueChanged then brings "a" back,
    // the texts already match, and setText is not called a second time.
    if (editor->lineEdit()->text() != text)
        editor->lineEdit()->setText(text);
}

// An empty or missing label keeps the button's existing text. An unset attribute is an invalid
// QVariant, whose string is empty, so the default caption stays.
void setButtonText(QAbstractButton *button, const QVariant &value)
{
    if (!value.toString().isEmpty())
        button->setText(value.toString());
}

} // namespace

ExtVariantFactory::ExtVariantFactory(QObject *parent)
    : QtVariantEditorFactory(parent)
{
}

// Deletes every editor still recorded. Each editor is disconnected first so that its destroyed
// signal no longer reaches slotEditorDestroyed while the factory itself is being destroyed. The
// loop runs over a copy of the keys, not over the live hash.
ExtVariantFactory::~ExtVariantFactory()
{
    const QList<QObject *> editors = m_editorToProperty.keys();
    for (QObject *editor : editors) {
        disconnect(editor, nullptr, this, nullptr);
        delete editor;
    }
}

// Adds this factory's three listeners, then lets the base make its own connections for the
// standard types. disconnectPropertyManager undoes the same three connections.
void ExtVariantFactory::connectPropertyManager(QtVariantPropertyManager *manager)
{
    connect(manager, &QtVariantPropertyManager::valueChanged, this,
            &ExtVariantFactory::slotPropertyChanged);
    connect(manager, &QtVariantPropertyManager::attributeChanged, this,
            &ExtVariantFactory::slotPropertyAttributeChanged);
    connect(manager, &QtAbstractPropertyManager::propertyDestroyed, this,
            &ExtVariantFactory::slotPropertyDestroyed);
    QtVariantEditorFactory::connectPropertyManager(manager);
}

void ExtVariantFactory::disconnectPropertyManager(QtVariantPropertyManager *manager)
{
    disconnect(manager, &QtVariantPropertyManager::valueChanged, this,
               &ExtVariantFactory::slotPropertyChanged);
    disconnect(manager, &QtVariantPropertyManager::attributeChanged, this,
               &ExtVariantFactory::slotPropertyAttributeChanged);
    disconnect(manager, &QtAbstractPropertyManager::propertyDestroyed, this,
               &ExtVariantFactory::slotPropertyDestroyed);
    QtVariantEditorFactory::disconnectPropertyManager(manager);
}

QWidget *ExtVariantFactory::createEditor(QtVariantPropertyManager *manager, QtProperty *property,
                                         QWidget *parent)
{
    // Only an ExtVariantManager stores the custom types and their attributes, so any other manager
    // is handed to the base unchanged.
    auto *ext = qobject_cast<ExtVariantManager *>(manager);
    if (!ext)
        return QtVariantEditorFactory::createEditor(manager, property, parent);
    const int type = ext->propertyType(property);
    const QVariant value = ext->value(property);
    auto attribute = [&](const char *name) {
        return ext->attributeValueByName(property, QLatin1String(name));
    };

    if (type == ExtVariantManager::filePathTypeId()) {
        auto *editor = new ExtVariantEditorFileEdit(parent);
        // Filling the editor before contentChanged is connected keeps the initial text from being
        // written back to the property.
        showText(editor, value);
        editor->setFilter(attribute("filePicker_filter").toString());
        editor->setFolder(attribute("filePicker_folder").toBool());
        editor->setPathKey(attribute("filePicker_pathKey").toString());
        editor->setSave(attribute("filePicker_save").toBool());
        bindEditor(property, editor);
        connect(editor, &ExtVariantEditorLineBase::contentChanged, this, &ExtVariantFactory::slotSetValue);
        return editor;
    }
    if (type == ExtVariantManager::paramBuilderTypeId()) {
        auto *editor = new ExtVariantEditorParamBuilder(parent);
        editor->setTemplateId(attribute("paramBuilder_templateId").toInt());
        // The chooser and the source below are copied into the editor when it is made, so later
        // setters on the factory affect only new editors.
        editor->setCommandLineChooser(m_commandLineChooser);
        showText(editor, value);
        bindEditor(property, editor);
        connect(editor, &ExtVariantEditorLineBase::contentChanged, this, &ExtVariantFactory::slotSetValue);
        return editor;
    }
    if (type == ExtVariantManager::poolsChooserTypeId()) {
        auto *editor = new ExtVariantEditorPoolsChooser(parent);
        editor->setSource(m_poolsSource);
        showText(editor, value);
        bindEditor(property, editor);
        connect(editor, &ExtVariantEditorLineBase::contentChanged, this, &ExtVariantFactory::slotSetValue);
        return editor;
    }
    if (type == ExtVariantManager::ffmpegOutChooserTypeId()) {
        auto *editor = new ExtVariantEditorFFMpegOutChooser(parent);
        showText(editor, value);
        bindEditor(property, editor);
        connect(editor, &ExtVariantEditorLineBase::contentChanged, this, &ExtVariantFactory::slotSetValue);
        return editor;
    }
    if (type == ExtVariantManager::yesNoTypeId()) {
        auto *editor = new ExtVariantEditorYesNo(parent);
        setButtonText(editor->yesButton(), attribute("yesNo_yesLabel"));
        setButtonText(editor->noButton(), attribute("yesNo_noLabel"));
        // A yes/no value is stored as Bool, so toInt gives 1 for true, which checks "Yes", and 0
        // for false, which checks "No". An id that matches no button checks the first button.
        editor->selectById(value.toInt());
        bindEditor(property, editor);
        connect(editor, &ExtVariantEditorChoiceBase::selectionChanged, this, &ExtVariantFactory::slotSetValue);
        return editor;
    }
    if (type == ExtVariantManager::multiChoiceTypeId()) {
        auto *editor = new ExtVariantEditorMultiChoice(parent);
        // The names are set before selecting so the button for the value exists. For example,
        // names {"Low","High"} with value 1 checks "High".
        editor->setEntryNames(attribute("multiChoice_enumNames").toStringList());
        editor->selectById(value.toInt());
        bindEditor(property, editor);
        connect(editor, &ExtVariantEditorChoiceBase::selectionChanged, this, &ExtVariantFactory::slotSetValue);
        return editor;
    }
    // The simple check type gets a blank widget. It is not bound, so it never takes part in value
    // sync.
    if (type == ExtVariantManager::simpleCheckTypeId())
        return new QWidget(parent);
    return QtVariantEditorFactory::createEditor(manager, property, parent);
}

// A property can have several live editors, for example one per browser view. The reverse map lets
// slotSetValue find the property from sender().
void ExtVariantFactory::bindEditor(QtProperty *property, QWidget *editor)
{
    m_createdEditors[property].append(editor);
    m_editorToProperty.insert(editor, property);
    connect(editor, &QObject::destroyed, this, &ExtVariantFactory::slotEditorDestroyed);
}

void ExtVariantFactory::slotPropertyChanged(QtProperty *property, const QVariant &value)
{
    // Editors made by the base factory are never in this hash, so their properties fall through
    // with nothing to update.
    const QList<QObject *> editors = m_createdEditors.value(property);
    for (QObject *object : editors) {
        if (auto *line = qobject_cast<ExtVariantEditorLineBase *>(object))
            showText(line, value);
        else if (auto *choice = qobject_cast<ExtVariantEditorChoiceBase *>(object))
            choice->selectById(value.toInt());
    }
}

void ExtVariantFactory::slotPropertyAttributeChanged(QtProperty *property, const QString &attribute,
                                                     const QVariant &value)
{
    // Each attribute goes only to the editor kind that uses it. Names an editor doesn't use are
    // ignored.
    const QList<QObject *> editors = m_createdEditors.value(property);
    for (QObject *object : editors) {
        if (auto *file = qobject_cast<ExtVariantEditorFileEdit *>(object)) {
            if (attribute == QLatin1String("filePicker_filter"))
                file->setFilter(value.toString());
            else if (attribute == QLatin1String("filePicker_folder"))
                file->setFolder(value.toBool());
            else if (attribute == QLatin1String("filePicker_pathKey"))
                file->setPathKey(value.toString());
            else if (attribute == QLatin1String("filePicker_save"))
                file->setSave(value.toBool());
        } else if (auto *builder = qobject_cast<ExtVariantEditorParamBuilder *>(object)) {
            if (attribute == QLatin1String("paramBuilder_templateId"))
                builder->setTemplateId(value.toInt());
        } else if (auto *yesNo = qobject_cast<ExtVariantEditorYesNo *>(object)) {
            if (attribute == QLatin1String("yesNo_yesLabel"))
                setButtonText(yesNo->yesButton(), value);
            else if (attribute == QLatin1String("yesNo_noLabel"))
                setButtonText(yesNo->noButton(), value);
        } else if (auto *multi = qobject_cast<ExtVariantEditorMultiChoice *>(object)) {
            if (attribute == QLatin1String("multiChoice_enumNames"))
                multi->setEntryNames(value.toStringList());
        }
    }
}

void ExtVariantFactory::slotSetValue(const QVariant &value)
{
    // sender() is the editor that emitted. The manager's setValue then reports valueChanged, and
    // slotPropertyChanged shows the value in every editor of the property, including this one.
    QtProperty *property = m_editorToProperty.value(sender());
    if (QtVariantPropertyManager *manager = propertyManager(property))
        manager->setValue(property, value);
}

void ExtVariantFactory::slotEditorDestroyed(QObject *object)
{
    // The lookup finds nothing once slotPropertyDestroyed has already dropped this editor.
    QtProperty *property = m_editorToProperty.take(object);
    if (!property)
        return;
    auto found = m_createdEditors.find(property);
    if (found == m_createdEditors.end())
        return;
    found->removeOne(object);
    // An emptied list is erased, so the hash keeps only properties that still have editors.
    if (found->isEmpty())
        m_createdEditors.erase(found);
}

void ExtVariantFactory::slotPropertyDestroyed(QtProperty *property)
{
    // The editors themselves are not deleted here. When they are destroyed later,
    // slotEditorDestroyed finds no property and returns.
    const QList<QObject *> editors = m_createdEditors.take(property);
    for (QObject *editor : editors)
        m_editorToProperty.remove(editor);
}
