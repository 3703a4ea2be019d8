#pragma once

#include "RServiceManager.h"
#include "RemoteShell.h"
#include "SambaServiceManager.h"

#include <atomic>
#include <functional>

namespace RService {

// The state of a render node's farmhand service as the console keeps it on
// each host (`serviceStatusCode`).
namespace NodeServiceStatus {
constexpr int Running = 0;
constexpr int StartPending = 1;
constexpr int Stopped = 2;
constexpr int NotInstalled = 3; // or unknown
constexpr int AccessDenied = 4;
constexpr int NotQueried = 5;   // also: left in an unexpected state
constexpr int Cancelled = 6;
} // namespace NodeServiceStatus

// Node platform codes.
constexpr int WindowsPlatform = 1;
constexpr int LinuxPlatform = 2;
constexpr int MacPlatform = 4;

inline QString linuxFarmhandScript() { return QStringLiteral("/etc/init.d/rovane8fhd"); }
inline QString macFarmhandScript() { return QStringLiteral("/Library/StartupItems/rovane8fhd/rovane8fhd"); }

// The small progress dialog of a start or stop, with its Cancel button.
class ServiceProgress
{
public:
    virtual ~ServiceProgress();
    // Shown with the text and the bar at 0 (range 0 to 10).
    virtual void begin(const QString &text) = 0;
    virtual void setStep(int value) = 0;
    // Lets about that long pass (0: a moment), in which the user's events
    // are handled and Cancel may be pressed.
    virtual void pause(int ms) = 0;
    virtual bool cancelled() const = 0;
    virtual void finish() = 0;
};

// How long service calls wait.
struct ServiceTiming
{
    int startMs = 30000;       // for the remote shell program to start
    int queryMs = 30000;       // for a status query to finish
    int sliceMs = 1000;        // start and stop wait for the program in slices
    int holdMs = 2000;         // the full bar stays this long after success
};

// Queries, starts and stops the farmhand service of a render node host:
// Windows hosts through the service control manager of the machine over SMB
// (Samba's net, with the Windows login), Linux and Mac
// hosts through the remote shell running the node's start-up script with a
// verb. Every
// outcome is a status code and a flag telling whether it is a result to
// keep on the host; lastDetail() says why a call gave none, and why a
// start or stop whose result is kept did not succeed.
//
// Queries run on worker threads (one object per thread; the stop flag ends
// them early); so do start and stop (ServiceRequestThread), reporting to
// the progress dialog through their progress.
class NodeServiceControl
{
public:
    using ManagerFactory = std::function<std::unique_ptr<ServiceManager>(const QString &machine)>;

    NodeServiceControl(const RemoteShellSettings &shell, const WindowsLogin &windows, ManagerFactory managers = {},
                       const ServiceTiming &timing = ServiceTiming());

    const RemoteShellSettings &shell() const { return m_shell; }
    const WindowsLogin &windows() const { return m_windows; }
    QString lastDetail() const { return m_detail; }

    // By platform code: 2 Linux, 4 Mac, any other Windows.
    bool queryServiceStatus(const QString &address, int platform, int &status,
                            const std::atomic_bool *stop = nullptr);
    bool startService(const QString &address, int platform, int &status, const QString &text,
                      ServiceProgress &progress);
    bool stopService(const QString &address, int platform, int &status, const QString &text,
                     ServiceProgress &progress);

    bool queryWindowsServiceStatus(const QString &address, const QString &service, int &status,
                                   const std::atomic_bool *stop = nullptr);
    bool queryLinuxServiceStatus(const QString &address, const QString &service, int &status,
                                 const std::atomic_bool *stop = nullptr);
    bool queryMacServiceStatus(const QString &address, const QString &service, int &status,
                               const std::atomic_bool *stop = nullptr);
    bool startWindowsService(const QString &address, const QString &service, int &status,
                             const QString &text, ServiceProgress &progress);
    bool stopWindowsService(const QString &address, const QString &service, int &status,
                            const QString &text, ServiceProgress &progress);
    bool startLinuxService(const QString &address, const QString &service, int &status,
                           const QString &text, ServiceProgress &progress);
    bool stopLinuxService(const QString &address, const QString &service, int &status,
                          const QString &text, ServiceProgress &progress);
    bool startMacService(const QString &address, const QString &service, int &status,
                         const QString &text, ServiceProgress &progress);
    bool stopMacService(const QString &address, const QString &service, int &status,
                        const QString &text, ServiceProgress &progress);

private:
    bool windowsRequest(bool start, const QString &address, const QString &service, int &status,
                        const QString &text, ServiceProgress &progress);
    bool shellRequest(bool start, bool onLinux, const QString &address, int &status,
                      const QString &text, ServiceProgress &progress);
    bool shellQuery(const QString &address, const QString &script, int &status,
                    const std::atomic_bool *stop);

    std::unique_ptr<ServiceManager> windowsManager(const QString &address) const;

    RemoteShellSettings m_shell;
    WindowsLogin m_windows;
    ManagerFactory m_managers;
    ServiceTiming m_timing;
    QString m_detail;
};

} // namespace RService
