/*
 * Qt Test suite for the Python template engine, in which RManager parses Python template files
 * into reference-counted RTemplate objects, keeps one set of them per manager and runs their
 * callbacks under the Python lock. initTestCase prepares the interpreter once and registers output
 * callbacks on the process-wide manager, which append to g_printed; init clears that list and the
 * manager's set before each slot, so every test starts with zero templates. Console-side behaviour
 * reaches the engine as function pointers in a ConsoleContext, and the scanner's callbacks record
 * into the scan globals. The remaining slots cover the client API registry, the filesystem scan
 * for installed applications, and the text format and diffs of template hash maps. Every template
 * returned by a parse or lookup is released by the test that received it.
 */
#include "TestProfile.h"

#include <rclientlib/RChunk.h>
#include <rclientlib/RJob.h>
#include <rclientlib/RLog.h>
#include <rclientlib/RPropertiesMap.h>
#include <rclientlib/RStringRef.h>
#include <rframework/RFramework.h>
#include <rtemplate/CRTemplateScanner.h>
#include <rtemplate/RClientAPIRegistry.h>
#include <rtemplate/RConsoleContext.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RPythonLock.h>
#include <rtemplate/RTemplate.h>
#include <rtemplate/RTemplateException.h>
#include <rtemplate/RTemplateItem.h>

#include <QApplication>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace RTemplateEngine;

namespace {
// Warnings caught while catchWarning is installed, as "category: message".
QStringList caughtWarnings;
// Records only warnings, and while it is installed every other message type is dropped rather than
// passed to the previous handler, so it stays installed only around a single call.
void catchWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        caughtWarnings << QString::fromLatin1(context.category) + QStringLiteral(": ") + message;
}


// One piece of Python output as the engine delivered it through collectOutput or collectError.
struct Printed
{
    // 1 when the text came through collectOutput (stdout) and 2 when it came through collectError
    // (stderr).
    int stream;
    QString text;
    // The source name passed with the run, either the name given to runPythonString or the
    // template's file name.
    QString source;
    // Whether the callback ran on the application's main thread. The tests require this to be true
    // even for output from worker threads.
    bool onGuiThread;
};

// Entries are kept in delivery order and cleared by init before each slot, so indexes in the tests
// count from that slot's first output.
QList<Printed> g_printed;

// Registered as the stdout callback in initTestCase. Text and source arrive as UTF-8.
void collectOutput(const char *text, const char *source)
{
    g_printed.append({1, QString::fromUtf8(text), QString::fromUtf8(source),
                      QThread::currentThread() == qApp->thread()});
}

// Registered as the stderr callback in initTestCase. It matches collectOutput except for the
// stream tag 2.
void collectError(const char *text, const char *source)
{
    g_printed.append({2, QString::fromUtf8(text), QString::fromUtf8(source),
                      QThread::currentThread() == qApp->thread()});
}

