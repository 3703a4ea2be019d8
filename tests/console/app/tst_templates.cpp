#include "tst_console.h"

#include "TemplatesFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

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
} // namespace

void tst_Console::commandLineTemplatesFolder_data()
{
    QTest::addColumn<int>("mode");   // -1: the folder does not exist yet
    QTest::addColumn<bool>("refused");
    QTest::newRow("the owner's alone") << 0755 << false;
    QTest::newRow("private") << 0700 << false;
    QTest::newRow("not there yet") << -1 << false;
    QTest::newRow("the group may write") << 0775 << true;
    QTest::newRow("everyone may write") << 0777 << true;
    QTest::newRow("everyone may write, sticky") << 01777 << true;
}

// The console runs the templates of a -templatesdir folder: one that others
// may change is refused, with what to do about it.
void tst_Console::commandLineTemplatesFolder()
{
    QFETCH(int, mode);
    QFETCH(bool, refused);
    QTemporaryDir dir;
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
