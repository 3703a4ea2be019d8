#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "QueueContext.h"

#include <jobs/job.h>
#include <jobs/jobsProxyModel.h>
#include <rclientlib/RFarmConstants.h>

class DenyViewWidget;
class JobView;
class JobViewBar;
class QTimer;

// What every queue dock hosts: the filter bar above the jobs tree, or the
// deny picture when the user may not receive jobs. The bar's choices become
// the filters of the view's proxy here, and the view's state goes to and
// comes from the status map of the dock's workspace item.
class JobViewHolder : public QWidget
{
    Q_OBJECT
public:
    // A queue of more jobs than this searches as typing pauses, not per key.
    static constexpr int InstantSearchJobs = 2000;
    static constexpr int SearchPauseMs = 300;

    // The status of every filter entry but Archived.
    static constexpr int UnfilteredStatus =
        RClientLib::JobStatus::AnyStatus | jobsProxyModel::LockedBit | jobsProxyModel::PausedBit;
    // A status mask narrows the queue: an entry but Archived unticked, or
    // Archived ticked.
    static constexpr bool statusFiltered(int mask)
    {
        return (mask & UnfilteredStatus) != UnfilteredStatus || (mask & jobsProxyModel::ArchivedBit) != 0;
    }

    JobViewHolder(int viewId, const QueueContext &context, QWidget *parent = nullptr);

    const QueueContext &context() const;
    JobViewBar *bar() const { return m_bar; }
    JobView *view() const { return m_view; }
    DenyViewWidget *denyWidget() const { return m_deny; }

    void saveState(QMap<QString, QString> *status);
    void restoreState(QMap<QString, QString> *status);
    void clearSelection();
    void addJobToSelection(int id);
    void selectJob(int id);

signals:
    void selectionChanged(int viewId, QList<job *> jobs);

public slots:
    void statusFilterChanged(int mask);
    // A template ticked or unticked; id 0 is "Reset filter".
    void engineFilterChanged(int templateId, bool ticked);
    void textFilterChanged();
    // The owner, department or project chosen; empty for "Not filtered".
    void userFilterChanged(const QString &owner);
    void folderFilterChanged(bool folders);
    void departmentsFilterChanged(const QString &department);
    void groupsFilterChanged(const QString &project);
    void clearTextFilter();
    void editingTextFilter(const QString &text);
    // Return in the search field: searches at once.
    void submitTextFilter(const QString &text);
    // A pool ticked or unticked; an empty name is "Reset filter".
    void poolFilterChanged(const QString &pool, bool ticked);
    void excludedPoolFilterChanged(const QString &pool, bool ticked);
    void setUserRights(unsigned long long rights);
    // Asks for a folder's name and priority and has the dispatcher create
    // it, in the folder selected first or at the root.
    void addFolder();

private:
    void markStatusFilter(int mask);
    void markEngineFilter(const QString &filter);
    void markUserFilter(const QString &filter);
    void markDepartmentFilter(const QString &filter);
    void markGroupFilter(const QString &filter);
    void markTextFilter(const QString &filter);
    void markPoolFilter(const QStringList &pools);
    void markExcludedPoolFilter(const QStringList &pools);
    static QStringList toggled(QStringList list, const QString &name, bool ticked);
    void connectBar();
    // Filters the view by the text, saving the open rows before the first
    // search and opening them again after the last.
    void applyTextFilter(const QString &text);

    JobViewBar *m_bar = nullptr;
    JobView *m_view = nullptr;
    DenyViewWidget *m_deny = nullptr;
    // Interactive search over a large queue waits for a pause in typing.
    QTimer *m_searchPause = nullptr;
    // What the search field holds.
    QString m_searchText;
};
