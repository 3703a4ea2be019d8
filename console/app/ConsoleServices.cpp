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

// Local files of other subsystems: nothing is read or written until those
// subsystems exist, so there is nothing that could fail.
bool Console::loadConfigPresets()
{
    return true;
}

bool Console::loadSubmissionPresets()
{
    const QString path = userDataFile(QStringLiteral("Presets.xml"));
    if (!QFile::exists(path))
        return true;
    QString error;
    if (loadPresetsFile(path, submissionPresets, &error))
        return true;
    ConsoleMessages::warning(this, tr("Presets could not be read from %1:\n%2.").arg(path, error));
    return false;
}

bool Console::saveSubmissionPresets()
{
    const QString path = userDataFile(QStringLiteral("Presets.xml"));
    QString error;
    if (savePresetsFile(path, submissionPresets, &error))
        return true;
    ConsoleMessages::warning(
        this, tr("Presets won't be saved:\nCannot write file %1:\n%2.").arg(path, error));
    return false;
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
