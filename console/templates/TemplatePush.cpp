/*
 * Pushes the working-set templates to the dispatcher in three steps. begin sends the working set's
 * hash map and makes the global manager a copy of the working set. answerRequest then sends one
 * template's content for each uid requested. finish copies the working set in again if a push was
 * running, collects garbage and signals the end.
 */
#include "TemplatePush.h"

#include "TemplateRequests.h"

#include <net/DispatcherMessageCodes.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

using RTemplateEngine::RManager;
using RTemplateEngine::RTemplate;
using RTemplateEngine::RTemplateHashesMap;

TemplatePush::TemplatePush(TemplateRequests &requests, RManager *workingSet, RManager *global, QObject *parent)
    : QObject(parent), m_requests(requests), m_workingSet(workingSet), m_global(global)
{
}

int TemplatePush::begin()
{
    if (!m_requests.isOnline())
        return -1;
    const RTemplateHashesMap edited = m_workingSet->getInternalHashesMap();
    RTemplateHashesMap toFetch;
    RTemplateHashesMap toRemove;
    m_global->calculateHashesDiffs(edited, toFetch, toRemove);
    // The count is the size of the fetch map computed against the global set; both maps are freed
    // because only that size is used.
    const int count = toFetch.size();
    RManager::deleteHashesMap(toFetch);
    RManager::deleteHashesMap(toRemove);
    m_running = true;
    m_sent = 0;
    m_requests.sendRequest(MessageCode::TemplateHashMap, RManager::marshallHashesMap(edited));
    m_global->clear();
    m_global->copyFrom(m_workingSet);
    return count;
}

QByteArray TemplatePush::contentPayload(int uid, const QString &md5, const QString &fileName,
                                        const QString &content)
{
    return QByteArray::number(uid) + '\n' + md5.toUtf8() + '\n' + fileName.toUtf8() + '\n'
           + content.toUtf8().toBase64() + '\n';
}

bool TemplatePush::answerRequest(const QByteArray &payload)
{
    bool ok = false;
    // Only the trimmed first line is read as the uid; a non-numeric or unknown uid returns false
    // and sends nothing.
    const int uid = payload.split('\n').value(0).trimmed().toInt(&ok);
    RTemplate *templ = ok ? m_workingSet->getTemplate(uid) : nullptr;
    if (!templ)
        return false;
    const QByteArray message =
        contentPayload(templ->getID(), templ->getMd5Hash(), templ->getFileName(), templ->getContent());
    // Released only after its fields have been copied into the message.
    templ->Release();
    m_requests.sendRequest(MessageCode::TemplateContent, message);
    emit templateSent(++m_sent);
    return true;
}

void TemplatePush::finish()
{
    if (m_running) {
        m_global->clear();
        m_global->copyFrom(m_workingSet);
    }
    m_running = false;
    m_global->flushGC();
    emit finished();
}
