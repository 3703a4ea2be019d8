// Template synchronisation, chunk and dispatcher log transfers, SQL
// snapshots, broken and short messages, and list records that do not read.
#include "tst_connection.h"

#include <FileModes.h>

#include <ConnectDialog.h>
#include <Console.h>
#include <DispatcherMessage.h>
#include <link/DispatcherLink.h>
#include <link/AccountsTopic.h>
#include <link/SessionTopic.h>
#include <link/DispatcherLogsTopic.h>
#include <DispatcherMessageCodes.h>
#include <ModalDialogDriver.h>
#include <QHFTCPSocket.h>
#include <WaitDialog.h>

#include <queue/chunksView.h>

#include <jobs/chunk.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <admin/ConfigureUsers.h>
#include <admin/poolsModel.h>
#include <rclientlib/RGroup.h>
#include <rclientlib/RMailList.h>
#include <rclientlib/RPool.h>
#include <rclientlib/RRepository.h>
#include <rclientlib/RUser.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace Code = MessageCode;
using Kind = ConsoleMessages::Kind;
using RTemplateEngine::RManager;

namespace {

QByteArray templateText(int id, const QByteArray &name)
{
    return "import RTemplateAPI\n"
           "manager = RTemplateAPI.RManager.getUniqueClass()\n"
           "class T(RTemplateAPI.RTemplate):\n"
           "\tdef __init__(self):\n"
           "\t\tRTemplateAPI.RTemplate.__init__(self)\n"
           "\t\tself.setID("
           + QByteArray::number(id) + ")\n\t\tself.setName(\"" + name
           + "\")\n"
             "manager.installPyTemplate(T())\n";
}

QByteArray md5(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

QByteArray templateMessage(int id, const QByteArray &fileName, const QByteArray &text)
{
    return QByteArray::number(id) + '\n' + md5(text) + '\n' + fileName + '\n' + text.toBase64()
           + '\n';
}

QByteArray hashLine(int id, const QByteArray &fileName, const QByteArray &text)
{
    return QByteArray::number(id) + '\t' + md5(text) + '\t'
           + fileName.toPercentEncoding() + '\n';
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeLocalTemplate(const QString &folder, const QString &name, const QByteArray &text)
{
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    QString error;
    RTemplateEngine::RTemplate *parsed =
        RManager::getUniqueClass()->parsePython(QString::fromUtf8(text), name, true, error, true);
    QVERIFY2(parsed, qPrintable(error));
    RManager::getUniqueClass()->updateTemplateHash(parsed);
    parsed->Release();
}

const QList<int> LoginToTemplates{Code::Login, Code::DataFlowFilter, Code::ServerStatusRequest,
                                  Code::TemplateSyncRequest};
const QList<int> PoolsToDone{Code::PoolsRequest, Code::PoolsAck, Code::ConnectionStepsDone};

} // namespace

void tst_Connection::templatePull()
{
    const QString folder = console->templatesDirectory();
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    // Under a creation mask that lets everything through, and over local
    // files everyone may change, what the console writes is its user's
    // alone to change.
    const OpenMask openMask;
    const QByteArray oldA = templateText(1, "A");
    writeLocalTemplate(folder, QStringLiteral("A.py"), oldA);
    writeLocalTemplate(folder, QStringLiteral("B.py"), templateText(2, "B"));
    // A file the new A replaces, left by someone else.
    QFile stale(folder + QStringLiteral("/A2.py"));
    QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write("x = 1\n") == 6);
    stale.close();
    QCOMPARE(modeOf(stale.fileName()), mode_t(0666));

    // On the dispatcher A changed and was renamed, B is gone, C is new.
    const QByteArray newA = templateText(1, "A changed");
    const QByteArray c = templateText(3, "C");
    farm->hashMap = "hashes 2\n" + hashLine(1, "A2.py", newA) + hashLine(3, "C.py", c);
    farm->templates.insert(1, templateMessage(1, "A2.py", newA));
    farm->templates.insert(3, templateMessage(3, "C.py", c));
    startConnection(0);
    QVERIFY(waitConnected());

    QCOMPARE(codes(), (LoginToTemplates + QList<int>{Code::TemplateRequest, Code::TemplateRequest}
                       + PoolsToDone));
    const QList<ScriptedPeer::Message> requests = peer->messages(Code::TemplateRequest);
    QCOMPARE(requests.at(0).payload, QByteArray("1\n"));
    QCOMPARE(requests.at(1).payload, QByteArray("3\n"));

    QVERIFY(!QFile::exists(folder + QStringLiteral("/A.py")));
    QCOMPARE(readFile(folder + QStringLiteral("/A2.py")), newA);
    QCOMPARE(readFile(folder + QStringLiteral("/C.py")), c);
    QVERIFY(!QFile::exists(folder + QStringLiteral("/B.py")));
    QVERIFY(QFile::exists(folder + QStringLiteral("/.unused/B.py")));
    QCOMPARE(modeOf(folder + QStringLiteral("/.unused")), mode_t(0755));
    QCOMPARE(modeOf(folder + QStringLiteral("/A2.py")), mode_t(0644));
    QCOMPARE(modeOf(folder + QStringLiteral("/C.py")), mode_t(0644));
    RManager *global = RManager::getUniqueClass();
    QCOMPARE(global->getTemplatesCount(), 2);
    RTemplateEngine::RTemplate *a = global->getTemplate(1);
    QVERIFY(a);
    QCOMPARE(a->getFileName(), QStringLiteral("A2.py"));
    a->Release();
    QVERIFY(boxes.shown.isEmpty());
}

// A template the dispatcher no longer has goes into ".unused", over one
// set aside there before; one that cannot go there stays where it is, and
// the log says so.
void tst_Connection::templateGoneFromTheDispatcherIsSetAside()
{
    const QString folder = console->templatesDirectory();
    QDir(folder).removeRecursively();
    const QByteArray b = templateText(2, "B");
    const QByteArray d = templateText(4, "D");
    writeLocalTemplate(folder, QStringLiteral("B.py"), b);
    writeLocalTemplate(folder, QStringLiteral("D.py"), d);
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/.unused/D.py/in the way")));
    QFile earlier(folder + QStringLiteral("/.unused/B.py"));
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("x = 1\n") == 6);
    earlier.close();

    farm->hashMap = "hashes 0\n";
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^template D.py not moved into .*/\\.unused: ")));
    startConnection(0);
    QVERIFY(waitConnected());

    QCOMPARE(codes(), LoginToTemplates + PoolsToDone);
    QVERIFY(!QFile::exists(folder + QStringLiteral("/B.py")));
    QCOMPARE(readFile(folder + QStringLiteral("/.unused/B.py")), b);
    QCOMPARE(readFile(folder + QStringLiteral("/D.py")), d);
    QVERIFY(QFileInfo(folder + QStringLiteral("/.unused/D.py/in the way")).isDir());
    QCOMPARE(RManager::getUniqueClass()->getTemplatesCount(), 0);
}

