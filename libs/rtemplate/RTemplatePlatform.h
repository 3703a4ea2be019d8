/*
 * Describes how a template runs on one platform: whether it is enabled, error checking, process
 * detection settings, frame floating and node-side configuration items. The items are owned
 * through unique_ptr, so the class can be moved but not copied. Its destructor and move members
 * are declared here and defined in the .cpp, where RTemplateItem is a complete type.
 */
#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace RTemplateEngine {

// A forward declaration is enough because only unique_ptrs to items are stored.
class RTemplateItem;

// How a template runs on one platform (1 Windows, 2 Linux, 4 Mac OS X).
class RTemplatePlatform
{
public:
    enum Code { Windows = 1, Linux = 2, OSX = 4 };

    // A default platform has code 0, is disabled and has no client items.
    RTemplatePlatform() = default;
    RTemplatePlatform(int code, const QVariantMap &description);
    ~RTemplatePlatform();
    RTemplatePlatform(RTemplatePlatform &&) noexcept;
    RTemplatePlatform &operator=(RTemplatePlatform &&) noexcept;

    int getPlatformCode() const { return m_code; }
    bool getPlatformEnabled() const { return m_enabled; }
    bool getEnableErrorCheck() const { return m_errorCheck; }
    bool getEnabledByDefault() const { return m_enabledByDefault; }
    int getDetectionLogic() const { return m_detectionLogic; }
    QString getDetectionLogicProcessName() const { return m_processName; }
    bool getFramesFloating() const { return m_framesFloating; }
    // The settings a render node keeps for this template (owned here).
    QList<RTemplateItem *> getClientConfigurationItems() const;

private:
    int m_code = 0;
    bool m_enabled = false;
    bool m_errorCheck = false;
    bool m_enabledByDefault = false;
    int m_detectionLogic = 0;
    QString m_processName;
    bool m_framesFloating = false;
    std::vector<std::unique_ptr<RTemplateItem>> m_clientItems;
};

} // namespace RTemplateEngine
