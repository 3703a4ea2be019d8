// Shows the start-up splash with a step line under a chosen built-in skin and
// saves a picture of the screen around it.
// Usage: splash_screenshot <output.png> [skin name]

#include <StartupSplash.h>
#include <WidgetsEnvironment.h>
#include <skin.h>

#include "Screenshot.h"
#include "ScreenshotSkin.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: splash_screenshot <output.png> [skin name]");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString skinName = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("Flat dark");
    if (Screenshot::applySkin(app, skinName)->name != skinName) {
        qWarning("no skin named %s", qPrintable(skinName));
        return 2;
    }

    Screenshot::Backdrop backdrop;
    StartupSplash splash(WidgetsEnvironment::loadPixmap(QStringLiteral("Misc/"), QStringLiteral("splash.png")));
    splash.move(40, 40);
    splash.show();
    splash.showProgress(QObject::tr("Restoring states..."));

    return Screenshot::grabWindowAfter(app, splash, 800, 24, output);
}