// A template renamed on the dispatcher keeps its old file until the new one
// is stored: one that cannot be stored leaves the old file where it was.
void tst_Connection::renamedTemplateKeepsItsFileUntilTheNewIsStored()
{
    const QString folder = console->templatesDirectory();
    QDir(folder).removeRecursively();
    const QByteArray oldA = templateText(1, "A");
    writeLocalTemplate(folder, QStringLiteral("A.py"), oldA);
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/A2.py/in the way")));

    const QByteArray newA = templateText(1, "A changed");
    farm->hashMap = "hashes 1\n" + hashLine(1, "A2.py", newA);
    farm->templates.insert(1, templateMessage(1, "A2.py", newA));
    startConnection(0);
    QVERIFY(waitConnected());

    QCOMPARE(readFile(folder + QStringLiteral("/A.py")), oldA);
    QVERIFY(QFileInfo(folder + QStringLiteral("/A2.py")).isDir());
    // The session runs the new one all the same.
    RTemplateEngine::RTemplate *a = RManager::getUniqueClass()->getTemplate(1);
    QVERIFY(a);
    QCOMPARE(a->getFileName(), QStringLiteral("A2.py"));
    a->Release();
}

// The console runs the templates it stores at its next start: it stores
// none in a folder inside one others may change, and says where and why,
// once; the session still uses them.
void tst_Connection::templatePullStoresOnlyWhereOthersCannotChange()
{
    const QString folder = console->templatesDirectory();
    // The folder holding the profile: the profile itself is narrowed to its
    // owner whenever it is looked up.
    const QString above = QFileInfo(QFileInfo(folder).path()).path();
    const mode_t mode = modeOf(above);
    QVERIFY(::chmod(QFile::encodeName(above).constData(), 0777) == 0);
    const QByteArray c = templateText(3, "C");
    const QByteArray d = templateText(4, "D");
    farm->hashMap = "hashes 2\n" + hashLine(3, "C.py", c) + hashLine(4, "D.py", d);
    farm->templates.insert(3, templateMessage(3, "C.py", c));
    farm->templates.insert(4, templateMessage(4, "D.py", d));
    startConnection(0);
    const bool connected = waitConnected();
    QVERIFY(::chmod(QFile::encodeName(above).constData(), mode) == 0);
    QVERIFY(connected);

    QVERIFY(!QFile::exists(folder + QStringLiteral("/C.py")));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/D.py")));
    QCOMPARE(RManager::getUniqueClass()->getTemplatesCount(), 2);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().first, Kind::Critical);
    const QString text = boxes.shown.first().second;
    QVERIFY2(text.startsWith(QStringLiteral("Cannot store new or updated templates in the local cache %1: %2 can "
                                            "be changed by other users.")
                                 .arg(folder, QFileInfo(above).canonicalFilePath())),
             qPrintable(text));
}

void tst_Connection::templateRefused_data()
{
    QTest::addColumn<QByteArray>("hashMap");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("requests");

    const QByteArray good = templateText(7, "Seven");
    QTest::newRow("relative path in the hash map")
        << QByteArray("hashes 1\n" + hashLine(7, "../evil.py", good)) << QByteArray()
        << QStringLiteral("refused template file name \"../evil.py\"") << 0;
    QTest::newRow("absolute path in the template")
        << QByteArray("hashes 1\n" + hashLine(7, "seven.py", good))
        << templateMessage(7, "/tmp/rovane-evil.py", good)
        << QStringLiteral("refused template file name \"/tmp/rovane-evil.py\"") << 1;
    QTest::newRow("dot dot as the name")
        << QByteArray("hashes 1\n" + hashLine(7, "seven.py", good))
        << templateMessage(7, "..", good) << QStringLiteral("refused template file name \"..\"")
        << 1;
    QTest::newRow("template that does not parse")
        << QByteArray("hashes 1\n" + hashLine(7, "seven.py", "x = (\n"))
        << templateMessage(7, "seven.py", "x = (\n") << QString() << 1;
    QTest::newRow("content that is not base64")
        << QByteArray("hashes 1\n" + hashLine(7, "seven.py", good))
        << QByteArray("7\n" + md5(good) + "\nseven.py\n%%%\n") << QString() << 1;
}

void tst_Connection::templateRefused()
{
    QFETCH(QByteArray, hashMap);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QFETCH(int, requests);

    const QString folder = console->templatesDirectory();
    const QByteArray oldSeven = templateText(7, "Old seven");
    writeLocalTemplate(folder, QStringLiteral("seven.py"), oldSeven);
    farm->hashMap = hashMap;
    if (!content.isEmpty())
        farm->templates.insert(7, content);
    startConnection(0);

    QVERIFY(peer->waitForDisconnects(1));
    QTRY_VERIFY(console->connectDialog()->isIdle());
    QList<int> expected = LoginToTemplates;
    for (int i = 0; i < requests; ++i)
        expected.append(Code::TemplateRequest);
    QCOMPARE(codes(), expected);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().first, Kind::Critical);
    const QString prefix = QStringLiteral("Unexpected failure during template streaming: ");
    QVERIFY(boxes.shown.first().second.startsWith(prefix));
    if (!error.isEmpty())
        QCOMPARE(boxes.shown.first().second, prefix + error);
    // Nothing outside the folder, and the old template and its file stay.
    QVERIFY(!QFile::exists(QDir(folder).absoluteFilePath(QStringLiteral("../evil.py"))));
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/rovane-evil.py")));
    QCOMPARE(readFile(folder + QStringLiteral("/seven.py")), oldSeven);
    RTemplateEngine::RTemplate *seven = RManager::getUniqueClass()->getTemplate(7);
    QVERIFY(seven);
    QCOMPARE(seven->getContent().toUtf8(), oldSeven);
    seven->Release();
    // The window is not closed: the console stays usable.
    QVERIFY(!console->isOnline());
    QVERIFY(console->connectDialog()->isIdle());
}

