#include "tst_console.h"

#include "Console.h"
#include "ConsoleNodes.h"

#include <rclientlib/RFarmConstants.h>

#include <HostViewHolder.h>
#include <JobView.h>
#include <chunksTree.h>
#include <chunksView.h>
#include <jobIdDelegate.h>
#include <jobs/chunk.h>
#include <jobs/historyChunk.h>
#include <QueueContext.h>
#include <admin/poolsModel.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <nodes/host.h>
#include <rclientlib/RPool.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>
#include <rservice/ServiceQueries.h>

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <AggregateMembers.h>

#include <iterator>
#include <memory>

namespace JobStatus = RClientLib::JobStatus;

using RTemplateEngine::RManager;

namespace {
const QByteArray engineTemplate = "import RTemplateAPI\n"
                                  "manager = RTemplateAPI.RManager.getUniqueClass()\n"
                                  "class T(RTemplateAPI.RTemplate):\n"
                                  "\tdef __init__(self):\n"
                                  "\t\tRTemplateAPI.RTemplate.__init__(self)\n"
                                  "\t\tself.setID(31)\n"
                                  "\t\tself.setName(\"Engine\")\n"
                                  "manager.installPyTemplate(T())\n";
} // namespace

// The hub hands the queue views the templates of the process-wide manager,
// the pools of its pools model as they are when asked, and gives the jobs
// model its status pictures and template names.
void tst_Console::queueServicesInstalledAtSetUp()
{
    QVERIFY2(RManager::initializePythonPath(true, QStringLiteral("console")),
             qPrintable(RManager::initializationError()));
    RManager *manager = RManager::getUniqueClass(true);
    manager->clear();
    QString error;
    RTemplateEngine::RTemplate *parsed =
        manager->parsePython(QString::fromUtf8(engineTemplate), QStringLiteral("engine.py"), true,
                             error, true);
    QVERIFY2(parsed, qPrintable(error));
    parsed->Release();

    ScriptedUser user;
    user.install();
    Console console;
    console.initialize();
    // The views reach the hub's services through their context only.
    QCOMPARE(console.queueContext().services, &console.queueServices());
    const QueueServices &services = console.queueServices();
    QVERIFY(services.templates);
    QVERIFY(services.poolNames);
    QCOMPARE(services.templates(), (QList<QPair<int, QString>>{{31, "Engine"}}));
    // The engine chooser and "Send job to" come with the submission panel.
    QVERIFY(services.chooseTemplate);
    QVERIFY(services.loadIntoSubmission);

    // Pools are read when asked, so a model made later still counts.
    QCOMPARE(services.poolNames(), QStringList());
    console.setPoolsModel(new poolsModel(&console));
    for (const char *name : {"render", "comp"}) {
        RClientLib::RPool pool;
        pool.setName(name);
        console.poolsModelPtr()->addPool(pool);
    }
    QCOMPARE(services.poolNames().size(), 2);
    QVERIFY(services.poolNames().contains(QStringLiteral("render")));
    QVERIFY(services.poolNames().contains(QStringLiteral("comp")));

    jobsBaseModel *model = console.jobsModel();
    QVERIFY(model);
    auto *item = new job(5);
    item->setStatus(JobStatus::Completed);
    item->setTemplateID(31);
    QVERIFY(model->addJob(item));
    const QModelIndex index = model->index(0, 0);
    const QIcon icon = qvariant_cast<QIcon>(model->data(index, Qt::DecorationRole));
    QVERIFY(!icon.isNull());
    QVERIFY(!icon.pixmap(16, 16).isNull());
    QCOMPARE(model->data(model->index(0, 12)).toString(), QStringLiteral("Engine"));

    manager->clear();
}

namespace {
// A started console with a nodes view and a queue view of its own.
struct StartedConsole
{
    ScriptedUser user;
    std::unique_ptr<Console> console;
    std::unique_ptr<QWidget> nodes;
    HostView *hosts = nullptr;
    std::unique_ptr<JobView> queue;

