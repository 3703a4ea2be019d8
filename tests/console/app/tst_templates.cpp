/*
 * Tests decide whether template code on disk may run. `TemplatesFolder::commandLineRefusal` judges
 * a `-templatesdir` path. `TemplatesFolder::load` parses the folder's templates into the shared
 * `RManager` and sorts them into loaded, invalid and untrusted lists, and `runStartupScript` runs
 * `console.py`. Each test that loads code first sets up the Python path and clears the manager,
 * then clears it again at its end, because the manager outlives the test. Marking templates create
 * a file as soon as their module code runs, so a test can tell code that never ran from code that
 * ran but was not kept. `ScriptedUser` records every message shown, as pairs of kind and text.
 */
#include "tst_console.h"

#include "Console.h"
#include "TemplatesFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

using RTemplateEngine::RManager;

namespace {
// Opening with `WriteOnly` truncates an existing file, so writing `broken.template` a second time
// replaces its text instead of appending to it.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The module code takes the manager singleton and installs one template with id 4711, which the
// tests look up with `getTemplate(4711)`. The class body is indented with tabs.
const QByteArray goodTemplate = "import RTemplateAPI\n"
                                "manager = RTemplateAPI.RManager.getUniqueClass()\n"
                                "class T(RTemplateAPI.RTemplate):\n"
                                "\tdef __init__(self):\n"
                                "\t\tRTemplateAPI.RTemplate.__init__(self)\n"
                                "\t\tself.setID(4711)\n"
                                "\t\tself.setName(\"Good\")\n"
                                "manager.installPyTemplate(T())\n";

// A good template of its own id, whose module-level code leaves a mark.
QByteArray markingTemplate(int id, const QString &mark)
{
    // The id is swapped in as text. For example, `markingTemplate(4712, dir + "/ran-other")` gives
    // `setID(4712)`, preceded by a first line that creates `ran-other`.
    QByteArray text = goodTemplate;
    text.replace("4711", QByteArray::number(id));
    // The mark is made before the template class is even defined, so it shows that the module ran
    // at all, whatever happens to the template afterwards.
    return "open('" + QFile::encodeName(mark) + "', 'w').close()\n" + text;
}

// Uses raw `chmod` because `QFileDevice::Permissions` has no sticky bit, and modes like `01777`
// need it. Returns true only when `chmod` succeeds.
bool changeMode(const QString &path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}
} // namespace

void tst_Console::commandLineTemplatesFolder_data()
{
    QTest::addColumn<int>("mode");   // -1: the folder does not exist yet
    // The mode of the temporary folder that holds `templates`.
    QTest::addColumn<int>("parentMode");
    QTest::addColumn<bool>("refused");
    // Both the folder's own mode and its parent's mode decide the outcome. A sticky,
    // world-writable parent (`01777`) is accepted, while the same parent without the sticky bit is
    // refused. The folder itself is refused at `01777` even with the sticky bit.
    QTest::newRow("the owner's alone") << 0755 << 0700 << false;
    QTest::newRow("private") << 0700 << 0700 << false;
    // A folder that does not exist yet is judged by its parent alone, as the last row shows.
    QTest::newRow("not there yet") << -1 << 0700 << false;
    QTest::newRow("the group may write") << 0775 << 0700 << true;
    QTest::newRow("everyone may write") << 0777 << 0700 << true;
    QTest::newRow("everyone may write, sticky") << 01777 << 0700 << true;
    QTest::newRow("in a folder the group may write") << 0755 << 0770 << true;
    QTest::newRow("in a folder everyone may write") << 0755 << 0777 << true;
    QTest::newRow("in a sticky folder everyone may write") << 0755 << 01777 << false;
    QTest::newRow("not there yet, in a folder everyone may write") << -1 << 0777 << true;
}