void tst_Connection::chunkTransfers()
{
    farm->jobs = {FakeDispatcher::jobRecord(5, "five"), FakeDispatcher::jobRecord(6, "six")};
    startConnection(1);
    QVERIFY(waitConnected());
    peer->clearMessages();
    job *five = console->jobsModel()->findJob(5);
    QVERIFY(five);

    // A download nobody asked for, or one announcing a negative count, is
    // ignored like one for an unknown job: no window, no acknowledgement.
    QVERIFY(sendAndWait(Code::ChunksBegin, "6\n2\n", 0));
    QVERIFY(!console->jobsModel()->findJob(6)->chunksWindow());
    // What asking for chunks does: the window is prepared as the request
    // goes out.
    five->prepareChunksView(console->jobWindows());
    QVERIFY(sendAndWait(Code::ChunksBegin, "5\n-2147483648\n", 0));
    QVERIFY(sendAndWait(Code::JobChunkHistoryBegin, "5\n0\n0\n-2147483648\n", 0));

    QVERIFY(sendAndWait(Code::ChunksBegin, "5\n2\n", Code::ChunksAck));
    QVERIFY(sendAndWait(Code::ChunksItem, FakeDispatcher::chunkRecord(5, 40, 1), Code::ChunksAck));
    QVERIFY(sendAndWait(Code::ChunksItem, FakeDispatcher::chunkRecord(5, 41, 2), Code::ChunksAck));
    // A chunk of a job the queue does not hold is not acknowledged.
    QVERIFY(sendAndWait(Code::ChunksBegin, "99\n1\n", 0));
    QVERIFY(sendAndWait(Code::ChunksItem, FakeDispatcher::chunkRecord(99, 42, 1), 0));
    QVERIFY(sendAndWait(Code::ChunksEnd, "5\n", 0));
    QCOMPARE(five->chunkCount(), 2);
    auto *window = dynamic_cast<chunksView *>(five->chunksWindow());
    QVERIFY(window);
    QVERIFY(window->isVisible());

    QVERIFY(sendAndWait(Code::JobChunkHistoryBegin, "5\n0\n0\n1\n", Code::JobChunkHistoryAck));
    QVERIFY(sendAndWait(Code::JobChunkHistoryItem, FakeDispatcher::historyRecord(5, 77, 1),
                        Code::JobChunkHistoryAck));
    QVERIFY(sendAndWait(Code::JobChunkHistoryItem, "not a record", 0));
    QVERIFY(sendAndWait(Code::JobChunkHistoryEnd, "5\n", 0));
    QCOMPARE(window->historyCount(), 1);

    QCOMPARE(codes(), (QList<int>{Code::ChunksAck, Code::ChunksAck, Code::ChunksAck,
                                  Code::JobChunkHistoryAck, Code::JobChunkHistoryAck}));
    const QList<ScriptedPeer::Message> acks = peer->messages(Code::ChunksAck);
    QCOMPARE(acks.at(0).payload, QByteArray("5\n0\n"));
    QCOMPARE(acks.at(1).payload, QByteArray("5\n1\n"));
    QCOMPARE(acks.at(2).payload, QByteArray("5\n2\n"));
    QCOMPARE(peer->messages(Code::JobChunkHistoryAck).at(0).payload, QByteArray("5\n0\n"));
    QCOMPARE(peer->messages(Code::JobChunkHistoryAck).at(1).payload, QByteArray("5\n77\n"));
    QVERIFY(boxes.shown.isEmpty());

    // A chunk change that does not read is broken data: the link ends.
    QVERIFY(peer->send(Code::ChunkChanged, "5\nbroken"));
    QVERIFY(peer->waitForDisconnects(1));
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral(
                                "Unhandled exception in network data content! Connection will be "
                                "terminated.")});
}

void tst_Connection::dispatcherLogTransfers()
{
    startConnection(0);
    QVERIFY(waitConnected());
    peer->clearMessages();
    QSignalSpy lists(console.get(), &Console::logsListAvailable);
    QSignalSpy contents(console.get(), &Console::logContent);
    QSignalSpy removed(console.get(), &Console::logRemoved);
    QSignalSpy invalid(console.get(), &Console::invalidLog);

    console->link()->dispatcherLogs().requestDispatcherLogs();
    QVERIFY(peer->waitForCode(Code::DispatcherLogList, 1));
    QVERIFY(sendAndWait(Code::DispatcherLogList, "a.log\n\nb.log\n", Code::DispatcherLogList));
    QVERIFY(sendAndWait(Code::DispatcherLogList, "\n\n", 0));
    QCOMPARE(lists.count(), 1);
    QCOMPARE(lists.first().first().toStringList(),
             (QStringList{QStringLiteral("a.log"), QStringLiteral("b.log")}));

    console->link()->dispatcherLogs().requestDispatcherLog(QStringLiteral("a.log"));
    QVERIFY(peer->waitForCode(Code::DispatcherLogContent, 1));
    const QString text = QStringLiteral("d\u00e9marrage \u2713\n");
    QVERIFY(sendAndWait(Code::DispatcherLogContent, "20\n9\n" + text.toUtf8().toBase64() + "\n",
                        Code::DispatcherLogContent));
    QCOMPARE(contents.count(), 1);
    QCOMPARE(contents.first().at(0).value<long>(), 20L);
    QCOMPARE(contents.first().at(1).value<long>(), 9L);
    QCOMPARE(contents.first().at(2).toString(), text);
    // The end of the log: too few fields.
    QVERIFY(sendAndWait(Code::DispatcherLogContent, "20\n0\n", 0));
    QCOMPARE(console->link()->dispatcherLogs().offset(), 0L);

    console->link()->dispatcherLogs().removeDispatcherLog(QStringLiteral("a.log"));
    QVERIFY(peer->waitForCode(Code::DispatcherLogRemove, 1));
    QVERIFY(sendAndWait(Code::DispatcherLogRemove, "a.log\n", 0));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().toString(), QStringLiteral("a.log"));
    QVERIFY(sendAndWait(Code::DispatcherLogUnreadable, "\nold.log\n", 0));
    QCOMPARE(invalid.count(), 1);
    QCOMPARE(invalid.first().first().toString(), QStringLiteral("old.log"));

    QCOMPARE(codes(), (QList<int>{Code::DispatcherLogList, Code::DispatcherLogList,
                                  Code::DispatcherLogContent, Code::DispatcherLogContent,
                                  Code::DispatcherLogRemove}));
    const QList<ScriptedPeer::Message> sent = peer->messages();
    QCOMPARE(sent.at(0).payload, QByteArray("0\n"));
    QCOMPARE(sent.at(1).payload, QByteArray("2\n"));
    QCOMPARE(sent.at(2).payload, QByteArray("a.log\n0\n"));
    QCOMPARE(sent.at(3).payload, QByteArray("a.log\n9\n"));
    QCOMPARE(sent.at(4).payload, QByteArray("a.log"));
}

void tst_Connection::socketLimitsAroundSnapshots_data()
{
    QTest::addColumn<int>("reply");
    QTest::addColumn<QString>("box");
    // The name typed for an export, and the name it is saved under.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    const QString sql = QStringLiteral("queue.sql");
    QTest::newRow("import done") << Code::SqlSnapshotImportDone << QString() << sql << sql;
    QTest::newRow("export data") << Code::SqlSnapshotExportData << QString() << sql << sql;
    // Import lists snapshots by their extension; a name that has one of its
    // own keeps it.
    QTest::newRow("export data, bare name") << Code::SqlSnapshotExportData << QString()
                                            << QStringLiteral("queue") << sql;
    QTest::newRow("export data, another extension")
        << Code::SqlSnapshotExportData << QString() << QStringLiteral("queue.dump")
        << QStringLiteral("queue.dump");
    QTest::newRow("export failed") << Code::SqlSnapshotExportFailed
                                   << QStringLiteral("Cannot export queue snapshot!") << sql << sql;
    QTest::newRow("import failed") << Code::SqlSnapshotImportFailed
                                   << QStringLiteral("Error importing queue snapshot!") << sql << sql;
}

