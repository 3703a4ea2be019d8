// Stands for a console that asks a Windows node for its farmhand service's
// state through the net program given, and that the test kills while net
// runs.
#include <rservice/RServiceManager.h>
#include <rservice/SambaServiceManager.h>

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2)
        return 2;
    const RService::SambaServiceManager manager(QStringLiteral("127.0.0.1"),
                                                RService::WindowsLogin{QStringLiteral("render"),
                                                                       QStringLiteral("  secret"), 0},
                                                arguments.at(1));
    return manager.query(RService::farmhandServiceName()).ok() ? 0 : 1;
}
