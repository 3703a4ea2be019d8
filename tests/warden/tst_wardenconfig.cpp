// The services' configuration files as the warden's tabs show and write
// them: defaults, the engine choice, write-back before a start (keeping
// comments and unknown keys), a failed save that keeps the edits, the
// user's editor and the activity logs.
#include "WardenFixture.h"
#include <RovaneRelease.h>

#include "ModalDialogDriver.h"
#include "TestMain.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest>

namespace {
// Holds comment lines of both kinds, spaces around "=" and after the dispatcher address, a section
// the warden has no field for, and no management_port key, so startWritesEditedFieldsBack can show
// what the write-back keeps, trims and adds.
const QByteArray kFarmhandFile = "# Farmhand settings\n"
                                 "[Network]\n"
                                 "dispatcher = 10.0.0.7   \n"
                                 "; the port clients use\n"
                                 "dispatcher_port=9790\n"
                                 "udp_broadcast=1\n"
                                 "\n"
                                 "[Template_12]\n"
                                 "Path=/opt/app\n";
} // namespace

// Each slot builds its own WardenFixture and opens the window on it; runWardenConfigTests runs the
// class.
class tst_WardenConfig : public QObject
{
    Q_OBJECT
private slots:
    void freshFolderShowsDefaults();
    void engineChoice_data();
    void engineChoice();
    void startWritesEditedFieldsBack();
    void dispatcherTabWriteBack();
    void everyFieldIsWrittenBack_data();
    void everyFieldIsWrittenBack();
    void failedSaveKeepsTheEdits();
    void unreadableFileIsNotWrittenOver();
    void startOfRunningProgramWritesNothing();
    void portFieldsTakeDigitsOnly();
    void editorAndLogs();
};

void tst_WardenConfig::freshFolderShowsDefaults()
{
    WardenFixture f;
    // Every test here but startOfRunningProgramWritesNothing sets the scripted service manager
    // unavailable; that one keeps it and registers the dispatcher as a running service.
    f.services.setAvailable(false);
    f.open();
    const QStringList farmhand{f.widget<QLineEdit>("dispatcherIP")->text(), f.widget<QLineEdit>("dispatcherPort")->text(),
                               f.widget<QLineEdit>("clientManagementPort")->text()};
    QCOMPARE(farmhand, (QStringList{"127.0.0.1", "9780", "9785"}));
    const QStringList dispatcher{f.widget<QLineEdit>("fhPort")->text(),
                                 f.widget<QLineEdit>("managementPort")->text(),
                                 f.widget<QComboBox>("dbEngine")->currentText(),
                                 f.widget<QLineEdit>("dbAddress")->text(),
                                 f.widget<QLineEdit>("dbName")->text(),
                                 f.widget<QLineEdit>("dbHistoryName")->text(),
                                 f.widget<QLineEdit>("dbUser")->text(),
                                 f.widget<QLineEdit>("dbPassword")->text()};
    // The dispatcher's farmhand port, 9780, equals the farmhand tab's default dispatcher port; the
    // database user and password start empty.
    QCOMPARE(dispatcher, (QStringList{"9780", "9781", "Embedded Sqlite (local file)", "127.0.0.1", "rovane.db",
                                      "rovane_history.db", "", ""}));
    // The password field masks what is typed.
    QCOMPARE(f.widget<QLineEdit>("dbPassword")->echoMode(), QLineEdit::Password);
    QVERIFY(!f.window().fhDirty);
    QVERIFY(!f.window().dispatcherDirty);
    // Opening shows the defaults without writing them: neither tab is dirty and the folder stays
    // empty until a start writes back.
    QCOMPARE(QDir(f.folder()).entryList(QDir::Files), QStringList());
    // The local management port falls back to the same 9785 that the farmhand tab shows.
    QCOMPARE(f.window().localManagementPort(), 9785);
}

void tst_WardenConfig::engineChoice_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("writtenBack");
    // Index 0 is sqlite, 1 mysql and 2 sqlserver; only an exact lowercase match selects an item,
    // so "MySQL" and "oracle" both show index 0 and are stored back as "sqlite".
    QTest::newRow("sqlserver") << "sqlserver" << 2 << "sqlserver";
    QTest::newRow("mysql") << "mysql" << 1 << "mysql";
    QTest::newRow("other case") << "MySQL" << 0 << "sqlite";
    QTest::newRow("unknown") << "oracle" << 0 << "sqlite";
}

