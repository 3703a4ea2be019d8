// Shows the console's main window with the views of the default workspace
// (as after a connection) and saves a picture of it.
// Usage: main_window_screenshot output.png
#include "Console.h"
#include "ConsoleStartup.h"
#include "QRovaneStyle.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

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

    int result = 1;
    QTimer::singleShot(1500, &console, [&]() {
        const QPixmap picture = console.screen()->grabWindow(0, 0, 0, 1280, 800);
        result = picture.save(output) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return result;
}
