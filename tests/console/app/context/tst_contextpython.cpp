/*
 * Runs Python through the template engine's RClientAPI module against a ConsoleContext built over
 * test data, and checks what scripts print, send and leave behind. Farm builds the jobs model,
 * FakeInstances, reference-counted log entries and hooks that answer from its own fields, then
 * installs the context. Each test runs code with run, which collects printed and error text
 * separately. It then reads the frames the scripts sent to a ScriptedPeer. Each script ends with
 * the sentinel code, so the test knows every earlier frame has arrived.
 */
#include "tst_context.h"

#include "ConsoleContext.h"
#include "FakeInstances.h"
#include "ScriptedPeer.h"
#include "TemplatesFolder.h"

#include <jobs/JobWindows.h>
#include <jobs/chunk.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <rclientlib/RFarmConstants.h>
#include <rclientlib/RJob.h>
#include <rclientlib/RLog.h>
#include <rclientlib/RNode.h>
#include <rframework/CRObject.h>
#include <rnet/QHFTCPSocket.h>
#include <rtemplate/RClientAPIRegistry.h>
#include <rtemplate/RManager.h>

#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using RTemplateEngine::RManager;

namespace {

// Scripts end with SendMessage(Sentinel, ...); once the peer sees this code, every frame sent
// before it has arrived, since all go in order over one socket.
const int Sentinel = 999;

// A log entry as the console holds it: the record with a reference count.
class TestLog : public CRRefCountedObject, public RClientLib::RLog
{
};

// A chunks window that is only a widget (the job deletes it).
class BareChunksWindow : public QWidget, public JobChunksWindow
{
public:
    // The other overrides do nothing: the tests only check that a window was made.
    QWidget *chunksWidget() override { return this; }
    void setChunksTitle(const QString &) override {}
    void clearTree() override {}
    void updateChunk(chunk *) override {}
};

// A console's worth of farm behind the context: the jobs model with a folder
// (10: jobs 11 and 12) and a top-level job (20), three instances on two
// hosts, two log entries, and the dispatcher socket connected to a scripted
// peer on loopback.
struct Farm
{
    // Only a parent for the context; declared first, it is destroyed after the context built from
    // it.
    QObject consoleObject;
    ConsoleContext context{&consoleObject};
    ScriptedPeer peer;
    QHFTCPSocket socket;
    jobsBaseModel jobs;
    FakeInstances nodes;
    QList<TestLog *> logs;
    QList<ConsoleContext::ApiScript> scripts;
    QList<chunk *> selectedChunks;
    // The hasRight hook reads this mask on each call, so changing it affects later scripts; 4
    // allows HasRight(4) but not HasRight(8).
    quint64 rights = 4;
    QString output;
    QString errors;

    Farm()
    {
        // Job 10 is type 1 and holds 11 and 12; 20 is top-level. The jobs are only stored here,
        // and buildFromIncoming then builds the model from them.
        addJob(10, 0, 1, "folder");
        addJob(11, 10, 0, "first");
        addJob(12, 10, 0, "second");
        addJob(20, 0, 0, "top");
        jobs.buildFromIncoming();
        nodes.add(1, QStringLiteral("alpha"), QStringLiteral("127.0.0.1"));
        nodes.add(2, QStringLiteral("beta"), QStringLiteral("127.0.0.1"));
        nodes.add(3, QStringLiteral("gamma"), QStringLiteral("10.0.0.9"));
        for (int id : {1, 2}) {
            auto *entry = new TestLog;
            entry->setEventID(id);
            entry->setDescription("event " + QByteArray::number(id));
            logs.append(entry);
        }

        ConsoleContext::Hooks hooks;
        // Each hook reads Farm's fields when called, not when set.
        hooks.hasRight = [this](quint64 mask) { return RClientLib::Rights::allows(rights, mask); };
        hooks.allLogs = [this] {
            QList<CRObject *> list;
            for (TestLog *entry : logs)
                list.append(entry);
            return list;
        };
        hooks.logById = [this](int id) -> CRObject * {
            for (TestLog *entry : logs)
                if (entry->getEventID() == id)
                    return entry;
            return nullptr;
        };
        // Ignores which widget launched the script and returns the list the test set.
        hooks.selectedChunks = [this](QWidget *) { return selectedChunks; };
        hooks.addScript = [this](const ConsoleContext::ApiScript &script) {
            scripts.append(script);
        };
        context.setHooks(hooks);
        context.setSocket(&socket);
        context.setModels(&jobs, &nodes, &nodes, nullptr);
        context.setPythonOutput([this](const QString &text, bool isError) {
            (isError ? errors : output) += text;
        });
        // Installed last, after hooks, socket, models and output are all set.
        context.install();
    }