// The choice shown, and what the next write-back stores.
void tst_WardenConfig::engineChoice()
{
    QFETCH(QString, stored);
    QFETCH(int, index);
    QFETCH(QString, writtenBack);
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeFile("dispatcher.conf", "[Database]\nengine=" + stored.toUtf8() + "\n"));
    ServiceControl &w = f.open();
    QCOMPARE(f.widget<QComboBox>("dbEngine")->currentIndex(), index);
    QVERIFY(!w.dispatcherDirty);
    // Selecting the same item again is no change.
    f.widget<QComboBox>("dbEngine")->setCurrentIndex(index);
    QVERIFY(!w.dispatcherDirty);
    // Nothing was edited, so the tab is marked dirty by hand; the start below then writes the file
    // back and the shown choice replaces the stored one.
    w.changedDispatcher();
    // The driver is set up before the start because the start opens a modal message; its presses
    // are waited for afterwards.
    ModalDialogDriver driver;
    driver.pressButton("OK"); // no dispatcher program in the folder
    w.startDispatcher();
    QVERIFY(driver.waitUntilDone());
    // The write-back happens even though the program then cannot be started.
    QVERIFY(f.readFile("dispatcher.conf").contains("engine=" + writtenBack.toUtf8() + "\n"));
}

// The write-back merges the edit into fh.conf as it is on disk at the start, not as it was when
// the window opened.
void tst_WardenConfig::startWritesEditedFieldsBack()
{
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeFile("fh.conf", kFarmhandFile));
    QVERIFY(f.writeProgram("farmhand", "exit 0\n"));
    ServiceControl &w = f.open();
    // Trailing spaces after the value are dropped on reading.
    QCOMPARE(f.widget<QLineEdit>("dispatcherIP")->text(), QStringLiteral("10.0.0.7"));
    QCOMPARE(f.widget<QLineEdit>("dispatcherPort")->text(), QStringLiteral("9790"));

    // Selecting all first makes the typed text replace the address instead of adding to it.
    f.widget<QLineEdit>("dispatcherIP")->selectAll();
    QTest::keyClicks(f.widget<QLineEdit>("dispatcherIP"), "192.168.1.20");
    // An edit marks only its own tab.
    QVERIFY(w.fhDirty);
    QVERIFY(!w.dispatcherDirty);
    // Edited by hand meanwhile: the write-back keeps it.
    QVERIFY(f.writeFile("fh.conf", QByteArray(kFarmhandFile).replace("/opt/app", "/opt/app2")));

    // The start writes fh.conf back before launching the script, then clears fhDirty.
    w.startFH();
    QTRY_VERIFY(!w.fhProcess); // the script ends at once
    QVERIFY(!w.fhDirty);
    // Only the edited value changes, keeping its " = " spacing but not the trailing spaces;
    // management_port, absent before, is added with its default at the end of [Network], before
    // the blank line; comments, the hand edit and the unknown section stay.
    QCOMPARE(f.readFile("fh.conf"), QByteArray("# Farmhand settings\n"
                                               "[Network]\n"
                                               "dispatcher = 192.168.1.20\n"
                                               "; the port clients use\n"
                                               "dispatcher_port=9790\n"
                                               "udp_broadcast=1\n"
                                               "management_port=9785\n"
                                               "\n"
                                               "[Template_12]\n"
                                               "Path=/opt/app2\n"));
    // The written file is readable and writable by its owner and by no one else.
    const QFileDevice::Permissions permissions = QFileInfo(f.path("fh.conf")).permissions();
    QVERIFY((permissions & QFileDevice::ReadOwner) && (permissions & QFileDevice::WriteOwner));
    QVERIFY(!(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                             | QFileDevice::WriteOther)));
}

// With no dispatcher.conf in the folder, the start writes a whole file from the tab's fields.
void tst_WardenConfig::dispatcherTabWriteBack()
{
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeProgram("dispatcher", "exit 0\n"));
    ServiceControl &w = f.open();
    // Index 1 is mysql, and choosing it marks the dispatcher tab dirty.
    f.widget<QComboBox>("dbEngine")->setCurrentIndex(1);
    QVERIFY(w.dispatcherDirty);
    QTest::keyClicks(f.widget<QLineEdit>("dbUser"), "farm");
    QLineEdit *password = f.widget<QLineEdit>("dbPassword");
    QTest::keyClicks(password, "p");
    // A raw key event with no key code and the text "ä" types a non-ASCII letter, which the
    // expected file then holds in UTF-8.
    QKeyEvent umlaut(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ä"));
    QCoreApplication::sendEvent(password, &umlaut);
    QTest::keyClicks(password, "ssword");
    QCOMPARE(password->text(), QStringLiteral("pässword"));
    w.startDispatcher();
    QTRY_VERIFY(!w.dispatcherProcess);
    // The file gets [Network] then [Database], with control_port from the management port field
    // and farmhand_port from the farmhand port field, both at their defaults, and the engine last.
    QCOMPARE(QString::fromUtf8(f.readFile("dispatcher.conf")),
             QStringLiteral("[Network]\ncontrol_port=9781\nfarmhand_port=9780\n\n[Database]\naddress=127.0.0.1\n"
                            "db_name=rovane.db\ndb_historyname=rovane_history.db\nusername=farm\n"
                            "password=pässword\nengine=mysql\n"));
    // Starting the dispatcher leaves the farmhand's file unwritten.
    QVERIFY(!QFileInfo::exists(f.path("fh.conf")));
}

