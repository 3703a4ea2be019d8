#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>

// One of the thin edges around a skinned window (dialog or floating dock).
// Dragging it with the left button resizes the window from that edge or
// corner, while the subclass says resizing is allowed.
class QSkinnedResizeEdge : public QWidget
{
    Q_OBJECT
public:
    int position() const { return m_position; }

protected:
    QSkinnedResizeEdge(QWidget *window, int position, QWidget *parent);

    // Whether a press on the edge may start a resize now.
    virtual bool canResize() const = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_window;
    int m_position;
    bool m_dragging = false;
    QPoint m_pressPos;
    QRect m_startGeometry;
};
