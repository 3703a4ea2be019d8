/*
 * Tests the job XML readers and writers: job documents in memory buffers, presets, history-chunk
 * archives, and the queue cache kept on disk between console runs. Local helpers wrap
 * writeJobsFile and readJobsFile around a QBuffer. Other helpers build a job with every field set
 * through the fields visitor, and fill a model with folders, attributes and chunks whose texts
 * force escaping and encoding. Most tests write, read back and compare fields, or compare through
 * described, which serialises read jobs again so that two readers can be compared byte for byte.
 * The cache tests also set up FIFOs, links, folders and files owned by another user, with a
 * watchdog thread that unblocks an open left waiting.
 */
#include "JobsTestSupport.h"

#include <jobs/HistoryChunkArchive.h>
#include <jobs/JobFiles.h>
#include <jobs/JobXml.h>
#include <jobs/QueueFile.h>
#include <jobs/chunk.h>
#include <jobs/historyChunk.h>
#include <jobs/jobPreset.h>

#include <rframework/XmlTargetReader.h>
#include <rframework/XmlTargetWriter.h>

#include <rclientlib/RFarmConstants.h>

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace JobStatus = RClientLib::JobStatus;

namespace {

// Text that XML 1.0 cannot carry as is, next to plain non-ASCII text.
const QByteArray kAwkwardName("Sc\xc3\xa8ne \x01\x1b[31m\r\n\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xac\x7f");

// Writes the jobs into an in-memory buffer and returns the bytes, always with the same address and
// user. withFlags adds the paused, locked and archived flags. lastUpdate, when given, is the stamp
// that readJobs hands back.
QByteArray writeJobs(const QList<job *> &jobs, bool withChunks, bool withFlags = false,
                     const qint64 *lastUpdate = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer;
    initJobsXmlWriter(writer);
    writeJobsFile(writer, &buffer, jobs, withChunks, QStringLiteral("farm.local"),
                  QStringLiteral("\xc3\xa9mile"), lastUpdate, withFlags);
    // The buffer was opened empty and write-only, so data() holds exactly what the writer
    // produced.
    return buffer.data();
}

// Reads a document from memory and appends the jobs it reads to jobs; the caller must release
// them. The address and user are read but discarded.
bool readJobs(const QByteArray &document, QList<job *> &jobs, QString *error = nullptr,
              bool withFlags = false, qint64 *lastUpdate = nullptr)
{
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader;
    QString address;
    QString user;
    const bool ok = readJobsFile(reader, &buffer, jobs, address, user, lastUpdate, withFlags);
    // The reader's error text is copied whether or not the read succeeded. Callers use it only on
    // failure or as a QVERIFY2 message.
    if (error)
        *error = reader.errorString();
    return ok;
}

// Releases one reference per job and empties the list so the same list can take the next read.
void releaseAll(QList<job *> &jobs)
{
    for (job *item : jobs)
        item->Release();
    jobs.clear();
}

// A job with a distinct value in every field.
job *fullJob()
{
    job *item = new job(-1);
    RClientLib::RJob::Fields values = item->fields();
    // counter gives each visited field its own value. A double visited while counter is 3 gets
    // 1234567 + 3/8 = 1234567.375, a fraction the text round trip must keep.
    int counter = 1;
    values.visit([&](auto kind, const char *, auto &member) {
        using Kind = decltype(kind);
        using Type = typename Kind::Type;
        // Bools become true. Texts, doubles and integers each take the next counter value, so no
        // two of them match. Fields of any other type are left as they were.
        if constexpr (std::is_same_v<Type, bool>)
            member = true;
        else if constexpr (std::is_same_v<Type, QByteArray>)
            member = QByteArray("text ") + QByteArray::number(counter++) + kAwkwardName;
        else if constexpr (std::is_same_v<Type, double>)
            member = 1234567.0 + counter++ / 8.0;
        else if constexpr (std::is_integral_v<Type>)
            member = Type(counter++);
    });
    // Two attributes with different flag values. The second uses the awkward text as its key, so
    // attribute names must be encoded too.
    values.attributesMap.insert("memo", {kAwkwardName, true, false, false});
    values.attributesMap.insert(kAwkwardName, {"v", false, true, false});
    // Set after the visit, so this replaces whatever value the visit gave it.
    values.submissionTime = Q_INT64_C(4102444800); // beyond 2038
    item->setFields(values);
    return item;
}

// A queue of folders and jobs that exercises every way a value is written:
// all fields set, texts to escape or encode, attributes, chunks (none, an
// empty list, several), the flags.
void fillQueue(jobsBaseModel &model)
{
    // Folder 1 is paused, and its name holds XML special characters, a tab and a newline.
    job *folder = makeJob(1, 0, 1);
    folder->setPaused(true);
    folder->setName("a <folder> & \"quotes\" 'too'\twith\ntab and line");
    model.storeIncoming(folder);
    // The full job becomes job 2 under folder 1. It gets an empty chunk list, so an empty chunks
    // element is written for it.
    job *full = fullJob();
    full->setJobId(2);
    full->setParentId(1);
    full->setLocked(true);
    full->ensureChunkList();
    model.storeIncoming(full);
    job *plain = makeJob(3, 1, 0, JobStatus::Completed);
    plain->setArchivied(true);
    // Both the key and the value hold characters that XML must escape.
    plain->setAttributeString(QStringLiteral("k<\"&>\t\n"), QStringLiteral("v <&> \"x\"\t\n\u00e9"), true, true);
    plain->ensureChunkList();
    for (int id = 1; id <= 3; ++id) {
        // Three chunks with float start frames 1/3, 2/3 and 1; the second one's result is the
        // awkward text.
        chunk *part = new chunk(plain, id);
        part->setStartFrame(float(id) / 3.0f);
        part->setResult(id == 2 ? kAwkwardName : QByteArray("ok & <done>"));
        plain->appendChunk(part);
    }
    model.storeIncoming(plain);
    model.storeIncoming(makeJob(4, 0));
    // The tree is built from the four stored records only here, once all of them are in.
    model.buildFromIncoming();
}

// Jobs as the stream writer writes them, for comparing what two readers
// read.
QByteArray described(const QList<job *> &jobs)
{
    // A fixed stamp, with chunks and flags on, makes the output depend only on the jobs.
    const qint64 stamp = 1;
    return writeJobs(jobs, true, true, &stamp);
}

// Errors are not reported: a file that fails to open reads as empty bytes.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

class TestJobFiles : public QObject
{
    Q_OBJECT

private slots:
    void jobRoundTrip();
    void flagsOnlyWithCache();
    void chunksElement();
    void floatsShortestForm_data();
    void floatsShortestForm();
    void booleanTexts_data();
    void booleanTexts();
    void unknownElementsSkipped();
    void treeOrder();
    void refusedDocuments_data();
    void refusedDocuments();
    void presetsRoundTrip();
    void historyArchive();
    void queueCacheAcrossReconnect();
    void queueCacheOnlyFromARegularFileOfTheUsers_data();
    void queueCacheOnlyFromARegularFileOfTheUsers();
    void failedWritesReported();
    void queueFileAsTheStreamWriterWritesIt();
    void queueFileReadsAsTheStreamReader_data();
    void queueFileReadsAsTheStreamReader();
};

void TestJobFiles::jobRoundTrip()
{
    job *source = fullJob();
    // The stamp is above 2^32, so it checks that lastUpdate is not cut to 32 bits.
    const qint64 stamp = Q_INT64_C(5000000000);
    const QByteArray document = writeJobs({source}, false, true, &stamp);
    QList<job *> jobs;
    QString error;
    qint64 readStamp = 0;
    QVERIFY2(readJobs(document, jobs, &error, true, &readStamp), qPrintable(error));
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(readStamp, stamp);
    const auto expected = source->fields();
    const auto actual = jobs.first()->fields();
    // Guards against the loop below passing vacuously: both attributes from fullJob must be there.
    QVERIFY(expected.attributesMap.size() == 2);
    // Keys are compared as ordered lists, so the read map must hold exactly the same keys.
    QCOMPARE(actual.attributesMap.keys(), expected.attributesMap.keys());
    for (auto it = expected.attributesMap.cbegin(); it != expected.attributesMap.cend(); ++it) {
        QCOMPARE(actual.attributesMap.value(it.key()).value, it->value);
        QCOMPARE(actual.attributesMap.value(it.key()).state, it->state);
        QCOMPARE(actual.attributesMap.value(it.key()).substitution, it->substitution);
    }
    QCOMPARE(actual.name, expected.name);
    QCOMPARE(actual.submissionTime, expected.submissionTime);
    QCOMPARE(actual.progress, expected.progress);
    QCOMPARE(actual.overrideMinimumRamValue, expected.overrideMinimumRamValue);
    QCOMPARE(actual.overrideErrorExitCodesValue, expected.overrideErrorExitCodesValue);
    // Every field but the attributes' unwritten extra flag comes back.
    auto comparable = expected;
    for (auto &entry : comparable.attributesMap)
        entry.extra = false;
    QVERIFY(actual == comparable);
    releaseAll(jobs);
    source->Release();
}

void TestJobFiles::flagsOnlyWithCache()
{
    job *source = makeJob(3, 0);
    source->setPaused(true);
    source->setLocked(true);
    source->setArchivied(true);
    QList<job *> jobs;
    // Written without flags, so none of the three set flags come back.
    QVERIFY(readJobs(writeJobs({source}, false), jobs));
    QVERIFY(!jobs.first()->getPaused() && !jobs.first()->getLocked() && !jobs.first()->getArchivied());
    releaseAll(jobs);

    // With flags on both when writing and when reading, all three survive.
    const QByteArray document = writeJobs({source}, false, true);
    QVERIFY(readJobs(document, jobs, nullptr, true));
    QVERIFY(jobs.first()->getPaused() && jobs.first()->getLocked() && jobs.first()->getArchivied());
    releaseAll(jobs);
    // A job file read as a job file never carries them.
    QVERIFY(readJobs(document, jobs));
    QVERIFY(!jobs.first()->getPaused());
    releaseAll(jobs);
    source->Release();
}

void TestJobFiles::chunksElement()
{
    job *item = makeJob(4, 0);
    // With no chunk list at all, no chunks element is written. An empty list writes an empty
    // element, but only when chunks are requested.
    QVERIFY(!writeJobs({item}, true).contains("<chunks"));
    item->ensureChunkList();
    QVERIFY(writeJobs({item}, true).contains("<chunks/>"));
    QVERIFY(!writeJobs({item}, false).contains("<chunks"));
    chunk *part = new chunk(item, 8);
    // 1234567 and 0.1 as floats check that float precision survives the text form.
    part->setStartFrame(1234567.0f);
    part->setByFrame(0.1f);
    part->setResult(kAwkwardName);
    item->appendChunk(part);
    QList<job *> jobs;
    QVERIFY(readJobs(writeJobs({item}, true), jobs));
    QCOMPARE(jobs.first()->chunkCount(), 1);
    const chunk *read = jobs.first()->chunks()->first();
    QCOMPARE(read->getChunkId(), 8);
    QCOMPARE(read->getStartFrame(), 1234567.0f);
    QCOMPARE(read->getByFrame(), 0.1f);
    QCOMPARE(read->getResult(), kAwkwardName);
    // Read chunks point back to the job that read them, not to the source.
    QCOMPARE(read->ownerJob(), jobs.first());
    releaseAll(jobs);
    item->Release();
}

void TestJobFiles::floatsShortestForm_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("half") << 0.5 << "0.5";
    QTest::newRow("two") << 2.0 << "2";
    QTest::newRow("1001.25") << 1001.25 << "1001.25";
    QTest::newRow("1234567") << 1234567.0 << "1234567";
    // The expected text is the shortest one that reads back as the same double. 100/3 needs 17
    // significant digits, and 0.00001 takes exponent form.
    QTest::newRow("third") << 100.0 / 3 << "33.333333333333336";
    QTest::newRow("tiny") << 0.00001 << "1e-05";
}

