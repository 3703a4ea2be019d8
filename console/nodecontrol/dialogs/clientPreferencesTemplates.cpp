// The Templates page of the node settings: the settings a node keeps for
// each template, as a property sheet, and the template variables of the
// settings record they come from and go back to.
#include "clientPreferencesDialog.h"

#include <ExtQtTreePropertyBrowser.h>
#include <ExtVariantManager.h>

#include <QLocale>
#include <QRegularExpression>

namespace {

// The numbers follow nodeSettingsTemplateItem::type and each enumerator takes the next one after
// File, so inserting or reordering entries would shift every type from Double (2) to YesNo (9).
enum ItemType { File = 1, Double, Text, Integer, Choice, Folder, MultipleChoice, Check, YesNo };

// Each template's enabled flag is kept among its item variables under this name, as "1" or "0", so
// its key is "[id]ENABLED".
const QString EnabledName = QStringLiteral("ENABLED");

QString variableKey(int templateId, const QString &name)
{
    // The name is upper-cased, so item names that differ only in case share one variable; for
    // example template 12 and item "outDir" give "[12]OUTDIR".
    return QStringLiteral("[%1]%2").arg(templateId).arg(name.toUpper());
}

// The leading decimal digits of a default value, 0 when there are none.
long long leadingInteger(const QString &text)
{
    // Leading spaces and a sign are allowed; for example " -42abc" gives -42 and "abc" gives 0.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^\\s*[-+]?\\d+")).match(text);
    return match.hasMatch() ? match.captured().trimmed().toLongLong() : 0;
}

// The leading decimal number of the text, 0.0 when there is none; "3.", ".5" and "1e3" all match,
// so "2.5mm" gives 2.5.
double leadingNumber(const QString &text)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?")).match(text);
    return match.hasMatch() ? match.captured().trimmed().toDouble() : 0.0;
}

// The texts shown for the entries, in the order of item.choices, so a position in this list is
// also an index into choices.
QStringList choiceKeys(const nodeSettingsTemplateItem &item)
{
    QStringList keys;
    for (const auto &choice : item.choices)
        keys << choice.first;
    return keys;
}

// The index of the last entry storing `value`; 0 when none does.
int defaultChoice(const nodeSettingsTemplateItem &item)
{
    // Later duplicates win; with stored values "a", "b", "a" and default "a" the result is 2.
    int index = 0;
    for (int i = 0; i < item.choices.size(); ++i)
        if (item.choices.at(i).second == item.defaultValue)
            index = i;
    return index;
}

// Both kinds hold an index into item.choices as their property value.
bool isChoice(int type)
{
    return type == Choice || type == MultipleChoice;
}

} // namespace

// Only a template that has a group property counts, so a template hidden behind a later one of the
// same name is skipped. Lookups use addresses inside m_templates, so that list must not change
// after the page is built.
const nodeSettingsTemplate *clientPreferencesDialog::shownTemplate(int templateId) const
{
    for (const auto &shown : qAsConst(m_templates))
        if (shown.id == templateId && m_templateProperties.contains(&shown))
            return &shown;
    return nullptr;
}

void clientPreferencesDialog::buildTemplatesPage()
{
    // By name, ignoring case; of two templates with the same name the later
    // one is shown.
    QMap<QString, const nodeSettingsTemplate *> byName;
    // QMap::insert replaces the earlier template of the same upper-cased name, and iteration then
    // goes in key order, so the groups appear sorted by name.
    for (const auto &tmpl : qAsConst(m_templates))
        byName.insert(tmpl.name.toUpper(), &tmpl);
    for (const nodeSettingsTemplate *tmpl : qAsConst(byName)) {
        // The group's check box starts on here; applyTemplateVariables sets its real state later.
        QtVariantProperty *group =
            m_templatesManager->addProperty(QtVariantPropertyManager::groupTypeId(), tmpl->name);
        m_templatesManager->setActivator(group, true);
        // The group is keyed by the template's address, which applyTemplateVariables and
        // collectTemplateVariables look up again.
        m_templateProperties.insert(tmpl, group);
        for (const auto &item : tmpl->items)
            addTemplateItemProperty(tmpl->id, item, group);
        QtBrowserItem *row = m_templatesBrowser->addProperty(group);
        // Each template's group starts collapsed.
        m_templatesBrowser->setExpanded(row, false);
    }
}

