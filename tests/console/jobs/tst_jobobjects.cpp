/*
 * Tests single job records and the objects hung on them, outside any view: how folders aggregate,
 * how long a job lasts, and who owns a chunk list under Retain and Release. They also cover the
 * chunk and frames-check windows made through JobWindowFactories, the parent links left after a
 * folder goes, the own-job check against the login, the marshalled payload and the copy a preset
 * takes. Jobs come from makeJob and are given back with Release or ReleaseJob. runJobObjectsTests
 * is the entry the shared test main calls.
 */
#include "JobsTestSupport.h"

#include <jobs/chunk.h>
#include <jobs/historyChunk.h>
#include <jobs/jobPreset.h>

#include <rclientlib/RFarmConstants.h>

#include <QPointer>
#include <QtTest>

namespace JobStatus = RClientLib::JobStatus;

namespace {

// A chunks window that records what the job asks of it.
class FakeChunksWindow : public QWidget, public JobChunksWindow
{
public:
    QWidget *chunksWidget() override { return this; }
    void setChunksTitle(const QString &title) override { setWindowTitle(title); }
    void clearTree() override { ++cleared; }
    void updateChunk(chunk *updated) override { lastUpdated = updated; }

    int cleared = 0;
    chunk *lastUpdated = nullptr;
};

} // namespace

// QTest::qExec runs each private slot as one test function, in the order declared.
class TestJobObjects : public QObject
{
    Q_OBJECT

private slots:
    void folderAggregates();
    void durationOnlyWhenComplete();
    void chunkList();
    void chunkUpdateRelinksAndRefreshes();
    void chunksWindowLifecycle();
    void framesCheckReopensAfterClose();
    void retainedChildOutlivesFolder();
    void ownJobFollowsLogin();
    void payloadRoundTrip();
    void presetCopiesJob();
};

void TestJobObjects::folderAggregates()
{
    jobsBaseModel model;
    model.storeIncoming(makeJob(1, 0, 1));
    model.buildFromIncoming();
    job *folder = model.findJob(1);
    // A folder with no children reports progress 100 and no working nodes.
    QCOMPARE(folder->getProgress(), 100.0);
    QCOMPARE(folder->getWorkingNodes(), 0);

    const double progress[] = {100, 50, 0};
    for (int i = 0; i < 3; ++i) {
        job *child = makeJob(10 + i, 1);
        child->setProgress(progress[i]);
        child->setWorkingNodes(i + 1);
        QVERIFY(model.addJob(child));
    }
    // The mean of 100, 50 and 0 is 50; working nodes sum to 1 + 2 + 3 = 6.
    QCOMPARE(folder->getProgress(), 50.0);
    // The qualified call skips any override in job and must still give the folder's 50.
    QCOMPARE(folder->RClientLib::RJob::getProgress(), 50.0);
    QCOMPARE(folder->getWorkingNodes(), 6);

    // All children at 0 report 0; all at 100 report exactly 100.
    for (int i = 0; i < 3; ++i) {
        job *update = makeJob(10 + i, 1);
        model.updateJob(update);
    }
    QCOMPARE(folder->getProgress(), 0.0);
    // Each child swings between 100/3 and 100 a thousand times; round 999 is odd, so every child
    // ends at 100, and the mean must come out exactly 100 with no drift from the repeated updates.
    for (int round = 0; round < 1000; ++round) {
        for (int i = 0; i < 3; ++i) {
            job *update = makeJob(10 + i, 1);
            update->setProgress(round % 2 ? 100.0 : 100.0 / 3);
            model.updateJob(update);
        }
    }
    QCOMPARE(folder->getProgress(), 100.0);
}

void TestJobObjects::durationOnlyWhenComplete()
{
    QScopedPointer<job, ReleaseJob> item(makeJob(1, 0));
    item->setStartTime(1000);
    item->setEndTime(4600);
    item->setStatus(JobStatus::InProgress);
    // Start 1000 and end 4600: the duration stays 0 while the job is in progress and becomes 4600
    // - 1000 = 3600 once a completed status is set.
    QCOMPARE(item->duration(), qint64(0));
    item->setStatus(JobStatus::CompletedWarnings);
    QCOMPARE(item->duration(), qint64(3600));
}

