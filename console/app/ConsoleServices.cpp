// Requests to the dispatcher and the services of subsystems that are built
// later. Each stub says what it stands for; none pretends to have done work.
#include "Console.h"

#include "DispatcherMessageCodes.h"

#include "ConsoleMessages.h"
#include "ConsoleSession.h"
#include "jobs/JobFiles.h"

#include <QFile>

#include "QHFTCPSocket.h"

bool Console::sendRequest(int code, const QByteArray &payload)
{
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        return socket->send(code, payload, 0);
    return false;
}

DispatcherSession *Console::dispatcherSession() const
{
    return session;
}

void Console::disconnectFromDispatcher()
{
    if (socket)
        socket->disconnectFromHost();
}

void Console::startPythonOutput()
{
    sendRequest(934, QByteArrayLiteral("1\n"));
}

void Console::stopPythonOutput()
{
    sendRequest(934, QByteArrayLiteral("0\n"));
}

void Console::requestDispatcherLogs()
{
    showWaitDialog(tr("Requesting logs list from the Dispatcher service..."), false);
    sendRequest(885, QByteArrayLiteral("0\n"));
    dispatcherLogNames.clear();
}

void Console::requestRepositories()
{
    showWaitDialog(tr("Getting repositories configuration from the Dispatcher service..."), true);
    setWaitRange(0, 1);
    setWaitProgress(0);
    accountsRequested = false;
    sendRequest(MessageCode::RepositoriesRequest);
}
