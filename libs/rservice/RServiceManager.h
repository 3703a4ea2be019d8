#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The farm's services on one machine: their state, start and stop, and for
// the warden their installation and removal. A manager keeps no state
// between calls, so one manager may serve several threads at once; each
// call blocks until the machine's service manager has answered (at most
// about half a minute).
namespace RService {

// The services of the farm, by name.
inline QString dispatcherServiceName() { return QStringLiteral("Rovane_Dispatcher_8"); }
inline QString farmhandServiceName() { return QStringLiteral("Rovane_Farmhand_8"); }

enum class State {
    Unknown, // not installed, or a state none of the others describes
    Stopped,
    StartPending,
    Running,
    StopPending,
};

enum class Error {
    None,
    NotAvailable,     // no service manager here: no systemd, or a remote machine
    AccessDenied,     // the manager refused the caller
    NotInstalled,     // no service of that name
    AlreadyInstalled, // create: a service of that name exists
    ProgramMissing,   // create: the program is not an executable file
    InvalidArgument,  // a name, path or account the manager cannot take
    TimedOut,         // the manager did not answer in time
    Failed,           // any other refusal; see the message
};

struct Result
{
    Error error = Error::None;
    State state = State::Unknown; // query only
    QString message;              // what the manager said, for failures

    bool ok() const { return error == Error::None; }
    static Result failure(Error error, const QString &message = QString())
    {
        Result result;
        result.error = error;
        result.message = message;
        return result;
    }
};

// What a service runs. The service account's password is not part of it:
// the managers here run a service as an account without one.
struct ServiceDefinition
{
    QString name;        // "Rovane_Farmhand_8"
    QString description; // one line shown by the system's tools
    QString program;     // absolute path of the executable
    QStringList arguments;
    QString account; // empty: the manager's own account
};

class ServiceManager
{
public:
    // Answers whether a call still waiting on the machine may go on.
    using WaitHook = std::function<bool()>;

    virtual ~ServiceManager();

    // Called, on the calling thread, while a call waits on a slow machine;
    // when it answers false the call is abandoned and fails. Managers whose
    // calls answer at once never wait, and ignore it.
    virtual void setWaitHook(WaitHook) {}

    // Whether this machine offers services at all; when it does not, every
    // call answers NotAvailable and unavailableReason() says why.
    virtual bool isAvailable() const = 0;
    virtual QString unavailableReason() const = 0;

    // The current state; NotInstalled when there is no such service.
    virtual Result query(const QString &service) const = 0;
    // Ask the service to start or stop and return at once; poll query()
    // for the outcome (StartPending, then Running; StopPending, then
    // Stopped).
    virtual Result start(const QString &service) const = 0;
    virtual Result stop(const QString &service) const = 0;

    // Installs a service that starts with the machine; it is not started.
    virtual Result create(const ServiceDefinition &definition) const = 0;
    // Stops and uninstalls a service this layer installed.
    virtual Result remove(const QString &service) const = 0;
    virtual Result queryDefinition(const QString &service, ServiceDefinition *definition) const = 0;
};

// A manager that answers NotAvailable to everything.
class UnavailableServiceManager : public ServiceManager
{
public:
    explicit UnavailableServiceManager(const QString &reason);
    bool isAvailable() const override { return false; }
    QString unavailableReason() const override { return m_reason; }
    Result query(const QString &) const override { return notAvailable(); }
    Result start(const QString &) const override { return notAvailable(); }
    Result stop(const QString &) const override { return notAvailable(); }
    Result create(const ServiceDefinition &) const override { return notAvailable(); }
    Result remove(const QString &) const override { return notAvailable(); }
    Result queryDefinition(const QString &, ServiceDefinition *) const override { return notAvailable(); }

private:
    Result notAvailable() const { return Result::failure(Error::NotAvailable, m_reason); }
    QString m_reason;
};

// The text shown where services are missing.
QString servicesNotAvailableText();

// The manager of this machine: systemd's system manager when running as
// root, the user's own systemd manager otherwise, and an unavailable one
// where systemd does not run (containers, build machines).
std::unique_ptr<ServiceManager> openLocalManager();

// The manager of another machine, by address. Remote service control has no
// counterpart here: an empty or local address gives the local manager,
// any other an unavailable one.
std::unique_ptr<ServiceManager> openManager(const QString &machine);

// Whether a service name can be passed to a manager: letters, digits, '_',
// '-' and '.', not starting with '-' or '.'.
bool isValidServiceName(const QString &name);

QString errorText(Error error);

} // namespace RService
