/*
 * Walks an index down through any stack of proxy models to its source, and reads the job only when
 * that source is the jobs model.
 */
#include "QueueIndex.h"

#include <jobs/jobsBaseModel.h>

#include <QAbstractProxyModel>

job *jobOfIndex(const QModelIndex &index)
{
    QModelIndex current = index;
    while (current.isValid()) {
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(current.model());
        if (!proxy)
            break;
        current = proxy->mapToSource(current);
    }
    if (!current.isValid() || !qobject_cast<const jobsBaseModel *>(current.model()))
        return nullptr;
    return jobsBaseModel::jobAt(current);
}
