#pragma once

// For the picture programs that link the console itself: its start-up steps
// and its main window at the size the pictures are taken at.

#include <Console.h>
#include <ConsoleStartup.h>
#include <QRovaneStyle.h>

#include "Screenshot.h"

#include <QApplication>
#include <QRect>

namespace Screenshot {

// Where the main window stands on the screen when its picture is taken.
inline QRect mainWindowArea()
{
    return QRect(0, 0, 1280, 800);
}

// The main window at that place and size.
inline void placeMainWindow(Console &console)
{
    console.resize(mainWindowArea().size());
    console.move(mainWindowArea().topLeft());
}

// Saves a picture of the main window's area once the event loop has run
// for `delayMs`; the program's exit code.
inline int grabMainWindowAfter(QApplication &app, int delayMs, const QString &output)
{
    return grabAfter(app, delayMs, mainWindowArea(), output);
}

// The settings identity, fonts and style the console program starts with.
inline void startConsoleProgram()
{
    ConsoleStartup::applySettingsIdentity();
    ConsoleStartup::loadFonts(false);
    QApplication::setStyle(new QRovaneStyle);
}

// The main window as the program prepares it; quitting ends the event loop
// rather than the process, so the picture is still saved.
inline void prepareMainWindow(Console &console)
{
    console.setProcessEnder([](int code) { QCoreApplication::exit(code); });
    ConsoleStartup::prepareMainWindow(console);
}

// Placed for its picture, with the views of its workspace built as after
// a connection.
inline void buildMainWindow(Console &console)
{
    placeMainWindow(console);
    console.setViewsBuilt(true);
    console.buildWorkspace();
}

} // namespace Screenshot