void TestJobObjects::chunkList()
{
    job *item = makeJob(7, 0);
    // No list yet: the chunk is dropped, not leaked.
    QPointer<chunk> dropped = new chunk(item, 1);
    item->appendChunk(dropped);
    QVERIFY(dropped.isNull());
    QCOMPARE(item->chunkCount(), 0);
    QVERIFY(!item->chunks());

    // Empty factories still give the job its chunk list; after this, appendChunk keeps chunks.
    item->prepareChunksView({});
    QVERIFY(item->chunks());
    item->appendChunk(new chunk(item, 1));
    item->appendChunk(new chunk(item, 1));
    QCOMPARE(item->chunkCount(), 2);

    QPointer<chunk> kept = item->chunks()->first();
    // The extra reference keeps this chunk through clearChunks, still pointing at its job until
    // the job itself goes.
    kept->Retain();
    item->clearChunks();
    QCOMPARE(item->chunkCount(), 0);
    QVERIFY(!kept.isNull());
    QCOMPARE(kept->ownerJob(), item);
    item->Release();
    // The job is gone; the retained chunk no longer points at it.
    QVERIFY(!kept.isNull());
    QVERIFY(!kept->ownerJob());
    kept->Release();
}

void TestJobObjects::chunkUpdateRelinksAndRefreshes()
{
    FakeChunksWindow *window = new FakeChunksWindow;
    QPointer<FakeChunksWindow> guard = window;
    // The chunks factory hands back the one fake window; the frames-check factory is left empty.
    const JobWindowFactories windows{[window](job *) { return window; }, {}};
    jobsBaseModel model;
    model.addJob(makeJob(3, 0));
    job *item = model.findJob(3);
    item->prepareChunksView(windows);
    QCOMPARE(window->windowTitle(), QStringLiteral("Chunks detail - Job job 3 (3)"));
    chunk *held = new chunk(item, 5);
    item->appendChunk(held);

    // An update chunk without an owner, matched to the held chunk by id 5: its status and renderer
    // are copied into the held chunk, which keeps its owner and is the one passed to the window.
    chunk *update = new chunk(nullptr, 5);
    update->setJobId(3);
    update->setStatus(JobStatus::InProgressWarnings);
    update->setRenderedBy("node-1");
    item->updateChunk(update, nullptr);
    update->Release();
    QCOMPARE(held->getStatus(), 4);
    QCOMPARE(held->getRenderedBy(), QByteArray("node-1"));
    QCOMPARE(held->ownerJob(), item);
    QCOMPARE(window->lastUpdated, held);

    // No held chunk has id 99, so the window gets nothing.
    chunk *unknown = new chunk(nullptr, 99);
    window->lastUpdated = nullptr;
    item->updateChunk(unknown, nullptr);
    unknown->Release();
    QVERIFY(!window->lastUpdated);

    model.removeJob(3);
    // Removing the job takes its window with it, possibly on a later turn, hence the waiting
    // check.
    QTRY_VERIFY(guard.isNull());
}

void TestJobObjects::chunksWindowLifecycle()
{
    int made = 0;
    QPointer<FakeChunksWindow> window;
    const JobWindowFactories windows{[&](job *) {
                                         ++made;
                                         window = new FakeChunksWindow;
                                         return window.data();
                                     },
                                     {}};
    job *item = makeJob(4, 0);
    item->prepareChunksView(windows);
    item->appendChunk(new chunk(item, 1));
    window->show();
    // A second call reuses the window already made (the factory runs once) and empties the chunk
    // list.
    item->prepareChunksView(windows);
    QCOMPARE(made, 1);
    QCOMPARE(item->chunkCount(), 0);
    QVERIFY(window->isVisible());
    QCOMPARE(item->chunksWindow(), static_cast<JobChunksWindow *>(window.data()));
    item->Release();
    // The window may be the one whose slot let the job go: it is hidden at
    // once and deleted on a later turn.
    QVERIFY(!window.isNull());
    QVERIFY(!window->isVisible());
    QTRY_VERIFY(window.isNull());
}

void TestJobObjects::framesCheckReopensAfterClose()
{
    int made = 0;
    QPointer<QWidget> last;
    const JobWindowFactories windows{{}, [&](job *) {
                                         ++made;
                                         last = new QWidget;
                                         return last.data();
                                     }};
    job *item = makeJob(5, 0);
    item->openFramesCheck(windows);
    // While the frames-check window exists, opening again makes no new one.
    item->openFramesCheck(windows);
    QCOMPARE(made, 1);
    QPointer<QWidget> first = last;
    // Closing clears the job's pointer at once; the widget itself is deleted on a later turn.
    first->close();
    QVERIFY(!item->framesCheckWindow());
    QTRY_VERIFY(first.isNull());
    item->openFramesCheck(windows);
    QCOMPARE(made, 2);
    QPointer<QWidget> second = last;
    second->show();
    // Releasing the job hides the open window at once and deletes it later.
    item->Release();
    QVERIFY(!second.isNull());
    QVERIFY(!second->isVisible());
    QTRY_VERIFY(second.isNull());
}

