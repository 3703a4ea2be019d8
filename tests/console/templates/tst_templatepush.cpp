/*
 * Tests TemplatePush, which sends a console's edited template set to the dispatcher. One test runs
 * against a simulated dispatcher over real connections, with LinkRequests adapting a
 * DispatcherTestClient to TemplateRequests. The other uses RecordingRequests to check the exact
 * bytes of each frame. A push goes begin, which sends the hash map, then answerRequest for each
 * template the dispatcher asks for, then finish, after which the global set matches the pushed
 * one. Python is started first because templates are parsed as Python.
 */
#include "DispatcherTestClient.h"
#include "TemplatesTestSupport.h"

#include <SimDispatcherServer.h>
#include <SimFarm.h>
#include <SimOptions.h>
#include <SimTemplates.h>
#include <TemplatePush.h>

#include <rnet/DispatcherMessageCodes.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QtTest>

#include <memory>

using RTemplateEngine::RManager;
using RTemplateEngine::RTemplate;
namespace MC = MessageCode;

namespace {

// The console's side of the interface over a real link to the scripted
// dispatcher.
class LinkRequests : public TemplateRequests
{
public:
    // Sends go straight over the client's connection and online status follows it. Python is
    // always allowed and no instance names are reported, since only template frames matter here.
    explicit LinkRequests(DispatcherTestClient &client) : m_client(client) {}
    void sendRequest(int code, const QByteArray &payload) override { m_client.send(code, payload); }
    bool isOnline() const override { return m_client.isConnected(); }
    bool mayRunPython() const override { return true; }
    QStringList instanceNames(bool) const override { return {}; }

private:
    DispatcherTestClient &m_client;
};

// Simulated dispatcher with two generated templates, one admin account and a farm with no jobs or
// hosts that still knows the template ids. Port 0 lets the server pick a free port, read back with
// port(). Failures abort with qFatal because a constructor cannot use QVERIFY.
struct Dispatcher
{
    SimTemplates templates;
    SimFarm farm;
    std::unique_ptr<SimDispatcherServer> server;

    Dispatcher()
    {
        QString error;
        if (!templates.generate(2, &error))
            qFatal("templates: %s", qPrintable(error));
        SimDispatcherOptions options;
        options.port = 0;
        SimAccount account;
        SimAccount::parse(QStringLiteral("admin:secret:0x10000000"), &account, &error);
        options.accounts << account;
        options.farm.seed = 3;
        options.farm.jobs = 0;
        options.farm.hosts = 0;
        options.farm.templateIds = templates.ids();
        farm.generate(options.farm);
        server.reset(new SimDispatcherServer(&farm, &templates, options));
        if (!server->listen(&error))
            qFatal("cannot listen: %s", qPrintable(error));
    }
};

} // namespace

class TemplatePushTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(startPython()); }
    void pushReachesTheDispatcher();
    void framesOfThePush();
};

