/*
 * Queries, starts and stops the farmhand service on a host, by platform. On Windows it works
 * through a ServiceManager supplied by the given factory or by openWindowsManager; elsewhere it
 * runs the host's start-up script over the remote shell with svcstatus, svcstart or svcstop and
 * reads the word the script prints first. Each call clears m_detail and leaves in it the reason
 * for an unexpected result. Start and stop drive the ServiceProgress from begin() to finish(),
 * steps 0 to 10, giving the user's events a turn in every wait; queries take a stop flag instead,
 * checked between short waits.
 */
#include "NodeServiceControl.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>

namespace RService {

namespace {
namespace Status = NodeServiceStatus;

QString controlText(const char *text)
{
    return QCoreApplication::translate("RService", text);
}

// Why a run's answer is no answer: how the program ended, else what it said
// (its first line, cut when long).
QString unexpectedAnswer(RemoteShellRun &run, const QByteArray &output, const char *expected)
{
    // How the run ended, when endFailure() has something to say, outranks whatever the program
    // printed.
    const QString ended = run.endFailure();
    if (!ended.isEmpty())
        return ended;
    QString first = QString::fromLocal8Bit(output).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (first.isEmpty())
        return controlText("The host's start-up script answered nothing; %1 was expected.")
            .arg(QLatin1String(expected));
    // Only the first line is shown: "ok\nmore" is shown as "ok", and a 200-character line as its
    // first 120 characters followed by "...".
    if (first.size() > 120)
        first = first.left(120) + QStringLiteral("...");
    return controlText("The host answered \"%1\"; %2 was expected.").arg(first, QLatin1String(expected));
}

// The bar while waiting: one step a second, 1 to 9.
int pendingStep(qint64 startSecond)
{
    const qint64 elapsed = QDateTime::currentSecsSinceEpoch() - startSecond;
    // Clamped to 0..8 and then shifted: started 3 s ago gives 4, 20 s ago gives 9, and a clock
    // that went back gives 1.
    return int(std::min<qint64>(std::max<qint64>(elapsed, 0), 8)) + 1;
}
} // namespace

ServiceProgress::~ServiceProgress() = default;

NodeServiceControl::NodeServiceControl(const RemoteShellSettings &shell, const WindowsLogin &windows,
                                       ManagerFactory managers, const ServiceTiming &timing)
    : m_shell(shell)
    , m_windows(windows)
    , m_managers(std::move(managers))
    , m_timing(timing)
{
}

std::unique_ptr<ServiceManager> NodeServiceControl::windowsManager(const QString &address) const
{
    // A factory, when one is set, takes precedence over opening a real manager with the Windows
    // login.
    if (m_managers)
        return m_managers(address);
    return openWindowsManager(address, m_windows);
}

bool NodeServiceControl::queryServiceStatus(const QString &address, int platform, int &status,
                                            const std::atomic_bool *stop)
{
    const QString service = farmhandServiceName();
    // Any platform that is neither Linux nor Mac is queried as Windows, while start and stop below
    // treat any platform that is neither Windows nor Mac as Linux.
    if (platform == LinuxPlatform)
        return queryLinuxServiceStatus(address, service, status, stop);
    if (platform == MacPlatform)
        return queryMacServiceStatus(address, service, status, stop);
    return queryWindowsServiceStatus(address, service, status, stop);
}

bool NodeServiceControl::startService(const QString &address, int platform, int &status,
                                      const QString &text, ServiceProgress &progress)
{
    const QString service = farmhandServiceName();
    if (platform == WindowsPlatform)
        return startWindowsService(address, service, status, text, progress);
    if (platform == MacPlatform)
        return startMacService(address, service, status, text, progress);
    return startLinuxService(address, service, status, text, progress);
}

bool NodeServiceControl::stopService(const QString &address, int platform, int &status,
                                     const QString &text, ServiceProgress &progress)
{
    const QString service = farmhandServiceName();
    if (platform == WindowsPlatform)
        return stopWindowsService(address, service, status, text, progress);
    if (platform == MacPlatform)
        return stopMacService(address, service, status, text, progress);
    return stopLinuxService(address, service, status, text, progress);
}

bool NodeServiceControl::queryWindowsServiceStatus(const QString &address, const QString &service,
                                                   int &status, const std::atomic_bool *stop)
{
    // NotInstalled is the status left on every false return and on any result not mapped below.
    status = Status::NotInstalled;
    m_detail.clear();
    const std::unique_ptr<ServiceManager> manager = windowsManager(address);
    if (!manager || !manager->isAvailable()) {
        m_detail = manager ? manager->unavailableReason() : servicesNotAvailableText();
        return false;
    }
    // The hook answers false once the stop flag is set; without a flag it always answers true.
    manager->setWaitHook([stop]() { return !(stop && stop->load()); });
    const Result result = manager->query(service);
    // A stop set while the query ran drops its result: false, with m_detail left empty.
    if (stop && stop->load())
        return false;
    switch (result.error) {
    case Error::None:
        break;
    case Error::AccessDenied:
        status = Status::AccessDenied;
        m_detail = result.message.isEmpty() ? errorText(result.error) : result.message;
        // A refusal is still an answer about the host, so it returns true.
        return true;
    case Error::NotInstalled:
    case Error::InvalidArgument:
        // Kept on the host, and told: nothing else says why the service
        // cannot be started.
        m_detail = controlText("The service %1 is not installed on the host: %2")
                       .arg(service, result.message.isEmpty() ? errorText(result.error) : result.message);
        // Status stays NotInstalled, as set above.
        return true;
    default:
        m_detail = result.message.isEmpty() ? errorText(result.error) : result.message;
        return false;
    }
    switch (result.state) {
    case State::Stopped: status = Status::Stopped; break;
    case State::Running: status = Status::Running; break;
    case State::StartPending: status = Status::StartPending; break;
    // Any other state, StopPending for instance, leaves status at NotInstalled.
    default: break;
    }
    return true;
}

bool NodeServiceControl::startWindowsService(const QString &address, const QString &service,
                                             int &status, const QString &text, ServiceProgress &progress)
{
    return windowsRequest(true, address, service, status, text, progress);
}

bool NodeServiceControl::stopWindowsService(const QString &address, const QString &service,
                                            int &status, const QString &text, ServiceProgress &progress)
{
    return windowsRequest(false, address, service, status, text, progress);
}

bool NodeServiceControl::windowsRequest(bool start, const QString &address, const QString &service,
                                        int &status, const QString &text, ServiceProgress &progress)
{
    // Status starts as the state that was asked for, so the early false return for an unavailable
    // manager leaves it there.
    const int initial = start ? Status::Running : Status::Stopped;
    const State target = start ? State::Running : State::Stopped;
    const State pending = start ? State::StartPending : State::StopPending;
    status = initial;
    m_detail.clear();
    const std::unique_ptr<ServiceManager> manager = windowsManager(address);
    if (!manager || !manager->isAvailable()) {
        m_detail = manager ? manager->unavailableReason() : servicesNotAvailableText();
        return false;
    }
    // The machine may take long to answer: the dialog, with its Cancel, is up
    // from the first request on.
    progress.begin(text);
    progress.setStep(0);
    const qint64 startSecond = QDateTime::currentSecsSinceEpoch();
    // While the manager waits, the hook moves the bar once a second, lets the user's events run,
    // and answers false after Cancel.
    manager->setWaitHook([&progress, startSecond]() {
        progress.setStep(pendingStep(startSecond));
        progress.pause(0);
        return !progress.cancelled();
    });
    // Turns a Cancel into status Cancelled and closes the dialog; it is checked after every call
    // that can take long.
    auto cancelled = [&]() {
        if (!progress.cancelled())
            return false;
        status = Status::Cancelled;
        progress.finish();
        return true;
    };
    const Result request = start ? manager->start(service) : manager->stop(service);
    if (cancelled())
        return false;
    if (request.error == Error::AccessDenied) {
        status = Status::AccessDenied;
        progress.finish();
        return true;
    }
    if (request.error == Error::NotInstalled || request.error == Error::InvalidArgument) {
        status = Status::NotInstalled;
        progress.finish();
        return true;
    }
    if (request.error == Error::NotAvailable) {
        m_detail = request.message;
        progress.finish();
        return false;
    }
    // Any other refusal of the request is judged by the polling below.
    for (;;) {
        const Result query = manager->query(service);
        if (cancelled())
            return false;
        if (!query.ok()) {
            // A query that fails mid-wait counts as an answer: a refusal reads as NotInstalled,
            // and any other error reads as Stopped.
            status = query.error == Error::AccessDenied ? Status::NotInstalled : Status::Stopped;
            m_detail = query.message.isEmpty() ? errorText(query.error) : query.message;
            progress.finish();
            return true;
        }
        // The bar is filled and held for holdMs so the user sees it complete before the dialog
        // closes.
        if (query.state == target) {
            progress.setStep(10);
            progress.pause(m_timing.holdMs);
            progress.finish();
            status = initial;
            return true;
        }
        // A start whose poll finds the service Stopped, neither Running nor StartPending, ends
        // with NotQueried and false.
        if (query.state != pending) {
            status = Status::NotQueried;
            progress.finish();
            return false;
        }
        progress.setStep(pendingStep(startSecond));
        // Polls follow each other with one round of the user's events in
        // between: each is a round trip to the machine already.
        progress.pause(0);
        if (cancelled())
            return false;
    }
}

bool NodeServiceControl::startLinuxService(const QString &address, const QString &, int &status,
                                           const QString &text, ServiceProgress &progress)
{
    // The service name is not passed on: the run gets only the script and its command word.
    return shellRequest(true, true, address, status, text, progress);
}

bool NodeServiceControl::stopLinuxService(const QString &address, const QString &, int &status,
                                          const QString &text, ServiceProgress &progress)
{
    return shellRequest(false, true, address, status, text, progress);
}

bool NodeServiceControl::startMacService(const QString &address, const QString &, int &status,
                                         const QString &text, ServiceProgress &progress)
{
    return shellRequest(true, false, address, status, text, progress);
}

bool NodeServiceControl::stopMacService(const QString &address, const QString &, int &status,
                                        const QString &text, ServiceProgress &progress)
{
    return shellRequest(false, false, address, status, text, progress);
}

bool NodeServiceControl::shellRequest(bool start, bool onLinux, const QString &address, int &status,
                                      const QString &text, ServiceProgress &progress)
{
    m_detail.clear();
    progress.begin(text);
    progress.setStep(0);
    const qint64 startSecond = QDateTime::currentSecsSinceEpoch();
    // Built after the dialog is up, so a slow start of the run already shows the bar and its
    // Cancel.
    RemoteShellRun run(m_shell, address, onLinux ? linuxFarmhandScript() : macFarmhandScript(),
                       start ? QStringLiteral("svcstart") : QStringLiteral("svcstop"));
    progress.setStep(1);
    progress.pause(0);
    // startMs bounds only the start of the run; the wait below is ended by Cancel alone.
    if (!run.start(m_timing.startMs)) {
        m_detail = run.failure();
        progress.finish();
        return false;
    }
    // Each slice of sliceMs is followed by one round of the user's events, so Cancel is seen
    // within a slice.
    while (!run.waitForFinished(m_timing.sliceMs)) {
        progress.setStep(pendingStep(startSecond));
        progress.pause(0);
        if (progress.cancelled()) {
            status = Status::Cancelled;
            run.discard();
            progress.finish();
            return false;
        }
    }
    // Past the bound the run was ended: whatever came first is no answer.
    const QByteArray output = run.overflowed() ? QByteArray() : run.output();
    // A prefix match: "SUCCESS", "SUCCESS\n" and "SUCCESSFUL" all count.
    if (output.startsWith("SUCCESS")) {
        status = start ? Status::Running : Status::Stopped;
        progress.setStep(10);
        progress.pause(m_timing.holdMs);
    } else if (output.startsWith("FAILURE")) {
        // Stopped is reported for a failed start and a failed stop alike.
        status = Status::Stopped;
        m_detail = start ? controlText("The host's start-up script could not start the service.")
                         : controlText("The host's start-up script could not stop the service.");
    } else {
        status = Status::NotInstalled;
        m_detail = unexpectedAnswer(run, output, "SUCCESS or FAILURE");
    }
    // Only a stop on Linux turns a Cancel pressed by now (during the hold pause included) into
    // Cancelled, whatever the script answered.
    if (onLinux && !start && progress.cancelled()) {
        status = Status::Cancelled;
        progress.finish();
        return false;
    }
    progress.finish();
    return true;
}

bool NodeServiceControl::queryLinuxServiceStatus(const QString &address, const QString &, int &status,
                                                 const std::atomic_bool *stop)
{
    return shellQuery(address, linuxFarmhandScript(), status, stop);
}

bool NodeServiceControl::queryMacServiceStatus(const QString &address, const QString &, int &status,
                                               const std::atomic_bool *stop)
{
    return shellQuery(address, macFarmhandScript(), status, stop);
}

bool NodeServiceControl::shellQuery(const QString &address, const QString &script, int &status,
                                    const std::atomic_bool *stop)
{
    m_detail.clear();
    RemoteShellRun run(m_shell, address, script, QStringLiteral("svcstatus"));
    if (!run.start(m_timing.startMs)) {
        m_detail = run.failure();
        return false;
    }
    // Waits in short slices so that a stop request ends the query at once.
    QElapsedTimer waited;
    waited.start();
    // Unlike start and stop, the wait is bounded: with queryMs at 2500, the run is discarded after
    // about 2.5 s and the text says "2 s", by integer division.
    while (!run.waitForFinished(100)) {
        if (stop && stop->load()) {
            run.discard();
            return false;
        }
        if (waited.elapsed() >= m_timing.queryMs) {
            run.discard();
            m_detail = controlText("%1 gave no answer within %2 s.")
                           .arg(m_shell.program)
                           .arg(m_timing.queryMs / 1000);
            return false;
        }
    }
    // A stop set during the last slice drops an answer that did arrive.
    if (stop && stop->load())
        return false;
    const QByteArray output = run.overflowed() ? QByteArray() : run.output();
    if (output.startsWith("RUNNING")) {
        status = Status::Running;
    } else if (output.startsWith("STOPPED")) {
        status = Status::Stopped;
    } else if (output.startsWith("NOTINSTALLED")) {
        status = Status::NotInstalled;
    } else {
        m_detail = unexpectedAnswer(run, output, "RUNNING, STOPPED or NOTINSTALLED");
        // On every false return here, status keeps the value the caller passed in, unlike the
        // Windows query.
        return false;
    }
    return true;
}

} // namespace RService
