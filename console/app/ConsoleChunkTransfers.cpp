// The chunks and the chunk history of one job, downloaded for its chunks
// window, and the live chunk messages of that window.
#include "Console.h"

#include "ConsoleFeeds.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"
#include "QHFTCPSocket.h"

#include <jobs/chunk.h>
#include <jobs/historyChunk.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

namespace {

// Two numbers, each ended by a line feed: job 12 and chunk 5 give 12, a line feed, 5 and a line
// feed.
QByteArray idPair(qint64 first, qint64 second)
{
    return QByteArray::number(first) + '\n' + QByteArray::number(second) + '\n';
}

// A chunk read from a message; null when it cannot be read.
chunk *readChunk(const QByteArray &payload)
{
    // A fresh chunk is filled from the payload; when that fails it is released and null returned,
    // so a non-null result is the caller's to release or hand on.
    chunk *item = new chunk(nullptr, 0);
    if (item->Unmarshall(payload))
        return item;
    item->Release();
    return nullptr;
}

} // namespace

// Returns true for every chunk and chunk history code, whether acted on or dropped, and false for
// any other code.
bool Console::handleChunkMessage(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    switch (message.code) {
    case Code::ChunksBegin: {
        // Needs a job id and a non-negative count; otherwise the message is dropped.
        if (!message.hasFields(2) || message.intField(1) < 0)
            return true;
        // Asking for a job's chunks gives it its chunk list: a download
        // nobody asked for opens no window.
        job *owner = jobsModel->findJob(message.intField(0));
        if (!owner || !owner->chunks())
            return true;
        // The start is acknowledged with chunk id 0, then the job's old chunks are emptied before
        // the items arrive.
        socket->send(Code::ChunksAck, idPair(owner->getJobId(), 0), 0);
        owner->clearChunks();
        owner->prepareChunksView();
        ConsoleFeeds::chunksDownloadBegun(*this, owner, message.intField(1));
        return true;
    }
    case Code::ChunksItem: {
        chunk *item = readChunk(message.payload);
        // An unreadable chunk is broken data and goes to the same handler as any other data
        // exception.
        if (!item) {
            socketDataException();
            return true;
        }
        job *owner = jobsModel->findJob(message.intField(0));
        if (!owner) {
            item->Release();
            return true;
        }
        // Each chunk is acknowledged with its own id once it is attached to its job.
        const int jobId = owner->getJobId();
        const int chunkId = item->getChunkId();
        item->setOwnerJob(owner);
        owner->appendChunk(item);
        socket->send(Code::ChunksAck, idPair(jobId, chunkId), 0);
        ConsoleFeeds::chunkReceived(*this, owner);
        return true;
    }
    case Code::ChunksEnd:
        if (job *owner = jobsModel->findJob(message.intField(0))) {
            owner->showChunksView();
            ConsoleFeeds::chunksDownloadEnded(*this, owner);
        }
        return true;
    case Code::ChunkChanged: {
        chunk *update = readChunk(message.payload);
        if (!update) {
            socketDataException();
            return true;
        }
        if (job *owner = jobsModel->findJob(message.intField(0)))
            owner->updateChunk(update);
        // The update is released in every case, after any matching job has been updated from it.
        update->Release();
        return true;
    }
    case Code::ChunksInvalidated:
        if (job *owner = jobsModel->findJob(message.intField(0)))
            ConsoleFeeds::chunksInvalidated(*this, owner);
        return true;
    case Code::JobChunkHistoryBegin: {
        // The history start needs four fields, the fourth being a non-negative count.
        if (!message.hasFields(4) || message.intField(3) < 0)
            return true;
        job *owner = jobsModel->findJob(message.intField(0));
        if (!owner)
            return true;
        socket->send(Code::JobChunkHistoryAck, idPair(owner->getJobId(), 0), 0);
        ConsoleFeeds::historyDownloadBegun(*this, owner, message.intField(3));
        return true;
    }
    case Code::JobChunkHistoryItem: {
        historyChunk *item = new historyChunk;
        job *owner = jobsModel->findJob(message.intField(0));
        if (!owner || !item->Unmarshall(message.payload)) {
            item->Release();
            return true;
        }
        // The id is read before the hand-over because the chunks window may take and keep the
        // record; the acknowledgement goes out whether or not a window took it.
        const int historyId = item->getId();
        // The chunks window takes the record over; without one it is dropped.
        if (!ConsoleFeeds::historyChunkReceived(*this, owner, item))
            item->Release();
        socket->send(Code::JobChunkHistoryAck, idPair(owner->getJobId(), historyId), 0);
        return true;
    }
    case Code::JobChunkHistoryEnd:
        if (job *owner = jobsModel->findJob(message.intField(0))) {
            owner->showChunksView();
            ConsoleFeeds::historyDownloadEnded(*this, owner);
        }
        return true;
    default:
        return false;
    }
}