void TestJobFiles::floatsShortestForm()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    job *item = makeJob(1, 0);
    item->setProgress(value);
    const QByteArray document = writeJobs({item}, false);
    QVERIFY2(document.contains("<progress>" + text.toLatin1() + "</progress>"), document.constData());
    QList<job *> jobs;
    QVERIFY(readJobs(document, jobs));
    QCOMPARE(jobs.first()->getProgress(), value);
    releaseAll(jobs);
    item->Release();

    // Both forms read back.
    QByteArray older = document;
    // The value is replaced with a six-significant-digit exponent form. It reads as 1234570
    // whatever the row wrote, so the old style is still accepted.
    older.replace("<progress>" + text.toLatin1() + "</progress>", "<progress>1.23457e+06</progress>");
    QVERIFY(readJobs(older, jobs));
    QCOMPARE(jobs.first()->getProgress(), 1234570.0);
    releaseAll(jobs);
}

void TestJobFiles::booleanTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("value");
    // Only a whole number other than zero reads as true. Words, "true" included, and empty text
    // read as false.
    QTest::newRow("1") << "1" << true;
    QTest::newRow("2") << "2" << true;
    QTest::newRow("-1") << "-1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("true") << "true" << false;
    QTest::newRow("yes") << "yes" << false;
}

