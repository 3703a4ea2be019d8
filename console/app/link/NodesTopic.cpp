/*
 * Feeds the console's render node instances from two groups of dispatcher messages, which the
 * constructor routes to two handlers. handleDownload runs the hosts exchange: the begin message
 * may set the wait range and is answered, each item is acknowledged at once and stored as a
 * pending instance in the console, and the end message commits the pending set and closes the
 * download as connection step 4. handleLiveChange applies single changes, additions, removals,
 * realtime log lines and usage samples to the instances model when the console has one. linkEnded
 * clears the instances once the link ends.
 */
#include "NodesTopic.h"

#include "DispatcherLink.h"

#include "Console.h"
#include "ConsoleFeeds.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"

#include <nodes/instancesBaseModel.h>
#include <rclientlib/RServerStatus.h>
#include <rframework/RStringHelper.h>

#include <QCoreApplication>

namespace {
// Splits a payload on newlines into the fields of one node record.
QList<QByteArray> recordFields(const QByteArray &payload)
{
    return RFramework::RStringHelper::TokenizeString(payload, '\n');
}
} // namespace

NodesTopic::NodesTopic(DispatcherLink &link, Console &console) : LinkTopic(link, console)
{
    namespace Code = MessageCode;
    link.route({Code::HostsBegin, Code::HostsItem, Code::HostsEnd},
               [this](const DispatcherMessage &message) { handleDownload(message); });
    link.route({Code::InstanceChanged, Code::InstanceAdded, Code::InstanceRemoved,
                Code::InstanceRealtimeLog, Code::InstanceUsage},
               [this](const DispatcherMessage &message) { handleLiveChange(message); });
}

void NodesTopic::linkEnded()
{
    ConsoleFeeds::clearInstances(m_console);
}

void NodesTopic::handleDownload(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    switch (message.code) {
    case Code::HostsBegin:
        // The record count in the begin message's first field sets the wait range only once the
        // connection is past step 4, the hosts step.
        if (m_link.connectionStep() > 4)
            m_console.setWaitRange(0, message.intField(0));
        reply(Code::HostsAck);
        break;
    case Code::HostsItem:
        // The acknowledgement goes out before the record is stored, so the dispatcher, which waits
        // for it, is not held up by the store.
        acknowledge(Code::HostsAck);
        // Only records the console accepts are counted; the total shown is the instance count of
        // the server status.
        if (ConsoleFeeds::storePendingInstance(m_console, message.payload))
            m_link.countReceived(Transfer::Hosts, tr("Retrieving hosts (%1/%2)..."),
                                 m_link.serverStatus()->getNumOfInstances());
        break;
    case Code::HostsEnd:
        // The sort is announced in the link's status text only during the hosts step of the
        // connection.
        if (m_link.connectionStep() == 4)
            m_link.setStatusText(tr("Sorting hosts..."));
        ConsoleFeeds::commitPendingInstances(m_console);
        // Pending instances are committed before endDownload is told that step 4's download is
        // over.
        m_link.endDownload(Transfer::Hosts, 4);
        break;
    default:
        break;
    }
}

// The record is split once, as bytes; its text fields are never needed.
void NodesTopic::handleLiveChange(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    instancesBaseModel *instances = m_console.instancesModel();
    // Without an instances model there is nothing to update, so every live change is dropped.
    if (!instances)
        return;
    switch (message.code) {
    case Code::InstanceChanged: {
        const QList<QByteArray> record = recordFields(message.payload);
        // A record with fewer than two fields is ignored.
        if (record.size() >= 2)
            instances->updateNodeRecord(record);
        break;
    }
    case Code::InstanceAdded: {
        const QList<QByteArray> record = recordFields(message.payload);
        if (record.size() >= 2)
            instances->addNodeRecord(record);
        break;
    }
    case Code::InstanceRemoved:
        instances->removeNode(message.intField(0));
        break;
    case Code::InstanceRealtimeLog:
        if (message.hasFields(2))
            instances->appendRealtimeLog(message.intField(0),
                                         QString::fromUtf8(message.base64Field(1)));
        break;
    case Code::InstanceUsage:
        // Usage samples are skipped while a hosts download runs and until the connection is past
        // step 4.
        if (message.hasFields(3) && !m_link.isTransferRunning(Transfer::Hosts)
            && m_link.connectionStep() > 4)
            instances->applyUsage(message.intField(0), message.field(1).toUtf8(),
                                  message.field(2).toUtf8());
        break;
    default:
        break;
    }
}
