// The history requests of the scripted dispatcher: statistics and chunk
// history queries answered one page per request, clearing a range, and the
// reset of the live byte counters.
#include "SimConnection.h"

#include "SimDispatcherServer.h"
#include "SimHistory.h"
#include "SimStatistics.h"

#include <rnet/DispatcherMessageCodes.h>

#include <climits>

namespace MC = MessageCode;

namespace {

// A time or id field; false when it is not a number.
bool historyNumberField(const SimRequest &request, int index, qint64 *value)
{
    bool ok = false;
    *value = request.field(index).trimmed().toLongLong(&ok);
    return ok;
}

} // namespace

void SimConnection::onStatsQuery(const SimRequest &request)
{
    qint64 from = 0, to = 0;
    if (!historyNumberField(request, 0, &from) || !historyNumberField(request, 1, &to)) {
        log(QStringLiteral("statistics query without a time range; ignored"));
        return;
    }
    m_statsQuery = HistoryQuery{true, from, to, {}, {}};
    const SimHistory &history = m_server->history();
    // A sample is known by its time, the first line of its text form: the
    // page is that text alone, and the console asks for the id after it.
    const SimHistory::Sample *first = history.sampleFrom(0, from, to);
    qint64 last = 0;
    for (const SimHistory::Sample &stored : history.samples())
        if (stored.sample.getSampleTime() >= from && stored.sample.getSampleTime() <= to)
            last = stored.sample.getSampleTime();
    // Fields: first id, last id, number of samples.
    send(MC::StatsHistoryAccepted,
         QByteArray::number(first ? first->sample.getSampleTime() : 0) + '\n' +
             QByteArray::number(last) + '\n' +
             QByteArray::number(history.countSamples(from, to)) + '\n');
}

void SimConnection::onStatsPage(const SimRequest &request)
{
    qint64 id = 0;
    if (!m_statsQuery.running || !historyNumberField(request, 0, &id)) {
        log(QStringLiteral("statistics page without a query; ignored"));
        return;
    }
    // The id asked for is a sample time: the first sample from then on.
    const SimHistory::Sample *stored = m_server->history().sampleFrom(
        0, qMax(id, m_statsQuery.from), m_statsQuery.to);
    if (!stored) {
        m_statsQuery.running = false;
        send(MC::StatsHistoryDone, QByteArray());
        return;
    }
    send(MC::StatsHistoryPage, stored->sample.Marshall());
}

void SimConnection::onChunkQuery(const SimRequest &request)
{
    qint64 from = 0, to = 0;
    if (!historyNumberField(request, 0, &from) || !historyNumberField(request, 1, &to)) {
        log(QStringLiteral("chunk history query without a time range; ignored"));
        return;
    }
    m_chunkQuery = HistoryQuery{true, from, to, request.field(2), request.field(3)};
    const int count =
        m_server->history().countChunks(from, to, m_chunkQuery.key, m_chunkQuery.value);
    // Fields: two counters the console does not read, the number of chunks.
    send(MC::ChunkHistoryAccepted, "0\n0\n" + QByteArray::number(count) + '\n');
}

void SimConnection::onChunkPage(const SimRequest &request)
{
    qint64 afterId = 0;
    if (!m_chunkQuery.running || !historyNumberField(request, 0, &afterId)) {
        log(QStringLiteral("chunk history page without a query; ignored"));
        return;
    }
    const RClientLib::RHistoryChunk *chunk = m_server->history().chunkAfter(
        int(qBound<qint64>(INT_MIN, afterId, INT_MAX)), m_chunkQuery.from, m_chunkQuery.to,
        m_chunkQuery.key, m_chunkQuery.value);
    if (!chunk) {
        m_chunkQuery.running = false;
        send(MC::ChunkHistoryDone, QByteArray());
        return;
    }
    send(MC::ChunkHistoryPage, chunk->Marshall());
}

void SimConnection::onClearHistory(const SimRequest &request)
{
    qint64 from = 0, to = 0;
    SimHistory &history = m_server->history();
    if (historyNumberField(request, 0, &from) && historyNumberField(request, 1, &to)) {
        const int removed = request.code == MC::ClearStatsHistory ? history.clearSamples(from, to)
                                                                  : history.clearChunks(from, to);
        log(QStringLiteral("%1 history records cleared").arg(removed));
    } else {
        log(QStringLiteral("history clear without a time range; nothing cleared"));
    }
    // The console waits for the status again in every case.
    send(request.code == MC::ClearStatsHistory ? MC::HistoryStatusRefresh
                                               : MC::HistoryStatusRefreshAlt,
         history.statusPayload());
}

void SimConnection::onResetCounters(const SimRequest &)
{
    m_server->statistics()->resetCounters();
}