void TestJobFiles::booleanTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, value);
    // A minimal document: a declaration, a version 8.0 root, and one job with one field.
    const QByteArray document = "<?xml version=\"1.0\"?><Rovane version=\"8.0\"><Job><overrideMailAddress>"
                                + text.toUtf8() + "</overrideMailAddress></Job></Rovane>";
    QList<job *> jobs;
    QVERIFY(readJobs(document, jobs));
    QCOMPARE(jobs.first()->getOverrideMailAddress(), value);
    releaseAll(jobs);
}

void TestJobFiles::unknownElementsSkipped()
{
    // Unknown elements at any depth are skipped together with their content. The Job inside Extra,
    // the future element and the Other sibling of the chunk are all ignored, while lastUpdateTime
    // after the jobs is still read.
    const QByteArray document =
        "<?xml version=\"1.0\"?><Rovane version=\"8.0\" dispatcherAddress=\"d\" username=\"u\">"
        "<Extra><Job><id>99</id></Job></Extra>"
        "<Job><future><nested>1</nested></future><id>5</id><name>five</name>"
        "<chunks><Other/><Chunk><chunkId>3</chunkId><later/></Chunk></chunks></Job>"
        "<lastUpdateTime>77</lastUpdateTime></Rovane>";
    QList<job *> jobs;
    qint64 stamp = 0;
    QVERIFY(readJobs(document, jobs, nullptr, false, &stamp));
    // Only job 5 is read; job 99 inside Extra must not count.
    QCOMPARE(jobs.size(), 1);
    QCOMPARE(jobs.first()->getJobId(), 5);
    QCOMPARE(jobs.first()->getName(), QByteArray("five"));
    QCOMPARE(jobs.first()->chunkCount(), 1);
    QCOMPARE(stamp, qint64(77));
    releaseAll(jobs);
}

