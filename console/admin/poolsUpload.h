#pragma once

#include <rclientlib/RPool.h>

#include <QList>
#include <QObject>

class adminSession;

// Sends the whole set of pools: a begin message, then one pool after each
// acknowledgement of the dispatcher, then the end message.
class poolsUpload : public QObject
{
    Q_OBJECT
public:
    enum Code { PoolsBegin = 1042, PoolItem = 1043, PoolsEnd = 1044, PoolsAck = 823 };

    explicit poolsUpload(adminSession *session, QObject *parent = nullptr);

    void start(const QList<RClientLib::RPool> &pools);
    // Drops a running upload without sending anything: its connection is gone.
    void cancel();
    bool isRunning() const { return m_running; }
    // Returns whether the message belonged to a running upload.
    bool handleMessage(int code, const QByteArray &payload);

signals:
    void waitText(const QString &text);
    void waitRange(int maximum);
    void waitProgress(int value);
    void finished();

private:
    adminSession *m_session;
    QList<RClientLib::RPool> m_toSend;
    int m_sent = 0;
    bool m_running = false;
};