// The console runs the templates of a -templatesdir folder: one that others
// may change is refused, with what to do about it.
void tst_Console::commandLineTemplatesFolder()
{
    QFETCH(int, mode);
    QFETCH(int, parentMode);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    // The parent mode goes on the temporary folder itself, so the rows control the folder that
    // holds `templates`.
    QVERIFY(changeMode(dir.path(), parentMode));
    const QString folder = dir.filePath(QStringLiteral("templates"));
    if (mode >= 0) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        // `chmod` sets the exact row mode, sticky bit included, whatever the umask gave `mkpath`.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)) == 0);
    }
    // An empty string means the folder is accepted. A refusal must name the folder, say why, and
    // give the `chmod go-w` remedy.
    const QString refusal = TemplatesFolder::commandLineRefusal(folder);
    QCOMPARE(!refusal.isEmpty(), refused);
    if (refused) {
        QVERIFY(refusal.contains(folder));
        QVERIFY(refusal.contains(QLatin1String("can be changed by other users")));
        QVERIFY(refusal.contains(QLatin1String("chmod go-w")));
    }
}

// Good templates join the manager, broken ones move into ".invalid" and are
// reported, other files are left alone.
void tst_Console::templatesFolderAtStartup()
{
    // Templates are Python modules, so Python has to be ready before `load`. On failure, the
    // message from `initializationError` explains why.
    QVERIFY2(RManager::initializePythonPath(true, QStringLiteral("console")),
             qPrintable(RManager::initializationError()));
    RManager *manager = RManager::getUniqueClass(true);
    // Templates left in the shared manager by an earlier test would change what `getTemplate`
    // finds.
    manager->clear();

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tst_console-XXXXXX"));
    writeFile(dir.filePath(QStringLiteral("good.py")), goodTemplate);
    writeFile(dir.filePath(QStringLiteral("broken.template")), "this is not python(\n");
    writeFile(dir.filePath(QStringLiteral("notes.txt")), "not a template");

    ScriptedUser user;
    user.install();
    QStringList seen;
    // The callback gets each file that is tried, in name order. `notes.txt` is never passed to it,
    // and the result shows it was neither loaded nor moved.
    const TemplatesFolder::Result result = TemplatesFolder::load(
        *manager, dir.path(), nullptr, [&](const QString &entry) { seen << entry; });
    QCOMPARE(seen, QStringList({"broken.template", "good.py"}));
    QCOMPARE(result.loaded, QStringList({"good.py"}));
    QCOMPARE(result.invalid, QStringList({"broken.template"}));
    QCOMPARE(user.shown.size(), 1);
    // The report starts with the file's name and ends with where the file went.
    QVERIFY(user.shown.first().second.startsWith(QLatin1String("Error parsing template broken.template:")));
    QVERIFY(user.shown.first().second.endsWith(
        QLatin1String("\nThe file has been moved in the '.invalid' folder!")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("broken.template"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral(".invalid/broken.template"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("notes.txt"))));
    // The template parsed from `good.py` is found by its id. The caller releases the template it
    // gets back.
    RTemplateEngine::RTemplate *parsed = manager->getTemplate(4711);
    QVERIFY(parsed);
    parsed->Release();

    // On the next start the broken file is no longer found.
    manager->clear();
    // `load` is called without a callback here. `broken.template` now sits in `.invalid`, so only
    // `good.py` is tried.
    const TemplatesFolder::Result again = TemplatesFolder::load(*manager, dir.path(), nullptr);
    QVERIFY(again.invalid.isEmpty());
    QCOMPARE(again.loaded, QStringList({"good.py"}));

    // A broken file whose name is taken in ".invalid" stays where it is, and
    // the log says so.
    writeFile(dir.filePath(QStringLiteral("broken.template")), "still not python(\n");
    manager->clear();
    // The warning must appear or the test fails. It also keeps the warning out of the test output.
    // The move fails because `.invalid/broken.template` already exists.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^template broken.template not moved into .*\\.invalid: ")));
    const TemplatesFolder::Result kept = TemplatesFolder::load(*manager, dir.path(), nullptr);
    QCOMPARE(kept.invalid, QStringList({"broken.template"}));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("broken.template"))));

    // console.py: an empty file is not run, a failing one reports its error.
    QString error;
    // An empty `console.py` counts as success, with nothing run.
    writeFile(dir.filePath(QStringLiteral("console.py")), "");
    QVERIFY(TemplatesFolder::runStartupScript(*manager, dir.path(), &error));
    writeFile(dir.filePath(QStringLiteral("console.py")), "raise ValueError('from console.py')\n");
    // A raising script returns false, and the Python exception text ends up in `error`.
    QVERIFY(!TemplatesFolder::runStartupScript(*manager, dir.path(), &error));
    QVERIFY2(error.contains(QLatin1String("from console.py")), qPrintable(error));
    manager->clear();
}