void TestJobFiles::treeOrder()
{
    jobsBaseModel model;
    model.storeIncoming(makeJob(1, 0, 1));
    model.storeIncoming(makeJob(2, 1));
    model.storeIncoming(makeJob(3, 1, 1));
    model.storeIncoming(makeJob(4, 3));
    model.buildFromIncoming();
    QList<job *> jobs;
    QVERIFY(readJobs(writeJobs(model.rootJobs().toList(), false), jobs));
    QList<int> ids;
    for (const job *item : jobs)
        ids.append(item->getJobId());
    // Each job is written after its children, depth-first. Folder 1 holds 2 and folder 3, and 3
    // holds 4, so the order is 2, 4, 3, 1.
    QCOMPARE(ids, (QList<int>{2, 4, 3, 1}));
    releaseAll(jobs);
}

void TestJobFiles::refusedDocuments_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("jobsRead");

    const QByteArray job = "<Job><id>1</id><name>a</name></Job>";
    // The version must be exactly 8.0. Both 7.0 and 8.00 are refused with the same message as a
    // wrong root.
    QTest::newRow("version 7.0") << QByteArray("<Rovane version=\"7.0\">" + job + "</Rovane>")
                                 << "Invalid preset structure file." << 0;
    QTest::newRow("version 8.00") << QByteArray("<Rovane version=\"8.00\">" + job + "</Rovane>")
                                  << "Invalid preset structure file." << 0;
    QTest::newRow("other root") << QByteArray("<Workspaces version=\"8.0\">" + job + "</Workspaces>")
                                << "Invalid preset structure file." << 0;
    // An empty error column means the message is not checked for that row.
    QTest::newRow("empty file") << QByteArray() << "" << 0;
    // The read fails, yet both complete jobs and the partly read third one are returned: 3 in all.
    QTest::newRow("cut in third job")
        << QByteArray("<Rovane version=\"8.0\">" + job + job + "<Job><id>3</id><na") << "" << 3;
    // A field that holds an element fails the read, but only after its job has been listed.
    QTest::newRow("field with children")
        << QByteArray("<Rovane version=\"8.0\"><Job><id><x/></id></Job></Rovane>") << "" << 1;
}

void TestJobFiles::refusedDocuments()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, error);
    QFETCH(int, jobsRead);
    QList<job *> jobs;
    QString message;
    QVERIFY(!readJobs(document, jobs, &message));
    if (!error.isEmpty())
        QCOMPARE(message, error);
    QCOMPARE(jobs.size(), jobsRead);
    releaseAll(jobs);

    // The same envelope and well-formedness rules hold for presets and
    // archives (for them a Job under the root is just an unknown element).
    if (QByteArray(QTest::currentDataTag()) == "field with children")
        return;
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader;
    QList<jobPreset *> presets;
    QVERIFY(!readPresetsFile(reader, &buffer, presets));
    qDeleteAll(presets);
    // Rewound so the archive reader sees the same bytes from the start.
    buffer.seek(0);
    QList<historyChunk *> records;
    XmlTargetReader archiveReader(&records);
    QVERIFY(!readHistoryChunksArchive(archiveReader, &buffer));
    if (!error.isEmpty())
        QCOMPARE(archiveReader.errorString(), QStringLiteral("Invalid archive structure file."));
    for (historyChunk *record : records)
        record->Release();
}

