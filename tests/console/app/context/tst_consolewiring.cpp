/*
 * Checks that a full Console wires in its Python callback record, its usage datagram listener and
 * its update checker. ConsoleUnderTest builds each console with cleared settings and a message
 * handler that logs every shown text. It tears the console down before removing the handler. The
 * tests drive the console's public calls and read back the record slots, the listener state and
 * the shown messages.
 */
#include "tst_context.h"
#include <RovaneRelease.h>

#include "Console.h"
#include <link/DispatcherLink.h>
#include "ConsoleContext.h"
#include "ConsoleMenuBar.h"
#include "ConsoleMessages.h"
#include "ConsoleStartup.h"
#include "LoopbackHttpServer.h"
#include "SecretStore.h"
#include "UpdateChecker.h"
#include "UsageDatagramListener.h"

#include <jobs/chunk.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <nodes/instance.h>
#include <queue/chunksView.h>
#include <rtemplate/RManager.h>
#include <nodes/instancesBaseModel.h>
#include <rframework/RFramework.h>

#include <QSettings>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {

// The console as the tests make it: fresh settings, no keyring, no update
// check of its own, and every box answered by the handler.
struct ConsoleUnderTest
{
    QStringList shown;
    std::unique_ptr<Console> console;

    ConsoleUnderTest()
    {
        ConsoleStartup::applySettingsIdentity();
        qputenv("ROVANE_NO_KEYRING", "1");
        QSettings().clear();
        QSettings().setValue(QStringLiteral("behaviours/checkUpdates"), QStringLiteral("0"));
        QSettings().setValue(QStringLiteral("network/webHost"), QStringLiteral("127.0.0.1:9"));
        // Stands in for every message box: the text is kept in shown, a box offering No is
        // answered No, and any other box is answered Ok.
        ConsoleMessages::setHandler([this](ConsoleMessages::Kind, const QString &text,
                                           QMessageBox::StandardButtons buttons) {
            shown.append(text);
            return int(buttons & QMessageBox::No ? QMessageBox::No : QMessageBox::Ok);
        });
        // The handler is set before the console exists, so boxes shown during initialize are
        // caught too.
        console.reset(new Console);
        console->initialize();
    }

    ~ConsoleUnderTest()
    {
        // The console goes before the handler is cleared, so boxes shown while it shuts down still
        // reach the handler.
        console.reset();
        ConsoleMessages::setHandler(nullptr);
    }
};

// Binding to port 0 makes the system pick a free loopback port; the probe closes on return,
// leaving the port for the console to bind.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

} // namespace

void TestContext::consoleHandsItsRecordOver()
{
    ConsoleUnderTest under;
    Console &console = *under.console;
    ConsoleContext *context = console.pythonContext();
    QVERIFY(context);
    typedef RTemplateEngine::ConsoleContext Record;
    void **entries = context->record()->entries;
    QCOMPARE(entries[Record::ConsoleObject], static_cast<void *>(&console));
    QCOMPARE(entries[Record::JobsModel], static_cast<void *>(console.jobsModel()));
    QCOMPARE(entries[Record::InstancesModel], static_cast<void *>(console.instancesModel()));
    QCOMPARE(entries[Record::LogsModel], static_cast<void *>(console.logsModel()));
    QCOMPARE(entries[Record::MenuBar], static_cast<void *>(console.consoleMenuBar()->menuBar()));
    // No view has launched a script yet, so the launching slots are empty, while every slot from
    // HasRight to the end holds a pointer; a failure prints the slot number.
    for (int slot = Record::LaunchingJobView; slot <= Record::LaunchingChunksView; ++slot)
        QCOMPARE(entries[slot], nullptr);
    for (int slot = Record::HasRight; slot < Record::SlotCount; ++slot)
        QVERIFY2(entries[slot], qPrintable(QString::number(slot)));
    QCOMPARE(context->socket(), console.link()->socket());

    // Installing publishes the record to the framework under the name "Console".
    console.installPythonContext();
    QCOMPARE(RFramework::GetLibraryContext(QStringLiteral("Console")),
             static_cast<void *>(context->record()));

    // The chunks selected in the chunks window that launched a script.
    job *owner = new job(30);
    QVERIFY(console.jobsModel()->addJob(owner));
    owner->prepareChunksView(console.jobWindows());
    for (int id : {1, 2, 3})
        owner->appendChunk(new chunk(owner, id));
    {
        chunksView window(owner, console.queueContext(), &console);
        window.fillTree();
        // Of chunks 1, 2 and 3, only chunk 2 is selected, so the script is expected to print the
        // job id 30 with [2].
        window.selectChunk(2, false);
        context->setLaunchingChunksView(&window);
        QString printed;
        context->setPythonOutput([&printed](const QString &text, bool) { printed += text; });
        QString error;
        QVERIFY2(RTemplateEngine::RManager::getUniqueClass()->runPythonString(
                     QStringLiteral("import RClientAPI\nprint(RClientAPI.GetSelectedChunkIds())\n"),
                     QStringLiteral("<console>"), error),
                 qPrintable(error));
        // Cleared before the window goes out of scope, so the context holds no pointer to it.
        context->setLaunchingChunksView(nullptr);
        context->setPythonOutput(nullptr);
        QCOMPARE(printed, QStringLiteral("(30, [2])\n"));
    }

    // Gone with its console: the framework keeps no stale record.
    under.console.reset();
    QCOMPARE(RFramework::GetLibraryContext(QStringLiteral("Console")), nullptr);
    QCOMPARE(ConsoleContext::current(), nullptr);
}

