#include "instanceItem.h"

instanceItem::instanceItem(QTreeWidget *tree, int type) : QTreeWidgetItem(tree, type)
{
    setText(0, QStringLiteral("%1").arg(m_id));
    setText(1, statusText(m_status));
    setText(2, priorityText(m_priority));
}

void instanceItem::setId(int id)
{
    m_id = id;
    setText(0, QStringLiteral("%1").arg(id));
}

void instanceItem::setStatus(int status)
{
    m_status = status;
    setText(1, statusText(status));
}

void instanceItem::setPriority(int priority)
{
    m_priority = priority;
    setText(2, priorityText(priority));
}

// By the whole value: a combination of these bits is not one of them.
QString instanceItem::statusText(int status)
{
    switch (status) {
    case 1:
        return tr("Idle");
    case 2:
        return tr("Paused");
    case 4:
        return tr("Job completed");
    case 8:
        return tr("Job in progress");
    case 16:
        return tr("Starting job");
    case 32:
        return tr("Pre-chunk action");
    case 4096:
        return tr("Post-chunk action");
    case 8192:
        return tr("Willing to connect");
    case 16384:
        return tr("Job killed");
    default:
        return tr("Undefined");
    }
}

QString instanceItem::priorityText(int priority)
{
    switch (priority) {
    case 1:
        return tr("Idle");
    case 2:
        return tr("Normal");
    case 3:
        return tr("High");
    case 4:
        return tr("Realtime");
    default:
        return tr("Undefined");
    }
}
