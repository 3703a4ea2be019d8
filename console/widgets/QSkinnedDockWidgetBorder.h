#pragma once

#include <QWidget>

class QDockWidget;

// A thin piece around a floating skinned dock through which the user resizes
// it. Docked, the pieces are hidden.
class QSkinnedDockWidgetBorder : public QWidget
{
    Q_OBJECT
public:
    QSkinnedDockWidgetBorder(QDockWidget *dock, int position, bool resizable,
                             QWidget *parent = nullptr);

    int position() const { return m_position; }
    bool isResizable() const { return m_resizable; }
    // Resize cursor while the dock floats and the piece may resize, else arrow.
    void refreshCursor(bool floating);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_position;
    bool m_resizable;
    bool m_dragging = false;
    QPoint m_lastPos;
    QDockWidget *m_dock;
};
