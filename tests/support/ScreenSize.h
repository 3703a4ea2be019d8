#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// The screen a test runs on as a user's monitor: its size changes as a new
// resolution's does (a test run by with-window-manager.sh with ROVANE_SCREEN),
// and a window is where the window system shows it, frame included.
namespace ScreenSize {

// Whether this run's screen can change its size.
bool canChange();
// Gives the screen the size and waits until Qt and the window manager work
// with it; false with the reason.
bool change(const QSize &size, QString *error);
// The screen's size as the X server has it.
QSize current();
// The window's frame (title bar and borders included) on the screen, as the
// X server and the window manager have it; null when it cannot be read.
QRect frameOnScreen(const QWidget *window);
// The window's client area on the screen as the X server has it.
QRect clientOnScreen(const QWidget *window);
// Waits until the X server has the window where Qt has it and it has stood
// still there for a few looks: the window manager has done with a move or
// resize asked for, or one of its own, and Qt has heard of it. False when
// that does not come within the time.
bool settled(const QWidget *window, int timeoutMs);

} // namespace ScreenSize
