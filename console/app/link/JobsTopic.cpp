#include "JobsTopic.h"

#include "DispatcherLink.h"
#include "LinkLog.h"

#include "Console.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"

#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <rclientlib/RServerStatus.h>

#include <QCoreApplication>

namespace {
// What a held job costs in the console's memory, about.
constexpr qint64 BytesPerJob = 1200;

QByteArray sinceLine(qint64 number)
{
    return QByteArray::number(number) + '\n';
}

// A job read from a message; null when it cannot be read.
job *readJob(const QByteArray &payload)
{
    job *item = new job(-1);
    if (unmarshallJob(payload, item))
        return item;
    item->Release();
    return nullptr;
}
} // namespace

JobsTopic::JobsTopic(DispatcherLink &link, Console &console) : LinkTopic(link, console)
{
    namespace Code = MessageCode;
    link.route({Code::JobMoved, Code::JobChanged, Code::JobAdded, Code::JobsRemoved},
               [this](const DispatcherMessage &message) { handleLiveChange(message); });
    link.route({Code::JobsBegin, Code::JobsItem, Code::JobsEnd, Code::JobsUpdateEnd,
                Code::JobsUpdateBegin, Code::JobsUpdateItem},
               [this](const DispatcherMessage &message) { handleDownload(message); });
}

void JobsTopic::beginDownload()
{
    if (m_console.jobsModel())
        m_console.jobsModel()->setTransferRunning(true);
}

void JobsTopic::skipDownload()
{
    if (m_console.jobsModel())
        m_console.jobsModel()->setTransferRunning(false);
}

void JobsTopic::requestQueue()
{
    jobsBaseModel *model = m_console.jobsModel();
    model->setTransferRunning(true);
    if (model->isTearingDown()) {
        // The last link's queue is still being kept as the cache: the
        // request waits for it, so that it can ask for the changes since.
        const quint64 generation = m_link.generation();
        model->afterTeardown([this, generation]() {
            if (m_link.generation() == generation && m_link.connectionStep() == 5)
                requestQueue();
        });
        return;
    }
    if (!m_link.forceQueueResync() && model->incomingCount() > 0
        && model->cacheMatches(cacheAddress(), m_link.linkLogin())) {
        m_link.setStatusText(tr("Updating jobs..."));
        reply(MessageCode::JobsChangedSince, sinceLine(model->lastUpdateTime()));
    } else {
        model->clearIncoming();
        m_link.setStatusText(tr("Requesting jobs..."));
        reply(MessageCode::JobsRequest);
    }
}

QString JobsTopic::cacheAddress() const
{
    // A cache written before it named the port names none, and matches no
    // link: its queue is downloaded whole.
    const QString &host = m_link.linkAddress();
    const QString port = QString::number(m_link.linkPort());
    if (host.contains(QLatin1Char(':')))
        return QStringLiteral("[%1]:%2").arg(host, port);
    return host + QLatin1Char(':') + port;
}

void JobsTopic::linkEnded(bool wasConnected, int step)
{
    jobsBaseModel *model = m_console.jobsModel();
    if (!model)
        return;
    // The queue is kept as the cache only when it is the dispatcher's whole
    // queue: a cache stamped now but missing changes would never receive
    // them. A download cut short leaves nothing to build on; before the jobs
    // step none had begun and the cache read at start-up stays. The cache
    // is stamped with the link the queue came from: a -connect may have
    // changed the connect dialog before this link ended. The model lets go
    // of the queue a slice at a time.
    const bool cutShort = model->isTransferRunning() && step >= 5;
    if (wasConnected && !cutShort && !m_link.linkAddress().isEmpty())
        model->tearDown(jobsBaseModel::Keep::Cache, Console::userDataFile(QStringLiteral("queue.xml")),
                        cacheAddress(), m_link.linkLogin());
    else
        model->tearDown(cutShort || wasConnected ? jobsBaseModel::Keep::Nothing : jobsBaseModel::Keep::Incoming);
    m_heapGrowth.end();
}