void TestJobFiles::presetsRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Presets.xml"));
    job *source = fullJob();
    // Two presets of the same job. Only the first is named, so the second one comes back as
    // Untitled.
    QList<jobPreset *> presets{new jobPreset(source), new jobPreset(source)};
    presets.first()->setName(QString::fromUtf8(kAwkwardName));
    QString error;
    QVERIFY2(savePresetsFile(path, presets, &error), qPrintable(error));

    QList<jobPreset *> read;
    QVERIFY2(loadPresetsFile(path, read, &error), qPrintable(error));
    QCOMPARE(read.size(), 2);
    QCOMPARE(read.first()->name(), QString::fromUtf8(kAwkwardName));
    QCOMPARE(read.last()->name(), QStringLiteral("Untitled"));
    QCOMPARE(read.first()->job()->getName(), source->getName());
    QVERIFY(!read.first()->job()->getPaused());
    qDeleteAll(read);
    read.clear();

    // A preset without name or job still reads.
    QBuffer buffer;
    buffer.setData("<Rovane version=\"8.0\"><Preset><junk>1</junk></Preset></Rovane>");
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader;
    QVERIFY(readPresetsFile(reader, &buffer, read));
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first()->name(), QStringLiteral("Untitled"));
    // A Preset with only an unknown child still gets a job.
    QVERIFY(read.first()->job());
    qDeleteAll(read);
    qDeleteAll(presets);
    source->Release();
}

void TestJobFiles::historyArchive()
{
    QList<historyChunk *> records;
    // Two records that differ in id and in isAssembler, with float frames and an end time past
    // 2038.
    for (int i = 0; i < 2; ++i) {
        historyChunk *record = new historyChunk(i + 1);
        record->setJobName(kAwkwardName);
        record->setStartFrame(1.5f);
        record->setEndFrame(1234567.0f);
        record->setStepBy(1);
        record->setIsAssembler(i == 1);
        record->setEndTime(Q_INT64_C(4102444800));
        records.append(record);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    XmlTargetWriter writer(&records);
    QVERIFY(writeHistoryChunksArchive(writer, &buffer));
    // The float 1.5 is written in short form, and the bool is written as 1.
    QVERIFY(buffer.data().contains("<startFrame>1.5</startFrame>"));
    QVERIFY(buffer.data().contains("<isAssembler>1</isAssembler>"));

    QList<historyChunk *> read;
    buffer.close();
    // QBuffer keeps its data across close, so reopening it read-only reads back what was written.
    buffer.open(QIODevice::ReadOnly);
    XmlTargetReader reader(&read);
    QVERIFY2(readHistoryChunksArchive(reader, &buffer), qPrintable(reader.errorString()));
    QCOMPARE(read.size(), 2);
    for (int i = 0; i < 2; ++i)
        QVERIFY(static_cast<RClientLib::RHistoryChunk &>(*read.at(i))
                == static_cast<RClientLib::RHistoryChunk &>(*records.at(i)));
    for (historyChunk *record : read + records)
        record->Release();
}

void TestJobFiles::queueCacheAcrossReconnect()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queue.xml"));
    jobsBaseModel model;
    job *folder = makeJob(1, 0, 1);
    folder->setPaused(true);
    model.storeIncoming(folder);
    job *locked = makeJob(2, 1);
    locked->setLocked(true);
    locked->setName(kAwkwardName);
    model.storeIncoming(locked);
    job *archived = makeJob(3, 0, 0, JobStatus::Completed);
    archived->setArchivied(true);
    model.storeIncoming(archived);
    model.buildFromIncoming();
    // Job 2 gets one chunk, id 6, which the cache must keep and return after reloading.
    model.findJob(2)->prepareChunksView({});
    model.findJob(2)->appendChunk(new chunk(model.findJob(2), 6));

    // Disconnection: save, keep copies, clear.
    QString error;
    QVERIFY2(model.saveCache(path, QStringLiteral("farm:9781"), QStringLiteral("alice"), &error),
             qPrintable(error));
    // The save sets a positive lastUpdateTime, which the restarted model must read back.
    const qint64 savedAt = model.lastUpdateTime();
    QVERIFY(savedAt > 0);
    // cacheJobs keeps copies among the incoming records, so after clear the three jobs are still
    // incoming.
    model.cacheJobs();
    model.clear();
    QCOMPARE(model.incomingCount(), 3);

    // A new console start reads the cache back.
    jobsBaseModel restarted;
    QVERIFY2(restarted.loadCache(path, &error), qPrintable(error));
    QCOMPARE(restarted.lastUpdateTime(), savedAt);
    QVERIFY(restarted.cacheMatches(QStringLiteral("farm:9781"), QStringLiteral("alice")));
    QVERIFY(!restarted.cacheMatches(QStringLiteral("farm:9781"), QStringLiteral("bob")));
    QVERIFY(!restarted.cacheMatches(QStringLiteral("other:9781"), QStringLiteral("alice")));
    QCOMPARE(restarted.findIncoming(2)->chunkCount(), 1);

    // Changes since the cache: 3 removed, 2 changed, 4 new.
    restarted.setTransferRunning(true);
    restarted.dropIncoming(3);
    job *changed = makeJob(2, 1);
    changed->setName("changed");
    changed->setLocked(true);
    restarted.storeIncoming(changed);
    restarted.storeIncoming(makeJob(4, 1));
    restarted.buildFromIncoming();
    QCOMPARE(restarted.jobCount(), 3);
    // Folder 1 keeps its paused flag from the cache, although no change mentioned it.
    QVERIFY(restarted.findJob(1)->getPaused());
    QCOMPARE(restarted.counter(jobsBaseModel::PausedCount), 1);
    // The one locked job is the changed job 2; the archived job 3 is gone, so it adds nothing.
    QCOMPARE(restarted.counter(jobsBaseModel::LockedCount), 1);
    QCOMPARE(restarted.findJob(2)->getName(), QByteArray("changed"));
    QCOMPARE(checkModel(restarted), QString());

    // The in-memory copies kept the flags too, including archived.
    model.buildFromIncoming();
    QCOMPARE(model.counter(jobsBaseModel::ArchivedCount), 1);
    QCOMPARE(model.findJob(2)->getName(), kAwkwardName);

    // A cache that cannot be read leaves no address to match.
    QFile broken(path);
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Cut inside a Job, so the root and its matching address and user are seen, but the read still
    // fails.
    broken.write("<Rovane version=\"8.0\" dispatcherAddress=\"farm:9781\" username=\"alice\"><Job>");
    broken.close();
    QVERIFY(!restarted.loadCache(path));
    // A failed load keeps no address, so cacheMatches cannot succeed afterwards.
    QVERIFY(restarted.cacheAddress().isEmpty());
    QVERIFY(!restarted.loadCache(dir.filePath(QStringLiteral("missing.xml"))));
}

