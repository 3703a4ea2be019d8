/*
 * Handles the dispatcher link's pools messages and the upload of the pools the console holds. A
 * download follows the begin, item, end exchange: the begin clears the pools received so far and
 * is answered, each item is acknowledged, counted and, if it unmarshalls, added to the console's
 * received set, and the end commits that set and closes the download as connection step 3. An
 * upload is run by a poolsUpload object that sends through a small adminSession adapter over the
 * link, takes the dispatcher's pool acknowledgements and drives the console's wait dialog through
 * its signals. A notice that another session changed the pools asks the user before
 * resynchronising.
 */
#include "PoolsTopic.h"

#include "DispatcherLink.h"

#include "Console.h"
#include "ConsoleFeeds.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"

#include <admin/adminSession.h>
#include <admin/poolsUpload.h>
#include <rclientlib/RPool.h>
#include <rclientlib/RServerStatus.h>

#include <QCoreApplication>

namespace {

// The pools upload's session: the link itself.
class LinkAdminSession : public adminSession
{
public:
    // The link's rights and online signals are forwarded, so the upload learns of a change in
    // either as it happens.
    explicit LinkAdminSession(DispatcherLink &link) : m_link(link)
    {
        connect(&link, &DispatcherLink::userRightsChanged, this, &adminSession::rightsChanged);
        connect(&link, &DispatcherLink::onlineChanged, this, &adminSession::onlineChanged);
    }
    // Requests, rights and online state all come straight from the link.
    bool sendRequest(int code, const QByteArray &payload) override { return m_link.sendRequest(code, payload); }
    unsigned long long rights() const override { return m_link.rights(); }
    bool isOnline() const override { return m_link.isOnline(); }

private:
    DispatcherLink &m_link;
};

} // namespace

// m_session is declared before m_upload, so the session already exists when the upload is given
// its pointer; swapping the two members in the header would hand the upload a session not yet
// made.
PoolsTopic::PoolsTopic(DispatcherLink &link, Console &console)
    : LinkTopic(link, console),
      m_session(std::make_unique<LinkAdminSession>(link)),
      m_upload(std::make_unique<poolsUpload>(m_session.get()))
{
    namespace Code = MessageCode;
    link.route({Code::PoolsBegin, Code::PoolsItem, Code::PoolsEnd, Code::PoolsAck,
                Code::PoolsChanged},
               [this](const DispatcherMessage &message) { handle(message); });
    poolsUpload *upload = m_upload.get();
    // The upload is the context object of these connections, so they end when it is destroyed.
    QObject::connect(upload, &poolsUpload::waitText, upload,
                     [&console](const QString &text) { console.showWaitDialog(text, true); });
    QObject::connect(upload, &poolsUpload::waitRange, upload,
                     [&console](int maximum) { console.setWaitRange(0, maximum); });
    QObject::connect(upload, &poolsUpload::waitProgress, upload,
                     [&console](int value) { console.setWaitProgress(value); });
    QObject::connect(upload, &poolsUpload::finished, upload, [&console] { console.closeWaitDialog(); });
}

PoolsTopic::~PoolsTopic() = default;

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
        // Only a running pools transfer restarts its count and takes its wait range from the
        // record count in the first field.
        if (transfer.running) {
            transfer.received = 0;
            m_console.setWaitRange(0, message.intField(0));
        }
        reply(Code::PoolsAck);
        break;
    case Code::PoolsItem: {
        acknowledge(Code::PoolsAck);
        // Every item is counted, even one that fails to unmarshall; only pools that unmarshall
        // reach the console.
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
        // Unlike the hosts and logs ends, the pools end passes CloseWaitDialog as its stray-end
        // handling.
        m_link.endDownload(Transfer::Pools, 3, DispatcherLink::StrayEnd::CloseWaitDialog);
        break;
    case Code::PoolsAck:
        // An acknowledgement outside an upload asks for nothing.
        m_upload->handleMessage(message.code, message.payload);
        break;
    case Code::PoolsChanged:
        m_link.ask(ConsoleMessages::Kind::Question,
                   tr("The pools configuration has been changed by a different session. Do you "
                      "want to update it ?"),
                   QMessageBox::Yes | QMessageBox::No, [this](int answer) {
                       // The link is checked again when the user answers, since it may have gone
                       // offline while the question was open.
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
    m_upload->start(ConsoleFeeds::currentPools(m_console));
}

void PoolsTopic::cancelUpload()
{
    m_upload->cancel();
}
