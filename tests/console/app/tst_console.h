/*
 * Declares the console test suite and the helpers its test files share: a scripted user that takes
 * the place of message boxes and prompts, and a switch to an in-memory keyring. Qt Test runs each
 * private slot as a test, calling initTestCase once first and init and cleanup around each test. A
 * slot ending in _data fills the rows that its like-named test is run once for. The shown tests
 * that expect a box install a ScriptedUser before building their Console and queue its answers
 * ahead of the action that asks.
 */
#pragma once

#include "ConsoleMessages.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>

class Console;

// Stands in for the user: records every box and answers from a queue.
struct ScriptedUser
{
    // Every box shown, in order, with its kind and its text.
    QList<QPair<ConsoleMessages::Kind, QString>> shown;
    QList<int> answers;       // next answers; Yes / Ok by default
    QStringList textAnswers;  // next typed texts; empty queue cancels
    QStringList textProposals;

    // Puts this object in place of the real boxes; the shown tests declare it before their
    // Console, so C++ destroys it after that Console.
    void install();
    // Static, so it can be called without holding the installed object.
    static void uninstall();
    // The texts of the boxes shown so far; closeAsksAndSaves compares this to the single exit
    // question.
    QStringList texts() const;
};

// The keyring every console of the test run uses: one in memory.
void useMemoryKeyring();

class tst_Console : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // preferences
    void preferenceDefaults_data();
    void preferenceDefaults();
    void preferenceColoursAndConversions();
    void preferencesSurviveRestart();
    void preferencesNotWrittenAreLogged();
    void testProfileChecksNoUpdates();
    void smbPortIsReadAsSet_data();
    void smbPortIsReadAsSet();
    void sshPasswordLeftByAnOlderConsole_data();
    void sshPasswordLeftByAnOlderConsole();
    void sshPasswordPlaceToldOnce();
    void skinSheetFollowsScreenDpi();

    // alarms
    void alarmsFileRoundTrip();
    void alarmsFileRefusesOtherVersions_data();
    void alarmsFileRefusesOtherVersions();
    void alarmsFileWriteFailureKeepsOldFile();
    void alarmStateTiming();
    void consoleKeepsAcceptedAlarmsAcrossRuns();
    void presetsSurviveRestartAndReportFailures();

    // menus and window
    void mainWindowTitleAndMenus();
    void menuEntries_data();
    void menuEntries();
    void actionsFollowRights_data();
    void actionsFollowRights();
    void iconPathRule();
    void netFilterSignals();
    void userDataFolderRecreated();
    void closeAsksAndSaves();
    void waitDialogOperations();
    void waitProgressPacesCounts();
    void waitOpensOverTheUsersWindow();
    void denyViewWidgetPlacesPicture();

    // workspaces
    void workspaceDuplicateAndRestore();
    void workspaceNamesChecked();
    void workspaceViewsAndRemoval();
    void workspaceSaveFailureAsksBeforeQuitting();
    void unreadableWorkspacesKeptWhenClosing();

    // start-up
    void templatesFolderAtStartup();
    void templatesOthersCanChangeAreNotRun_data();
    void templatesOthersCanChangeAreNotRun();
    void commandLineTemplatesFolder_data();
    void commandLineTemplatesFolder();
    void codeThroughALink_data();
    void codeThroughALink();
    void scriptsOthersCanChangeAreNotRead();

    // queue view services
    void queueServicesInstalledAtSetUp();
    void queueServicesStayWithTheirConsole();
    void everyServiceEntrySet_data();
    void everyServiceEntrySet();
    void jobWindowsKeepTheirConsolesContext();
    void jobWindowsReadTheirConsolesJobs();
    void everyActionKeyHasAHandler_data();
    void everyActionKeyHasAHandler();
    void unknownActionKeyWarns_data();
    void unknownActionKeyWarns();
    void serviceQueriesStayWithTheirConsole();
    void jobPicturesInResources_data();
    void jobPicturesInResources();

    // pictures of the log views and the accounts and pools editors
    void listPicturesInResources_data();
    void listPicturesInResources();
    void logTypePicturesAtSetUp_data();
    void logTypePicturesAtSetUp();
    void accountsEditorPictures();
    void poolsEditorPictures();

    // single instance
    void singleInstanceForwardsMessage();
    void singleInstanceSilentPeerTimesOut();
    void secondProcessHandsOverAndExits_data();
    void secondProcessHandsOverAndExits();
    void passwordLeavesTheEnvironment();
    void passwordLeavesTheInitialEnvironment();
    void startupOptions_data();
    void startupOptions();
};
