#include "QueueTeardown.h"

#include "QueueFile.h"
#include "job.h"

#include <rframework/Pacer.h>

#include <QObject>
#include <QThread>

#include <utility>

namespace {
// Jobs handled between two looks at the clock.
constexpr int ClockStride = 256;
} // namespace

QueueTeardown::QueueTeardown(QVector<job *> kept, QVector<job *> dropped, const Cache *cache,
                             QObject *context, std::function<void()> wake)
    : m_given(std::move(kept)), m_keptGiven(m_given.size()), m_context(context), m_wake(std::move(wake))
{
    m_given += dropped;
    if (cache) {
        m_hasCache = true;
        m_cache = *cache;
    }
    m_stack.reserve(64);
}

QueueTeardown::~QueueTeardown()
{
    if (m_committer) {
        m_committer->wait();
        delete m_committer;
    }
    // Until ordered, the jobs given hold the rest (a folder releases its
    // children); then the order holds each job once, the last ones
    // released already while releasing.
    if (m_phase == Phase::Order) {
        for (job *item : qAsConst(m_given))
            item->Release();
    } else {
        const int released = m_phase == Phase::Release ? m_cursor : 0;
        for (int at = m_order.size() - 1 - released; at >= 0; --at)
            release(m_order.at(at));
    }
    for (job *item : m_copies)
        item->Release();
}

bool QueueTeardown::run(const RFramework::PaceSlice &slice, int items)
{
    int handled = 0;
    while (m_phase != Phase::Done) {
        if (m_phase == Phase::Commit) {
            if (!commitDone()) {
                if (!slice.isUnbounded())
                    return false;
                m_committer->wait();
                continue;
            }
            m_phase = Phase::Done;
            break;
        }
        if (items >= 0 && handled >= items)
            return false;
        if (handled % ClockStride == ClockStride - 1 && slice.expired())
            return false;
        ++handled;
        switch (m_phase) {
        case Phase::Order:
            orderOne();
            break;
        case Phase::Write:
            writeOne();
            break;
        case Phase::Copy:
            copyOne();
            break;
        case Phase::Release:
            releaseOne();
            break;
        case Phase::Commit:
        case Phase::Done:
            break;
        }
    }
    return true;
}

bool QueueTeardown::isWaiting() const
{
    return m_phase == Phase::Commit && m_committer && !m_committer->isFinished();
}

// A job at a time into the order: every job after its children, as the
// cache file lists them.
void QueueTeardown::orderOne()
{
    if (m_stack.isEmpty()) {
        if (m_cursor == m_keptGiven)
            m_keptCount = m_order.size();
        if (m_cursor >= m_given.size()) {
            m_given = QVector<job *>();
            m_cursor = 0;
            if (m_hasCache) {
                m_writer.reset(new QueueFileWriter(m_cache.path, m_cache.address, m_cache.user, m_cache.stamp));
                m_phase = m_writer->open() ? Phase::Write : Phase::Copy;
            } else {
                m_phase = Phase::Release;
            }
            return;
        }
        m_stack.append({m_given.at(m_cursor++), 0});
        return;
    }
    Step &step = m_stack.last();
    if (step.next < step.item->m_children.size()) {
        job *child = step.item->m_children.at(step.next++);
        m_stack.append({child, 0});
        return;
    }
    m_order.append(step.item);
    m_stack.removeLast();
}

void QueueTeardown::writeOne()
{
    if (m_cursor >= m_keptCount || !m_writer->add(m_order.at(m_cursor))) {
        m_cursor = 0;
        startCommit();
        m_phase = Phase::Copy;
        return;
    }
    ++m_cursor;
}

// The file goes to the disk beside the copies and the releases.
void QueueTeardown::startCommit()
{
    QueueFileWriter *writer = m_writer.get();
    QThread *home = QThread::currentThread();
    m_committer = QThread::create([writer, home]() { writer->commit(home); });
    if (m_context && m_wake)
        QObject::connect(m_committer, &QThread::finished, m_context, m_wake);
    m_committer->start();
}

bool QueueTeardown::commitDone()
{
    if (!m_writer) {
        // The file never opened.
        return true;
    }
    if (m_committer && !m_committer->isFinished())
        return false;
    m_written = m_writer->error().isEmpty();
    m_error = m_writer->error();
    if (m_committer) {
        m_committer->wait();
        delete m_committer;
        m_committer = nullptr;
    }
    m_writer.reset();
    return true;
}

// As the model keeps the queue cache between links: a copy of each job.
void QueueTeardown::copyOne()
{
    if (m_cursor >= m_keptCount) {
        m_cursor = 0;
        m_phase = Phase::Release;
        return;
    }
    const job *item = m_order.at(m_cursor++);
    job *copy = new job(-1);
    copy->copyFrom(item, true, true);
    copy->rememberVariableFields(copy->variableFieldsDigest());
    const int id = copy->getJobId();
    if (job *held = m_copies.value(id))
        held->Release();
    m_copies.insert(id, copy);
}

// Folders before their children: a folder hands its children over as it
// goes, so that no job kept alive elsewhere points at a released one.
void QueueTeardown::releaseOne()
{
    if (m_cursor >= m_order.size()) {
        m_order = QVector<job *>();
        m_cursor = 0;
        m_phase = Phase::Commit;
        return;
    }
    release(m_order.at(m_order.size() - 1 - m_cursor++));
}

void QueueTeardown::release(job *item)
{
    for (job *child : qAsConst(item->m_children)) {
        child->m_parent = nullptr;
        child->m_row = -1;
        child->m_progressShare = 0;
        child->m_workingShare = 0;
    }
    item->m_children.clear();
    item->m_progressSum = 0;
    item->m_workingSum = 0;
    item->m_parent = nullptr;
    item->m_row = -1;
    item->Release();
}

JobIdIndex QueueTeardown::takeCopies()
{
    return std::exchange(m_copies, JobIdIndex());
}
