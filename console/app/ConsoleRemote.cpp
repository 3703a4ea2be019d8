// What reaches past the dispatcher: the remote log browsers of the nodes
// and of the dispatcher, and the farmhand service control of the nodes.
#include "Console.h"
#include "link/DispatcherLink.h"
#include "link/DispatcherLogsTopic.h"
#include "ConsoleMessages.h"
#include "ConsoleNodes.h"

#include <nodecontrol/hostSocket.h>
#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <queue/QueueServices.h>
#include <remote/logsInspector.h>
#include <remote/logsInspectorContext.h>
#include <remote/servicestatus.h>
#include <remote/viewerFiles.h>
#include <rservice/ServiceQueries.h>
#include <rservice/ServiceRequestThread.h>

#include <QApplication>
#include <QPointer>

namespace {

// The remote log browsers reach the console through this context. Dispatcher log requests go to
// the link's logs topic, and rights, preferences, the wait dialog and message boxes go to the
// console. The topic reference is taken at construction, so the console's link must already exist
// then.
class ConsoleLogsContext : public logsInspectorContext
{
public:
    explicit ConsoleLogsContext(Console *console)
        : m_console(console), m_logs(console->link()->dispatcherLogs())
    {
    }
    QWidget *dialogParent() const override { return m_console; }
    void requestDispatcherLogs() override { m_logs.requestDispatcherLogs(); }
    void requestDispatcherActivityLogs() override { m_logs.requestDispatcherActivityLogs(); }
    void requestDispatcherLog(const QString &name) override { m_logs.requestDispatcherLog(name); }
    void requestDispatcherActivityLog(const QString &name) override
    {
        m_logs.requestDispatcherActivityLog(name);
    }
    void removeDispatcherLog(const QString &name) override { m_logs.removeDispatcherLog(name); }
    void removeDispatcherActivityLog(const QString &name) override
    {
        m_logs.removeDispatcherActivityLog(name);
    }
    bool hasRight(unsigned long long mask) const override { return m_console->hasRight(mask); }
    int managementPort() const override { return m_console->preferences().managementPort; }
    QString textViewer() const override { return m_console->preferences().textViewer; }
    void showWait(const QString &text, bool progressVisible) override
    {
        m_console->showWaitDialog(text, progressVisible);
    }
    void setWaitRange(int minimum, int maximum) override { m_console->setWaitRange(minimum, maximum); }
    void setWaitProgress(int value) override { m_console->setWaitProgress(value); }
    void closeWait() override { m_console->closeWaitDialog(); }
    void moveWaitOver(QWidget *window) override { m_console->moveWaitOver(window); }
    QIcon skinIcon(const QString &group, const QString &name) const override
    {
        QIcon icon;
        m_console->loadIcon(icon, group, name);
        return icon;
    }
    void critical(QWidget *parent, const QString &text) override
    {
        ConsoleMessages::critical(parent, text);
    }
    bool question(QWidget *parent, const QString &text) override
    {
        // Only a Yes answer counts as true; any other button, or closing the box, gives false.
        return ConsoleMessages::question(parent, text) == QMessageBox::Yes;
    }
    viewerFiles &filesForViewer() override { return m_viewerFiles; }

private:
    Console *m_console;
    DispatcherLogsTopic &m_logs;
    // These are the files handed to external viewers; they are removed with removeAll when the
    // process ends.
    viewerFiles m_viewerFiles;
};

// The console's remote parts; one, living as long as the console.
struct ConsoleRemote
{
    explicit ConsoleRemote(Console *console)
        : logs(console)
    {
    }
    // Its address is set as logsInspector's default context, so it must stay in place for as long
    // as that context is set.
    ConsoleLogsContext logs;
    // Failed queries waiting for their box: one box tells all that came in
    // meanwhile.
    QStringList failedQueries;
};

// The service layer speaks the hosts' status codes.
static_assert(host::Running == RService::NodeServiceStatus::Running
                  && host::StartPending == RService::NodeServiceStatus::StartPending
                  && host::Stopped == RService::NodeServiceStatus::Stopped
                  && host::NotInstalled == RService::NodeServiceStatus::NotInstalled
                  && host::AccessDenied == RService::NodeServiceStatus::AccessDenied
                  && host::NotQueried == RService::NodeServiceStatus::NotQueried
                  && host::Cancelled == RService::NodeServiceStatus::Cancelled,
              "service status codes differ");

// The parameter carries the name m_preferences, but it is only the argument; the shell settings
// are the ssh program, argument template, login and password from it.
RService::RemoteShellSettings remoteShellOf(const consolePreferences &m_preferences)
{
    RService::RemoteShellSettings shell;
    shell.program = m_preferences.sshExec;
    shell.argumentTemplate = m_preferences.sshArgs;
    shell.login = m_preferences.sshLogin;
    shell.password = m_preferences.sshPassword;
    return shell;
}

RService::WindowsLogin windowsAccessOf(const consolePreferences &preferences)
{
    // Windows access reuses the ssh login and password, together with the SMB port.
    return RService::WindowsLogin{preferences.sshLogin, preferences.sshPassword, preferences.smbPort};
}

RService::NodeServiceControl serviceControlOf(const consolePreferences &preferences)
{
    // Each call builds a new service control from the current preferences, so a change of
    // preferences applies to the next query or request.
    return RService::NodeServiceControl(remoteShellOf(preferences), windowsAccessOf(preferences));
}

hostsBaseModel *remoteHostsOf(const Console *console)
{
    // This is null when there is no instances model; every caller checks for that.
    return console->instancesModel() ? console->instancesModel()->hostsModel() : nullptr;
}

} // namespace

