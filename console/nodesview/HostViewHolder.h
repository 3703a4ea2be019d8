#pragma once

#include "HostView.h"

#include <rclientlib/RFarmConstants.h>

#include <QMap>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QMenu;
class QAction;

// A nodes dock: the filter bar above the view, or a lock notice for a user
// who may not receive nodes.
class HostViewHolder : public QWidget
{
    Q_OBJECT

public:
    static constexpr int DefaultStatusMask = RClientLib::NodeStatus::AnyStatus;

    HostViewHolder(instancesBaseModel *model, NodesSession *session, QWidget *parent = nullptr);

    HostView *view() const { return m_view; }
    void saveState(QMap<QString, QString> *state) const;
    void restoreState(const QMap<QString, QString> *state);
    void clearSelection() { m_view->clearSelection(); }
    void selectInstance(int nodeId) { m_view->selectInstance(nodeId); }
    void selectJobInstances(const QByteArray &jobName) { m_view->selectJobInstances(jobName); }
    QString countersText() const;

public slots:
    void statusFilterChanged(QAction *action);
    void platformFilterChanged(QAction *action);
    void viewModeChanged(int mode);
    void setUserRights(unsigned long long rights);
    void updateCounters();
    // The flow as the console has it now; filters are disabled while off.
    void changeNetFilter(bool on);
    void netFilterChanged(QAction *action);

signals:
    // The user switched the nodes network flow: the console changes its
    // data-flow mask, tells the dispatcher and, when enabling, resyncs.
    void hostsNetFilterRequested(bool enable);

private:
    void markStatusFilter(int mask);
    void markPlatformFilter(int mask);

    instancesBaseModel *m_model;
    QWidget *m_bar;
    HostView *m_view;
    QLabel *m_deny;
    QPushButton *m_statusButton, *m_platformButton;
    QMenu *m_statusMenu, *m_platformMenu, *m_flowMenu;
    QPushButton *m_flowButton;
    QList<QWidget *> m_filterWidgets;
    QComboBox *m_mode;
    QLabel *m_counters;
};
