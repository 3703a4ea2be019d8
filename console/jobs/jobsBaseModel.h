#pragma once

#include "JobIdIndex.h"
#include "JobNameOrder.h"

#include <rframework/Pacer.h>

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVector>

#include <functional>
#include <map>
#include <memory>

class QueueBuild;
class QueueTeardown;
class job;

// The console's one copy of the dispatcher's job queue: a tree model of
// folders and jobs with 38 columns, plus the look-ups and bookkeeping the
// views need (jobs by id, status sets for the queue bar, owner, project and
// department names in use) and the state of the local queue cache.
//
// Every job of the tree, and every job waiting in the incoming map, is held
// by one reference owned by the model (a folder holds its children's).
// Jobs handed to the model are detached from any Qt parent.
//
// Live updates only mark rows as changed; the dataChanged notifications go
// out a short while after the first change (40 ms unless set otherwise),
// one per contiguous range of rows over the columns that changed
// (flushPendingChanges sends them at once).
class jobsBaseModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    static constexpr int ColumnCount = 38;

    enum Counter {
        CompletedCount,
        CompletedWarningCount,
        CompletedErrorCount,
        QueuedCount,
        ActiveCount,
        PausedCount,
        LockedCount,
        ArchivedCount,
        CounterCount
    };

    explicit jobsBaseModel(QObject *parent = nullptr);
    ~jobsBaseModel() override;

    // Item model.
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // The job of an index (its internal pointer), or none.
    static job *jobAt(const QModelIndex &index);
    // The value a column shows for a job, without building an index.
    QVariant displayValue(const job *item, int column) const;

    // Queries.
    job *findJob(int id) const;
    bool hasJob(int id) const;
    QModelIndex indexOfJob(int id) const;
    const QVector<job *> &rootJobs() const { return m_rootJobs; }
    // The rows below a parent in the order a view sorted by name shows them
    // (ties by row), kept for all views instead of sorted by each.
    QVector<int> rowsByName(const QModelIndex &parent) const;
    int jobCount() const { return m_jobsById.size(); }
    void counters(int &completed, int &completedWarning, int &completedError, int &queued,
                  int &active, int &paused, int &locked, int &archived) const;
    int counter(Counter which) const;
    bool isInStatusSet(Counter which, int id) const;
    QStringList users() const;
    QStringList groups() const;
    QStringList departments() const;
    bool isTemplateUsed(int templateId) const;
    QSet<int> templatesInUse() const;

    // Status sets.
    void countJob(const job *item);
    void uncountJob(const job *item);
    // After its record changed: out of the sets it left, into those it
    // joined (most updates change neither).
    void refileJob(const job *item);
    // The sets (bits by counter) a record belongs in.
    static quint16 statusSetsOf(const job *item);

    // Names in use.
    void addOwner(const QString &name);
    void addDepartment(const QString &name);
    void addGroup(const QString &name);
    void removeOwner(const QString &name);
    void removeDepartment(const QString &name);
    void removeGroup(const QString &name);

    // Empties the tree (one removal of all top rows), the look-ups, the name
    // tables and the status sets; the incoming map stays.
    void clear();

    // Incoming map: jobs received or loaded, not yet placed. Each takes over
    // the caller's reference of the job given.
    void storeIncoming(job *item);
    void dropIncoming(int id);
    void replaceIncoming(job *item);
    void clearIncoming();
    job *findIncoming(int id) const;
    int incomingCount() const { return m_incoming.size(); }

    // What the model does with the dispatcher's queue messages, one mode at
    // a time; the rules of each (where a live change goes, which message
    // of a download is in its place) stand in one table, ruleOf().
    enum class Mode {
        // The tree follows the live changes.
        Live,
        // A download of the queue is asked for (from the login, or a
        // resynchronisation): live changes wait with the jobs to be placed.
        Awaiting,
        // The download began: its jobs come in, live changes still wait
        // with them.
        Receiving,
        // The download ended: its tree is built apart, a slice per
        // event-loop turn; live changes are held and applied in order once
        // the new tree is in.
        Building,
        // The link ended: its tree left the views at once and is written
        // as the cache, copied and released a slice per turn; live changes
        // are held until it is done.
        TearingDown,
        // The same, with a download asked for meanwhile (a new login):
        // once done the model awaits it.
        TearingDownAwaiting,
    };
    Mode mode() const { return m_mode; }
    static const char *modeName(Mode mode);

    // A download is asked for (true) or over without a tree to build
    // (false). The console sets it when it asks for the queue (824 or
    // 916), at the login and whenever a resynchronisation starts.
    void setTransferRunning(bool running);
    // A download is asked for, under way or being built.
    bool isTransferRunning() const;

    // The messages of a download as they come; each is refused (false,
    // nothing changed) out of its place: a begin only where a download is
    // awaited, its jobs and its end only after its begin.
    bool beginReceiving();
    bool isReceiving() const { return m_mode == Mode::Receiving; }
    // Builds the received queue in slices (buildInSlices).
    bool endReceiving(std::function<void()> whenBuilt);
    // Room for this many jobs in the incoming map, so that a download of
    // them grows it no more (a peer's count: bounded).
    void reserveIncoming(int jobs);

    // Live messages of the dispatcher. Each takes over the reference of the
    // job given. Where the change goes is the mode's rule; a message that
    // would break the tree is refused with a log line, the tree stays as
    // it was.
    bool addJob(job *item);          // 1027
    bool updateJob(job *update);     // 1026
    void removeJob(int id);          // 1028, one id
    void removeJobs(const QList<int> &ids);
    bool moveJob(int id, int oldParentId, int newParentId); // 877

    // End of a download (1024, 1078): builds the tree from incoming apart
    // from the tree shown, and then takes it in one reset, between
    // goingToDeleteAll and finishedDeletingAll.
    void buildFromIncoming();
    // The same, a slice per event-loop turn so that the window answers
    // throughout; `whenBuilt` runs once the new tree is in. Anything else
    // that reads or replaces the queue's store (a new download, the cache,
    // clear) finishes the build first.
    void buildInSlices(std::function<void()> whenBuilt);
    bool isBuilding() const { return m_mode == Mode::Building; }
    bool isTearingDown() const { return m_teardown != nullptr; }
    // Nothing of a build, a teardown or a released tree is left to do.
    bool isSettled() const { return !m_build && !m_teardown && m_retired.isEmpty() && m_retiredSets.isEmpty(); }
    // Runs what is left of a build now.
    void finishBuild();
    // A slice of a build ends after this many jobs (any number when 0), or
    // after a few milliseconds.
    void setBuildSliceJobs(int jobs) { m_buildSliceJobs = jobs; }

    // The link ended. The tree leaves the views at once, the rest a slice
    // per event-loop turn (TearingDown): with Cache, the tree is written to
    // `path` as the queue cache and its copies become the incoming map;
    // with Incoming the incoming map stays as it is; with Nothing it is
    // emptied and a build under way dropped.
    enum class Keep { Cache, Incoming, Nothing };
    void tearDown(Keep keep, const QString &path = QString(), const QString &dispatcherAddress = QString(),
                  const QString &userName = QString());
    // Runs `step` once no teardown runs (at once when none does).
    void afterTeardown(std::function<void()> step);
    // Runs what is left of a build or a teardown now.
    void settle();

    // Queue cache.
    bool saveCache(const QString &path, const QString &dispatcherAddress,
                   const QString &userName, QString *error = nullptr);
    void cacheJobs();
    bool loadCache(const QString &path, QString *error = nullptr);
    bool cacheMatches(const QString &dispatcherAddress, const QString &userName) const;
    QString cacheAddress() const { return m_cacheAddress; }
    QString cacheUser() const { return m_cacheUser; }
    qint64 lastUpdateTime() const { return m_lastUpdateTime; }

    // Console seams: preferences, icons and the template names of the
    // engine column.
    void setShowJobsPopups(bool show) { m_showJobsPopups = show; }
    bool showJobsPopups() const { return m_showJobsPopups; }
    void setShowFloating(bool show) { m_showFloating = show; }
    bool showFloating() const { return m_showFloating; }
    // Loads the 15 icons with the console's icon loader: (skin group,
    // icon name) -> icon.
    void setIconLoader(const std::function<QIcon(const QString &, const QString &)> &loader);
    // Template id -> template name; a null text means no such template.
    void setTemplateNameResolver(const std::function<QString(int)> &resolver);

    // Sends the dataChanged notifications collected so far.
    void flushPendingChanges();
    // How long changes wait for others to join them before the notices go
    // out; 0 sends them on the next event-loop turn.
    void setFlushInterval(int ms);
    int flushInterval() const { return m_flushTimer.interval(); }

    // Conversions.
    static QString ownerDisplayName(const QString &name);
    static QString formatDuration(qint64 seconds);
    static int builtinColumn(const QString &key);
    static QString columnKey(int column);

