#pragma once

#include <rtemplate/RTemplateHash.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace RTemplateEngine {
class RManager;
}

// The dispatcher's reference set of job templates, held in a template
// manager of its own so that hashes, file names and contents are exactly
// what the console computes. Templates come from the skeletons shipped in
// the resources (given ids of their own) and from the files of a folder.
class SimTemplates
{
public:
    SimTemplates();
    ~SimTemplates();
    SimTemplates(const SimTemplates &) = delete;
    SimTemplates &operator=(const SimTemplates &) = delete;

    // Makes count templates from the skeletons, with ids 1, 2, ...; false
    // with the reason when one does not parse.
    bool generate(int count, QString *error);
    // Adds every file of the folder that parses as a template; the files
    // that do not are listed in errors.
    int loadFolder(const QString &folder, QStringList *errors);

    QList<int> ids() const;
    int count() const;

    // The hash map text of the whole set (the payload of 1804).
    QByteArray hashMapText() const;
    // The payload of 1803 for one template: id, MD5, file name, base64.
    bool templateMessage(int uid, QByteArray *payload) const;

    // Upload from a console. beginUpload takes the console's hash map,
    // forgets the templates it lacks and lists those to ask for, lowest id
    // first. storeTemplate takes one 1803 payload.
    bool beginUpload(const QByteArray &hashMapText, QList<int> *toFetch, QString *error);
    bool storeTemplate(const QByteArray &payload, int *uid, QString *error);

private:
    bool addTemplate(const QString &text, const QString &fileName, QString *error);

    RTemplateEngine::RManager *m_manager = nullptr;
};