void clientPreferencesDialog::addTemplateItemProperty(int templateId,
                                                      const nodeSettingsTemplateItem &item,
                                                      QtProperty *group)
{
    ExtVariantManager *manager = m_templatesManager.get();
    // Each item gets its own key, made from the template id and the item name, which is passed to
    // the file picker as filePicker_pathKey.
    const QString pathKey =
        QStringLiteral("cmdBuilderFileSelectorsDirectoryCache/%1/%2").arg(templateId).arg(item.name);
    QtVariantProperty *property = nullptr;
    QVariant initial;
    switch (item.type) {
    case File:
    case Folder: {
        property = manager->addProperty(ExtVariantManager::filePathTypeId(), item.description);
        if (item.type == File) {
            // The ";" separators are swapped for spaces before the ";;" of All Files is appended;
            // doing it after would break that separator too. For example "*.ma;*.mb" gives
            // "Template filter (*.ma *.mb);; All Files (*.*)".
            QString filter = tr("Template filter (") + item.fileFilters + QLatin1Char(')');
            filter.replace(QLatin1Char(';'), QLatin1Char(' '));
            manager->setAttribute(property, QStringLiteral("filePicker_filter"),
                                  filter + QStringLiteral(";; All Files (*.*)"));
        }
        manager->setAttribute(property, QStringLiteral("filePicker_folder"), item.type == Folder);
        manager->setAttribute(property, QStringLiteral("filePicker_pathKey"), pathKey);
        initial = item.defaultValue;
        break;
    }
    case Double:
        property = manager->addProperty(QVariant::Double, item.description);
        initial = leadingNumber(item.defaultValue);
        break;
    case Text:
        property = manager->addProperty(QVariant::String, item.description);
        initial = item.defaultValue;
        break;
    case Integer:
        property = manager->addProperty(QVariant::Int, item.description);
        initial = int(leadingInteger(item.defaultValue));
        break;
    case Choice:
    case MultipleChoice: {
        const bool multiple = item.type == MultipleChoice;
        property = manager->addProperty(multiple ? ExtVariantManager::multiChoiceTypeId()
                                                 : QtVariantPropertyManager::enumTypeId(),
                                        item.description);
        const QString names = multiple ? QStringLiteral("multiChoice_enumNames")
                                       : QStringLiteral("enumNames");
        // The names are cleared and the value set to 0 before the real entries are set. The
        // default index is applied only at the end, with the other types.
        manager->setAttribute(property, names, QStringList());
        manager->setValue(property, 0);
        manager->setAttribute(property, names, choiceKeys(item));
        initial = defaultChoice(item);
        break;
    }
    case Check:
        property = manager->addProperty(QVariant::Bool, item.description);
        // Any non-zero leading integer counts as checked, so "2" starts checked and "" starts
        // unchecked.
        initial = leadingInteger(item.defaultValue) != 0;
        break;
    case YesNo:
        property = manager->addProperty(ExtVariantManager::yesNoTypeId(), item.description);
        initial = leadingInteger(item.defaultValue) != 0;
        break;
    // The skipped item gets no property, so apply and collect pass over it, and its variable goes
    // back as the node sent it.
    default:
        // A type this page cannot edit is left out.
        return;
    }
    property->setStatusTip(item.extendedDescription);
    property->setToolTip(item.extendedDescription);
    // An activable item gets its own check box, which starts off.
    if (item.activable)
        manager->setActivator(property, false);
    // The item is keyed by its address inside m_templates, like its group.
    m_templateProperties.insert(&item, property);
    if (group)
        group->addSubProperty(property);
    else
        m_templatesBrowser->addProperty(property);
    // The value is set last, after the property's attributes and place in the tree, so a choice
    // index falls within the entries already set.
    manager->setValue(property, initial);
}

// When the variable is missing, *text is left as it was, so a caller can preload a fallback.
bool clientPreferencesDialog::templateVariable(int templateId, const QString &name,
                                               QString *text) const
{
    const auto found = m_templateVariables.constFind(variableKey(templateId, name));
    if (found == m_templateVariables.cend())
        return false;
    *text = *found;
    return true;
}

void clientPreferencesDialog::setTemplateVariable(int templateId, const QString &name,
                                                  const QString &value)
{
    m_templateVariables.insert(variableKey(templateId, name), value);
}

