/*
 * Runs the queue test case around one fixture that lives for the whole run. Before each test, init
 * resets the hub's rights, online flag and feed log. It also sets known preferences, reloads the
 * standard queue and builds a fresh view holder. Requests sent while the holder sets up, and any
 * left after a test, are drained, so each test compares only what it caused.
 */
#include "tst_queue.h"

#include "TestProfile.h"

#include <JobView.h>
#include <JobViewHolder.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>

#include <rclientlib/RFarmConstants.h>

#include <QtTest>

namespace JobStatus = RClientLib::JobStatus;

void tst_Queue::initTestCase()
{
    m_fixture.reset(new QueueFixture);
}

void tst_Queue::cleanupTestCase()
{
    m_fixture.reset();
}

void tst_Queue::init()
{
    RecordingHub &hub = m_fixture->hub();
    hub.rightsMask = RClientLib::Rights::AllRights;
    hub.online = true;
    hub.feedCalls.clear();
    consolePreferences &preferences = m_fixture->preferences();
    preferences.jobInteractiveSearch = true;
    preferences.jobProgressViewMode = 0;
    preferences.paintDetailed = true;
    preferences.priority = 1;
    preferences.jobViewDoubleClickAction = 11;
    loadStandardQueue();
    m_holder = new JobViewHolder(1, m_fixture->context());
    m_holder->restoreState(nullptr);
    m_holder->resize(1200, 600);
    // Drops the requests sent while the holder was built and restored.
    m_fixture->takeRequests();
}

void tst_Queue::cleanup()
{
    // Deleting the holder here lets the next init start from a view with no carried-over
    // selection, filter or expansion.
    delete m_holder;
    m_holder = nullptr;
    m_fixture->takeRequests();
}

void tst_Queue::loadStandardQueue()
{
    QList<job *> jobs;
    job *folder = QueueFixture::makeJob(7, -1, 1, JobStatus::InProgress);
    jobs << folder;
    job *running = QueueFixture::makeJob(12, 7, 0, JobStatus::InProgress);
    // Packet type 1 is what lets job 12 take the frame check in the menu tests; the other jobs
    // keep the default.
    running->setPacketType(1);
    jobs << running;
    job *paused = QueueFixture::makeJob(15, 7, 0, JobStatus::InProgress);
    paused->setPaused(true);
    paused->setOwner("bob");
    jobs << paused;
    job *locked = QueueFixture::makeJob(20, -1, 0, JobStatus::Completed);
    locked->setLocked(true);
    jobs << locked;
    job *archived = QueueFixture::makeJob(21, -1, 0, JobStatus::Completed);
    archived->setArchivied(true);
    jobs << archived;
    job *requeued = QueueFixture::makeJob(22, -1, 0, JobStatus::OnQueue);
    requeued->setRequeued(1);
    jobs << requeued;
    m_fixture->load(jobs);
}

void tst_Queue::select(const QList<int> &ids)
{
    JobView *view = m_holder->view();
    // Archived jobs show only while the archive bit is set.
    view->proxy()->setStatusFilter(ids.contains(21) ? 0x7FFFFF : JobViewHolder::UnfilteredStatus);
    // Clearing first makes the selection exactly the given ids, whatever the previous test or step
    // left selected.
    m_holder->clearSelection();
    for (int id : ids)
        view->addJobToSelection(id);
}

ROVANE_TEST_MAIN(tst_Queue)
