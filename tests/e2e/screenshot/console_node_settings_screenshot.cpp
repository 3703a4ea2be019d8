// Connects the console to the scripted dispatcher, with a scripted farmhand
// on the first host's address, opens that host's settings from the nodes
// view and saves a picture of the dialog on its Templates page, filled from
// the templates the console holds and the settings the node sent.
// Usage: console_node_settings_screenshot output.png
#include "../E2eFixture.h"

#include <Console.h>
#include <ExtQtTreePropertyBrowser.h>
#include <QSkinnedDockWidget.h>
#include <SimFarmhandServer.h>
#include <layouts/WorkspaceItem.h>
#include <nodecontrol/dialogs/clientPreferencesDialog.h>
#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <nodesview/HostView.h>
#include <nodesview/HostViewHolder.h>

#include "Screenshot.h"
#include "ScreenshotConsole.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>

#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString output = app.arguments().value(1, QStringLiteral("node_settings_in_console.png"));

    Screenshot::startConsoleProgram();

    E2eFixture fixture;
    SimFarmSettings settings;
    settings.hosts = 6;
    settings.jobs = 20;
    Console *console = fixture.console();
    std::unique_ptr<SimFarmhandServer> farmhand;
    QString address;
    const QString error = fixture.startAndConnect(settings, [&] {
        address = fixture.farm().hostAddresses().first();
        SimFarmhandOptions options;
        options.address = QHostAddress(address);
        options.port = 0;
        options.hostName = QStringLiteral("render0");
        farmhand.reset(new SimFarmhandServer(options));
        QString listenError;
        if (!farmhand->listen(&listenError)) {
            qWarning("%s", qPrintable(listenError));
            farmhand.reset();
        }
        Screenshot::prepareMainWindow(*console);
        Screenshot::placeMainWindow(*console);
        console->buildWorkspace();
        console->show();
    });
    if (!error.isEmpty() || !farmhand) {
        qWarning("%s", qPrintable(error));
        return 1;
    }
    console->preferences().managementPort = farmhand->port();

    const QList<HostViewHolder *> holders = console->findChildren<HostViewHolder *>();
    const host *machine = console->instancesModel()->hostsModel()->getHost(address);
    if (holders.isEmpty() || !machine) {
        qWarning("no nodes view or no host at %s", qPrintable(address));
        return 1;
    }
    HostView *view = holders.first()->view();
    view->setViewMode(1);
    view->selectInstance(machine->instances().first()->getNodeId());

    // The dialog opens once the node has answered; it is shown on its
    // Templates page with the templates' groups open.
    auto *poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        auto *dialog = qobject_cast<clientPreferencesDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        dialog->move(40, 40);
        dialog->pageList()->setCurrentRow(3);
        for (QtBrowserItem *group : dialog->templatesBrowser()->topLevelItems())
            dialog->templatesBrowser()->setExpanded(group, true);
    });
    poll->start(20);
    QTimer::singleShot(200, view, [view] { view->hostsActions(QStringLiteral("hostConfigure")); });

    return Screenshot::grabAfter(app, 2500, [] {
        QWidget *dialog = QApplication::activeModalWidget();
        return dialog ? dialog->frameGeometry().adjusted(-20, -20, 20, 20) : Screenshot::mainWindowArea();
    }, output);
}
