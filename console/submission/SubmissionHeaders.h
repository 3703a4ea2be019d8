#pragma once

#include <QWidget>

class QHeaderView;

// The "Property" and "Value" header over the panel; dragging the border
// between them sets the width of the sheet's label column.
class SubmissionHeaders : public QWidget
{
    Q_OBJECT

public:
    explicit SubmissionHeaders(QWidget *parent = nullptr);
    ~SubmissionHeaders() override;

    int leftWidth() const { return m_leftWidth; }
    // Where the border between the sections shows, in the header's own
    // coordinates.
    int dividerX() const { return m_leftWidth - m_offset; }

public Q_SLOTS:
    // Follows the sheet when it scrolls sideways by this many pixels.
    void setOffset(int offset);

Q_SIGNALS:
    void leftResized(int width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void restoreCursor();

    QHeaderView *m_sectionLook;
    int m_leftWidth = 100;
    int m_offset = 0;
    bool m_dragging = false;
    QPoint m_pressPosition;
    bool m_hovering = false;
    bool m_cursorOverridden = false;
};
