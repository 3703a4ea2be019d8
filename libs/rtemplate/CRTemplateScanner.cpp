/*
 * Walks folders looking for the executables that templates describe, and collects each matching
 * template's client settings. initAppScanner must run first: it keeps one Entry per scanning
 * template, holding the template reference, its application description and its default settings.
 * The start calls recurse with searchFolder, which hands each folder to visitFolder. A match there
 * must pass the found callback and, for module templates, moduleFound. Accepted matches land in
 * m_results and m_paths, keyed by template UID, which buildConfiguration turns into sections.
 */
#include "CRTemplateScanner.h"

#include "RManager.h"
#include "RTemplate.h"
#include "RTemplateException.h"
#include "RTemplateItem.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace RTemplateEngine {

namespace {
// Created lazily by GetUniqueClass and reset to null by DestroyUniqueClass, so the next
// GetUniqueClass after a destroy builds a new, empty scanner.
CRTemplateScanner *g_scanner = nullptr;

// Kinds returned by applicationFinder: with 1 the scanner itself looks in each folder for a file
// named after the module; with 2 the template's findApplication inspects the folder.
const int kScanModule = 1;
const int kScanCustom = 2;

int platformCode()
{
#if defined(Q_OS_WIN)
    return RTemplatePlatform::Windows;
#elif defined(Q_OS_MACOS)
    return RTemplatePlatform::OSX;
#else
    return RTemplatePlatform::Linux;
#endif
}

// The template's client settings of this platform with their defaults.
QVariantMap defaultPreferences(const RTemplate *templ)
{
    QVariantMap preferences;
    // Each setting is stored as the list [default, true]. A template without settings for this
    // platform yields an empty map.
    if (const RTemplatePlatform *platform = templ->getPlatform(platformCode())) {
        for (const RTemplateItem *item : platform->getClientConfigurationItems())
            preferences.insert(item->getName(), QVariantList{item->getDefaultValue(), true});
    }
    return preferences;
}

bool isVirtualFileSystem(const QString &path)
{
    static const QSet<QString> skipped{QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev"),
                                       QStringLiteral("/run")};
    return skipped.contains(path);
}
} // namespace

CRTemplateScanner *CRTemplateScanner::GetUniqueClass()
{
    if (!g_scanner)
        g_scanner = new CRTemplateScanner;
    return g_scanner;
}

void CRTemplateScanner::DestroyUniqueClass()
{
    delete g_scanner;
    g_scanner = nullptr;
}

CRTemplateScanner::~CRTemplateScanner()
{
    clearEntries();
}

void CRTemplateScanner::clearEntries()
{
    // Each kept template holds a reference taken from the manager; releasing it here gives it back
    // on a new init or on destruction.
    for (const Entry &entry : qAsConst(m_entries))
        entry.templ->Release();
    m_entries.clear();
}

int CRTemplateScanner::initAppScanner(RManager *manager)
{
    clearEntries();
    m_results.clear();
    m_paths.clear();
    if (!manager)
        manager = RManager::getUniqueClass(true);
    for (int i = 0; i < manager->getTemplatesCount(); ++i) {
        RTemplate *templ = manager->getTemplateAt(i);
        if (!templ)
            continue;
        QString moduleName, tag;
        int kind = 0;
        // A throwing finder counts as kind 0, so that template is released and the loop goes on
        // with the rest.
        try {
            kind = templ->applicationFinder(moduleName, tag);
        } catch (const RTemplateException &) {
            kind = 0;
        }
        // Every template handed out is either kept until clearEntries releases it, or released at
        // once. A module kind with an empty module name is dropped like a failed finder.
        if ((kind == kScanModule && !moduleName.isEmpty()) || kind == kScanCustom)
            m_entries.append({templ, CRTemplateScannerApp(templ->getID(), templ->getName(), moduleName, tag, kind),
                              defaultPreferences(templ)});
        else
            templ->Release();
    }
    return m_entries.size();
}

void CRTemplateScanner::registerProgressCallback(ScanProgressCallback callback, void *user)
{
    m_progress = callback;
    m_progressUser = user;
}

void CRTemplateScanner::registerFoundCallback(ScanFoundCallback callback, void *user)
{
    m_found = callback;
    m_foundUser = user;
}