void TestJobFiles::queueCacheOnlyFromARegularFileOfTheUsers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO") << QStringLiteral("fifo");
    QTest::newRow("a link to a cache") << QStringLiteral("link");
    QTest::newRow("a folder") << QStringLiteral("folder");
    QTest::newRow("another user's cache") << QStringLiteral("foreign");
}

// The cache is read only from a regular file of the user's: anything else
// in its place is refused at once with its reason, and leaves no cache to
// ask the changes since for, so the queue is downloaded whole. A FIFO would
// otherwise hold the console's start until some writer came.
void TestJobFiles::queueCacheOnlyFromARegularFileOfTheUsers()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.xml"));
    const QString path = dir.filePath(QStringLiteral("queue.xml"));
    {
        jobsBaseModel writer;
        // The real cache is written by its own model in an inner scope, away from the model under
        // test.
        writer.addJob(makeJob(1, 0));
        QVERIFY(writer.saveCache(real, QStringLiteral("farm:9781"), QStringLiteral("alice")));
    }
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    } else if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(real, path));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else {
        // chown needs root; otherwise this row is skipped.
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QVERIFY(QFile::copy(real, path));
        // The copy is handed to another uid and gid, so it is not the running user's file.
        QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
    }

    jobsBaseModel model;
    // Loading the real cache first gives the model a matching cache. The checks after the failed
    // load then show that the failure cleared it.
    QVERIFY(model.loadCache(real));
    QVERIFY(model.cacheMatches(QStringLiteral("farm:9781"), QStringLiteral("alice")));
    // Should the open wait for a writer after all, one comes once the
    // test's limit is over, so that the test ends to tell.
    std::mutex lock;
    std::condition_variable ended;
    bool loaded = false;
    bool rescued = false;
    // Waits up to TestWaits::ConditionMs for loaded. If the load has not finished by then, it
    // opens the path for writing without blocking, which lets a reader stuck in open go on, and
    // records that it had to.
    std::thread rescuer([&] {
        std::unique_lock<std::mutex> held(lock);
        if (ended.wait_for(held, std::chrono::milliseconds(TestWaits::ConditionMs), [&] { return loaded; }))
            return;
        rescued = true;
        const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    });
    QString error;
    const bool read = model.loadCache(path, &error);
    {
        // loaded is set under the lock, so the rescuer's predicate cannot miss it between its
        // check and its wait.
        const std::lock_guard<std::mutex> held(lock);
        loaded = true;
    }
    ended.notify_all();
    rescuer.join();
    QVERIFY2(!rescued, "the open waited for a writer");
    QVERIFY(!read);
    QVERIFY(!error.isEmpty());
    // The failed load also drops the address of the cache loaded earlier.
    QVERIFY(model.cacheAddress().isEmpty());
    QVERIFY(!model.cacheMatches(QStringLiteral("farm:9781"), QStringLiteral("alice")));
}

