// Shows the node settings dialog over a scripted node's record on a chosen
// page and saves a picture of the screen around it.
// Usage: node_settings_screenshot <output.png> [page] [skin name]

#include <SimFarmhandOptions.h>
#include <SimNode.h>
#include <dialogs/clientPreferencesDialog.h>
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
        qWarning("usage: node_settings_screenshot <output.png> [page] [skin name]");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const int page = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 0;
    const QString skinName = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("Flat dark");

    Screenshot::applySkin(app, skinName);

    Screenshot::Backdrop backdrop;

    SimFarmhandOptions options;
    options.hostName = QStringLiteral("render3");
    options.seed = 3;
    SimNode node;
    node.generate(options);
    clientPreferencesDialog dialog(1, {{1, QStringLiteral("Projects")}, {2, QStringLiteral("Textures")}},
                                   {{1, QStringLiteral("Bristle"), {QStringLiteral("executable"),
                                                                    QStringLiteral("threads")}}},
                                   pageIconsOf(true, QStringLiteral("ClientPrefs/")));
    dialog.setWindowTitle(QStringLiteral("Settings for host render3(127.0.0.3)"));
    dialog.setPreferences(node.settingsForConsole());
    dialog.pageList()->setCurrentRow(page);
    dialog.move(24, 24);
    dialog.show();

    return Screenshot::grabWindowAfter(app, dialog, 800, 24, output);
}