namespace {
// Every key each tab writes, each with a value unlike its default, so each expected line differs
// from what a default would give.
const QByteArray kEveryFarmhandKey = "[Network]\n"
                                     "dispatcher=10.0.0.7\n"
                                     "dispatcher_port=9790\n"
                                     "management_port=9786\n";
const QByteArray kEveryDispatcherKey = "[Network]\n"
                                       "control_port=9782\n"
                                       "farmhand_port=9783\n"
                                       "\n"
                                       "[Database]\n"
                                       "address=10.0.0.8\n"
                                       "db_name=farm.db\n"
                                       "db_historyname=farm_history.db\n"
                                       "username=render\n"
                                       "password=old-pass\n"
                                       "engine=mysql\n";
} // namespace

void tst_WardenConfig::everyFieldIsWrittenBack_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("line"); // as the file holds it before
    QTest::addColumn<QString>("edited");  // for the engine, the item's stored value
    QTest::newRow("farmhand: dispatcher address") << "dispatcherIP" << QByteArray("dispatcher=10.0.0.7")
                                                  << "192.168.1.20";
    QTest::newRow("farmhand: dispatcher port") << "dispatcherPort" << QByteArray("dispatcher_port=9790") << "9791";
    QTest::newRow("farmhand: management port") << "clientManagementPort" << QByteArray("management_port=9786")
                                               << "9787";
    QTest::newRow("dispatcher: management port") << "managementPort" << QByteArray("control_port=9782") << "9792";
    QTest::newRow("dispatcher: farmhand port") << "fhPort" << QByteArray("farmhand_port=9783") << "9793";
    QTest::newRow("dispatcher: database address") << "dbAddress" << QByteArray("address=10.0.0.8") << "10.0.0.9";
    QTest::newRow("dispatcher: database name") << "dbName" << QByteArray("db_name=farm.db") << "jobs.db";
    QTest::newRow("dispatcher: history database name") << "dbHistoryName"
                                                       << QByteArray("db_historyname=farm_history.db")
                                                       << "jobs_history.db";
    QTest::newRow("dispatcher: database user") << "dbUser" << QByteArray("username=render") << "farm";
    QTest::newRow("dispatcher: database password") << "dbPassword" << QByteArray("password=old-pass")
                                                   << "new-pass";
    // The engine is chosen by item data, so "sqlserver" is both the item looked up and the value
    // expected in the file.
    QTest::newRow("dispatcher: database engine") << "dbEngine" << QByteArray("engine=mysql") << "sqlserver";
}

