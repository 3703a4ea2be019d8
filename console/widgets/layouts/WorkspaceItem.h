#pragma once

#include <QMap>
#include <QRect>
#include <QString>

class QSkinnedDockWidget;

// One view of a workspace: a queue view, instances view, logs view or
// submission panel, where its dock sits and what the view saved about itself.
// The dock, when there is one, belongs to the main window; the item never
// deletes it.
class WorkspaceItem
{
public:
    enum ViewType { QueueView = 0, InstancesView = 1, LogsView = 2, SubmissionPanel = 3 };

    WorkspaceItem(int type, int id, const QString &name, const QRect &geometry, bool floating,
                  bool visible, bool pinned, QSkinnedDockWidget *dock);

    static bool isValidType(int type) { return type >= QueueView && type <= SubmissionPanel; }

    int id;
    int type;
    bool pinned;
    // Left, top, right, bottom with right and bottom inclusive; the null
    // rectangle while the view has never been placed.
    QRect geometry;
    QString name;
    bool floating;
    bool visible;
    // Written and read by the view itself; keys are XML element names.
    QMap<QString, QString> statusMap;
    QSkinnedDockWidget *dock;
};
