#include "tst_console.h"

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
void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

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
    QByteArray text = goodTemplate;
    text.replace("4711", QByteArray::number(id));
    return "open('" + QFile::encodeName(mark) + "', 'w').close()\n" + text;
}

bool changeMode(const QString &path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}
} // namespace

void tst_Console::commandLineTemplatesFolder_data()
{
    QTest::addColumn<int>("mode");   // -1: the folder does not exist yet
    QTest::addColumn<int>("parentMode");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the owner's alone") << 0755 << 0700 << false;
    QTest::newRow("private") << 0700 << 0700 << false;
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
    QVERIFY(changeMode(dir.path(), parentMode));
    const QString folder = dir.filePath(QStringLiteral("templates"));
    if (mode >= 0) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)) == 0);
    }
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
    QVERIFY2(RManager::initializePythonPath(true, QStringLiteral("console")),
             qPrintable(RManager::initializationError()));
    RManager *manager = RManager::getUniqueClass(true);
    manager->clear();

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tst_console-XXXXXX"));
    writeFile(dir.filePath(QStringLiteral("good.py")), goodTemplate);
    writeFile(dir.filePath(QStringLiteral("broken.template")), "this is not python(\n");
    writeFile(dir.filePath(QStringLiteral("notes.txt")), "not a template");

    ScriptedUser user;
    user.install();
    QStringList seen;
    const TemplatesFolder::Result result = TemplatesFolder::load(
        *manager, dir.path(), nullptr, [&](const QString &entry) { seen << entry; });
    QCOMPARE(seen, QStringList({"broken.template", "good.py"}));
    QCOMPARE(result.loaded, QStringList({"good.py"}));
    QCOMPARE(result.invalid, QStringList({"broken.template"}));
    QCOMPARE(user.shown.size(), 1);
    QVERIFY(user.shown.first().second.startsWith(QLatin1String("Error parsing template broken.template:")));
    QVERIFY(user.shown.first().second.endsWith(
        QLatin1String("\nThe file has been moved in the '.invalid' folder!")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("broken.template"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral(".invalid/broken.template"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("notes.txt"))));
    RTemplateEngine::RTemplate *parsed = manager->getTemplate(4711);
    QVERIFY(parsed);
    parsed->Release();

    // On the next start the broken file is no longer found.
    manager->clear();
    const TemplatesFolder::Result again = TemplatesFolder::load(*manager, dir.path(), nullptr);
    QVERIFY(again.invalid.isEmpty());
    QCOMPARE(again.loaded, QStringList({"good.py"}));

    // console.py: an empty file is not run, a failing one reports its error.
    QString error;
    writeFile(dir.filePath(QStringLiteral("console.py")), "");
    QVERIFY(TemplatesFolder::runStartupScript(*manager, dir.path(), &error));
    writeFile(dir.filePath(QStringLiteral("console.py")), "raise ValueError('from console.py')\n");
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
    if (foreignFile)
        QVERIFY(::chown(QFile::encodeName(folder + QStringLiteral("/other.py")).constData(), 65534, gid_t(-1)) == 0);
    QVERIFY(changeMode(folder, folderMode));
    QVERIFY(changeMode(parent, parentMode));

    ScriptedUser user;
    user.install();
    const TemplatesFolder::Result result = TemplatesFolder::load(*manager, folder, nullptr);
    const bool wholeFolder = !fault.isEmpty() && !fault.contains(QLatin1String(".py"));
    if (fault.isEmpty()) {
        QCOMPARE(result.loaded, QStringList({"mine.py", "other.py"}));
        QVERIFY(user.shown.isEmpty());
    } else {
        QCOMPARE(user.shown.size(), 1);
        QCOMPARE(user.shown.first().first, ConsoleMessages::Kind::Critical);
        const QString text = user.shown.first().second;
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
    QVERIFY(changeMode(parent, 0755));
    manager->clear();
}
