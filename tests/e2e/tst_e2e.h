#pragma once

#include "E2eFixture.h"

#include <QObject>

#include <memory>

class JobViewHolder;

// The real console against the scripted dispatcher over loopback: what the
// console shows after the connection steps, while the farm changes, after
// the user's job actions and after a reconnection from the queue cache.
class tst_E2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void handshakeShowsTheFarm();
    void liveJobChanges();
    void liveInstanceChanges();
    void liveEventLogAndPools();
    void logsDownloadKeepsLiveEntries_data();
    void logsDownloadKeepsLiveEntries();
    void liveChangesDuringResync_data();
    void liveChangesDuringResync();
    void jobActions();
    void framesCheckRequeuesExactFrames_data();
    void framesCheckRequeuesExactFrames();
    void framesCheckRefusesFramesThatAreNotNumbers_data();
    void framesCheckRefusesFramesThatAreNotNumbers();
    void reconnectFromQueueCache_data();
    void reconnectFromQueueCache();
    void reconnectDuringTheTeardown();
    void downloadMessagesOutOfPlaceKeepTheQueue_data();
    void downloadMessagesOutOfPlaceKeepTheQueue();

private:
    // A job of the farm that is neither a folder nor locked, paused or done,
    // outside `except`; 0 when there is none.
    int pickJob(const QList<int> &except = {}) const;
    // A folder holding at least one job; 0 when there is none.
    int pickFolderWithChildren() const;
    // Runs the job view's action on the selection, pressing the buttons of
    // its dialogs in turn; any other dialog is closed and fails the test,
    // unless the caller answers it itself.
    void runAction(const QString &key, const QList<int> &selection,
                   const QStringList &presses = {}, bool callerAnswers = false);

    std::unique_ptr<E2eFixture> fixture;
    JobViewHolder *holder = nullptr;
};