    StartedConsole()
    {
        user.install();
        console = std::make_unique<Console>();
        console->initialize();
        nodes.reset(ConsoleNodes::of(console.get())->createHolder(nullptr, nullptr));
        hosts = qobject_cast<HostViewHolder *>(nodes.get())->view();
        queue = std::make_unique<JobView>(1, console->queueContext());
    }
};

// Whether a started console filled one entry: of its queue services, or of
// the links of a nodes view it made.
struct Wired
{
    const QueueServices &queue;
    const HostViewLinks &nodes;
};
// One entry of a struct, and whether a started console filled it.
struct Entry
{
    const char *name;
    bool (*set)(const Wired &);
};

#define QUEUE_ENTRY(name) Entry{"QueueServices::" #name, [](const Wired &w) { return bool(w.queue.name); }}
#define NODES_ENTRY(name) Entry{"HostViewLinks::" #name, [](const Wired &w) { return bool(w.nodes.name); }}

// Every entry of both structs, each once: a new entry without its row here
// stops the build.
constexpr Entry queueEntries[] = {
    QUEUE_ENTRY(chooseTemplate),
    QUEUE_ENTRY(chooseOwner),
    QUEUE_ENTRY(choosePools),
    QUEUE_ENTRY(loadIntoSubmission),
    QUEUE_ENTRY(selectJobInstances),
    QUEUE_ENTRY(buildScriptsMenu),
    QUEUE_ENTRY(launchScript),
    QUEUE_ENTRY(setScriptContext),
    QUEUE_ENTRY(templates),
    QUEUE_ENTRY(poolNames),
    QUEUE_ENTRY(openChunkLog),
    QUEUE_ENTRY(openFolder),
};
constexpr Entry nodesEntries[] = {
    NODES_ENTRY(clipboardFilled),
    NODES_ENTRY(presetNames),
    NODES_ENTRY(templateName),
    NODES_ENTRY(jobName),
    NODES_ENTRY(jobIdOfName),
    NODES_ENTRY(poolNames),
    NODES_ENTRY(poolHolds),
    NODES_ENTRY(queueViews),
    NODES_ENTRY(buildScriptsMenu),
    NODES_ENTRY(launchScript),
    NODES_ENTRY(showSupportedTemplates),
    NODES_ENTRY(openLogs),
    NODES_ENTRY(controlService),
    NODES_ENTRY(queueQuery),
    NODES_ENTRY(updateServiceStatus),
};
#undef QUEUE_ENTRY
#undef NODES_ENTRY
static_assert(std::size(queueEntries) == AggregateMembers::count<QueueServices>,
              "every member of QueueServices needs its row in queueEntries");
static_assert(std::size(nodesEntries) == AggregateMembers::count<HostViewLinks>,
              "every member of HostViewLinks needs its row in nodesEntries");
static_assert(AggregateMembers::namesDistinct(queueEntries) && AggregateMembers::namesDistinct(nodesEntries),
              "each member has one row");

QVector<Entry> serviceEntries()
{
    QVector<Entry> entries;
    for (const Entry &entry : queueEntries)
        entries.append(entry);
    for (const Entry &entry : nodesEntries)
        entries.append(entry);
    return entries;
}
} // namespace

// Each console hands its queue views services of its own: a second console
// made and closed meanwhile takes none of them away, and they still read
// the first console's models.
void tst_Console::queueServicesStayWithTheirConsole()
{
    ScriptedUser user;
    user.install();
    Console first;
    first.initialize();
    {
        Console second;
        second.initialize();
        QVERIFY(second.queueContext().services != first.queueContext().services);
    }
    const QueueServices &services = *first.queueContext().services;
    const HostViewLinks noNodesView;
    const Wired wired{services, noNodesView};
    for (const Entry &entry : queueEntries)
        QVERIFY2(entry.set(wired), entry.name);

    first.setPoolsModel(new poolsModel(&first));
    RClientLib::RPool pool;
    pool.setName("render");
    first.poolsModelPtr()->addPool(pool);
    QCOMPARE(services.poolNames(), QStringList{QStringLiteral("render")});
    // A chunk's log of an instance the console does not know opens nothing.
    QVERIFY(!services.openChunkLog(QStringLiteral("nobody"), QStringLiteral("chunk.log"), false));
}

void tst_Console::everyServiceEntrySet_data()
{
    QTest::addColumn<QString>("entry");
    for (const Entry &entry : serviceEntries())
        QTest::newRow(entry.name) << QString::fromLatin1(entry.name);
}

// An entry left unset compiles and makes its action do nothing: a started
// console, and a nodes view it makes, have every one.
void tst_Console::everyServiceEntrySet()
{
    QFETCH(QString, entry);
    StartedConsole started;
    const Wired wired{*started.console->queueContext().services, started.hosts->links()};
    for (const Entry &known : serviceEntries())
        if (entry == QLatin1String(known.name))
            QVERIFY2(known.set(wired), qPrintable(entry + QStringLiteral(" is not set")));
}

