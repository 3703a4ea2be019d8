// Stands for a console that asks a Linux node for its farmhand service's
// state through the remote shell program given, with the password given in
// a password file, and that the test kills while the shell runs.
#include <rservice/NodeServiceControl.h>

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    RService::RemoteShellSettings shell;
    shell.program = arguments.at(1);
    shell.argumentTemplate = QStringLiteral("-pwfile %PASSWORDFILE% %IP% %CMD%");
    shell.login = QStringLiteral("render");
    shell.password = arguments.at(2);
    // Waits until it is killed, however slowly the shell starts.
    RService::ServiceTiming timing;
    timing.queryMs = 600000;
    RService::NodeServiceControl control(shell, {}, {}, timing);
    int status = 0;
    return control.queryServiceStatus(QStringLiteral("127.0.0.9"), RService::LinuxPlatform, status) ? 0 : 1;
}
