#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include "ReportsContext.h"

class DenyViewWidget;
class LogView;
class LogViewBar;
enum class LogBarItem;
class logsProxyModel;

// What every logs dock hosts: the filter bar above the event log list, or
// the lock picture when the user may not receive the log. The bar's choices
// become the filters of the view's proxy here, and the view's state goes to
// and comes from the status map of the dock's workspace item. It follows
// the session's rights by itself.
class LogViewHolder : public QWidget
{
    Q_OBJECT

public:
    // Uses the context's session, event log model and links; viewId is the
    // id of the dock's workspace item.
    LogViewHolder(const ReportsContext &context, int viewId, QWidget *parent = nullptr);

    LogViewBar *bar() const { return m_bar; }
    LogView *view() const { return m_view; }
    DenyViewWidget *denyWidget() const { return m_deny; }

    // Both do nothing without a map.
    void saveState(QMap<QString, QString> *status) const;
    void restoreState(QMap<QString, QString> *status);

public slots:
    void statusFilterChanged(int mask);
    void clearLog();
    void actionExportTxt();
    void actionExportXml();
    void setUserRights(unsigned long long rights);
    void jobFilterChanged(const QString &text);
    void chunkFilterChanged(const QString &text);
    void userFilterChanged(const QString &text);
    void ipFilterChanged(const QString &text);
    void hostFilterChanged(const QString &text);

private:
    void updateSourceButton(int mask);
    void applyTextFilter(LogBarItem filter, void (logsProxyModel::*setFilter)(const QString &), const QString &text);
    // The export's file, or empty when the user cancelled.
    void reportExportFailure(int result, const QString &name, const QString &error);

    DispatcherSession *m_session;
    LogViewBar *m_bar = nullptr;
    LogView *m_view = nullptr;
    DenyViewWidget *m_deny = nullptr;
};