// Loads a skeleton from the Qt resources. For example, "multiframe" reads
// ":/Template/Resources/multiframe_template_skeleton.txt".
QString skeleton(const QString &name)
{
    QFile file(QStringLiteral(":/Template/Resources/%1_template_skeleton.txt").arg(name));
    // When the resource is missing, an empty string comes back, and the later parse then fails
    // with an error text instead of crashing here.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Rewrites every self.setID(N) call to the given UID so that a skeleton can be installed under a
// chosen ID. For example, "self.setID(0)" with uid 42 becomes "self.setID(42)". Text without a
// match comes back unchanged, and because the text is taken by value the caller's string is not
// modified.
QString withId(QString text, int uid)
{
    return text.replace(QRegularExpression(QStringLiteral("self.setID\\(\\d+\\)")),
                        QStringLiteral("self.setID(%1)").arg(uid));
}

// A small template; `body` goes into the class (one tab of indentation).
QString customTemplate(int uid, const QString &body = QString(), const QString &name = QStringLiteral("Custom"),
                       int logic = 1)
{
    // With uid 7, an empty body and the name "Old", this yields a class T that calls setID(7),
    // setName("Old") and setTemplateLogic(1), then installs exactly one instance. The body needs
    // one tab of indentation per level; the "\n" after it closes the class before the install
    // line. The name is inserted without escaping, so it must not contain a double quote.
    return QStringLiteral("import RTemplateAPI\n"
                          "manager = RTemplateAPI.RManager.getUniqueClass()\n"
                          "class T(RTemplateAPI.RTemplate):\n"
                          "\tdef __init__(self):\n"
                          "\t\tRTemplateAPI.RTemplate.__init__(self)\n"
                          "\t\tself.setID(%1)\n"
                          "\t\tself.setName(\"%2\")\n"
                          "\t\tself.setTemplateLogic(%3)\n"
                          "%4\n"
                          "manager.installPyTemplate(T())\n")
        .arg(uid)
        .arg(name)
        .arg(logic)
        .arg(body);
}

// Returns the names in the template's submission-item order, which is the order the data rows list
// them in.
QStringList itemNames(const RTemplate *t)
{
    QStringList names;
    for (const RTemplateItem *item : t->getSubmissionItems())
        names << item->getName();
    return names;
}

// Runs fn on another thread; false when it did not end within the timeout.
template <class Fn>
bool runOnOtherThread(Fn fn, int timeoutMs = 5000)
{
    // Atomic because the worker writes it while this thread polls it.
    std::atomic<bool> done{false};
    std::thread worker([&]() {
        fn();
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    // Polls every 5 ms instead of joining, so a worker that never finishes cannot hold the test
    // past the timeout.
    while (!done && timer.elapsed() < timeoutMs)
        QThread::msleep(5);
    if (!done) {
        // Detaching is required because destroying a std::thread that is still joinable calls
        // std::terminate.
        worker.detach();
        return false;
    }
    worker.join();
    return true;
}

// A stand-in for the console's side of the callback record.
namespace fakeConsole {
// Combines the log record with reference counting, so it can be handed out by pointer with Retain
// and its count checked after the script has run.
class Log : public RClientLib::RLog, public CRRefCountedObject
{
};

// The only job that the lookups below return. consoleFunctions creates it with ID 5 and releases
// it at the end.
RClientLib::RJob *g_job = nullptr;
Log *g_log = nullptr;
// Move and script calls recorded in the order the script made them, formatted so that one string
// comparison checks all the arguments.
QStringList g_calls;
// Filled by submitJob with the job as the engine handed it back.
QByteArray g_submitted;

// Grants a right only when the mask has bit 0x10 set. For example, 0x11 is granted and 0x1 is
// refused.
bool hasRight(quint64 mask)
{
    return (mask & 0x10) != 0;
}
// Only ID 5 is found. For any other ID, *out is left untouched, which the script sees as None. The
// job is retained before it is handed out because the receiver gives the reference back; the test
// checks that the count returns to 1.
void getJobById(int id, RClientLib::RJob **out)
{
    if (id == 5) {
        g_job->Retain();
        *out = g_job;
    }
}
// Always reports the single job, retained once for the engine to release.
void getAllJobs(QVector<RClientLib::RJob *> *jobs)
{
    g_job->Retain();
    jobs->append(g_job);
}
// Formats the call as "move <folder> <job>". The script's MoveJob(-1, 5) yields "move -1 5".
void moveJob(int folder, int job)
{
    g_calls << QStringLiteral("move %1 %2").arg(folder).arg(job);
}
// The job as handed back: name, id, then each attribute with its value,
// state and substitution flag.
void submitJob(RClientLib::RJob *job)
{
    // The result is the name, then the ID, then per attribute "key=value,state,substitution", in
    // the map's key order. For example, "Renamed|5|job_file=/a b.ma,0,1|memo=héllo,1,0".
    g_submitted = job->getName() + '|' + QByteArray::number(job->getJobId());
    const RClientLib::RAttributesMap attributes = job->getAttributesMap();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        g_submitted += '|' + it.key() + '=' + it.value().value + ',' + QByteArray::number(it.value().state) + ','
                       + QByteArray::number(it.value().substitution);
}
// The filter goes in brackets, so a call made without one shows up as "[]" at the end of the
// record.
void addScript(const char *name, const char *group, int location, const char *content, int launching,
               const char *filter)
{
    g_calls << QStringLiteral("script %1 %2 %3 %4 %5 [%6]")
                   .arg(QString::fromUtf8(name), QString::fromUtf8(group))
                   .arg(location)
                   .arg(QString::fromUtf8(content))
                   .arg(launching)
                   .arg(QString::fromUtf8(filter));
}
// Finds the log only when the ID equals its event ID (3 in the test). Otherwise *out stays unset
// and the script gets None.
void getLogById(int id, CRObject **out)
{
    if (id == g_log->getEventID()) {
        g_log->Retain();
        *out = g_log;
    }
}
// Reports job 5 with chunks 3 and 4. The test shows the script receives these only once
// LaunchingChunksView is set; before that it sees (-1, []).
void getSelectedChunkIds(int *jobId, QVector<int> *ids, void *)
{
    *jobId = 5;
    ids->append({3, 4});
}
} // namespace fakeConsole

namespace scan {
// Every path passed to the progress callback, in call order.
QStringList g_visited;
// One "<template name> in <path>" entry per match reported by the scanner, whether the match was
// accepted or not.
QStringList g_found;
// The answer found gives. False rejects the match, so it stays out of the scanner's results.
bool g_accept = true;
// A negative value never stops the scan. With 2, the first call sees a size of 1 and continues,
// and the second sees 2 and returns false, so exactly two paths are visited.
int g_stopAfter = -1;

bool progress(const char *path, void *)
{
    g_visited << QString::fromUtf8(path);
    return g_stopAfter < 0 || g_visited.size() < g_stopAfter;
}
// The returned flag decides whether this application match is kept.
bool found(RTemplateEngine::CRTemplateScannerApp *app, const char *path, void *)
{
    g_found << app->getName() + QStringLiteral(" in ") + QString::fromUtf8(path);
    return g_accept;
}
} // namespace scan

} // namespace

class tst_RTemplate : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in declaration order and calls init before each one.
    void initTestCase();
    void init();
    void interpreterIsIsolated();
    void skeletonsInBothManagers_data();
    void skeletonsInBothManagers();
    void parseFlags_data();
    void parseFlags();
    void refusedFiles_data();
    void refusedFiles();
    void managerSetOperations();
    void commandLines_data();
    void commandLines();
    void presetCommandLine();
    void fieldEvents();
    void failingCallbackKeepsTraceback();
    void survivesExitAndInput_data();
    void survivesExitAndInput();
    void printGoesOutLineByLine();
    void lockIsReleasedOnce();
    void outputFromOtherThreadReachesGuiThread();
    void clientApiRegistry();
    void consoleFunctions();
    void validateJobSubmission();
    void engineScan();
    void hashesRoundTrip();
    void hashesRefuseBadText_data();
    void hashesRefuseBadText();
    void hashesDiffs();
    void cleanupTestCase();
};

void tst_RTemplate::initTestCase()
{
    // Must succeed before anything else can run Python. On failure, initializationError holds the
    // reason shown by the check.
    QVERIFY2(RManager::initializePythonPath(true, QStringLiteral("console")),
             qPrintable(RManager::initializationError()));
    // The output of every later run on any thread goes through these two functions into g_printed.
    RManager::getUniqueClass(true)->registerPythonOutputCallbacks(collectOutput, collectError);
}

void tst_RTemplate::init()
{
    // Both resets happen before every slot, so counts such as getTemplatesCount() == 0 and
    // g_printed.size() hold for each test on its own.
    g_printed.clear();
    RManager::getUniqueClass(true)->clear();
}

void tst_RTemplate::interpreterIsIsolated()
{
    QString error;
    // Each assert checks one property of the embedded interpreter: isolated mode, no site module,
    // a /usr prefix, no user environment or site-packages paths, the standard library from
    // /usr/lib/python3, and UTF-8 mode. Any failed assert makes the run return false, with the
    // assertion text in error.
    const bool ok = RManager::getUniqueClass()->runPythonString(
        QStringLiteral("import sys, os\n"
                       "assert sys.flags.isolated == 1, sys.flags\n"
                       "assert 'site' not in sys.modules\n"
                       "assert sys.prefix == '/usr', sys.prefix\n"
                       "assert not [p for p in sys.path if '.pyenv' in p or 'site-packages' in p], sys.path\n"
                       "assert os.__file__.startswith('/usr/lib/python3'), os.__file__\n"
                       "assert sys.flags.utf8_mode == 1\n"),
        QStringLiteral("<test>"), error);
    QVERIFY2(ok, qPrintable(error));
}

void tst_RTemplate::skeletonsInBothManagers_data()
{
    // Each row names a skeleton resource, the UID and name it declares, its logic, and its
    // submission items in order with their type codes. The mappings column is sorted by key
    // because that is how QMap iterates.
    QTest::addColumn<QString>("resource");
    QTest::addColumn<int>("uid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("logic");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("fileMapping");
    QTest::addColumn<bool>("renderSkeleton");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QString>("mappings");
    QTest::newRow("multiframe") << "multiframe" << 0 << "New template" << 1
                                << QStringList{"FILENAME", "STARTFRAME", "ENDFRAME"} << "job_file" << true
                                << QList<int>{1, 4, 4} << "ENDFRAME=end_frame FILENAME=job_file STARTFRAME=start_frame";
    QTest::newRow("image slicing") << "imageslicing" << 5 << "Image slicing template" << 2
                                   << QStringList{"FILENAME"} << "job_file" << true << QList<int>{1}
                                   << "FILENAME=job_file";
    // Script skeletons have no render-specific parts, and the test branches on renderSkeleton for
    // the checks that differ.
    QTest::newRow("single host") << "singlehost" << 0 << "Shell script" << 8
                                 << QStringList{"SCRIPTFILE", "SCRIPTFLAGS"} << "job_file" << false
                                 << QList<int>{1, 3} << "SCRIPTFILE=job_file";
    QTest::newRow("broadcast") << "broadcast" << 0 << "Broadcast shell script" << 4
                               << QStringList{"SCRIPTFILE", "SCRIPTFLAGS"} << "job_file" << false
                               << QList<int>{1, 3} << "SCRIPTFILE=job_file";
}

void tst_RTemplate::skeletonsInBothManagers()
{
    QFETCH(QString, resource);
    QFETCH(int, uid);
    QFETCH(QString, name);
    QFETCH(int, logic);
    QFETCH(QStringList, items);
    QFETCH(QString, fileMapping);
    QFETCH(bool, renderSkeleton);
    QFETCH(QList<int>, types);
    QFETCH(QString, mappings);

    const QString text = skeleton(resource);
    // The skeletons must keep their docstring header and Windows line breaks, so parsing has to
    // accept CRLF text.
    QVERIFY(text.startsWith(QStringLiteral("''' Rovane 8 ")));
    QVERIFY(text.contains(QStringLiteral("\r\n")));

    RManager *global = RManager::getUniqueClass();
    RManager *second = RManager::allocateClass();
    const QString fileName = resource + QStringLiteral(".py");

    // Start-up style into the process-wide manager, update style into the
    // second one: each keeps its own template and the other stays empty.
    QString error;
    // The parsePython arguments are text, file name, replace, error and keep. The process-wide
    // manager parses with replace off and the second manager with it on; both keep the result.
    RTemplate *fromGlobal = global->parsePython(text, fileName, false, error, true);
    QVERIFY2(fromGlobal, qPrintable(error));
    QCOMPARE(second->getTemplatesCount(), 0);
    RTemplate *fromSecond = second->parsePython(text, fileName, true, error, true);
    QVERIFY2(fromSecond, qPrintable(error));
    QCOMPARE(global->getTemplatesCount(), 1);
    QCOMPARE(second->getTemplatesCount(), 1);
    // Each manager builds its own RTemplate object from the same text.
    QVERIFY(fromGlobal != fromSecond);

    for (RManager *manager : {global, second}) {
        // getTemplate hands out a reference, which is given back at the end of the loop body.
        RTemplate *t = manager->getTemplate(uid);
        QVERIFY(t);
        QCOMPARE(t->getID(), uid);
        QCOMPARE(t->getName(), name);
        QCOMPARE(t->getTemplateLogic(), logic);
        QCOMPARE(t->getFileName(), fileName);
        QCOMPARE(t->getContent(), text);
        // The MD5 is stored as 32 hexadecimal characters.
        QCOMPARE(t->getMd5Hash().size(), 32);
        QVERIFY(t->isPythonTemplate());
        QCOMPARE(t->getDefaultPriority(), 1);
        QVERIFY(t->getEnableAdditionalFlagsField());
        QCOMPARE(itemNames(t), items);
        QList<int> itemTypes;
        for (const RTemplateItem *item : t->getSubmissionItems())
            itemTypes << item->getType();
        QCOMPARE(itemTypes, types);
        QStringList mapped;
        const QMap<QString, QString> map = t->getMappings();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            mapped << it.key() + QLatin1Char('=') + it.value();
        QCOMPARE(mapped.join(QLatin1Char(' ')), mappings);
        // In every row the first item is stored in the job under job_file.
        QCOMPARE(manager->resolveMappingToJob(uid, items.first()), fileMapping);
        // Unmapped items are stored under their own name.
        QCOMPARE(manager->resolveMappingToJob(uid, QStringLiteral("NOPE")), QStringLiteral("NOPE"));

        const RTemplateItem *first = t->getSubmissionItems().first();
        QCOMPARE(first->getType(), int(RTemplateItem::File));
        QCOMPARE(first->getIsMandatory(), true);
        QCOMPARE(first->getIsSubstitution(), true);
        // Only the script skeletons let the file item be switched off.
        QCOMPARE(first->getIsActivable(), !renderSkeleton);
        QCOMPARE(first->getDescription(), renderSkeleton ? QStringLiteral("Scene file name") : QStringLiteral("Script file"));
        QVERIFY(!first->getExtendedDescription().isEmpty());
        QCOMPARE(first->getDefaultValue(), QString());
        if (!renderSkeleton) {
            // For script skeletons the second item is SCRIPTFLAGS, which is optional, can be
            // switched off and is not substituted.
            const RTemplateItem *flags = t->getSubmissionItems().at(1);
            QVERIFY(flags->getIsActivable());
            QVERIFY(!flags->getIsMandatory());
            QVERIFY(!flags->getIsSubstitution());
        }
        QCOMPARE(static_cast<const RTemplateItemFile *>(first)->getFileFilters(), QStringLiteral("*.*"));

        // All three platforms are checked the same way. Each must be enabled, checked for errors
        // and carry client configuration items.
        for (const RTemplatePlatform *platform :
             {&t->getPlatformWindows(), &t->getPlatformOSX(), &t->getPlatformLinux()}) {
            QVERIFY(platform->getPlatformEnabled());
            QVERIFY(platform->getEnabledByDefault());
            QVERIFY(platform->getEnableErrorCheck());
            QVERIFY(!platform->getClientConfigurationItems().isEmpty());
        }
        const QList<RTemplateItem *> windowsItems = t->getPlatformWindows().getClientConfigurationItems();
        if (renderSkeleton) {
            QCOMPARE(windowsItems.size(), 2);
            QCOMPARE(windowsItems.at(0)->getDefaultValue(),
                     QStringLiteral("c:\\program files\\My App\\bin\\render.exe"));
            QCOMPARE(windowsItems.at(1)->getType(), int(RTemplateItem::Folder));
            QCOMPARE(t->getPlatformWindows().getDetectionLogicProcessName(), QStringLiteral("Render.exe"));
            QCOMPARE(t->getSubmissionAdditionalItems().size(), 1);
            QCOMPARE(t->getSubmissionAdditionalItems().first()->getGroupName(), QStringLiteral("Custom flags"));
            QCOMPARE(t->getSubmissionAdditionalItems().first()->getVector().first()->getName(),
                     QStringLiteral("CUSTOM_FLAGS"));
            QCOMPARE(t->getLicensesGroup(), QStringLiteral("New-template-license-group"));
        } else {
            QCOMPARE(windowsItems.first()->getName(), QStringLiteral("SHELLCMD"));
            QCOMPARE(t->getPlatformLinux().getClientConfigurationItems().first()->getDefaultValue(),
                     QStringLiteral("/bin/sh"));
            QVERIFY(t->getSubmissionAdditionalItems().isEmpty());
        }
        // Only the multiframe row has this logic. Its second item, STARTFRAME, defaults to "1".
        if (logic == RTemplate::Multiframe) {
            QVERIFY(t->getMultiframe().getEnableFrameCheck());
            QCOMPARE(t->getSubmissionItems().at(1)->getDefaultValue(), QStringLiteral("1"));
        }
        // Only the image slicing row gets here. The third output format pairs a display name with
        // its extension.
        if (logic == RTemplate::ImageSlicing) {
            QCOMPARE(t->getImageSlicing().getInputFileFormats().size(), 3);
            QCOMPARE(t->getImageSlicing().getOutputFileFormats().at(2),
                     qMakePair(QStringLiteral("Png"), QStringLiteral("png")));
        }
        // Releases the reference from getTemplate. The parse results are released separately
        // below.
        t->Release();
    }
    fromGlobal->Release();
    fromSecond->Release();
    // The second manager is destroyed only after both of its template references have been given
    // back.
    RManager::destroyClass(second);
}

void tst_RTemplate::parseFlags_data()
{
    // Two flags, two values each, giving four rows. The expected result depends on keep first:
    // without keep the parse is only a check and never changes the set.
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QString>("nameAfter");
    // The set holds "Old" under UID 7 before each parse of "New" with UID 7.
    QTest::newRow("check only (false, false)") << false << false << true << "Old";
    QTest::newRow("check only ignores replace (true, false)") << true << false << true << "Old";
    QTest::newRow("start-up refuses a taken UID (false, true)") << false << true << false << "Old";
    QTest::newRow("update replaces (true, true)") << true << true << true << "New";
}

void tst_RTemplate::parseFlags()
{
    QFETCH(bool, replace);
    QFETCH(bool, keep);
    QFETCH(bool, parsed);
    QFETCH(QString, nameAfter);

    RManager *manager = RManager::getUniqueClass();
    QString error;
    // Seeds the set with "Old" under UID 7, parsed with keep and without replace.
    RTemplate *old = manager->parsePython(customTemplate(7, QString(), QStringLiteral("Old")),
                                          QStringLiteral("old.py"), false, error, true);
    QVERIFY2(old, qPrintable(error));
    old->Release();

    RTemplate *result = manager->parsePython(customTemplate(7, QString(), QStringLiteral("New")),
                                             QStringLiteral("new.py"), replace, error, keep);
    // parsePython returns null only when a kept parse meets a UID that is already taken and
    // replace is off.
    QCOMPARE(result != nullptr, parsed);
    if (result) {
        QVERIFY(error.isEmpty());
        QCOMPARE(result->getName(), QStringLiteral("New"));
        result->Release();
    } else {
        // The refusal names the UID that clashed.
        QVERIFY(error.contains(QStringLiteral("UID 7")));
    }
    // In every row the set still holds exactly one template under UID 7; only its name tells
    // whether it was replaced.
    QCOMPARE(manager->getTemplatesCount(), 1);
    RTemplate *held = manager->getTemplate(7);
    QVERIFY(held);
    QCOMPARE(held->getName(), nameAfter);
    held->Release();

    // A new UID with keep joins the set whatever the replace flag.
    RTemplate *other = manager->parsePython(customTemplate(8), QStringLiteral("eight.py"), replace, error, keep);
    QVERIFY(other);
    other->Release();
    QCOMPARE(manager->getTemplatesCount(), keep ? 2 : 1);
}

void tst_RTemplate::refusedFiles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Each row is a file text that parsing must refuse, together with a substring its error text
    // must contain.
    QTest::newRow("installs nothing")
        << "import RTemplateAPI\nclass T(RTemplateAPI.RTemplate):\n\tpass\nt = T()\n" << "installs no template";
    QTest::newRow("syntax error") << "def broken(:\n\tpass\n" << "SyntaxError";
    QTest::newRow("runtime error") << "import RTemplateAPI\nraise ValueError('bad value here')\n"
                                   << "bad value here";
    QTest::newRow("not a template")
        << "import RTemplateAPI\nRTemplateAPI.RManager.getUniqueClass().installPyTemplate(42)\n"
        << "installPyTemplate expects";
    // customTemplate already installs one instance, so the appended line installs a second one and
    // is refused.
    QTest::newRow("two templates") << customTemplate(3) + "manager.installPyTemplate(T())\n" << "already installed";
    QTest::newRow("no UID") << "import RTemplateAPI\nt = RTemplateAPI.RTemplate()\n"
                               "RTemplateAPI.RManager.getUniqueClass().installPyTemplate(t)\n"
                            << "setID";
    // Template logic 3 is refused, and the error text names it.
    QTest::newRow("unknown logic") << customTemplate(3, QString(), QStringLiteral("X"), 3) << "logic 3";
    // An exit call while a file is being parsed is reported as SystemExit instead of ending the
    // process.
    QTest::newRow("exit while parsing") << "import sys\nsys.exit(2)\n" << "SystemExit";
}

void tst_RTemplate::refusedFiles()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    RManager *manager = RManager::getUniqueClass();
    QString error;
    RTemplate *t = manager->parsePython(text, QStringLiteral("refused.py"), true, error, true);
    QVERIFY(!t);
    QVERIFY2(error.contains(expected), qPrintable(error));
    // The manager keeps the last Python error, and it equals what the call reported.
    QCOMPARE(manager->getPyExceptionStr(), error);
    QCOMPARE(manager->getTemplatesCount(), 0);

    // The same through the farm library's error holder.
    RClientLib::RStringRef ref;
    // The RStringRef overload, with replace and keep both off, refuses the same texts.
    QVERIFY(!manager->parsePython(text, QStringLiteral("refused.py"), false, ref, false));
    QVERIFY(QString::fromUtf8(ref.getString()).contains(expected));

    // installPyTemplate belongs to parsing; a plain run cannot install.
    QVERIFY(!manager->runPythonString(customTemplate(4), QStringLiteral("<console>"), error));
    QVERIFY2(error.contains(QStringLiteral("only be called while a template file is parsed")), qPrintable(error));
    QCOMPARE(manager->getTemplatesCount(), 0);
}

