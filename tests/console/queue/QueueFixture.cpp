#include "QueueFixture.h"

#include <QueueWindows.h>
#include <WidgetsEnvironment.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

bool RecordingHub::sendRequest(int code, const QByteArray &payload)
{
    requests.append(qMakePair(code, payload));
    return online;
}

void RecordingHub::changeJobsNetFilter(bool enabled)
{
    feedCalls.append(enabled ? QStringLiteral("jobs on") : QStringLiteral("jobs off"));
}

QueueFixture::QueueFixture() : m_model(new jobsBaseModel)
{
    job::setLoginName(QStringLiteral("alice"));
    WidgetsEnvironment::setDefaultPriorityProvider([this]() { return m_preferences.priority; });
    installQueueWindows(context());
}

QueueFixture::~QueueFixture()
{
    delete m_model;
    WidgetsEnvironment::setDefaultPriorityProvider(nullptr);
}

QueueContext QueueFixture::context()
{
    QueueContext context;
    context.session = &m_hub;
    context.preferences = &m_preferences;
    context.jobs = m_model;
    context.host = &m_hub;
    context.feed = &m_hub;
    context.windowParent = &m_windowParent;
    return context;
}

job *QueueFixture::makeJob(int id, int parentId, int type, int status)
{
    auto *item = new job(id);
    item->setParentId(parentId);
    item->setJobType(type);
    item->setStatus(status);
    item->setName(QByteArray("job ") + QByteArray::number(id));
    item->setOwner("alice");
    return item;
}

void QueueFixture::load(const QList<job *> &jobs)
{
    m_model->clearIncoming();
    for (job *item : jobs)
        m_model->storeIncoming(item);
    m_model->buildFromIncoming();
}

Requests QueueFixture::takeRequests()
{
    Requests taken;
    taken.swap(m_hub.requests);
    return taken;
}

QString describe(const Requests &requests)
{
    QStringList lines;
    for (const auto &request : requests)
        lines << QStringLiteral("%1:%2").arg(request.first).arg(
            QString::fromUtf8(request.second).replace(QLatin1Char('\n'), QLatin1String("|")));
    return lines.join(QLatin1String(" ; "));
}
