/*
 * Manages services through systemctl, run as a child process, in the system scope when the process
 * runs as root and in the user's own scope otherwise. openLocal checks that systemd runs and
 * systemctl is found, then picks the scope and the folder for unit files. Every other operation
 * validates the service name, then calls systemctl, which runs one command with the C locale, no
 * pager and no password prompt and turns its exit and error text into a Result. show reads the
 * load state, active state and unit file path; start and stop queue a job and briefly wait for the
 * state to move; create writes, reloads and enables a unit; remove deletes only a unit file at
 * this layer's path that begins with its marker.
 */
#include "SystemdServiceManager.h"
#include "ServicesLog.h"

#include "SystemdUnitFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RService {

namespace {
QString currentUserName()
{
    // Name of the effective user, as the passwd database gives it; empty when it has no entry.
    if (const passwd *entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString();
}

// systemctl's messages are stable in the C locale.
Error classify(const QByteArray &errorOutput)
{
    const QString text = QString::fromLocal8Bit(errorOutput);
    auto has = [&text](const char *word) { return text.contains(QLatin1String(word), Qt::CaseInsensitive); };
    if (has("access denied") || has("permission denied") || has("authentication required")
        || has("not authorized"))
        return Error::AccessDenied;
    if (has("failed to connect to bus") || has("not been booted with systemd") || has("host is down"))
        return Error::NotAvailable;
    if (has("not found") || has("does not exist") || has("not loaded"))
        return Error::NotInstalled;
    return Error::Failed;
}

State stateOf(const QString &activeState)
{
    // "reloading" counts as Running and "failed" as Stopped; any other value, empty included, is
    // Unknown.
    if (activeState == QLatin1String("active") || activeState == QLatin1String("reloading"))
        return State::Running;
    if (activeState == QLatin1String("activating"))
        return State::StartPending;
    if (activeState == QLatin1String("deactivating"))
        return State::StopPending;
    if (activeState == QLatin1String("inactive") || activeState == QLatin1String("failed"))
        return State::Stopped;
    return State::Unknown;
}

Error fileError(QFileDevice::FileError error)
{
    // Permission and open errors read as access denied; every other file error is a plain failure.
    return error == QFileDevice::PermissionsError || error == QFileDevice::OpenError ? Error::AccessDenied
                                                                                      : Error::Failed;
}
} // namespace

SystemdServiceManager::SystemdServiceManager(const Options &options) : m_options(options)
{
}

std::unique_ptr<ServiceManager> SystemdServiceManager::openLocal(QString *reason)
{
    // reason must point to a string: it is written on every nullptr return and left alone on
    // success.
    const QString prefix = servicesNotAvailableText() + QStringLiteral(": ");
    // The same test systemd's own tools make: the folder exists only while
    // systemd is the init system.
    if (!QFileInfo(QStringLiteral("/run/systemd/system")).isDir()) {
        *reason = prefix + QStringLiteral("systemd does not run on this machine");
        return nullptr;
    }
    Options options;
    options.systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (options.systemctl.isEmpty()) {
        *reason = prefix + QStringLiteral("systemctl was not found");
        return nullptr;
    }
    // Root manages system units under /etc/systemd/system; any other user needs their own service
    // manager, whose private socket must exist under XDG_RUNTIME_DIR.
    if (::geteuid() == 0) {
        options.scope = Scope::System;
        options.unitFolder = QStringLiteral("/etc/systemd/system");
    } else {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QFileInfo::exists(runtime + QStringLiteral("/systemd/private"))) {
            *reason = prefix + QStringLiteral("the user's service manager cannot be reached");
            return nullptr;
        }
        options.scope = Scope::User;
        // Typically ~/.config/systemd/user.
        options.unitFolder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                             + QStringLiteral("/systemd/user");
    }
    return std::make_unique<SystemdServiceManager>(options);
}