void TestContext::consoleListensWhileConnected()
{
    ConsoleUnderTest under;
    Console &console = *under.console;
    auto *node = new instance(5);
    node->setHostIP("127.0.0.1");
    console.instancesModel()->addInstance(node);

    const quint16 port = freeUdpPort();
    console.preferences().managementPort = port;
    console.preferences().listenOnUdpBroadcast = true;
    // The preference is on but the link is not connected, so no socket opens yet.
    console.checkUdpSocket();
    QVERIFY(!console.usageListener()->isListening()); // not connected
    // Once the link reports itself connected, the same check opens the socket.
    console.link()->assumeState(true, console.userRights());
    console.checkUdpSocket();
    QVERIFY(console.usageListener()->isListening());

    QSignalSpy received(console.usageListener(), &UsageDatagramListener::usageReceived);
    QUdpSocket out;
    // The test expects the last two lines of this datagram to become the CPU and RAM usage of node
    // 5, the node on 127.0.0.1.
    out.writeDatagram("ROVANE_BROADCAST\nn\n1\n2\n3\n33 44\n100 50 0 0\n", QHostAddress::LocalHost,
                      port);
    QVERIFY(received.wait(TestWaits::ConditionMs));
    QCOMPARE(node->getCpuUsage(), QByteArray("33 44"));
    QCOMPARE(node->getRamUsage(), QByteArray("100 50 0 0"));

    // The preference switched off, or the link gone: the socket closes.
    console.preferences().listenOnUdpBroadcast = false;
    console.checkUdpSocket();
    QVERIFY(!console.usageListener()->isListening());
    console.preferences().listenOnUdpBroadcast = true;
    console.checkUdpSocket();
    QVERIFY(console.usageListener()->isListening());
    console.link()->assumeState(false, console.userRights());
    console.checkUdpSocket();
    QVERIFY(!console.usageListener()->isListening());
    // A port out of range opens nothing.
    console.link()->assumeState(true, console.userRights());
    // 70000 is above the largest UDP port, 65535.
    console.preferences().managementPort = 70000;
    console.checkUdpSocket();
    QVERIFY(!console.usageListener()->isListening());
    console.link()->assumeState(false, console.userRights());
}

void TestContext::consoleChecksForUpdates()
{
    ConsoleUnderTest under;
    Console &console = *under.console;
    LoopbackHttpServer server;
    QVERIFY(server.start());
    // The server answers with the running release, so the check should find nothing newer.
    server.answer(200, "OK", ROVANE_RELEASE);
    QSettings().setValue(QStringLiteral("network/webHost"), server.hostAndPort());
    QSignalSpy finished(console.updateChecker(), &UpdateChecker::finished);

    // Start-up with the preference off asks nothing.
    console.preferences().checkUpdates = false;
    // With checkUpdates off, a start-up check returns without starting the checker.
    console.checkForUpdates(false);
    QVERIFY(!console.updateChecker()->isRunning());

    // The Help menu's check shows its wait dialog, then the answer.
    QSignalSpy progress(console.updateChecker(), &UpdateChecker::progress);
    console.checkForUpdates(true);
    QVERIFY(console.currentWaitDialog());
    QVERIFY(finished.wait(TestWaits::ConditionMs));
    QCOMPARE(console.currentWaitDialog(), nullptr);
    QCOMPARE(progress.size(), 5);
    QCOMPARE(under.shown, QStringList{QStringLiteral("You're running the latest version of Rovane!")});

    // At start-up with the preference on, a different release is offered.
    server.answer(200, "OK", "9.0.0");
    console.preferences().checkUpdates = true;
    under.shown.clear();
    console.checkForUpdates(false);
    QVERIFY(finished.wait(TestWaits::ConditionMs));
    QCOMPARE(under.shown.size(), 1);
    // Any release other than the running one is offered, here "9.0.0" in brackets, in the only
    // message shown.
    QVERIFY(under.shown.first().contains(QStringLiteral("(9.0.0)")));
    // Two requests came from the Help check and this start-up check; the check with the preference
    // off sent none.
    QCOMPARE(server.requests().size(), 2);
}
