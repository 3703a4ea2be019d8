#pragma once

#include <jobs/JobWindows.h>

class DispatcherSession;
class LogViewLinks;
class consolePreferences;
class logsBaseModel;

namespace RClientLib {
class RServerStatus;
}

// What the event log views, the statistics view and the history browser are
// handed by whoever makes them (the console, or a test with its fakes). The
// session and the preferences are always set and outlive the windows; the
// log views also need the event log model, their links and the console's
// makers of a job's chunks window, the statistics view the dispatcher's
// status record.
struct ReportsContext
{
    // Requests to the dispatcher, the user's rights, the online state.
    DispatcherSession *session = nullptr;
    // The graph colours.
    consolePreferences *preferences = nullptr;
    // The connected dispatcher's status: start-up, release, protocol.
    const RClientLib::RServerStatus *serverStatus = nullptr;
    logsBaseModel *logs = nullptr;
    LogViewLinks *links = nullptr;
    JobWindowFactories jobWindows;
};
