/*
 * Requests, rights and online state are forwarded to the console, and the console's rights and
 * online-state change signals are relayed as the session's own signals.
 */
#include "ConsoleSession.h"

#include "Console.h"

ConsoleSession::ConsoleSession(Console *console) : DispatcherSession(console), m_console(console)
{
    connect(console, &Console::userRightsChanged, this, &DispatcherSession::rightsChanged);
    connect(console, &Console::onlineChanged, this, &DispatcherSession::onlineChanged);
}

bool ConsoleSession::sendRequest(int code, const QByteArray &payload)
{
    return m_console->sendRequest(code, payload);
}

unsigned long long ConsoleSession::rights() const
{
    return m_console->userRights();
}

bool ConsoleSession::isOnline() const
{
    return m_console->isOnline();
}
