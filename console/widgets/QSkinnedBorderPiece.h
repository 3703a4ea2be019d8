#pragma once

#include <QPoint>
#include <QWidget>

// One of the thin pieces around a skinned window (dialog or floating dock).
// Dragging it with the left button resizes the window from the piece's
// position, while the subclass says resizing is allowed.
class QSkinnedBorderPiece : public QWidget
{
    Q_OBJECT
public:
    int position() const { return m_position; }

protected:
    QSkinnedBorderPiece(QWidget *window, int position, QWidget *parent);

    // Whether a press on the piece may start a resize now.
    virtual bool canResize() const = 0;

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_window;
    int m_position;
    bool m_dragging = false;
    QPoint m_lastPos;
};
