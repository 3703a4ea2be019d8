#pragma once

#include "RServiceManager.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QWaitCondition>

namespace RService {

// An in-process service manager for tests: services live in memory, each
// query takes the next scripted state, any call can be made to fail once,
// and every call is recorded. Safe to use from several threads.
class ScriptedServiceManager : public ServiceManager
{
public:
    enum class Operation { Query, Start, Stop, Create, Remove, QueryDefinition };

    ScriptedServiceManager();

    void setAvailable(bool available, const QString &reason = QString());
    // A service as create() would leave it, in the given state.
    void addService(const ServiceDefinition &definition, State state = State::Stopped);
    bool hasService(const QString &name) const;
    ServiceDefinition serviceDefinition(const QString &name) const;

    // The states the next queries report, one each; the last one stays.
    void scriptStates(const QString &name, const QList<State> &states);
    // The states scripted by every start() and stop() (by default the
    // pending state once, then Running or Stopped).
    void setStartStates(const QList<State> &states);
    void setStopStates(const QList<State> &states);
    // The next call of the operation on that service fails, once.
    void failNext(Operation operation, const QString &name, Error error, const QString &message = QString());
    // Each query waits until this many run at once, or until the time-out
    // has passed, so a test can show that queries overlap however slowly
    // the threads are started. Zero lets queries through at once.
    void holdQueriesUntil(int running, int timeoutMs = 30000);

    // "query Rovane_Farmhand_8", "create Rovane_Farmhand_8 /opt/farmhand as render", ...
    QStringList calls() const;
    void clearCalls();
    int maxConcurrentQueries() const;

    bool isAvailable() const override;
    QString unavailableReason() const override;
    Result query(const QString &service) const override;
    Result start(const QString &service) const override;
    Result stop(const QString &service) const override;
    Result create(const ServiceDefinition &definition) const override;
    Result remove(const QString &service) const override;
    Result queryDefinition(const QString &service, ServiceDefinition *definition) const override;

private:
    struct Service
    {
        ServiceDefinition definition;
        State state = State::Stopped;
        QList<State> script;
    };
    // Records the call and answers NotAvailable or a scripted failure.
    bool takeFailure(Operation operation, const QString &name, const QString &call, Result *result) const;
    Result changeState(Operation operation, const QString &service, const QList<State> &states) const;

    mutable QMutex m_mutex;
    bool m_available = true;
    QString m_reason;
    mutable QHash<QString, Service> m_services;
    mutable QHash<QString, Result> m_failures; // by "operation/name"
    QList<State> m_startStates{State::StartPending, State::Running};
    QList<State> m_stopStates{State::StopPending, State::Stopped};
    int m_holdUntilRunning = 0;
    int m_holdTimeoutMs = 0;
    mutable QWaitCondition m_queriesChanged;
    mutable QStringList m_calls;
    mutable int m_runningQueries = 0;
    mutable int m_maxRunningQueries = 0;
};

} // namespace RService
