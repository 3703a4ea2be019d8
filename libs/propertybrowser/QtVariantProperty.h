#pragma once

#include "QtPropertyManager.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <QVariant>

class QtVariantPropertyManager;

// A property whose value and attributes are variants, read and written
// through its QtVariantPropertyManager.
class QtVariantProperty : public QtProperty
{
public:
    QVariant value() const;
    QVariant attributeValue(const QString &attribute) const;
    int valueType() const;
    int propertyType() const;

    void setValue(const QVariant &value);
    void setAttribute(const QString &attribute, const QVariant &value);

private:
    friend class QtVariantPropertyManager;
    explicit QtVariantProperty(QtVariantPropertyManager *manager);
    QtVariantPropertyManager *m_variantManager;
};

// Properties of the standard types, each identified by its type id:
//   QVariant::Int       attributes "minimum", "maximum", "singleStep" (int)
//   QVariant::Double    attributes "minimum", "maximum", "singleStep" (double),
//                       "decimals" (int, 0 to 13, 3 by default)
//   QVariant::String, QVariant::Bool, QVariant::DateTime: no attributes
//   enumTypeId()        value: index into "enumNames" (string list), -1 when empty
//   groupTypeId()       no value; it only gathers sub-properties
// A value is converted to the type's value type; one that does not convert,
// or falls outside an enumeration, is ignored. valueChanged and
// attributeChanged come only on a real change, each after propertyChanged.
class QtVariantPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT

public:
    explicit QtVariantPropertyManager(QObject *parent = nullptr);
    ~QtVariantPropertyManager() override;

    static int enumTypeId();
    static int groupTypeId();

    // A new property of the type, or null when the type is not supported.
    virtual QtVariantProperty *addProperty(int propertyType, const QString &name = QString());

    // The variant property behind one of this manager's properties, or null.
    QtVariantProperty *variantProperty(const QtProperty *property) const;
    int propertyType(const QtProperty *property) const;
    int valueType(const QtProperty *property) const;

    virtual int valueType(int propertyType) const;
    virtual bool isPropertyTypeSupported(int propertyType) const;
    virtual QStringList attributes(int propertyType) const;
    virtual int attributeType(int propertyType, const QString &attribute) const;

    virtual QVariant value(const QtProperty *property) const;
    virtual QVariant attributeValue(const QtProperty *property, const QString &attribute) const;

public Q_SLOTS:
    virtual void setValue(QtProperty *property, const QVariant &value);
    virtual void setAttribute(QtProperty *property, const QString &attribute, const QVariant &value);

Q_SIGNALS:
    void valueChanged(QtProperty *property, const QVariant &value);
    void attributeChanged(QtProperty *property, const QString &attribute, const QVariant &value);

protected:
    bool hasValue(const QtProperty *property) const override;
    QString valueText(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override;
    void uninitializeProperty(QtProperty *property) override;
    QtProperty *createProperty() override;

private:
    struct Data
    {
        int type = 0;
        QVariant value;
        QMap<QString, QVariant> attributes;
    };

    static QVariant convertedValue(const Data &data, const QVariant &value, bool *ok);
    // Brings the value into the bounds of the attributes (range, names).
    static QVariant boundedValue(const Data &data, const QVariant &value);
    void storeValue(QtProperty *property, Data &data, const QVariant &value);

    QHash<const QtProperty *, Data> m_data;
    // Type of the property being created, for initializeProperty.
    int m_creatingType = 0;
};
