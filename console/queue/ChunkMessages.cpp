/*
 * Routes the dispatcher's chunk and chunk-history messages to the job they name and to that job's
 * chunks window. handle() cuts the payload at its first NUL and splits it into newline fields; the
 * begin, end and invalidate messages read the job id from the first field. Chunk and history items
 * are instead unmarshalled whole from the payload into a chunk or a historyChunk. A begin message
 * clears the job's chunks (chunk begin only) and shows a progress bar sized by the announced
 * count. Each item advances that bar, and an end message hides it and fills the window's tree.
 * Begin and item messages are acknowledged through the console with the job id and an item id,
 * where 0 means the begin message.
 */
#include "ChunkMessages.h"

#include "chunksView.h"

#include <Console.h>
#include <DispatcherMessageCodes.h>
#include <jobs/chunk.h>
#include <jobs/historyChunk.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

#include <QList>

namespace {

// Splits at newlines after cutting at the first NUL. For example, "12\n40\n\0xyz" gives "12", "40"
// and a trailing empty field.
QList<QByteArray> fieldsOf(const QByteArray &payload)
{
    QByteArray text = payload;
    const int nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    return text.split('\n');
}

// Null when there is no current jobs model or no job with that id.
job *findJob(int id)
{
    jobsBaseModel *model = jobsBaseModel::current();
    return model ? model->findJob(id) : nullptr;
}

chunksView *windowOf(job *item)
{
    // Null for a null job or when the job's chunks window is not a chunksView.
    return item ? dynamic_cast<chunksView *>(item->chunksWindow()) : nullptr;
}

// The body is "first\nsecond\n" in UTF-8, so job 7 and chunk 12 send "7\n12\n". Without a console
// nothing is sent.
void acknowledge(int code, int first, int second)
{
    if (g_console)
        g_console->sendRequest(code, QStringLiteral("%1\n%2\n").arg(first).arg(second).toUtf8());
}

void dataError()
{
    if (g_console)
        g_console->socketDataException();
}

} // namespace

bool ChunkMessages::handle(int code, const QByteArray &payload)
{
    const QList<QByteArray> fields = fieldsOf(payload);
    switch (code) {
    case MessageCode::ChunksBegin: {
        // Needs the job id and the chunk count; shorter payloads and unknown jobs are consumed
        // silently.
        if (fields.size() < 2)
            return true;
        job *item = findJob(fields.at(0).toInt());
        if (!item)
            return true;
        const int count = fields.at(1).toInt();
        // Acknowledged with item id 0 before the old chunks are cleared and the window is
        // prepared.
        acknowledge(MessageCode::ChunksAck, item->getJobId(), 0);
        item->clearChunks();
        item->prepareChunksView();
        if (chunksView *window = windowOf(item)) {
            // The range runs from 0 to count - 1, so 40 announced chunks give 0 to 39. The tree
            // stays disabled until the end message.
            window->setProgressRange(0, count - 1);
            window->setProgressValue(0);
            window->setProgressVisible(true);
            window->setTreeEnabled(false);
        }
        item->showChunksView();
        return true;
    }
    case MessageCode::ChunksItem: {
        auto *received = new chunk(nullptr, 0);
        // A payload that does not unmarshall is reported to the console as a data error. The chunk
        // is released on each path that does not pass it to appendChunk().
        if (!received->Unmarshall(payload)) {
            received->Release();
            dataError();
            return true;
        }
        job *item = findJob(received->getJobId());
        if (!item) {
            received->Release();
            return true;
        }
        received->setOwnerJob(item);
        const int chunkId = received->getChunkId();
        item->appendChunk(received);
        acknowledge(MessageCode::ChunksAck, item->getJobId(), chunkId);
        // The bar takes the job's chunk count after the append.
        if (chunksView *window = windowOf(item))
            window->setProgressValue(item->chunkCount());
        return true;
    }
    case MessageCode::ChunksEnd: {
        job *item = findJob(fields.value(0).toInt());
        if (!item)
            return true;
        item->showChunksView();
        if (chunksView *window = windowOf(item)) {
            window->setProgressVisible(false);
            window->setTreeEnabled(true);
            window->fillTree();
        }
        return true;
    }
    case MessageCode::ChunkChanged: {
        auto *received = new chunk(nullptr, 0);
        if (received->Unmarshall(payload)) {
            if (job *item = findJob(received->getJobId()))
                item->updateChunk(received);
        }
        // Released on every path once updateChunk() has been called with it.
        received->Release();
        return true;
    }
    case MessageCode::ChunksInvalidated: {
        // windowOf() accepts the null a missing job gives, so an unknown id does nothing.
        if (chunksView *window = windowOf(findJob(fields.value(0).toInt())))
            window->invalidateChunks(true);
        return true;
    }
    case MessageCode::JobChunkHistoryBegin: {
        // The record count is read from the fourth field; the second and third are not used here.
        if (fields.size() < 4)
            return true;
        job *item = findJob(fields.at(0).toInt());
        if (!item)
            return true;
        acknowledge(MessageCode::JobChunkHistoryAck, item->getJobId(), 0);
        if (chunksView *window = windowOf(item)) {
            window->setProgressRange(0, fields.at(3).toInt() - 1);
            window->setProgressValue(0);
            window->setProgressVisible(true);
        }
        return true;
    }
    case MessageCode::JobChunkHistoryItem: {
        // Kept only when the job has a chunksView to add it to; otherwise it is released.
        // Acknowledgement uses the record's own id.
        auto *record = new historyChunk;
        if (!record->Unmarshall(payload)) {
            record->Release();
            dataError();
            return true;
        }
        job *item = findJob(record->getJobId());
        chunksView *window = windowOf(item);
        if (!window) {
            record->Release();
            return true;
        }
        const int recordId = record->getId();
        window->addHistoryChunk(record);
        acknowledge(MessageCode::JobChunkHistoryAck, item->getJobId(), recordId);
        window->setProgressValue(window->historyCount());
        return true;
    }
    case MessageCode::JobChunkHistoryEnd: {
        job *item = findJob(fields.value(0).toInt());
        if (!item)
            return true;
        item->showChunksView();
        if (chunksView *window = windowOf(item)) {
            window->setProgressVisible(false);
            window->fillTree();
            // Called after the tree is filled, so the window sees the history in its rows.
            window->historyDownloadFinished();
        }
        return true;
    }
    default:
        // Leaves the message to other handlers.
        return false;
    }
}
