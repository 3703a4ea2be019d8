// Shows the console's main window with the views of the default workspace
// (as after a connection) and saves a picture of it.
// Usage: main_window_screenshot output.png [skin name]
#include "Console.h"

#include "Screenshot.h"
#include "ScreenshotConsole.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString output = app.arguments().value(1, QStringLiteral("main_window.png"));

    Screenshot::startConsoleProgram();
    // The skin the user chose last, as the preferences store it.
    if (app.arguments().size() > 2)
        QSettings().setValue(QStringLiteral("Skins/defaultskin"), app.arguments().at(2));

    Console console;
    Screenshot::prepareMainWindow(console);
    Screenshot::buildMainWindow(console);
    console.show();

    return Screenshot::grabMainWindowAfter(app, 1500, output);
}
