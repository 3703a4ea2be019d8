// The session the views send their requests through, and the switch of
// the Python output that the dispatcher forwards to this console (934).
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
