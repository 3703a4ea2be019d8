#pragma once

#include <QLabel>

// The header strip of a skinned dialog; dragging it moves the dialog.
class QSkinnedDialogHeader : public QLabel
{
    Q_OBJECT
public:
    explicit QSkinnedDialogHeader(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool m_dragging = false;
    QPoint m_grip; // the pointer's place on the dialog at the press
};
