// Shows the dispatcher preferences over the scripted dispatcher's
// configuration on a chosen page and saves a picture of the screen around it.
// Usage: dispatcher_preferences_screenshot <output.png> [page] [skin name]

#include <SimAdministration.h>
#include <dispconfig/DispatcherPreferencesDialog.h>
#include <widgets/PageIconLoader.h>
#include <widgets/skin.h>

#include "Screenshot.h"
#include "ScreenshotSkin.h"

#include <QApplication>
#include <QListWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: dispatcher_preferences_screenshot <output.png> [page] [skin name]");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const int page = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    const QString skinName = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("Flat dark");

    Screenshot::applySkin(app, skinName);

    Screenshot::Backdrop backdrop;

    DispatcherPreferencesDialog dialog(1, {}, pageIconsOf(true, QStringLiteral("DispPrefs/")));
    if (!dialog.loadConfiguration(SimAdministration::seededConfiguration().Marshall()))
        return 1;
    dialog.pageList()->setCurrentRow(page);
    dialog.move(24, 24);
    dialog.show();

    return Screenshot::grabWindowAfter(app, dialog, 800, 24, output);
}
