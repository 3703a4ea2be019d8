// The chunks window: a download from the scripted dispatcher through the
// console's socket, history, batched chunk actions and the window's own
// references to the chunks it shows.
#include "tst_queue.h"

#include <Console.h>
#include <DispatcherMessageCodes.h>
#include <JobView.h>
#include <JobViewHolder.h>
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
#include <QStatusBar>
#include <QtTest>

namespace {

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

QByteArray historyText(int jobId, int chunkId, int recordId)
{
    historyChunk record(recordId);
    record.setId(recordId);
    record.setJobId(jobId);
    record.setChunkId(chunkId);
    record.setStatus(1);
    record.setRenderingHost("node_2");
    return record.Marshall();
}

// The console's own message handler reads the socket, as when connected.
struct Dispatch
{
    explicit Dispatch(Console *console)
    {
        connection = QObject::connect(console->socket, &QHFTCPSocket::messageReady, console,
                                      &Console::socketMessageReady);
    }
    ~Dispatch() { QObject::disconnect(connection); }
    QMetaObject::Connection connection;
};

} // namespace

void tst_Queue::chunksDownloadAndHistory()
{
    Dispatch dispatch(m_fixture->console());
    ScriptedPeer &peer = m_fixture->peer();
    job *item = m_fixture->model()->findJob(12);
    // The dispatcher answers the chunks request with a transfer of three.
    peer.setResponder([](const ScriptedPeer::Message &message) {
        QList<ScriptedPeer::Reply> replies;
        if (message.code == MessageCode::ChunksRequest) {
            replies << ScriptedPeer::Reply{MessageCode::ChunksBegin, "12\n3\n"};
            for (int id = 1; id <= 3; ++id)
                replies << ScriptedPeer::Reply{MessageCode::ChunksItem,
                                               chunkText(12, id * 5 - 1, id == 1 ? 4 : 2)};
            replies << ScriptedPeer::Reply{MessageCode::ChunksItem, chunkText(99, 1, 4)};
            replies << ScriptedPeer::Reply{MessageCode::ChunksEnd, "12\n"};
        } else if (message.code == MessageCode::JobChunkHistoryRequest) {
            replies << ScriptedPeer::Reply{MessageCode::JobChunkHistoryBegin, "12\n0\n0\n2\n"};
            replies << ScriptedPeer::Reply{MessageCode::JobChunkHistoryItem, historyText(12, 4, 100)};
            replies << ScriptedPeer::Reply{MessageCode::JobChunkHistoryItem, historyText(12, 77, 101)};
            replies << ScriptedPeer::Reply{MessageCode::JobChunkHistoryEnd, "12\n"};
        }
        return replies;
    });

    select({12});
    m_holder->view()->jobsActions(QStringLiteral("jobChunksDetails"));
    auto *window = dynamic_cast<chunksView *>(item->chunksWindow());
    QVERIFY(window);
    QTRY_VERIFY(window->tree()->isEnabled());
    QCOMPARE(window->tree()->topLevelItemCount(), 3);
    QVERIFY(!window->progressBar()->isVisible());
    QVERIFY(window->historyButton()->isVisibleTo(window));
    // Sorted by chunk id as numbers: 4, 9, 14.
    QCOMPARE(window->tree()->topLevelItem(0)->text(0), QStringLiteral("4"));
    QCOMPARE(window->tree()->topLevelItem(2)->text(0), QStringLiteral("14"));
    QCOMPARE(window->tree()->topLevelItem(0)->text(7), QStringLiteral("00:01:01"));
    QCOMPARE(window->tree()->topLevelItem(0)->text(3), QStringLiteral("Completed"));
    // Each item was acknowledged; the chunk of an unknown job was not.
    QTRY_COMPARE(peer.countOf(MessageCode::ChunksAck), 4);
    QCOMPARE(peer.messages(MessageCode::ChunksAck).first().payload, QByteArray("12\n0\n"));
    QCOMPARE(peer.messages(MessageCode::ChunksAck).last().payload, QByteArray("12\n14\n"));

    // History: the record of chunk 4 shows under it; the other stays filed.
    QMetaObject::invokeMethod(window, "downloadChunksHistory");
    QTRY_VERIFY(window->historyButton()->isEnabled());
    QCOMPARE(window->historyCount(), 2);
    QTreeWidgetItem *first = window->tree()->topLevelItem(0);
    QCOMPARE(first->childCount(), 1);
    QCOMPARE(first->child(0)->text(0), QStringLiteral("100"));
    QCOMPARE(first->child(0)->text(8), QStringLiteral("node_2"));
    QCOMPARE(peer.messages(MessageCode::JobChunkHistoryRequest).last().payload,
             QByteArray("12\n\n"));
    QTRY_COMPARE(peer.countOf(MessageCode::JobChunkHistoryAck), 3);

    // A change of one chunk refills its row; an invalidation hides the tree.
    chunk changed(nullptr, 9);
    changed.Unmarshall(chunkText(12, 9, 16));
    peer.send(MessageCode::ChunkChanged, changed.Marshall());
    QTRY_COMPARE(window->tree()->topLevelItem(1)->text(3), QStringLiteral("Reported errors"));
    peer.send(MessageCode::ChunksInvalidated, "12\n");
    QTRY_VERIFY(!window->tree()->isVisibleTo(window));
    QVERIFY(window->invalidatedLabel()->isVisibleTo(window));
    QVERIFY(window->selectedChunks().isEmpty());

    peer.setResponder(nullptr);
    m_fixture->takeRequests();
}