// The edited set replaces the dispatcher's: it asks for the new template,
// ends the upload and tells the other console.
void TemplatePushTest::pushReachesTheDispatcher()
{
    Dispatcher dispatcher;
    DispatcherTestClient editor;
    DispatcherTestClient other;
    QVERIFY(editor.connectAsAdmin(dispatcher.server->port()));
    QVERIFY(other.connectAsAdmin(dispatcher.server->port()));

    RManager *global = RManager::allocateClass();
    RManager *working = RManager::allocateClass();
    // The console's set is the dispatcher's: fetched as the console does.
    editor.clear();
    for (int uid : dispatcher.templates.ids()) {
        editor.send(MC::TemplateRequest, QByteArray::number(uid) + '\n');
        QVERIFY(editor.waitFor(MC::TemplateContent, 1));
        const QList<QByteArray> fields = editor.last(MC::TemplateContent).fields();
        QString error;
        RTemplate *templ = global->parsePython(QString::fromUtf8(QByteArray::fromBase64(fields.at(3))),
                                               QString::fromUtf8(fields.at(2)), true, error, true);
        QVERIFY2(templ, qPrintable(error));
        templ->Release();
        editor.clear();
    }
    // The working set starts as a copy, then gains template 100 and loses the first id. The hash
    // map is rebuilt because begin sends that map.
    working->copyFrom(global);
    QString error;
    RTemplate *added = working->parsePython(sampleTemplate(100, QStringLiteral("Added")), QStringLiteral("added.py"),
                                            true, error, true);
    QVERIFY2(added, qPrintable(error));
    added->Release();
    const int dropped = dispatcher.templates.ids().first();
    working->unloadTemplate(dropped);
    working->fillInternalHashesMap();

    LinkRequests requests(editor);
    TemplatePush push(requests, working, global);
    QSignalSpy finished(&push, &TemplatePush::finished);
    // begin returns 1 once the hash map is sent.
    QCOMPARE(push.begin(), 1);
    QVERIFY(editor.waitFor(MC::TemplateRequest));
    // The dispatcher asks only for 100, the one template it lacks.
    QCOMPARE(editor.last(MC::TemplateRequest).fields().first(), QByteArray("100"));
    QVERIFY(push.answerRequest(editor.last(MC::TemplateRequest).payload));
    QVERIFY(editor.waitFor(MC::TemplateUploadFinished));
    push.finish();
    QCOMPARE(finished.size(), 1);
    QVERIFY(other.waitFor(MC::TemplatesChanged));
    // The other console learns of the change, but the upload-finished frame goes only to the
    // console that uploaded.
    QCOMPARE(other.count(MC::TemplateUploadFinished), 0);

    QList<int> expected = working->getInternalHashesMap().keys();
    QCOMPARE(dispatcher.templates.ids(), expected);
    RTemplate *copied = global->getTemplate(100);
    QVERIFY(copied);
    copied->Release();
    QVERIFY(!global->getTemplate(dropped));
    RManager::destroyClass(global);
    RManager::destroyClass(working);
}

// Offline, begin returns -1 and sends nothing; online it sends the marshalled hash map.
// answerRequest refuses an unknown uid such as 77 and a payload without a newline-ended number,
// sending nothing. For uid 5 it sends the uid, MD5 hash, file name and Base64 content, each ending
// in a newline.
void TemplatePushTest::framesOfThePush()
{
    RecordingRequests requests;
    RManager *global = RManager::allocateClass();
    RManager *working = RManager::allocateClass();
    QString error;
    RTemplate *templ = working->parsePython(sampleTemplate(5, QStringLiteral("Fünf")), QStringLiteral("five.py"),
                                            true, error, true);
    QVERIFY2(templ, qPrintable(error));
    const QString md5 = templ->getMd5Hash();
    const QString content = templ->getContent();
    templ->Release();
    working->fillInternalHashesMap();

    TemplatePush push(requests, working, global);
    requests.online = false;
    QCOMPARE(push.begin(), -1);
    QVERIFY(requests.sent.isEmpty());

    requests.online = true;
    QCOMPARE(push.begin(), 1);
    QCOMPARE(requests.sent.size(), 1);
    QCOMPARE(requests.sent.first().code, MC::TemplateHashMap);
    QCOMPARE(requests.sent.first().payload, RManager::marshallHashesMap(working->getInternalHashesMap()));

    QVERIFY(!push.answerRequest(QByteArrayLiteral("77\n")));
    QVERIFY(!push.answerRequest(QByteArrayLiteral("garbage")));
    QCOMPARE(requests.sent.size(), 1);
    QVERIFY(push.answerRequest(QByteArrayLiteral("5\n")));
    QCOMPARE(requests.sent.last().code, MC::TemplateContent);
    QCOMPARE(requests.sent.last().payload,
             "5\n" + md5.toUtf8() + "\nfive.py\n" + content.toUtf8().toBase64() + '\n');
    push.finish();
    QVERIFY(!push.isRunning());

    // A finish that no push of this console asked for leaves the templates
    // the console uses alone, even when the working set was dropped.
    working->clear();
    QSignalSpy finished(&push, &TemplatePush::finished);
    // finish still emits finished when no push is running, and template 5, which the completed
    // push put into the global set, is kept.
    push.finish();
    QCOMPARE(finished.size(), 1);
    RTemplate *kept = global->getTemplate(5);
    QVERIFY(kept);
    kept->Release();
    RManager::destroyClass(global);
    RManager::destroyClass(working);
}

int runTemplatePushTests(int argc, char **argv)
{
    TemplatePushTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_templatepush.moc"