SystemdServiceManager::Run SystemdServiceManager::systemctl(const QStringList &arguments) const
{
    // result stays the default success unless a failure is recorded below; output is kept only
    // when systemctl ended in time.
    Run run;
    QStringList all;
    if (m_options.scope == Scope::User)
        all << QStringLiteral("--user");
    // --no-ask-password makes an action that needs authorization fail instead of waiting for a
    // password prompt.
    all << QStringLiteral("--no-pager") << QStringLiteral("--no-ask-password") << arguments;

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The C locale keeps the messages classify looks for in English, and SYSTEMD_COLORS=0 keeps
    // escape sequences out of the output show parses.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("SYSTEMD_COLORS"), QStringLiteral("0"));
    process.setProcessEnvironment(environment);
    process.start(m_options.systemctl, all, QIODevice::ReadOnly);
    // Starting and finishing each get the full timeoutMs, so one call can take up to twice that.
    if (!process.waitForStarted(m_options.timeoutMs)) {
        run.result = Result::failure(Error::NotAvailable,
                                     QStringLiteral("cannot run %1: %2").arg(m_options.systemctl, process.errorString()));
        qCWarning(lcServices) << "systemctl" << arguments << "did not start:" << process.errorString();
        return run;
    }
    if (!process.waitForFinished(m_options.timeoutMs)) {
        // The child is killed and given up to a second to be reaped before the timeout is
        // reported.
        process.kill();
        process.waitForFinished(1000);
        run.result = Result::failure(Error::TimedOut, errorText(Error::TimedOut));
        qCWarning(lcServices) << "systemctl" << arguments << "timed out";
        return run;
    }
    run.output = process.readAllStandardOutput();
    const QByteArray errors = process.readAllStandardError();
    // A crash or a kill by signal has no meaningful exit code, so it is reported before the exit
    // code is read.
    if (process.exitStatus() != QProcess::NormalExit) {
        run.result = Result::failure(Error::Failed, QStringLiteral("systemctl ended abnormally"));
        qCWarning(lcServices) << "systemctl" << arguments << "ended abnormally";
        return run;
    }
    run.exitCode = process.exitCode();
    // A non-zero exit is classified from the standard error, which also becomes the message.
    if (run.exitCode != 0)
        run.result = Result::failure(classify(errors), QString::fromLocal8Bit(errors).trimmed());
    return run;
}

Result SystemdServiceManager::checkName(const QString &service) const
{
    if (!isValidServiceName(service))
        return Result::failure(Error::InvalidArgument, QStringLiteral("invalid service name"));
    return Result();
}

Result SystemdServiceManager::checkAccount(const QString &account) const
{
    // No account means the unit names none, which is accepted.
    if (account.isEmpty())
        return Result();
    // Lower-case names of up to 32 characters, with an optional trailing '$': "svc_1" passes,
    // "Svc" and "1svc" do not.
    static const QRegularExpression pattern(QStringLiteral("^[a-z_][a-z0-9_-]{0,31}\\$?$"));
    if (!pattern.match(account).hasMatch())
        return Result::failure(Error::InvalidArgument, QStringLiteral("invalid account name"));
    // In the user scope only the current user's own name is allowed.
    if (m_options.scope == Scope::User && account != currentUserName())
        return Result::failure(Error::AccessDenied,
                               QStringLiteral("a user's own services run as that user; only root can choose "
                                              "another account"));
    return Result();
}

QString SystemdServiceManager::unitPath(const QString &service) const
{
    return QDir(m_options.unitFolder).filePath(unitName(service));
}

Result SystemdServiceManager::show(const QString &service, QString *fragmentPath) const
{
    // "--" keeps the unit name from being read as an option.
    const Run run = systemctl({QStringLiteral("show"), QStringLiteral("--property=LoadState,ActiveState,FragmentPath"),
                               QStringLiteral("--"), unitName(service)});
    if (!run.result.ok())
        return run.result;
    QString loadState, activeState;
    for (const QByteArray &line : run.output.split('\n')) {
        const int equals = line.indexOf('=');
        // Skips lines without '=' and those whose key would be empty.
        if (equals <= 0)
            continue;
        const QByteArray key = line.left(equals);
        const QString value = QString::fromUtf8(line.mid(equals + 1)).trimmed();
        if (key == "LoadState")
            loadState = value;
        else if (key == "ActiveState")
            activeState = value;
        else if (key == "FragmentPath" && fragmentPath)
            *fragmentPath = value;
    }
    // No LoadState line means systemctl's output could not be read as expected.
    if (loadState.isEmpty())
        return Result::failure(Error::Failed, QStringLiteral("systemctl gave no state"));
    if (loadState == QLatin1String("not-found"))
        return Result::failure(Error::NotInstalled, errorText(Error::NotInstalled));
    Result result;
    // A missing ActiveState gives Unknown.
    result.state = stateOf(activeState);
    return result;
}

Result SystemdServiceManager::query(const QString &service) const
{
    const Result name = checkName(service);
    return name.ok() ? show(service, nullptr) : name;
}

// Returns the result of queuing the job, not the state reached. The loop only delays the return by
// up to settleMs, until show reports a state other than resting or fails.
Result SystemdServiceManager::request(const QString &verb, const QString &service, State resting) const
{
    const Result name = checkName(service);
    if (!name.ok())
        return name;
    const Result requested =
        systemctl({QStringLiteral("--no-block"), verb, QStringLiteral("--"), unitName(service)}).result;
    if (!requested.ok())
        return requested;
    // The job is queued; until systemd runs it the unit still shows the
    // state it rests in, which a caller polling for progress would take as
    // the outcome.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < m_options.settleMs) {
        const Result now = show(service, nullptr);
        if (!now.ok() || now.state != resting)
            break;
        // Polls every 50 ms, so the default settle time costs at most a handful of systemctl runs.
        QThread::msleep(50);
    }
    return requested;
}

Result SystemdServiceManager::start(const QString &service) const
{
    // Start waits while the unit still shows Stopped; stop waits while it still shows Running.
    return request(QStringLiteral("start"), service, State::Stopped);
}