void Console::setUpRemote()
{
    // The remote part has no parent and is deleted only by the destroyed handler below, while the
    // query pool is a child of the console.
    auto *remote = new ConsoleRemote(this);
    auto *queries = new RService::ServiceQueryPool(this);
    m_serviceQueries = queries;
    connect(this, &QObject::destroyed, [remote, queries]() {
        // The queries stop before anything else goes. The default context is cleared only if it is
        // still this one, so a context set elsewhere is left alone.
        queries->stopAll();
        if (logsInspector::defaultContext() == &remote->logs)
            logsInspector::setDefaultContext(nullptr);
        delete remote;
    });
    // Ending the process skips destructors: the queries stop first.
    connect(this, &Console::processEnding, this, [this, remote, queries]() {
        queries->stopAll();
        // A start or stop under way ends with its program.
        qDeleteAll(findChildren<servicestatus *>());
        remote->logs.filesForViewer().removeAll();
    }, Qt::DirectConnection);
    // The node connections (a chunk's log opened before any nodes view)
    // talk to the console through the nodes hub.
    ConsoleNodes::of(this);
    logsInspector::setDefaultContext(&remote->logs);

    // The dispatcher log browser shares the default context, and the four console signals below
    // feed it the answers.
    m_remoteLogs = new logsInspector(&remote->logs, this);
    m_remoteLogs->setDispatcherMode(true);
    m_remoteLogs->setWindowTitle(tr("Remote logs of Dispatcher service"));
    connect(this, &Console::logsListAvailable, m_remoteLogs, &logsInspector::logsListAvailable);
    connect(this, &Console::logRemoved, m_remoteLogs, &logsInspector::logRemoved);
    connect(this, &Console::logContent, m_remoteLogs, &logsInspector::logContent);
    connect(this, &Console::invalidLog, m_remoteLogs, &logsInspector::invalidLog);

    connect(queries, &RService::ServiceQueryPool::serviceToBeUpdated, this,
            &Console::serviceToBeUpdated);
    // Pool updates pass through the console's own signal, so anything connected to
    // Console::serviceToBeUpdated sees them before the host is updated.
    connect(this, &Console::serviceToBeUpdated, this, &Console::updateServiceStatus);
    // One box tells every failed or refused query that came in meanwhile.
    auto tellQueryError = [this, remote](const QString &address, const QString &reason) {
        hostsBaseModel *hosts = remoteHostsOf(this);
        const host *machine = hosts ? hosts->getHost(address) : nullptr;
        const QString name = machine ? machine->getHostName() : address;
        remote->failedQueries.append(tr("Error querying service on %1(%2). %3").arg(name, address, reason));
        if (remote->failedQueries.size() > 1)
            return;
        ConsoleMessages::whenNoBoxOpen(this, [this, remote]() {
            constexpr int MostListed = 10;
            QStringList lines = remote->failedQueries;
            // The list is cleared before the box shows, so failures that arrive while it is open
            // start a new batch and schedule a new box.
            remote->failedQueries.clear();
            const int more = lines.size() - MostListed;
            if (more > 0) {
                lines = lines.mid(0, MostListed);
                lines.append(tr("... and %n more host(s).", nullptr, more));
            }
            ConsoleMessages::critical(this, lines.join(QLatin1Char('\n')));
        });
    };
    connect(queries, &RService::ServiceQueryPool::serviceQueryFailed, this,
            [tellQueryError](const QString &address, const QString &reason) {
                // An empty reason is told as "Unknown reason".
                tellQueryError(address, reason.isEmpty() ? tr("Unknown reason") : reason);
            });
    // A refusal is kept on the host (its icon) and told as a failure is.
    connect(queries, &RService::ServiceQueryPool::serviceQueryRefused, this,
            [this, tellQueryError](const QString &address, const QString &reason) {
                hostsBaseModel *hosts = remoteHostsOf(this);
                // The refusal is stored, and the model notified, only for a known host; the
                // message is told either way.
                if (host *machine = hosts ? hosts->getHost(address) : nullptr) {
                    machine->setServiceRefusal(reason);
                    hosts->hostChanged(address);
                }
                tellQueryError(address, host::serviceRefusalText(reason));
            });

    m_queueServices.openChunkLog = [this](const QString &instanceName, const QString &logName,
                                         bool external) {
        // The instance is found by name, and its host by the instance's IP address.
        const instance *node = m_instancesModel ? m_instancesModel->getInstanceByName(instanceName) : nullptr;
        hostsBaseModel *hosts = remoteHostsOf(this);
        host *machine = node && hosts ? hosts->getHost(QString::fromUtf8(node->getHostIP())) : nullptr;
        // A chunk may name the machine rather than the instance that rendered it.
        if (!machine && hosts) {
            // When several hosts share the name, the last one in the list is used.
            for (host *candidate : hosts->hosts())
                if (candidate->getHostName() == instanceName)
                    machine = candidate;
        }
        // False tells the caller that no log was opened.
        if (!machine)
            return false;
        machine->openRemoteLogs(true, logName, external);
        return true;
    };
}

