#pragma once

// For the picture programs that link the console itself: its start-up steps
// and its main window at the size the pictures are taken at.

#include <Console.h>
#include <ConsoleStartup.h>
#include <QRovaneStyle.h>

#include <QApplication>

namespace Screenshot {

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

// 1280x800 at the corner of the screen, with the views of its workspace
// built as after a connection.
inline void buildMainWindow(Console &console)
{
    console.resize(1280, 800);
    console.move(0, 0);
    console.setViewsBuilt(true);
    console.buildWorkspace();
}

} // namespace Screenshot
