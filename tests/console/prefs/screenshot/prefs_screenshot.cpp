// Shows one page of the console preferences dialog and saves a picture of
// the screen. Usage: prefs_screenshot <page row> <output.png>
#include <skin.h>

#include <widgets/PageIconLoader.h>
#include <core/ConsolePreferences.h>
#include <prefs/preferencesDialog.h>

#include "Screenshot.h"
#include "ScreenshotSkin.h"

#include <QApplication>
#include <QListWidget>
#include <QStandardItemModel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        qWarning("usage: prefs_screenshot <page row> <output.png>");
        return 2;
    }
    const int page = QString::fromLocal8Bit(argv[1]).toInt();
    const QString output = QString::fromLocal8Bit(argv[2]);
    QList<skin *> skins;
    skin *current = Screenshot::applySkin(app, QStringLiteral("Flat dark"), &skins);

    consolePreferences preferences;
    preferences.resetColors();
    preferences.textViewer = QStringLiteral("/usr/bin/less");
    preferences.sshExec = QStringLiteral("/usr/bin/ssh");
    preferences.sshArgs = QStringLiteral("-l %USER% %IP% %CMD%");
    preferences.sshLogin = QStringLiteral("root");
    preferences.helpLink = consolePreferences::defaultHelpLink();
    QStandardItemModel templates(0, 2);
    const QStringList engines = {QStringLiteral("Bristle"), QStringLiteral("Command line")};
    for (int i = 0; i < engines.size(); ++i)
        templates.appendRow({new QStandardItem(QString::number(i + 1)),
                             new QStandardItem(engines.at(i))});

    PreferencesContext context;
    context.preferences = &preferences;
    context.skins = &skins;
    context.currentSkin = &current;
    context.skinsOwner = &app;
    context.templates = &templates;
    context.pageIcon = pageIconsOf(true, QStringLiteral("LocalPrefs/"));
    preferencesDialog dialog(context);
    dialog.findChild<QListWidget *>(QStringLiteral("preferencesList"))->setCurrentRow(page);
    dialog.move(40, 40);
    dialog.show();

    return Screenshot::grabWindowAfter(app, dialog, 900, 16, output);
}