void tst_Connection::socketLimitsAroundSnapshots()
{
    QFETCH(int, reply);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, saved);

    startConnection(0);
    QVERIFY(waitConnected());
    peer->clearMessages();
    console->link()->session().setSqlImportData("c3FsCg==");
    console->liftSocketLimits();
    QCOMPARE(console->link()->socket()->sendBufferLimit(), qint64(0));
    QCOMPARE(console->link()->socket()->rcvBufferLimit(), qint64(0));

    // The snapshot is bytes, not text: a zero and bytes that are no UTF-8.
    const QByteArray sql("INSERT INTO jobs VALUES ('\xff\xfe', 1);\r\n\x00end", 40);
    QTemporaryDir dir;
    const QString target = dir.filePath(saved);
    ModalDialogDriver driver;
    if (reply == Code::SqlSnapshotExportData) {
        driver.typeText(dir.filePath(typed));
        QVERIFY(peer->send(reply, sql.toBase64()));
        QVERIFY(driver.waitUntilDone());
    } else {
        QVERIFY(peer->send(reply, QByteArray()));
    }
    QTRY_COMPARE(console->link()->socket()->rcvBufferLimit(), qint64(1048576));
    QCOMPARE(console->link()->socket()->sendBufferLimit(), qint64(1048576));
    QVERIFY(sync());
    if (reply == Code::SqlSnapshotExportData)
        QCOMPARE(readFile(target), sql);
    QCOMPARE(console->link()->session().sqlImportData().isEmpty(),
             reply == Code::SqlSnapshotImportDone || reply == Code::SqlSnapshotImportFailed);
    QCOMPARE(boxes.texts(), box.isEmpty() ? QStringList() : QStringList{box});
    QVERIFY(codes().isEmpty());
}

void tst_Connection::shortAndUnknownMessagesDoNotStall()
{
    startConnection(0);
    QVERIFY(waitConnected());
    peer->clearMessages();

    // Written back to back: the short ones are skipped, the rest is handled.
    QVERIFY(peer->send(4242, "whatever"));
    QVERIFY(peer->send(Code::InstanceRealtimeLog, "5"));
    QVERIFY(peer->send(Code::TemplateContent, "1\n"));
    QVERIFY(peer->send(Code::JobMoved, "1\n2"));
    QVERIFY(peer->send(Code::PasswordChangeResult, QByteArray()));
    QVERIFY(peer->send(Code::PasswordChangeResult, "1\n"));
    QTRY_COMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown.first().first, Kind::Information);
    QCOMPARE(boxes.shown.first().second, QStringLiteral("Account password successfully changed!"));
    QVERIFY(codes().isEmpty());
    QVERIFY(console->isOnline());
}

// A node's usage frame: id, CPU figures, RAM figures, each landing in its
// own field.
void tst_Connection::usageFrameSetsCpuAndRam()
{
    farm->hosts = {FakeDispatcher::node(4, "10.0.0.4")};
    startConnection(2); // the hosts' flow
    QVERIFY(waitConnected());
    QVERIFY(peer->send(Code::InstanceUsage, "4\n30 40\n1000 600 100 0\n"));
    QVERIFY(sync());
    const instance *node = console->instancesModel()->getInstance(4);
    QVERIFY(node);
    QCOMPARE(node->getCpuUsage(), QByteArray("30 40"));
    QCOMPARE(node->getRamUsage(), QByteArray("1000 600 100 0"));
}

void tst_Connection::handlerBoxRunsEventLoop_data()
{
    QTest::addColumn<bool>("linkLost");
    QTest::newRow("link stays") << false;
    QTest::newRow("link lost while the box is up") << true;
}

// A box opened by a handler runs the event loop while more frames and the
// end of the link arrive; the handler goes on with the console's state as
// it is then, and no frame is lost or handled twice.
void tst_Connection::handlerBoxRunsEventLoop()
{
    QFETCH(bool, linkLost);
    farm->jobs = {FakeDispatcher::jobRecord(5, "five")};
    startConnection(1);
    QVERIFY(waitConnected());
    peer->clearMessages();

    boxes.firstBoxMs = 300;
    QVERIFY(peer->send(Code::PoolsChanged, QByteArray()));
    QVERIFY(peer->send(Code::JobAdded, FakeDispatcher::jobRecord(6, "six")));
    QVERIFY(peer->send(Code::JobsRemoved, "5,"));
    if (linkLost) {
        QTest::qWait(50);
        peer->disconnectClient();
        QTRY_VERIFY(console->link()->socket()->state() == QAbstractSocket::UnconnectedState);
        QTest::qWait(300);
        QVERIFY(codes().isEmpty());
        QVERIFY(!console->isOnline());
        QCOMPARE(boxes.texts(),
                 (QStringList{QStringLiteral("The pools configuration has been changed by a "
                                             "different session. Do you want to update it ?"),
                              QStringLiteral("The remote host terminated the active "
                                             "connection!")}));
        return;
    }
    QVERIFY(peer->waitForCode(Code::PoolsRequest));
    QTRY_VERIFY(console->jobsModel()->findJob(6));
    QTRY_VERIFY(!console->jobsModel()->findJob(5));
    QVERIFY(sync());
    QCOMPARE(codes(), (QList<int>{Code::PoolsRequest, Code::PoolsAck}));
    QCOMPARE(console->jobsModel()->jobCount(), 1);
    QCOMPARE(boxes.shown.size(), 1);
}

void tst_Connection::repositoriesDownload_data()
{
    QTest::addColumn<QByteArray>("begin");
    QTest::addColumn<int>("nextId");
    QTest::newRow("next id and count") << QByteArray("7\n2\n") << 7;
    QTest::newRow("empty begin") << QByteArray() << 1;
}

void tst_Connection::repositoriesDownload()
{
    QFETCH(QByteArray, begin);
    QFETCH(int, nextId);
    startConnection(0);
    QVERIFY(waitConnected());
    peer->clearMessages();

    console->requestRepositories();
    QVERIFY(peer->waitForCode(Code::RepositoriesRequest));
    RClientLib::RRepository repository;
    repository.setId(3);
    repository.setName("store");
    QVERIFY(sendAndWait(Code::RepositoriesBegin, begin, Code::RepositoriesAck));
    QVERIFY(sendAndWait(Code::RepositoriesItem, repository.Marshall(), Code::RepositoriesAck));
    QVERIFY(sendAndWait(Code::RepositoriesItem, "x", Code::RepositoriesAck));
    // Nothing waited: the editor's turn; cancelled, it sends nothing.
    ModalDialogDriver editor;
    editor.setIgnoredClasses({QStringLiteral("WaitDialog")});
    editor.pressButton(QStringLiteral("Cancel"));
    QVERIFY(sendAndWait(Code::RepositoriesEnd, QByteArray(), 0));
    QVERIFY(editor.waitUntilDone());
    QVERIFY(editor.seenDialogs().join(QLatin1Char('|')).contains(QLatin1String("Repositories")));
    QCOMPARE(console->link()->accounts().nextRepositoryId(), nextId);
    QCOMPARE(console->link()->accounts().repositories().size(), 1);
    QCOMPARE(console->link()->accounts().repositories().first()->getName(), QByteArray("store"));
    QVERIFY(console->link()->accounts().repositoriesCached());
    QVERIFY(!console->currentWaitDialog());
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral(
                                "1 of the repositories sent by the Dispatcher service could not "
                                "be read and were left out.")});
    QCOMPARE(codes(), (QList<int>{Code::RepositoriesRequest, Code::RepositoriesAck,
                                  Code::RepositoriesAck, Code::RepositoriesAck}));

    // The dispatcher drops the console's copy.
    QVERIFY(sendAndWait(Code::DropRepositoriesCache, QByteArray(), 0));
    QVERIFY(!console->link()->accounts().repositoriesCached());
    QVERIFY(console->link()->accounts().repositories().isEmpty());
}

