// The longest turn of the console's event loop while a start of a node's
// farmhand service waits for a node that never answers (a remote shell
// that hangs; a Windows service manager that accepts and never answers),
// until the user cancels. The user's events and the dispatcher link must
// still be served: no turn may take more than 100 ms.
#include "BenchReport.h"
#include "TurnWatch.h"

#include <remote/servicestatus.h>
#include <rservice/ServiceRequestThread.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

using namespace RService;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BenchReport report(QStringLiteral("servicewait"), argc, argv);
    QTemporaryDir dir;
    QFile shell(dir.filePath(QStringLiteral("ssh")));
    if (!shell.open(QIODevice::WriteOnly))
        return 1;
    shell.write("#!/bin/sh\nexec sleep 600\n");
    shell.close();
    shell.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&silent] { silent.nextPendingConnection(); });
    // Something to serve on every turn, as the dispatcher link and the
    // user's mouse give.
    QTimer activity;
    activity.start(20);
    const int waitMs = report.isSmall() ? 2000 : 5000;
    for (int platform : {LinuxPlatform, WindowsPlatform}) {
        RemoteShellSettings settings;
        settings.program = shell.fileName();
        settings.argumentTemplate = QStringLiteral("%IP% %CMD%");
        settings.login = QStringLiteral("render");
        settings.password = QStringLiteral("x");
        const NodeServiceControl control(settings, WindowsLogin{settings.login, settings.password, silent.serverPort()});
        auto *progress = new servicestatus;
        QEventLoop ended;
        QObject::connect(progress, &servicestatus::requestDone, &ended, &QEventLoop::quit);
        QTimer::singleShot(waitMs, progress, [progress] {
            progress->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        });
        TurnWatch turns;
        turns.start();
        progress->run(new ServiceRequestThread(QStringLiteral("127.0.0.1"), platform, true,
                                               QStringLiteral("Starting"), control));
        ended.exec();
        turns.stop();
        report.atMost(platform == LinuxPlatform ? QStringLiteral("longest turn, Linux node that never answers")
                                                : QStringLiteral("longest turn, Windows node that never answers"),
                      turns.longest() * 1000, 100, QStringLiteral("ms"), 0);
    }
    return report.finish();
}
