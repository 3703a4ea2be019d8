#pragma once

#include <QStringList>

#include <functional>

class QApplication;
class Console;
class SingleInstance;

// The console's start-up after the application object exists: single
// instance, fonts, palette, splash, settings identity, style, the set-up of
// the Console and the local files, then the event loop.
namespace ConsoleStartup {

// The settings identity: the file is
// ~/.config/Halvard Forge/Rovane/8/Console.conf.
void applySettingsIdentity();

// Registers the ten embedded Lato fonts; returns the files that failed.
QStringList loadFonts(bool showWarnings);

// Window state, title, the console set-up, skins and style sheet.
void prepareMainWindow(Console &console);

// Everything between the main window's making and its showing: the window
// and its skins, the templates, workspaces, presets and scripts, the views
// and the queue cache. `progress` gets a line for each step.
void loadConsole(Console &console, const std::function<void(const QString &)> &progress);

// Command lines handed over by later starts reach the console's command
// line handling.
void forwardCommandLines(SingleInstance &single, Console &console);

// The whole start-up; returns the process exit code.
int run(QApplication &app);

} // namespace ConsoleStartup
