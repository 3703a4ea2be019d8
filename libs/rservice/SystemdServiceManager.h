#pragma once

#include "RServiceManager.h"

#include <QProcessEnvironment>

namespace RService {

// Services as systemd units ("Rovane_Farmhand_8.service"), driven through
// systemctl with its arguments as a list, never through a shell. As root
// it manages the system's units; otherwise the user's own (--user), which
// run as that user.
class SystemdServiceManager : public ServiceManager
{
public:
    enum class Scope { System, User };

    struct Options
    {
        Scope scope = Scope::System;
        QString systemctl = QStringLiteral("systemctl"); // program path
        QString unitFolder;                              // where create() writes unit files
        int timeoutMs = 30000;                           // per systemctl run
        // How long start() and stop() wait for systemd to take the request
        // up (the unit to leave the state it rests in).
        int settleMs = 2000;
    };

    explicit SystemdServiceManager(const Options &options);

    // The manager of this machine, or null with the reason when systemd
    // does not run here (or the user's manager cannot be reached).
    static std::unique_ptr<ServiceManager> openLocal(QString *reason);

    bool isAvailable() const override { return true; }
    QString unavailableReason() const override { return QString(); }
    Result query(const QString &service) const override;
    Result start(const QString &service) const override;
    Result stop(const QString &service) const override;
    Result create(const ServiceDefinition &definition) const override;
    Result remove(const QString &service) const override;
    Result queryDefinition(const QString &service, ServiceDefinition *definition) const override;

    static QString unitName(const QString &service) { return service + QStringLiteral(".service"); }
    const Options &options() const { return m_options; }

private:
    struct Run
    {
        Result result;
        int exitCode = -1;
        QByteArray output;
    };
    // systemctl with the scope's options and the arguments; a failure is
    // classified from its error output.
    Run systemctl(const QStringList &arguments) const;
    // LoadState, ActiveState and FragmentPath of the unit.
    Result show(const QString &service, QString *fragmentPath) const;
    // The request with --no-block, then a short wait for it to be taken up,
    // so that a query right after it sees the pending or final state.
    Result request(const QString &verb, const QString &service, State resting) const;
    Result checkName(const QString &service) const;
    Result checkAccount(const QString &account) const;
    QString unitPath(const QString &service) const;

    Options m_options;
};

} // namespace RService