void tst_Connection::uploadsFollowAcknowledgements_data()
{
    QTest::addColumn<QString>("family");
    QTest::newRow("pools") << QStringLiteral("pools");
    QTest::newRow("repositories") << QStringLiteral("repositories");
    QTest::newRow("accounts") << QStringLiteral("accounts");
    QTest::newRow("mailing lists") << QStringLiteral("mailing lists");
}

// Each upload sends its next record only when the dispatcher acknowledged
// the one before, and its end after the last.
void tst_Connection::uploadsFollowAcknowledgements()
{
    QFETCH(QString, family);
    farm->pools = {FakeDispatcher::pool(1, "render"), FakeDispatcher::pool(2, "comp")};
    startConnection(0);
    QVERIFY(waitConnected());
    peer->clearMessages();

    QList<int> drive;          // what the dispatcher sends, in order
    QList<QPair<int, QByteArray>> expected;
    if (family == QLatin1String("pools")) {
        console->uploadPools();
        QVERIFY(console->currentWaitDialog());
        QCOMPARE(console->currentWaitDialog()->text(),
                 QStringLiteral("Sending pools content to the Dispatcher service..."));
        QList<RClientLib::RPool *> pools;
        console->poolsModelPtr()->getPools(pools);
        QCOMPARE(pools.size(), 2);
        expected = {{Code::PoolsBegin, QByteArray()},
                    {Code::PoolsItem, pools.at(0)->Marshall()},
                    {Code::PoolsItem, pools.at(1)->Marshall()},
                    {Code::PoolsEnd, QByteArray()}};
        qDeleteAll(pools);
        drive = {Code::PoolsAck, Code::PoolsAck, Code::PoolsAck};
    } else if (family == QLatin1String("repositories")) {
        for (int id : {4, 6}) {
            auto *repository = new RClientLib::RRepository;
            repository->setId(id);
            repository->setName("store" + QByteArray::number(id));
            console->link()->accounts().repositories().append(repository);
        }
        console->link()->accounts().restartUploads();
        expected = {{Code::RepositoriesItem, console->link()->accounts().repositories().at(0)->Marshall()},
                    {Code::RepositoriesItem, console->link()->accounts().repositories().at(1)->Marshall()},
                    {Code::RepositoriesEnd, QByteArray()}};
        drive = {Code::RepositoriesAck, Code::RepositoriesAck, Code::RepositoriesAck};
    } else if (family == QLatin1String("accounts")) {
        auto *user = new RClientLib::RUser;
        user->setId(2);
        user->setAccountName("bob");
        auto *group = new RClientLib::RGroup;
        group->setId(3);
        group->setGroupName("artists");
        console->link()->accounts().users() = {user};
        console->link()->accounts().groups() = {group};
        console->link()->accounts().restartUploads();
        expected = {{Code::UsersBegin, "bob\nartists"},
                    {Code::UsersItem, user->Marshall()},
                    {Code::UsersEnd, QByteArray()},
                    {Code::GroupsBegin, QByteArray()},
                    {Code::GroupsItem, group->Marshall()},
                    {Code::GroupsEnd, QByteArray()}};
        drive = {Code::UsersUploadReady, Code::UsersAck, Code::UsersAck, Code::GroupsUploadStart,
                 Code::GroupsAck, Code::GroupsAck};
    } else {
        auto *list = new RClientLib::RMailList;
        list->setId(1);
        list->setName("render");
        console->link()->accounts().mailLists() = {list};
        console->link()->accounts().restartUploads();
        expected = {{Code::MailingListsItem, list->Marshall()},
                    {Code::MailingListsEnd, QByteArray()}};
        drive = {Code::MailingListsAck, Code::MailingListsAck};
    }
    if (family == QLatin1String("pools"))
        QVERIFY(peer->waitForMessages(1));
    for (int code : drive) {
        const int before = peer->messageCount();
        QVERIFY(peer->send(code, QByteArray()));
        QVERIFY(peer->waitForMessages(before + 1));
    }
    QVERIFY(sync());
    if (family == QLatin1String("pools")) {
        QVERIFY(!console->currentWaitDialog());
        // An acknowledgement after the end asks for nothing more.
        QVERIFY(peer->send(Code::PoolsAck, QByteArray()));
        QVERIFY(sync());
    }
    QList<QPair<int, QByteArray>> sent;
    for (const ScriptedPeer::Message &message : peer->messages())
        sent.append(qMakePair(message.code, message.payload));
    QCOMPARE(sent, expected);
    QVERIFY(boxes.shown.isEmpty());
}

void tst_Connection::unreadableRecordsAreReported_data()
{
    QTest::addColumn<QList<QPair<int, QByteArray>>>("messages");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("report");

    RClientLib::RMailList list;
    list.setId(3);
    list.setName("render");
    RClientLib::RUser user;
    user.setId(2);
    user.setAccountName("bob");
    QTest::newRow("mailing lists")
        << QList<QPair<int, QByteArray>>{{Code::MailingListsBegin, "2\n"},
                                         {Code::MailingListsItem, "not a list"},
                                         {Code::MailingListsItem, list.Marshall()},
                                         {Code::MailingListsEnd, QByteArray()}}
        << QList<int>{Code::MailingListsRequest, Code::MailingListsAck, Code::MailingListsAck, Code::MailingListsAck}
        << QStringLiteral("1 of the mailing lists sent by the Dispatcher service could not be read "
                          "and were left out.");
    QTest::newRow("users")
        << QList<QPair<int, QByteArray>>{{Code::AccountsConfig, "a\nb\n"},
                                         {Code::UsersBegin, "2\n"},
                                         {Code::UsersItem, user.Marshall()},
                                         {Code::UsersItem, "broken"},
                                         {Code::UsersEnd, QByteArray()},
                                         {Code::GroupsBegin, "0\n"},
                                         {Code::GroupsEnd, QByteArray()}}
        << QList<int>{Code::AccountsConfigRequest, Code::AccountsRequest, Code::UsersAck, Code::UsersAck,
                      Code::UsersAck, Code::GroupsRequest, Code::GroupsAck, Code::RepositoriesRequest}
        << QStringLiteral("1 of the users and groups sent by the Dispatcher service could not be "
                          "read and were left out.");
}

void tst_Connection::unreadableRecordsAreReported()
{
    QFETCH(QList<int>, expected);
    QFETCH(QString, report);
    using Messages = QList<QPair<int, QByteArray>>;
    QFETCH(Messages, messages);

    startConnection(0);
    QVERIFY(waitConnected());
    peer->clearMessages();
    console->showWaitDialog(QStringLiteral("Getting configuration..."), true);
    // The mailing lists end in their editor: cancelled, it sends nothing.
    ModalDialogDriver editor;
    editor.setIgnoredClasses({QStringLiteral("WaitDialog")});
    if (QTest::currentDataTag() == QLatin1String("mailing lists")) {
        editor.pressButton(QStringLiteral("Cancel"));
        console->link()->accounts().requestMailLists();
    } else {
        console->link()->accounts().requestAccounts();
    }
    for (const auto &message : messages)
        QVERIFY(peer->send(message.first, message.second));
    QVERIFY(peer->waitForMessages(expected.size()));
    QVERIFY(sync());
    QCOMPARE(codes(), expected);
    QCOMPARE(boxes.texts(), QStringList{report});
}

