#pragma once

#include "HostView.h"

#include <rclientlib/RFarmConstants.h>

#include <QMap>
#include <QWidget>

class DenyViewWidget;
class HostViewBar;

// A nodes dock: the filter bar above the view, or the lock picture for a
// user who may not receive nodes. The bar's choices become the filters of
// the view's two proxies here, and the view's state goes to and comes from
// the status map of the dock's workspace item.
class HostViewHolder : public QWidget
{
    Q_OBJECT

public:
    // Without stored state every status passes, "no rights" included.
    static constexpr int DefaultStatusMask = RClientLib::NodeStatus::AnyStatus;
    static constexpr int AllPlatforms = 7;

    HostViewHolder(instancesBaseModel *model, NodesSession *session, QWidget *parent = nullptr);

    HostView *view() const { return m_view; }
    HostViewBar *getViewBar() const { return m_bar; }
    DenyViewWidget *denyWidget() const { return m_deny; }
    instancesBaseModel *model() const { return m_model; }
    void saveState(QMap<QString, QString> *state) const;
    void restoreState(const QMap<QString, QString> *state);
    void clearSelection() { m_view->clearSelection(); }
    void selectInstance(int nodeId) { m_view->selectInstance(nodeId); }
    void selectJobInstances(const QByteArray &jobName) { m_view->selectJobInstances(jobName); }
    QString countersText() const;

public slots:
    void statusFilterChanged(int mask);
    void platformFilterChanged(int mask);
    void viewModeChanged(int mode);
    void setUserRights(unsigned long long rights);
    // A pool ticked (or unticked); an empty name is "Reset filter".
    void excludedPoolFilterChanged(const QString &pool, bool ticked);
    void poolFilterChanged(const QString &pool, bool ticked);

private:
    void markStatusFilter(int mask);
    void markPlatformFilter(int mask);
    void markPoolFilter(const QStringList &pools);
    void markExcludedPoolFilter(const QStringList &pools);

    instancesBaseModel *m_model;
    HostView *m_view = nullptr;
    HostViewBar *m_bar = nullptr;
    DenyViewWidget *m_deny = nullptr;
};
