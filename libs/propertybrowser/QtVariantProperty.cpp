#include "QtVariantProperty.h"

#include <QDateTime>
#include <QLocale>
#include <QMetaType>

#include <cfloat>
#include <climits>
#include <cmath>

namespace {

struct QtEnumPropertyType
{
};
struct QtGroupPropertyType
{
};

const QString Minimum = QStringLiteral("minimum");
const QString Maximum = QStringLiteral("maximum");
const QString SingleStep = QStringLiteral("singleStep");
const QString Decimals = QStringLiteral("decimals");
const QString EnumNames = QStringLiteral("enumNames");

constexpr int MaxDecimals = 13;

} // namespace

Q_DECLARE_METATYPE(QtEnumPropertyType)
Q_DECLARE_METATYPE(QtGroupPropertyType)

QtVariantProperty::QtVariantProperty(QtVariantPropertyManager *manager)
    : QtProperty(manager), m_variantManager(manager)
{
}

QVariant QtVariantProperty::value() const
{
    return m_variantManager->value(this);
}

QVariant QtVariantProperty::attributeValue(const QString &attribute) const
{
    return m_variantManager->attributeValue(this, attribute);
}

int QtVariantProperty::valueType() const
{
    return m_variantManager->valueType(this);
}

int QtVariantProperty::propertyType() const
{
    return m_variantManager->propertyType(this);
}

void QtVariantProperty::setValue(const QVariant &value)
{
    m_variantManager->setValue(this, value);
}

void QtVariantProperty::setAttribute(const QString &attribute, const QVariant &value)
{
    m_variantManager->setAttribute(this, attribute, value);
}

QtVariantPropertyManager::QtVariantPropertyManager(QObject *parent)
    : QtAbstractPropertyManager(parent)
{
}

QtVariantPropertyManager::~QtVariantPropertyManager()
{
    // While this class is whole, so uninitializeProperty is still ours.
    clear();
}

int QtVariantPropertyManager::enumTypeId()
{
    static const int id = qRegisterMetaType<QtEnumPropertyType>("QtEnumPropertyType");
    return id;
}

int QtVariantPropertyManager::groupTypeId()
{
    static const int id = qRegisterMetaType<QtGroupPropertyType>("QtGroupPropertyType");
    return id;
}

QtVariantProperty *QtVariantPropertyManager::addProperty(int propertyType, const QString &name)
{
    if (!isPropertyTypeSupported(propertyType))
        return nullptr;
    m_creatingType = propertyType;
    QtProperty *property = QtAbstractPropertyManager::addProperty(name);
    m_creatingType = 0;
    return static_cast<QtVariantProperty *>(property);
}

QtProperty *QtVariantPropertyManager::createProperty()
{
    return new QtVariantProperty(this);
}

QtVariantProperty *QtVariantPropertyManager::variantProperty(const QtProperty *property) const
{
    if (!m_data.contains(property))
        return nullptr;
    return static_cast<QtVariantProperty *>(const_cast<QtProperty *>(property));
}

int QtVariantPropertyManager::propertyType(const QtProperty *property) const
{
    const auto found = m_data.constFind(property);
    return found == m_data.cend() ? 0 : found->type;
}

int QtVariantPropertyManager::valueType(const QtProperty *property) const
{
    return valueType(propertyType(property));
}

int QtVariantPropertyManager::valueType(int propertyType) const
{
    switch (propertyType) {
    case QVariant::Int:
    case QVariant::Double:
    case QVariant::String:
    case QVariant::Bool:
    case QVariant::DateTime:
        return propertyType;
    default:
        return propertyType == enumTypeId() ? int(QVariant::Int) : int(QVariant::Invalid);
    }
}

bool QtVariantPropertyManager::isPropertyTypeSupported(int propertyType) const
{
    return valueType(propertyType) != QVariant::Invalid || propertyType == groupTypeId();
}

QStringList QtVariantPropertyManager::attributes(int propertyType) const
{
    if (propertyType == QVariant::Int)
        return {Minimum, Maximum, SingleStep};
    if (propertyType == QVariant::Double)
        return {Minimum, Maximum, SingleStep, Decimals};
    if (propertyType == enumTypeId())
        return {EnumNames};
    return {};
}

int QtVariantPropertyManager::attributeType(int propertyType, const QString &attribute) const
{
    if (!attributes(propertyType).contains(attribute))
        return QVariant::Invalid;
    if (propertyType == QVariant::Int || attribute == Decimals)
        return QVariant::Int;
    if (propertyType == QVariant::Double)
        return QVariant::Double;
    return QVariant::StringList;
}

QVariant QtVariantPropertyManager::value(const QtProperty *property) const
{
    return m_data.value(property).value;
}

QVariant QtVariantPropertyManager::attributeValue(const QtProperty *property,
                                                  const QString &attribute) const
{
    return m_data.value(property).attributes.value(attribute);
}

bool QtVariantPropertyManager::hasValue(const QtProperty *property) const
{
    return propertyType(property) != groupTypeId();
}

QString QtVariantPropertyManager::valueText(const QtProperty *property) const
{
    const auto found = m_data.constFind(property);
    if (found == m_data.cend())
        return QString();
    const Data &data = *found;
    switch (data.type) {
    case QVariant::Int:
        return QString::number(data.value.toInt());
    case QVariant::Double:
        return QLocale().toString(data.value.toDouble(), 'f',
                                  data.attributes.value(Decimals).toInt());
    case QVariant::String:
        return data.value.toString();
    case QVariant::Bool:
        return data.value.toBool() ? tr("True") : tr("False");
    case QVariant::DateTime:
        return QLocale().toString(data.value.toDateTime(), QLocale::ShortFormat);
    default:
        if (data.type == enumTypeId())
            return data.attributes.value(EnumNames).toStringList().value(data.value.toInt());
        return QString();
    }
}

