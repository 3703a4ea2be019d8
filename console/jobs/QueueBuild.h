#pragma once

#include "JobIdIndex.h"
#include "JobNameOrder.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

#include <memory>
#include <utility>
#include <vector>

class job;

namespace RFramework {
class PaceSlice;
}

// The tree of a downloaded queue, built apart from the model a slice at a
// time so that the window answers between slices: the jobs are sorted into
// their folders (every level in ascending id order, parents before
// children), filed in the status sets and summed into their folders; the
// id index they came in becomes the model's. Nothing the model shows
// changes until the model takes the result in one step.
//
// The build holds one reference of every job it was given; those it never
// placed (their folder did not arrive) are released at its end, and an
// abandoned build releases all it holds.
class QueueBuild
{
public:
    static constexpr int SetCount = 8;

    // Names as the records hold them, each once in the order first met,
    // with how many jobs bear it: a whole queue shares a few hundred names
    // at most.
    class NameTally
    {
    public:
        void add(const QByteArray &name);
        const QVector<QByteArray> &names() const { return m_names; }
        int count(const QByteArray &name) const { return m_counts.value(name); }

    private:
        QVector<QByteArray> m_names;
        QHash<QByteArray, int> m_counts;
    };

    // Takes the jobs over from the index, which is left empty.
    explicit QueueBuild(JobIdIndex &&incoming);
    ~QueueBuild();
    QueueBuild(const QueueBuild &) = delete;
    QueueBuild &operator=(const QueueBuild &) = delete;

    // Works until the build is done, `items` jobs were handled (any number
    // when negative) or the slice expired; true when done.
    bool run(const RFramework::PaceSlice &slice, int items = -1);
    bool isDone() const { return m_phase == Phase::Done; }

    // Every job the build holds, one reference each, leaving it holding
    // none: an abandoned build released elsewhere a slice at a time. A job
    // given may hold its children.
    QVector<job *> takeJobs();

    // The result, once done; each is handed over once.
    QVector<job *> takeRoots();
    JobIdIndex takeIds();
    QSet<int> takeSet(int counter);
    // The owners, projects and departments of the placed jobs.
    const NameTally &owners() const { return m_owners; }
    const NameTally &projects() const { return m_projects; }
    const NameTally &departments() const { return m_departments; }
    int orphans() const { return m_orphans; }
    // The roots' rows in name order (JobNameOrder's), made in the build's
    // slices so that the first view sorted by name need not sort them.
    QVector<int> takeRootOrder();

private:
    enum class Phase { Gather, IdOrder, Sort, Link, Index, Sum, Orphans, Names, Order, Done };
    void gatherSome();
    void orderIds();
    void sortOne();
    void linkOne();
    void indexOne();
    void sumOne();
    void releaseOrphans();
    void nameOne();
    void orderOne();

    Phase m_phase = Phase::Gather;
    // The received jobs with their ids, gathered from the index's slots
    // (those before the cursor) and then put in ascending id order; those
    // before the cursor are sorted into their folders.
    std::vector<std::pair<int, job *>> m_pending;
    int m_pendingCursor = 0;
    // Children by folder id, each list in ascending id order, until placed.
    QHash<int, QVector<job *>> m_byFolder;
    QVector<job *> m_roots;
    QVector<job *> m_order;
    int m_cursor = 0;
    JobIdIndex m_ids;
    QSet<int> m_sets[SetCount];
    NameTally m_owners;
    NameTally m_projects;
    NameTally m_departments;
    int m_orphans = 0;
    QVector<QString> m_rootNames;
    QVector<QString> m_foldedRootNames;
    std::unique_ptr<JobNameOrder::Sorting> m_rootSorting;
    QVector<int> m_rootOrder;
};