void TestJobFiles::failedWritesReported()
{
    QTemporaryDir dir;
    // The folders on this path do not exist, so opening the file for writing fails.
    const QString path = dir.filePath(QStringLiteral("no/such/folder/queue.xml"));
    jobsBaseModel model;
    model.addJob(makeJob(1, 0));
    QString error;
    QVERIFY(!model.saveCache(path, QStringLiteral("a"), QStringLiteral("b"), &error));
    QVERIFY(!error.isEmpty());
    // lastUpdateTime stays 0 when the save fails.
    QCOMPARE(model.lastUpdateTime(), qint64(0));
    QVERIFY(!savePresetsFile(path, {}, &error));

    // A full device is noticed, and the earlier file stays whole.
    if (QFile::exists(QStringLiteral("/dev/full"))) {
        QFile full(QStringLiteral("/dev/full"));
        // Unbuffered, so the write error from /dev/full shows up inside writeJobsFile and makes it
        // return false.
        QVERIFY(full.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QXmlStreamWriter writer;
        QList<job *> jobs{model.findJob(1)};
        QVERIFY(!writeJobsFile(writer, &full, jobs, false, QString(), QString()));
    }
}

void TestJobFiles::queueFileAsTheStreamWriterWritesIt()
{
    jobsBaseModel model;
    fillQueue(model);
    QTemporaryDir dir;
    const QString before = dir.filePath(QStringLiteral("before.xml"));
    const QString after = dir.filePath(QStringLiteral("after.xml"));
    const qint64 stamp = Q_INT64_C(1700000000);
    const QString address = QStringLiteral("farm \"one\"\t<&>");
    const QString user = QStringLiteral("\u00e9mile\r");
    QString error;
    // The stream writer's file is the reference; writeQueueFile must produce exactly the same
    // bytes.
    QVERIFY(saveJobsFile(before, model.rootJobs().toList(), true, address, user, &stamp, true, &error));
    QVERIFY2(writeQueueFile(after, model.rootJobs().toList(), address, user, stamp, &error), qPrintable(error));
    const QByteArray expected = fileBytes(before);
    // Guards that the reference really uses base64 encoding and entity escaping.
    QVERIFY(expected.contains("encoding=\"base64\"") && expected.contains("&lt;folder&gt;"));
    QCOMPARE(fileBytes(after), expected);

    // Both read back the same through the fast reader and the stream one.
    QList<job *> fast;
    QList<job *> stream;
    QString readAddress;
    QString readUser;
    qint64 readStamp = 0;
    // readQueueFile is the fast reader. readJobs is the stream reader, with flags on to match it.
    QVERIFY(readQueueFile(after, fast, readAddress, readUser, &readStamp, &error));
    QCOMPARE(readAddress, address);
    QCOMPARE(readUser, user);
    QCOMPARE(readStamp, stamp);
    QVERIFY(readJobs(expected, stream, nullptr, true));
    // Four jobs in all: folder 1, its jobs 2 and 3, and root job 4.
    QCOMPARE(fast.size(), 4);
    QCOMPARE(described(fast), described(stream));
    releaseAll(fast);
    releaseAll(stream);
}

void TestJobFiles::queueFileReadsAsTheStreamReader_data()
{
    QTest::addColumn<QByteArray>("document");
    // Progress with spaces around it must parse the same way in both readers.
    const QByteArray job = "<Job><id>7</id><name>seven</name><progress> 12.5 </progress></Job>";
    const QByteArray root = "<Rovane version=\"8.0\" dispatcherAddress=\"d\" username=\"u\">";
    QTest::newRow("no declaration") << QByteArray(root + job + "</Rovane>");
    QTest::newRow("comment") << QByteArray(root + "<!-- note -->" + job + "</Rovane>");
    QTest::newRow("character references")
        << QByteArray(root + "<Job><id>&#55;</id><name>&#x41;&amp;&apos;&#13;</name></Job></Rovane>");
    QTest::newRow("CDATA") << QByteArray(root + "<Job><name><![CDATA[<x>]]></name></Job></Rovane>");
    QTest::newRow("unknown elements") << QByteArray(root + "<Extra/>" + job + "<Job><future>1</future></Job></Rovane>");
    QTest::newRow("single quotes and spaces")
        << QByteArray("<Rovane  version='8.0' username = 'u&amp;me' >" + job + "</Rovane >");
    QTest::newRow("attribute with a tab") << QByteArray("<Rovane version=\"8.0\" username=\"a\tb\">" + job + "</Rovane>");
    // +7, a priority beyond 32 bits and 1e2 check number parsing edge cases.
    QTest::newRow("numbers the long way") << QByteArray(root + "<Job><id>+7</id><priority>99999999999</priority>"
                                                         "<progress>1e2</progress></Job></Rovane>");
    QTest::newRow("other encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + root + "<Job><name>\xe9</name></Job></Rovane>");
    QTest::newRow("version 7.0") << QByteArray("<Rovane version=\"7.0\">" + job + "</Rovane>");
    QTest::newRow("cut in a job") << QByteArray(root + job + "<Job><id>3</id><na");
    QTest::newRow("text after the root") << QByteArray(root + job + "</Rovane>trailing");
    QTest::newRow("bad UTF-8") << QByteArray(root + "<Job><name>\xff\xfe</name></Job></Rovane>");
    QTest::newRow("mismatched end tag") << QByteArray(root + "<Job><id>1</name></Job></Rovane>");
    // Names the stream reader refuses (found by fuzzing).
    QTest::newRow("undeclared prefix on an attribute")
        << QByteArray("<Rovane version=\"8.0\" use:rname=\"u\">" + job + "</Rovane>");
    QTest::newRow("undeclared prefix on an element") << QByteArray(root + "<x:Extra/>" + job + "</Rovane>");
    QTest::newRow("attribute name starting with a digit")
        << QByteArray("<Rovane version=\"8.0\" 1x=\"u\">" + job + "</Rovane>");
    QTest::newRow("element name starting with a dot") << QByteArray(root + "<.Extra/>" + job + "</Rovane>");
    // Seven extra attributes come before username.
    QTest::newRow("more attributes than the writers put")
        << QByteArray("<Rovane version=\"8.0\" a=\"1\" b=\"2\" c=\"3\" d=\"4\" e=\"5\" f=\"6\" g=\"7\" "
                      "username=\"u\">" + job + "</Rovane>");
    QTest::newRow("end tag longer than its start tag") << QByteArray(root + "<Job><id>7</id2></Job></Rovane>");
    QTest::newRow("control character in an attribute")
        << QByteArray("<Rovane version=\"8.0\" username=\"a\x01b\">" + job + "</Rovane>");
    QTest::newRow("non-ASCII attribute") << QByteArray("<Rovane version=\"8.0\" username=\"J\xc3\xa9r\xc3\xb4me\">"
                                                        + job + "</Rovane>");
    QTest::newRow("empty elements") << QByteArray(root + "<Job><id>9</id><name/><progress/></Job></Rovane>");
}

void TestJobFiles::queueFileReadsAsTheStreamReader()
{
    QFETCH(QByteArray, document);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("queue.xml"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(document);
    file.close();

    QList<job *> fast;
    QString address;
    QString user;
    qint64 stamp = 0;
    QString fastError;
    // Each document goes to both readers. They must agree on success, error text, job count and
    // content.
    const bool fastOk = readQueueFile(path, fast, address, user, &stamp, &fastError);
    QList<job *> stream;
    QString streamError;
    // stamp is reused here; only the jobs and the errors are compared.
    const bool streamOk = readJobs(document, stream, &streamError, true, &stamp);
    QCOMPARE(fastOk, streamOk);
    // On success the fast reader must leave its error empty; on failure it must give the stream
    // reader's message.
    QCOMPARE(fastError, streamOk ? QString() : streamError);
    QCOMPARE(fast.size(), stream.size());
    QCOMPARE(described(fast), described(stream));
    releaseAll(fast);
    releaseAll(stream);
}

int runJobFilesTests(int argc, char **argv)
{
    TestJobFiles test;
    // Returns 0 when every test passes, and otherwise the number of failures, as QTest::qExec
    // does.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_jobfiles.moc"