// Each console hands its views the makers of its own jobs' windows: with two
// consoles in one process, a job of each opens its chunks window over its
// own console, also from a queue view made with another window parent.
void tst_Console::jobWindowsKeepTheirConsolesContext()
{
    ScriptedUser user;
    user.install();
    Console first;
    first.initialize();
    Console second;
    second.initialize();
    QWidget elsewhere;
    for (Console *console : {&first, &second}) {
        QueueContext context = console->queueContext();
        context.windowParent = &elsewhere;
        JobView view(1, context);
        auto *item = new job(5);
        QVERIFY(console->jobsModel()->addJob(item));
        item->prepareChunksView(view.context().jobWindows);
        JobChunksWindow *window = item->chunksWindow();
        QVERIFY(window);
        QCOMPARE(window->chunksWidget()->parentWidget(), console);
    }
}

// With two consoles in one process holding a job of the same id, each
// job's windows read the job of their own console: its chunks, the packet
// type of its history rows, and the dependencies its id cell finds.
void tst_Console::jobWindowsReadTheirConsolesJobs()
{
    ScriptedUser user;
    user.install();
    Console first;
    first.initialize();
    Console second;
    second.initialize();
    // The first console's job 5 has no chunks and no frames; the second's
    // renders frames and depends on a job only the second console holds.
    auto *elsewhere = new job(5);
    elsewhere->setPacketType(0);
    QVERIFY(first.jobsModel()->addJob(elsewhere));
    auto *item = new job(5);
    item->setPacketType(1);
    item->setDepends("7");
    QVERIFY(second.jobsModel()->addJob(item));
    QVERIFY(second.jobsModel()->addJob(new job(7)));

    JobView view(1, second.queueContext());
    item->prepareChunksView(view.context().jobWindows);
    auto *window = dynamic_cast<chunksView *>(item->chunksWindow());
    QVERIFY(window);
    auto *held = new chunk(item, 1);
    held->setJobId(5);
    held->setStatus(RClientLib::ChunkStatus::Completed);
    item->appendChunk(held);
    auto *record = new historyChunk(40);
    record->setJobId(5);
    record->setChunkId(1);
    record->setStartFrame(10);
    record->setEndFrame(12);
    record->setByFrame(1);
    window->addHistoryChunk(record);
    window->fillTree();
    const QAbstractItemModel *rows = window->tree()->model();
    QCOMPARE(rows->rowCount(), 1);
    const QString frames = rows->index(0, 1, rows->index(0, 0)).data().toString();
    // Frames ("10 to 12", or with decimals), not the other job's "No frames".
    QVERIFY2(frames.startsWith(QLatin1String("10")), qPrintable(frames));

    const jobIdDelegate *ids = nullptr;
    for (int column = 0; column < view.model()->columnCount() && !ids; ++column)
        ids = qobject_cast<const jobIdDelegate *>(view.itemDelegateForColumn(column));
    QVERIFY(ids);
    bool broken = true;
    QCOMPARE(ids->idText(item, &broken), QStringLiteral("5 (7)"));
    QVERIFY(!broken);
    window->chunksWidget()->close();
}

namespace {
// The keys one source sends to its view's handlers.
template <typename Row>
QStringList commandsOf(const QList<Row> &table)
{
    QStringList commands;
    for (const Row &row : table)
        if (row.key != 0)
            commands << QLatin1String(row.command);
    return commands;
}
} // namespace

void tst_Console::everyActionKeyHasAHandler_data()
{
    QTest::addColumn<QString>("source");
    for (const char *source : {"console menus", "queue view menu", "queue view keys",
                               "nodes view menu", "nodes view keys", "nodes view settings"})
        QTest::newRow(source) << QString::fromLatin1(source);
}

