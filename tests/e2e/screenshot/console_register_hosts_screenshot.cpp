// Connects the console to the scripted dispatcher, opens Register host(s)
// from the console's menu action and saves a picture of the dialog over the
// main window.
// Usage: console_register_hosts_screenshot output.png
#include "../E2eFixture.h"

#include <Console.h>
#include <nodesview/registerHostsDialog.h>

#include "Screenshot.h"
#include "ScreenshotConsole.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

// Connects the console to a simulated farm of six hosts and twenty jobs, shows the main window,
// and 200 ms later triggers the register-hosts action. A 20 ms poll moves the modal dialog to a
// fixed place once it appears. After 2500 ms the grab covers that dialog's frame, or the main
// window area if none is open. A failed connection prints the error and exits with 1.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString output = app.arguments().value(1, QStringLiteral("register_hosts.png"));

    Screenshot::startConsoleProgram();

    E2eFixture fixture;
    SimFarmSettings settings;
    settings.hosts = 6;
    settings.jobs = 20;
    Console *console = fixture.console();
    const QString error = fixture.startAndConnect(settings, [&] {
        Screenshot::prepareMainWindow(*console);
        Screenshot::placeMainWindow(*console);
        console->buildWorkspace();
        console->show();
    });
    if (!error.isEmpty()) {
        qWarning("%s", qPrintable(error));
        return 1;
    }

    auto *poll = new QTimer(&app);
    // Stops at the first match, so the dialog is moved only once.
    QObject::connect(poll, &QTimer::timeout, [poll] {
        auto *dialog = qobject_cast<registerHostsDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        dialog->move(60, 60);
    });
    poll->start(20);
    QTimer::singleShot(200, console, [console] {
        console->action(QStringLiteral("actRegisterHosts"))->trigger();
    });

    return Screenshot::grabAfter(app, 2500, [] {
        QWidget *dialog = QApplication::activeModalWidget();
        // Widened by 20 pixels on each side, so a 400x300 frame becomes 440x340.
        return dialog ? dialog->frameGeometry().adjusted(-20, -20, 20, 20)
                      : Screenshot::mainWindowArea();
    }, output);
}