void tst_RTemplate::managerSetOperations()
{
    RManager *global = RManager::getUniqueClass();
    QString error;
    // Each parse runs in a fresh namespace: the second file does not see the
    // first one's globals.
    const QString first = QStringLiteral("leftover = 1\n") + customTemplate(20, QString(), QStringLiteral("Rendú ✓"));
    const QString second = QStringLiteral("assert 'leftover' not in globals()\n") + customTemplate(10);
    for (const auto &entry : {qMakePair(first, QStringLiteral("my template é.py")),
                              qMakePair(second, QStringLiteral("ten.py"))}) {
        // With keep on and replace off, both UIDs join the set because neither is taken yet.
        RTemplate *t = global->parsePython(entry.first, entry.second, false, error, true);
        QVERIFY2(t, qPrintable(error));
        t->Release();
    }
    RTemplate *byName = global->getTemplateByFilename(QStringLiteral("my template é.py"));
    QVERIFY(byName);
    QCOMPARE(byName->getName(), QStringLiteral("Rendú ✓"));
    byName->Release();

    QList<int> order;
    // Iteration follows UID order, not parse order: 20 was parsed first, yet 10 comes first. Each
    // template is released only after the next one has been fetched by its ID.
    for (RTemplate *t = global->getFirstTemplate(); t;) {
        order << t->getID();
        RTemplate *next = global->getNextTemplate(t->getID());
        t->Release();
        t = next;
    }
    QCOMPARE(order, (QList<int>{10, 20}));
    // Indexes also count in UID order. Index 1 is UID 20, and index 2 is past the end and gives
    // null.
    RTemplate *at = global->getTemplateAt(1);
    QCOMPARE(at->getID(), 20);
    at->Release();
    QVERIFY(!global->getTemplateAt(2));
    // The result is one above the highest UID held (20 gives 21), not the lowest unused value,
    // which would be 1 here.
    QCOMPARE(global->getNextFreeUID(), 21);

    // A copy shares the templates and outlives the source's changes.
    RManager *copy = RManager::allocateClass();
    copy->copyFrom(global);
    // The first unload succeeds and the second finds nothing, while the copy still holds both
    // templates.
    QVERIFY(global->unloadTemplate(20));
    QVERIFY(!global->unloadTemplate(20));
    QCOMPARE(global->getTemplatesCount(), 1);
    QCOMPARE(copy->getTemplatesCount(), 2);
    RTemplate *kept = copy->getTemplate(20);
    QVERIFY(kept);
    QCOMPARE(kept->getName(), QStringLiteral("Rendú ✓"));
    kept->Release();
    RManager::destroyClass(copy);
    global->flushGC();
    // A manager with no templates starts numbering at 1.
    RManager *fresh = RManager::allocateClass();
    QCOMPARE(fresh->getNextFreeUID(), 1);
    RManager::destroyClass(fresh);
}

