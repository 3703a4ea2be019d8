// The chunks window fed by the console's own link: a download from a
// scripted peer through the console's socket, history, and the window's
// own references to the chunks it shows while a new transfer starts.
#include "LinkFixture.h"
#include "TestProfile.h"

#include <Console.h>
#include <link/DispatcherLink.h>
#include <DispatcherMessageCodes.h>
#include <JobView.h>
#include <JobViewHolder.h>
#include <rclientlib/RFarmConstants.h>

#include <QHFTCPSocket.h>
#include <chunksTree.h>
#include <chunksView.h>
#include <jobs/chunk.h>
#include <jobs/historyChunk.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace ChunkStatus = RClientLib::ChunkStatus;
namespace JobStatus = RClientLib::JobStatus;

namespace {

// Start and end frame equal the chunk id, and the times span 61 seconds, which shows as "00:01:01"
// in column 7.
QByteArray chunkText(int jobId, int chunkId, int status)
{
    chunk item(nullptr, chunkId);
    item.setJobId(jobId);
    item.setStatus(status);
    item.setStartFrame(float(chunkId));
    item.setEndFrame(float(chunkId));
    item.setByFrame(1);
    item.setFrameStart(chunkId);
    item.setFrameStep(1);
    item.setStartingTime(1000);
    item.setEndingTime(1000 + 61);
    item.setRenderedBy("node_1");
    return item.Marshall();
}

// The record id is given both to the constructor and to setId. Every record is completed and names
// node_2 as its rendering host.
QByteArray historyText(int jobId, int chunkId, int recordId)
{
    historyChunk record(recordId);
    record.setId(recordId);
    record.setJobId(jobId);
    record.setChunkId(chunkId);
    record.setStatus(RClientLib::HistoryStatus::Completed);
    record.setRenderingHost("node_2");
    return record.Marshall();
}

// The console's own message handler reads the socket, as when connected.
struct Dispatch
{
    // Feeds the peer's messages to the console's link handler only while the object lives. The
    // destructor disconnects, so tests that do not build a Dispatch get no handling.
    explicit Dispatch(Console *console)
    {
        connection = QObject::connect(console->link()->socket(), &QHFTCPSocket::messageReady,
                                      console->link(), &DispatcherLink::socketMessageReady);
    }
    ~Dispatch() { QObject::disconnect(connection); }
    QMetaObject::Connection connection;
};

} // namespace

class tst_QueueLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void chunksDownloadAndHistory();
    void chunksWindowKeepsNoReleasedChunks();
    void closedChunksWindowComesBack_data();
    void closedChunksWindowComesBack();
    void jobsFlowSwitchSendsTheFilter();

private:
    void select(const QList<int> &ids);

    // One fixture and connection serve the whole test case. init and cleanup only reload the queue
    // and rebuild the holder.
    QScopedPointer<LinkFixture> m_fixture;
    JobViewHolder *m_holder = nullptr;
};

void tst_QueueLink::initTestCase()
{
    m_fixture.reset(new LinkFixture);
    QVERIFY(m_fixture->connect());
}

void tst_QueueLink::cleanupTestCase()
{
    m_fixture.reset();
}

// Folder 7 holding job 12, running.
void tst_QueueLink::init()
{
    job *folder = LinkFixture::makeJob(7, -1, 1, JobStatus::InProgress);
    job *running = LinkFixture::makeJob(12, 7, 0, JobStatus::InProgress);
    running->setPacketType(1);
    m_fixture->load({folder, running});
    // A fresh job view holder over the console's queue context for each test; cleanup deletes it.
    m_holder = new JobViewHolder(1, m_fixture->console()->queueContext());
    m_holder->restoreState(nullptr);
    // Discards the requests caused by loading the queue and building the view, so each test counts
    // only its own.
    m_fixture->takeRequests();
}

void tst_QueueLink::cleanup()
{
    delete m_holder;
    m_holder = nullptr;
    // Also drains requests left by the test, so they do not leak into the next one.
    m_fixture->takeRequests();
}

void tst_QueueLink::select(const QList<int> &ids)
{
    // The selection is cleared first, so the given ids become the whole selection.
    m_holder->clearSelection();
    for (int id : ids)
        m_holder->view()->addJobToSelection(id);
}