void QtVariantPropertyManager::initializeProperty(QtProperty *property)
{
    Data data;
    data.type = m_creatingType;
    switch (data.type) {
    case QVariant::Int:
        data.value = 0;
        data.attributes = {{Minimum, INT_MIN}, {Maximum, INT_MAX}, {SingleStep, 1}};
        break;
    case QVariant::Double:
        data.value = 0.0;
        data.attributes = {{Minimum, -DBL_MAX}, {Maximum, DBL_MAX}, {SingleStep, 1.0},
                           {Decimals, 3}};
        break;
    case QVariant::String:
        data.value = QString();
        break;
    case QVariant::Bool:
        data.value = false;
        break;
    case QVariant::DateTime: {
        QDateTime now = QDateTime::currentDateTime();
        now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
        data.value = now;
        break;
    }
    default:
        if (data.type == enumTypeId()) {
            data.value = -1;
            data.attributes = {{EnumNames, QStringList()}};
        }
        break;
    }
    m_data.insert(property, data);
}

void QtVariantPropertyManager::uninitializeProperty(QtProperty *property)
{
    m_data.remove(property);
}

QVariant QtVariantPropertyManager::convertedValue(const Data &data, const QVariant &value, bool *ok)
{
    const int type = data.type == enumTypeId() ? int(QVariant::Int) : data.type;
    QVariant converted = value;
    *ok = converted.userType() == type || (converted.canConvert(type) && converted.convert(type));
    if (*ok && type == QVariant::Double && std::isnan(converted.toDouble()))
        *ok = false;
    if (*ok && type == QVariant::DateTime && !converted.toDateTime().isValid())
        *ok = false;
    return converted;
}

QVariant QtVariantPropertyManager::boundedValue(const Data &data, const QVariant &value)
{
    if (data.type == QVariant::Int)
        return qBound(data.attributes.value(Minimum).toInt(), value.toInt(),
                      data.attributes.value(Maximum).toInt());
    if (data.type == QVariant::Double)
        return qBound(data.attributes.value(Minimum).toDouble(), value.toDouble(),
                      data.attributes.value(Maximum).toDouble());
    return value;
}

void QtVariantPropertyManager::storeValue(QtProperty *property, Data &data, const QVariant &value)
{
    data.value = value;
    // `data` may move under the slots; `value` is the caller's copy.
    emit propertyChanged(property);
    emit valueChanged(property, value);
}

void QtVariantPropertyManager::setValue(QtProperty *property, const QVariant &value)
{
    const auto found = m_data.find(property);
    if (found == m_data.end() || valueType(found->type) == QVariant::Invalid)
        return;
    Data &data = *found;
    bool ok = false;
    QVariant converted = convertedValue(data, value, &ok);
    if (!ok)
        return;
    if (data.type == enumTypeId()) {
        const int count = data.attributes.value(EnumNames).toStringList().size();
        if (converted.toInt() < 0 || converted.toInt() >= count)
            return;
    }
    converted = boundedValue(data, converted);
    if (converted == data.value)
        return;
    storeValue(property, data, converted);
}

void QtVariantPropertyManager::setAttribute(QtProperty *property, const QString &attribute,
                                            const QVariant &value)
{
    const auto found = m_data.find(property);
    if (found == m_data.end())
        return;
    Data &data = *found;
    const int type = attributeType(data.type, attribute);
    if (type == QVariant::Invalid)
        return;
    QVariant converted = value;
    if (converted.userType() != type && !(converted.canConvert(type) && converted.convert(type)))
        return;
    if (attribute == Decimals)
        converted = qBound(0, converted.toInt(), MaxDecimals);
    if (type == QVariant::Double && std::isnan(converted.toDouble()))
        return;
    if (data.attributes.value(attribute) == converted)
        return;

    data.attributes.insert(attribute, converted);
    // A range turned inside out takes the other bound along.
    QString movedBound;
    if (attribute == Minimum || attribute == Maximum) {
        const bool isInt = data.type == QVariant::Int;
        const QVariant low = data.attributes.value(Minimum);
        const QVariant high = data.attributes.value(Maximum);
        const bool inverted = isInt ? low.toInt() > high.toInt() : low.toDouble() > high.toDouble();
        if (inverted) {
            movedBound = attribute == Minimum ? Maximum : Minimum;
            data.attributes.insert(movedBound, converted);
        }
    }

    // Settle the value before telling anyone: slots may add properties,
    // which moves `data`.
    QVariant newValue;
    bool valueMoves = false;
    if (attribute == EnumNames) {
        // New names: the choice starts again at the first of them.
        newValue = converted.toStringList().isEmpty() ? -1 : 0;
        valueMoves = true;
    } else {
        newValue = boundedValue(data, data.value);
        valueMoves = newValue != data.value;
    }
    if (valueMoves)
        data.value = newValue;

    emit propertyChanged(property);
    emit attributeChanged(property, attribute, converted);
    if (!movedBound.isEmpty())
        emit attributeChanged(property, movedBound, converted);
    if (valueMoves)
        emit valueChanged(property, newValue);
}
