/*
 * Queues command lines and passes them in arrival order to Console::processArgs, one at a time.
 * schedule waits until no box is open, runNext runs the first line, and then the next line is
 * scheduled. The two flags stop a second wait or a nested run from starting.
 */
#include "ForwardedCommands.h"

#include "Console.h"
#include "ConsoleMessages.h"

ForwardedCommands::ForwardedCommands(Console &console) : QObject(&console), m_console(console) {}

void ForwardedCommands::take(const QString &commandLine)
{
    m_pending.append(commandLine);
    schedule();
}

void ForwardedCommands::schedule()
{
    // The line that runs now schedules the next one when it returns.
    if (m_scheduled || m_running || m_pending.isEmpty())
        return;
    m_scheduled = true;
    ConsoleMessages::whenNoBoxOpen(this, [this]() {
        m_scheduled = false;
        runNext();
    });
}

void ForwardedCommands::runNext()
{
    if (m_running || m_pending.isEmpty())
        return;
    m_running = true;
    m_console.processArgs(m_pending.takeFirst());
    m_running = false;
    schedule();
}
