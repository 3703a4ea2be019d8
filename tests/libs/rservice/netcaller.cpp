// Stands for a console that runs one of the network programs and that the
// test kills while the program runs: "net PATH" asks a Windows node for its
// farmhand service's state through that net program, "smbclient" lists a
// machine's shares and "avahi-browse" looks for DNS-SD announcements, with
// the programs found in PATH.
#include <rservice/RServiceManager.h>
#include <rservice/SambaServiceManager.h>
#include <rservice/SmbBrowser.h>

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const RService::WindowsLogin login{QStringLiteral("render"), QStringLiteral("  secret"), 0};
    constexpr int TenMinutes = 600000;
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("net")) {
        const RService::SambaServiceManager manager(QStringLiteral("127.0.0.1"), login, arguments.at(2));
        return manager.query(RService::farmhandServiceName()).ok() ? 0 : 1;
    }
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("smbclient"))
        return RService::SmbBrowser(login, TenMinutes).shares(QStringLiteral("render07")).ok ? 0 : 1;
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("avahi-browse"))
        return RService::dnsSdMachines(TenMinutes).ok ? 0 : 1;
    return 2;
}
