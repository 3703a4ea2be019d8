// A large queue shown sorted and filtered takes a burst of live updates
// without freezing the event loop.
#include "tst_queue.h"

#include <JobView.h>
#include <JobViewHolder.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>

#include <rclientlib/RFarmConstants.h>

#include <QElapsedTimer>
#include <QHeaderView>
#include <QtTest>

namespace JobStatus = RClientLib::JobStatus;

void tst_Queue::burstOfUpdatesOnLargeQueue()
{
    constexpr int Folders = 100;
    constexpr int Jobs = 100000;
    constexpr int Updates = 20000;
    QList<job *> jobs;
    for (int f = 1; f <= Folders; ++f)
        jobs << QueueFixture::makeJob(f, -1, 1, JobStatus::InProgress);
    for (int i = 0; i < Jobs; ++i) {
        const int status = i % 7 == 0 ? JobStatus::Completed : JobStatus::InProgress;
        job *item = QueueFixture::makeJob(1000 + i, 1 + i % Folders, 0, status);
        item->setPriority(i % 100);
        item->setPaused(i % 11 == 0);
        jobs << item;
    }
    QElapsedTimer timer;
    timer.start();
    m_fixture->load(jobs);
    const qint64 loadMs = timer.elapsed();

    JobView *view = m_holder->view();
    m_holder->show();
    view->sortByColumn(8, Qt::DescendingOrder);
    // Paused jobs hidden.
    view->proxy()->setStatusFilter(JobViewHolder::UnfilteredStatus & ~jobsProxyModel::PausedBit);
    view->jobsActions(QStringLiteral("expandAll"));
    QCoreApplication::processEvents();
    QVERIFY(view->testAttribute(Qt::WA_WState_Visible));

    timer.restart();
    for (int i = 0; i < Updates; ++i) {
        const int id = 1000 + (i * 5) % Jobs;
        job *update =
            QueueFixture::makeJob(id, 1 + (id - 1000) % Folders, 0, JobStatus::InProgress);
        update->setPriority((i * 13) % 100);
        update->setProgress(i % 100);
        update->setPaused((id - 1000) % 11 == 0);
        QVERIFY(m_fixture->model()->updateJob(update));
    }
    const qint64 applyMs = timer.elapsed();
    timer.restart();
    QCoreApplication::processEvents();
    view->viewport()->repaint();
    QCoreApplication::processEvents();
    const qint64 repaintMs = timer.elapsed();
    qInfo("load %lld ms, %d updates %lld ms, flush and repaint %lld ms", loadMs, Updates,
          applyMs, repaintMs);
    // A recount per change (a walk of the whole tree each) took seconds;
    // one recount per turn takes well under a second, even on a loaded machine.
    QVERIFY2(applyMs + repaintMs < 5000, "the burst of updates froze the view");
    QVERIFY(view->proxy()->rowCount() == Folders);

    m_fixture->load({});
}
