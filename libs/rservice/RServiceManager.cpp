/*
 * Chooses which service manager answers for a machine, and supplies the shared texts and the
 * service name check. openManager treats an empty, localhost, 127.x or ::1 address as local and
 * passes it to openLocalManager, which tries systemd and otherwise falls back to a manager
 * answering NotAvailable with systemd's reason. Every other address gets an unavailable manager
 * with a fixed reason.
 */
#include "RServiceManager.h"

#include "SystemdServiceManager.h"

#include <QRegularExpression>

namespace RService {

ServiceManager::~ServiceManager() = default;

UnavailableServiceManager::UnavailableServiceManager(const QString &reason) : m_reason(reason)
{
}

QString servicesNotAvailableText()
{
    return QStringLiteral("Services are not available");
}

std::unique_ptr<ServiceManager> openLocalManager()
{
    QString reason;
    // When systemd cannot be opened, reason holds why, and it becomes the message of every
    // NotAvailable result.
    if (std::unique_ptr<ServiceManager> systemd = SystemdServiceManager::openLocal(&reason))
        return systemd;
    return std::make_unique<UnavailableServiceManager>(reason);
}

std::unique_ptr<ServiceManager> openManager(const QString &machine)
{
    const QString trimmed = machine.trimmed();
    const bool local = trimmed.isEmpty() || trimmed == QLatin1String("localhost")
                       || trimmed.startsWith(QLatin1String("127.")) || trimmed == QLatin1String("::1");
    if (local)
        return openLocalManager();
    return std::make_unique<UnavailableServiceManager>(
        servicesNotAvailableText() + QStringLiteral(": remote service control is not supported on this platform"));
}

bool isValidServiceName(const QString &name)
{
    // A letter, digit or '_' first, then up to 200 more that may also be '.' or '-', so at most
    // 201 characters; "" and "-x" fail.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,200}$"));
    return pattern.match(name).hasMatch();
}

QString errorText(Error error)
{
    switch (error) {
    case Error::None:
        return QStringLiteral("no error");
    case Error::NotAvailable:
        return servicesNotAvailableText();
    case Error::AccessDenied:
        return QStringLiteral("access denied");
    case Error::NotInstalled:
        return QStringLiteral("service not installed");
    case Error::AlreadyInstalled:
        return QStringLiteral("service already installed");
    case Error::ProgramMissing:
        return QStringLiteral("program not found");
    case Error::InvalidArgument:
        return QStringLiteral("invalid argument");
    case Error::TimedOut:
        return QStringLiteral("the service manager did not answer in time");
    // Failed breaks out to the generic refusal text below, which also answers any value the switch
    // does not name.
    case Error::Failed:
        break;
    }
    return QStringLiteral("the service manager refused the request");
}

} // namespace RService
