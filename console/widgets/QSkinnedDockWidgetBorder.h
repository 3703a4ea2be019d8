#pragma once

#include "QSkinnedResizeEdge.h"

class QDockWidget;

// A thin edge around a floating skinned dock through which the user resizes
// it. Docked, the edges are hidden.
class QSkinnedDockWidgetBorder : public QSkinnedResizeEdge
{
    Q_OBJECT
public:
    QSkinnedDockWidgetBorder(QDockWidget *dock, int position, bool resizable,
                             QWidget *parent = nullptr);

    bool isResizable() const { return m_resizable; }
    // Resize cursor while the dock floats and the edge may resize, else arrow.
    void refreshCursor(bool floating);

protected:
    bool canResize() const override;

private:
    bool m_resizable;
    QDockWidget *m_dock;
};
