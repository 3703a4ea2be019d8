#pragma once

#include <QLabel>

class QSkinnedDockWidget;

// The header of a skinned dock: drags a floating dock, toggles floating on a
// double click and opens the views menu on a right click while floating.
class QSkinnedDockWidgetHeader : public QLabel
{
    Q_OBJECT
public:
    explicit QSkinnedDockWidgetHeader(QSkinnedDockWidget *dock, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QSkinnedDockWidget *m_dock;
    bool m_dragging = false;
    QPoint m_lastPos;
};
