// The engine scan over a fixture folder tree with the skeleton templates:
// matches confirmed, the results stored into the farmhand's file (or one
// chosen), the soft restart over the local link, and stopping.
#include "WardenFixture.h"

#include "ModalDialogDriver.h"
#include "ScriptedPeer.h"
#include "TestMain.h"
#include "WardenStartup.h"
#include "scanWindow.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <QHFTCPSocket.h>
#include <rtemplate/CRTemplateScanner.h>
#include <rtemplate/RManager.h>

using RTemplateEngine::CRTemplateScanner;
using RTemplateEngine::RManager;

namespace {
// Loads a skeleton from the resources and replaces each self.setID(n) with the given uid; if the
// resource cannot be opened, it returns an empty string.
QString skeleton(const QString &name, int uid)
{
    QFile file(QStringLiteral(":/Template/Resources/%1_template_skeleton.txt").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll())
        .replace(QRegularExpression(QStringLiteral("self.setID\\(\\d+\\)")), QStringLiteral("self.setID(%1)").arg(uid));
}

// The store question is seen with nothing before the bar, unlike the other dialogs, which carry
// "Rovane warden".
const QString kStoreQuestion =
    QStringLiteral(" | Scan complete. Do you want to store the results in the local client configuration file ?");
const QString kRestartQuestion = QStringLiteral("Rovane warden | Configuration file successfully written! Do you "
                                                "want to send a soft restart to the local client to let it read "
                                                "the new configuration ?");
const QString kNotConnected = QStringLiteral("Rovane warden | The local client does not appear to be connected "
                                             "with the Service Control applet! You may need to restart it manually "
                                             "or retry later!");

// The dialogs other than the scan window itself.
QStringList boxes(const ModalDialogDriver &driver)
{
    // Entries starting with "Scanning for installed" are dropped.
    QStringList seen = driver.seenDialogs();
    seen.erase(std::remove_if(seen.begin(), seen.end(),
                              [](const QString &s) { return s.startsWith(QStringLiteral("Scanning for installed")); }),
               seen.end());
    return seen;
}
} // namespace

class tst_WardenScan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void templatesArePreparsed();
    void scanWindowShowsLongPaths();
    void scanWindowAsksBeforeStopping();
    void acceptedMatchIsStored_data();
    void acceptedMatchIsStored();
    void saveAs();
    void cancelStoresNothing();
    void stoppedScanStoresNothing();
    void fileSystemScanSkipsVirtualFoldersAndLoops();

private:
    ModalDialogDriver *driver();

    std::unique_ptr<WardenFixture> m_fixture;
    std::unique_ptr<QTemporaryDir> m_tree;
    std::unique_ptr<ModalDialogDriver> m_driver;
    QString m_appFolder;
};

void tst_WardenScan::initTestCase()
{
    // Runs once for the whole class; on failure, the engine's own error text is shown.
    QVERIFY2(RManager::initializePythonPath(true, QStringLiteral("warden")), qPrintable(RManager::initializationError()));
}

void tst_WardenScan::init()
{
    RManager *manager = RManager::getUniqueClass(true);
    // The manager is shared across tests, so it is cleared before each one.
    manager->clear();
    m_fixture = std::make_unique<WardenFixture>();
    m_fixture->services.setAvailable(false);

    // The templates folder: two templates, and files that are not ones.
    QVERIFY(QDir().mkpath(m_fixture->path("templates")));
    // Only a.template and b.py are taken as templates, so the count is 2; the uids 50 and 51
    // appear later as the stored section names.
    QVERIFY(m_fixture->writeFile("templates/a.template", skeleton("multiframe", 50).toUtf8()));
    QVERIFY(m_fixture->writeFile("templates/b.py", skeleton("singlehost", 51).toUtf8()));
    // The same multi-frame skeleton under other extensions, with uid 60, must not be counted.
    for (const char *other : {"templates/c.tmpl", "templates/d.txt", "templates/e.pyc"})
        QVERIFY(m_fixture->writeFile(other, skeleton("multiframe", 60).toUtf8()));
    WardenStartup::preparseTemplates(*manager, m_fixture->path("templates"));
    QCOMPARE(manager->getTemplatesCount(), 2);
    // The multi-frame skeleton looks for "render"; the single-host one for nothing.
    QCOMPARE(CRTemplateScanner::GetUniqueClass()->initAppScanner(manager), 1);

    // The folder tree searched as the known program folder.
    m_tree = std::make_unique<QTemporaryDir>();
    // The program folder has a space and a non-ASCII letter in its path.
    m_appFolder = m_tree->filePath(QStringLiteral("My App é/bin"));
    QVERIFY(QDir().mkpath(m_appFolder));
    QVERIFY(QDir().mkpath(m_tree->filePath("other/deeper")));
    QFile render(m_appFolder + QStringLiteral("/render"));
    QVERIFY(render.open(QIODevice::WriteOnly));
    render.close();
    // ProgramFiles points at the temporary tree, and ProgramW6432 is removed so it names no other
    // folder.
    qputenv("ProgramFiles", m_tree->path().toUtf8());
    qunsetenv("ProgramW6432");
}

