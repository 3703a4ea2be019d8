#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace RTemplateEngine {

// One field of a template form, as the template declared it.
class RTemplateItem
{
public:
    enum Type {
        File = 1,
        Double = 2,
        Text = 3,
        Integer = 4,
        Choice = 5,
        Folder = 6,
        MultipleChoice = 7,
        CheckBox = 8,
        YesNo = 9
    };

    virtual ~RTemplateItem();

    // Builds the item of the right class from the template's description;
    // null for an unknown type.
    static RTemplateItem *fromDescription(const QVariantMap &description);

    QString getName() const { return m_name; }
    int getType() const { return m_type; }
    QString getDescription() const { return m_description; }
    QString getExtendedDescription() const { return m_extendedDescription; }
    QString getDefaultValue() const { return m_defaultValue; }
    bool getIsActivable() const { return m_activable; }
    bool getDefaultActivatorValue() const { return m_defaultActivator; }
    bool getIsMandatory() const { return m_mandatory; }
    bool getIsSubstitution() const { return m_substitution; }

protected:
    explicit RTemplateItem(const QVariantMap &description);

private:
    QString m_name;
    int m_type = 0;
    QString m_description;
    QString m_extendedDescription;
    QString m_defaultValue;
    bool m_activable = false;
    bool m_defaultActivator = false;
    bool m_mandatory = false;
    bool m_substitution = false;
};

class RTemplateItemFile : public RTemplateItem
{
public:
    explicit RTemplateItemFile(const QVariantMap &description);
    // Patterns separated by ";", as in "*.ma;*.mb".
    QString getFileFilters() const { return m_filters; }
    bool getIsFileSaveDialog() const { return m_saveDialog; }

private:
    QString m_filters;
    bool m_saveDialog = false;
};

// One entry of a choice: the key is shown, the value is stored in the job.
class RTemplateItemComboItem
{
public:
    RTemplateItemComboItem(const QString &key, const QString &value) : m_key(key), m_value(value) {}
    QString getKey() const { return m_key; }
    QString getValue() const { return m_value; }

private:
    QString m_key;
    QString m_value;
};

// Single choice (type 5) and multiple choice (type 7).
class RTemplateItemCombo : public RTemplateItem
{
public:
    explicit RTemplateItemCombo(const QVariantMap &description);
    QList<RTemplateItemComboItem> getItems() const { return m_items; }

private:
    QList<RTemplateItemComboItem> m_items;
};

} // namespace RTemplateEngine
