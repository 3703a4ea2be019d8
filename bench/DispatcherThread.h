#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

// The scripted dispatcher with a generated farm, serving on a loopback port
// from its own thread, as a dispatcher on another machine would: its work
// does not share the console's event loop.
class DispatcherThread : public QThread
{
public:
    explicit DispatcherThread(int plainJobs);
    ~DispatcherThread() override;

    // Starts the thread and waits until it listens; 0 when it cannot.
    quint16 startListening();
    int jobCount() const { return m_jobCount; }

protected:
    void run() override;

private:
    int m_plainJobs = 0;
    int m_jobCount = 0;
    quint16 m_port = 0;
    bool m_ready = false;
    QMutex m_mutex;
    QWaitCondition m_readyCondition;
};
