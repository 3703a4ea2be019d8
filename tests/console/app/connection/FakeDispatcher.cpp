/*
 * Answers the console's requests through a ScriptedPeer with replies built from the public lists
 * and strings, which a test fills before or during a connection. Each download works as a feed
 * keyed by its acknowledgement code. The request sends a begin frame holding the record count and
 * rewinds the feed. Each acknowledgement then returns the next record, then one end frame, then
 * nothing. Codes in `silent` get no reply at all. End codes in `heldEnds` are held back with the
 * cursor left at the list's size, so an acknowledgement sent after the code is removed from
 * `heldEnds` still gets the end frame once.
 */
#include "FakeDispatcher.h"
#include <RovaneRelease.h>

#include <DispatcherMessageCodes.h>
#include <jobs/job.h>
#include <rclientlib/RChunk.h>
#include <rclientlib/RHistoryChunk.h>
#include <rclientlib/RLog.h>
#include <rclientlib/RNode.h>
#include <rclientlib/RPool.h>
#include <rclientlib/RServerStatus.h>
#include <rclientlib/RFarmConstants.h>

namespace Code = MessageCode;
using Reply = ScriptedPeer::Reply;

FakeDispatcher::FakeDispatcher(ScriptedPeer &peer)
{
    // Feeds keep pointers to the member lists rather than copies, so records a test appends after
    // construction are still served.
    m_feeds.insert(Code::PoolsAck, {&pools, Code::PoolsItem, Code::PoolsEnd, 0});
    m_feeds.insert(Code::HostsAck, {&hosts, Code::HostsItem, Code::HostsEnd, 0});
    m_feeds.insert(Code::JobsAck, {&jobs, Code::JobsItem, Code::JobsEnd, 0});
    m_feeds.insert(Code::LogsAck, {&logs, Code::LogsItem, Code::LogsEnd, 0});
    m_feeds.insert(Code::UpdateAck, {&updatedJobs, Code::JobsUpdateItem, Code::JobsUpdateEnd, 0});
    peer.setResponder([this](const ScriptedPeer::Message &message) { return answer(message); });
}

QByteArray FakeDispatcher::serverStatus() const
{
    RClientLib::RServerStatus status;
    status.setManagementProtocolVersion(protocol);
    status.setReleaseVersion(ROVANE_RELEASE);
    status.setNumOfJobs(jobs.size());
    status.setNumOfInstances(hosts.size());
    status.setNumOfLogs(logs.size());
    status.setNumOfPools(pools.size());
    return status.Marshall();
}

QList<Reply> FakeDispatcher::answer(const ScriptedPeer::Message &message)
{
    // This is checked before the switch, so a silenced acknowledgement also stalls its download.
    if (silent.contains(message.code))
        return {};
    switch (message.code) {
    case Code::Login:
        return {{Code::LoginReply, loginReply}};
    case Code::ServerStatusRequest:
        return {{Code::ServerStatus, serverStatus()}};
    case Code::TemplateSyncRequest:
        return {{Code::TemplateHashMap, hashMap}};
    case Code::TemplateRequest: {
        // Trimming drops the trailing newline, so "3\n" asks for template 3; an id not in
        // `templates` gets no reply and the console is left waiting.
        const int id = message.payload.trimmed().toInt();
        if (!templates.contains(id))
            return {};
        return {{Code::TemplateContent, templates.value(id)}};
    }
    case Code::PoolsRequest:
        // The begin payload is the count on its own line, so three pools give "3\n".
        return begin(Code::PoolsAck, Code::PoolsBegin, QByteArray::number(pools.size()) + '\n');
    case Code::HostsRequest:
        return begin(Code::HostsAck, Code::HostsBegin, QByteArray::number(hosts.size()) + '\n');
    case Code::JobsRequest:
        return begin(Code::JobsAck, Code::JobsBegin, QByteArray::number(jobs.size()) + '\n');
    case Code::LogsRequest:
        return begin(Code::LogsAck, Code::LogsBegin, QByteArray::number(logs.size()) + '\n');
    case Code::JobsChangedSince:
        // Besides starting the update feed, a changed-since request also rewinds the jobs feed, so
        // a later jobs acknowledgement starts again from the first job.
        m_feeds[Code::JobsAck].next = 0;
        return begin(Code::UpdateAck, Code::JobsUpdateBegin, updateBegin);
    case Code::PoolsAck:
    case Code::HostsAck:
    case Code::JobsAck:
    case Code::LogsAck:
    case Code::UpdateAck:
        // Each acknowledgement yields at most one frame, so the console has to acknowledge once
        // per record to drain a list.
        return next(message.code);
    default:
        return {};
    }
}

QList<Reply> FakeDispatcher::begin(int ack, int beginCode, const QByteArray &payload)
{
    m_feeds[ack].next = 0;
    return {{beginCode, payload}};
}

QList<Reply> FakeDispatcher::next(int ack)
{
    Feed &feed = m_feeds[ack];
    // With two records, acknowledgements give item 0, item 1, the end frame, and after that
    // nothing until the next begin rewinds the cursor.
    if (feed.next < feed.items->size())
        return {{feed.item, feed.items->at(feed.next++)}};
    // Equality rather than a lower bound makes the end frame go out only once. A held end returns
    // nothing and leaves the cursor at the list's size, so it is sent on the first acknowledgement
    // after the code leaves `heldEnds`.
    if (feed.next == feed.items->size() && !heldEnds.contains(feed.end)) {
        ++feed.next;
        return {{feed.end, QByteArray()}};
    }
    return {};
}

QByteArray FakeDispatcher::pool(int id, const QByteArray &name)
{
    RClientLib::RPool record;
    record.setId(id);
    record.setName(name);
    return record.Marshall();
}

QByteArray FakeDispatcher::node(int id, const QByteArray &address)
{
    RClientLib::RNode record;
    record.setNodeId(id);
    record.setHostIP(address);
    // The names follow from the id: id 3 gives host "node3" and instance "node3_1".
    record.setHostName("node" + QByteArray::number(id));
    record.setInstanceName("node" + QByteArray::number(id) + "_1");
    record.setStatus(RClientLib::NodeStatus::Idle);
    return record.Marshall();
}

QByteArray FakeDispatcher::jobRecord(int id, const QByteArray &name)
{
    job record(id);
    record.setJobId(id);
    record.setParentId(-1);
    record.setName(name);
    record.setStatus(RClientLib::JobStatus::OnQueue);
    QByteArray text;
    // Jobs are written through marshallJob into a buffer, while the other records use their own
    // Marshall.
    marshallJob(text, &record);
    return text;
}

QByteArray FakeDispatcher::logEntry(int id)
{
    RClientLib::RLog record;
    record.setEventID(id);
    record.setSourceHost("dispatcher");
    return record.Marshall();
}

QByteArray FakeDispatcher::chunkRecord(int jobId, int id, int chunkId)
{
    RClientLib::RChunk record;
    record.setJobId(jobId);
    record.setId(id);
    record.setChunkId(chunkId);
    return record.Marshall();
}

QByteArray FakeDispatcher::historyRecord(int jobId, int id, int chunkId)
{
    RClientLib::RHistoryChunk record;
    record.setJobId(jobId);
    record.setId(id);
    record.setChunkId(chunkId);
    return record.Marshall();
}
