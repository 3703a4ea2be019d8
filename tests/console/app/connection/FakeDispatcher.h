#pragma once

#include <ScriptedPeer.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

// A dispatcher for the connection tests, over a ScriptedPeer: answers the
// login, the handshake requests and the downloads from lists of records, one
// item per acknowledgement. Codes in `silent` are not answered and end
// codes in `heldEnds` are not sent, so a test can look at the console in
// the middle of a step and go on by hand.
class FakeDispatcher
{
public:
    explicit FakeDispatcher(ScriptedPeer &peer);

    QByteArray loginReply = "0\n268435456\n0\n0\n";
    int protocol = 862;
    QList<QByteArray> pools;
    QList<QByteArray> hosts;
    QList<QByteArray> jobs;
    QList<QByteArray> logs;
    QList<QByteArray> updatedJobs;
    QByteArray updateBegin = "0\n\n";
    QByteArray hashMap = "hashes 0\n";
    QHash<int, QByteArray> templates;
    QSet<int> silent;
    QSet<int> heldEnds;

    QByteArray serverStatus() const;

    // Records in their text form.
    static QByteArray pool(int id, const QByteArray &name);
    static QByteArray node(int id, const QByteArray &address);
    static QByteArray jobRecord(int id, const QByteArray &name);
    static QByteArray logEntry(int id);
    static QByteArray chunkRecord(int jobId, int id, int chunkId);
    static QByteArray historyRecord(int jobId, int id, int chunkId);

private:
    struct Feed
    {
        QList<QByteArray> *items = nullptr;
        int item = 0;
        int end = 0;
        int next = 0;
    };

    QList<ScriptedPeer::Reply> answer(const ScriptedPeer::Message &message);
    QList<ScriptedPeer::Reply> begin(int ack, int beginCode, const QByteArray &payload);
    QList<ScriptedPeer::Reply> next(int ack);

    QHash<int, Feed> m_feeds; // by acknowledgement code
};
