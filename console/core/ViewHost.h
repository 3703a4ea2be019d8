#pragma once

#include <QList>
#include <QString>

class WorkspaceItem;

// What a dock view asks of the window that hosts it: the other views of the
// current workspace, to hand a selection over. The console implements it.
class ViewHost
{
public:
    virtual ~ViewHost() = default;

    // The submission panels and the nodes views of the current workspace.
    virtual QList<WorkspaceItem *> submissionPanels() const = 0;
    virtual QList<WorkspaceItem *> instancesViews() const = 0;
    // The item of the current workspace with that view id, or null.
    virtual WorkspaceItem *findWorkspaceItem(int viewId) const = 0;
};
