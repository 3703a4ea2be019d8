/*
 * Stores the values and attributes of the custom property types itself, instead of leaving them to
 * QtVariantPropertyManager. Each property of a custom-stored type gets one map that holds its
 * value under "value" and its attributes under short keys from the attribute table. Properties and
 * attributes that are not handled here go to the base. initializeProperty creates these stores and
 * an activator slot for every property, and uninitializeProperty drops them. Setting a value
 * always emits, while setting an attribute emits only on change.
 */
#include "ExtVariantManager.h"

namespace {

// This key shares the map with the attribute storage keys. None of the table keys is "value", so
// the two cannot collide.
const QString ValueKey = QStringLiteral("value");

// One row of the attribute table. attributes() hands out runs of rows by position, so each type's
// rows must stay next to each other and in this order.
struct CustomAttribute
{
    const char *name;
    const char *key;
    int type;
};

// Attribute name as callers use it, storage key, value type.
const CustomAttribute CustomAttributes[] = {
    {"filePicker_filter", "filter", QVariant::String},
    {"filePicker_folder", "folder", QVariant::Bool},
    {"filePicker_pathKey", "path_key", QVariant::String},
    {"filePicker_save", "save", QVariant::Bool},
    {"yesNo_yesLabel", "yes_label", QVariant::String},
    {"yesNo_noLabel", "no_label", QVariant::String},
    {"multiChoice_enumNames", "enumNames", QVariant::StringList},
    {"paramBuilder_templateId", "template_id", QVariant::Int},
};

// Returns count names starting at row first. For example, (4, 2) gives yesNo_yesLabel and
// yesNo_noLabel. first + count must not go past the eight rows.
QStringList attributeNames(int first, int count)
{
    QStringList names;
    for (int i = first; i < first + count; ++i)
        names.append(QLatin1String(CustomAttributes[i].name));
    return names;
}

} // namespace

ExtVariantManager::ExtVariantManager(QObject *parent)
    : QtVariantPropertyManager(parent)
{
}

ExtVariantManager::~ExtVariantManager()
{
    // During the destructor, virtual calls still reach this class's overrides. Clearing here
    // therefore runs this class's uninitializeProperty for each property and empties its stores.
    clear();
}

// The function-local static registers the type once, on the first call, and later calls return the
// same id. The other type-id functions work the same way.
int ExtVariantManager::filePathTypeId()
{
    static const int id = qRegisterMetaType<FilePathPropertyType>("FilePathPropertyType");
    return id;
}

int ExtVariantManager::yesNoTypeId()
{
    static const int id = qRegisterMetaType<YesNoPropertyType>("YesNoPropertyType");
    return id;
}

int ExtVariantManager::multiChoiceTypeId()
{
    static const int id = qRegisterMetaType<MultiChoicePropertyType>("MultiChoicePropertyType");
    return id;
}

int ExtVariantManager::paramBuilderTypeId()
{
    static const int id = qRegisterMetaType<ParamBuilderPropertyType>("ParamBuilderPropertyType");
    return id;
}

int ExtVariantManager::poolsChooserTypeId()
{
    static const int id = qRegisterMetaType<PoolsChooserPropertyType>("PoolsChooserPropertyType");
    return id;
}

int ExtVariantManager::ffmpegOutChooserTypeId()
{
    static const int id =
        qRegisterMetaType<ffmpegOutChooserPropertyType>("ffmpegOutChooserPropertyType");
    return id;
}

int ExtVariantManager::simpleCheckTypeId()
{
    static const int id = qRegisterMetaType<SimpleCheckPropertyType>("SimpleCheckPropertyType");
    return id;
}

bool ExtVariantManager::isCustomStored(int type) const
{
    // The simple check type is not listed here. Its values stay with the base, even though
    // valueType reports String for it.
    return type == filePathTypeId() || type == yesNoTypeId() || type == multiChoiceTypeId()
           || type == paramBuilderTypeId() || type == poolsChooserTypeId()
           || type == ffmpegOutChooserTypeId();
}

QString ExtVariantManager::storageKey(const QString &attribute)
{
    for (const CustomAttribute &custom : CustomAttributes) {
        if (attribute == QLatin1String(custom.name))
            return QLatin1String(custom.key);
    }
    // An empty key tells callers that the name is not a custom attribute and belongs to the base.
    return QString();
}

int ExtVariantManager::valueType(int type) const
{
    if (type == filePathTypeId() || type == paramBuilderTypeId() || type == poolsChooserTypeId()
        || type == ffmpegOutChooserTypeId() || type == simpleCheckTypeId())
        return QVariant::String;
    if (type == yesNoTypeId())
        return QVariant::Bool;
    if (type == multiChoiceTypeId())
        return QVariant::Int;
    return QtVariantPropertyManager::valueType(type);
}

