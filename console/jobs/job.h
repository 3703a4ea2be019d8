#pragma once

#include "JobWindows.h"

#include <rclientlib/RJob.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <array>
#include <memory>
#include <type_traits>

class chunk;
class jobsBaseModel;

// The console-side job: a plain job or a queue folder. The record lives in the
// RJob part; the rest is what only the console needs: the tree links kept by
// the jobs model, running aggregates of a folder's children, the job's chunk
// list while its chunks window is open, and the job's two windows.
//
// Reference counted: a new job holds one reference, owned by whoever created
// it; Release() drops one and destroys the job with the last. A folder holds
// one reference of each of its children. Jobs are never deleted directly and
// never get a Qt parent once the jobs model holds them.
class job : public QObject, public RClientLib::RJob
{
    Q_OBJECT

public:
    explicit job(int id = -1, QObject *parent = nullptr);
    ~job() override;

    job(const job &) = delete;
    job &operator=(const job &) = delete;

    // A folder answers the average of its children's progress (100 without
    // children) and the sum of their working nodes, kept up to date as
    // children change, so reading is O(1).
    double getProgress() const override;
    int getWorkingNodes() const override;
    // The stored record, read without copies; a folder's progress and
    // working nodes are its sums, which only the getters above give.
    const Fields &record() const { return m_fields; }

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Tree links (maintained by the jobs model).
    job *parentJob() const { return m_parent; }
    const QVector<job *> &children() const { return m_children; }
    bool isFolder() const { return getJobType() == 1; }

    // Windows. A window not open yet is made by the maker of the console
    // the caller belongs to; without one the job opens no window.
    void openFramesCheck(const JobWindowFactories &windows);
    QWidget *framesCheckWindow() const { return m_framesCheck; }
    void prepareChunksView(const JobWindowFactories &windows);
    bool hasChunksView() const;
    JobChunksWindow *chunksWindow() const;
    void showChunksView();

    // Chunk list of the chunks window (none before the first prepare).
    QList<chunk *> *chunks() const { return m_chunkList.get(); }
    // Gives the job's chunk list a list without a chunk-id map (documents
    // read chunks this way).
    void ensureChunkList();
    // Takes over the caller's reference; a job without a chunk list
    // releases the chunk at once.
    void appendChunk(chunk *item);
    void clearChunks();
    // Copies a received chunk into the held chunk of the same chunk id; the
    // caller keeps (and releases) the update.
    void updateChunk(chunk *update, const jobsBaseModel *model);
    int chunkCount() const;

    qint64 duration() const;
    // RJob::copyFromJob: first = with attributes, second = with id and
    // parent id.
    void copyFrom(const job *source, bool first, bool second);
    // copyFrom(source, true, true), moving the values where this holds
    // the only reference to `source` (which is then left without them).
    void takeRecord(job *source);

    // The record's texts and attributes, the parts kept on the heap, as one
    // keyed 64-bit digest. Comparing them field by field reads a dozen
    // cold allocations of a held job; a live update mostly leaves them as
    // they are, which the digest tells from the update's own fresh bytes.
    quint64 variableFieldsDigest() const;
    // Remembers the digest with a shared copy of the parts it covers: any
    // later change of them, through a setter or in place, detaches the
    // field from the copy, so a changed part is never taken as unchanged.
    void rememberVariableFields(quint64 digest);
    // True when the remembered digest equals `digest` and no part changed
    // since it was remembered.
    bool variableFieldsUnchanged(quint64 digest) const;
    // The source's numbers, flags and times only; the texts and attributes
    // stay as they are.
    void takeScalarFields(const job *source);
    bool attributeString(const QString &name, QString &text, bool *state = nullptr,
                         bool *substitution = nullptr) const;
    void setAttributeString(const QString &name, const QString &text, bool state,
                            bool substitution);

    // The user logged in to the console ("@directory@" + login after a
    // directory login); set by the console at login.
    static void setLoginName(const QString &name);
    static QString loginName();
    bool isOwnJob() const;

private:
    friend class jobsBaseModel;
    friend class QueueBuild;
    friend class QueueTeardown;

    // Tree maintenance, used by the jobs model only. Each returns the
    // topmost job whose aggregates changed (none when nothing changed above).
    void appendChild(job *child);
    void removeChildAt(int row);
    // Recomputes this job's share in its folder's sums after its record
    // changed and carries the difference up; returns the highest folder
    // whose value changed, or none.
    job *refreshContribution();
    // What the job adds to its folder's sums: its progress bounded to
    // 0..100 (in millionths) and its working nodes, never below 0.
    qint64 progressShare() const;
    int workingShare() const;

    job *m_parent = nullptr;
    QVector<job *> m_children;
    int m_row = -1;
    // The model's status sets that hold this job's id, one bit each, so
    // that taking it out looks only where it is.
    mutable quint16 m_countedIn = 0;
    // Columns of the model's change notice that waits for this job.
    mutable quint64 m_pendingColumns = 0;

    // Folder sums over the direct children's shares. Progress is summed in
    // millionths so that adding and taking away stays exact: a folder whose
    // children are all at 100 reads exactly 100.
    qint64 m_progressSum = 0;
    qint64 m_workingSum = 0;
    // What this job currently adds to its folder's sums.
    qint64 m_progressShare = 0;
    int m_workingShare = 0;

    // See rememberVariableFields(); one text per text field of the record.
#define JOB_COUNT_TEXT(K, N, m, init)                                                              \
    +int(RClientLib::RField::isTextKind<RCLIENTLIB_KIND(K)>)
    static constexpr int TextFieldCount = 0 RCLIENTLIB_RJOB_FIELDS(JOB_COUNT_TEXT);
#undef JOB_COUNT_TEXT
    quint64 m_variableDigest = 0;
    std::array<QByteArray, TextFieldCount> m_rememberedTexts;
    RClientLib::RAttributesMap m_rememberedAttributes;

    QPointer<QWidget> m_framesCheck;
    QPointer<QWidget> m_chunksWidget;
    JobChunksWindow *m_chunksWindow = nullptr;
    std::unique_ptr<QList<chunk *>> m_chunkList;
    std::unique_ptr<QHash<int, chunk *>> m_chunkMap;
};

// Fills a job from a dispatcher payload (cut at the first NUL, split at
// "\n"); false when the record cannot be read. The progress is held to
// 0..100 and the working nodes to 0 or more.
bool unmarshallJob(const QByteArray &payload, job *target);
// The job's text form, as sent in submission and edit requests.
void marshallJob(QByteArray &out, const job *source);
