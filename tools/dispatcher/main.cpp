/*
 * Starts the scripted dispatcher: it parses the options, builds the template set from skeletons
 * and an optional folder, generates the farm, listens, starts the live changes and runs the event
 * loop until SIGINT or SIGTERM. The templates must exist before the farm is generated, because the
 * farm settings receive their ids.
 */
#include "SimDispatcherServer.h"

#include <RovaneRelease.h>
#include "SimFarm.h"
#include "SimLiveChanges.h"
#include "SimOptions.h"
#include "SimTemplates.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <csignal>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rovane-dispatcher"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ROVANE_RELEASE));
    QTextStream err(stderr);

    SimDispatcherOptions options;
    QString error;
    if (!options.parse(QCoreApplication::arguments(), &error)) {
        err << error << Qt::endl;
        // A failed parse exits with 0 when help was asked for, so printing help is not an error,
        // and with 2 otherwise.
        return QCoreApplication::arguments().contains(QStringLiteral("--help"))
                       || QCoreApplication::arguments().contains(QStringLiteral("-h"))
                   ? 0
                   : 2;
    }

    SimTemplates templates;
    if (!templates.generate(options.templates, &error)) {
        err << "rovane-dispatcher: templates: " << error << Qt::endl;
        return 1;
    }
    if (!options.templatesFolder.isEmpty()) {
        QStringList problems;
        // Folder problems are reported but never stop start-up, unlike a failed generate.
        templates.loadFolder(options.templatesFolder, &problems);
        for (const QString &problem : problems)
            err << "rovane-dispatcher: template skipped: " << problem << Qt::endl;
    }
    // The farm can only refer to template ids that exist, including those loaded from the folder.
    options.farm.templateIds = templates.ids();

    SimFarm farm;
    farm.generate(options.farm);
    SimDispatcherServer server(&farm, &templates, options);
    if (!server.listen(&error)) {
        err << "rovane-dispatcher: cannot listen: " << error << Qt::endl;
        return 1;
    }
    SimLiveChanges live(&farm, &server, options.managementPort);
    live.setRate(options.rate);
    err << "rovane-dispatcher: " << farm.jobCount() << " jobs and folders, " << farm.nodeCount()
        << " instances, " << templates.count() << " templates on " << options.address.toString() << ':'
        << server.port() << Qt::endl;

    // The handler only sets a flag; the event loop notices it and ends.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    QTimer stopCheck;
    // The flag is polled every 200 ms, so a stop takes effect within about that long. Quitting
    // ends exec, and the server is closed before main returns.
    QObject::connect(&stopCheck, &QTimer::timeout, &app, [] {
        if (stopRequested)
            QCoreApplication::quit();
    });
    stopCheck.start(200);
    const int result = app.exec();
    server.close();
    return result;
}
