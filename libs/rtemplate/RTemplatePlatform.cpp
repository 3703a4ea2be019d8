/*
 * Reads one platform's description: its scalar options, then its client configuration items. The
 * platform owns those items and hands them out only as borrowed pointers.
 */
#include "RTemplatePlatform.h"

#include "RTemplateItem.h"

namespace RTemplateEngine {

RTemplatePlatform::RTemplatePlatform(int code, const QVariantMap &d)
    : m_code(code),
      m_enabled(d.value(QStringLiteral("enabled")).toBool()),
      m_errorCheck(d.value(QStringLiteral("errorCheck")).toBool()),
      m_enabledByDefault(d.value(QStringLiteral("enabledByDefault")).toBool()),
      m_detectionLogic(d.value(QStringLiteral("detectionLogic")).toInt()),
      m_processName(d.value(QStringLiteral("detectionProcessName")).toString()),
      m_framesFloating(d.value(QStringLiteral("framesFloating")).toBool())
{
    const QVariantList items = d.value(QStringLiteral("clientItems")).toList();
    for (const QVariant &item : items) {
        // An item of unknown type comes back null and is skipped, so the list can be shorter than
        // "clientItems".
        if (RTemplateItem *made = RTemplateItem::fromDescription(item.toMap()))
            m_clientItems.emplace_back(made);
    }
}

RTemplatePlatform::~RTemplatePlatform() = default;
// The moves are defaulted here, where RTemplateItem is complete, so the unique_ptr vector can
// destroy and move its items.
RTemplatePlatform::RTemplatePlatform(RTemplatePlatform &&) noexcept = default;
RTemplatePlatform &RTemplatePlatform::operator=(RTemplatePlatform &&) noexcept = default;

QList<RTemplateItem *> RTemplatePlatform::getClientConfigurationItems() const
{
    // The returned pointers stay owned by m_clientItems and become invalid when this platform is
    // destroyed.
    QList<RTemplateItem *> items;
    for (const auto &item : m_clientItems)
        items.append(item.get());
    return items;
}

} // namespace RTemplateEngine