void tst_RTemplate::commandLines_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<int>("platform");
    QTest::addColumn<int>("chunkId");
    QTest::addColumn<bool>("flagsOn");
    QTest::addColumn<QString>("expected");

    // The multiframe and image slicing lines must be the same on all three platform codes.
    for (int platform : {1, 2, 4}) {
        const QByteArray p = QByteArray::number(platform);
        // The frames 1.0 and 10.5 come out with three decimals, and the scene path with its space
        // is quoted.
        QTest::newRow("multiframe " + p) << "multiframe" << platform << 1 << true
                                         << " -s 1.000 -e 10.500 -v \"/scenes/a b.ma\"";
        // With x_res 640, y_res 480 and four slices, chunk 2 expects the region 160 to 323 across
        // the full height 0 to 479.
        QTest::newRow("image slicing, second of four " + p)
            << "imageslicing" << platform << 2 << true
            << " -s 1.000 -e 10.500 -x 640 -y 480 -reg 160 323 0 479 -v \"/scenes/a b.ma\"";
        // The last slice expects 480 to 639, which ends at the image's last column, 639.
        QTest::newRow("image slicing, last slice " + p)
            << "imageslicing" << platform << 4 << true
            << " -s 1.000 -e 10.500 -x 640 -y 480 -reg 480 639 0 479 -v \"/scenes/a b.ma\"";
    }
    QTest::newRow("single host windows") << "singlehost" << 1 << 1 << true << "/C /s/run.sh -x -v";
    QTest::newRow("single host linux") << "singlehost" << 2 << 1 << true << "/s/run.sh -c -x -v";
    // With SCRIPTFLAGS off, "-x" is left out, leaving two spaces between the script and "-v".
    QTest::newRow("single host mac, flags off") << "singlehost" << 4 << 1 << false << "/s/run.sh  -v";
    QTest::newRow("broadcast linux") << "broadcast" << 2 << 1 << true << "/s/run.sh -c -x -v";
}

void tst_RTemplate::commandLines()
{
    QFETCH(QString, resource);
    QFETCH(int, platform);
    QFETCH(int, chunkId);
    QFETCH(bool, flagsOn);
    QFETCH(QString, expected);

    // In a second manager, so that mapping lookups from the callback must
    // find this template rather than the process-wide set (which is empty).
    RManager *manager = RManager::allocateClass();
    QString error;
    // UID 42 matches the template ID set on the job below.
    RTemplate *t = manager->parsePython(withId(skeleton(resource), 42), resource + ".py", true, error, true);
    QVERIFY2(t, qPrintable(error));

    RClientLib::RJob job(77);
    job.setTemplateID(42);
    job.setPacketType(t->getTemplateLogic());
    job.setPacketSize(4);
    // The singlehost and broadcast resources get a script path. The render skeletons get a scene
    // path with a space, which the expected lines quote.
    job.attributeSetString("job_file", resource.startsWith("s") || resource.startsWith("b") ? "/s/run.sh"
                                                                                          : "/scenes/a b.ma",
                           true, true);
    // The third argument is the attribute's state and the fourth its substitution flag;
    // submitJob's record in consoleFunctions shows the same order. Only SCRIPTFLAGS follows
    // flagsOn.
    job.attributeSetString("SCRIPTFLAGS", "-x", flagsOn, false);
    job.attributeSetString("ADD_FLAGS", "-v", true, false);
    // The resolution and overlap attributes are switched off but are still read by the image
    // slicing line.
    job.attributeSetString("x_res", "640", false, false);
    job.attributeSetString("y_res", "480", false, false);
    job.attributeSetString("as_overlap", "4", false, false);
    RClientLib::RChunk chunk;
    chunk.setJobId(77);
    chunk.setChunkId(chunkId);
    chunk.setStartFrame(1.0f);
    chunk.setEndFrame(10.5f);
    RClientLib::RPropertiesMap preferences;

    QString line;
    {
        // The callback runs with the Python lock held, and the block scope gives the lock back
        // before the comparison.
        RPythonLock lock;
        line = t->buildCommandLine(platform, job, chunk, preferences, 0);
    }
    QCOMPARE(line, expected);

    // The test dialog's case: a default chunk and no preferences still work.
    RClientLib::RChunk empty;
    // An explicit acquire and release pair serves the same purpose as the RPythonLock guard.
    manager->acquirePython();
    QVERIFY(!t->buildCommandLine(platform, job, empty, preferences, 0).isEmpty());
    manager->releasePython();

    // The template is released before its manager is destroyed.
    t->Release();
    RManager::destroyClass(manager);
}

