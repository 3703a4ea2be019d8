// Shows one page of the console preferences dialog and saves a picture of
// the screen. Usage: prefs_screenshot <page row> <output.png>
#include <QRovaneStyle.h>
#include <SkinStore.h>
#include <skin.h>

#include <core/ConsolePreferences.h>
#include <prefs/preferencesDialog.h>

#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        qWarning("usage: prefs_screenshot <page row> <output.png>");
        return 2;
    }
    const int page = QString::fromLocal8Bit(argv[1]).toInt();
    const QString output = QString::fromLocal8Bit(argv[2]);
    QApplication::setStyle(new QRovaneStyle);
    QTemporaryDir emptySkins;
    QList<skin *> skins = SkinStore::loadSkins(emptySkins.path(), &app);
    skin *current = SkinStore::chooseCurrent(skins, QStringLiteral("Flat dark"));
    SkinStore::applyStyleSheet(current);

    consolePreferences preferences;
    preferences.resetColors();
    preferences.textViewer = QStringLiteral("/usr/bin/less");
    preferences.sshExec = QStringLiteral("/usr/bin/ssh");
    preferences.sshArgs = QStringLiteral("-l %USER% %IP% %CMD%");
    preferences.sshLogin = QStringLiteral("root");
    preferences.helpLink = consolePreferences::defaultHelpLink();
    QStandardItemModel templates(0, 2);
    const QStringList engines = {QStringLiteral("Blender"), QStringLiteral("Command line")};
    for (int i = 0; i < engines.size(); ++i)
        templates.appendRow({new QStandardItem(QString::number(i + 1)),
                             new QStandardItem(engines.at(i))});

    PreferencesContext context;
    context.preferences = &preferences;
    context.skins = &skins;
    context.currentSkin = &current;
    context.skinsOwner = &app;
    context.templates = &templates;
    preferencesDialog dialog(context);
    dialog.findChild<QListWidget *>(QStringLiteral("preferencesList"))->setCurrentRow(page);
    dialog.move(40, 40);
    dialog.show();

    int status = 1;
    QTimer::singleShot(900, [&] {
        const QRect area = dialog.frameGeometry().adjusted(-16, -16, 16, 16);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
            0, area.x(), area.y(), area.width(), area.height());
        status = shot.save(output) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}
