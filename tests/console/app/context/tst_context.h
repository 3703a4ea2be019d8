#pragma once

#include <QObject>

// The console's Python callback context, the node usage datagrams and the
// update check.
class TestContext : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Python through the template engine.
    void pythonSendsRequests();
    void pythonReadsJobsAndChunks();
    void pythonReadsInstancesLogsAndSelections();
    void pythonKeepsNoRecordAlive();
    void consolePyRunsAtStartUp();

    // Usage datagrams.
    void datagramParsing_data();
    void datagramParsing();
    void datagramsUpdateInstances_data();
    void datagramsUpdateInstances();
    void floodOfStrayDatagramsWarnsOnce();
    void listenerFollowsTheSwitch();
    void instanceDirectoryOverTheNodeModels();

    // Update check.
    void updateCheck_data();
    void updateCheck();
    void updateCheckStepsRepeat();

    // The three wired into the console.
    void consoleHandsItsRecordOver();
    void consoleListensWhileConnected();
    void consoleChecksForUpdates();
};