// Every key a menu, the toolbar or a key table sends finds its handler in
// its view's table: a key without one would be dropped (and stop a debug
// build).
void tst_Console::everyActionKeyHasAHandler()
{
    QFETCH(QString, source);
    StartedConsole started;

    QStringList keys;
    std::function<bool(const QString &)> handles;
    if (source == QLatin1String("console menus")) {
        keys = started.console->menuKeys();
        handles = &Console::handlesMenuKey;
    } else if (source.startsWith(QLatin1String("queue"))) {
        keys = source.endsWith(QLatin1String("menu")) ? started.queue->menuKeys()
                                                      : commandsOf(JobView::commands().rows());
        handles = &JobView::handlesKey;
    } else if (source.endsWith(QLatin1String("settings"))) {
        // What the nodes view hands the console goes to the console's table.
        keys = HostView::settingsKeys();
        handles = &ConsoleNodes::handlesSettingsKey;
    } else {
        keys = source.endsWith(QLatin1String("menu")) ? started.hosts->menuKeys()
                                                      : commandsOf(HostView::keys());
        handles = &HostView::handlesKey;
    }
    QVERIFY(keys.size() > 5);
    QStringList unhandled;
    for (const QString &key : qAsConst(keys))
        if (!handles(key))
            unhandled << key;
    QVERIFY2(unhandled.isEmpty(), qPrintable(unhandled.join(QLatin1String(", "))));
}

void tst_Console::unknownActionKeyWarns_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("category");
    QTest::newRow("console menus") << QStringLiteral("console menus") << QStringLiteral("rovane.console");
    QTest::newRow("queue view") << QStringLiteral("queue view") << QStringLiteral("rovane.queue");
    QTest::newRow("nodes view") << QStringLiteral("nodes view") << QStringLiteral("rovane.nodes");
    QTest::newRow("node settings") << QStringLiteral("node settings") << QStringLiteral("rovane.nodes");
}

// A key that no handler takes leaves a warning in its room's category (a
// debug build stops at it instead).
void tst_Console::unknownActionKeyWarns()
{
#ifndef QT_NO_DEBUG
    QSKIP("a debug build stops at an unknown action key");
#endif
    QFETCH(QString, view);
    QFETCH(QString, category);
    StartedConsole started;

    QString categorySeen;
    static QString *seen = nullptr;
    seen = &categorySeen;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context,
                                  const QString &message) {
            if (type == QtWarningMsg && seen)
                *seen = QString::fromLatin1(context.category) + QLatin1Char(' ') + message;
        });
    const QString key = QStringLiteral("noSuchKey");
    if (view == QLatin1String("console menus"))
        QMetaObject::invokeMethod(started.console.get(), "runMenuAction", Q_ARG(QString, key));
    else if (view == QLatin1String("queue view"))
        started.queue->jobsActions(key);
    else if (view == QLatin1String("node settings"))
        ConsoleNodes::of(started.console.get())->settingsRequested(key, {}, {});
    else
        started.hosts->hostsActions(key);
    qInstallMessageHandler(previous);
    seen = nullptr;
    QCOMPARE(categorySeen,
             category + QLatin1Char(' ') + view + QStringLiteral(": no handler for the action key \"noSuchKey\""));
    QVERIFY(started.user.shown.isEmpty());
}
// Each console queries the nodes' services in a pool of its own: a second
// console made and closed meanwhile neither takes the first one's queries
// nor leaves it without a pool.
void tst_Console::serviceQueriesStayWithTheirConsole()
{
    ScriptedUser user;
    user.install();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Console first;
    first.initialize();
    QVERIFY(first.serviceQueries());
    {
        Console second;
        second.initialize();
        QVERIFY(second.serviceQueries());
        QVERIFY(second.serviceQueries() != first.serviceQueries());
    }
    RService::ServiceQueryPool *queries = first.serviceQueries();
    QVERIFY(queries);
    QSignalSpy failed(queries, &RService::ServiceQueryPool::serviceQueryFailed);
    // A remote shell that cannot start: the query fails at once, on this
    // machine alone.
    first.preferences().sshExec = dir.filePath(QStringLiteral("missing/ssh"));
    host machine;
    machine.setHostIP(QStringLiteral("127.0.0.1"));
    machine.setPlatform(2);
    first.queueServiceQuery(&machine);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("127.0.0.1"));
}

// Every status picture the queue views load is in the resources at the size
// of the counters and the rows.
void tst_Console::jobPicturesInResources_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"onqueue", "started", "completed", "completedw", "completede",
                             "warning", "error", "locked", "paused", "folder", "paused_folder",
                             "action", "archived"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_Console::jobPicturesInResources()
{
    QFETCH(QString, name);
    for (int size : {16, 24}) {
        QPixmap pixmap;
        Console::loadPixmap(true, pixmap, QStringLiteral("Jobs/"),
                            QStringLiteral("jobs/%1_%2.png").arg(name).arg(size));
        QCOMPARE(pixmap.size(), QSize(size, size));
    }
}
