#pragma once

#include <QTreeView>

// A tree view over many rows that lays them out first when it first paints
// (or at the end of the turn), past the turn that opens it: a new dock is
// restyled with each reparenting and polished, resized and shown before it
// paints, and each of those would lay out every row again.
// It adds no signals, slots or properties, so it carries no meta-object of
// its own; the views built on it declare theirs.
class DeferredLayoutTreeView : public QTreeView
{
public:
    using QTreeView::QTreeView;

    void doItemsLayout() override;
    // Whether the rows were laid out once; the layouts around the view
    // are asked again after the first time.
    bool rowsLaidOut() const { return m_rowsLaidOut; }

protected:
    bool event(QEvent *event) override;
    void updateGeometries() override;

private:
    // Set while a hidden view's style or geometry changes: its rows are
    // laid out when next needed instead.
    bool m_deferLayout = false;
    bool m_rowsLaidOut = false;
};