void tst_WardenScan::cleanup()
{
    m_driver.reset();
    m_fixture.reset();
    // The scanner singleton is destroyed so the next init() sets it up afresh.
    CRTemplateScanner::DestroyUniqueClass();
    qunsetenv("ProgramFiles");
}

ModalDialogDriver *tst_WardenScan::driver()
{
    // Replaces any earlier driver; the scan window itself is left unanswered.
    m_driver = std::make_unique<ModalDialogDriver>();
    m_driver->setIgnoredClasses({QStringLiteral("scanWindow")});
    return m_driver.get();
}

void tst_WardenScan::templatesArePreparsed()
{
    const QStringList tried =
        WardenStartup::preparseTemplates(*RManager::getUniqueClass(true), m_fixture->path("templates"));
    QCOMPARE(tried, (QStringList{"a.template", "b.py"}));
    // A folder that does not exist yields an empty list.
    QCOMPARE(WardenStartup::preparseTemplates(*RManager::getUniqueClass(true), m_fixture->path("none")), QStringList());
}

void tst_WardenScan::scanWindowShowsLongPaths()
{
    scanWindow window;
    const QString eighty = QString(40, 'a') + QString(40, 'b');
    // 80 characters are shown whole.
    window.setPath(eighty);
    QCOMPARE(window.shownPath(), eighty);
    // 81 characters give the first 40, six dots and the last 40: 40 + 6 + 40 = 86.
    window.setPath(eighty + 'c');
    QCOMPARE(window.shownPath(), QString(40, 'a') + "......" + QString(39, 'b') + 'c');
    QCOMPARE(window.shownPath().size(), 86);
}

void tst_WardenScan::scanWindowAsksBeforeStopping()
{
    scanWindow window;
    window.show();
    ModalDialogDriver answers;
    answers.setIgnoredClasses({QStringLiteral("scanWindow")});
    // No to the stop button, No to the first close, which leaves the window open, then Yes to the
    // second close, which hides it and marks it aborted.
    answers.pressButton("No").pressButton("No").pressButton("Yes");
    window.abortPressed();
    QVERIFY(!window.aborted);
    window.close();
    QVERIFY(window.isVisible());
    QVERIFY(!window.aborted);
    window.close();
    QVERIFY(answers.waitUntilDone());
    QVERIFY(!window.isVisible());
    QVERIFY(window.aborted);
    QCOMPARE(answers.seenDialogs().filter("Are you sure you want to stop the search ?").size(), 3);
}

void tst_WardenScan::acceptedMatchIsStored_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("farmhand connected") << true;
    QTest::newRow("farmhand away") << false;
}

void tst_WardenScan::acceptedMatchIsStored()
{
    QFETCH(bool, connected);
    ScriptedPeer farmhand;
    QVERIFY(farmhand.listen());
    QVERIFY(m_fixture->writeFile("fh.conf", "# kept\n[Network]\nmanagement_port=" + QByteArray::number(farmhand.port())
                                                + "\n"));
    ServiceControl &w = m_fixture->open();
    if (connected) {
        // The link is made first, so the soft restart has somewhere to go.
        w.timerAction();
        QVERIFY(farmhand.waitForCode(1201));
        QTRY_COMPARE(w.socket->state(), QAbstractSocket::ConnectedState);
    }
    farmhand.clearMessages();

    ModalDialogDriver *answers = driver();
    // Yes to the match, to storing and to the restart; when not linked, an extra OK dismisses the
    // not-connected notice.
    answers->pressButton("Yes").pressButton("Yes").pressButton("Yes");
    if (!connected)
        answers->pressButton("OK");
    w.runScan(true);
    QVERIFY(answers->waitUntilDone());
    // The scan window is gone once the scan ends.
    QVERIFY(!w.scanDialog);

    QStringList expected{QStringLiteral("Rovane warden | A match for application New template has been found in %1. "
                                        "Do you want to accept it ?")
                             .arg(QDir::toNativeSeparators(m_appFolder)),
                         kStoreQuestion, kRestartQuestion};
    if (!connected)
        expected << kNotConnected;
    QCOMPARE(boxes(*answers), expected);

    const QString stored = QString::fromUtf8(m_fixture->readFile("fh.conf"));
    // Existing lines are kept, and the new section follows a blank line, named after the
    // multi-frame template's uid 50.
    QVERIFY2(stored.startsWith(QStringLiteral("# kept\n[Network]\nmanagement_port=%1\n\n[Template_50]\n")
                                   .arg(farmhand.port())),
             qPrintable(stored));
    QVERIFY(stored.contains(QStringLiteral("\nTag=CustomApp\n")));
    QVERIFY(stored.contains(QStringLiteral("\nPath=%1\n").arg(m_appFolder)));
    QVERIFY(stored.contains(QStringLiteral("\nEXECUTABLE=%1/render\n").arg(m_appFolder)));
    if (connected) {
        // Exactly one frame with code 11 and payload "0\n" is sent, and only when linked.
        QVERIFY(farmhand.waitForCode(11));
        QCOMPARE(farmhand.messages(11).size(), 1);
        QCOMPARE(farmhand.messages(11).first().payload, QByteArray("0\n"));
    } else {
        QCOMPARE(farmhand.countOf(11), 0);
    }
}

