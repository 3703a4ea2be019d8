#pragma once

#include <QWidget>

class QSkinnedDialog;

// One of the eight thin pieces around a skinned dialog; dragging it resizes
// the dialog when the dialog is resizable.
class QSkinnedDialogBorder : public QWidget
{
    Q_OBJECT
public:
    QSkinnedDialogBorder(QSkinnedDialog *dialog, int position, bool resizable,
                         QWidget *parent = nullptr);

    int position() const { return m_position; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int m_position;
    bool m_dragging = false;
    QPoint m_lastPos;
    QSkinnedDialog *m_dialog;
};