void tst_Console::templatesOthersCanChangeAreNotRun_data()
{
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("foreignFile");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("parentMode");
    // What the user is told of, below the test's folder; empty: all load.
    QTest::addColumn<QString>("fault");
    // Rows vary one thing at a time: `other.py`'s mode or owner, the templates folder's mode, or
    // the parent's mode. `mine.py` always stays `0644`.
    QTest::newRow("the user's alone") << 0644 << false << 0755 << 0755 << QString();
    QTest::newRow("a template the group may write") << 0664 << false << 0755 << 0755 << "parent/templates/other.py can be changed by other users";
    QTest::newRow("a template everyone may write") << 0666 << false << 0755 << 0755 << "parent/templates/other.py can be changed by other users";
    QTest::newRow("another user's template") << 0644 << true << 0755 << 0755 << "parent/templates/other.py belongs to another user";
    QTest::newRow("a folder the group may write") << 0644 << false << 0775 << 0755 << "parent/templates can be changed by other users";
    QTest::newRow("inside a folder everyone may write, not sticky")
        << 0644 << false << 0755 << 0777 << "parent can be changed by other users";
    QTest::newRow("inside a sticky folder everyone may write") << 0644 << false << 0755 << 01777 << QString();
}

// Loading a template runs its code: a template that someone else could have
// changed, or put there through a folder on its way, is left out and the
// user is told which and why, once; the others load.
void tst_Console::templatesOthersCanChangeAreNotRun()
{
    QFETCH(int, fileMode);
    QFETCH(bool, foreignFile);
    QFETCH(int, folderMode);
    QFETCH(int, parentMode);
    QFETCH(QString, fault);
    // Only root may hand a file to another owner.
    if (foreignFile && ::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    QVERIFY2(RManager::initializePythonPath(true, QStringLiteral("console")),
             qPrintable(RManager::initializationError()));
    RManager *manager = RManager::getUniqueClass(true);
    manager->clear();

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tst_console-XXXXXX"));
    const QString parent = dir.filePath(QStringLiteral("parent"));
    const QString folder = parent + QStringLiteral("/templates");
    QVERIFY(QDir().mkpath(folder));
    const QString mine = dir.filePath(QStringLiteral("ran-mine"));
    const QString others = dir.filePath(QStringLiteral("ran-other"));
    writeFile(folder + QStringLiteral("/mine.py"), markingTemplate(4711, mine));
    writeFile(folder + QStringLiteral("/other.py"), markingTemplate(4712, others));
    QVERIFY(changeMode(folder + QStringLiteral("/mine.py"), 0644));
    QVERIFY(changeMode(folder + QStringLiteral("/other.py"), fileMode));
    // The uid is one other than the test's own. A gid of -1 leaves the group unchanged.
    if (foreignFile)
        QVERIFY(::chown(QFile::encodeName(folder + QStringLiteral("/other.py")).constData(), 65534, gid_t(-1)) == 0);
    // Modes are set only after both files are written, because a `0755` folder could still be
    // written by the owner, but this keeps the order free of any such dependence.
    QVERIFY(changeMode(folder, folderMode));
    QVERIFY(changeMode(parent, parentMode));

    ScriptedUser user;
    user.install();
    const TemplatesFolder::Result result = TemplatesFolder::load(*manager, folder, nullptr);
    // A fault with no `.py` in it concerns a folder on the way, so nothing in the folder loads.
    // For example, "parent can be changed by other users" makes `wholeFolder` true, and `loaded`
    // and `untrusted` stay empty. "parent/templates/other.py …" keeps `mine.py` and lists only
    // `other.py` as untrusted.
    const bool wholeFolder = !fault.isEmpty() && !fault.contains(QLatin1String(".py"));
    if (fault.isEmpty()) {
        QCOMPARE(result.loaded, QStringList({"mine.py", "other.py"}));
        QVERIFY(user.shown.isEmpty());
    } else {
        QCOMPARE(user.shown.size(), 1);
        // Exactly one critical message is shown, however many files are left out.
        QCOMPARE(user.shown.first().first, ConsoleMessages::Kind::Critical);
        const QString text = user.shown.first().second;
        // The message uses the canonical path, so the expected path is built from
        // `canonicalFilePath`, since the temporary folder may be reached through a link.
        QVERIFY2(text.contains(QFileInfo(dir.path()).canonicalFilePath() + QLatin1Char('/') + fault),
                 qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("chmod go-w")), qPrintable(text));
        QCOMPARE(result.loaded, wholeFolder ? QStringList() : QStringList({"mine.py"}));
        QCOMPARE(result.untrusted, wholeFolder ? QStringList() : QStringList({"other.py"}));
    }
    // What was left out never ran; its file stays where it was.
    QCOMPARE(QFile::exists(others), fault.isEmpty());
    QCOMPARE(QFile::exists(mine), !wholeFolder);
    QVERIFY(QFile::exists(folder + QStringLiteral("/other.py")));
    RTemplateEngine::RTemplate *other = manager->getTemplate(4712);
    QCOMPARE(other != nullptr, fault.isEmpty());
    if (other)
        other->Release();
    // Gives the parent a usual mode again before the temporary folder is removed.
    QVERIFY(changeMode(parent, 0755));
    manager->clear();
}