void tst_RTemplate::presetCommandLine()
{
    RManager *manager = RManager::getUniqueClass();
    QString error;
    RTemplate *t = manager->parsePython(skeleton("multiframe"), "mf.py", true, error, true);
    QVERIFY2(t, qPrintable(error));
    RClientLib::RPropertiesMap items;
    // The value counts only while its flag is on. The same value with the flag off gives an empty
    // line.
    items.setString("CUSTOM_FLAGS", "-threads 4", true);
    QCOMPARE(t->buildPresetCommandLine(items), QStringLiteral("-threads 4"));
    items.setString("CUSTOM_FLAGS", "-threads 4", false);
    QCOMPARE(t->buildPresetCommandLine(items), QString());
    t->Release();

    // A template without onBuildAdditionalParameters gives an empty line.
    RTemplate *plain = manager->parsePython(customTemplate(9), "plain.py", true, error, true);
    QVERIFY(plain);
    QCOMPARE(plain->buildPresetCommandLine(items), QString());
    plain->Release();
}

void tst_RTemplate::fieldEvents()
{
    // The handler reacts only to START. From "5" it sets END to 15 with activation on, and NOTE to
    // a fixed text with activation off. It returns True for every field.
    const QString body = QStringLiteral(
        "\tdef onFieldChanged(self, name, value, fields):\n"
        "\t\tif name == 'START':\n"
        "\t\t\tfields.setField('END', int(value) + 10, RTemplateAPI.kActivationOn)\n"
        "\t\t\tfields.setField('NOTE', 'ünïcode', RTemplateAPI.kActivationOff)\n"
        "\t\treturn True\n");
    RManager *manager = RManager::getUniqueClass();
    QString error;
    RTemplate *t = manager->parsePython(customTemplate(11, body), "events.py", true, error, true);
    QVERIFY2(t, qPrintable(error));

    RTemplateItemsFields fields;
    QVERIFY(t->fieldChanged("START", "5", fields));
    const QMap<QString, RTemplateItemEvent> events = fields.getEvents();
    QCOMPARE(events.size(), 2);
    QCOMPARE(events.value("END").getValue(), QStringLiteral("15"));
    // The activation constants reach C++ as 1 for on and 2 for off.
    QCOMPARE(events.value("END").getActivationEvent(), 1);
    QCOMPARE(events.value("NOTE").getValue(), QStringLiteral("ünïcode"));
    QCOMPARE(events.value("NOTE").getActivationEvent(), 2);

    // No onFieldActivatorChanged: nothing happens and nothing is thrown.
    RTemplateItemsFields none;
    QVERIFY(t->fieldActivatorChanged("START", true, none));
    QVERIFY(none.getEvents().isEmpty());
    t->Release();
}

void tst_RTemplate::failingCallbackKeepsTraceback()
{
    // The exception is raised one frame below the callback, so the traceback must name helper as
    // well as the file.
    const QString body = QStringLiteral(
        "\tdef helper(self, value):\n"
        "\t\treturn value / 0\n"
        "\tdef onBuildCommandLine(self, platform, job, chunk, prefs, instance):\n"
        "\t\treturn self.helper(platform)\n");
    RManager *global = RManager::getUniqueClass();
    RManager *second = RManager::allocateClass();
    QString error;
    RTemplate *t = second->parsePython(customTemplate(12, body), "failing.py", true, error, true);
    QVERIFY2(t, qPrintable(error));

    bool thrown = false;
    try {
        RPythonLock lock;
        // The call must run under the lock. The RTemplateException it throws propagates through
        // the guard, which releases the lock on the way out.
        t->buildCommandLine(2, RClientLib::RJob(), RClientLib::RChunk(), RClientLib::RPropertiesMap(), 0);
    } catch (const RTemplateException &e) {
        thrown = true;
        // The exception text names the Python error type.
        QVERIFY(e.text().contains(QStringLiteral("ZeroDivisionError")));
    }
    QVERIFY(thrown);
    // The process-wide manager reports the error of a template of any set.
    const QString traceback = global->getPyExceptionStr();
    QVERIFY2(traceback.startsWith(QStringLiteral("Traceback")), qPrintable(traceback));
    QVERIFY(traceback.contains(QStringLiteral("failing.py")));
    QVERIFY(traceback.contains(QStringLiteral("in helper")));
    QVERIFY(traceback.contains(QStringLiteral("ZeroDivisionError")));

    // Missing onBuildCommandLine is an error too, with a clear text.
    RTemplate *bare = second->parsePython(customTemplate(13), "bare.py", true, error, true);
    QVERIFY(bare);
    // bare defines no onBuildCommandLine, and calling the QVariantMap overload throws as well.
    QVERIFY_EXCEPTION_THROWN(bare->buildCommandLine(2, QVariantMap(), QVariantMap(), QVariantMap(),
                                                    QVariantMap(), 0),
                             RTemplateException);
    // The error text names the missing callback.
    QVERIFY(global->getPyExceptionStr().contains(QStringLiteral("onBuildCommandLine")));
    bare->Release();
    t->Release();
    RManager::destroyClass(second);
}

void tst_RTemplate::survivesExitAndInput_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    // Each row is code that would end the process or wait for input in a plain interpreter,
    // together with the text its error must contain.
    QTest::newRow("sys.exit") << "import sys\nsys.exit(3)\n" << "SystemExit: 3";
    QTest::newRow("SystemExit") << "raise SystemExit('bye')\n" << "SystemExit: bye";
    QTest::newRow("exit()") << "exit(4)\n" << "SystemExit: 4";
    QTest::newRow("KeyboardInterrupt") << "raise KeyboardInterrupt\n" << "KeyboardInterrupt";
    // With stdin empty, input() fails with EOFError instead of blocking.
    QTest::newRow("input()") << "value = input('name? ')\n" << "EOFError";
    // Reading stdin gives an empty string. The explicit raise then makes the run fail with a known
    // text.
    QTest::newRow("stdin read") << "import sys\nassert sys.stdin.read() == ''\nraise RuntimeError('read done')\n"
                                << "read done";
}

void tst_RTemplate::survivesExitAndInput()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    RManager *manager = RManager::getUniqueClass();
    QString error;
    // The run fails without ending the process, and the manager stores the same error text.
    QVERIFY(!manager->runPythonString(code, QStringLiteral("<console>"), error));
    QVERIFY2(error.contains(expected), qPrintable(error));
    QCOMPARE(manager->getPyExceptionStr(), error);

    // The same inside a template callback.
    RTemplate *t = manager->parsePython(
        customTemplate(14, QStringLiteral("\tdef onBuildCommandLine(self, *args):\n") + "\t\texec(" +
                               QStringLiteral("%1").arg(QString(code).replace("\n", "\\n").prepend('"').append('"')) +
                               ")\n"),
        "exits.py", true, error, true);
    QVERIFY2(t, qPrintable(error));
    // Exits and interrupts inside a callback also come back as RTemplateException.
    QVERIFY_EXCEPTION_THROWN(t->buildCommandLine(2, QVariantMap(), QVariantMap(), QVariantMap(), QVariantMap(), 0),
                             RTemplateException);
    QVERIFY(manager->getPyExceptionStr().contains(expected));
    t->Release();

    // The interpreter goes on.
    QVERIFY2(manager->runPythonString("x = 40 + 2\nassert x == 42\n", "<console>", error), qPrintable(error));
}

