// Requests to the dispatcher and the services of subsystems that are built
// later. Each stub says what it stands for; none pretends to have done work.
#include "Console.h"

#include "DispatcherMessageCodes.h"

#include "ConsoleMessages.h"
#include "ConsoleSession.h"
#include "jobs/JobFiles.h"

#include <QFile>

DispatcherSession *Console::dispatcherSession() const
{
    return session;
}

void Console::startPythonOutput()
{
    sendRequest(934, QByteArrayLiteral("1\n"));
}

void Console::stopPythonOutput()
{
    sendRequest(934, QByteArrayLiteral("0\n"));
}
