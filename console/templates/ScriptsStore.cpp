/*
 * Holds the user and API script lists and moves the user list to and from its file. load fetches
 * the file's bytes through TrustedPath and parses them from an in-memory buffer; on a refusal or a
 * parse error it marks the file to be kept. save honours that mark by copying the file to
 * backupPath() before replacing it through a QSaveFile opened owner-only. Scripts entering through
 * these methods take the store as their parent.
 */
#include "ScriptsStore.h"

#include "ScriptsFile.h"

#include <rframework/XmlTargetReader.h>
#include <rframework/XmlTargetWriter.h>
#include <rframework/OwnerOnlyFile.h>
#include <rframework/TrustedPath.h>

#include <QBuffer>

#include <QFile>
#include <QSaveFile>

ScriptsStore::ScriptsStore(const QString &filePath, QObject *parent)
    : QObject(parent), m_filePath(filePath)
{
}

bool ScriptsStore::load(QString *error)
{
    // Cleared first, so refusal() describes only the latest load.
    m_refusal.clear();
    // The scripts are code that runs from the menus: read only what no one
    // else can have changed, through the descriptor that was judged.
    RFramework::TrustedPath::Code code = RFramework::TrustedPath().readCode(m_filePath);
    if (code.outcome != RFramework::TrustedPath::Code::Read) {
        if (code.outcome == RFramework::TrustedPath::Code::Refused) {
            m_refusal = code.refusal;
            m_keepDamagedFile = true;
        }
        if (error)
            *error = code.outcome == RFramework::TrustedPath::Code::Refused ? code.refusal
                                                                             : tr("the file does not exist");
        return false;
    }
    QBuffer file(&code.content);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    // Parsed scripts are appended to the user list already held; they do not replace it.
    XmlTargetReader reader(&m_userScripts);
    const bool read = readScriptsFile(reader, &file, this);
    if (!read) {
        m_keepDamagedFile = true;
        if (error)
            *error = reader.errorString();
    }
    return read;
}

bool ScriptsStore::save(QString *error)
{
    if (m_keepDamagedFile) {
        // The old backup is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(backupPath());
        // A failed copy stops the save only while the file exists; if it is gone there is nothing
        // to keep, and the mark is cleared.
        if (!QFile::copy(m_filePath, backupPath()) && QFile::exists(m_filePath)) {
            if (error)
                *error = tr("the unreadable file could not be kept as %1").arg(backupPath());
            return false;
        }
        m_keepDamagedFile = false;
    }
    QSaveFile file(m_filePath);
    if (!RFramework::openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    XmlTargetWriter writer(&m_userScripts);
    writeScriptsFile(writer, &file);
    // Until commit succeeds the file on disk stays as it was.
    if (writer.hasError() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

void ScriptsStore::appendUserScript(scriptItem *script)
{
    script->setParent(this);
    m_userScripts.append(script);
}

void ScriptsStore::removeUserScript(scriptItem *script)
{
    // A script not in the user list, an API script included, is neither removed nor deleted.
    if (m_userScripts.removeOne(script))
        delete script;
}

scriptItem *ScriptsStore::addApiScript(const QString &name, const QString &group, int location,
                                       const QString &content, int launchingContext,
                                       const QString &filter)
{
    auto *script = new scriptItem(this);
    script->setActionName(name);
    script->setGroupName(group);
    script->setLocationContext(location);
    script->setContent(content);
    script->setLaunchingContext(launchingContext);
    script->setLaunchingContextFilter(filter);
    m_apiScripts.append(script);
    return script;
}
