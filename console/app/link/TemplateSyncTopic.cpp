#include "TemplateSyncTopic.h"

#include "DispatcherLink.h"
#include "LinkLog.h"

#include "Console.h"
#include "ConsoleFeeds.h"
#include "ConsoleTemplateRequests.h"
#include "ConsoleTemplates.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"
#include "QHFTCPSocket.h"

#include <TemplatePush.h>
#include <rframework/OwnerOnlyFile.h>
#include <rframework/RBase64.h>
#include <rframework/TrustedPath.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

using RTemplateEngine::RManager;
using RTemplateEngine::RTemplate;
using RTemplateEngine::RTemplateHashesMap;

namespace {

// Shown once per run.
bool g_cacheWarningPending = true;

RManager *globalTemplates()
{
    return RManager::getUniqueClass();
}

// Moves a template file into the unused folder in one step, over a file
// set aside there before: either stays whole whatever fails.
bool setAside(const QString &file, const QString &unusedFolder, QString *error)
{
    if (!QFileInfo::exists(file))
        return true; // never stored here
    const QString target = unusedFolder + QLatin1Char('/') + QFileInfo(file).fileName();
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

TemplateSyncTopic::TemplateSyncTopic(DispatcherLink &link, Console &console)
    : LinkTopic(link, console), m_staging(RManager::allocateClass())
{
    namespace Code = MessageCode;
    link.route({Code::TemplateHashMap, Code::TemplateContent, Code::TemplateRequest,
                Code::TemplateUploadFinished, Code::TemplatesChanged},
               [this](const DispatcherMessage &message) { handle(message); });
}

TemplateSyncTopic::~TemplateSyncTopic()
{
    RManager::deleteHashesMap(m_templateHashes);
    RManager::destroyClass(m_staging);
}

// Template file names come from the dispatcher: only a bare name may be
// used, so that no file outside the templates folder is touched.
bool TemplateSyncTopic::isBareTemplateName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')) || name.contains(QChar(0)))
        return false;
    return !QDir::isAbsolutePath(name);
}

void TemplateSyncTopic::failTemplateStreaming(const QString &error)
{
    m_link.tell(ConsoleMessages::Kind::Critical,
                tr("Unexpected failure during template streaming: %1").arg(error));
    TransferState &transfer = m_link.transfer(Transfer::Templates);
    if (transfer.running) {
        transfer.running = false;
        m_console.closeWaitDialog();
    }
    // The local set cannot follow the dispatcher's: the link ends, the
    // window stays.
    if (m_link.socket()->state() != QAbstractSocket::UnconnectedState) {
        m_link.setDisconnectRequested(true);
        m_link.disconnectFromDispatcher();
    }
}

void TemplateSyncTopic::handle(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    switch (message.code) {
    case Code::TemplateHashMap:
        receiveHashes(message.payload);
        break;
    case Code::TemplateContent:
        if (message.hasFields(4))
            receiveTemplate(message);
        break;
    case Code::TemplateRequest:
        push().answerRequest(message.payload);
        break;
    case Code::TemplateUploadFinished:
        push().finish();
        break;
    case Code::TemplatesChanged:
        m_link.ask(ConsoleMessages::Kind::Question,
                   tr("The templates configuration has been changed by a different session. Do "
                      "you want to update them ?\nSkipping the update may result in data loss "
                      "and wrong behaviours!"),
                   QMessageBox::Yes | QMessageBox::No, [this](int answer) {
                       if (answer == QMessageBox::Yes && m_link.isOnline())
                           m_link.resyncTemplates();
                   });
        break;
    default:
        break;
    }
}

void TemplateSyncTopic::receiveHashes(const QByteArray &payload)
{
    RTemplateHashesMap received;
    QString error;
    if (!RManager::unmarshallHashesMap(payload, received, &error)) {
        failTemplateStreaming(error);
        return;
    }
    for (const auto &hash : qAsConst(received)) {
        if (!isBareTemplateName(hash.getFilename())) {
            const QString refused = hash.getFilename();
            RManager::deleteHashesMap(received);
            failTemplateStreaming(tr("refused template file name \"%1\"").arg(refused));
            return;
        }
    }
    RManager::deleteHashesMap(m_templateHashes);
    m_templateHashes = received;
    syncTemplates();
}

// Made on first use: the console's template requests come after the link.
TemplatePush &TemplateSyncTopic::push()
{
    if (!m_push) {
        m_push = std::make_unique<TemplatePush>(m_console.templatesArea()->requests(), m_staging,
                                                globalTemplates());
        Console &console = m_console;
        QObject::connect(m_push.get(), &TemplatePush::templateSent, m_push.get(),
                         [&console](int count) { console.setWaitProgress(count); });
        QObject::connect(m_push.get(), &TemplatePush::finished, m_push.get(), [&console] {
            console.closeWaitDialog();
            ConsoleFeeds::resetTemplatesModel(console);
        });
    }
    return *m_push;
}

void TemplateSyncTopic::syncTemplates()
{
    RManager *global = globalTemplates();
    RTemplateHashesMap toFetch;
    RTemplateHashesMap toRemove;
    global->calculateHashesDiffs(m_templateHashes, toFetch, toRemove);

    const QString folder = m_console.templatesDirectory();
    // The console runs what is in the folder: no one else may change it.
    const QString unused = folder + QStringLiteral("/.unused");
    RFramework::makeOwnerWritablePath(unused);
    RFramework::narrowToOwnerWritable(unused);
    for (const auto &hash : qAsConst(toRemove)) {
        const QString name = hash.getFilename();
        QString error;
        if (isBareTemplateName(name) && !setAside(folder + QLatin1Char('/') + name, unused, &error))
            qCWarning(lcLink).noquote() << QStringLiteral("template %1 not moved into %2: %3").arg(name, unused, error);
        // The working copy of the editor is left alone; the templates the
        // console uses follow the dispatcher.
        global->unloadTemplate(hash.getUid());
    }

    TransferState &transfer = m_link.transfer(Transfer::Templates);
    if (!toFetch.isEmpty()) {
        if (transfer.received == 0 && transfer.running)
            m_console.setWaitRange(0, toFetch.size());
        reply(MessageCode::TemplateRequest, QByteArray::number(toFetch.firstKey()) + '\n');
    } else {
        if (transfer.running) {
            global->flushGC();
            transfer.running = false;
            m_console.closeWaitDialog();
        } else {
            m_link.finishStep(2);
        }
        ConsoleFeeds::resetTemplatesModel(m_console);
    }
    RManager::deleteHashesMap(toFetch);
    RManager::deleteHashesMap(toRemove);
}

void TemplateSyncTopic::receiveTemplate(const DispatcherMessage &message)
{
    const int id = message.intField(0);
    const QString name = message.field(2);
    TransferState &transfer = m_link.transfer(Transfer::Templates);
    if (transfer.running) {
        m_console.setWaitText(tr("Updating %1").arg(name));
        m_console.setWaitProgress(++transfer.received);
    } else {
        m_link.setStatusText(tr("Updating %1").arg(name));
    }
    if (!isBareTemplateName(name)) {
        failTemplateStreaming(tr("refused template file name \"%1\"").arg(name));
        return;
    }
    QByteArray content;
    if (!RFramework::RBase64::Decode(message.field(3).toLatin1(), &content)) {
        failTemplateStreaming(QString());
        return;
    }

    // The new template is parsed first: a template that fails leaves the
    // old one and its file as they were.
    RManager *global = globalTemplates();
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
    const QString folder = m_console.templatesDirectory();
    RFramework::makeOwnerWritablePath(folder);
    if (parsed->getID() != id && old)
        global->unloadTemplate(id);
    global->updateTemplateHash(parsed);

    // The console runs what it stores at its next start: it stores only
    // where no one else can change it, and only what no one else can.
    const RFramework::TrustedPath trust;
    const QString refusal = trust.folderRefusal(folder);
    bool written = false;
    if (refusal.isEmpty()) {
        const QString path = folder + QLatin1Char('/') + name;
        QSaveFile file(path);
        const QByteArray bytes = parsed->getContent().toUtf8();
        written = RFramework::openOwnerWritable(file, QIODevice::WriteOnly | QIODevice::Truncate)
                  && file.write(bytes) == bytes.size() && file.commit();
        // A file it wrote over may have handed its mode on.
        written = written && RFramework::narrowToOwnerWritable(path) && trust.fileRefusal(path).isEmpty();
    }
    parsed->Release();
    // A renamed template's old file goes once the new one is stored, never
    // before: the next start still finds one of them.
    if (written && !oldName.isEmpty() && oldName != name && isBareTemplateName(oldName))
        QFile::remove(folder + QLatin1Char('/') + oldName);
    if (!written && g_cacheWarningPending) {
        g_cacheWarningPending = false;
        m_link.tell(ConsoleMessages::Kind::Critical,
                    refusal.isEmpty()
                        ? tr("Cannot store new or updated templates in the local cache. Check your "
                             "file system permissions!")
                        : tr("Cannot store new or updated templates in the local cache %1: %2.\nThe "
                             "console runs the templates it stores, so no one but you (or root) may "
                             "be able to change them or the folders that hold them.")
                              .arg(QDir::toNativeSeparators(folder), refusal));
    }
    syncTemplates();
}

void TemplateSyncTopic::configureTemplates()
{
    // The editor runs modally: a set edited against a link that ended
    // meanwhile is not pushed to the one that replaced it.
    const quint64 generation = m_link.generation();
    if (!ConsoleFeeds::runTemplatesEditor(m_console) || m_link.generation() != generation) {
        m_staging->clear();
    } else {
        const int count = push().begin();
        if (count >= 0) {
            m_console.setWaitProgress(0);
            m_console.setWaitRange(0, count);
            m_console.showWaitDialog(tr("Sending updated templates to the Dispatcher service..."),
                                     true);
        }
    }
    globalTemplates()->flushGC();
}
