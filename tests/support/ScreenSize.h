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

} // namespace ScreenSize
