// Connects the console to the scripted dispatcher on loopback with a farm of
// twenty hosts and saves a picture of the main window with its nodes view by
// host. Usage: console_nodes_screenshot output.png
#include "../E2eFixture.h"

#include <Console.h>
#include <ConsoleStartup.h>
#include <QSkinnedDockWidget.h>
#include <layouts/WorkspaceItem.h>
#include <nodesview/HostViewHolder.h>

#include "Screenshot.h"
#include "ScreenshotConsole.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString output = app.arguments().value(1, QStringLiteral("nodes_in_console.png"));

    Screenshot::startConsoleProgram();

    E2eFixture fixture;
    SimFarmSettings settings;
    settings.hosts = 20;
    settings.jobs = 60;
    Console *console = fixture.console();
    const QString error = fixture.startAndConnect(settings, [console] {
        ConsoleStartup::prepareMainWindow(*console);
        Screenshot::placeMainWindow(*console);
        // Built hidden at start-up, shown once connected, as the program does.
        console->buildWorkspace();
        console->show();
    });
    if (!error.isEmpty()) {
        qWarning("%s", qPrintable(error));
        return 1;
    }

    for (WorkspaceItem *item : console->instancesViews()) {
        auto *holder = item->dock ? qobject_cast<HostViewHolder *>(item->dock->contentWidget())
                                  : nullptr;
        if (!holder)
            continue;
        console->resizeDocks({item->dock}, {900}, Qt::Horizontal);
        console->resizeDocks({item->dock}, {560}, Qt::Vertical);
        item->dock->raise();
        holder->viewModeChanged(1);
        holder->view()->expandAll();
        holder->view()->selectInstance(fixture.farm().nodeIds().value(2));
    }

    return Screenshot::grabMainWindowAfter(app, 1500, output);
}