void tst_WardenScan::saveAs()
{
    ServiceControl &w = m_fixture->open();
    const QString chosen = m_fixture->path("chosen.conf");
    ModalDialogDriver *answers = driver();
    // Save as... on the store question, then the chosen path, then No to the restart.
    answers->pressButton("Yes").pressButton("Save as...").typeText(chosen).pressButton("No");
    w.runScan(true);
    QVERIFY(answers->waitUntilDone());
    QVERIFY(answers->errors().isEmpty());
    QVERIFY(m_fixture->readFile("chosen.conf").startsWith("[Template_50]\nTag=CustomApp\n"));
    // Only the chosen file is written; fh.conf is never created.
    QVERIFY(!QFile::exists(m_fixture->path("fh.conf")));

    // Leaving the file dialog writes nothing and says nothing.
    answers = driver();
    answers->pressButton("Yes").pressButton("Save as...").pressButton("Cancel");
    w.runScan(true);
    QVERIFY(answers->waitUntilDone());
    QCOMPARE(boxes(*answers).size(), 3);
    QVERIFY(!QFile::exists(m_fixture->path("fh.conf")));
}

void tst_WardenScan::cancelStoresNothing()
{
    ServiceControl &w = m_fixture->open();
    ModalDialogDriver *answers = driver();
    // No to the match and Cancel to the store question, giving two dialogs.
    answers->pressButton("No").pressButton("Cancel");
    w.runScan(true);
    QVERIFY(answers->waitUntilDone());
    QCOMPARE(boxes(*answers).size(), 2);
    QVERIFY(!QFile::exists(m_fixture->path("fh.conf")));
}

// Stopped during the class scan: the folder search still starts, stops at
// its first look, no match is offered and nothing is stored.
void tst_WardenScan::stoppedScanStoresNothing()
{
    ServiceControl &w = m_fixture->open();
    ModalDialogDriver *answers = driver();
    answers->pressButton("Yes");
    bool stopped = false;
    // A zero-delay timer runs once runScan() is processing events, with the scan window already
    // open; the driver's Yes confirms the stop.
    QTimer::singleShot(0, &w, [&]() {
        QVERIFY(w.scanDialog);
        w.scanDialog->abortPressed();
        stopped = w.scanDialog->aborted;
    });
    w.runScan(true);
    QVERIFY(stopped);
    // The only dialog is the stop confirmation: no match is offered.
    QCOMPARE(boxes(*answers), QStringList{QStringLiteral("Rovane warden | Are you sure you want to stop the search ?")});
    QVERIFY(!QFile::exists(m_fixture->path("fh.conf")));
}

namespace {
QStringList g_visited;
// Records every path it is given and always returns true.
bool recordVisit(const char *path, void *)
{
    g_visited << QString::fromUtf8(path);
    return true;
}
} // namespace

// What the whole file system scan walks: not the kernel's virtual folders,
// and a folder reached again through a link is not searched again.
void tst_WardenScan::fileSystemScanSkipsVirtualFoldersAndLoops()
{
    CRTemplateScanner *scanner = CRTemplateScanner::GetUniqueClass();
    scanner->registerProgressCallback(recordVisit, nullptr);
    scanner->registerFoundCallback(nullptr, nullptr);
    g_visited.clear();
    // false here means the whole file system, from the root.
    QVERIFY(scanner->startFilesystemScan(false)); // the root and its folders
    QVERIFY(g_visited.contains(QStringLiteral("/")));
    QVERIFY(g_visited.contains(QStringLiteral("/usr")));
    for (const char *skipped : {"/proc", "/sys", "/dev"})
        QVERIFY2(!g_visited.contains(QLatin1String(skipped)), skipped);

    // A link deep inside the tree points back to its root, making a loop.
    QVERIFY(QFile::link(m_tree->path(), m_tree->filePath("other/deeper/loop")));
    g_visited.clear();
    QVERIFY(scanner->startFilesystemScan(true, m_tree->path()));
    // The loop link adds nothing: each folder is walked once.
    QCOMPARE(g_visited.size(), 5); // the root, "My App é", its "bin", "other" and "deeper"
    QCOMPARE(g_visited.filter(QStringLiteral("loop")), QStringList());
    // Unregistered so that later scans do not write into g_visited.
    scanner->registerProgressCallback(nullptr, nullptr);
}

int runWardenScanTests(int argc, char **argv)
{
    return runTestClass<tst_WardenScan>(argc, argv);
}

#include "tst_wardenscan.moc"