Result SystemdServiceManager::stop(const QString &service) const
{
    return request(QStringLiteral("stop"), service, State::Running);
}

Result SystemdServiceManager::create(const ServiceDefinition &definition) const
{
    Result check = checkName(definition.name);
    if (!check.ok())
        return check;
    const QFileInfo program(definition.program);
    // The program must already exist as an executable file; nothing is written otherwise.
    if (!program.isFile() || !program.isExecutable())
        return Result::failure(Error::ProgramMissing,
                               QStringLiteral("%1 is not an executable file").arg(definition.program));
    check = checkAccount(definition.account);
    if (!check.ok())
        return check;

    // Only NotInstalled lets creation go on: an existing unit is AlreadyInstalled, and any other
    // error from show is returned as it is.
    const Result existing = show(definition.name, nullptr);
    if (existing.ok())
        return Result::failure(Error::AlreadyInstalled, errorText(Error::AlreadyInstalled));
    if (existing.error != Error::NotInstalled)
        return existing;

    QByteArray text;
    QString reason;
    // The target the unit is enabled under depends on the scope: multi-user.target for system
    // units, default.target for user units.
    const QString wantedBy = m_options.scope == Scope::System ? QStringLiteral("multi-user.target")
                                                              : QStringLiteral("default.target");
    if (!SystemdUnitFile::compose(definition, wantedBy, &text, &reason))
        return Result::failure(Error::InvalidArgument, reason);

    const QString path = unitPath(definition.name);
    // Creates the unit folder, such as the user's systemd/user folder, when it does not exist yet.
    QDir().mkpath(m_options.unitFolder);
    // QSaveFile writes to a temporary file and renames it only on commit, so a failed write leaves
    // no partial unit at path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result::failure(fileError(file.error()), file.errorString());
    // systemd reads it; only its owner writes it.
    ::fchmod(file.handle(), 0644);
    if (file.write(text) != text.size() || !file.commit())
        return Result::failure(fileError(file.error()), file.errorString());

    // systemd must reload before it can enable a unit file it has not read yet; enable runs only
    // when the reload succeeded.
    Run run = systemctl({QStringLiteral("daemon-reload")});
    if (run.result.ok())
        run = systemctl({QStringLiteral("enable"), QStringLiteral("--"), unitName(definition.name)});
    if (!run.result.ok()) {
        // Leave nothing half installed.
        QFile::remove(path);
        // Reloads again so systemd forgets the unit whose file was just removed.
        systemctl({QStringLiteral("daemon-reload")});
        return run.result;
    }
    return Result();
}

Result SystemdServiceManager::remove(const QString &service) const
{
    const Result name = checkName(service);
    if (!name.ok())
        return name;
    QString fragment;
    const Result existing = show(service, &fragment);
    if (!existing.ok())
        return existing;
    // Only a unit this layer wrote is deleted: never one a package or an
    // administrator put elsewhere.
    QFile file(fragment);
    // Both conditions must hold: the fragment must be this layer's path, and its first bytes must
    // equal the marker. The file is opened only when the paths match.
    const bool ours = QFileInfo(fragment).absoluteFilePath() == QFileInfo(unitPath(service)).absoluteFilePath()
                      && file.open(QIODevice::ReadOnly) && file.read(SystemdUnitFile::marker().size())
                                                                == SystemdUnitFile::marker();
    // Closed before the unit is disabled and the file removed.
    file.close();
    if (!ours)
        return Result::failure(Error::Failed, QStringLiteral("%1 was not installed by this program").arg(service));

    // disable --now stops the unit and disables it in one call; on failure the file stays in
    // place.
    Run run = systemctl({QStringLiteral("disable"), QStringLiteral("--now"), QStringLiteral("--"), unitName(service)});
    if (!run.result.ok())
        return run.result;
    if (!file.remove())
        return Result::failure(fileError(file.error()), QStringLiteral("cannot delete %1: %2").arg(fragment, file.errorString()));
    // The result of the final reload is the result of the removal.
    return systemctl({QStringLiteral("daemon-reload")}).result;
}

Result SystemdServiceManager::queryDefinition(const QString &service, ServiceDefinition *definition) const
{
    // definition must not be null; it is written only on success.
    const Result name = checkName(service);
    if (!name.ok())
        return name;
    QString fragment;
    const Result existing = show(service, &fragment);
    if (!existing.ok())
        return existing;
    QFile file(fragment);
    ServiceDefinition read;
    read.name = service;
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(fileError(file.error()), file.errorString());
    // Reads at most 1 MiB (1 << 20 bytes); content that parse rejects counts as a unit not
    // installed by this program.
    if (!SystemdUnitFile::parse(file.read(1 << 20), &read))
        return Result::failure(Error::Failed, QStringLiteral("%1 was not installed by this program").arg(service));
    *definition = read;
    return Result();
}

} // namespace RService
