#pragma once

#include <QCoreApplication>
#include <QTreeWidgetItem>

// One instance of the local farmhand in the instances tree: its number,
// status and priority.
class instanceItem : public QTreeWidgetItem
{
    Q_DECLARE_TR_FUNCTIONS(instanceItem)
public:
    instanceItem(QTreeWidget *tree, int type = 0);

    int getId() const { return m_id; }
    void setId(int id);
    int getStatus() const { return m_status; }
    void setStatus(int status);
    int getPriority() const { return m_priority; }
    void setPriority(int priority);

    static QString statusText(int status);
    static QString priorityText(int priority);

private:
    int m_id = -1;
    int m_status = 0;
    int m_priority = 0;
};
