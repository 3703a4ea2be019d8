// The scripted dispatcher's own configuration: what a freshly installed
// dispatcher on a small farm would hold, so that every page of the console's
// preferences shows something and a round trip has values to keep.
#include "SimAdministration.h"

using namespace RClientLib;

namespace {

// Wraps the title and body in a minimal HTML document and returns it base64-encoded, which is the
// form the mail template setters receive; %ATTR(...) markers are encoded as plain text, like the
// rest.
QByteArray mailTemplate(const char *title, const char *body)
{
    return (QByteArray("<html>\n\t<head>\n\t\t<title>") + title + "</title>\n\t</head>\n\t<body>\n\t\t" + body
            + "\n\t</body>\n</html>\n")
        .toBase64();
}

// Builds one drive mapping from its drive letter, network path and the two policy codes, which are
// stored as given.
RDriveMap driveMap(const char *drive, const char *path, int connection, int disconnection)
{
    RDriveMap map;
    map.setDrive(drive);
    map.setPath(path);
    map.setConnectionPolicy(connection);
    map.setDisconnectionPolicy(disconnection);
    return map;
}

} // namespace

// Each call builds a fresh configuration by value, so a caller can change its copy without
// touching the seed; a setting not named here keeps whatever RDispatcherConfiguration holds by
// default.
RDispatcherConfiguration SimAdministration::seededConfiguration()
{
    RDispatcherConfiguration c;
    c.general().setGeneralStartDispatcher(true);
    c.general().setWebEnable(true);

    c.database().setQueueDBDriver("sqlite");
    c.database().setQueueDBAddress("127.0.0.1");
    c.database().setQueueDBLogin("dispatcher");
    c.database().setQueueDBPassword("queue-secret");
    c.database().setQueueDBName("queue");
    c.database().setQueueDBHistoryName("history");

    c.behaviours().setInstancesDistinguish(2);
    c.behaviours().setGeneralRequeueChunks(true);
    c.behaviours().setGeneralChunksTimeout(true);
    c.behaviours().setGeneralChunksTimeoutValue(120);
    c.behaviours().setGeneralChunksMaximumRequeues(5);
    c.behaviours().setGeneralMaximumThreads(16);
    c.behaviours().setEnableWinAutomap(true);
    // Two mappings with different connection and disconnection codes, so both policies have a
    // value that a round trip must keep; the doubled backslashes make the paths read
    // \\storage\projects and \\storage\renders.
    c.behaviours().setDriveMaps({driveMap("P:", "\\\\storage\\projects", 0, 0),
                                 driveMap("R:", "\\\\storage\\renders", 1, 2)});
    c.behaviours().setWinAutomapDisconnectionPolicy(1);
    c.behaviours().setFlagJobsAsArchivedNum(7);
    c.behaviours().setFlagJobsAsArchivedCounterType(2);
    c.behaviours().setImpersonateUsername("render");
    c.behaviours().setImpersonatePassword("impersonate-secret");

    c.logs().setLogAutoClear(true);
    c.logs().setLogAutoClearLimit(10000);
    c.logs().setLogSendMailLimit(500);
    c.logs().setLogEnableSystem(true);
    c.logs().setLogEnableUsers(true);
    c.logs().setActivityLogsFolder("/var/log/rovane/activity");
    c.logs().setActivityLogsDays(30);
    c.logs().setActivityLogsExceedsMb(512);
    c.logs().setLogSeverityLevel(2);
    c.logs().setActionsLogsFolder("/var/log/rovane/actions");
    c.logs().setActionsLogsDays(30);
    c.logs().setActionsLogsExceedsMb(512);
    c.logs().setPythonOutput(1);

    c.notifications().setNotifyEngineStatus(true);
    c.notifications().setNotifyJobCompletations(true);

    c.mail().setMailSMTPServer("smtp.studio.invalid");
    c.mail().setMailSMTPPort(2525);
    c.mail().setMailSMTPAccount("farm@studio.invalid");
    c.mail().setMailDefaultRecipient("lead@studio.invalid");
    c.mail().setMailJobList(1);
    // The three job templates share one title and the two chunk templates share another; only
    // their bodies differ.
    c.mail().setMailTemplateJobSuccess(mailTemplate("Rovane - Job completed", "Job %ATTR(job_name) completed"));
    c.mail().setMailTemplateJobError(mailTemplate("Rovane - Job completed", "Job %ATTR(job_name) failed"));
    c.mail().setMailTemplateJobRequeued(mailTemplate("Rovane - Job completed", "Job %ATTR(job_name) requeued"));
    c.mail().setMailTemplateChunkSuccess(mailTemplate("Rovane - Complete chunk", "Chunk %ATTR(chunk_id) done"));
    c.mail().setMailTemplateChunkError(mailTemplate("Rovane - Complete chunk", "Chunk %ATTR(chunk_id) failed"));
    c.mail().setMailTemplateLogs(mailTemplate("Rovane - Log dump", "<table class=\"log\">%ATTR(LOGS)</table>"));
    // The log entry is a single table row, encoded without the HTML wrapper that mailTemplate
    // adds, since it is a fragment rather than a whole mail.
    c.mail().setMailTemplateLogEntry(QByteArray("<tr><td>%ATTR(LOGENTRY)</td></tr>\n").toBase64());

    c.network().setNetworkClientsPort(9781);
    c.network().setNetworkManagementPort(9785);
    c.network().setNetworkNotificatorPort(9782);
    c.network().setNetworkEnableHB(true);
    c.network().setNetworkHBResolution(30);
    // These are pointers to setters of RDispatcherConfiguration itself, not of c.network(), so
    // each one is called on c to set 1048576 bytes (1 MiB) for the management, client and
    // notificator buffers.
    for (auto setter : {&RDispatcherConfiguration::setNetworkManagementRXBuffer,
                        &RDispatcherConfiguration::setNetworkManagementTXBuffer,
                        &RDispatcherConfiguration::setNetworkClientsRXBuffer,
                        &RDispatcherConfiguration::setNetworkClientsTXBuffer,
                        &RDispatcherConfiguration::setNetworkNotificatorsTXBuffer})
        (c.*setter)(1048576);
    c.network().setNetworkBroadcastStatisticsResolution(10);
    c.network().setNetworkStatisticsResolution(5);
    c.network().setWolDelay(10);
    // A maximum of zero attempts is kept as given, next to non-zero delay and warm-up values.
    c.network().setWolMaxAttempts(0);
    c.network().setWolWarmup(60);

    c.webServer().setWebHTTPPort(8080);
    c.webServer().setWebHTTPSPort(8443);
    c.webServer().setWebBandwidth(1048576);
    c.webServer().setWebConnectionTimeout(30);
    c.webServer().setWebDefaultThreads(4);
    c.webServer().setWebMaximumThreads(16);
    c.webServer().setWebMaximumConnections(64);

    c.faults().setLogsErrorsEnableCheck(true);
    c.faults().setLogsErrorsRequeueChunk(true);
    c.faults().setExitErrorsEnableCheck(true);
    c.faults().setExitErrorsPauseJob(true);
    c.faults().setChunksFaultsKillClients(true);

    c.actions().setActionsTimeout(300);
    c.actions().setJobsActFailurePauseJob(true);
    c.actions().setEnablePreJobAction(true);
    // The pre-job action is enabled with a script path, a return-code check and a 60-second
    // timeout, so each field on the console's actions page has a value to show and keep.
    c.actions().setPreJobAction("/opt/rovane/actions/prejob.sh");
    c.actions().setCheckPreJobRetCode(true);
    c.actions().setPreJobTimeout(60);
    return c;
}
