#pragma once

#include "JobTextSearch.h"

#include <core/HeaderColumnsProxyModel.h>
#include <rframework/Pacer.h>

#include <QHash>
#include <QPointer>
#include <QVector>
#include <QSet>
#include <QStringList>
#include <QTimer>

class job;
class jobsBaseModel;

// One queue view's window on the jobs model: the view's own columns, its
// bar's filters (status, engine, owner, project, department, pools, search
// text, whether folders are filtered too) and sorting by job values.
//
// A level of many rows shows its first page at once and the rest a few
// turns of the event loop later (see setFirstPassInSteps); the counts
// below count what the filters accept meanwhile.
//
// Rows added or removed in the model show in their place or go at once. A
// live change of a job's values that bears on the sort order or the
// filters takes effect with the next pass over the changed rows, a quarter
// second after the first such change: one pass for a whole burst of
// updates, which moves or hides only the rows that changed.
class jobsProxyModel : public HeaderColumnsProxyModel
{
    Q_OBJECT

public:
    // Status filter bits beyond the job status values.
    static constexpr int LockedBit = 0x100000;
    static constexpr int ArchivedBit = 0x200000;
    static constexpr int PausedBit = 0x400000;

    // `columns` and `hiddenIds` belong to the caller and are read live.
    jobsProxyModel(QObject *parent, const HeaderColumnList *columns, bool foldersOnly,
                   const QSet<int> *hiddenIds);

    void setSourceModel(QAbstractItemModel *model) override;

    void setStatusFilter(int mask);
    int statusFilter() const { return m_statusMask; }
    void setEngineFilter(const QString &filter, bool refilter = true);
    QString engineFilter() const { return m_engineFilter; }
    void setFolderFilter(bool on, bool refilter = true);
    bool folderFilter() const { return m_folderFilter; }
    void setUserFilter(const QString &filter, bool refilter = true);
    QString userFilter() const { return m_userFilter; }
    void setDepartmentFilter(const QString &filter, bool refilter = true);
    QString departmentFilter() const { return m_departmentFilter; }
    void setGroupFilter(const QString &filter, bool refilter = true);
    QString groupFilter() const { return m_groupFilter; }
    void setTextFilter(const QString &filter, bool refilter = true);
    QString textFilter() const { return m_textFilter; }
    void setPoolFilter(const QStringList &pools, bool refilter = true);
    QStringList poolFilter() const { return m_poolFilter; }
    void setExcludedPoolFilter(const QStringList &pools, bool refilter = true);
    QStringList excludedPoolFilter() const { return m_excludedPoolFilter; }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    // A folder's shown rows are not gathered (nor sorted) just to tell
    // whether it has any: the first child the filters accept answers.
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // How long live changes wait before the rows they touch are sorted and
    // filtered again (250 ms unless set otherwise).
    void setResortDelay(int ms) { setChangeDelay(ms); }
    int resortDelay() const { return changeDelay(); }
    // Sorts and filters again now whatever live changes are waiting for.
    void applyPendingResort() { applyPendingChanges(); }

    // The job behind a proxy index.
    job *jobAt(const QModelIndex &proxyIndex) const;
    // The indexes views keep (open rows, selection, current row).
    QModelIndexList persistentIndexes() const { return persistentIndexList(); }

    // Visible rows of the whole queue: folders (descended into) and jobs.
    // The folders no view opened yet are counted through the filters,
    // without gathering their rows.
    void countItems(int &jobs, int &folders) const;

    // The same count of the whole queue taken in steps, so that a queue of
    // a hundred thousand jobs is counted over several turns of the event
    // loop. Folders still to visit are held by id: a folder that goes
    // between steps is skipped, and the count is as exact as the rows were
    // when each was visited.
    struct RowCount
    {
        int jobs = 0;
        int folders = 0;
        bool done = false;
        // The folder being visited (-1: the root), its next row, whether its
        // rows were the view's shown rows, and the figures before it.
        int parentId = -1;
        int row = 0;
        bool mapped = false;
        int jobsBefore = 0;
        int foldersBefore = 0;
        int pendingBefore = 0;
        QVector<int> pending;
    };
    // Counts on until the count is done (true) or the slice expired.
    bool countSome(RowCount &count, const RFramework::PaceSlice &slice) const;

    // The shown columns keep answering from the snapshot of the last reset
    // until the end of the bracket.
    void beginColumnsReset() override;
    void endColumnsReset() override;

    bool matchesText(const QString &text, const QModelIndex &sourceIndex, bool descend) const;

    // Matches the text against every job ahead of filtering by it, a slice
    // per turn of the event loop; textFilterPrepared() tells when filtering
    // by it (setTextFilter) no longer matches job by job. A new text or
    // cancelTextFilter() ends the one under way.
    void prepareTextFilter(const QString &text);
    void cancelTextFilter();
    bool isPreparingTextFilter() const { return m_textSearch.isRunning(); }

signals:
    void textFilterPrepared(const QString &text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
    bool hasSortKeys() const override { return true; }
    QVariant sortKey(const QModelIndex &sourceIndex) const override;
    bool sortedSourceRows(const QModelIndex &sourceParent, QVector<int> &rows) const override;
    int changeEffects(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                      const QVector<int> &roles) const override;
    void forwardDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                            const QVector<int> &roles) override;
    void takeHeldBackChanges() override;

private:
    void forwardChanges();
    QVariant sortValue(const job *item) const;
    QVariant attributeValue(const job *item, const QString &name) const;

    bool matchesText(const JobTextMatch &match, const QModelIndex &sourceIndex, bool descend) const;

    int m_statusMask = -1;
    QString m_engineFilter;
    QSet<int> m_engineIds;
    QString m_textFilter;
    JobTextMatch m_textMatch;
    JobTextSearch m_textSearch;
    QString m_userFilter;
    QString m_groupFilter;
    QString m_departmentFilter;
    QStringList m_poolFilter;
    QStringList m_excludedPoolFilter;
    bool m_foldersOnly;
    bool m_folderFilter = false;
    const QSet<int> *m_hiddenIds;

    // Timers of this proxy may fire after the model is gone.
    QPointer<jobsBaseModel> m_jobs;
    int m_sortColumn = -1;
    // The sort column's key and its model column (-1: an attribute), kept
    // from the last sort or column reset so comparisons do no look-ups.
    QString m_sortKey;
    int m_sortBuiltin = -1;
    void refreshSortKey();
    // Columns the proxy currently shows: the view's list as of the last
    // column reset.
    int m_shownColumns = 0;

    // Whether a folder no view opened yet shows any child, as found since
    // the last change of the jobs or the filters: views ask again on every
    // layout of their rows, several times while a new view settles.
    mutable QHash<const job *, bool> m_showsChildren;
    QVector<QMetaObject::Connection> m_sourceConnections;
    void forgetShownChildren() { m_showsChildren.clear(); }

    // Changed rows the proxy announces itself, by job id, at the end of
    // the event-loop turn that brought them; past a few dozen, one layout
    // change stands for them all.
    QTimer m_forward;
    QSet<int> m_changedIds;
    bool m_announceLayout = false;
};
