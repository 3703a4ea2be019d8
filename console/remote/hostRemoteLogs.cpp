// The remote log browser of a host: made on first use, kept while it is
// open, disposed of once it has closed.
#include "logsInspector.h"
#include "logsInspectorContext.h"

#include <nodecontrol/hostSocket.h>
#include <nodes/host.h>

logsInspector *host::remoteLogs() const
{
    return static_cast<logsInspector *>(m_inspector.data());
}

logsInspector *host::openRemoteLogs(bool create, const QString &logName, bool openExternal)
{
    logsInspectorContext *context = logsInspector::defaultContext();
    const int port = context ? context->managementPort() : 9785;
    logsInspector *inspector = remoteLogs();
    hostSocket *socket = nullptr;
    if (inspector) {
        inspector->selectLog(logName, openExternal);
        socket = hostSocket::getSocket(m_ip, port, true);
        inspector->wireConnection(socket);
        // The browser holds at most one user, the one it gives back when
        // it closes; taking one per opening would keep the link forever.
        if (!inspector->holdsUser()) {
            socket->acquire();
            inspector->setHoldsUser(true);
        }
        socket->requestLogs();
    } else {
        if (!create)
            return nullptr;
        socket = hostSocket::getSocket(m_ip, port, true);
        inspector = new logsInspector(context, context ? context->dialogParent() : nullptr);
        m_inspector = inspector;
        inspector->setHost(this);
        inspector->setWindowTitle(
            logsInspector::tr("Remote logs of host %1(%2)").arg(hostSocket::hostNameOf(m_ip), m_ip));
        socket->acquire();
        inspector->setHoldsUser(true);
        inspector->selectLog(logName, openExternal);
        connect(inspector, &logsInspector::aboutToHide, this, &host::deallocInspector);
        inspector->wireConnection(socket);
        socket->requestLogs();
    }
    if (socket->state() == QAbstractSocket::ConnectedState)
        inspector->hostConnectionAvailable();
    return inspector;
}

void host::deallocInspector()
{
    // Called from the browser's own close event: it goes once that is over.
    if (QObject *inspector = m_inspector.data())
        inspector->deleteLater();
    m_inspector = nullptr;
}
