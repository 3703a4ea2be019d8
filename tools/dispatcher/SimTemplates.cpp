/*
 * Keeps a set of job templates in a template manager that the object allocates and frees itself,
 * and turns them into the texts the dispatcher sends. Templates enter through addTemplate, which
 * is fed by generate from bundled skeletons, by loadFolder from files on disk, and by
 * storeTemplate from an uploaded payload. Each parsed template updates the manager's hash map and
 * is then released. An upload takes two steps: beginUpload compares the console's hash map with
 * the local one, unloads what the console lacks and returns the ids to fetch, and then each
 * fetched template passes through storeTemplate.
 */
#include "SimTemplates.h"

#include <rframework/RBase64.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using RTemplateEngine::RManager;
using RTemplateEngine::RTemplate;

namespace {

// The order decides which skeleton each generated id gets: ids 1, 5 and 9 come from the first
// entry, ids 2, 6 and 10 from the second.
const char *const Skeletons[] = {"singlehost", "multiframe", "imageslicing", "broadcast"};

// Sets *ok to whether the file opened and returns empty bytes when it did not, so an empty
// readable file can be told apart from an unreadable one.
QByteArray readAll(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

} // namespace

SimTemplates::SimTemplates() : m_manager(RManager::allocateClass())
{
}

SimTemplates::~SimTemplates()
{
    RManager::destroyClass(m_manager);
}

bool SimTemplates::addTemplate(const QString &text, const QString &fileName, QString *error)
{
    QString why;
    RTemplate *parsed = m_manager->parsePython(text, fileName, true, why, true);
    if (!parsed) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(fileName, why);
        return false;
    }
    m_manager->updateTemplateHash(parsed);
    parsed->Release();
    return true;
}

bool SimTemplates::generate(int count, QString *error)
{
    for (int i = 0; i < count; ++i) {
        const QString skeleton = QString::fromLatin1(Skeletons[i % 4]);
        bool ok = false;
        const QByteArray bytes =
            readAll(QStringLiteral(":/Template/Resources/%1_template_skeleton.txt").arg(skeleton), &ok);
        if (!ok) {
            if (error)
                *error = QStringLiteral("skeleton %1 is not in the resources").arg(skeleton);
            return false;
        }
        // Each copy gets an id and a name of its own.
        QString text = QString::fromUtf8(bytes);
        // Every setID call becomes the copy's own id; the third copy gets self.setID(3) whatever
        // number the skeleton held.
        text.replace(QRegularExpression(QStringLiteral("self\\.setID\\(\\d+\\)")),
                     QStringLiteral("self.setID(%1)").arg(i + 1));
        // The copy number is appended inside each quoted name, so a skeleton name "Render" becomes
        // "Render 3" in the third copy.
        text.replace(QRegularExpression(QStringLiteral("self\\.setName\\(\"([^\"]*)\"\\)")),
                     QStringLiteral("self.setName(\"\\1 %1\")").arg(i + 1));
        // A failed parse stops the whole run and leaves the copies already added in the manager.
        if (!addTemplate(text, QStringLiteral("%1_%2.py").arg(skeleton).arg(i + 1), error))
            return false;
    }
    return true;
}

int SimTemplates::loadFolder(const QString &folder, QStringList *errors)
{
    int added = 0;
    const QDir dir(folder);
    // Files are taken in name order. A file that cannot be read or parsed is reported and skipped,
    // and the rest still load; only successes are counted.
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        bool ok = false;
        const QByteArray bytes = readAll(dir.filePath(name), &ok);
        QString error;
        if (ok && addTemplate(QString::fromUtf8(bytes), name, &error))
            ++added;
        else if (errors)
            errors->append(ok ? error : QStringLiteral("%1: cannot be read").arg(name));
    }
    return added;
}

QList<int> SimTemplates::ids() const
{
    return m_manager->getInternalHashesMap().keys();
}

int SimTemplates::count() const
{
    return m_manager->getTemplatesCount();
}

QByteArray SimTemplates::hashMapText() const
{
    return RManager::marshallHashesMap(m_manager->getInternalHashesMap());
}

bool SimTemplates::templateMessage(int uid, QByteArray *payload) const
{
    // The reference from getTemplate is dropped with Release once the payload is built.
    RTemplate *found = m_manager->getTemplate(uid);
    if (!found)
        return false;
    *payload = QByteArray::number(found->getID()) + '\n' + found->getMd5Hash().toUtf8() + '\n'
               + found->getFileName().toUtf8() + '\n'
               + RFramework::RBase64::Encode(found->getContent().toUtf8()) + '\n';
    found->Release();
    return true;
}

bool SimTemplates::beginUpload(const QByteArray &hashMapText, QList<int> *toFetch, QString *error)
{
    RTemplateEngine::RTemplateHashesMap wanted;
    // A hash map that does not unmarshal returns before anything local changes.
    if (!RManager::unmarshallHashesMap(hashMapText, wanted, error))
        return false;
    RTemplateEngine::RTemplateHashesMap fetch;
    RTemplateEngine::RTemplateHashesMap remove;
    // fetch receives the templates to ask the console for, and remove receives the local ones to
    // forget. After the unloads, the internal hash map is filled again before the ids are handed
    // back.
    m_manager->calculateHashesDiffs(wanted, fetch, remove);
    for (int uid : remove.keys())
        m_manager->unloadTemplate(uid);
    m_manager->fillInternalHashesMap();
    *toFetch = fetch.keys();
    // Both diff maps are freed through the manager once the fetch keys are copied out.
    RManager::deleteHashesMap(fetch);
    RManager::deleteHashesMap(remove);
    return true;
}

bool SimTemplates::storeTemplate(const QByteArray &payload, int *uid, QString *error)
{
    // The payload is cut at its first NUL, if there is one, before it is split into lines. Fields
    // after the fourth are ignored, and the MD5 field is never compared.
    const QList<QByteArray> fields = payload.left(payload.indexOf('\0') < 0 ? payload.size()
                                                                            : payload.indexOf('\0'))
                                         .split('\n');
    if (fields.size() < 4) {
        *error = QStringLiteral("a template needs four fields");
        return false;
    }
    bool ok = false;
    *uid = fields.at(0).toInt(&ok);
    QByteArray content;
    if (!ok || !RFramework::RBase64::Decode(fields.at(3), &content)) {
        *error = QStringLiteral("the template id or content cannot be read");
        return false;
    }
    const QString fileName = QString::fromUtf8(fields.at(2));
    // The file name must be non-empty and contain no slash or backslash, so it is a bare name and
    // never a path.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))) {
        *error = QStringLiteral("the template's file name is not a bare name");
        return false;
    }
    // A parse failure returns the manager's reason, prefixed with the file name.
    return addTemplate(QString::fromUtf8(content), fileName, error);
}
