#pragma once

#include "QSkinnedBorderPiece.h"

class QDockWidget;

// A thin piece around a floating skinned dock through which the user resizes
// it. Docked, the pieces are hidden.
class QSkinnedDockWidgetBorder : public QSkinnedBorderPiece
{
    Q_OBJECT
public:
    QSkinnedDockWidgetBorder(QDockWidget *dock, int position, bool resizable,
                             QWidget *parent = nullptr);

    bool isResizable() const { return m_resizable; }
    // Resize cursor while the dock floats and the piece may resize, else arrow.
    void refreshCursor(bool floating);

protected:
    bool canResize() const override;

private:
    bool m_resizable;
    QDockWidget *m_dock;
};
