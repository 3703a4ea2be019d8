/*
 * Builds a Console with a jobs model and a fixed user name, connects its dispatcher socket to a
 * scripted peer on loopback, and collects the requests the console sends. Each collection ends at
 * a marker request, and m_seen marks where the next collection starts.
 */
#include "LinkFixture.h"

#include <Console.h>
#include <link/DispatcherLink.h>
#include <DispatcherMessageCodes.h>
#include <rclientlib/RFarmConstants.h>

#include <QHFTCPSocket.h>
#include <QueueContext.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

#include <QtTest>

LinkFixture::LinkFixture()
{
    qputenv("ROVANE_NO_KEYRING", "1");
    m_console = new Console;
    m_console->setJobsModel(new jobsBaseModel(m_console));
    m_console->setUserName(QStringLiteral("alice"));
    job::setLoginName(QStringLiteral("alice"));
}

LinkFixture::~LinkFixture()
{
    delete m_console;
}

jobsBaseModel *LinkFixture::model() const
{
    return m_console->jobsModel();
}

bool LinkFixture::connect()
{
    if (!m_peer.listen())
        return false;
    m_console->link()->socket()->connectToHost(m_peer.address().toString(), m_peer.port());
    if (!m_console->link()->socket()->waitForConnected(TestWaits::ConditionMs) || !m_peer.waitForClients(1))
        return false;
    // Puts the link straight into the logged-in state with all rights, so requests go out without
    // a login exchange with the peer.
    m_console->link()->assumeState(true, RClientLib::Rights::AllRights);
    return true;
}

Requests LinkFixture::takeRequests()
{
    // A server status request serves as the marker. Everything the console queued before it
    // reaches the peer first.
    const int marker = MessageCode::ServerStatusRequest;
    m_console->sendRequest(marker, QByteArray("marker\n"));
    int markerAt = -1;
    const bool arrived = QTest::qWaitFor(
        [&]() {
            const QList<ScriptedPeer::Message> messages = m_peer.messages();
            // The scan starts at m_seen, so markers consumed by earlier calls are never matched
            // again.
            for (int i = m_seen; i < messages.size(); ++i) {
                if (messages.at(i).code == marker) {
                    markerAt = i;
                    return true;
                }
            }
            return false;
        },
        5000);
    // A missing marker is not fatal: every message since m_seen is returned, and m_seen moves to
    // the end of the list.
    Q_UNUSED(arrived)
    Requests requests;
    const QList<ScriptedPeer::Message> messages = m_peer.messages();
    const int end = markerAt < 0 ? messages.size() : markerAt;
    for (int i = m_seen; i < end; ++i)
        requests.append(qMakePair(messages.at(i).code, messages.at(i).payload));
    // The marker itself is skipped, so it never shows up in the next call's requests.
    m_seen = markerAt < 0 ? messages.size() : markerAt + 1;
    return requests;
}