bool ExtVariantManager::isPropertyTypeSupported(int type) const
{
    return isCustomStored(type) || type == simpleCheckTypeId()
           || QtVariantPropertyManager::isPropertyTypeSupported(type);
}

QStringList ExtVariantManager::attributes(int type) const
{
    // Row positions in the table: file path uses 0–3, yes/no 4–5, multi-choice 6, and param
    // builder 7. The pools and FFmpeg choosers have only the base's attributes.
    if (type == filePathTypeId())
        return attributeNames(0, 4);
    if (type == yesNoTypeId())
        return attributeNames(4, 2);
    if (type == multiChoiceTypeId())
        return attributeNames(6, 1);
    if (type == paramBuilderTypeId())
        return attributeNames(7, 1);
    return QtVariantPropertyManager::attributes(type);
}

int ExtVariantManager::attributeType(int type, const QString &attribute) const
{
    // The type check comes first, so a custom name asked of the wrong type goes to the base. For
    // example, "filePicker_filter" asked of the yes/no type goes to the base.
    if (attributes(type).contains(attribute)) {
        for (const CustomAttribute &custom : CustomAttributes) {
            if (attribute == QLatin1String(custom.name))
                return custom.type;
        }
    }
    return QtVariantPropertyManager::attributeType(type, attribute);
}

QVariant ExtVariantManager::value(const QtProperty *property) const
{
    const auto found = m_values.constFind(property);
    if (found != m_values.cend())
        return found->value(ValueKey);
    return QtVariantPropertyManager::value(property);
}

QString ExtVariantManager::valueText(const QtProperty *property) const
{
    const auto found = m_values.constFind(property);
    if (found != m_values.cend())
        return found->value(ValueKey).toString();
    return QtVariantPropertyManager::valueText(property);
}

QVariant ExtVariantManager::attributeValueByName(const QtProperty *property,
                                                 const QString &attribute) const
{
    const auto found = m_values.constFind(property);
    const QString key = storageKey(attribute);
    // A stored attribute is read only for a custom-stored property and a name from the table.
    // Everything else is answered by the base's attributeValue.
    if (found != m_values.cend() && !key.isEmpty())
        return found->value(key);
    return attributeValue(property, attribute);
}

QVariant ExtVariantManager::activator(const QtProperty *property) const
{
    // Gives an invalid QVariant for a property that was never initialized here.
    return m_activators.value(property);
}

void ExtVariantManager::setValue(QtProperty *property, const QVariant &value)
{
    const auto found = m_values.find(property);
    if (found == m_values.end()) {
        QtVariantPropertyManager::setValue(property, value);
        return;
    }
    // No comparison: forms rely on hearing every set.
    found->insert(ValueKey, value);
    const QVariant copy = value;
    emit propertyChanged(property);
    emit valueChanged(property, copy);
}

void ExtVariantManager::setAttribute(QtProperty *property, const QString &attribute,
                                     const QVariant &value)
{
    const auto found = m_values.find(property);
    const QString key = storageKey(attribute);
    if (found == m_values.end() || key.isEmpty()) {
        QtVariantPropertyManager::setAttribute(property, attribute, value);
        return;
    }
    // Unlike setValue, an equal value is dropped here without a signal.
    if (found->value(key) == value)
        return;
    found->insert(key, value);
    const QVariant copy = value;
    emit attributeChanged(property, attribute, copy);
}

void ExtVariantManager::setActivator(QtProperty *property, const QVariant &value)
{
    const auto found = m_activators.find(property);
    // Only properties initialized by this manager have an activator entry. Others are ignored
    // without a signal.
    if (found == m_activators.end())
        return;
    *found = value;
    const QVariant copy = value;
    emit propertyChanged(property);
    emit activatorChanged(property, copy);
}

void ExtVariantManager::enableProperty(QtProperty *property, bool enabled)
{
    if (property)
        property->setEnabled(enabled);
}

void ExtVariantManager::initializeProperty(QtProperty *property)
{
    // The type is known to the base only once it has run; ask it first.
    QtVariantPropertyManager::initializeProperty(property);
    // Properties of custom types start with an empty map. Every property, custom or not, gets an
    // empty activator.
    if (isCustomStored(propertyType(property)))
        m_values.insert(property, QMap<QString, QVariant>());
    m_activators.insert(property, QVariant());
}

void ExtVariantManager::uninitializeProperty(QtProperty *property)
{
    // The stores are dropped before the base forgets the property, so no entry outlives it.
    m_values.remove(property);
    m_activators.remove(property);
    QtVariantPropertyManager::uninitializeProperty(property);
}