void tst_Connection::directoryUpdateReplies_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<QString>("report");
    QTest::newRow("done") << int(Code::DirectoryUpdateResult) << QByteArray("1\nok") << QList<int>{Code::AccountsRequest}
                          << QString();
    // Only the users editor asks for an update: nothing waits for the
    // accounts without it.
    QTest::newRow("done, no editor open") << int(Code::DirectoryUpdateResult) << QByteArray("1\nok") << QList<int>{}
                                          << QString();
    QTest::newRow("short") << int(Code::DirectoryUpdateResult) << QByteArray("1") << QList<int>{} << QString();
    QTest::newRow("failed") << int(Code::DirectoryUpdateResult) << QByteArray("0\nno server") << QList<int>{}
                            << QStringLiteral("LDAP objects update error: no server");
    QTest::newRow("running") << int(Code::DirectoryUpdateRunning) << QByteArray() << QList<int>{}
                             << QStringLiteral("LDAP objects update already in progress, please wait for termination.");
    QTest::newRow("rights") << int(Code::DirectoryUpdateNoPrivileges) << QByteArray() << QList<int>{}
                            << QStringLiteral("LDAP objects update error. You may miss the required privileges.");
}

// The dispatcher's answers to "update now": the wait ends; a success reads
// the accounts again, anything else is told.
void tst_Connection::directoryUpdateReplies()
{
    QFETCH(int, code);
    QFETCH(QByteArray, payload);
    QFETCH(QList<int>, sent);
    QFETCH(QString, report);

    startConnection(0);
    QVERIFY(waitConnected());
    peer->clearMessages();
    if (QTest::currentDataTag() != QLatin1String("done, no editor open"))
        console->showConfigureUsers();
    console->showWaitDialog(QStringLiteral("Dispatcher is currently updating the LDAP objects list..."), true);
    QVERIFY(peer->send(code, payload));
    if (!sent.isEmpty())
        QVERIFY(peer->waitForMessages(sent.size()));
    QVERIFY(sync());
    QCOMPARE(codes(), sent);
    QVERIFY(!console->currentWaitDialog() || !console->currentWaitDialog()->isVisible());
    QCOMPARE(boxes.texts(), report.isEmpty() ? QStringList() : QStringList{report});
}

// The bar moves at most so often while thousands of records come, but the
// end of the list shows them all.
void tst_Connection::waitBarEndsAtTheCountReceived()
{
    startConnection(0);
    QVERIFY(waitConnected());
    peer->clearMessages();
    console->showWaitDialog(QStringLiteral("Getting accounts..."), true);
    constexpr int Users = 50;
    console->link()->accounts().requestAccounts();
    QVERIFY(peer->send(Code::AccountsConfig, "a\nb\n"));
    QVERIFY(peer->send(Code::UsersBegin, QByteArray::number(Users) + '\n'));
    for (int i = 0; i < Users; ++i) {
        RClientLib::RUser user;
        user.setId(i + 2);
        user.setAccountName("artist" + QByteArray::number(i));
        QVERIFY(peer->send(Code::UsersItem, user.Marshall()));
    }
    QVERIFY(peer->send(Code::UsersEnd, QByteArray()));
    QVERIFY(peer->waitForMessages(Users + 4));
    // The groups request follows the end of the list: the bar is read before
    // sync(), whose refusal closes the wait.
    QCOMPARE(console->waitProgress(), Users);
    QVERIFY(sync());
    QCOMPARE(console->link()->accounts().users().size(), Users);
    QCOMPARE(codes().count(Code::UsersAck), Users + 1);
    QCOMPARE(codes().last(), int(Code::GroupsRequest));
}

void tst_Connection::recordsOutsideTheirDownloadAreDropped_data()
{
    QTest::addColumn<bool>("asked"); // the Manage menu asked for the accounts
    QTest::addColumn<QList<QPair<int, QByteArray>>>("messages");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<int>("users");
    QTest::addColumn<int>("groups");
    QTest::addColumn<int>("repositories");

    RClientLib::RUser user;
    user.setId(2);
    user.setAccountName("bob");
    RClientLib::RGroup group;
    group.setId(3);
    group.setGroupName("artists");
    RClientLib::RRepository repository;
    repository.setId(4);
    const QByteArray settings = QByteArray("x\n").repeated(24);
    using Messages = QList<QPair<int, QByteArray>>;
    QTest::newRow("users nobody asked for")
        << false << Messages{{Code::UsersItem, user.Marshall()}, {Code::UsersItem, user.Marshall()}} << QList<int>{}
        << 0 << 0 << 0;
    QTest::newRow("a users download nobody asked for")
        << false
        << Messages{{Code::UsersBegin, "2\n"},
                    {Code::UsersItem, user.Marshall()},
                    {Code::UsersItem, user.Marshall()},
                    {Code::UsersEnd, QByteArray()}}
        << QList<int>{} << 0 << 0 << 0;
    QTest::newRow("accounts settings nobody asked for")
        << false << Messages{{Code::AccountsConfig, settings}, {Code::UsersBegin, "1\n"}, {Code::UsersItem, user.Marshall()}}
        << QList<int>{} << 0 << 0 << 0;
    QTest::newRow("users after the end of their list")
        << true
        << Messages{{Code::AccountsConfig, settings},
                    {Code::UsersBegin, "1\n"},
                    {Code::UsersItem, user.Marshall()},
                    {Code::UsersEnd, QByteArray()},
                    {Code::UsersItem, user.Marshall()},
                    {Code::UsersBegin, "1\n"}}
        << QList<int>{Code::AccountsConfigRequest, Code::AccountsRequest, Code::UsersAck, Code::UsersAck,
                      Code::GroupsRequest}
        << 1 << 0 << 0;
    QTest::newRow("groups nobody asked for")
        << false << Messages{{Code::GroupsBegin, "1\n"}, {Code::GroupsItem, group.Marshall()}} << QList<int>{} << 0 << 0
        << 0;
    QTest::newRow("repositories nobody asked for")
        << false
        << Messages{{Code::RepositoriesBegin, "5\n1\n"},
                    {Code::RepositoriesItem, repository.Marshall()},
                    {Code::RepositoriesEnd, QByteArray()}}
        << QList<int>{} << 0 << 0 << 0;
}

// The dispatcher's records are kept only inside the download the console
// asked for: a list nobody asked for does not open, and what comes outside
// one is dropped without the acknowledgement that would bring more.
void tst_Connection::recordsOutsideTheirDownloadAreDropped()
{
    using Messages = QList<QPair<int, QByteArray>>;
    QFETCH(bool, asked);
    QFETCH(Messages, messages);
    QFETCH(QList<int>, expected);
    QFETCH(int, users);
    QFETCH(int, groups);
    QFETCH(int, repositories);

    startConnection(0);
    QVERIFY(waitConnected());
    peer->clearMessages();
    if (asked)
        console->link()->accounts().requestAccounts();
    for (const auto &message : messages)
        QVERIFY(peer->send(message.first, message.second));
    QVERIFY(sync());
    // The console writes in order: once this arrives, no late
    // acknowledgement is on its way.
    QVERIFY(console->link()->sendRequest(Code::Heartbeat));
    QVERIFY(peer->waitForCode(Code::Heartbeat, 1, 5000));
    QCOMPARE(codes(), expected + QList<int>{Code::Heartbeat});
    QCOMPARE(console->link()->accounts().users().size(), users);
    QCOMPARE(console->link()->accounts().groups().size(), groups);
    QCOMPARE(console->link()->accounts().repositories().size(), repositories);
    QVERIFY(!console->configureUsersDialog());
}

