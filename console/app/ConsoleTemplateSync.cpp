// Keeping the console's job templates in step with the dispatcher's by
// hashes: the pull (the dispatcher's set replaces the local one, during the
// connection and after another console changed it) and the push after the
// user edited the templates.
#include "Console.h"

#include "ConnectDialog.h"
#include "ConsoleFeeds.h"
#include "ConsoleMessages.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"
#include "QHFTCPSocket.h"

#include <rframework/RBase64.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>

using RTemplateEngine::RManager;
using RTemplateEngine::RTemplate;
using RTemplateEngine::RTemplateHashesMap;

namespace {

// Shown once per run.
bool g_cacheWarningPending = true;

// Every sync step works on this one process-wide manager, the set of templates the console uses.
RManager *globalTemplates()
{
    return RManager::getUniqueClass();
}

} // namespace

QString Console::templatesDirectory() const
{
    // An empty folder setting falls back to "templates" under the user data folder.
    return templatesFolder.isEmpty() ? userDataFile(QStringLiteral("templates")) : templatesFolder;
}

// Template file names come from the dispatcher: only a bare name may be
// used, so that no file outside the templates folder is touched.
bool Console::isBareTemplateName(const QString &name)
{
    // "shot.py" passes. "", ".", "..", "a/b.py", "a\\b.py", a name with a colon such as "C:x", and
    // a name with a NUL are refused, as is anything QDir calls absolute.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return false;
    return !QDir::isAbsolutePath(name);
}

void Console::failTemplateStreaming(const QString &error)
{
    ConsoleMessages::critical(this, tr("Unexpected failure during template streaming: %1").arg(error));
    // The wait dialog is closed only when a transfer was running; clearing the flag keeps later
    // messages from driving it.
    if (templatesTransferRunning) {
        templatesTransferRunning = false;
        closeWaitDialog();
    }
    // The local set cannot follow the dispatcher's: the link ends, the
    // window stays.
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        // The disconnect is marked as requested before it starts. A link that is already down is
        // left as it is.
        disconnectRequested = true;
        socket->disconnectFromHost();
    }
}

// Returns true for every template message code, even when the message is dropped, and false for
// any other code so the caller can handle it.
bool Console::handleTemplateMessage(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    switch (message.code) {
    case Code::TemplateHashMap: {
        RTemplateHashesMap received;
        QString error;
        if (!RManager::unmarshallHashesMap(message.payload, received, &error)) {
            failTemplateStreaming(error);
            return true;
        }
        // Every name is checked before anything is replaced. A single bad name drops the whole
        // received map, and the current templateHashes stay.
        bool bare = true;
        QString refused;
        for (const auto &hash : qAsConst(received)) {
            if (!isBareTemplateName(hash.getFilename())) {
                bare = false;
                refused = hash.getFilename();
                break;
            }
        }
        if (!bare) {
            RManager::deleteHashesMap(received);
            failTemplateStreaming(tr("refused template file name \"%1\"").arg(refused));
            return true;
        }
        // The previous map is freed before the received one takes its place; syncTemplates then
        // diffs against it.
        RManager::deleteHashesMap(templateHashes);
        templateHashes = received;
        syncTemplates();
        return true;
    }
    case Code::TemplateContent:
        // A content message with fewer than four fields is dropped without a reply.
        if (message.hasFields(4))
            receiveTemplate(message);
        return true;
    case Code::TemplateRequest: {
        // Requests during a push are served from the staging set the editor produced. An unknown
        // id gets no reply.
        RTemplate *templ = stagingTemplates->getTemplate(message.intField(0));
        if (!templ)
            return true;
        const QByteArray content = templ->getContent().toUtf8();
        // Reply layout, one field per line: id, MD5 hash, file name, base64 of the UTF-8 content.
        const QString text = QStringLiteral("%1\n%2\n%3\n%4\n")
                                 .arg(templ->getID())
                                 .arg(templ->getMd5Hash(), templ->getFileName(),
                                      QString::fromLatin1(content.toBase64()));
        // Balances the reference taken by getTemplate.
        templ->Release();
        socket->send(Code::TemplateContent, text.toUtf8(), 0);
        // Each template sent advances the push's wait dialog by one.
        setWaitProgress(waitProgress() + 1);
        return true;
    }
    case Code::TemplateUploadFinished: {
        closeWaitDialog();
        RManager *global = globalTemplates();
        // The dispatcher has the pushed set, so the global set is replaced wholesale by the
        // staging set.
        global->clear();
        global->copyFrom(stagingTemplates);
        global->flushGC();
        ConsoleFeeds::resetTemplatesModel(*this);
        return true;
    }
    case Code::TemplatesChanged: {
        const int answer = ConsoleMessages::question(
            this, tr("The templates configuration has been changed by a different session. Do you "
                     "want to update them ?\nSkipping the update may result in data loss and "
                     "wrong behaviours!"));
        // connected is read after the answer, so a link lost while the question was open starts no
        // resync.
        if (answer == QMessageBox::Yes && connected)
            resyncTemplates();
        return true;
    }
    default:
        return false;
    }
}