void tst_Console::codeThroughALink_data()
{
    QTest::addColumn<int>("holderMode"); // the folder that holds the link
    QTest::addColumn<bool>("foreignLink");
    QTest::addColumn<int>("codeMode");   // the templates' and console.py's
    // In code faults, `%1` is replaced by the relative path of the file being judged. The same row
    // therefore checks both the template message and the `console.py` message.
    QTest::addColumn<QString>("fault");  // below the test's folder; empty: all run
    QTest::newRow("own link") << 0755 << false << 0644 << QString();
    QTest::newRow("own link in a sticky folder everyone may write") << 01777 << false << 0644 << QString();
    QTest::newRow("another user's link") << 0755 << true << 0644 << "links/own belongs to another user";
    QTest::newRow("link in a folder the group may write")
        << 0775 << false << 0644 << "links can be changed by other users";
    QTest::newRow("code the group may write")
        << 0755 << false << 0664 << "%1 can be changed by other users";
}

// A -templatesdir folder named through a link, and "console.py" in the
// program's folder reached the same way: the link and the folder holding it
// are judged with the rest, for the templates and "console.py" alike, and
// nothing refused runs.
void tst_Console::codeThroughALink()
{
    QFETCH(int, holderMode);
    QFETCH(bool, foreignLink);
    QFETCH(int, codeMode);
    QFETCH(QString, fault);
    if (foreignLink && ::geteuid() != 0)
        QSKIP("only root can give a link to another user");
    QVERIFY2(RManager::initializePythonPath(true, QStringLiteral("console")),
             qPrintable(RManager::initializationError()));
    RManager *manager = RManager::getUniqueClass(true);
    manager->clear();

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tst_console-XXXXXX"));
    // Canonical, so the expected paths match the paths in the messages.
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    const QString own = base + QStringLiteral("/own");
    const QString holder = base + QStringLiteral("/links");
    const QString link = holder + QStringLiteral("/own");
    QVERIFY(QDir().mkpath(own + QStringLiteral("/templates")) && QDir().mkpath(own + QStringLiteral("/program")));
    QVERIFY(QDir().mkpath(holder));
    const QString templateRan = base + QStringLiteral("/ran-template");
    const QString scriptRan = base + QStringLiteral("/ran-console");
    const QString mine = QStringLiteral("own/templates/mine.py");
    const QString script = QStringLiteral("own/program/console.py");
    writeFile(base + QLatin1Char('/') + mine, markingTemplate(4711, templateRan));
    writeFile(base + QLatin1Char('/') + script, "open('" + QFile::encodeName(scriptRan) + "', 'w').close()\n");
    QVERIFY(changeMode(base + QLatin1Char('/') + mine, codeMode));
    QVERIFY(changeMode(base + QLatin1Char('/') + script, codeMode));
    // The relative target `../own` makes `links/own` point at `own`. `lchown` changes the owner of
    // the link itself, not of its target.
    QVERIFY(QFile::link(QStringLiteral("../own"), link));
    if (foreignLink)
        QVERIFY(::lchown(QFile::encodeName(link).constData(), 65534, gid_t(-1)) == 0);
    // The holder's mode is set after the link is created in it.
    QVERIFY(changeMode(holder, holderMode));
    const QString templates = link + QStringLiteral("/templates");

    // A fault without `%1` concerns the link or its holder, which `commandLineRefusal` can see
    // from the path alone. A code file's own mode shows up only when the file is loaded or run.
    const bool folderFault = !fault.isEmpty() && !fault.contains(QLatin1String("%1"));
    const QString refusal = TemplatesFolder::commandLineRefusal(templates);
    if (folderFault)
        QVERIFY2(refusal.contains(base + QLatin1Char('/') + fault), qPrintable(refusal));
    else
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));

    ScriptedUser user;
    user.install();
    const TemplatesFolder::Result result = TemplatesFolder::load(*manager, templates, nullptr);
    // `mine.py` is the folder's only template, so any fault leaves nothing loaded.
    QCOMPARE(result.loaded, fault.isEmpty() ? QStringList({"mine.py"}) : QStringList());
    QCOMPARE(user.shown.size(), fault.isEmpty() ? 0 : 1);
    if (!fault.isEmpty())
        QVERIFY2(user.shown.first().second.contains(base + QLatin1Char('/') + fault.arg(mine)),
                 qPrintable(user.shown.first().second));

    QString error;
    // `console.py` is reached through the same link. It is refused for the same faults, and the
    // error names the file's canonical path and the `chmod go-w` remedy.
    QCOMPARE(TemplatesFolder::runStartupScript(*manager, link + QStringLiteral("/program"), &error),
             fault.isEmpty());
    if (!fault.isEmpty()) {
        QVERIFY2(error.contains(base + QLatin1Char('/') + fault.arg(script)), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("chmod go-w")), qPrintable(error));
    }
    QCOMPARE(QFile::exists(templateRan), fault.isEmpty());
    QCOMPARE(QFile::exists(scriptRan), fault.isEmpty());
    // Gives the holder a usual mode again before the temporary folder is removed.
    QVERIFY(changeMode(holder, 0755));
    manager->clear();
}