void tst_QueueLink::chunksDownloadAndHistory()
{
    Dispatch dispatch(m_fixture->console());
    ScriptedPeer &peer = m_fixture->peer();
    job *item = m_fixture->model()->findJob(12);
    // The dispatcher answers the chunks request with a transfer of three.
    peer.setResponder([](const ScriptedPeer::Message &message) {
        QList<ScriptedPeer::Reply> replies;
        if (message.code == MessageCode::ChunksRequest) {
            // The transfer announces three chunks of job 12, with ids 4, 9 and 14 (id * 5 - 1).
            // Only the first is completed.
            replies << ScriptedPeer::Reply{MessageCode::ChunksBegin, "12\n3\n"};
            for (int id = 1; id <= 3; ++id) {
                const int status = id == 1 ? ChunkStatus::Completed : ChunkStatus::Submitted;
                replies << ScriptedPeer::Reply{MessageCode::ChunksItem,
                                               chunkText(12, id * 5 - 1, status)};
            }
            // An extra item for job 99, which is not in the queue, must not appear in the window.
            replies << ScriptedPeer::Reply{MessageCode::ChunksItem,
                                           chunkText(99, 1, ChunkStatus::Completed)};
            replies << ScriptedPeer::Reply{MessageCode::ChunksEnd, "12\n"};
        } else if (message.code == MessageCode::JobChunkHistoryRequest) {
            // Two records: record 100 for chunk 4, and record 101 for chunk 77, which has no row.
            replies << ScriptedPeer::Reply{MessageCode::JobChunkHistoryBegin, "12\n0\n0\n2\n"};
            replies << ScriptedPeer::Reply{MessageCode::JobChunkHistoryItem, historyText(12, 4, 100)};
            replies << ScriptedPeer::Reply{MessageCode::JobChunkHistoryItem, historyText(12, 77, 101)};
            replies << ScriptedPeer::Reply{MessageCode::JobChunkHistoryEnd, "12\n"};
        }
        return replies;
    });

    select({12});
    // The chunks detail action opens the window and sends the chunks request that the responder
    // answers.
    m_holder->view()->jobsActions(QStringLiteral("jobChunksDetails"));
    auto *window = dynamic_cast<chunksView *>(item->chunksWindow());
    QVERIFY(window);
    // The tree is enabled once the transfer has ended.
    QTRY_VERIFY(window->tree()->isEnabled());
    const QAbstractItemModel *rows = window->tree()->model();
    const auto text = [rows](int row, int column, const QModelIndex &parent = QModelIndex()) {
        return rows->index(row, column, parent).data().toString();
    };
    // Three rows: the item for job 99 is left out.
    QCOMPARE(rows->rowCount(), 3);
    QVERIFY(!window->progressBar()->isVisible());
    QVERIFY(window->historyButton()->isVisibleTo(window));
    // Sorted by chunk id as numbers: 4, 9, 14.
    QCOMPARE(text(0, 0), QStringLiteral("4"));
    QCOMPARE(text(2, 0), QStringLiteral("14"));
    // Column 7 holds the span of 1061 - 1000 = 61 seconds.
    QCOMPARE(text(0, 7), QStringLiteral("00:01:01"));
    QCOMPARE(text(0, 3), QStringLiteral("Completed"));
    // Each item was acknowledged; the chunk of an unknown job was not.
    QTRY_COMPARE(peer.countOf(MessageCode::ChunksAck), 4);
    QCOMPARE(peer.messages(MessageCode::ChunksAck).first().payload, QByteArray("12\n0\n"));
    QCOMPARE(peer.messages(MessageCode::ChunksAck).last().payload, QByteArray("12\n14\n"));

    // History: the record of chunk 4 shows under it; the other stays filed.
    QMetaObject::invokeMethod(window, "downloadChunksHistory");
    QTRY_VERIFY(window->historyButton()->isEnabled());
    // The count covers both records, including the one for chunk 77, which has no row to show
    // under.
    QCOMPARE(window->historyCount(), 2);
    const QModelIndex first = rows->index(0, 0);
    // Chunk 4's row gains one child: record 100, with its rendering host in column 8.
    QCOMPARE(rows->rowCount(first), 1);
    QCOMPARE(text(0, 0, first), QStringLiteral("100"));
    QCOMPARE(text(0, 8, first), QStringLiteral("node_2"));
    QCOMPARE(peer.messages(MessageCode::JobChunkHistoryRequest).last().payload,
             QByteArray("12\n\n"));
    // Three history acknowledgements follow the two records.
    QTRY_COMPARE(peer.countOf(MessageCode::JobChunkHistoryAck), 3);

    // A change of one chunk refills its row; an invalidation hides the tree.
    chunk changed(nullptr, 9);
    // Rebuilds chunk 9 with the Errors status. Row 1 holds chunk 9, so its status text in column 3
    // must change.
    changed.Unmarshall(chunkText(12, 9, ChunkStatus::Errors));
    peer.send(MessageCode::ChunkChanged, changed.Marshall());
    QTRY_COMPARE(text(1, 3), QStringLiteral("Reported errors"));

    // Times not set yet show empty, never as the first day of 1970: a chunk
    // waiting for a node, and one that failed before it ended.
    struct Unset
    {
        int chunkId;
        int status;
        qint64 start;
        int column;
    };
    // Chunk 9 is sent as submitted with a start time of 0, so column 5 must be empty. Chunk 14 is
    // sent with errors, a start of 1000 and no end, so column 6 must be empty.
    for (const Unset &unset :
         {Unset{9, ChunkStatus::Submitted, 0, 5}, Unset{14, ChunkStatus::Errors, 1000, 6}}) {
        chunk waiting(nullptr, unset.chunkId);
        waiting.Unmarshall(chunkText(12, unset.chunkId, unset.status));
        waiting.setStartingTime(quint32(unset.start));
        waiting.setEndingTime(0);
        peer.send(MessageCode::ChunkChanged, waiting.Marshall());
        // Rows follow the numeric sort of 4, 9 and 14.
        const int row = unset.chunkId == 9 ? 1 : 2;
        // Both cases keep 0 under UserRole in column 6.
        QTRY_COMPARE(rows->index(row, 6).data(Qt::UserRole).toLongLong(), 0LL);
        QCOMPARE(text(row, unset.column), QString());
        QCOMPARE(text(row, 7), QString()); // no span without both times
    }
    // Invalidation hides the tree, shows the label and leaves nothing selected.
    peer.send(MessageCode::ChunksInvalidated, "12\n");
    QTRY_VERIFY(!window->tree()->isVisibleTo(window));
    QVERIFY(window->invalidatedLabel()->isVisibleTo(window));
    QVERIFY(window->selectedChunks().isEmpty());

    // Removes the responder so later tests get no scripted replies, then drains this test's
    // requests.
    peer.setResponder(nullptr);
    m_fixture->takeRequests();
}

