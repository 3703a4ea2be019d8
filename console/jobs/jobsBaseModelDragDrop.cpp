// Dragging jobs into folders: the drag carries job ids, the drop asks the
// dispatcher to move them; the rows move when the dispatcher's
// job-moved messages arrive.
#include "jobsBaseModel.h"

#include "job.h"

#include <rnet/DispatcherMessageCodes.h>

#include <QMimeData>

namespace {

const QString kJobMimeType = QStringLiteral("application/rovane.job.internal");

} // namespace

QStringList jobsBaseModel::mimeTypes() const
{
    return {kJobMimeType};
}

// Each job under the given indexes adds its id and a newline; indexes without a job add nothing,
// so the data may be empty.
QMimeData *jobsBaseModel::mimeData(const QModelIndexList &indexes) const
{
    QByteArray ids;
    for (const QModelIndex &index : indexes) {
        if (const job *item = jobAt(index))
            ids += QByteArray::number(item->getJobId()) + '\n';
    }
    auto *data = new QMimeData;
    data->setData(kJobMimeType, ids);
    return data;
}

bool jobsBaseModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int, int,
                                 const QModelIndex &parent)
{
    if (action == Qt::IgnoreAction)
        return true;
    if (action != Qt::MoveAction || !data || !data->hasFormat(kJobMimeType))
        return false;

    const QList<QByteArray> ids = data->data(kJobMimeType).split('\n');
    // -1 stands for a drop onto the root, outside any folder.
    int targetId = -1;
    if (parent.isValid()) {
        const job *target = jobAt(parent);
        // A target whose job type is not 1 takes no drop: true is returned and nothing is sent.
        if (!target || target->getJobType() != 1)
            return true;
        targetId = target->getJobId();
    }

    // Payload is the target id line, then the moved ids each followed by a comma, then a newline:
    // ids 5 and 7 into folder 3 give "3\n5,7,\n".
    QByteArray payload = QByteArray::number(targetId) + '\n';
    bool anyId = false;
    for (const QByteArray &text : ids) {
        // The newline closing the last id leaves an empty piece after the split.
        if (text.isEmpty())
            continue;
        anyId = true;
        bool ok = false;
        const int id = text.toInt(&ok);
        if (!ok)
            continue;
        const job *item = findJob(id);
        // Ids not held, or whose job already has the target as parent, are left out.
        if (item && item->getParentId() != targetId)
            payload += QByteArray::number(id) + ',';
    }
    payload += '\n';
    if (anyId)
        emit requestToDispatcher(MessageCode::MoveJobsToFolder, 0, payload);
    return true;
}