// The user's scripts run from the menus: a scripts.xml that others may
// change is left unread at start, and the user is told why and where the
// file will be kept.
void tst_Console::scriptsOthersCanChangeAreNotRead()
{
    // The file sits in the user data folder that the console reads at start.
    const QString path = Console::userDataFile(QStringLiteral("scripts.xml"));
    writeFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE Rovane>\n"
                    "<Rovane version=\"8.0\"><Script><actionName>theirs</actionName></Script></Rovane>");
    // `0666` lets group and others write, which is enough for a refusal.
    QVERIFY(changeMode(path, 0666));
    ScriptedUser user;
    user.install();
    Console console;
    console.initialize();
    QVERIFY(!console.loadScripts());
    QCOMPARE(user.shown.size(), 1);
    QCOMPARE(user.shown.first().first, ConsoleMessages::Kind::Critical);
    const QString text = user.shown.first().second;
    // The reason names the canonical path, and the place where the file will be kept is given as
    // the uncanonicalized path plus `.bak`.
    QVERIFY2(text.contains(QFileInfo(path).canonicalFilePath() + QStringLiteral(" can be changed by other users")),
             qPrintable(text));
    QVERIFY2(text.contains(path + QStringLiteral(".bak")), qPrintable(text));
    // Removed so that later tests start without a refused `scripts.xml`.
    QFile::remove(path);
}