    ~Farm()
    {
        for (TestLog *entry : logs)
            entry->Release();
    }

    void addJob(int id, int parent, int type, const char *name)
    {
        job *item = new job(id);
        item->setParentId(parent);
        item->setJobType(type);
        item->setName(name);
        jobs.storeIncoming(item);
    }

    // Returns false if the peer cannot listen, the connect times out or the peer does not see one
    // client.
    bool connectSocket()
    {
        if (!peer.listen())
            return false;
        socket.connectToHost(peer.address(), peer.port());
        return socket.waitForConnected(TestWaits::ConditionMs) && peer.waitForClients(1);
    }

    // Runs code in the shared Python namespace; the printed text comes back.
    QString run(const QString &code)
    {
        output.clear();
        errors.clear();
        QString error;
        // A failed run adds the engine's error to errors; the printed text is still returned,
        // trimmed of its final newline.
        if (!RManager::getUniqueClass()->runPythonString(code, QStringLiteral("<console>"), error))
            errors += error;
        return output.trimmed();
    }

    // Every message sent before the sentinel, which the code ends with.
    QList<ScriptedPeer::Message> sentBySentinel()
    {
        if (!peer.waitForCode(Sentinel))
            return {};
        QList<ScriptedPeer::Message> messages = peer.messages();
        // Drops the sentinel and clears the peer, so the next call sees only newer frames; an
        // empty list means the sentinel never came.
        messages.removeLast();
        peer.clearMessages();
        return messages;
    }
};

// Renders each message as code/value:payload with line feeds shown as '|', joined by spaces, e.g.
// MoveJob(-1, 11) is expected as 809/0:-1|11|.
QString frames(const QList<ScriptedPeer::Message> &messages)
{
    QStringList lines;
    for (const ScriptedPeer::Message &m : messages)
        lines << QStringLiteral("%1/%2:%3")
                     .arg(m.code)
                     .arg(m.value)
                     .arg(QString::fromUtf8(m.payload).replace(QLatin1Char('\n'), QLatin1Char('|')));
    return lines.join(QLatin1Char(' '));
}

} // namespace