RService::WindowsLogin Console::windowsAccess() const
{
    return windowsAccessOf(m_preferences);
}

void Console::showDispatcherLogs()
{
    // A browser already showing is left as it is, so a second call neither resets its category nor
    // asks again for the list.
    if (!m_remoteLogs || m_remoteLogs->isVisible())
        return;
    m_remoteLogs->show();
    // The window takes the keyboard, so that its keys (Escape) reach it
    // and not the main window.
    m_remoteLogs->raise();
    m_remoteLogs->activateWindow();
    m_remoteLogs->resetCategory();
    // The list is asked for only after the window shows; the answer arrives through
    // logsListAvailable, connected in setUpRemote.
    m_link->dispatcherLogs().requestDispatcherLogs();
}

void Console::queryServicesStatus()
{
    hostsBaseModel *hosts = remoteHostsOf(this);
    if (!hosts || !m_serviceQueries)
        return;
    for (const host *machine : hosts->hosts()) {
        // Only hosts still NotQueried get a query; a host with any other status, including
        // Cancelled or AccessDenied, is skipped.
        if (machine->getServiceStatus() != host::NotQueried)
            continue;
        m_serviceQueries->enqueue(new RService::QueryServiceThread(
            machine->getHostIP(), machine->getPlatform(),
            serviceControlOf(m_preferences)));
    }
}

// Unlike queryServicesStatus, this queries the host whatever its current status is.
void Console::queueServiceQuery(host *machine)
{
    if (!m_serviceQueries)
        return;
    m_serviceQueries->enqueue(new RService::QueryServiceThread(
        machine->getHostIP(), machine->getPlatform(), serviceControlOf(m_preferences)));
}

void Console::controlHostService(host *machine, bool start, const QString &text, QObject *owner,
                                 std::function<void(bool, int, const QString &)> done)
{
    // Before setUpRemote has made the pool, nothing starts and done is never called.
    if (!m_serviceQueries)
        return;
    // The progress is a child of the console rather than of owner. When owner is destroyed,
    // abandon is called, and because owner is the context of the done connection, done is no
    // longer delivered.
    auto *progress = new servicestatus(this);
    connect(owner, &QObject::destroyed, progress, &servicestatus::abandon);
    connect(progress, &servicestatus::requestDone, owner, std::move(done));
    auto *request = new RService::ServiceRequestThread(machine->getHostIP(), machine->getPlatform(), start, text,
                                                       serviceControlOf(m_preferences));
    progress->run(request);
    // Counted as service work under way until its outcome is told.
    m_serviceQueries->follow(request);
}

void Console::updateServiceStatus(QString address, int status)
{
    hostsBaseModel *hosts = remoteHostsOf(this);
    // The host is looked up by address. Its status codes match the service layer's codes, as the
    // static_assert above requires.
    host *machine = hosts ? hosts->getHost(address) : nullptr;
    // The host may have gone while its query ran.
    if (!machine)
        return;
    machine->setServiceStatus(status);
    // hostChanged makes the views redraw the host after its status changes.
    hosts->hostChanged(address);
}

RService::ServiceQueryPool *Console::serviceQueries() const
{
    return m_serviceQueries;
}
