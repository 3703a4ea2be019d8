// Shows the console's main window with the views of the default workspace
// (as after a connection) and saves a picture of it.
// Usage: main_window_screenshot output.png
#include "Console.h"
#include "ConsoleStartup.h"
#include "QRovaneStyle.h"

#include "Screenshot.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString output = app.arguments().value(1, QStringLiteral("main_window.png"));

    ConsoleStartup::applySettingsIdentity();
    ConsoleStartup::loadFonts(false);
    QApplication::setStyle(new QRovaneStyle);

    Console console;
    console.setProcessEnder([](int code) { QCoreApplication::exit(code); });
    ConsoleStartup::prepareMainWindow(console);
    console.resize(1280, 800);
    console.move(0, 0);
    console.viewsBuilt = true;
    console.buildWorkspace();
    console.show();

    return Screenshot::grabAfter(app, 1500, QRect(0, 0, 1280, 800), output);
}