void tst_Queue::chunksRequeueInBatches()
{
    job *item = m_fixture->model()->findJob(12);
    item->prepareChunksView();
    auto *window = dynamic_cast<chunksView *>(item->chunksWindow());
    QVERIFY(window);
    for (int id = 1; id <= 2500; ++id) {
        auto *held = new chunk(item, id);
        held->setStatus(id == 2500 ? 1 : 4);
        item->appendChunk(held);
    }
    auto *history = new historyChunk(5);
    history->setJobId(12);
    history->setChunkId(3);
    window->addHistoryChunk(history);
    window->setTreeEnabled(true);
    window->fillTree();
    window->tree()->selectAll();

    // Without the remote log browser the log actions say so and send nothing.
    QStatusBar *bar = m_fixture->console()->statusBar();
    window->chunkActionOpenLog();
    QCOMPARE(bar->currentMessage(), QStringLiteral("Open chunk's log: not available yet"));
    window->chunkActionOpenLogExt();
    QCOMPARE(bar->currentMessage(),
             QStringLiteral("Open chunk's log in external viewer: not available yet"));
    QVERIFY(m_fixture->takeRequests().isEmpty());

    // 2499 completed chunks: three messages of 1000, 1000 and 499 ids.
    window->chunkActionRequeue();
    const Requests requeued = m_fixture->takeRequests();
    QCOMPARE(requeued.size(), 3);
    QList<int> counts;
    for (const auto &request : requeued) {
        QCOMPARE(request.first, 879);
        const QList<QByteArray> lines = request.second.split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QByteArray("12"));
        QVERIFY(!lines.at(1).endsWith(','));
        counts << lines.at(1).split(',').size();
    }
    QCOMPARE(counts, (QList<int>{1000, 1000, 499}));

    // Set as completed takes only the chunk on hold; reset takes all.
    window->chunkActionComplete();
    QCOMPARE(describe(m_fixture->takeRequests()), describe(one(880, "12\n2500\n")));
    window->chunkActionResetRequeue();
    QCOMPARE(m_fixture->takeRequests().size(), 3);

    // A history row first in the selection: nothing is sent.
    window->tree()->clearSelection();
    QTreeWidgetItem *chunkRow = window->tree()->topLevelItem(2);
    QCOMPARE(chunkRow->childCount(), 1);
    chunkRow->child(0)->setSelected(true);
    window->tree()->topLevelItem(0)->setSelected(true);
    window->chunkActionRequeue();
    window->chunkActionResetRequeue();
    QVERIFY(m_fixture->takeRequests().isEmpty());

    // Without the right to manage the job the keys and actions send nothing.
    m_fixture->console()->rights = 0x400000000ULL;
    window->tree()->clearSelection();
    window->tree()->topLevelItem(0)->setSelected(true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_R, Qt::ControlModifier);
    QApplication::sendEvent(window->tree(), &release);
    QVERIFY(m_fixture->takeRequests().isEmpty());
    m_fixture->console()->rights = 0x10000000ULL;
    QApplication::sendEvent(window->tree(), &release);
    QCOMPARE(describe(m_fixture->takeRequests()), describe(one(879, "12\n1\n")));
}

void tst_Queue::chunksWindowKeepsNoReleasedChunks()
{
    job *item = m_fixture->model()->findJob(12);
    item->prepareChunksView();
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
    QCOMPARE(item->chunkCount(), 0);
    emit m_fixture->console()->displayChanged();
    QCOMPARE(window->selectedChunks().size(), 3);
    window->chunkActionResetRequeue();
    const Requests sent = m_fixture->takeRequests();
    QCOMPARE(describe(sent), QStringLiteral("829:12|0| ; 942:12|1,2,3|"));
    peer.send(MessageCode::ChunksEnd, "12\n");
    QTRY_VERIFY(window->tree()->isEnabled());
    QCOMPARE(window->tree()->topLevelItemCount(), 0);

    // The job goes with its window.
    QPointer<QWidget> windowWidget(window);
    m_fixture->model()->removeJob(12);
    QTRY_VERIFY(windowWidget.isNull());
}