void tst_QueueLink::chunksWindowKeepsNoReleasedChunks()
{
    job *item = m_fixture->model()->findJob(12);
    // The window is prepared directly, without sending a chunks request, and is then filled with
    // three locally appended chunks.
    item->prepareChunksView(m_fixture->console()->jobWindows());
    auto *window = dynamic_cast<chunksView *>(item->chunksWindow());
    QVERIFY(window);
    for (int id = 1; id <= 3; ++id)
        item->appendChunk(new chunk(item, id));
    window->setTreeEnabled(true);
    window->fillTree();
    window->tree()->selectAll();
    QCOMPARE(window->selectedChunks().size(), 3);

    // A new transfer starts: the job drops its chunks while the old rows
    // still show; reading them is safe until the rows are replaced.
    Dispatch dispatch(m_fixture->console());
    ScriptedPeer &peer = m_fixture->peer();
    peer.send(MessageCode::ChunksBegin, "12\n2\n");
    QTRY_VERIFY(!window->tree()->isEnabled());
    // The new transfer has emptied the job while the old rows are still shown.
    QCOMPARE(item->chunkCount(), 0);
    emit m_fixture->console()->displayChanged();
    // A display refresh leaves the selection of three old rows in place.
    QCOMPARE(window->selectedChunks().size(), 3);
    window->chunkActionResetRequeue();
    const Requests sent = m_fixture->takeRequests();
    // Two requests, both for job 12; the second lists chunks 1, 2 and 3 from the old rows.
    QCOMPARE(describe(sent), QStringLiteral("829:12|0| ; 942:12|1,2,3|"));
    peer.send(MessageCode::ChunksEnd, "12\n");
    QTRY_VERIFY(window->tree()->isEnabled());
    // A transfer that ends with no items leaves zero rows.
    QCOMPARE(window->tree()->model()->rowCount(), 0);

    // The job goes with its window.
    QPointer<QWidget> windowWidget(window);
    m_fixture->model()->removeJob(12);
    QTRY_VERIFY(windowWidget.isNull());
}