void JobsTopic::handleLiveChange(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    // The model places a change, or keeps it with the jobs waiting to be
    // placed while the queue is downloaded.
    jobsBaseModel *model = m_console.jobsModel();
    switch (message.code) {
    case Code::JobMoved:
        if (message.hasFields(3))
            model->moveJob(message.intField(0), message.intField(1), message.intField(2));
        break;
    case Code::JobChanged:
        if (job *update = readJob(message.payload))
            model->updateJob(update);
        break;
    case Code::JobAdded:
        if (job *added = readJob(message.payload))
            model->addJob(added);
        break;
    case Code::JobsRemoved: {
        const QStringList ids = message.field(0).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &id : ids)
            model->removeJob(id.toInt());
        break;
    }
    default:
        break;
    }
}

void JobsTopic::handleDownload(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    jobsBaseModel *model = m_console.jobsModel();
    RClientLib::RServerStatus *status = m_link.serverStatus();
    TransferState &transfer = m_link.transfer(Transfer::Jobs);
    // Whether a message is in its place is the model's mode's rule: one out
    // of it (a second end, an end or a job with no begin, a begin while the
    // queue is live) changes nothing and is not acknowledged.
    const auto refused = [model, &message]() {
        qCWarning(lcLink).nospace() << "jobs download message " << message.code << " out of its place ("
                                    << jobsBaseModel::modeName(model->mode()) << "); ignored";
    };
    switch (message.code) {
    case Code::JobsBegin:
        if (!model->beginReceiving()) {
            refused();
            break;
        }
        model->clearIncoming();
        model->reserveIncoming(message.intField(0));
        if (transfer.running)
            m_console.setWaitRange(0, message.intField(0));
        expectJobs(message.intField(0));
        reply(Code::JobsAck);
        break;
    case Code::JobsItem:
        if (!model->isReceiving()) {
            refused();
            break;
        }
        acknowledge(Code::JobsAck);
        if (job *item = readJob(message.payload))
            model->storeIncoming(item);
        m_heapGrowth.follow();
        m_link.countReceived(Transfer::Jobs, retrievingText(),
                             status->getNumOfJobs());
        break;
    case Code::JobsEnd:
    case Code::JobsUpdateEnd: {
        // The step ends once the queue is built; the link may have ended
        // by then.
        const quint64 generation = m_link.generation();
        const bool inPlace = model->endReceiving([this, generation]() {
            m_heapGrowth.end();
            if (m_link.generation() == generation)
                m_link.endDownload(Transfer::Jobs, 5, DispatcherLink::StrayEnd::CloseWaitDialog);
        });
        if (!inPlace) {
            refused();
            break;
        }
        m_link.setStatusText(tr("Sorting jobs..."));
        break;
    }
    case Code::JobsUpdateBegin: {
        if (!model->beginReceiving()) {
            refused();
            break;
        }
        const int changed = message.intField(0);
        if (message.hasFields(2) && changed >= 0) {
            status->setNumOfUpdatedJobs(changed);
            const QStringList removed =
                message.field(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString &id : removed)
                model->dropIncoming(id.toInt());
            m_console.setWaitRange(0, changed);
            expectJobs(changed);
            reply(Code::UpdateAck);
        } else {
            // The dispatcher sends the whole queue instead.
            status->setNumOfUpdatedJobs(0);
            if (message.hasFields(2))
                model->clearIncoming();
            model->reserveIncoming(status->getNumOfJobs());
            m_console.setWaitRange(0, status->getNumOfJobs());
            expectJobs(status->getNumOfJobs());
            reply(Code::JobsAck);
        }
        break;
    }
    case Code::JobsUpdateItem: {
        if (!model->isReceiving()) {
            refused();
            break;
        }
        acknowledge(Code::UpdateAck);
        job *item = readJob(message.payload);
        if (!item)
            break;
        model->storeIncoming(item);
        m_heapGrowth.follow();
        m_link.countProgress(retrievingText(), transfer.received,
                             status->getNumOfUpdatedJobs());
        ++transfer.received;
        break;
    }
    default:
        break;
    }
}

void JobsTopic::expectJobs(int count)
{
    m_heapGrowth.begin(qint64(qMax(0, count)) * BytesPerJob);
}

const QString &JobsTopic::retrievingText()
{
    if (m_retrieving.isEmpty())
        m_retrieving = tr("Retrieving jobs (%1/%2)...");
    return m_retrieving;
}

bool JobsTopic::loadQueueCache()
{
    if (m_console.jobsModel())
        m_console.jobsModel()->loadCache(Console::userDataFile(QStringLiteral("queue.xml")));
    return true;
}
