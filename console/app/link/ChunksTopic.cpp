/*
 * Handles a job's chunk and chunk-history downloads and its live chunk messages, with both
 * handlers registered on the link when the topic is built. Each message names its job by its first
 * integer field, and messages for jobs missing from the console's jobs model are dropped. A chunk
 * download starts only for a job that already has a chunk list: the list is cleared, the view is
 * prepared and the begin is acknowledged. Each item is then appended to the job and acknowledged
 * with its job and chunk ids. History records go to the job's chunks window, which takes them
 * over. The end of either download shows that window.
 */
#include "ChunksTopic.h"

#include "DispatcherLink.h"

#include "Console.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"
#include "QuietShow.h"

#include <jobs/JobWindows.h>
#include <jobs/chunk.h>
#include <jobs/historyChunk.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

namespace {

// The acknowledgement payload is two decimal lines. For example idPair(12, 3) gives "12\n3\n", and
// begin acknowledgements pass 0 as the second id.
QByteArray idPair(qint64 first, qint64 second)
{
    return QByteArray::number(first) + '\n' + QByteArray::number(second) + '\n';
}

// A chunk read from a message; null when it cannot be read.
chunk *readChunk(const QByteArray &payload)
{
    // When the read fails the chunk is released here, so a caller owns a chunk only when it gets a
    // non-null one back.
    chunk *item = new chunk(nullptr, 0);
    if (item->Unmarshall(payload))
        return item;
    item->Release();
    return nullptr;
}

// A download shows its job's window; one the user closed meanwhile comes
// back without the keyboard, which stays where the user went on typing.
void showWindow(job *owner)
{
    JobChunksWindow *window = owner->chunksWindow();
    // Without a window, or with one the user did not close, the job's own showChunksView decides
    // how the view appears.
    if (window && window->closedByUser())
        QuietShow::withoutKeyboard(window->chunksWidget());
    else
        owner->showChunksView();
}

} // namespace

// The link asserts that each code gets only one handler, so no other topic may route these codes.
ChunksTopic::ChunksTopic(DispatcherLink &link, Console &console) : LinkTopic(link, console)
{
    namespace Code = MessageCode;
    link.route({Code::ChunksBegin, Code::ChunksItem, Code::ChunksEnd, Code::ChunkChanged,
                Code::ChunksInvalidated},
               [this](const DispatcherMessage &message) { handleChunks(message); });
    link.route({Code::JobChunkHistoryBegin, Code::JobChunkHistoryItem, Code::JobChunkHistoryEnd},
               [this](const DispatcherMessage &message) { handleHistory(message); });
}

void ChunksTopic::handleChunks(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    jobsBaseModel *model = m_console.jobsModel();
    switch (message.code) {
    case Code::ChunksBegin: {
        // Field 0 is the job id and field 1 is the number handed to the window's
        // chunksDownloadBegun. Fewer than two fields, or a negative number, drops the message with
        // no acknowledgement.
        if (!message.hasFields(2) || message.intField(1) < 0)
            return;
        // Asking for a job's chunks gives it its chunk list: a download
        // nobody asked for opens no window.
        job *owner = model->findJob(message.intField(0));
        if (!owner || !owner->chunks())
            return;
        // The acknowledgement's second id is 0 because it answers the begin, not a chunk.
        reply(Code::ChunksAck, idPair(owner->getJobId(), 0));
        // Clearing first makes a repeated download replace the old chunks instead of adding to
        // them. The window is looked up only after prepareChunksView, which may be what gives the
        // job one.
        owner->clearChunks();
        owner->prepareChunksView(m_console.jobWindows());
        if (JobChunksWindow *window = owner->chunksWindow()) {
            window->chunksDownloadBegun(message.intField(1));
            showWindow(owner);
        }
        return;
    }
    case Code::ChunksItem: {
        chunk *item = readChunk(message.payload);
        // A chunk that cannot be read ends the whole link, not just this download.
        if (!item) {
            m_link.dataException();
            return;
        }
        job *owner = model->findJob(message.intField(0));
        // With no job to take it, the parsed chunk is freed and no acknowledgement is sent.
        if (!owner) {
            item->Release();
            return;
        }
        // Both ids are read before appendChunk hands the chunk to the job.
        const int jobId = owner->getJobId();
        const int chunkId = item->getChunkId();
        item->setOwnerJob(owner);
        owner->appendChunk(item);
        reply(Code::ChunksAck, idPair(jobId, chunkId));
        if (JobChunksWindow *window = owner->chunksWindow())
            window->chunkReceived(owner->chunkCount());
        return;
    }
    case Code::ChunksEnd:
        if (job *owner = model->findJob(message.intField(0))) {
            // The window is shown before it hears of the end, so one the user closed comes back
            // without taking the keyboard.
            showWindow(owner);
            if (JobChunksWindow *window = owner->chunksWindow())
                window->chunksDownloadEnded();
        }
        return;
    case Code::ChunkChanged: {
        // The changed chunk only carries new values: it is released here after updateChunk in
        // every case, including when no job matches.
        chunk *update = readChunk(message.payload);
        if (!update) {
            m_link.dataException();
            return;
        }
        if (job *owner = model->findJob(message.intField(0)))
            owner->updateChunk(update, model);
        update->Release();
        return;
    }
    case Code::ChunksInvalidated:
        // Only an open chunks window is told; a job without one ignores the message.
        if (job *owner = model->findJob(message.intField(0))) {
            if (JobChunksWindow *window = owner->chunksWindow())
                window->chunksInvalidated();
        }
        return;
    default:
        return;
    }
}

void ChunksTopic::handleHistory(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    jobsBaseModel *model = m_console.jobsModel();
    switch (message.code) {
    case Code::JobChunkHistoryBegin: {
        // Four fields are needed, and field 3 is the number handed to historyDownloadBegun; it
        // must not be negative.
        if (!message.hasFields(4) || message.intField(3) < 0)
            return;
        job *owner = model->findJob(message.intField(0));
        if (!owner)
            return;
        // Unlike a chunk download, the history needs no chunk list, clears nothing and shows no
        // window until its end.
        reply(Code::JobChunkHistoryAck, idPair(owner->getJobId(), 0));
        if (JobChunksWindow *window = owner->chunksWindow())
            window->historyDownloadBegun(message.intField(3));
        return;
    }
    case Code::JobChunkHistoryItem: {
        // The record is made before the lookup, so an unknown job and an unreadable payload both
        // release it. An unreadable record is dropped quietly and does not end the link.
        historyChunk *item = new historyChunk;
        job *owner = model->findJob(message.intField(0));
        if (!owner || !item->Unmarshall(message.payload)) {
            item->Release();
            return;
        }
        // The id is read before the window may take the record over.
        const int historyId = item->getId();
        // The chunks window takes the record over; without one it is dropped.
        JobChunksWindow *window = owner->chunksWindow();
        if (!window || !window->historyChunkReceived(item))
            item->Release();
        // The acknowledgement is sent even when no window kept the record.
        reply(Code::JobChunkHistoryAck, idPair(owner->getJobId(), historyId));
        return;
    }
    case Code::JobChunkHistoryEnd:
        if (job *owner = model->findJob(message.intField(0))) {
            // As for chunks, the window is shown before it hears that the history ended.
            showWindow(owner);
            if (JobChunksWindow *window = owner->chunksWindow())
                window->historyDownloadEnded();
        }
        return;
    default:
        return;
    }
}