void TestContext::pythonSendsRequests()
{
    Farm farm;
    QVERIFY(farm.connectSocket());
    BareChunksWindow *window = nullptr;
    JobWindowFactories factories;
    // Records the window the context asks for; the job owns and deletes it.
    factories.chunksView = [&window](job *) { return window = new BareChunksWindow; };
    farm.context.setJobWindows(factories);

    // Some calls are expected to send nothing: MoveJob(5, 5), the SetChunkStatus with status 2,
    // and every OpenJobChunks but the first for job 20. That leaves out the folder 10, the unknown
    // 404 and the repeat for 20.
    farm.run(QStringLiteral(
        "import RClientAPI\n"
        "print(RClientAPI.SendMessage(901, 'abc', 7))\n"
        "RClientAPI.MoveJob(-1, 11)\n"
        "RClientAPI.MoveJob(5, 5)\n"
        "RClientAPI.SetChunkStatus(11, 2, 4)\n"
        "RClientAPI.SetChunkStatus(11, 3, 1)\n"
        "RClientAPI.SetChunkStatus(11, 4, 2)\n"
        "RClientAPI.SendPythonRequest(3, 'a', '\\u00e9t\\u00e9', True)\n"
        "RClientAPI.SendPythonRequest(-2, '', 'x', False)\n"
        "RClientAPI.OpenJobChunks(20)\n"
        "RClientAPI.OpenJobChunks(20)\n"
        "RClientAPI.OpenJobChunks(10)\n"
        "RClientAPI.OpenJobChunks(404)\n"
        "RClientAPI.SendMessage(999, b'', 0)\n"));
    QCOMPARE(farm.errors, QString());
    QCOMPARE(farm.output, QStringLiteral("True\n"));
    // SendPythonRequest's flag is sent as 1 or 0, and its empty second argument as an empty line,
    // shown as '||'.
    QCOMPARE(frames(farm.sentBySentinel()),
             QString::fromUtf8("901/7:abc 809/0:-1|11| 880/0:11|2| 879/0:11|3| "
                               "936/0:3|a|\u00e9t\u00e9|1| 936/0:-2||x|0| 828/0:20|"));
    QVERIFY(window);
    // Opening chunks made the window through the factory and left job 20 with a chunks view.
    QVERIFY(farm.jobs.findJob(20)->hasChunksView());

    // Submitting and editing send the job's record as the script left it.
    farm.run(QStringLiteral("j = RClientAPI.GetJobById(20)\n"
                            "j.setName('renamed')\n"
                            "RClientAPI.SubmitJob(j)\n"
                            "RClientAPI.EditJob(j)\n"
                            "RClientAPI.SendMessage(999, b'', 0)\n"));
    QCOMPARE(farm.errors, QString());
    const QList<ScriptedPeer::Message> sent = farm.sentBySentinel();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].code, 836);
    QCOMPARE(sent[1].code, 830);
    for (const ScriptedPeer::Message &message : sent) {
        RClientLib::RJob record;
        QVERIFY(record.Unmarshall(message.payload));
        QCOMPARE(record.getJobId(), 20);
        QCOMPARE(record.getName(), QByteArray("renamed"));
        QCOMPARE(message.value, 0);
    }
    // The script changed only its own copy: the model's job 20 keeps the name "top".
    QCOMPARE(farm.jobs.findJob(20)->getName(), QByteArray("top"));

    // A refused message is reported as such.
    farm.socket.setSendBufferLimit(16);
    QCOMPARE(farm.run(QStringLiteral("print(RClientAPI.SendMessage(901, 'x' * 64, 0))")),
             QStringLiteral("False"));
}

void TestContext::pythonReadsJobsAndChunks()
{
    Farm farm;
    job *first = farm.jobs.findJob(11);
    // Only job 11 gets chunks; chunk 1 keeps 1 as its chunk id, while chunk 2 is given chunk id 7.
    first->prepareChunksView({});
    first->appendChunk(new chunk(first, 1));
    auto *second = new chunk(first, 2);
    second->setChunkId(7);
    first->appendChunk(second);
    // Counts taken before the script, compared after it to show that each reference the engine
    // took was given back.
    QMap<int, int> references;
    for (int id : {10, 11, 12, 20})
        references[id] = farm.jobs.findJob(id)->referenceCount();

    // GetChunk looks chunks up by getId, not getChunkId: (11, 2) finds the chunk with id 7, (11,
    // 7) finds none, and job 12 has no chunks.
    QCOMPARE(farm.run(QStringLiteral(
                 "import RClientAPI\n"
                 "print([j.getID() for j in RClientAPI.GetAllJobs()])\n"
                 "print(RClientAPI.GetJobById(12).getName(), RClientAPI.GetJobById(77))\n"
                 "print([(c.getId(), c.getChunkId()) for c in RClientAPI.GetJobChunks(11)])\n"
                 "print(RClientAPI.GetJobChunks(12), RClientAPI.GetJobChunks(404))\n"
                 "print(RClientAPI.GetChunk(11, 2).getChunkId(), RClientAPI.GetChunk(11, 7),"
                 " RClientAPI.GetChunk(12, 1))\n")),
             QStringLiteral("[10, 11, 12, 20]\n"
                            "second None\n"
                            "[(1, 1), (2, 7)]\n"
                            "[] []\n"
                            "7 None None"));
    QCOMPARE(farm.errors, QString());
    // Every reference handed to the engine came back.
    for (int id : {10, 11, 12, 20})
        QCOMPARE(farm.jobs.findJob(id)->referenceCount(), references[id]);
    // Only the job holds chunk 2 once the script is done.
    QCOMPARE(second->referenceCount(), 1);
}

