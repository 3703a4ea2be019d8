/*
 * Builds the dispatcher's and farmhand's descriptions once each, as function-local statics, so
 * every caller shares one object made on first use.
 */
#include "FarmProgram.h"

#include <rservice/RServiceManager.h>

const FarmProgram &FarmProgram::dispatcher()
{
    // The values follow the struct's field order: kind, service name, executable, word, config
    // file, log file, default log folder.
    static const FarmProgram program{Dispatcher,
                                     RService::dispatcherServiceName(),
                                     QStringLiteral("dispatcher"),
                                     QStringLiteral("Dispatcher"),
                                     QStringLiteral("dispatcher.conf"),
                                     QStringLiteral("dispatcher.log"),
                                     QStringLiteral("logs/dispatcher/activity")};
    return program;
}

const FarmProgram &FarmProgram::farmhand()
{
    // The farmhand's configuration is fh.conf and its default logs lie under logs/client, not
    // under its own name.
    static const FarmProgram program{Farmhand,
                                     RService::farmhandServiceName(),
                                     QStringLiteral("farmhand"),
                                     QStringLiteral("Farmhand"),
                                     QStringLiteral("fh.conf"),
                                     QStringLiteral("farmhand.log"),
                                     QStringLiteral("logs/client/activity")};
    return program;
}
