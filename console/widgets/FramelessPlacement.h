#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;
class QWindow;

// A window manager that puts a window without decorations (our skinned
// frames) into a frame of its own may leave Qt believing the window is at
// the frame's corner or the screen's, while it stays where it opened: Qt
// reads the place back while the frame is still being set up, and is told
// nothing more while the window stays put. Boxes would then open over, and
// the window be resized from, the wrong place. Once the window shown is on
// the screen, this places it again where it opened, which leaves it there
// and has the window manager tell its true place.
class FramelessPlacement : public QObject
{
public:
    // For `window` (a top level, or a dock that can float); its child.
    explicit FramelessPlacement(QWidget *window);

    // Called right after the window was shown and placed.
    void placed();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QPointer<QWindow> m_handle;
    QPoint m_placed;
    bool m_pending = false;
};
