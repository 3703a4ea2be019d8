#include "PoolsTopic.h"

#include "DispatcherLink.h"

#include "Console.h"
#include "ConsoleFeeds.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"

#include <rclientlib/RPool.h>
#include <rclientlib/RServerStatus.h>

#include <QCoreApplication>

PoolsTopic::PoolsTopic(DispatcherLink &link, Console &console) : LinkTopic(link, console)
{
    namespace Code = MessageCode;
    link.route({Code::PoolsBegin, Code::PoolsItem, Code::PoolsEnd, Code::PoolsAck,
                Code::PoolsChanged},
               [this](const DispatcherMessage &message) { handle(message); });
}

PoolsTopic::~PoolsTopic()
{
    clearPoolsUpload();
}

void PoolsTopic::linkEnded()
{
    ConsoleFeeds::clearPools(m_console);
}

void PoolsTopic::handle(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    TransferState &transfer = m_link.transfer(Transfer::Pools);
    switch (message.code) {
    case Code::PoolsBegin:
        ConsoleFeeds::clearReceivedPools(m_console);
        if (transfer.running) {
            transfer.received = 0;
            m_console.setWaitRange(0, message.intField(0));
        }
        reply(Code::PoolsAck);
        break;
    case Code::PoolsItem: {
        reply(Code::PoolsAck);
        m_link.countReceived(Transfer::Pools, tr("Retrieving pools (%1/%2)..."),
                             m_link.serverStatus()->getNumOfPools());
        RClientLib::RPool pool;
        if (pool.Unmarshall(message.payload))
            ConsoleFeeds::addReceivedPool(m_console, pool);
        break;
    }
    case Code::PoolsEnd:
        if (m_link.connectionStep() == 3)
            m_link.setStatusText(tr("Sorting pools..."));
        ConsoleFeeds::commitReceivedPools(m_console);
        if (!m_link.isOnline() && m_link.connectionStep() == 3 && !transfer.running) {
            m_link.finishStep(3);
        } else {
            m_console.closeWaitDialog();
            transfer.running = false;
        }
        break;
    case Code::PoolsAck:
        if (m_uploadIndex < m_upload.size()) {
            reply(Code::PoolsItem, m_upload.at(m_uploadIndex)->Marshall());
            ++m_uploadIndex;
            m_console.setWaitProgress(m_uploadIndex);
        } else {
            m_console.closeWaitDialog();
            reply(Code::PoolsEnd);
            clearPoolsUpload();
        }
        break;
    case Code::PoolsChanged:
        m_link.ask(ConsoleMessages::Kind::Question,
                   tr("The pools configuration has been changed by a different session. Do you "
                      "want to update it ?"),
                   QMessageBox::Yes | QMessageBox::No, [this](int answer) {
                       if (answer == QMessageBox::Yes && m_link.isOnline())
                           m_link.resyncPools();
                   });
        break;
    default:
        break;
    }
}

void PoolsTopic::uploadPools()
{
    clearPoolsUpload();
    ConsoleFeeds::currentPools(m_console, m_upload);
    m_uploadIndex = 0;
    m_console.showWaitDialog(tr("Sending pools content to the Dispatcher service..."), true);
    m_console.setWaitRange(0, m_upload.size());
    m_console.setWaitProgress(0);
    m_link.sendRequest(MessageCode::PoolsBegin);
}

void PoolsTopic::clearPoolsUpload()
{
    qDeleteAll(m_upload);
    m_upload.clear();
}