void TestContext::pythonReadsInstancesLogsAndSelections()
{
    Farm farm;
    QCOMPARE(farm.run(QStringLiteral(
                 "import RClientAPI\n"
                 "print(RClientAPI.HasRight(4), RClientAPI.HasRight(8))\n"
                 "print([n.getInstanceName() for n in RClientAPI.GetAllInstances()])\n"
                 "print(RClientAPI.GetInstanceById(2).getInstanceName(),"
                 " RClientAPI.GetInstanceById(9))\n"
                 "print(RClientAPI.GetInstanceByName('gamma').getNodeId(),"
                 " RClientAPI.GetInstanceByName('delta'))\n"
                 "print([l.getDescription() for l in RClientAPI.GetAllLogs()])\n"
                 "print(RClientAPI.GetLogById(2).getEventID(), RClientAPI.GetLogById(3))\n"
                 "print(RClientAPI.GetSelectedInstanceIds(), RClientAPI.GetSelectedChunkIds())\n")),
             QStringLiteral("True False\n"
                            "['alpha', 'beta', 'gamma']\n"
                            "beta None\n"
                            "3 None\n"
                            "['event 1', 'event 2']\n"
                            "2 None\n"
                            "[] (-1, [])"));
    QCOMPARE(farm.errors, QString());
    // No reinstall is needed, since the hook reads the mask on each call.
    farm.rights = RClientLib::Rights::AllRights;
    QCOMPARE(farm.run(QStringLiteral("print(RClientAPI.HasRight(8))")), QStringLiteral("True"));
    // Listing nodes and logs left their counts at 1, the reference their owners hold.
    for (RClientLib::RNode *node : farm.nodes.instances())
        QCOMPARE(node->referenceCount(), 1);
    for (TestLog *entry : farm.logs)
        QCOMPARE(entry->referenceCount(), 1);

    // A nodes view over a sorting proxy: source rows a (host 127.0.0.1),
    // b (instance 3), c (host without instances), d (instance 2); shown d,
    // c, b, a. Selected: d, b, c, a.
    QStandardItemModel source;
    const QList<QPair<QString, QVariant>> rows = {{QStringLiteral("a"), QStringLiteral("127.0.0.1")},
                                                  {QStringLiteral("b"), 3},
                                                  {QStringLiteral("c"), QStringLiteral("10.9.9.9")},
                                                  {QStringLiteral("d"), 2}};
    // Host c has no instances but is known, so it resolves to -1 and the expected list has no
    // entry for it.
    farm.nodes.addEmptyHost(QStringLiteral("10.9.9.9"));
    for (const auto &row : rows) {
        auto *item = new QStandardItem(row.first);
        item->setData(row.second, row.second.type() == QVariant::Int ? FakeInstances::InstanceRole
                                                                      : FakeInstances::HostRole);
        source.appendRow(item);
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&source);
    proxy.sort(0, Qt::DescendingOrder);
    QTreeView view;
    view.setModel(&proxy);
    // Proxy rows 0 to 3 are d, c, b, a, so selecting rows 0, 2, 1, 3 selects d, b, c, a; the ids
    // follow that order, with a's host giving alpha's id 1.
    for (int row : {0, 2, 1, 3})
        view.selectionModel()->select(proxy.index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    job *first = farm.jobs.findJob(11);
    first->prepareChunksView({});
    auto *one = new chunk(first, 1);
    auto *two = new chunk(first, 2);
    two->setChunkId(7);
    first->appendChunk(one);
    first->appendChunk(two);
    // The hook returns chunk 7 before chunk 1, and the ids are expected in that order, after the
    // owning job's id 11.
    farm.selectedChunks = {two, one};
    QWidget chunksWindow;
    // Without launching views, the earlier run printed [] and (-1, []).
    farm.context.setLaunchingHostView(&view);
    farm.context.setLaunchingChunksView(&chunksWindow);
    QCOMPARE(farm.run(QStringLiteral("print(RClientAPI.GetSelectedInstanceIds(),"
                                     " RClientAPI.GetSelectedChunkIds())")),
             QStringLiteral("[2, 3, 1] (11, [7, 1])"));
    farm.context.setLaunchingHostView(nullptr);
    farm.context.setLaunchingChunksView(nullptr);

    farm.run(QStringLiteral("RClientAPI.AddScript('Act', 'Group', 4, 'print(1)', 2, 'filter')\n"
                            "RClientAPI.AddScript('Act', 'Group', 1, '', 0)\n"));
    QCOMPARE(farm.errors, QString());
    QCOMPARE(farm.scripts.size(), 2);
    QCOMPARE(farm.scripts[0].actionName, QStringLiteral("Act"));
    QCOMPARE(farm.scripts[0].groupName, QStringLiteral("Group"));
    QCOMPARE(farm.scripts[0].location, 4);
    QCOMPARE(farm.scripts[0].content, QStringLiteral("print(1)"));
    QCOMPARE(farm.scripts[0].launchingContext, 2);
    QCOMPARE(farm.scripts[0].launchingFilter, QStringLiteral("filter"));
    QCOMPARE(farm.scripts[1].location, 1);
}

void TestContext::pythonKeepsNoRecordAlive()
{
    // A script holds jobs and a chunk while the dispatcher removes them: the
    // records go at once, and the script reads its own copies.
    Farm farm;
    job *first = farm.jobs.findJob(11);
    first->prepareChunksView({});
    first->appendChunk(new chunk(first, 1));
    // The QPointers turn null when the objects are deleted, showing that the wrappers the script
    // still holds did not keep them alive.
    QPointer<job> top = farm.jobs.findJob(20);
    QPointer<job> held = first;
    QPointer<chunk> heldChunk = first->chunks()->first();
    // A test-only RClientAPI function that removes a job from the model while the script runs; it
    // is unregistered after the run.
    RTemplateEngine::RClientAPIRegistry::registerFunction(
        QStringLiteral("TestRemoveJob"), [&farm](const QVariantList &arguments, QString &) {
            farm.jobs.removeJob(arguments.value(0).toInt());
            return QVariant();
        });
    const QString printed = farm.run(QStringLiteral(
        "import RClientAPI\n"
        "jobs = RClientAPI.GetAllJobs()\n"
        "c = RClientAPI.GetChunk(11, 1)\n"
        "RClientAPI.TestRemoveJob(20)\n"
        "RClientAPI.TestRemoveJob(10)\n"
        "print([j.getName() for j in jobs], c.getJobId(), RClientAPI.GetAllJobs())\n"));
    RTemplateEngine::RClientAPIRegistry::unregisterFunction(QStringLiteral("TestRemoveJob"));
    QCOMPARE(farm.errors, QString());
    QCOMPARE(printed, QStringLiteral("['folder', 'first', 'second', 'top'] 11 []"));
    QVERIFY(top.isNull());
    QVERIFY(held.isNull());
    QVERIFY(heldChunk.isNull());
}

void TestContext::consolePyRunsAtStartUp()
{
    // "console.py" runs the way start-up runs it, with the record in place.
    Farm farm;
    QVERIFY(farm.connectSocket());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Each write replaces console.py in the temporary folder.
    auto write = [&folder](const QByteArray &content) {
        QFile file(folder.filePath(QStringLiteral("console.py")));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    RManager &manager = *RManager::getUniqueClass();
    QString error;
    QVERIFY(write("import RClientAPI\n"
                  "RClientAPI.MoveJob(10, 20)\n"
                  "print('jobs', len(RClientAPI.GetAllJobs()), RClientAPI.HasRight(4))\n"
                  "RClientAPI.SendMessage(999, b'', 0)\n"));
    QVERIFY(TemplatesFolder::runStartupScript(manager, folder.path(), &error));
    QCOMPARE(farm.output, QStringLiteral("jobs 4 True\n"));
    // Only MoveJob sent a frame before the sentinel.
    QCOMPARE(frames(farm.sentBySentinel()), QStringLiteral("809/0:10|20|"));

    // GetJobById(99) returns None, so calling getName on it raises AttributeError and the start-up
    // run reports failure.
    QVERIFY(write("import RClientAPI\nRClientAPI.GetJobById(99).getName()\n"));
    QVERIFY(!TemplatesFolder::runStartupScript(manager, folder.path(), &error));
    QVERIFY2(error.contains(QStringLiteral("AttributeError")), qPrintable(error));
}