// Each field, edited alone, goes to its own key at the next start: that
// line alone changes.
void tst_WardenConfig::everyFieldIsWrittenBack()
{
    QFETCH(QString, field);
    QFETCH(QByteArray, line);
    QFETCH(QString, edited);
    static const QStringList farmhandFields{"dispatcherIP", "dispatcherPort", "clientManagementPort"};
    // The three farmhand fields go to fh.conf; every other field belongs to dispatcher.conf.
    const bool farmhand = farmhandFields.contains(field);
    const QString file = farmhand ? QStringLiteral("fh.conf") : QStringLiteral("dispatcher.conf");
    const QByteArray before = farmhand ? kEveryFarmhandKey : kEveryDispatcherKey;
    // Guards the table: a line that is not in the file would leave the expected text equal to the
    // old one.
    QVERIFY(before.contains(line + '\n'));
    WardenFixture f;
    f.services.setAvailable(false);
    // Both files exist in every row, so each tab starts from a file rather than from defaults.
    QVERIFY(f.writeFile("fh.conf", kEveryFarmhandKey));
    QVERIFY(f.writeFile("dispatcher.conf", kEveryDispatcherKey));
    QVERIFY(f.writeProgram(farmhand ? "farmhand" : "dispatcher", "exit 0\n"));
    ServiceControl &w = f.open();
    // Only the engine field is a QComboBox; qobject_cast gives null for a line edit, which takes
    // the else branch.
    if (auto *engine = qobject_cast<QComboBox *>(f.window().findChild<QWidget *>(field))) {
        engine->setCurrentIndex(engine->findData(edited));
    } else {
        // Line edits are replaced by selecting all and typing, and the compare confirms the
        // field's filter let every character through.
        QLineEdit *edit = f.widget<QLineEdit>(qPrintable(field));
        edit->selectAll();
        QTest::keyClicks(edit, edited);
        QCOMPARE(edit->text(), edited);
    }
    if (farmhand) {
        w.startFH();
        QTRY_VERIFY(!w.fhProcess); // the script ends at once
    } else {
        w.startDispatcher();
        QTRY_VERIFY(!w.dispatcherProcess);
    }
    // The key is the text up to and including "="; for "control_port=9782" edited to "9792" it is
    // "control_port=", and the expected file is the old one with just that line turned into
    // "control_port=9792".
    const QByteArray key = line.left(line.indexOf('=') + 1);
    QCOMPARE(QString::fromUtf8(f.readFile(file)),
             QString::fromUtf8(QByteArray(before).replace(line + '\n', key + edited.toUtf8() + '\n')));
}

// The folder cannot be written: the message says so, the tab stays edited
// and the next start writes the edits.
void tst_WardenConfig::failedSaveKeepsTheEdits()
{
    WardenFixture f;
    f.services.setAvailable(false);
    ServiceControl &w = f.open();
    // Adds a 5 to the default address, enough to mark the tab dirty.
    QTest::keyClicks(f.widget<QLineEdit>("dispatcherIP"), "5");
    // Pointing the folder at a subfolder that does not exist makes the save fail.
    w.applicationFolder = f.path("gone");

    ModalDialogDriver driver;
    // Two presses: the save error, then the start error, since the start goes on after a failed
    // save.
    driver.pressButton("OK").pressButton("OK");
    w.startFH();
    QVERIFY(driver.waitUntilDone());
    // Both messages come, in this order.
    QCOMPARE(driver.seenDialogs().size(), 2);
    QVERIFY(driver.seenDialogs().at(0).startsWith(
        QStringLiteral("Application error | Cannot save the Farmhand configuration file!")));
    QVERIFY(driver.seenDialogs().at(1).startsWith(QStringLiteral("Application error | Cannot start the Farmhand process: ")));
    // The edits count as unsaved, so the next start tries again.
    QVERIFY(w.fhDirty);

    // Once the folder exists, the same edits are saved by the next start even though the program
    // still cannot be launched.
    QVERIFY(QDir().mkpath(f.path("gone")));
    driver.pressButton("OK"); // still no program
    w.startFH();
    QVERIFY(driver.waitUntilDone());
    QVERIFY(!w.fhDirty);
    QVERIFY(QFile(f.path("gone/fh.conf")).open(QIODevice::ReadOnly));
}

// A configuration file that exists but cannot be read is never replaced by
// the few keys the warden knows.
void tst_WardenConfig::unreadableFileIsNotWrittenOver()
{
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(QDir().mkpath(f.path("fh.conf"))); // unreadable as a file, even for root
    ServiceControl &w = f.open();
    // Nothing is edited, so the tab is marked dirty by hand to make the start try a write-back.
    w.changedFh();
    ModalDialogDriver driver;
    // Two presses as in failedSaveKeepsTheEdits; only the first message is checked.
    driver.pressButton("OK").pressButton("OK");
    w.startFH();
    QVERIFY(driver.waitUntilDone());
    // value(0) yields an empty string when no dialog came, so the check fails instead of reading
    // past the list.
    QVERIFY(driver.seenDialogs().value(0).contains(QStringLiteral("Cannot save the Farmhand configuration file!")));
    // The directory is left as it was, and the tab stays dirty.
    QVERIFY(QFileInfo(f.path("fh.conf")).isDir());
    QVERIFY(w.fhDirty);
}

