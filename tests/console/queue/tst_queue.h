/*
 * Declares the queue test case, a Qt Test object whose private slots Qt runs one by one as tests.
 * They are grouped as jobs view and holder, job actions, chunks window, frames check and speed. A
 * slot ending in _data supplies the rows for the slot of the same name, which reads them with
 * QFETCH. Every test works on the shared fixture and the holder built in init, and picks jobs by
 * id through select.
 */
#pragma once

#include "QueueFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QObject>
#include <QScopedPointer>

class JobViewHolder;

class tst_Queue : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests and creates the fixture that every test shares.
    void initTestCase();
    void cleanupTestCase();
    // Runs before each test and rebuilds the standard queue and a fresh holder with reset rights
    // and preferences.
    void init();
    // Runs after each test, deletes the holder and drops any requests still logged.
    void cleanup();

    // Jobs view and holder.
    void defaultColumns();
    void fixedColumnsStayNarrow();
    void headerTitlesFitInEverySkin_data();
    void headerTitlesFitInEverySkin();
    void statusFilterMasks_data();
    void statusFilterMasks();
    void statusListStaysOpenWhileTicking();
    void engineAndComboFilters();
    void everyBarItemReachesItsFilter_data();
    void everyBarItemReachesItsFilter();
    void networkFlowSwitch();
    void hiddenFiltersPicture_data();
    void hiddenFiltersPicture();
    void hiddenFiltersPictureChosenOnlyOnHideOrShow();
    void denyViewFollowsRights();
    void folderCreation_data();
    void folderCreation();
    void viewStateRoundTripsThroughWorkspaces();
    void expansionSurvivesRebuild();
    void rowsPastTheFirstPageAnswerAtOnce();
    void selectAllDuringTheFirstPass();
    void searchOfALargeQueueWaitsForAPause();
    void idDelegateText_data();
    void idDelegateText();
    void progressSampling();

    // Job actions.
    void actionRequests_data();
    void actionRequests();
    void moveJobsThroughFolderPicker();
    void keysTestRightsInTheAction();
    void keyPressAcceptance_data();
    void keyPressAcceptance();
    void keysAreBoundOnce();
    void missingServicesDoNothing_data();
    void missingServicesDoNothing();
    void scriptsRunWithTheirViewAsContext_data();
    void scriptsRunWithTheirViewAsContext();
    void openOutputOnlyOpensExistingFolders();
    void menuEnabling();
    void keyedEntriesFollowTheMenusRules_data();
    void keyedEntriesFollowTheMenusRules();
    void doubleClickRunsThePreferredAction();
    void oneRowRulesEveryPath_data();
    void oneRowRulesEveryPath();

    // Chunks window.
    void chunksRequeueInBatches();
    void chunksKeysNeedOwnJobAndBothRights_data();
    void chunksKeysNeedOwnJobAndBothRights();
    void chunksWindowOpensWithItsColumnsWhole();
    void chunksCommandsByName_data();
    void chunksCommandsByName();
    void chunksSortAsTheirColumnsCompare_data();
    void chunksSortAsTheirColumnsCompare();
    void chunksLiveChangeMovesItsRow_data();
    void chunksLiveChangeMovesItsRow();
    void chunksLongListFillsAfterwards();

    // Frames check and sequence masks.
    void sequenceMasks_data();
    void sequenceMasks();
    void framesCheckFindsMissingRanges();
    void framesCheckSizeTest_data();
    void framesCheckSizeTest();
    void framesCheckBoundsPeerFrameCount();
    void framesCheckOptionsDialog();
    void framesCheckWindowGoesWithItsJob();
    void attributesDialog();

    // Speed.
    void burstOfUpdatesOnLargeQueue();

private:
    // The standard queue: folder 7 holding jobs 12 (running) and 15
    // (paused), job 20 (completed, locked), 21 (completed, archived) and 22
    // (requeued) at the root.
    void loadStandardQueue();
    // Widens the status filter when the archived job 21 is asked for, then makes the given ids the
    // only selection.
    void select(const QList<int> &ids);

    // Created in initTestCase and released in cleanupTestCase, so it outlives every single test.
    QScopedPointer<QueueFixture> m_fixture;
    // Owned by the test: set in init, deleted and nulled in cleanup, so it is null between tests.
    JobViewHolder *m_holder = nullptr;
};
