// The session the views send their requests through, and the switch of
// the Python output that the dispatcher forwards to this console.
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
    sendRequest(MessageCode::RemotePythonOutput, QByteArrayLiteral("1\n"));
}

void Console::stopPythonOutput()
{
    sendRequest(MessageCode::RemotePythonOutput, QByteArrayLiteral("0\n"));
}