void clientPreferencesDialog::applyTemplateVariables()
{
    for (const auto &tmpl : qAsConst(m_templates)) {
        QtVariantProperty *group = m_templateProperties.value(&tmpl);
        if (!group)
            continue;
        // A node that keeps no flag runs the template as it comes.
        QString enabled;
        // "1" turns the template on; "0" or text that is not a number turns it off. Without a
        // variable, enabledByDefault decides.
        m_templatesManager->setActivator(group, templateVariable(tmpl.id, EnabledName, &enabled)
                                                    ? enabled.toInt() != 0
                                                    : tmpl.enabledByDefault);
        for (const auto &item : tmpl.items)
            applyTemplateItemValue(tmpl.id, item);
    }
}

void clientPreferencesDialog::applyTemplateItemValue(int templateId,
                                                     const nodeSettingsTemplateItem &item)
{
    QtVariantProperty *property = m_templateProperties.value(&item);
    if (!property)
        return;
    QString text = item.defaultValue;
    // The node's variable, if present, overwrites the template default loaded just above.
    templateVariable(templateId, item.name, &text);
    QVariant value;
    switch (item.type) {
    case Integer:
        // Unlike leadingInteger, the whole text must be a number; "12px" shows as 0.
        value = text.toInt();
        break;
    case Double:
        value = text.toDouble();
        break;
    case Check:
    case YesNo:
        // Only exactly "1" checks the box.
        value = text == QLatin1String("1");
        break;
    case Choice:
    case MultipleChoice:
        // A stored value that matches no entry gives -1, which shows as the first entry.
        value = std::max(comboItemIndex(templateId, item.name, text), 0);
        break;
    default:
        // File, Folder and Text show the stored text as it is.
        value = text;
        break;
    }
    m_templatesManager->setValue(property, value);
}

// Variables the page does not show (templates this console lacks or that
// do not run on the node's platform, items a template no longer declares)
// go back as the node sent them.
void clientPreferencesDialog::collectTemplateVariables()
{
    for (const auto &tmpl : qAsConst(m_templates)) {
        QtVariantProperty *group = m_templateProperties.value(&tmpl);
        if (!group)
            continue;
        // An invalid activator is written back as "0".
        const QVariant enabled = m_templatesManager->activator(group);
        setTemplateVariable(tmpl.id, EnabledName,
                            enabled.isValid() && enabled.toBool() ? QStringLiteral("1")
                                                                  : QStringLiteral("0"));
        // setTemplateVariable only overwrites the keys of shown items, so every other variable
        // stays in m_templateVariables unchanged.
        for (const auto &item : tmpl.items)
            collectTemplateItemValue(tmpl.id, item);
    }
}

void clientPreferencesDialog::collectTemplateItemValue(int templateId,
                                                       const nodeSettingsTemplateItem &item)
{
    QtVariantProperty *property = m_templateProperties.value(&item);
    if (!property)
        return;
    const QVariant value = m_templatesManager->value(property);
    QString text;
    switch (item.type) {
    case Double:
        // The shortest text that reads back as the same number: a value
        // the user did not touch goes back as it came.
        text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    case Integer:
        text = QString::number(value.toInt());
        break;
    case Choice:
    case MultipleChoice:
        // An index outside the entries gives an empty stored value.
        text = comboItemValue(templateId, item.name, value.toInt());
        break;
    case Check:
    case YesNo:
        text = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        break;
    default:
        // File, Folder and Text go back as the property's text.
        text = value.toString();
        break;
    }
    setTemplateVariable(templateId, item.name, text);
}

int clientPreferencesDialog::comboItemIndex(int templateId, const QString &name,
                                            const QString &value) const
{
    const nodeSettingsTemplate *tmpl = shownTemplate(templateId);
    if (!tmpl)
        return -1;
    // Item names must match exactly here, unlike the case-blind variable keys. The first matching
    // entry wins, so with stored values "a", "b", "a" a stored "a" maps to 0 even though
    // defaultChoice picks 2.
    for (const auto &item : tmpl->items) {
        if (item.name != name || !isChoice(item.type))
            continue;
        for (int i = 0; i < item.choices.size(); ++i)
            if (item.choices.at(i).second == value)
                return i;
    }
    return -1;
}

// Returns an empty string when the template is not shown, no choice item has that name, or the
// index is out of range, such as -1.
QString clientPreferencesDialog::comboItemValue(int templateId, const QString &name, int index) const
{
    const nodeSettingsTemplate *tmpl = shownTemplate(templateId);
    if (!tmpl)
        return QString();
    for (const auto &item : tmpl->items)
        if (item.name == name && isChoice(item.type) && index >= 0 && index < item.choices.size())
            return item.choices.at(index).second;
    return QString();
}
