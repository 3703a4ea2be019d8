/*
 * Sends pools one per dispatcher acknowledgement. start stores a copy of the pools and sends the
 * begin request. handleMessage answers each acknowledgement with the next pool or, once every pool
 * has gone, with the end request.
 */
#include "poolsUpload.h"

#include "adminSession.h"

poolsUpload::poolsUpload(adminSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
}

void poolsUpload::start(const QList<RClientLib::RPool> &pools)
{
    m_toSend = pools;
    m_sent = 0;
    m_running = true;
    emit waitText(tr("Sending pools content to the Dispatcher service..."));
    emit waitRange(m_toSend.size());
    emit waitProgress(0);
    m_session->sendRequest(PoolsBegin);
}

void poolsUpload::cancel()
{
    m_running = false;
    m_toSend.clear();
}

bool poolsUpload::handleMessage(int code, const QByteArray &)
{
    if (code != PoolsAck || !m_running)
        return false;
    // With two pools, the first and second acknowledgements send them and the third sends the end
    // request.
    if (m_sent < m_toSend.size()) {
        m_session->sendRequest(PoolItem, m_toSend.at(m_sent).Marshall());
        emit waitProgress(++m_sent);
        return true;
    }
    m_running = false;
    m_toSend.clear();
    m_session->sendRequest(PoolsEnd);
    emit finished();
    return true;
}