void tst_RTemplate::printGoesOutLineByLine()
{
    RManager *manager = RManager::getUniqueClass();
    QString error;
    // The output is buffered until a newline. The two stderr writes join into one delivery, while
    // the single print of 'a\nb' stays one delivery holding both lines.
    QVERIFY(manager->runPythonString(QStringLiteral("import sys\n"
                                                    "print('first', 2)\n"
                                                    "print('ünïcode ✓')\n"
                                                    "print('a\\nb')\n"
                                                    "sys.stderr.write('warn')\n"
                                                    "sys.stderr.write('ing\\n')\n"
                                                    "sys.stdout.write('no newline')\n"),
                                     QStringLiteral("<console>"), error));
    // Five deliveries: the three prints, the joined stderr text and the unterminated stdout text.
    QCOMPARE(g_printed.size(), 5);
    QCOMPARE(g_printed.at(0).text, QStringLiteral("first 2\n"));
    QCOMPARE(g_printed.at(1).text, QStringLiteral("ünïcode ✓\n"));
    QCOMPARE(g_printed.at(2).text, QStringLiteral("a\nb\n"));
    // Index 3 is the only stderr entry.
    QCOMPARE(g_printed.at(3).stream, 2);
    QCOMPARE(g_printed.at(3).text, QStringLiteral("warning\n"));
    // Text without a line break comes out when the run ends.
    QCOMPARE(g_printed.at(4).text, QStringLiteral("no newline"));
    // Every delivery carries the run's source name and arrives on the GUI thread.
    for (const Printed &p : qAsConst(g_printed)) {
        QCOMPARE(p.source, QStringLiteral("<console>"));
        QVERIFY(p.onGuiThread);
    }

    // A failing run still delivers what it printed, and a template file's
    // output names the file.
    g_printed.clear();
    // The run fails on the division by zero, but both "before\n" and the unterminated "half" are
    // still delivered, which makes two entries.
    QVERIFY(!manager->runPythonString("print('before')\nimport sys\nsys.stdout.write('half')\n1/0\n",
                                      "<console>", error));
    QCOMPARE(g_printed.size(), 2);
    QCOMPARE(g_printed.at(1).text, QStringLiteral("half"));
    g_printed.clear();
    // Output printed while a file is parsed carries the file name as its source.
    RTemplate *t = manager->parsePython("print('parsing')\n" + customTemplate(15), "printer.py", true, error, true);
    QVERIFY(t);
    t->Release();
    QCOMPARE(g_printed.size(), 1);
    QCOMPARE(g_printed.at(0).source, QStringLiteral("printer.py"));
}

void tst_RTemplate::lockIsReleasedOnce()
{
    RManager *manager = RManager::getUniqueClass();
    QString error;
    RTemplate *t = manager->parsePython(
        customTemplate(16, "\tdef onBuildCommandLine(self, *args):\n\t\traise RuntimeError('no')\n"), "lock.py",
        true, error, true);
    QVERIFY(t);
    // Nested guards and a throwing callback: every guard gives back exactly
    // what it took, so another thread can take the lock afterwards.
    for (int i = 0; i < 3; ++i) {
        try {
            RPythonLock outer;
            RPythonLock inner;
            t->buildCommandLine(2, QVariantMap(), QVariantMap(), QVariantMap(), QVariantMap(), 0);
        } catch (const RTemplateException &) {
        }
    }
    manager->acquirePython();
    manager->releasePython();
    t->Release();

    // A release this thread does not hold gives back nothing and says so in
    // the engine's log category.
    caughtWarnings.clear();
    // The warning handler is installed only around the unmatched release and then restored.
    const QtMessageHandler previous = qInstallMessageHandler(catchWarning);
    manager->releasePython();
    qInstallMessageHandler(previous);
    // Exactly one warning is expected, in the "rovane.templates" category.
    QCOMPARE(caughtWarnings,
             QStringList{QStringLiteral("rovane.templates: Python lock released without being held")});

    bool ok = false;
    QString threadError;
    // Another thread can run Python only if every earlier acquisition was given back. Otherwise
    // the run would wait until the 5 s timeout.
    QVERIFY(runOnOtherThread([&]() {
        ok = manager->runPythonString("y = 1\n", "<thread>", threadError);
    }));
    QVERIFY2(ok, qPrintable(threadError));

    // While this thread holds the lock, another thread waits for it.
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    manager->acquirePython();
    // The waiter runs Python and therefore blocks while this thread holds the lock.
    std::thread waiter([&]() {
        started = true;
        QString e;
        manager->runPythonString("z = 2\n", "<thread>", e);
        finished = true;
    });
    // After the waiter has started, 50 ms gives it time to reach the lock. finished must still be
    // false because the lock is held.
    while (!started)
        QThread::msleep(1);
    QThread::msleep(50);
    QVERIFY(!finished);
    // Releasing the lock lets the waiter run and finish before the join returns.
    manager->releasePython();
    waiter.join();
    QVERIFY(finished);
}

void tst_RTemplate::outputFromOtherThreadReachesGuiThread()
{
    RManager *manager = RManager::getUniqueClass();
    // The print runs on a worker thread.
    QVERIFY(runOnOtherThread([&]() {
        QString e;
        manager->runPythonString("print('from a worker')\n", "<worker>", e);
    }));
    // QTRY_COMPARE keeps processing events until the entry arrives, and the entry is then recorded
    // as delivered on the GUI thread, not the worker.
    QTRY_COMPARE(g_printed.size(), 1);
    QCOMPARE(g_printed.at(0).text, QStringLiteral("from a worker\n"));
    QVERIFY(g_printed.at(0).onGuiThread);
}

void tst_RTemplate::clientApiRegistry()
{
    QVariantList received;
    // Registered functions appear in Python as RClientAPI attributes. The arguments arrive as a
    // QVariantList and the returned QVariant comes back as a Python value. With 21 and 'hé', Echo
    // returns [42, 'hé!'].
    RClientAPIRegistry::registerFunction("Echo", [&received](const QVariantList &args, QString &) {
        received = args;
        return QVariant(QVariantList{args.value(0).toInt() * 2, args.value(1).toString() + "!"});
    });
    // Setting the error text makes the Python call raise RuntimeError with exactly that message.
    RClientAPIRegistry::registerFunction("Refuse", [](const QVariantList &, QString &error) {
        error = QStringLiteral("not allowed");
        return QVariant();
    });
    RManager *manager = RManager::getUniqueClass();
    QString error;
    // The platform assert expects the test to run on Linux.
    QVERIFY2(manager->runPythonString("import RClientAPI\n"
                                      "assert RClientAPI.Echo(21, 'hé') == [42, 'hé!']\n"
                                      "assert 'Echo' in dir(RClientAPI)\n"
                                      "assert RClientAPI.GetPlatform() == RClientAPI.kPlatformLinux\n"
                                      "try:\n"
                                      "\tRClientAPI.Refuse()\n"
                                      "\traise AssertionError('no error')\n"
                                      "except RuntimeError as e:\n"
                                      "\tassert str(e) == 'not allowed'\n",
                                      "<console>", error),
             qPrintable(error));
    QCOMPARE(received, (QVariantList{21, QStringLiteral("hé")}));
    RClientAPIRegistry::unregisterFunction("Echo");
    // After unregistering, the attribute is gone and the call fails with AttributeError.
    QVERIFY(!manager->runPythonString("import RClientAPI\nRClientAPI.Echo(1)\n", "<console>", error));
    QVERIFY(error.contains(QStringLiteral("AttributeError")));
    // Unregistering also keeps Refuse from reaching later slots, since the registry is not cleared
    // by init.
    RClientAPIRegistry::unregisterFunction("Refuse");
}

