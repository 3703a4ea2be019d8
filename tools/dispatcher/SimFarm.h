#pragma once

#include <rclientlib/RChunk.h>
#include <rclientlib/RFarmConstants.h>
#include <rclientlib/RHistoryChunk.h>
#include <rclientlib/RJob.h>
#include <rclientlib/RLog.h>
#include <rclientlib/RNode.h>
#include <rclientlib/RPool.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QRandomGenerator>
#include <QStringList>
#include <QVector>

#include <functional>

// What a generated farm holds.
struct SimFarmSettings
{
    quint32 seed = 1;
    int jobs = 50;           // plain jobs; folders come on top of them
    int hosts = 8;           // machines; each runs one or two instances
    int instancesPerHost = 0; // instances on every machine; 0 = one or two at random
    int logs = 100;          // event log entries
    int pools = 3;
    int maxChunksPerJob = 24;
    QList<int> templateIds;  // template ids jobs may name; empty means 0
    QStringList owners = {QStringLiteral("admin")};
    qint64 now = 0;          // the farm's clock at start (seconds); 0 = current time
};

// The state of a whole simulated farm: the job queue with chunks and chunk
// history, the render node instances, the event log, the pools and the
// dispatcher's own log files. It knows nothing of the protocol; every change
// is announced through a signal, which the server turns into messages.
// Generation and live changes are deterministic for a seed.
class SimFarm : public QObject
{
    Q_OBJECT
public:
    enum class LogKind { Actions, Activity };

    explicit SimFarm(QObject *parent = nullptr);

    void generate(const SimFarmSettings &settings);
    const SimFarmSettings &settings() const { return m_settings; }

    // The farm's clock in seconds; it starts at the settings' time (or now)
    // and only goes forward, one second per live change at least, so that
    // "changed since" queries are exact.
    qint64 now() const { return m_now; }
    qint64 startTime() const { return m_startTime; }
    void advanceClock(qint64 seconds = 1);

    // ---- jobs ----
    QList<int> jobIds() const { return m_jobs.keys(); }
    int jobCount() const { return m_jobs.size(); }
    int folderCount() const;
    bool hasJob(int id) const { return m_jobs.contains(id); }
    RClientLib::RJob job(int id) const { return m_jobs.value(id); }
    // Direct access for the actions; null when there is no such job. Call
    // touchJob afterwards so that the change is stamped and announced.
    RClientLib::RJob *mutableJob(int id);
    void touchJob(int id);
    bool isFolder(int id) const;
    // Ids of the job and everything below it, children first.
    QList<int> subtree(int id) const;
    QList<int> childrenOf(int parentId) const;
    // Jobs whose record changed after the time, and ids removed after it.
    QList<int> jobsChangedSince(qint64 time) const;
    QList<int> jobsRemovedSince(qint64 time) const;

    int addJob(RClientLib::RJob job, int chunkCount = 0);
    int addFolder(int parentId, const QByteArray &name, int priority, const QByteArray &owner);
    // Removes the jobs and their subtrees; returns every removed id.
    QList<int> removeJobs(const QList<int> &ids);
    // False when the target is not a folder (or the root, below 1) or lies
    // inside the job's own subtree.
    bool moveJob(int id, int newParentId);

    // ---- chunks ----
    QVector<RClientLib::RChunk> chunks(int jobId) const { return m_chunks.value(jobId); }
    QVector<RClientLib::RHistoryChunk> historyChunks(int jobId) const { return m_history.value(jobId); }
    // Sets chunks back to submitted (all when ids is empty); keeps the job's
    // progress and status in step.
    void requeueChunks(int jobId, const QList<int> &chunkIds, bool resetCounter = false);
    void completeChunks(int jobId, const QList<int> &chunkIds);
    void resetRequeueCounters(int jobId, const QList<int> &chunkIds);

    // ---- instances ----
    QList<int> nodeIds() const { return m_nodes.keys(); }
    // The dispatcher hands out work: some instance is idle and some job,
    // not paused, waits on the queue or is in progress.
    bool selecting() const;
    int nodeCount() const { return m_nodes.size(); }
    bool hasNode(int id) const { return m_nodes.contains(id); }
    RClientLib::RNode node(int id) const { return m_nodes.value(id); }
    RClientLib::RNode *mutableNode(int id);
    void touchNode(int id);
    bool removeNode(int id);
    // Adds an instance under the next free id (the record's own id is
    // ignored) and announces it; returns the id.
    int addNode(RClientLib::RNode node);
    // Host addresses in order, and the instances of one.
    QStringList hostAddresses() const;
    QList<int> nodesOfHost(const QString &address) const;

    // ---- event log ----
    QVector<RClientLib::RLog> logs() const { return m_logs; }
    void addLog(int type, const QByteArray &description, int jobId = 0, int instanceId = 0,
                const QByteArray &user = QByteArray());
    void clearLogs();

    // ---- pools ----
    QVector<RClientLib::RPool> pools() const { return m_pools; }
    void setPools(const QVector<RClientLib::RPool> &pools);

    // ---- dispatcher log files ----
    QStringList logFileNames(LogKind kind) const { return m_logFiles[int(kind)].keys(); }
    bool hasLogFile(LogKind kind, const QString &name) const;
    QByteArray logFile(LogKind kind, const QString &name) const;
    bool removeLogFile(LogKind kind, const QString &name);

    // One live change, chosen by the farm's random generator: job progress,
    // a job starting or finishing, an instance changing state, usage
    // figures, a new event log entry.
    void tick();

signals:
    void jobChanged(int id);
    void jobAdded(int id);
    void jobsRemoved(const QList<int> &ids);
    void jobMoved(int id, int oldParentId, int newParentId);
    void chunkChanged(int jobId, int chunkId);
    void chunksInvalidated(int jobId);
    void nodeChanged(int id);
    void nodeRemoved(int id);
    void nodeAdded(int id);
    void nodeUsageChanged(int id);
    void logAdded(int index);
    void logsCleared();
    void poolsChanged();

private:
    void generateFolders(int count);
    void generateJob(int parentId);
    void generateChunks(RClientLib::RJob &job, int count);
    void generateNodes();
    void generateExclusions();
    void generateLogs();
    void generatePools();
    void generateLogFiles();
    void refreshJobProgress(int jobId);
    // Applies `change` to the job's chunks named in `chunkIds` (all of them
    // when the list is empty and `emptyMeansAll`), stamps and announces each;
    // false for an unknown job.
    bool changeChunks(int jobId, const QList<int> &chunkIds, bool emptyMeansAll,
                      const std::function<void(RClientLib::RChunk &)> &change);
    void assignWork(int nodeId);
    void tickJobProgress();
    void tickNodeStatus();
    void tickUsage();
    int pickJob(int status);

    SimFarmSettings m_settings;
    QRandomGenerator m_random;
    qint64 m_now = 0;
    qint64 m_startTime = 0;
    int m_nextJobId = 1;
    int m_nextLogId = 1;
    QMap<int, RClientLib::RJob> m_jobs;
    QMap<int, QVector<RClientLib::RChunk>> m_chunks;
    QMap<int, QVector<RClientLib::RHistoryChunk>> m_history;
    QMap<int, qint64> m_removed;  // job id -> removal time
    QMap<int, RClientLib::RNode> m_nodes;
    QVector<RClientLib::RLog> m_logs;
    QVector<RClientLib::RPool> m_pools;
    QMap<QString, QByteArray> m_logFiles[2];
};
