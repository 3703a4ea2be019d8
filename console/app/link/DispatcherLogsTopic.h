#pragma once

#include "LinkTopic.h"

#include <QCoreApplication>

#include <QString>
#include <QStringList>

struct DispatcherMessage;

// The dispatcher's own log files (service and activity logs): listed, read
// page by page and removed for the logs inspector, which hears the results
// through the link's signals.
class DispatcherLogsTopic : public LinkTopic
{
    Q_DECLARE_TR_FUNCTIONS(DispatcherLogsTopic)

public:
    // Longest log list taken, over all its pages, as from a node.
    static constexpr int MaxLogNames = 100000;

    DispatcherLogsTopic(DispatcherLink &link, Console &console);

    void requestDispatcherLogs();
    void requestDispatcherActivityLogs();
    void requestDispatcherLog(const QString &name);
    void requestDispatcherActivityLog(const QString &name);
    void removeDispatcherLog(const QString &name);
    void removeDispatcherActivityLog(const QString &name);

    // Where the next page of the file being read starts (0: none pending).
    long offset() const { return m_offset; }
    void linkEnded();

private:
    void requestList(int code);
    void requestLog(int code, const QString &name);
    void removeLog(int code, const QString &name);
    void handle(const DispatcherMessage &message);
    void takeListPage(const DispatcherMessage &message);
    void setWaitCursor();
    void clearWaitCursor();

    QStringList m_names;
    // The list asked for and not yet complete; 0: none.
    int m_listCode = 0;
    long m_offset = 0;
    QString m_name;
    bool m_waitCursor = false;
};
