// Shows the remote log browser of a scripted node with one process log
// open, or the service progress dialog, and saves a picture of the screen
// around it.
// Usage: remote_logs_screenshot <output.png> [logs|service] [skin name]

#include <SimFarmhandServer.h>

#include <nodecontrol/hostSocket.h>
#include <nodecontrol/hostSocketContext.h>
#include <nodes/host.h>
#include <remote/logsInspector.h>
#include <remote/logsInspectorContext.h>
#include <remote/viewerFiles.h>
#include <remote/servicestatus.h>
#include <widgets/IconLoader.h>
#include <widgets/skin.h>

#include "Screenshot.h"
#include "ScreenshotSkin.h"

#include <QApplication>

namespace {
// Socket context for a still picture: any address is named render3, no management socket is kept,
// no password is given, and critical messages become warnings; waits and busy cursors do nothing.
class ShotLinks : public hostSocketContext
{
public:
    QString hostName(const QString &) const override { return QStringLiteral("render3"); }
    bool keepManagementSocket() const override { return false; }
    void socketCreated(hostSocket *) override {}
    void showWait(const QString &) override {}
    void closeWait() override {}
    void pushBusyCursor() override {}
    void restoreBusyCursor() override {}
    void critical(const QString &text) override { qWarning("%s", qPrintable(text)); }
    bool askPassword(const QString &, QString *) override { return false; }
};

// Browser context with every right granted and every dispatcher request ignored; the management
// port is filled in from the farmhand once it listens.
class ShotConsole : public logsInspectorContext
{
public:
    void requestDispatcherLogs() override {}
    void requestDispatcherActivityLogs() override {}
    void requestDispatcherLog(const QString &) override {}
    void requestDispatcherActivityLog(const QString &) override {}
    void removeDispatcherLog(const QString &) override {}
    void removeDispatcherActivityLog(const QString &) override {}
    // Any mask is granted, so every button that the rights gate is shown enabled in the picture.
    bool hasRight(unsigned long long) const override { return true; }
    int managementPort() const override { return port; }
    QString textViewer() const override { return QString(); }
    void showWait(const QString &, bool) override {}
    void setWaitRange(int, int) override {}
    void setWaitProgress(int) override {}
    void closeWait() override {}
    QIcon skinIcon(const QString &group, const QString &name) const override
    {
        QIcon icon;
        IconLoader::loadIcon(true, icon, group, name);
        return icon;
    }
    viewerFiles &filesForViewer() override { return files; }
    // Stays 0 in service mode, because it is only set after the farmhand listens.
    int port = 0;
    viewerFiles files;
};
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        qWarning("usage: remote_logs_screenshot <output.png> [logs|service] [skin name]");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    // Any second argument other than "service", including "logs", selects the log browser.
    const bool service = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("service");
    const QString skinName = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("Flat dark");

    Screenshot::applySkin(app, skinName);

    Screenshot::Backdrop backdrop;

    // The dialog, farmhand, contexts and host are declared before the branch so they outlive the
    // grab; shown points into one of them.
    QWidget *shown = nullptr;
    servicestatus progress;
    SimFarmhandOptions options;
    // Port 0 lets the system pick a free port, which is read back through farmhand.port().
    options.port = 0;
    options.hostName = QStringLiteral("render3");
    options.seed = 3;
    options.processLogs = 14;
    SimFarmhandServer farmhand(options);
    ShotLinks links;
    ShotConsole console;
    host machine;
    if (service) {
        // The dialog shows fixed text and a fixed value with no service call running behind it.
        progress.begin(QStringLiteral("Starting service on render3(127.0.0.3)"));
        progress.setValue(4);
        progress.move(24, 24);
        shown = &progress;
    } else {
        QString error;
        // A listen failure exits with 1, apart from the usage error's 2.
        if (!farmhand.listen(&error)) {
            qWarning("%s", qPrintable(error));
            return 1;
        }
        console.port = farmhand.port();
        // Installed before openRemoteLogs so the connection and browser it makes find these
        // contexts.
        hostSocket::setContext(&links);
        logsInspector::setDefaultContext(&console);
        machine.setHostIP(QStringLiteral("127.0.0.1"));
        machine.setHostName(QStringLiteral("render3"));
        // Index 3 is the fourth of the 14 process logs the farmhand was told to make.
        const QString name = farmhand.node().logNames(SimNode::LogKind::Process).at(3);
        // With false as the third argument the log opens in the browser; the tests pass true to
        // send it to an external viewer instead.
        logsInspector *inspector = machine.openRemoteLogs(true, name, false);
        inspector->move(24, 24);
        shown = inspector;
    }

    const int status = Screenshot::grabWindowAfter(app, *shown, 1500, 24, output);
    // Cleared before links, a local, is destroyed at the end of main.
    hostSocket::setContext(nullptr);
    return status;
}