// The service manager stays available here and reports the dispatcher as a running service.
void tst_WardenConfig::startOfRunningProgramWritesNothing()
{
    WardenFixture f;
    RService::ServiceDefinition definition;
    definition.name = RService::dispatcherServiceName();
    f.services.addService(definition, RService::State::Running);
    ServiceControl &w = f.open();
    QCOMPARE(w.dispatcherState, int(RunningAsService));
    QTest::keyClicks(f.widget<QLineEdit>("dbName"), "x");
    // Starting a dispatcher that already runs as a service writes nothing: the edit stays unsaved,
    // dispatcher.conf is not created and no start request reaches the service manager.
    w.startDispatcher();
    QVERIFY(w.dispatcherDirty);
    QVERIFY(!QFileInfo::exists(f.path("dispatcher.conf")));
    // calls() records the requests made of the scripted manager; none may be a start of the
    // dispatcher's service.
    QVERIFY(!f.services.calls().contains(QStringLiteral("start Rovane_Dispatcher_8")));
}

void tst_WardenConfig::portFieldsTakeDigitsOnly()
{
    WardenFixture f;
    f.services.setAvailable(false);
    f.open();
    // Each of these three fields drops the letter and keeps the digits.
    for (const char *name : {"dispatcherPort", "fhPort", "managementPort"}) {
        QLineEdit *field = f.widget<QLineEdit>(name);
        field->clear();
        QTest::keyClicks(field, "12a3");
        QCOMPARE(field->text(), QStringLiteral("123"));
    }
    // The farmhand's management port field takes any text.
    QLineEdit *free = f.widget<QLineEdit>("clientManagementPort");
    free->clear();
    QTest::keyClicks(free, "abc");
    QCOMPARE(free->text(), QStringLiteral("abc"));
}

void tst_WardenConfig::editorAndLogs()
{
    WardenFixture f;
    f.services.setAvailable(false);
    // The log folder holds a space, so the log path must reach the editor as one argument.
    QVERIFY(f.writeFile("fh.conf", "[Logs]\nactivity_logs_folder=/var/log/rovane client\n"));
    // The editor records what it was given.
    QVERIFY(f.writeProgram("editor", "for a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"$0.log\"\necho >> \"$0.log\"\n"));
    ServiceControl &w = f.open();

    // VISUAL is a command with an argument: the log shows "--wait" passed first and the file path
    // second, each in its own brackets.
    qputenv("VISUAL", (f.path("editor") + " --wait").toUtf8());
    // One at a time: each editor runs on its own.
    w.editFHconfig();
    // Each QTRY waits for the previous editor's line before the next launch, keeping the log lines
    // in call order.
    QTRY_COMPARE(f.readFile("editor.log").count('\n'), 1);
    // The farmhand log is farmhand.log in the activity_logs_folder read from fh.conf.
    w.viewFhLog();
    QTRY_COMPARE(f.readFile("editor.log").count('\n'), 2);
    // With no dispatcher.conf, its log falls back to logs/dispatcher/activity inside the
    // application folder.
    w.viewDispatcherLog();
    QTRY_COMPARE(f.readFile("editor.log").count('\n'), 3);
    QCOMPARE(QString::fromUtf8(f.readFile("editor.log")),
             QStringLiteral("[--wait][%1/fh.conf]\n[--wait][/var/log/rovane client/farmhand.log]\n"
                            "[--wait][%1/logs/dispatcher/activity/dispatcher.log]\n")
                 .arg(f.folder()));

    // With VISUAL gone, EDITOR is used, set to a program that does not exist.
    qunsetenv("VISUAL");
    qputenv("EDITOR", f.path("no-such-editor").toUtf8());
    ModalDialogDriver driver;
    // One press for each failed launch.
    driver.pressButton("OK").pressButton("OK");
    w.editDispatcherConfig();
    w.viewDispatcherLog();
    QVERIFY(driver.waitUntilDone());
    // Each message names the file and the variable to set.
    const QString hint = QStringLiteral("The environment variable EDITOR is \"%1\", which cannot be started: set it "
                                        "to a text editor that is installed, then start the warden again.")
                             .arg(f.path("no-such-editor"));
    // The messages name the editor by its file name and differ in title: the configuration message
    // uses "Application error", the log message the release name.
    QCOMPARE(driver.seenDialogs(),
             (QStringList{"Application error | Cannot launch no-such-editor to edit the Dispatcher configuration "
                          "file\n\nFile: "
                              + f.path("dispatcher.conf") + "\n" + hint,
                          "Rovane " ROVANE_RELEASE " | Cannot launch no-such-editor to view the dispatcher current activity "
                          "log!\n\nFile: "
                              + f.path("logs/dispatcher/activity/dispatcher.log") + "\n" + hint}));
    // Cleared so later tests start without it.
    qunsetenv("EDITOR");
}

// Called from the combined main in tst_warden.cpp.
int runWardenConfigTests(int argc, char **argv)
{
    return runTestClass<tst_WardenConfig>(argc, argv);
}

#include "tst_wardenconfig.moc"