void TestJobObjects::retainedChildOutlivesFolder()
{
    jobsBaseModel model;
    model.storeIncoming(makeJob(1, 0, 1));
    model.storeIncoming(makeJob(2, 1, 1));
    model.storeIncoming(makeJob(3, 2));
    model.buildFromIncoming();
    job *child = model.findJob(3);
    job *middle = model.findJob(2);
    child->Retain(); // a script holds it
    middle->Retain();
    QPointer<job> folderGuard = model.findJob(1);
    // Folder 1 was not retained and is deleted; the retained folder 2 and job 3 survive with their
    // link to each other intact.
    model.clear();
    QVERIFY(folderGuard.isNull());
    QCOMPARE(child->getJobId(), 3);
    QCOMPARE(middle->children().size(), 1);
    // Releasing the middle folder leaves its retained child with no parent.
    middle->Release();
    QVERIFY(!child->parentJob());
    child->Release();

    // Removal: a retained job survives, unlinked from the gone folder.
    model.storeIncoming(makeJob(1, 0, 1));
    model.storeIncoming(makeJob(3, 1));
    model.buildFromIncoming();
    child = model.findJob(3);
    child->Retain();
    model.removeJob(1);
    QVERIFY(!child->parentJob());
    QVERIFY(!model.hasJob(3));
    child->Release();
}

void TestJobObjects::ownJobFollowsLogin()
{
    QScopedPointer<job, ReleaseJob> item(makeJob(1, 0));
    item->setOwner("@directory@alice");
    job::setLoginName(QStringLiteral("alice"));
    // The owner is compared whole: a login matching only the part after the directory prefix is
    // not a match.
    QVERIFY(!item->isOwnJob());
    job::setLoginName(QStringLiteral("@directory@alice"));
    QVERIFY(item->isOwnJob());
    // The login name is static; clearing it keeps it from reaching other tests.
    job::setLoginName(QString());
}

void TestJobObjects::payloadRoundTrip()
{
    job *source = makeJob(42, 3);
    // A name with non-ASCII bytes and a memo with a newline check that both survive the payload.
    source->setName("Ren\xc3\xa9 shot 010");
    source->setAttributeString(QStringLiteral("memo"), QStringLiteral("first\nsecond"), true, false);
    QByteArray payload;
    marshallJob(payload, source);
    // Bytes after a NUL at the payload's end must not stop it from being read.
    payload.append('\0');
    payload.append("trailing garbage");
    job *copy = new job(-1);
    QVERIFY(unmarshallJob(payload, copy));
    QCOMPARE(copy->getJobId(), 42);
    QCOMPARE(copy->getName(), source->getName());
    QString memo;
    QVERIFY(copy->attributeString(QStringLiteral("memo"), memo));
    QCOMPARE(memo, QStringLiteral("first\nsecond"));
    // Unreadable input fails and leaves the copy's id at 42.
    QVERIFY(!unmarshallJob(QByteArray("not a job"), copy));
    QCOMPARE(copy->getJobId(), 42);
    copy->Release();
    source->Release();
}

void TestJobObjects::presetCopiesJob()
{
    job *source = makeJob(9, 0);
    source->setPriority(77);
    source->setAttributeString(QStringLiteral("memo"), QStringLiteral("notes"), true, true);
    {
        // The preset takes its own copy of the job, with its priority and attributes, named
        // Untitled by default.
        jobPreset preset(source);
        QCOMPARE(preset.name(), QStringLiteral("Untitled"));
        QVERIFY(preset.job() != source);
        QCOMPARE(preset.job()->getPriority(), 77);
        QString memo;
        QVERIFY(preset.job()->attributeString(QStringLiteral("memo"), memo));
    }
    // A preset made from null holds no job.
    jobPreset empty(nullptr);
    QVERIFY(!empty.job());
    source->Release();

    historyChunk *record = new historyChunk(12);
    QCOMPARE(record->getId(), 12);
    record->Release();
}

// Runs every slot of TestJobObjects with the command-line arguments and returns QTest's result.
int runJobObjectsTests(int argc, char **argv)
{
    TestJobObjects test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_jobobjects.moc"