void tst_QueueLink::closedChunksWindowComesBack_data()
{
    QTest::addColumn<bool>("history"); // closed during the history download, else the chunks'
    QTest::newRow("closed while its chunks come") << false;
    QTest::newRow("closed while its history comes") << true;
}

// A chunks window the user closes while its download runs is filled and
// shown again when the download ends; asked for again, it stays up.
void tst_QueueLink::closedChunksWindowComesBack()
{
    QFETCH(bool, history);
    Dispatch dispatch(m_fixture->console());
    ScriptedPeer &peer = m_fixture->peer();
    job *item = m_fixture->model()->findJob(12);
    select({12});
    m_holder->view()->jobsActions(QStringLiteral("jobChunksDetails"));
    auto *window = dynamic_cast<chunksView *>(item->chunksWindow());
    QVERIFY(window);

    // The window is visible once the begin message arrives; each branch closes it at a different
    // point of the download.
    peer.send(MessageCode::ChunksBegin, "12\n2\n");
    QTRY_VERIFY(window->isVisible());
    if (history) {
        peer.send(MessageCode::ChunksItem, chunkText(12, 1, ChunkStatus::Completed));
        peer.send(MessageCode::ChunksItem, chunkText(12, 2, ChunkStatus::Completed));
        peer.send(MessageCode::ChunksEnd, "12\n");
        QTRY_VERIFY(window->tree()->isEnabled());
        QMetaObject::invokeMethod(window, "downloadChunksHistory");
        peer.send(MessageCode::JobChunkHistoryBegin, "12\n0\n0\n1\n");
        // Waits for the progress bar, so the window is closed while the history download is under
        // way.
        QTRY_VERIFY(window->progressBar()->isVisibleTo(window));
        window->close();
        peer.send(MessageCode::JobChunkHistoryItem, historyText(12, 1, 100));
        peer.send(MessageCode::JobChunkHistoryEnd, "12\n");
        QTRY_VERIFY(window->historyButton()->isEnabled());
        QCOMPARE(window->historyCount(), 1);
    } else {
        // Closed right after the begin message, before any chunk arrives.
        window->close();
        peer.send(MessageCode::ChunksItem, chunkText(12, 1, ChunkStatus::Completed));
        peer.send(MessageCode::ChunksItem, chunkText(12, 2, ChunkStatus::Completed));
        peer.send(MessageCode::ChunksEnd, "12\n");
        QTRY_VERIFY(window->tree()->isEnabled());
    }
    // The window shows again once the download ends, with both rows filled.
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(window->tree()->model()->rowCount(), 2);

    // Chunks detail again shows the same window.
    m_holder->view()->jobsActions(QStringLiteral("jobChunksDetails"));
    QVERIFY(window->isVisible());
    // The same window object, compared through the JobChunksWindow type that chunksWindow()
    // returns.
    QCOMPARE(item->chunksWindow(), static_cast<JobChunksWindow *>(window));
    window->close();
    // init loads job 12 again, so removing it here also removes the window before the next row.
    m_fixture->model()->removeJob(12);
}

// The bar's network flow switch reaches the console, which sends the new
// data-flow filter.
void tst_QueueLink::jobsFlowSwitchSendsTheFilter()
{
    Console *console = m_fixture->console();
    // With the filter set to 7, switching the flow off sends 6 and switching it back on sends 7.
    console->setNetFilter(7);
    console->changeJobsNetFilter(false);
    // Both sides are compared as text from describe, so a failure prints the requests that were
    // actually sent.
    QCOMPARE(describe(m_fixture->takeRequests()), describe(one(811, "6\n")));
    console->changeJobsNetFilter(true);
    QCOMPARE(describe(m_fixture->takeRequests()), describe(one(811, "7\n")));
}

ROVANE_TEST_MAIN(tst_QueueLink)
#include "tst_queuelink.moc"