void Console::syncTemplates()
{
    RManager *global = globalTemplates();
    RTemplateHashesMap toFetch;
    RTemplateHashesMap toRemove;
    // toFetch gets the templates the dispatcher has that differ from or are missing locally;
    // toRemove gets the local ones the dispatcher no longer lists.
    global->calculateHashesDiffs(templateHashes, toFetch, toRemove);

    const QString folder = templatesDirectory();
    QDir(folder).mkpath(QStringLiteral(".unused"));
    for (const auto &hash : qAsConst(toRemove)) {
        const QString name = hash.getFilename();
        if (isBareTemplateName(name)) {
            // A copy parked earlier under the same name is replaced. A name that fails the check
            // is only unloaded, and no file is touched.
            const QString target = folder + QStringLiteral("/.unused/") + name;
            QFile::remove(target);
            QFile::rename(folder + QLatin1Char('/') + name, target);
        }
        // The working copy of the editor is left alone; the templates the
        // console uses follow the dispatcher.
        global->unloadTemplate(hash.getUid());
    }

    if (!toFetch.isEmpty()) {
        // The range is set once per transfer. Example: with three to fetch, it becomes 0..3. In
        // later rounds templatesReceived is above 0, so the range stays.
        if (templatesReceived == 0 && templatesTransferRunning)
            setWaitRange(0, toFetch.size());
        // Only the first key is requested. receiveTemplate calls syncTemplates again, so the fetch
        // set shrinks by one template per round trip until it is empty.
        socket->send(MessageCode::TemplateRequest,
                     QByteArray::number(toFetch.firstKey()) + '\n', 0);
    } else {
        if (templatesTransferRunning) {
            global->flushGC();
            templatesTransferRunning = false;
            closeWaitDialog();
        } else if (!connected && connectionStep == 2) {
            ++connectionStep;
            nextConnectionStep();
        }
        ConsoleFeeds::resetTemplatesModel(*this);
    }
    // The diff maps own their entries and are freed on both paths.
    RManager::deleteHashesMap(toFetch);
    RManager::deleteHashesMap(toRemove);
}

void Console::receiveTemplate(const DispatcherMessage &message)
{
    // Fields used: 0 is the id, 2 the file name, 3 the base64 content.
    const int id = message.intField(0);
    const QString name = message.field(2);
    // Progress and status move before the name is checked, so a refused template is still counted.
    if (templatesTransferRunning) {
        setWaitText(tr("Updating %1").arg(name));
        setWaitProgress(++templatesReceived);
    } else {
        connectDialog->setStatusText(tr("Updating %1").arg(name));
    }
    if (!isBareTemplateName(name)) {
        failTemplateStreaming(tr("refused template file name \"%1\"").arg(name));
        return;
    }
    QByteArray content;
    if (!RFramework::RBase64::Decode(message.field(3).toLatin1(), &content)) {
        // A base64 failure is reported with an empty error text.
        failTemplateStreaming(QString());
        return;
    }

    // The new template is parsed first: a template that fails leaves the
    // old one and its file as they were.
    RManager *global = globalTemplates();
    // Only the old file name is needed, so the reference is released at once.
    RTemplate *old = global->getTemplate(id);
    const QString oldName = old ? old->getFileName() : QString();
    if (old)
        old->Release();
    QString error;
    RTemplate *parsed = global->parsePython(QString::fromUtf8(content), name, true, error, true);
    if (!parsed) {
        failTemplateStreaming(error);
        return;
    }
    const QString folder = templatesDirectory();
    QDir().mkpath(folder);
    // If the parsed template carries a different id from the one requested, the template under the
    // requested id is unloaded.
    if (parsed->getID() != id && old)
        global->unloadTemplate(id);
    // A template that arrives under a new name has its old file removed, and only when the old
    // name is bare.
    if (!oldName.isEmpty() && oldName != name && isBareTemplateName(oldName))
        QFile::remove(folder + QLatin1Char('/') + oldName);
    global->updateTemplateHash(parsed);

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous file in place.
    QSaveFile file(folder + QLatin1Char('/') + name);
    const QByteArray bytes = parsed->getContent().toUtf8();
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                         && file.write(bytes) == bytes.size() && file.commit();
    parsed->Release();
    // Only the first write failure of the run shows a box; later ones pass silently.
    if (!written && g_cacheWarningPending) {
        g_cacheWarningPending = false;
        // The link generation is taken before the box. If it changed while the box was open, this
        // sync belongs to an old link and stops here.
        const quint64 generation = linkGeneration;
        ConsoleMessages::critical(this, tr("Cannot store new or updated templates in the local "
                                           "cache. Check your file system permissions!"));
        if (generation != linkGeneration)
            return;
    }
    // Requests the next missing template or finishes the transfer.
    syncTemplates();
}

void Console::configureTemplates()
{
    RManager *global = globalTemplates();
    // An editor that is not accepted leaves the staging set cleared, and nothing is sent.
    if (!ConsoleFeeds::runTemplatesEditor(*this)) {
        stagingTemplates->clear();
    } else if (connected) {
        const RTemplateHashesMap edited = stagingTemplates->getInternalHashesMap();
        const QByteArray text = RManager::marshallHashesMap(edited);
        RTemplateHashesMap toFetch;
        RTemplateHashesMap toRemove;
        // The range counts the templates the global set lacks, that is, those the dispatcher will
        // ask for with TemplateRequest.
        global->calculateHashesDiffs(edited, toFetch, toRemove);
        setWaitProgress(0);
        setWaitRange(0, toFetch.size());
        showWaitDialog(tr("Sending updated templates to the Dispatcher service..."), true);
        socket->send(MessageCode::TemplateHashMap, text, 0);
        RManager::deleteHashesMap(toFetch);
        RManager::deleteHashesMap(toRemove);
        // The global set takes the edited templates right away, before the dispatcher confirms.
        // TemplateUploadFinished copies the staging set in again later.
        global->copyFrom(stagingTemplates);
    }
    global->flushGC();
}
