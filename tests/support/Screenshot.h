#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QApplication;

// What the programs that take pictures for the documentation share: a
// stand-in desktop and "wait, grab the screen, save, quit".
namespace Screenshot {

// A plain grey frameless window over the whole screen that plays the
// desktop behind a dialog; shown once made.
class Backdrop : public QWidget
{
public:
    Backdrop();
};

// Runs the event loop; after `delayMs` grabs `area()` of the screen, saves
// it to `output` and quits. 0 when the picture was saved, else 1.
int grabAfter(QApplication &app, int delayMs, const std::function<QRect()> &area,
              const QString &output);

// The same for a fixed area of the screen.
int grabAfter(QApplication &app, int delayMs, const QRect &area, const QString &output);

// The same for a window's frame with `margin` pixels of its surroundings.
int grabWindowAfter(QApplication &app, const QWidget &window, int delayMs, int margin,
                    const QString &output);

// Moves the window to (30, 30), shows it and grabs it with a margin of 20
// after 900 ms.
int showAndGrab(QApplication &app, QWidget &window, const QString &output);

} // namespace Screenshot
