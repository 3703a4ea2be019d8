/*
 * Runs service start, stop and restart requests for hosts one at a time. enqueue appends one call
 * per host, and runNext starts the first call that the host's current service status allows.
 * runPhase hands that call to the linked controlService with this object as its owner. phaseEnded
 * receives the outcome, chains a restart's start phase, records the status, reports failures and
 * moves on. m_running keeps a second call from starting while one is out.
 */
#include "NodeServiceCalls.h"

#include <nodes/NodesLog.h>

#include "HostView.h"

#include <nodes/host.h>

namespace {
// The cause the call gave comes first; the status tells it otherwise.
QString serviceFailureReason(int status, const QString &detail)
{
    if (!detail.isEmpty())
        return detail;
    if (status == host::NotInstalled)
        return HostView::tr("Service not installed");
    if (status == host::AccessDenied)
        return HostView::tr("Insufficient rights on the remote host");
    return HostView::tr("Unknown reason");
}

// A kept result may still be a failure: the service did not reach the
// state asked for, or the call says why it went wrong.
bool serviceCallSucceeded(bool start, bool kept, int status, const QString &detail)
{
    // For example, a kept start with status Running and no detail succeeds, while a kept Stopped
    // after a start fails.
    return kept && detail.isEmpty() && status == (start ? host::Running : host::Stopped);
}
} // namespace

NodeServiceCalls::NodeServiceCalls(HostView *view)
    : QObject(view)
    , m_view(view)
{
}

void NodeServiceCalls::enqueue(const QList<host *> &machines, Action action)
{
    for (host *machine : machines) {
        Call call;
        call.machine = machine;
        call.action = action;
        m_waiting.append(call);
    }
    runNext();
}

void NodeServiceCalls::runNext()
{
    // Calls whose status does not fit are dropped without a message: start needs Stopped, stop
    // needs Running, and restart accepts either.
    while (!m_running && !m_waiting.isEmpty()) {
        m_current = m_waiting.takeFirst();
        const host *machine = m_current.machine;
        if (!machine)
            continue;
        // The address and name are copied now for the progress and error texts.
        m_current.ip = machine->getHostIP();
        m_current.name = machine->getHostName();
        const int status = machine->getServiceStatus();
        switch (m_current.action) {
        case Action::Start:
            if (status == host::Stopped)
                runPhase(true, HostView::tr("Starting service on %1(%2)"));
            break;
        case Action::Stop:
            if (status == host::Running)
                runPhase(false, HostView::tr("Stopping service on %1(%2)"));
            break;
        case Action::Restart:
            // A restart always begins with its stop phase, even when the service is already
            // stopped.
            if (status == host::Running || status == host::Stopped)
                runPhase(false, HostView::tr("Restarting service (Stop phase) on %1(%2)"));
            break;
        }
    }
}

void NodeServiceCalls::runPhase(bool start, const QString &text)
{
    const HostViewLinks &links = m_view->links();
    // With no controlService linked, m_running stays false, so runNext keeps going and drains the
    // whole queue with only warnings.
    if (!links.controlService) {
        qCWarning(lcNodes, "nodes view: nothing starts or stops a node's service");
        return;
    }
    m_running = true;
    m_current.starting = start;
    // Passing this as the owner cancels the callback if the queue is destroyed first.
    links.controlService(m_current.machine, start, text.arg(m_current.name, m_current.ip), this,
                         [this](bool kept, int status, const QString &detail) {
                             phaseEnded(kept, status, detail);
                         });
}

void NodeServiceCalls::phaseEnded(bool kept, int status, const QString &detail)
{
    const bool succeeded = serviceCallSucceeded(m_current.starting, kept, status, detail);
    // The start phase of a restart follows a stop that did what it was asked.
    if (m_current.action == Action::Restart && !m_current.starting && succeeded && m_current.machine) {
        runPhase(true, HostView::tr("Restarting service (Start phase) on %1(%2)"));
        return;
    }
    m_running = false;
    // A kept status is stored even when the call failed.
    if (kept && m_view->links().updateServiceStatus)
        m_view->links().updateServiceStatus(m_current.ip, status);
    // A Cancelled status shows no error box.
    if (!succeeded && status != host::Cancelled) {
        QString error;
        switch (m_current.action) {
        case Action::Start: error = HostView::tr("Error starting service on %1(%2). %3"); break;
        case Action::Stop: error = HostView::tr("Error stopping service on %1(%2). %3"); break;
        case Action::Restart: error = HostView::tr("Error restarting service on %1(%2). %3"); break;
        }
        const QPointer<NodeServiceCalls> alive(this);
        m_view->prompts()->critical(m_view, error.arg(m_current.name, m_current.ip,
                                                      serviceFailureReason(status, detail)));
        // The box turned the event loop: the view may be gone with it.
        if (!alive)
            return;
    }
    // The next waiting call starts only after this one has been fully reported.
    runNext();
}
