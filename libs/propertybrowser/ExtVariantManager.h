#pragma once

#include "QtVariantProperty.h"

#include <QHash>
#include <QMap>
#include <QVariant>

// Marker types of the custom property types, registered by name on the
// first call of their id accessor.
struct FilePathPropertyType
{
};
struct YesNoPropertyType
{
};
struct MultiChoicePropertyType
{
};
struct ParamBuilderPropertyType
{
};
struct PoolsChooserPropertyType
{
};
struct ffmpegOutChooserPropertyType
{
};
struct SimpleCheckPropertyType
{
};

// The property manager of the console's forms: the standard types plus
// seven custom ones, and for every property an activator, an optional
// boolean beside the value that switches the field on or off (invalid: the
// field has none and is always on).
//
// Custom types and their attributes (name, value type):
//   filePathTypeId          string   filePicker_filter (string), filePicker_folder (bool),
//                                    filePicker_pathKey (string), filePicker_save (bool)
//   yesNoTypeId             bool     yesNo_yesLabel, yesNo_noLabel (string)
//   multiChoiceTypeId       int      multiChoice_enumNames (string list)
//   paramBuilderTypeId      string   paramBuilder_templateId (int)
//   poolsChooserTypeId      string   none ("," separated names)
//   ffmpegOutChooserTypeId  string   none
//   simpleCheckTypeId       none     none (only a label and an activator)
// Custom values are stored as given and reported on every setValue, equal
// or not; custom attributes only on a change and without propertyChanged.
// They are read with attributeValueByName.
class ExtVariantManager : public QtVariantPropertyManager
{
    Q_OBJECT

public:
    explicit ExtVariantManager(QObject *parent = nullptr);
    ~ExtVariantManager() override;

    static int filePathTypeId();
    static int yesNoTypeId();
    static int multiChoiceTypeId();
    static int paramBuilderTypeId();
    static int poolsChooserTypeId();
    static int ffmpegOutChooserTypeId();
    static int simpleCheckTypeId();

    int valueType(int propertyType) const override;
    using QtVariantPropertyManager::valueType;
    bool isPropertyTypeSupported(int propertyType) const override;
    QStringList attributes(int propertyType) const override;
    int attributeType(int propertyType, const QString &attribute) const override;
    QVariant value(const QtProperty *property) const override;
    virtual QVariant attributeValueByName(const QtProperty *property, const QString &attribute) const;

    // The property's activator; invalid when it has none or is not ours.
    QVariant activator(const QtProperty *property) const;

public Q_SLOTS:
    void setValue(QtProperty *property, const QVariant &value) override;
    void setAttribute(QtProperty *property, const QString &attribute, const QVariant &value) override;
    // A boolean gives the field an activator in that state, an invalid value
    // takes it away; reported as propertyChanged, then activatorChanged.
    void setActivator(QtProperty *property, const QVariant &value);
    void enableProperty(QtProperty *property, bool enabled);

Q_SIGNALS:
    void activatorChanged(QtProperty *property, const QVariant &value);

protected:
    QString valueText(const QtProperty *property) const override;
    void initializeProperty(QtProperty *property) override;
    void uninitializeProperty(QtProperty *property) override;

private:
    bool isCustomStored(int propertyType) const;
    // The storage key of a custom attribute name, or empty.
    static QString storageKey(const QString &attribute);

    QHash<const QtProperty *, QMap<QString, QVariant>> m_values;
    QHash<const QtProperty *, QVariant> m_activators;
};

Q_DECLARE_METATYPE(FilePathPropertyType)
Q_DECLARE_METATYPE(YesNoPropertyType)
Q_DECLARE_METATYPE(MultiChoicePropertyType)
Q_DECLARE_METATYPE(ParamBuilderPropertyType)
Q_DECLARE_METATYPE(PoolsChooserPropertyType)
Q_DECLARE_METATYPE(ffmpegOutChooserPropertyType)
Q_DECLARE_METATYPE(SimpleCheckPropertyType)