void tst_RTemplate::consoleFunctions()
{
    using namespace fakeConsole;
    RManager *manager = RManager::getUniqueClass();
    QString error;
    // With no Console context registered, console functions fail with a "not available" error.
    QVERIFY(!manager->runPythonString("import RClientAPI\nRClientAPI.HasRight(1)\n", "<console>", error));
    QVERIFY2(error.contains(QStringLiteral("not available")), qPrintable(error));

    // The ID 5 given to the constructor is what getJobById matches.
    g_job = new RClientLib::RJob(5);
    g_job->setName(QStringLiteral("Fünf").toUtf8());
    // Off and substituted: each flag tells its own.
    g_job->attributeSetString("job_file", "/a b.ma", false, true);
    g_log = new Log;
    g_log->setEventID(3);
    int chunksView = 0;
    // Each slot holds an untyped function pointer, and the engine calls it with the matching
    // signature.
    ConsoleContext context;
    context.entries[ConsoleContext::HasRight] = reinterpret_cast<void *>(&hasRight);
    context.entries[ConsoleContext::GetJobById] = reinterpret_cast<void *>(&getJobById);
    context.entries[ConsoleContext::GetAllJobs] = reinterpret_cast<void *>(&getAllJobs);
    context.entries[ConsoleContext::MoveJob] = reinterpret_cast<void *>(&moveJob);
    context.entries[ConsoleContext::SubmitJob] = reinterpret_cast<void *>(&submitJob);
    context.entries[ConsoleContext::AddScript] = reinterpret_cast<void *>(&addScript);
    context.entries[ConsoleContext::GetLogById] = reinterpret_cast<void *>(&getLogById);
    context.entries[ConsoleContext::GetSelectedChunkIds] = reinterpret_cast<void *>(&getSelectedChunkIds);
    // The engine finds the entries under the "Console" name.
    RFramework::SetLibraryContext(QStringLiteral("Console"), &context);

    // The script exercises each registered entry once. GetSelectedChunkIds gives (-1, []) here
    // because LaunchingChunksView is still unset, and OpenJobChunks has no entry, so it raises
    // RuntimeError.
    const bool ok = manager->runPythonString(
        QStringLiteral("import RClientAPI\n"
                       "assert RClientAPI.HasRight(0x10) and not RClientAPI.HasRight(0x1)\n"
                       "job = RClientAPI.GetJobById(5)\n"
                       "assert job.getName() == 'Fünf', job.getName()\n"
                       "assert job.getJobId() == 5 and job.getID() == 5\n"
                       "assert job.attributeGetString('job_file') == '/a b.ma'\n"
                       "assert not job.attributeGetState('job_file')\n"
                       "assert RClientAPI.GetJobById(6) is None\n"
                       "assert [j.getJobId() for j in RClientAPI.GetAllJobs()] == [5]\n"
                       "job.setName('Renamed')\n"
                       "job.attributeSetString('memo', 'héllo')\n"
                       "RClientAPI.SubmitJob(job)\n"
                       "RClientAPI.MoveJob(-1, 5)\n"
                       "RClientAPI.AddScript('Äction', 'Group', 4, 'print(1)', 1)\n"
                       "assert RClientAPI.GetLogById(3).getEventID() == 3\n"
                       "assert RClientAPI.GetLogById(4) is None\n"
                       "assert RClientAPI.GetSelectedChunkIds() == (-1, [])\n"
                       "try:\n"
                       "\tRClientAPI.OpenJobChunks(5)\n"
                       "\traise AssertionError('no error')\n"
                       "except RuntimeError as e:\n"
                       "\tassert 'slot 19' in str(e)\n"),
        QStringLiteral("<console>"), error);
    QVERIFY2(ok, qPrintable(error));
    // The rename and the attribute added from Python both reach the C++ job. An attribute set from
    // Python without flags comes back as on and not substituted (",1,0").
    QCOMPARE(g_submitted, QStringLiteral("Renamed|5|job_file=/a b.ma,0,1|memo=héllo,1,0").toUtf8());
    QCOMPARE(g_calls, (QStringList{"move -1 5", "script Äction Group 4 print(1) 1 []"}));
    // Every record handed out was given back.
    QCOMPARE(g_job->referenceCount(), 1);
    QCOMPARE(g_log->referenceCount(), 1);

    // The selection comes from the chunks window that launched the script.
    context.entries[ConsoleContext::LaunchingChunksView] = &chunksView;
    QVERIFY2(manager->runPythonString("import RClientAPI\nassert RClientAPI.GetSelectedChunkIds() == (5, [3, 4])\n",
                                      "<console>", error),
             qPrintable(error));

    // The context is cleared before chunksView goes out of scope and before the records are
    // released.
    RFramework::SetLibraryContext(QStringLiteral("Console"), nullptr);
    g_job->Release();
    g_log->Release();
}

void tst_RTemplate::engineScan()
{
    RManager *manager = RManager::getUniqueClass();
    QString error;
    // UID 50 is the template the scan should find. singlehost at 51 is loaded as a second
    // candidate.
    RTemplate *t = manager->parsePython(withId(skeleton("multiframe"), 50), "mf.py", true, error, true);
    QVERIFY(t);
    t->Release();
    t = manager->parsePython(withId(skeleton("singlehost"), 51), "sh.py", true, error, true); // finds nothing
    QVERIFY(t);
    t->Release();

    // The temporary tree holds an empty "render" file two levels below the root, under a folder
    // name with a space and a non-ASCII letter. QTemporaryDir deletes the tree when it goes out of
    // scope.
    QTemporaryDir root;
    const QString appFolder = root.path() + QStringLiteral("/My App é/bin");
    QVERIFY(QDir().mkpath(appFolder));
    QVERIFY(QDir().mkpath(root.path() + QStringLiteral("/other")));
    QFile render(appFolder + QStringLiteral("/render"));
    QVERIFY(render.open(QIODevice::WriteOnly));
    render.close();

    CRTemplateScanner *scanner = CRTemplateScanner::GetUniqueClass();
    QCOMPARE(scanner->initAppScanner(), 1);
    // Both callbacks get null user data, because they keep their state in the scan globals.
    scanner->registerProgressCallback(scan::progress, nullptr);
    scanner->registerFoundCallback(scan::found, nullptr);

    // Shallow: the match lies two levels down and is not reached.
    QVERIFY(scanner->startFilesystemScan(false, root.path()));
    QVERIFY(scan::g_found.isEmpty());
    QVERIFY(scan::g_visited.contains(root.path()));

    // Rejected, then accepted.
    scan::g_accept = false;
    // The deep scan reaches the match and reports it, but the rejection keeps it out of results().
    QVERIFY(scanner->startFilesystemScan(true, root.path()));
    QCOMPARE(scan::g_found, QStringList{QStringLiteral("New template in ") + appFolder});
    QVERIFY(scanner->results().isEmpty());
    scan::g_accept = true;
    QVERIFY(scanner->startFilesystemScan(true, root.path()));
    // Results are keyed by template UID.
    QCOMPARE(scanner->results().keys(), QList<int>{50});

    QMap<QString, QString> written;
    // The configuration is emitted as section, key and value triples, collected here as
    // "section/key".
    scanner->buildConfiguration([&written](const QString &section, const QString &key, const QString &value) {
        written.insert(section + QLatin1Char('/') + key, value);
    });
    // The template's section is "Template_50". It records the found executable and its folder.
    QCOMPARE(written.value("Template_50/EXECUTABLE"), appFolder + QStringLiteral("/render"));
    QCOMPARE(written.value("Template_50/STARTINGFOLDER"), appFolder);
    QCOMPARE(written.value("Template_50/Tag"), QStringLiteral("CustomApp"));

    // A progress callback that says stop ends the search with false.
    scan::g_visited.clear();
    // Two paths are visited, and the search then stops and returns false.
    scan::g_stopAfter = 2;
    QVERIFY(!scanner->startFilesystemScan(true, root.path()));
    QCOMPARE(scan::g_visited.size(), 2);
    // The stop limit is reset and the singleton destroyed so that no scanner state outlives this
    // slot.
    scan::g_stopAfter = -1;
    CRTemplateScanner::DestroyUniqueClass();
}

