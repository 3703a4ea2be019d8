/*
 * A tree row for one instance: each setter stores its value and rewrites its column at once (id in
 * column 0, status text in 1, priority text in 2), so the texts always match the fields.
 */
#include "instanceItem.h"
#include <rclientlib/RFarmConstants.h>

instanceItem::instanceItem(QTreeWidget *tree, int type) : QTreeWidgetItem(tree, type)
{
    // Fills the columns from the defaults, so a new row shows id -1 and priority "Undefined".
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
    using namespace RClientLib::NodeStatus;
    switch (status) {
    case Idle:
        return tr("Idle");
    case Paused:
        return tr("Paused");
    case Working:
        return tr("Job completed");
    case JobInProgress:
        return tr("Job in progress");
    case StartingJob:
        return tr("Starting job");
    case PreChunkAction:
        return tr("Pre-chunk action");
    case PostChunkAction:
        return tr("Post-chunk action");
    case WillingToConnect:
        return tr("Willing to connect");
    case JobKilled:
        return tr("Job killed");
    default:
        return tr("Undefined");
    }
}

QString instanceItem::priorityText(int priority)
{
    // Only 1 to 4 have names; the default 0 and any other value read "Undefined".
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
