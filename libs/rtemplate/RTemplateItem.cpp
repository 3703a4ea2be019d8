/*
 * Turns one form-item description (a map of values exported from Python) into an RTemplateItem or
 * one of its subclasses. fromDescription reads "type" to pick the class, and each subclass hands
 * the map to the base constructor, which copies the keys shared by all items. The subclass then
 * reads its own extra keys. Missing keys become empty texts, zero or false through QVariant's
 * conversions.
 */
#include "RTemplateItem.h"

namespace RTemplateEngine {

RTemplateItem::~RTemplateItem() = default;

RTemplateItem::RTemplateItem(const QVariantMap &d)
    : m_name(d.value(QStringLiteral("name")).toString()),
      m_type(d.value(QStringLiteral("type")).toInt()),
      m_description(d.value(QStringLiteral("description")).toString()),
      m_extendedDescription(d.value(QStringLiteral("extendedDescription")).toString()),
      m_defaultValue(d.value(QStringLiteral("defaultValue")).toString()),
      m_activable(d.value(QStringLiteral("activable")).toBool()),
      m_defaultActivator(d.value(QStringLiteral("defaultActivator")).toBool()),
      m_mandatory(d.value(QStringLiteral("mandatory")).toBool()),
      m_substitution(d.value(QStringLiteral("substitution")).toBool())
{
}

RTemplateItem *RTemplateItem::fromDescription(const QVariantMap &description)
{
    // A type outside 1..9 gives null. A missing "type" converts to 0 and also gives null, so the
    // caller must check for it.
    switch (description.value(QStringLiteral("type")).toInt()) {
    case File:
        return new RTemplateItemFile(description);
    case Choice:
    case MultipleChoice:
        return new RTemplateItemCombo(description);
    case Double:
    case Text:
    case Integer:
    case Folder:
    case CheckBox:
    case YesNo:
        return new RTemplateItem(description);
    default:
        return nullptr;
    }
}

RTemplateItemFile::RTemplateItemFile(const QVariantMap &d)
    : RTemplateItem(d),
      m_filters(d.value(QStringLiteral("fileFilters")).toString()),
      m_saveDialog(d.value(QStringLiteral("saveDialog")).toBool())
{
}

RTemplateItemCombo::RTemplateItemCombo(const QVariantMap &d) : RTemplateItem(d)
{
    // Each choice entry must be a two-element list of [shown key, stored value]. Entries of any
    // other length are dropped, so [["Low","0"],["High"]] gives one choice.
    const QVariantList entries = d.value(QStringLiteral("items")).toList();
    for (const QVariant &entry : entries) {
        const QVariantList pair = entry.toList();
        if (pair.size() == 2)
            m_items.append(RTemplateItemComboItem(pair.at(0).toString(), pair.at(1).toString()));
    }
}

} // namespace RTemplateEngine