// Log list pages are taken only for the list asked for, and no further
// than the bound a node's list has.
void tst_Connection::dispatcherLogListIsAskedAndBounded()
{
    startConnection(0);
    QVERIFY(waitConnected());
    peer->clearMessages();
    QSignalSpy lists(console.get(), &Console::logsListAvailable);
    QVERIFY(sendAndWait(Code::DispatcherLogList, "a.log\nb.log\n", 0));
    QVERIFY(sendAndWait(Code::DispatcherLogList, "\n", 0));
    QVERIFY(codes().isEmpty());
    QCOMPARE(lists.count(), 0);

    console->link()->dispatcherLogs().requestDispatcherLogs();
    QVERIFY(peer->waitForCode(Code::DispatcherLogList, 1));
    // A page of the other list is not the one asked for.
    QVERIFY(sendAndWait(Code::ActivityLogList, "a.log\n", 0));
    constexpr int PageSize = 2000;
    constexpr int Pages = DispatcherLogsTopic::MaxLogNames / PageSize;
    for (int page = 0; page < Pages; ++page) {
        QByteArray names;
        for (int i = 0; i < PageSize; ++i)
            names += "1700000000." + QByteArray::number(page * PageSize + i) + ".log\n";
        if (page + 1 < Pages)
            QVERIFY(sendAndWait(Code::DispatcherLogList, names, Code::DispatcherLogList));
        else
            QVERIFY(peer->send(Code::DispatcherLogList, names));
    }
    // The browser's rows for them all take a while on a busy machine.
    QTRY_COMPARE_WITH_TIMEOUT(lists.count(), 1, 60000);
    const QStringList names = lists.first().first().toStringList();
    QCOMPARE(names.size(), DispatcherLogsTopic::MaxLogNames);
    QCOMPARE(names.last(), QStringLiteral("1700000000.%1.log").arg(DispatcherLogsTopic::MaxLogNames - 1));
    // The request + one acknowledgement per page but the last; nothing after.
    QVERIFY(sendAndWait(Code::DispatcherLogList, "late.log\n", 0));
    QCOMPARE(codes().count(Code::DispatcherLogList), Pages);
    QCOMPARE(lists.count(), 1);
}

void tst_Connection::dispatcherLogRequestsEndWithTheLink_data()
{
    QTest::addColumn<int>("request");
    QTest::addColumn<bool>("connected");
    const QList<QPair<int, const char *>> requests = {{Code::DispatcherLogList, "list"},
                                                      {Code::DispatcherLogContent, "read"},
                                                      {Code::DispatcherLogRemove, "remove"}};
    for (const auto &request : requests) {
        QTest::addRow("%s, link lost before the reply", request.second) << request.first << true;
        QTest::addRow("%s without a link", request.second) << request.first << false;
    }
}

// A request on the dispatcher's log files shows a wait dialog or a wait
// cursor until its reply; a link that ends first, or was never there (the
// remote logs window stays open after the link), leaves neither behind.
void tst_Connection::dispatcherLogRequestsEndWithTheLink()
{
    QFETCH(int, request);
    QFETCH(bool, connected);
    // A row that failed leaves its cursor: the next starts clean.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    if (connected) {
        startConnection(0);
        QVERIFY(waitConnected());
    }
    DispatcherLogsTopic &logs = console->link()->dispatcherLogs();
    if (request == Code::DispatcherLogList)
        logs.requestDispatcherLogs();
    else if (request == Code::DispatcherLogRemove)
        logs.removeDispatcherLog(QStringLiteral("a.log"));
    else
        logs.requestDispatcherLog(QStringLiteral("a.log"));
    if (connected) {
        QVERIFY(peer->waitForCode(request));
        peer->disconnectClient();
        QTRY_VERIFY(console->link()->socket()->state() == QAbstractSocket::UnconnectedState);
        QTRY_VERIFY(!console->isOnline());
        QTest::qWait(50);
    }
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!console->currentWaitDialog());
}

namespace {

const QString NotSentText = QStringLiteral(
    "The connection to the Dispatcher service has ended: your changes were not sent.\nCopy what "
    "you need from this window, then cancel it.");

// The editor's own OK: the confirm button of the templates editor, the
// button box's OK of the others. Once the link ended the button is grey;
// its slot is then run as a key bound to it would (the gate behind it says
// that nothing was sent). False when the button was still enabled.
bool pressOk(QDialog *editor)
{
    QAbstractButton *ok = editor->findChild<QPushButton *>(QStringLiteral("confirmChanges"));
    const char *slot = ok ? "confirmChanges" : "accept";
    if (!ok)
        if (auto *box = editor->findChild<QDialogButtonBox *>())
            ok = box->button(QDialogButtonBox::Ok);
    if (!ok)
        return false;
    if (ok->isEnabled()) {
        ok->click();
        return false;
    }
    QMetaObject::invokeMethod(editor, slot);
    return true;
}

} // namespace

void tst_Connection::editorOutlivingItsLinkSendsNothing_data()
{
    QTest::addColumn<int>("beginCode");
    QTest::addColumn<int>("endCode");
    QTest::addColumn<QString>("editorClass");
    QTest::addColumn<bool>("relink");
    QTest::newRow("repositories") << int(Code::RepositoriesBegin) << int(Code::RepositoriesEnd)
                                  << QStringLiteral("ConfigurePaths") << true;
    QTest::newRow("mailing lists") << int(Code::MailingListsBegin) << int(Code::MailingListsEnd)
                                   << QStringLiteral("ConfigureMails") << true;
    QTest::newRow("mailing lists, no link") << int(Code::MailingListsBegin) << int(Code::MailingListsEnd)
                                            << QStringLiteral("ConfigureMails") << false;
    // Opened by the user; accepted, it sends the set's hashes map.
    QTest::newRow("templates") << int(Code::TemplateHashMap) << 0
                               << QStringLiteral("templateseditor") << true;
    // Opened by the user; accepted, it uploads the pools.
    QTest::newRow("pools") << int(Code::PoolsBegin) << 0 << QStringLiteral("ConfigurePools") << true;
    QTest::newRow("pools, no link") << int(Code::PoolsBegin) << 0 << QStringLiteral("ConfigurePools")
                                    << false;
}

