// Shows the dispatcher preferences over the scripted dispatcher's
// configuration on a chosen page and saves a picture of the screen around it.
// Usage: dispatcher_preferences_screenshot <output.png> [page] [skin name]

#include <SimAdministration.h>
#include <dispconfig/DispatcherPreferencesDialog.h>
#include <widgets/QRovaneStyle.h>
#include <widgets/SkinStore.h>
#include <widgets/skin.h>

#include <QApplication>
#include <QGuiApplication>
#include <QListWidget>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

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

    QApplication::setStyle(new QRovaneStyle);
    QTemporaryDir emptySkins;
    const QList<skin *> skins = SkinStore::loadSkins(emptySkins.path(), &app);
    SkinStore::applyStyleSheet(SkinStore::chooseCurrent(skins, skinName));

    QWidget backdrop(nullptr, Qt::FramelessWindowHint);
    backdrop.setAutoFillBackground(true);
    QPalette grey = backdrop.palette();
    grey.setColor(QPalette::Window, QColor(138, 143, 150));
    backdrop.setPalette(grey);
    backdrop.setGeometry(QGuiApplication::primaryScreen()->geometry());
    backdrop.show();

    DispatcherPreferencesDialog dialog(1);
    if (!dialog.loadConfiguration(SimAdministration::seededConfiguration().Marshall()))
        return 1;
    dialog.pageList()->setCurrentRow(page);
    dialog.move(24, 24);
    dialog.show();

    int status = 1;
    QTimer::singleShot(800, [&] {
        const QRect area = dialog.frameGeometry().adjusted(-24, -24, 24, 24);
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
            0, area.x(), area.y(), area.width(), area.height());
        status = shot.save(output) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}
