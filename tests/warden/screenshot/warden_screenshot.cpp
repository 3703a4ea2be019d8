// Shows the warden's window on the Farmhand tab, linked to a scripted
// farmhand with four instances, and saves a picture of it; with "balloon",
// the warden starts in the desktop's notification area and the picture is
// of the balloon it shows there.
// Usage: warden_screenshot output.png [balloon]
#include "DesktopTray.h"
#include "ScriptedPeer.h"
#include "ServiceControl.h"
#include "WardenStartup.h"

#include "Screenshot.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <QRovaneStyle.h>
#include <rservice/ScriptedServiceManager.h>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString output = app.arguments().value(1, QStringLiteral("warden_window.png"));
    const bool balloon = app.arguments().value(2) == QLatin1String("balloon");

    WardenStartup::loadFonts();
    WardenStartup::applyPalette();
    QApplication::setStyle(new QRovaneStyle);
    app.setStyleSheet(WardenStartup::styleSheet());

    ScriptedPeer farmhand;
    // The usual management port when it is free.
    if (!farmhand.listen(9785) && !farmhand.listen())
        return 1;
    QTemporaryDir folder;
    QFile conf(folder.filePath(QStringLiteral("fh.conf")));
    if (!conf.open(QIODevice::WriteOnly))
        return 1;
    conf.write("[Network]\ndispatcher=10.20.0.5\ndispatcher_port=9780\nmanagement_port="
               + QByteArray::number(farmhand.port()) + "\n");
    conf.close();

    RService::ScriptedServiceManager services;
    RService::ServiceDefinition definition;
    definition.name = RService::farmhandServiceName();
    services.addService(definition, RService::State::Running);

    if (balloon) {
        // The notification area may come up after the program.
        const QDeadlineTimer deadline(10000);
        while (!QSystemTrayIcon::isSystemTrayAvailable() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        const SystemDesktopTray tray;
        ServiceControl window(folder.path(), services, tray);
        window.showAtStart();
        // The balloon with the icon it points at.
        return Screenshot::grabAfter(app, 1500, [&window] {
            for (QWidget *shown : QApplication::topLevelWidgets())
                if (shown->inherits("QBalloonTip") && shown->isVisible())
                    return shown->frameGeometry().united(window.trayIcon.geometry()).adjusted(-12, -12, 12, 12);
            return QRect(0, 0, 400, 200);
        }, output);
    }

    // Without a notification area the window stays where it is drawn.
    struct NoTray : DesktopTray
    {
        bool isAvailable() const override { return false; }
    } noTray;
    ServiceControl window(folder.path(), services, noTray);
    window.move(40, 40);
    window.show();
    window.timerAction();

    QTimer::singleShot(400, &window, [&farmhand]() {
        farmhand.send(1402, "4");
        farmhand.send(1400, "1\n8\n2");
        farmhand.send(1400, "2\n8\n3");
        farmhand.send(1400, "3\n2\n2");
        farmhand.send(1400, "4\n1\n1");
    });
    return Screenshot::grabWindowAfter(app, window, 1500, 0, output);
}
