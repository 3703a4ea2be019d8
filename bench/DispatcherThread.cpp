/*
 * startListening() starts the thread and blocks on the condition until run() has built the farm
 * and tried to listen. run() publishes the port (0 on failure) and the job count under the mutex,
 * then serves from the thread's own event loop until the destructor quits it.
 */
#include "DispatcherThread.h"

#include "FarmRecords.h"

#include <SimDispatcherServer.h>
#include <SimFarm.h>
#include <SimOptions.h>
#include <SimTemplates.h>
#include <rclientlib/RFarmConstants.h>

DispatcherThread::DispatcherThread(int plainJobs)
    : m_plainJobs(plainJobs)
{
}

DispatcherThread::~DispatcherThread()
{
    quit();
    wait();
}

quint16 DispatcherThread::startListening()
{
    QMutexLocker lock(&m_mutex);
    start();
    // Loops on m_ready, so a spurious wakeup or an early wakeAll cannot end the wait too soon.
    while (!m_ready)
        m_readyCondition.wait(&m_mutex);
    return m_port;
}

void DispatcherThread::run()
{
    SimDispatcherOptions options;
    options.port = 0;
    SimAccount admin;
    admin.user = QStringLiteral("admin");
    admin.password = QStringLiteral("admin");
    admin.rights = RClientLib::Rights::AllRights;
    options.accounts << admin;
    SimTemplates templates;
    SimFarm farm;
    FarmRecords::generate(&farm, m_plainJobs);
    // The farm, templates and server live on run()'s stack, so they exist only until exec()
    // returns.
    SimDispatcherServer server(&farm, &templates, options);
    QString error;
    const bool listening = server.listen(&error);
    {
        QMutexLocker lock(&m_mutex);
        m_port = listening ? server.port() : 0;
        m_jobCount = farm.jobCount();
        m_ready = true;
        m_readyCondition.wakeAll();
    }
    // When listening fails, run() returns at once and the thread ends.
    if (listening)
        exec();
}
