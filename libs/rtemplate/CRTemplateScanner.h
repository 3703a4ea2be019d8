#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace RTemplateEngine {

class RManager;
class RTemplate;

// An application a template looks for, as the scanner reports a match.
class CRTemplateScannerApp
{
public:
    CRTemplateScannerApp(int templateId, const QString &name, const QString &moduleName,
                         const QString &tag, int kind)
        : m_templateId(templateId), m_name(name), m_moduleName(moduleName), m_tag(tag), m_kind(kind)
    {
    }
    int getTemplateId() const { return m_templateId; }
    // The template's name, which is what the user is asked about.
    QString getName() const { return m_name; }
    QString getModuleName() const { return m_moduleName; }
    QString getTag() const { return m_tag; }
    int getKind() const { return m_kind; }

private:
    int m_templateId;
    QString m_name;
    QString m_moduleName;
    QString m_tag;
    int m_kind;
};

// Called with each folder being searched (UTF-8); false stops the search.
typedef bool (*ScanProgressCallback)(const char *path, void *user);
// Called with each match and the folder it is in; false rejects it.
typedef bool (*ScanFoundCallback)(CRTemplateScannerApp *app, const char *path, void *user);
// Receives the configuration built from the accepted matches.
typedef std::function<void(const QString &section, const QString &key, const QString &value)>
    RConfigurationWriter;

// Finds the render applications that the templates know how to run. Each
// template tells, through onApplicationFinder, which executable it looks
// for (or that it inspects folders itself through onFindApplication); a
// match the program accepts goes to the template's onModuleFound, which
// fills the template's client settings. Everything runs on the caller's
// thread, inside the start calls.
class CRTemplateScanner
{
public:
    static CRTemplateScanner *GetUniqueClass();
    static void DestroyUniqueClass();

    // Asks every template of the manager (the process-wide one by default)
    // what it looks for; forgets earlier results. A template whose callback
    // fails is left out. Returns the number of templates that scan.
    int initAppScanner(RManager *manager = nullptr);

    void registerProgressCallback(ScanProgressCallback callback, void *user);
    void registerFoundCallback(ScanFoundCallback callback, void *user);

    // The platform's usual program folders and, with searchPath, the
    // folders of PATH. True when completed, false when stopped.
    bool startClassScan(bool searchPath);
    // Below `folder` (the whole file system when empty), into every
    // subfolder when recursive, else only the folder and its direct
    // subfolders. Symbolic links and the system's virtual file systems are
    // not followed. True when completed, false when stopped.
    bool startFilesystemScan(bool recursive, const QString &folder = QString());

    // One section per template with accepted matches: "Template_<uid>",
    // with "Tag", "Path" and the template's client settings.
    void buildConfiguration(const RConfigurationWriter &writer) const;
    // Accepted settings by template UID (name -> [value, state]).
    QMap<int, QVariantMap> results() const { return m_results; }

    ~CRTemplateScanner();

private:
    CRTemplateScanner() = default;
    struct Entry
    {
        RTemplate *templ;
        CRTemplateScannerApp app;
        QVariantMap defaults; // the template's client settings, copied per folder visited
    };
    void clearEntries();
    bool visitFolder(const QString &folder);
    bool searchFolder(const QString &folder, int depth, int maxDepth);

    QList<Entry> m_entries;
    QMap<int, QVariantMap> m_results;
    QMap<int, QString> m_paths;
    ScanProgressCallback m_progress = nullptr;
    void *m_progressUser = nullptr;
    ScanFoundCallback m_found = nullptr;
    void *m_foundUser = nullptr;
};

} // namespace RTemplateEngine
