#pragma once

#include "RTemplateItemHolder.h"
#include "RTemplateItemsFields.h"
#include "RTemplateLogicParts.h"
#include "RTemplatePlatform.h"

#include <rframework/CRObject.h>

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <vector>

struct _object;

namespace RClientLib {
class RChunk;
class RJob;
class RPropertiesMap;
} // namespace RClientLib

namespace RTemplateEngine {

class RTemplateItem;

// One parsed job template: what its Python class declared (identity,
// defaults, form items, mappings, platforms, logic options) and the Python
// object whose callbacks build command lines and react to form changes.
//
// Reference counted: every RTemplate handed out by RManager carries one
// reference for the caller, given back with Release(). The declared data
// never changes after parsing, so one template may sit in several managers.
class RTemplate : public CRRefCountedObject
{
public:
    enum Logic { Multiframe = 1, ImageSlicing = 2, Broadcast = 4, SingleHost = 8 };

    ~RTemplate() override;

    int getID() const { return m_id; }
    QString getName() const { return m_name; }
    QString getDescription() const { return m_description; }
    // The bare file name the template was parsed under.
    QString getFileName() const { return m_fileName; }
    // The Python text and the MD5 of its UTF-8 bytes (lower-case hex).
    QString getContent() const { return m_content; }
    QString getMd5Hash() const { return m_md5; }
    int getTemplateLogic() const { return m_logic; }
    bool isPythonTemplate() const { return true; }

    int getDefaultPriority() const { return m_defaultPriority; }
    QString getDefaultPools() const { return m_defaultPools; }
    QString getDefaultExcludedPools() const { return m_defaultExcludedPools; }
    int getMaximumLicenses() const { return m_maximumLicenses; }
    QString getLicensesGroup() const { return m_licensesGroup; }
    QString getDelayGroup() const { return m_delayGroup; }
    int getDelay() const { return m_delay; }
    bool getEnableAdditionalFlagsField() const { return m_additionalFlags; }

    // Form items in form order; owned by the template.
    QList<RTemplateItem *> getSubmissionItems() const;
    QList<RTemplateItemHolder *> getSubmissionAdditionalItems() const;
    // The job attribute an item is stored in: its mapping, or its own name.
    QString resolveMappingToJob(const QString &itemName) const;
    QMap<QString, QString> getMappings() const { return m_mappings; }

    const RTemplateMultiframe &getMultiframe() const { return m_multiframe; }
    const RTemplateImageSlicing &getImageSlicing() const { return m_imageSlicing; }
    const RTemplatePlatform &getPlatformWindows() const { return m_platforms[0]; }
    const RTemplatePlatform &getPlatformLinux() const { return m_platforms[1]; }
    const RTemplatePlatform &getPlatformOSX() const { return m_platforms[2]; }
    // By platform code (1, 2, 4); null for another code.
    const RTemplatePlatform *getPlatform(int code) const;

    // Callbacks. Each takes the Python lock itself (callers usually hold it
    // already), flushes printed text at its end and throws
    // RTemplateException when the Python code fails; the text with its
    // traceback is then also RManager::getPyExceptionStr(). A callback the
    // template does not define does nothing and gives an empty result,
    // except onBuildCommandLine, which every template needs.

    // onFieldChanged(name, value, fields): fills `fields` with the events.
    virtual bool fieldChanged(const QString &itemName, const QString &value,
                              RTemplateItemsFields &fields);
    // onFieldActivatorChanged(name, state, fields).
    virtual bool fieldActivatorChanged(const QString &itemName, bool active,
                                       RTemplateItemsFields &fields);
    // onBuildAdditionalParameters(attributes): the command-line fragment of
    // a preset; `items` maps an item name to [value text, state].
    virtual QString buildPresetCommandLine(const QVariantMap &items);
    QString buildPresetCommandLine(const RClientLib::RPropertiesMap &items);
    // onBuildCommandLine(platform, job, chunk, preferences, instance), or
    // without the instance when the template's callback takes four
    // parameters. The job is given as its fields (getter name without "get"
    // to value) and its attributes (name to [value, state, substitution]),
    // the chunk as its fields, the preferences as name to [value, state].
    virtual QString buildCommandLine(int platform, const QVariantMap &jobFields,
                                     const QVariantMap &jobAttributes,
                                     const QVariantMap &chunkFields,
                                     const QVariantMap &preferences, int instance);
    QString buildCommandLine(int platform, const RClientLib::RJob &job, const RClientLib::RChunk &chunk,
                             const RClientLib::RPropertiesMap &preferences, int instance);

    // Engine scan. onApplicationFinder(module name out, module tag out):
    // the scan kind (0 none, 1 look for the module, 2 custom) with the
    // module name and tag it filled in.
    int applicationFinder(QString &moduleName, QString &moduleTag);
    // onFindApplication(folder, preferences): true when the folder holds
    // the application; the preferences (name -> [value, state]) may change.
    bool findApplication(const QString &folder, QVariantMap &preferences);
    // onModuleFound(executable, path, preferences): true to keep the match.
    bool moduleFound(const QString &executable, const QString &path, QVariantMap &preferences);

    // Calls any callback by name with plain arguments (see variantToPy);
    // `defined` tells whether the template has it. Throws like the above.
    QVariant callCallback(const QString &name, const QVariantList &arguments, bool *defined = nullptr);

    // Made by RManager's parse from the Python template object (the new
    // reference is adopted) and what its _export() described. Null with
    // `error` set when the description is unusable.
    static RTemplate *create(_object *pyTemplate, const QVariantMap &description,
                             const QString &fileName, const QString &content, QString &error);

    _object *pythonObject() const { return m_object; }

private:
    RTemplate() = default;

    _object *m_object = nullptr;
    int m_id = 0;
    QString m_name;
    QString m_description;
    QString m_fileName;
    QString m_content;
    QString m_md5;
    int m_logic = Multiframe;
    int m_defaultPriority = 1;
    QString m_defaultPools;
    QString m_defaultExcludedPools;
    int m_maximumLicenses = 0;
    QString m_licensesGroup;
    QString m_delayGroup;
    int m_delay = 0;
    bool m_additionalFlags = false;
    std::vector<std::unique_ptr<RTemplateItem>> m_items;
    std::vector<std::unique_ptr<RTemplateItem>> m_additionalItemStore;
    std::vector<std::unique_ptr<RTemplateItemHolder>> m_additionalGroups;
    QMap<QString, QString> m_mappings;
    RTemplateMultiframe m_multiframe;
    RTemplateImageSlicing m_imageSlicing;
    RTemplatePlatform m_platforms[3];
};

} // namespace RTemplateEngine
