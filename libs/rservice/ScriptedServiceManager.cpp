/*
 * An in-memory service manager for tests. It keeps services, scripted failures, recorded calls and
 * query counters behind one mutex that each public method takes. takeFailure and changeState
 * expect the caller to hold that mutex. A query steps through its service's scripted states, while
 * start and stop replace that script with the configured start or stop states. A query can block
 * on a wait condition until enough queries overlap, which lets tests check concurrency.
 */
#include "ScriptedServiceManager.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

namespace RService {

namespace {
QString failureKey(ScriptedServiceManager::Operation operation, const QString &name)
{
    // Operation::Start on "Farmhand" gives "1/Farmhand", so each operation has its own failure for
    // a name.
    return QString::number(int(operation)) + QLatin1Char('/') + name;
}
} // namespace

ScriptedServiceManager::ScriptedServiceManager() = default;

void ScriptedServiceManager::setAvailable(bool available, const QString &reason)
{
    QMutexLocker lock(&m_mutex);
    m_available = available;
    // The reason is empty while available, and falls back to the general text when none is given.
    m_reason = available ? QString() : (reason.isEmpty() ? servicesNotAvailableText() : reason);
}

void ScriptedServiceManager::addService(const ServiceDefinition &definition, State state)
{
    QMutexLocker lock(&m_mutex);
    Service service;
    service.definition = definition;
    service.state = state;
    // Replaces any service of the same name, resetting its state and clearing its script.
    m_services.insert(definition.name, service);
}

bool ScriptedServiceManager::hasService(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    return m_services.contains(name);
}

ServiceDefinition ScriptedServiceManager::serviceDefinition(const QString &name) const
{
    QMutexLocker lock(&m_mutex);
    // An unknown name gives a default-constructed definition.
    return m_services.value(name).definition;
}

void ScriptedServiceManager::scriptStates(const QString &name, const QList<State> &states)
{
    QMutexLocker lock(&m_mutex);
    // Names not added are ignored.
    if (m_services.contains(name))
        m_services[name].script = states;
}

void ScriptedServiceManager::setStartStates(const QList<State> &states)
{
    QMutexLocker lock(&m_mutex);
    m_startStates = states;
}

void ScriptedServiceManager::setStopStates(const QList<State> &states)
{
    QMutexLocker lock(&m_mutex);
    m_stopStates = states;
}

void ScriptedServiceManager::failNext(Operation operation, const QString &name, Error error, const QString &message)
{
    QMutexLocker lock(&m_mutex);
    // A second failNext for the same operation and name replaces the first.
    m_failures.insert(failureKey(operation, name), Result::failure(error, message.isEmpty() ? errorText(error) : message));
}

void ScriptedServiceManager::holdQueriesUntil(int running, int timeoutMs)
{
    QMutexLocker lock(&m_mutex);
    m_holdUntilRunning = running;
    m_holdTimeoutMs = timeoutMs;
    // Wakes queries already waiting so they check the new target and time-out.
    m_queriesChanged.wakeAll();
}

QStringList ScriptedServiceManager::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

void ScriptedServiceManager::clearCalls()
{
    QMutexLocker lock(&m_mutex);
    m_calls.clear();
}

int ScriptedServiceManager::maxConcurrentQueries() const
{
    QMutexLocker lock(&m_mutex);
    return m_maxRunningQueries;
}

bool ScriptedServiceManager::isAvailable() const
{
    QMutexLocker lock(&m_mutex);
    return m_available;
}

QString ScriptedServiceManager::unavailableReason() const
{
    QMutexLocker lock(&m_mutex);
    return m_reason;
}

bool ScriptedServiceManager::takeFailure(Operation operation, const QString &name, const QString &call,
                                         Result *result) const
{
    // The call is recorded even when it then fails.
    m_calls << call;
    // Unavailability comes first and does not use up a scripted failure.
    if (!m_available) {
        *result = Result::failure(Error::NotAvailable, m_reason);
        return true;
    }
    const QString key = failureKey(operation, name);
    if (m_failures.contains(key)) {
        *result = m_failures.take(key);
        return true;
    }
    return false;
}

Result ScriptedServiceManager::query(const QString &service) const
{
    QMutexLocker lock(&m_mutex);
    ++m_runningQueries;
    // The peak is kept, and the waiting loop tests the peak, so once the target is reached every
    // waiting query goes on.
    m_maxRunningQueries = qMax(m_maxRunningQueries, m_runningQueries);
    m_queriesChanged.wakeAll();
    if (m_holdUntilRunning > 0) {
        QDeadlineTimer deadline(m_holdTimeoutMs);
        while (m_maxRunningQueries < m_holdUntilRunning && !deadline.hasExpired())
            m_queriesChanged.wait(&m_mutex, deadline);
    }
    --m_runningQueries;
    Result result;
    if (takeFailure(Operation::Query, service, QStringLiteral("query ") + service, &result))
        return result;
    auto found = m_services.find(service);
    if (found == m_services.end())
        return Result::failure(Error::NotInstalled, errorText(Error::NotInstalled));
    // With script [StartPending, Running], the first query gives StartPending and leaves
    // [Running]. The second gives Running and clears the script, and later queries keep Running.
    if (!found->script.isEmpty()) {
        found->state = found->script.first();
        if (found->script.size() > 1)
            found->script.removeFirst();
        else
            found->script.clear();
    }
    result.state = found->state;
    return result;
}

Result ScriptedServiceManager::changeState(Operation operation, const QString &service,
                                           const QList<State> &states) const
{
    const QString verb = operation == Operation::Start ? QStringLiteral("start ") : QStringLiteral("stop ");
    Result result;
    if (takeFailure(operation, service, verb + service, &result))
        return result;
    auto found = m_services.find(service);
    if (found == m_services.end())
        return Result::failure(Error::NotInstalled, errorText(Error::NotInstalled));
    // The state itself changes only at the next query, which takes the first scripted state.
    found->script = states;
    return result;
}

Result ScriptedServiceManager::start(const QString &service) const
{
    QMutexLocker lock(&m_mutex);
    return changeState(Operation::Start, service, m_startStates);
}

Result ScriptedServiceManager::stop(const QString &service) const
{
    QMutexLocker lock(&m_mutex);
    return changeState(Operation::Stop, service, m_stopStates);
}

Result ScriptedServiceManager::create(const ServiceDefinition &definition) const
{
    QMutexLocker lock(&m_mutex);
    // For example, "create Farmhand /opt/farmhand -x as render".
    QString call = QStringLiteral("create %1 %2").arg(definition.name, definition.program);
    if (!definition.arguments.isEmpty())
        call += QLatin1Char(' ') + definition.arguments.join(QLatin1Char(' '));
    if (!definition.account.isEmpty())
        call += QStringLiteral(" as ") + definition.account;
    Result result;
    // A scripted failure wins over name validation, so it is returned even for an invalid name.
    if (takeFailure(Operation::Create, definition.name, call, &result))
        return result;
    if (!isValidServiceName(definition.name))
        return Result::failure(Error::InvalidArgument, errorText(Error::InvalidArgument));
    if (m_services.contains(definition.name))
        return Result::failure(Error::AlreadyInstalled, errorText(Error::AlreadyInstalled));
    Service service;
    service.definition = definition;
    // A created service starts Stopped with no script.
    m_services.insert(definition.name, service);
    return result;
}

Result ScriptedServiceManager::remove(const QString &service) const
{
    QMutexLocker lock(&m_mutex);
    Result result;
    if (takeFailure(Operation::Remove, service, QStringLiteral("remove ") + service, &result))
        return result;
    // remove() returns how many entries went; 0 means the name was unknown.
    if (!m_services.remove(service))
        return Result::failure(Error::NotInstalled, errorText(Error::NotInstalled));
    return result;
}

Result ScriptedServiceManager::queryDefinition(const QString &service, ServiceDefinition *definition) const
{
    QMutexLocker lock(&m_mutex);
    Result result;
    if (takeFailure(Operation::QueryDefinition, service, QStringLiteral("definition ") + service, &result))
        return result;
    if (!m_services.contains(service))
        return Result::failure(Error::NotInstalled, errorText(Error::NotInstalled));
    *definition = m_services.value(service).definition;
    return result;
}

} // namespace RService
