/*
 * Starts the scripted farmhand from the command line: parses options, listens, prints a one-line
 * summary to stderr, and runs the event loop until SIGINT or SIGTERM. The exit code is 0 after
 * --help or a stop, 2 for bad options and 1 when listening fails.
 */
#include "SimFarmhandOptions.h"

#include <RovaneRelease.h>
#include "SimFarmhandServer.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <csignal>

namespace {

// A volatile sig_atomic_t is the kind of object a signal handler may safely write.
volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rovane-farmhand"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ROVANE_RELEASE));
    QTextStream err(stderr);

    SimFarmhandOptions options;
    QString error;
    if (!options.parse(QCoreApplication::arguments(), &error)) {
        err << error << Qt::endl;
        // parse reports help as a failure, so the arguments are checked to tell help (exit 0) from
        // a real error (exit 2).
        return QCoreApplication::arguments().contains(QStringLiteral("--help"))
                       || QCoreApplication::arguments().contains(QStringLiteral("-h"))
                   ? 0
                   : 2;
    }

    SimFarmhandServer server(options);
    if (!server.listen(&error)) {
        err << "rovane-farmhand: cannot listen on " << options.address.toString() << ':' << options.port << ": "
            << error << Qt::endl;
        return 1;
    }
    err << "rovane-farmhand: " << options.hostName << " with " << server.node().instanceCount() << " instances on "
        << server.address() << ':' << server.port()
        << (server.node().passwordEnabled() ? ", password set" : "") << Qt::endl;

    // The handler only sets a flag; the event loop notices it and ends.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    QTimer stopCheck;
    // Polls every 200 ms, so a stop can take up to that long to be noticed.
    QObject::connect(&stopCheck, &QTimer::timeout, &app, [] {
        if (stopRequested)
            QCoreApplication::quit();
    });
    stopCheck.start(200);
    const int result = app.exec();
    // Stops listening and closes every link before main returns.
    server.close();
    return result;
}