// The editors of the dispatcher's records run modally. When the link that
// sent the records ends meanwhile (and maybe a new one comes up, a -connect
// handed over by a later start), what the user accepts belonged to the old
// dispatcher: OK says that nothing is sent and leaves the editor open, so
// that what was typed can be copied; nothing goes on a new link. So for the
// templates editor the user opened on the old link.
void tst_Connection::editorOutlivingItsLinkSendsNothing()
{
    QFETCH(int, beginCode);
    QFETCH(int, endCode);
    QFETCH(QString, editorClass);
    QFETCH(bool, relink);
    startConnection(0);
    QVERIFY(waitConnected());

    bool relinked = false;
    bool openAfterOk = false;
    bool cancelled = false;
    bool okGrey = false;
    QStringList toldOnOk;
    QTimer person;
    person.setInterval(10);
    connect(&person, &QTimer::timeout, &person, [&]() {
        auto *editor = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!editor || !editor->inherits(editorClass.toLatin1().constData()))
            return;
        person.stop();
        peer->disconnectClient();
        if (QTest::qWaitFor([this]() { return !console->isOnline(); }) && relink) {
            startConnection(0);
            relinked = QTest::qWaitFor([this]() { return peer->clientCount() == 2; })
                       && waitConnected();
        }
        const int before = boxes.shown.size();
        okGrey = pressOk(editor);
        toldOnOk = boxes.texts().mid(before);
        openAfterOk = editor->isVisible() && !editor->result();
        editor->reject();
        cancelled = true;
    });
    person.start();
    if (endCode) {
        // The lists come as the answer to the console's request.
        if (beginCode == Code::RepositoriesBegin)
            console->link()->accounts().requestRepositories();
        else
            console->link()->accounts().requestMailLists();
        QVERIFY(peer->send(beginCode, "1\n0\n"));
        QVERIFY(peer->send(endCode, QByteArray()));
    } else if (editorClass == QLatin1String("ConfigurePools")) {
        console->configurePools();
    } else {
        console->configureTemplates();
    }
    QTRY_VERIFY_WITH_TIMEOUT(cancelled, 15000);
    QVERIFY2(okGrey, "OK still offers to send into the ended link");
    QCOMPARE(toldOnOk, QStringList{NotSentText});
    QVERIFY(openAfterOk);
    if (relink) {
        QVERIFY(relinked);
        QVERIFY(console->isOnline());
        QVERIFY(sync());
    }

    for (const ScriptedPeer::Message &message : peer->messages())
        QVERIFY2(message.client == 0 || message.code != beginCode,
                 qPrintable(QStringLiteral("sent %1 on the new link").arg(message.code)));
    QVERIFY(!console->currentWaitDialog());
}

// The users editor is not modal and stays open while the link that filled
// it ends and another comes up: its OK then says that nothing is sent and
// leaves it open; nothing goes on the new link.
void tst_Connection::usersEditorOutlivingItsLinkSendsNothing()
{
    startConnection(0);
    QVERIFY(waitConnected());
    console->showConfigureUsers();
    QVERIFY(console->configureUsersDialog());

    peer->disconnectClient();
    QTRY_VERIFY(!console->isOnline());
    startConnection(0);
    QTRY_COMPARE(peer->clientCount(), 2);
    QVERIFY(waitConnected());

    auto *users = qobject_cast<ConfigureUsers *>(console->configureUsersDialog());
    QVERIFY(users && users->okButton());
    QVERIFY2(!users->okButton()->isEnabled(), "OK still offers to send into the ended link");
    const int before = boxes.shown.size();
    console->configureUsersAccepted();
    QCOMPARE(boxes.texts().mid(before), QStringList{NotSentText});
    QVERIFY(console->configureUsersDialog());
    QVERIFY(console->configureUsersDialog()->isVisible());
    console->configureUsersDismissed();
    QVERIFY(sync());
    for (const ScriptedPeer::Message &message : peer->messages())
        QVERIFY2(message.code != Code::AccountsUploadStart, "users sent on the new link");
    QVERIFY(!console->configureUsersDialog());
    QVERIFY(!console->currentWaitDialog());
}

// A node's settings may ask for the repositories once the link is gone
// (its window stays open): no reply would close a wait dialog, and no later
// download may open the node's settings.
void tst_Connection::repositoriesRequestWithoutLinkLeavesNoWait()
{
    QObject host;
    console->link()->accounts().setHostWaiting(&host);
    console->requestRepositories();
    QVERIFY(!console->currentWaitDialog());
    QVERIFY(!console->link()->accounts().hostWaiting());
}

// A snapshot cut short by the end of the link leaves neither unlimited
// socket buffers nor import data for the next link.
void tst_Connection::snapshotCutShortByTheLinkEnd()
{
    startConnection(0);
    QVERIFY(waitConnected());
    console->link()->session().setSqlImportData("c3FsCg==");
    console->liftSocketLimits();
    peer->disconnectClient();
    QTRY_VERIFY(console->link()->socket()->state() == QAbstractSocket::UnconnectedState);
    QTRY_VERIFY(!console->isOnline());

    QCOMPARE(console->link()->socket()->rcvBufferLimit(), qint64(1048576));
    QCOMPARE(console->link()->socket()->sendBufferLimit(), qint64(1048576));
    QVERIFY(console->link()->session().sqlImportData().isEmpty());
}

// Broken data ends the link: the frames that came with it are not handled,
// even while the socket still has replies to write before it closes.
void tst_Connection::framesAfterBrokenDataAreDropped()
{
    startConnection(1);
    QVERIFY(waitConnected());
    peer->clearMessages();
    // One read: a frame answered at once, a chunk that cannot be read, a
    // notice that would open a box.
    QVERIFY(peer->send(Code::HostsBegin, "0\n"));
    QVERIFY(peer->send(Code::ChunkChanged, "broken"));
    QVERIFY(peer->send(Code::PasswordChangeResult, "1\n"));
    QVERIFY(peer->waitForDisconnects(1));
    QTRY_VERIFY(!console->isOnline());
    QTest::qWait(50);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral(
                                "Unhandled exception in network data content! Connection will be "
                                "terminated.")});
}

// A frame's payload as the handlers read it: up to its first zero byte
// (a received payload ends with one), whatever follows it dropped.
void tst_Connection::messageEndsAtItsFirstZeroByte_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("fields");
    const QByteArray zero(1, '\0');
    QTest::newRow("empty") << QByteArray() << QByteArray() << QStringList{QString()};
    QTest::newRow("zero only") << zero << QByteArray() << QStringList{QString()};
    QTest::newRow("no zero") << QByteArray("7\nname") << QByteArray("7\nname")
                             << QStringList{QStringLiteral("7"), QStringLiteral("name")};
    QTest::newRow("zero at the end") << QByteArray("7\nname") + zero << QByteArray("7\nname")
                                     << QStringList{QStringLiteral("7"), QStringLiteral("name")};
    QTest::newRow("zero inside") << QByteArray("7\nna") + zero + "me" + zero << QByteArray("7\nna")
                                 << QStringList{QStringLiteral("7"), QStringLiteral("na")};
    QTest::newRow("zero first") << zero + "7\nname" << QByteArray() << QStringList{QString()};
    QTest::newRow("long record") << QByteArray(4000, 'x') + zero + "y" << QByteArray(4000, 'x')
                                 << QStringList{QString(4000, QLatin1Char('x'))};
}

void tst_Connection::messageEndsAtItsFirstZeroByte()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, fields);
    const DispatcherMessage message = DispatcherMessage::fromFrame(42, frame);
    QCOMPARE(message.code, 42);
    QCOMPARE(message.payload, payload);
    QCOMPARE(message.fields(), fields);
}