bool CRTemplateScanner::visitFolder(const QString &folder)
{
    const QByteArray path = QDir::toNativeSeparators(folder).toUtf8();
    // Returning false from the progress callback makes this and every enclosing searchFolder
    // return false, ending the scan.
    if (m_progress && !m_progress(path.constData(), m_progressUser))
        return false;
    const QDir dir(folder);
    for (Entry &entry : m_entries) {
        // Each folder starts from a fresh copy of the defaults, so settings a template filled in
        // for an earlier folder do not carry over.
        QVariantMap preferences = entry.defaults;
        QString executable;
        bool matched = false;
        try {
            if (entry.app.getKind() == kScanModule) {
                const QFileInfo candidate(dir.filePath(entry.app.getModuleName()));
                matched = candidate.isFile();
                executable = candidate.fileName();
            } else {
                matched = entry.templ->findApplication(folder, preferences);
            }
        } catch (const RTemplateException &) {
            matched = false;
        }
        if (!matched)
            continue;
        if (m_found && !m_found(&entry.app, path.constData(), m_foundUser))
            continue;
        bool keep = true;
        if (entry.app.getKind() == kScanModule) {
            try {
                keep = entry.templ->moduleFound(executable, dir.filePath(executable), preferences);
            } catch (const RTemplateException &) {
                keep = false;
            }
        }
        // Keyed by template UID, so a later folder matching the same template replaces the earlier
        // settings and path: the last match wins.
        if (keep) {
            m_results.insert(entry.app.getTemplateId(), preferences);
            m_paths.insert(entry.app.getTemplateId(), folder);
        }
    }
    return true;
}

bool CRTemplateScanner::searchFolder(const QString &folder, int depth, int maxDepth)
{
    if (isVirtualFileSystem(folder))
        return true;
    if (!visitFolder(folder))
        return false;
    // A negative maxDepth means no limit. With 0 only the folder itself is visited; with 3,
    // folders down to three levels below it.
    if (maxDepth >= 0 && depth >= maxDepth)
        return true;
    const QFileInfoList children =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo &child : children) {
        if (!searchFolder(child.absoluteFilePath(), depth + 1, maxDepth))
            return false;
    }
    return true;
}

bool CRTemplateScanner::startClassScan(bool searchPath)
{
    QStringList folders;
#if defined(Q_OS_WIN)
    folders << qEnvironmentVariable("SystemRoot");
#else
    folders << QStringLiteral("/usr/bin") << QStringLiteral("/usr/local/bin") << QStringLiteral("/opt")
            << QStringLiteral("/Applications");
#endif
    if (searchPath) {
        for (const QString &entry : qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts))
            folders << entry;
    }
    QSet<QString> seen;
    for (const QString &folder : qAsConst(folders)) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        // A folder that does not exist canonicalises to an empty path and is skipped; duplicates
        // reached under another name are visited once.
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen.insert(canonical);
        // Program folders hold applications one or two levels down.
        if (!searchFolder(canonical, 0, folder == QLatin1String("/opt") ? 3 : 0))
            return false;
    }
    return true;
}

bool CRTemplateScanner::startFilesystemScan(bool recursive, const QString &folder)
{
    const QString root = folder.isEmpty() ? QDir::rootPath() : folder;
    if (!QFileInfo(root).isDir())
        return true;
    // A root that is not a folder counts as a completed scan. Non-recursive uses maxDepth 1: the
    // root and its direct subfolders.
    return searchFolder(QDir(root).absolutePath(), 0, recursive ? -1 : 1);
}

void CRTemplateScanner::buildConfiguration(const RConfigurationWriter &writer) const
{
    if (!writer)
        return;
    for (auto it = m_results.constBegin(); it != m_results.constEnd(); ++it) {
        const QString section = QStringLiteral("Template_%1").arg(it.key());
        QString tag;
        for (const Entry &entry : m_entries) {
            if (entry.app.getTemplateId() == it.key())
                tag = entry.app.getTag();
        }
        writer(section, QStringLiteral("Tag"), tag);
        writer(section, QStringLiteral("Path"), QDir::toNativeSeparators(m_paths.value(it.key())));
        // Only the first element of each [value, state] list is written, as text. For UID 7 this
        // gives section Template_7 with Tag, Path and one key per setting.
        for (auto value = it.value().constBegin(); value != it.value().constEnd(); ++value)
            writer(section, value.key(), value.value().toList().value(0).toString());
    }
}

} // namespace RTemplateEngine
