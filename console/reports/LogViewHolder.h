#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class LogView;
class LogViewBar;
class LogViewLinks;
class QAction;
class QLineEdit;
class ReportRequests;
class logsBaseModel;

// What every logs dock hosts: the filter bar above the event log list, or
// the lock picture when the user may not receive the log. The bar's choices
// become the filters of the view's proxy here, and the view's state goes to
// and comes from the status map of the dock's workspace item.
class LogViewHolder : public QWidget
{
    Q_OBJECT

public:
    LogViewHolder(logsBaseModel *model, ReportRequests *requests, LogViewLinks *links,
                  QWidget *parent = nullptr);

    LogViewBar *bar() const { return m_bar; }
    LogView *view() const { return m_view; }
    QWidget *denyWidget() const { return m_deny; }

    // Both do nothing without a map.
    void saveState(QMap<QString, QString> *status) const;
    void restoreState(QMap<QString, QString> *status);

public slots:
    void statusFilterChanged(QAction *action);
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
    int statusMaskFromMenu() const;
    void updateSourceButton(int mask);
    static void markEdit(QLineEdit *edit, const QString &text);
    // The export's file, or empty when the user cancelled.
    QString exportFileName(const QString &filter);
    void reportExportFailure(int result, const QString &name, const QString &error);

    ReportRequests *m_requests;
    LogViewBar *m_bar = nullptr;
    LogView *m_view = nullptr;
    QWidget *m_deny = nullptr;
};