public slots:
    void invalidate();

signals:
    void jobRemoved(long id);
    void jobUpdated(long id);
    void newUser(const QString &name);
    void userRemoved(const QString &name);
    void newDepartment(const QString &name);
    void departmentRemoved(const QString &name);
    void newGroup(const QString &name);
    void groupRemoved(const QString &name);
    void finishedDeletingAll();
    void goingToDeleteAll();
    // A request for the dispatcher (code, value, payload); the console sends
    // it on its socket. Drops send the move request 809.
    void requestToDispatcher(quint32 code, quint32 value, const QByteArray &payload);

private:
    enum IconId {
        IconOnQueue,
        IconStarted,
        IconCompleted,
        IconWarning,
        IconError,
        IconCompletedWarning,
        IconCompletedError,
        IconLocked,
        IconPaused,
        IconFolder,
        IconPausedFolder,
        IconAction,
        IconAction2,
        IconArchived,
        IconTime,
        IconCount
    };
    static IconId statusIcon(int status);

    QModelIndex indexFor(const job *item, int column = 0) const;
    QVector<job *> &listOf(job *folder);
    static int levelId(const job *folder);
    void placeJob(job *item, job *folder);
    void takeJob(job *item);
    void enterNames(const job *item);
    // The names of a built queue, each distinct one entered once.
    void enterNamesOf(const QueueBuild &build);
    void leaveNames(const job *item);
    // Rows wait for the next flush with the columns that changed (bit n for
    // column n), so a change that leaves a view's sort column alone does not
    // make its proxy re-sort.
    static constexpr quint64 AllColumns = (quint64(1) << ColumnCount) - 1;
    static constexpr quint64 AggregateColumns = (quint64(1) << 8) | (quint64(1) << 16);
    static quint64 changedColumns(const job *before, const job *after);
    // The two halves of changedColumns: numbers, flags and times; texts
    // and attributes.
    static quint64 changedScalarColumns(const job *before, const job *after);
    static quint64 changedVariableColumns(const job *before, const job *after);
    void markChanged(const job *item, quint64 columns = AllColumns);
    // Forgets every waiting notice; called while the id index still holds
    // the jobs.
    void dropPendingChanges();
    // Marks `first` and, when `top` is given, every folder above it up to
    // `top`: their progress and working nodes changed.
    void markAggregateChain(job *first, job *top);
    void scheduleFlush();
    bool isInSubtree(const job *candidate, const job *root) const;
    bool applyUpdate(job *held, job *update);
    bool relocate(job *item, int newParentId, const char *context);
    // A live change, as the mode's rule sends it on: to the tree, to the
    // incoming map, or held until the mode ends.
    struct Change
    {
        enum Kind { Add, Update, Remove, Move } kind;
        job *item;
        int id;
        int oldParentId;
        int newParentId;
    };
    enum class Route { Tree, Incoming, Held };
    struct ModeRule
    {
        Route changes;
        bool begins;     // a download's begin is in its place
        bool receives;   // its jobs and its end are
        bool transfer;   // a download is asked for, under way or built
    };
    static const ModeRule &ruleOf(Mode mode);
    // The one door of the live changes: the mode decides where each goes.
    bool admit(const Change &change);
    bool applyToTree(const Change &change);
    bool applyToIncoming(const Change &change);
    bool addToTree(job *item);
    bool updateInTree(job *update);
    void removeFromTree(int id);
    bool moveInTree(int id, int oldParentId, int newParentId);
    void startBuild();
    // One slice of the build, then of the teardown, then of the old tree's
    // release; true once all are done (or the teardown waits for the disk).
    bool runSlice(const RFramework::PaceSlice &slice);
    bool runSliceSteps(const RFramework::PaceSlice &slice);
    void emptyRetiredSets(const RFramework::PaceSlice &slice);
    void takeBuild();
    void takeTeardown();
    void finishTeardown();
    void applyHeldChanges();
    void releaseHeldChanges();
    QVariant decoration(const job *item, int column) const;
    QVariant toolTip(const job *item, int column) const;
    QString poolText(const job *item, bool excluded) const;
    QString engineName(const job *item) const;

    static void addName(QMap<QString, int> &table, const QString &name, jobsBaseModel *model,
                        void (jobsBaseModel::*added)(const QString &), int count = 1);
    static void removeName(QMap<QString, int> &table, const QString &name,
                           jobsBaseModel *model,
                           void (jobsBaseModel::*removed)(const QString &));

    QVector<job *> m_rootJobs;
    QString m_cacheAddress;
    QString m_cacheUser;
    qint64 m_lastUpdateTime = 0;
    // The jobs of a download (or of the cache) until the tree is built.
    JobIdIndex m_incoming;
    JobIdIndex m_jobsById;
    QMap<QString, int> m_ownerCounts;
    QMap<QString, int> m_departmentCounts;
    QMap<QString, int> m_groupCounts;
    QSet<int> m_statusSets[CounterCount];
    QIcon m_icons[IconCount];

    Mode m_mode = Mode::Live;
    std::unique_ptr<QueueBuild> m_build;
    std::unique_ptr<QueueTeardown> m_teardown;
    QVector<std::function<void()>> m_afterTeardown;
    std::function<void()> m_whenBuilt;
    QVector<Change> m_heldChanges;
    // The tree a build replaced, released a slice at a time.
    QVector<job *> m_retired;
    // The status sets of a queue torn down, emptied a slice at a time: the
    // sets of a whole farm held the turn that ended the link 45 ms to free.
    QVector<QSet<int>> m_retiredSets;
    // The slices, on the thread's pacer: one turn's budget bounds them with
    // the views' own paced work.
    RFramework::PacedTask m_slices;
    int m_buildSliceJobs = 0;
    bool m_showJobsPopups = true;
    bool m_showFloating = false;
    std::function<QString(int)> m_templateName;

    // Ids of the jobs whose change notices wait, each once; the columns
    // wait in the job itself, so marking a change needs no look-up.
    QVector<int> m_pendingIds;
    QTimer m_flushTimer;
    mutable JobNameOrder m_nameOrder;
};
