/*
 * Stores each argument in its field as given; the dock pointer is kept but never deleted here.
 */
#include "WorkspaceItem.h"

WorkspaceItem::WorkspaceItem(int type, int id, const QString &name, const QRect &geometry,
                             bool floating, bool visible, bool pinned, QSkinnedDockWidget *dock)
    : id(id), type(type), pinned(pinned), geometry(geometry), name(name), floating(floating),
      visible(visible), dock(dock)
{
}
