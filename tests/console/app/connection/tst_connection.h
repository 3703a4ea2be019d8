#pragma once

#include "FakeDispatcher.h"

#include <ConsoleMessages.h>
#include <ScriptedPeer.h>

#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>

#include <functional>
#include <memory>

class Console;
class QCheckBox;

// Stands in for the user at the console's message boxes: records each box
// and answers from a queue (Yes or Ok by default).
struct BoxAnswers
{
    QList<QPair<ConsoleMessages::Kind, QString>> shown;
    QList<int> answers;
    // Time the first box stays up, running the event loop as a modal box
    // does.
    int firstBoxMs = 0;
    // Time every box stays up (after the first one's own time).
    int everyBoxMs = 0;
    // Runs while the first box is up, before its time.
    std::function<void()> whileFirstBoxUp;
    // Boxes open at once now, and the most there ever were.
    int depth = 0;
    int maxDepth = 0;

    void install();
    static void uninstall();
    QStringList texts() const;
};

class tst_Connection : public QObject
{
    Q_OBJECT
public:
    tst_Connection();
    ~tst_Connection() override;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // login and connection steps
    void loginReplies_data();
    void loginReplies();
    void loginReplyOutsideLoginIsIgnored();
    void titleSaysConnectedOnceLoggedIn();
    void boxOpensAfterItsHandler();
    void protocolMismatch_data();
    void protocolMismatch();
    void handshakeSteps_data();
    void handshakeSteps();
    void downloadProgress_data();
    void downloadProgress();
    void resyncUsesWaitDialog();
    void jobsSinceCache_data();
    void jobsSinceCache();
    void liveChangesBeforeTheJobsStepWait();
    void liveChangesDuringTheBuildFollowIt();
    void cacheOnlyFromWholeQueue_data();
    void cacheOnlyFromWholeQueue();
    void queueCacheKeepsItsOwnLink();
    void queueCacheNamesTheDispatchersPort_data();
    void queueCacheNamesTheDispatchersPort();
    void heartbeatAfterSilence();
    void lostConnectionReportedOnce_data();
    void lostConnectionReportedOnce();
    void resyncWithoutLinkStartsNothing();
    void serverStatusCountsAreBounded_data();
    void serverStatusCountsAreBounded();
    void dispatcherPictureFollowsSelection_data();
    void dispatcherPictureFollowsSelection();
    void engineStatusChangeIsTold_data();
    void engineStatusChangeIsTold();

    // dispatch
    void templatePull();
    void templatePullStoresOnlyWhereOthersCannotChange();
    void templateGoneFromTheDispatcherIsSetAside();
    void renamedTemplateKeepsItsFileUntilTheNewIsStored();
    void templateRefused_data();
    void templateRefused();
    void chunkTransfers();
    void dispatcherLogTransfers();
    void socketLimitsAroundSnapshots_data();
    void socketLimitsAroundSnapshots();
    void snapshotCutShortByTheLinkEnd();
    void shortAndUnknownMessagesDoNotStall();
    void messageEndsAtItsFirstZeroByte_data();
    void messageEndsAtItsFirstZeroByte();
    void usageFrameSetsCpuAndRam();
    void framesAfterBrokenDataAreDropped();
    void handlerBoxRunsEventLoop_data();
    void handlerBoxRunsEventLoop();
    void repositoriesDownload_data();
    void repositoriesDownload();
    void repositoriesRequestWithoutLinkLeavesNoWait();
    void uploadsFollowAcknowledgements_data();
    void uploadsFollowAcknowledgements();
    void unreadableRecordsAreReported_data();
    void unreadableRecordsAreReported();
    void directoryUpdateReplies_data();
    void directoryUpdateReplies();
    void waitBarEndsAtTheCountReceived();
    void recordsOutsideTheirDownloadAreDropped_data();
    void recordsOutsideTheirDownloadAreDropped();
    void dispatcherLogListIsAskedAndBounded();
    void dispatcherLogRequestsEndWithTheLink_data();
    void dispatcherLogRequestsEndWithTheLink();
    void editorOutlivingItsLinkSendsNothing_data();
    void editorOutlivingItsLinkSendsNothing();
    void usersEditorOutlivingItsLinkSendsNothing();

    // connect dialog and command line
    void connectDialogDefaults();
    void connectDialogFilterButton();
    void connectProgressPacesCounts();
    void manualConnectStoresSettingsButNoPassword();
    void lineBreaksAreRefused_data();
    void lineBreaksAreRefused();
    void portOutOfRangeIsRefused_data();
    void portOutOfRangeIsRefused();
    void addressIsChecked_data();
    void addressIsChecked();
    void commandLineConnects();
    void cancelConnectionAttempt_data();
    void cancelConnectionAttempt();

    // command lines forwarded by later starts
    void forwardedConnectWhileConnected_data();
    void forwardedConnectWhileConnected();
    void forwardedLinesDoNotNestBoxes();
    void forwardedConnectWaitsForLostLinkBox();
    void connectDuringTheStepsAsksFirst_data();
    void connectDuringTheStepsAsksFirst();
    void connectDuringAnAttemptAsksFirst_data();
    void connectDuringAnAttemptAsksFirst();

private:
    void leaveAndStayAway();
    void makeConsole();
    // Fills the connect dialog and connects to the peer (no settings written).
    void startConnection(int filter = 7, const QString &login = QStringLiteral("admin"));
    bool waitConnected(int timeoutMs = 10000);
    QList<int> codes() const;
    QByteArray lastPayload(int code) const;
    // Sends a message and waits until the console has answered with `reply`
    // (counted from now), or has handled it when `reply` is 0.
    bool sendAndWait(int code, const QByteArray &payload, int reply, int count = 1);
    bool sync();
    // A session that downloads the queue and ends at the user's request,
    // which leaves the queue cached; the next session asks for the whole
    // queue or only the changes since the cache as `forceQueueResync` says.
    bool connectAndLeave(bool forceQueueResync);
    QCheckBox *forceQueueResyncBox() const;

    std::unique_ptr<Console> console;
    std::unique_ptr<ScriptedPeer> peer;
    std::unique_ptr<FakeDispatcher> farm;
    BoxAnswers boxes;
};