void tst_RTemplate::validateJobSubmission()
{
    RManager *manager = RManager::getUniqueClass();
    QString error;
    // singlehost under UID 30 is the template that the job names.
    RTemplate *t = manager->parsePython(withId(skeleton("singlehost"), 30), "sh.py", true, error, true);
    QVERIFY(t);
    t->Release();

    RClientLib::RJob job;
    job.setTemplateID(30);
    job.setPacketType(8);
    job.attributeSetString("job_file", "/s/run.sh", true, true);
    // A job passes when it names a loaded template, its packet type equals the template logic (8
    // here) and its enabled mandatory items have values.
    QVERIFY2(manager->validateJobSubmission(job, error), qPrintable(error));
    job.attributeSetString("job_file", "", true, true);
    QVERIFY(!manager->validateJobSubmission(job, error));
    // The error names the item by its description, "Script file".
    QVERIFY(error.contains(QStringLiteral("Script file")));
    job.attributeSetString("job_file", "", false, true); // not enabled: not checked
    QVERIFY(manager->validateJobSubmission(job, error));
    job.setPacketType(1);
    RClientLib::RStringRef ref;
    // Packet type 1 does not match the template's logic, and the RStringRef overload reports it.
    QVERIFY(!manager->validateJobSubmission(job, ref));
    QVERIFY(ref.getString().contains("packet type"));
    job.setTemplateID(31);
    // No template has UID 31, and the error names it.
    QVERIFY(!manager->validateJobSubmission(job, error));
    QVERIFY(error.contains(QStringLiteral("31")));
}

void tst_RTemplate::hashesRoundTrip()
{
    RManager *manager = RManager::getUniqueClass();
    QString error;
    // The names cover a space, non-ASCII letters, a tab and a percent sign. All of them must
    // survive the tab-separated text format.
    const QStringList names{QStringLiteral("with space.py"), QStringLiteral("ünïcödé ✓.py"),
                            QStringLiteral("tab\tand%percent.py")};
    for (int i = 0; i < names.size(); ++i) {
        // The names at indexes 0, 1 and 2 are installed under UIDs 40, 39 and 38.
        RTemplate *t = manager->parsePython(customTemplate(40 - i), names.at(i), true, error, true);
        QVERIFY2(t, qPrintable(error));
        t->Release();
    }
    // The internal map stays empty until fillInternalHashesMap builds it from the loaded
    // templates.
    QVERIFY(manager->getInternalHashesMap().isEmpty());
    manager->fillInternalHashesMap();
    const RTemplateHashesMap hashes = manager->getInternalHashesMap();
    // Keys come out sorted, and UID 39 carries the name at index 1.
    QCOMPARE(hashes.keys(), (QList<int>{38, 39, 40}));
    QCOMPARE(hashes.value(39).getFilename(), names.at(1));

    const QByteArray text = RManager::marshallHashesMap(hashes);
    // A header with the count comes first, then one line per entry, so three entries make four
    // lines.
    QVERIFY(text.startsWith("hashes 3\n"));
    QCOMPARE(text.count('\n'), 4);
    RTemplateHashesMap back;
    // A trailing NUL byte after the text is accepted.
    QVERIFY(RManager::unmarshallHashesMap(text + '\0', back));
    QCOMPARE(back, hashes);

    RTemplateHashesMap empty;
    // An empty map round-trips to an empty map.
    QVERIFY(RManager::unmarshallHashesMap(RManager::marshallHashesMap(RTemplateHashesMap()), empty));
    QVERIFY(empty.isEmpty());

    // Unloading drops the hash; updateTemplateHash puts one back.
    QVERIFY(manager->unloadTemplate(40));
    QCOMPARE(manager->getInternalHashesMap().size(), 2);
    RTemplate *t = manager->parsePython(customTemplate(40), names.at(0), true, error, true);
    // The same text under the same name gives back the same hash, so the map equals the original
    // again.
    manager->updateTemplateHash(t);
    t->Release();
    QCOMPARE(manager->getInternalHashesMap(), hashes);
    // deleteHashesMap empties the map it is given.
    RManager::deleteHashesMap(back);
    QVERIFY(back.isEmpty());
}

void tst_RTemplate::hashesRefuseBadText_data()
{
    // A well-formed 32-character MD5. Each row breaks exactly one rule around it.
    const QByteArray md5(32, 'a');
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no header") << QByteArray("1\t" + md5 + "\ta.py\n");
    // The header count must match the number of lines exactly, whether it is too high or too low.
    QTest::newRow("count too high") << QByteArray("hashes 2\n1\t" + md5 + "\ta.py\n");
    QTest::newRow("count too low") << QByteArray("hashes 0\n1\t" + md5 + "\ta.py\n");
    QTest::newRow("uid not a number") << QByteArray("hashes 1\nx\t" + md5 + "\ta.py\n");
    QTest::newRow("short md5") << QByteArray("hashes 1\n1\tabc\ta.py\n");
    QTest::newRow("missing field") << QByteArray("hashes 1\n1\t" + md5 + "\n");
    QTest::newRow("empty file name") << QByteArray("hashes 1\n1\t" + md5 + "\t\n");
    QTest::newRow("invalid UTF-8 name") << QByteArray("hashes 1\n1\t" + md5 + "\t%FF%FE.py\n");
    // A UID may appear only once, even when the entries are otherwise valid.
    QTest::newRow("uid twice") << QByteArray("hashes 2\n1\t" + md5 + "\ta.py\n1\t" + md5 + "\tb.py\n");
}

void tst_RTemplate::hashesRefuseBadText()
{
    QFETCH(QByteArray, text);
    RTemplateHashesMap map;
    // The map holds an entry beforehand, which shows that a refused text leaves the target
    // unchanged.
    map.insert(5, RTemplateHash(5, QString(32, QLatin1Char('b')), QStringLiteral("keep.py")));
    const RTemplateHashesMap before = map;
    QString error;
    // On refusal, the error text is filled in and the map still equals its previous contents.
    QVERIFY(!RManager::unmarshallHashesMap(text, map, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(map, before);
}

void tst_RTemplate::hashesDiffs()
{
    RManager *manager = RManager::getUniqueClass();
    QString error;
    // UIDs 1, 2, 3 and 5 are loaded locally, and wanted is then derived from their hashes.
    for (int uid : {1, 2, 3, 5}) {
        RTemplate *t = manager->parsePython(customTemplate(uid), QStringLiteral("t%1.py").arg(uid), true, error, true);
        QVERIFY(t);
        t->Release();
    }
    manager->fillInternalHashesMap();
    RTemplateHashesMap wanted = manager->getInternalHashesMap();
    wanted.remove(2);                                                         // gone there
    wanted.insert(3, RTemplateHash(3, QString(32, QLatin1Char('c')), "t3.py")); // changed content
    wanted.insert(5, RTemplateHash(5, wanted.value(5).getMd5(), "renamed.py")); // renamed
    wanted.insert(9, RTemplateHash(9, QString(32, QLatin1Char('d')), "new.py")); // new
    RTemplateHashesMap toFetch, toRemove;
    // toFetch gets the wanted entries whose UID is new, whose MD5 differs or whose file name
    // differs. toRemove gets local entries missing from wanted, with their local data. The
    // unchanged UID 1 appears in neither.
    manager->calculateHashesDiffs(wanted, toFetch, toRemove);
    QCOMPARE(toFetch.keys(), (QList<int>{3, 5, 9}));
    QCOMPARE(toFetch.value(9).getFilename(), QStringLiteral("new.py"));
    QCOMPARE(toRemove.keys(), (QList<int>{2}));
    QCOMPARE(toRemove.value(2).getFilename(), QStringLiteral("t2.py"));

    // Equal sets differ in nothing.
    manager->calculateHashesDiffs(manager->getInternalHashesMap(), toFetch, toRemove);
    QVERIFY(toFetch.isEmpty());
    QVERIFY(toRemove.isEmpty());
}

void tst_RTemplate::cleanupTestCase()
{
    // Destroys the process-wide manager that initTestCase set up.
    RManager::destroyUniqueClass();
}

ROVANE_TEST_MAIN(tst_RTemplate)
#include "tst_rtemplate.moc"
