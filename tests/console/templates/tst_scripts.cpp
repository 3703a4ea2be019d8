/*
 * Exercises the user scripts feature: ScriptsStore saving and loading scripts.xml, readScriptsFile
 * on malformed input, refusal of files other users could change, the ScriptProperties dialog,
 * ScriptsMenu building menus and launching scripts, and the Python console's script editor.
 * Helpers put scripts straight into a store, render a QMenu as one comparable string, and write
 * raw bytes to disk. A ModalDialogDriver is told how to answer before the call that opens a modal
 * box. RecordingRequests captures what would go to the dispatcher. initTestCase starts Python
 * before any slot runs, and runScriptsTests is the entry point.
 */
#include "TemplatesTestSupport.h"

#include <ModalDialogDriver.h>
#include <ScriptProperties.h>
#include <ScriptsFile.h>
#include <ScriptsMenu.h>
#include <ScriptsStore.h>
#include <pythonConsole.h>
#include <scriptItem.h>

#include <rframework/XmlTargetReader.h>
#include <rnet/DispatcherMessageCodes.h>
#include <rtemplate/RManager.h>

#include <QAction>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalMapper>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using RTemplateEngine::RManager;

namespace {

// Fills every field the tests compare and appends the script to the store's user scripts, so its
// position in userScripts() follows call order. Defaults are a dispatcher launch, no filter and
// the content "pass". Callers keep the returned pointer to launch or compare the script and never
// delete it.
scriptItem *makeScript(ScriptsStore &store, const QString &name, const QString &group, int location,
                       int context = scriptItem::Dispatcher, const QString &filter = QString(),
                       const QString &content = QStringLiteral("pass"))
{
    auto *script = new scriptItem;
    script->setActionName(name);
    script->setGroupName(group);
    script->setLocationContext(location);
    script->setLaunchingContext(context);
    script->setLaunchingContextFilter(filter);
    script->setContent(content);
    store.appendUserScript(script);
    return script;
}

// The menu as text: entries by name, sub-menus as "name[entries]", a
// disabled entry with a leading "-".
QString describe(const QMenu *menu)
{
    QStringList parts;
    for (QAction *action : menu->actions()) {
        // Recurses, so a "Tools" sub-menu holding third and fifth renders as "Tools[third,fifth]"
        // inside the parent's comma list.
        if (action->menu())
            parts << action->text() + QLatin1Char('[') + describe(action->menu()) + QLatin1Char(']');
        else
            parts << (action->isEnabled() ? QString() : QStringLiteral("-")) + action->text();
    }
    return parts.join(QLatin1Char(','));
}

// QVERIFY inside a void helper only returns from the helper on failure, so the calling test
// carries on. The bytes reach disk when QFile closes in its destructor.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every saved file must start with exactly these bytes followed by the root element, and the test
// documents below are prefixed with it.
const QByteArray Envelope = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE Rovane>\n";

} // namespace

// QTest runs the private slots in declaration order, and each _data slot supplies the rows for the
// slot of the same name.
class ScriptsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(startPython()); }
    void fileRoundTrip();
    void readingEdgeCases_data();
    void readingEdgeCases();
    void damagedFileIsKeptBeforeSaving();
    void fileOthersCanChangeIsNotRead_data();
    void fileOthersCanChangeIsNotRead();
    void propertiesDialogNeedsAName();
    void menuGroupsAndLocations();
    void menuFollowsRights();
    void launchSendsTheTarget_data();
    void launchSendsTheTarget();
    void launchInConsoleRunsLocally();
    void editedScriptsAreSavedAndReloaded();
};

// The first script carries quotes, an ampersand, angle brackets, a tab and newlines, so the XML
// writer's escaping and the reader's unescaping must undo each other exactly. The second has a
// negative location and launching context 7, which no row of the launch tests maps to a target;
// both must survive as plain numbers.
void ScriptsTest::fileRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scripts.xml"));
    ScriptsStore store(path);
    makeScript(store, QStringLiteral("Quote \"me\""), QStringLiteral("Group & co"), 1, scriptItem::Pool,
               QStringLiteral("render"), QStringLiteral("if a < b and c > d:\n\tprint('x & y')\n"));
    makeScript(store, QStringLiteral("Odd"), QString(), -3, 7);
    QString error;
    QVERIFY2(store.save(&error), qPrintable(error));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Checks the header and the version "8.0" root that load later insists on.
    QVERIFY(text.startsWith(Envelope + "<Rovane version=\"8.0\">"));
    file.close();

    ScriptsStore reloaded(path);
    QVERIFY(reloaded.load(&error));
    QCOMPARE(reloaded.userScripts().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const scriptItem *a = store.userScripts().at(i);
        const scriptItem *b = reloaded.userScripts().at(i);
        QCOMPARE(b->actionName(), a->actionName());
        QCOMPARE(b->groupName(), a->groupName());
        QCOMPARE(b->content(), a->content());
        QCOMPARE(b->launchingContext(), a->launchingContext());
        QCOMPARE(b->locationContext(), a->locationContext());
        QCOMPARE(b->launchingContextFilter(), a->launchingContextFilter());
    }
    // A clean load leaves no backup; backups appear only for damaged or refused files.
    QVERIFY(!QFile::exists(reloaded.backupPath()));
}

void ScriptsTest::readingEdgeCases_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("valid");
    // Each expected entry is actionName/launchingContext/locationContext, so an unnamed script
    // with defaults reads "/0/4".
    QTest::addColumn<QStringList>("expected");   // name/context/location per script

    QTest::newRow("empty script uses defaults")
        << QByteArray("<Rovane version=\"8.0\"><Script/></Rovane>") << true << QStringList{"/0/4"};
    // "x" is not a number and reads as launching context 0, while 7 is kept, giving "a/0/7".
    QTest::newRow("numbers")
        << QByteArray("<Rovane version=\"8.0\"><Script><actionName>a</actionName><launchingContext>x"
                      "</launchingContext><locationContext>7</locationContext></Script></Rovane>")
        << true << QStringList{"a/0/7"};
    // The Script nested in the unknown Other element is not collected, the unknown extra subtree
    // is skipped whole, and of two actionName elements the later "c" wins.
    QTest::newRow("unknown elements skipped")
        << QByteArray("<Rovane version=\"8.0\"><Other><Script><actionName>no</actionName></Script></Other>"
                      "<Script><extra><deep>t</deep></extra><actionName>b</actionName>"
                      "<actionName>c</actionName></Script><Script><actionName>d</actionName></Script></Rovane>")
        << true << QStringList{"c/0/4", "d/0/4"};
    QTest::newRow("empty root") << QByteArray("<Rovane version=\"8.0\"/>") << true << QStringList{};
    // The version is matched as text, so "8.00" is refused even though it equals 8.0 as a number.
    QTest::newRow("other version refused")
        << QByteArray("<Rovane version=\"8.00\"><Script/></Rovane>") << false << QStringList{};
    QTest::newRow("other root refused")
        << QByteArray("<rovane version=\"8.0\"><Script/></rovane>") << false << QStringList{};
    // The reader reports failure yet keeps both scripts, including the second, whose closing tags
    // never came.
    QTest::newRow("cut off keeps what was read")
        << QByteArray("<Rovane version=\"8.0\"><Script><actionName>a</actionName></Script><Script>"
                      "<actionName>b</actionName>")
        << false << QStringList{"a/0/4", "b/0/4"};
}

// Calls readScriptsFile on an in-memory buffer, bypassing ScriptsStore, so only parsing is tested,
// not file handling or backups.
void ScriptsTest::readingEdgeCases()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, valid);
    QFETCH(QStringList, expected);
    QByteArray document = Envelope + body;
    QBuffer buffer(&document);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QList<scriptItem *> scripts;
    QObject owner;
    XmlTargetReader reader(&scripts);
    QCOMPARE(readScriptsFile(reader, &buffer, &owner), valid);
    // Only the wrong-version row checks the message; other invalid rows check just the result and
    // the scripts read.
    if (!valid && body.contains("version=\"8.00\""))
        QCOMPARE(reader.errorString(), QStringLiteral("Invalid workspace structure file."));
    QStringList seen;
    for (const scriptItem *script : scripts)
        seen << QStringLiteral("%1/%2/%3").arg(script->actionName()).arg(script->launchingContext())
                    .arg(script->locationContext());
    QCOMPARE(seen, expected);
}

// A failed load keeps what was parsed, here one script. The first save then copies the damaged
// bytes to backupPath before overwriting the file.
void ScriptsTest::damagedFileIsKeptBeforeSaving()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scripts.xml"));
    const QByteArray damaged = Envelope + "<Rovane version=\"8.0\"><Script><actionName>kept</actionName>";
    writeFile(path, damaged);
    ScriptsStore store(path);
    QVERIFY(!store.load());
    QCOMPARE(store.userScripts().size(), 1);
    QVERIFY(store.save());
    QFile backup(store.backupPath());
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), damaged);
    // The second save leaves the backup alone.
    writeFile(store.backupPath(), "older");
    // Writing "older" into the backup first proves that this save skips the copy instead of
    // rewriting the same bytes.
    QVERIFY(store.save());
    QFile again(store.backupPath());
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), QByteArray("older"));

    // A missing file is the first start: nothing is read, nothing kept.
    ScriptsStore fresh(dir.filePath(QStringLiteral("none.xml")));
    QVERIFY(!fresh.load());
    QVERIFY(fresh.save());
    QVERIFY(!QFile::exists(fresh.backupPath()));
}

void ScriptsTest::fileOthersCanChangeIsNotRead_data()
{
    // Modes are octal permission bits: 0600 and 0700 give access to the owner only, 0660 lets the
    // group write the file, 0777 lets anyone write the folder.
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("throughLink"); // scripts.xml a link in the folder to the file beside it
    // A fault is a path below the test's base folder followed by the reason, and the test prefixes
    // the canonical base to get the full message.
    QTest::addColumn<QString>("fault");    // below the test's folder; empty: read
    QTest::newRow("the user's alone") << 0600 << 0700 << false << QString();
    QTest::newRow("through the user's link") << 0600 << 0700 << true << QString();
    QTest::newRow("the group may write it") << 0660 << 0700 << false << "profile/scripts.xml can be changed by other users";
    QTest::newRow("in a folder everyone may write") << 0600 << 0777 << false << "profile can be changed by other users";
    // Even through a link, the fault names the writable folder, since anyone could replace the
    // link there.
    QTest::newRow("a link in a folder everyone may write") << 0600 << 0777 << true << "profile can be changed by other users";
}

// The scripts run from the menus: a scripts.xml that someone else could
// have changed, or put there, is not read, says why, and is kept aside
// before the next save replaces it.
void ScriptsTest::fileOthersCanChangeIsNotRead()
{
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(bool, throughLink);
    QFETCH(QString, fault);
    QTemporaryDir dir;
    // Resolves symlinks in the temporary path so that base matches the resolved path the refusal
    // message names.
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    const QString folder = base + QStringLiteral("/profile");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/scripts.xml");
    // With a link, the real file sits beside the profile folder and scripts.xml in the folder
    // points to it.
    const QString stored = throughLink ? base + QStringLiteral("/elsewhere.xml") : path;
    const QByteArray document = Envelope + "<Rovane version=\"8.0\"><Script><actionName>mine</actionName>"
                                           "<content>print(1)</content></Script></Rovane>";
    writeFile(stored, document);
    if (throughLink)
        QVERIFY(QFile::link(stored, path));
    // chmod follows symlinks, so in the link rows the mode lands on the real file, not on the
    // link.
    QVERIFY(::chmod(QFile::encodeName(stored).constData(), mode_t(fileMode)) == 0);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)) == 0);

    ScriptsStore store(path);
    QString error;
    const bool read = store.load(&error);
    if (fault.isEmpty()) {
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(store.userScripts().size(), 1);
        QVERIFY(store.refusal().isEmpty());
        return;
    }
    // A refused file is not parsed at all: no scripts, and the same reason is both kept in
    // refusal() and returned through error.
    QVERIFY(!read);
    QVERIFY(store.userScripts().isEmpty());
    QCOMPARE(store.refusal(), base + QLatin1Char('/') + fault);
    QCOMPARE(error, store.refusal());
    // As with a damaged file, the next save first copies the refused document, unchanged, to
    // backupPath.
    QVERIFY(store.save());
    QFile kept(store.backupPath());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), document);
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
}

// Pressing OK with an empty name raises a message box; the dialog must stay visible with result 0
// until a name is set. A fresh dialog defaults to the MenuBar location and an empty filter.
void ScriptsTest::propertiesDialogNeedsAName()
{
    ScriptProperties dialog;
    dialog.setScriptName(QString());
    dialog.setLaunchingContext(scriptItem::Pool);
    dialog.show();
    QPushButton *ok = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
    // The driver is told to press OK before the click, because the click opens a modal box that
    // returns only once answered.
    ModalDialogDriver driver;
    driver.pressButton(QStringLiteral("OK"));   // the refusal
    ok->click();
    QVERIFY(driver.waitUntilDone());
    QVERIFY(driver.seenDialogs().first().contains(QLatin1String("Script name cannot be empty!")));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    dialog.setScriptName(QStringLiteral("Named"));
    ok->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.launchingContext(), int(scriptItem::Pool));
    QCOMPARE(dialog.locationContext(), int(scriptItem::MenuBar));
    QVERIFY(dialog.launchingContextFilter().isEmpty());

    // A location no list entry stands for survives an edit of the name.
    dialog.setLocationContext(7);
    QCOMPARE(dialog.locationContext(), 7);
    dialog.setLocationContext(2);
    QCOMPARE(dialog.locationContext(), 2);
}

// For location 4, grouped scripts go into sub-menus named after the group. Names are compared
// case-sensitively, so "Tools" and "tools" are separate. User groups come before API-only groups,
// an API script joins a user sub-menu of the same name, and ungrouped entries come last, user
// scripts before API scripts. Locations 1 and 0 show that other locations get only their own
// scripts or nothing.
void ScriptsTest::menuGroupsAndLocations()
{
    QTemporaryDir dir;
    ScriptsStore store(dir.filePath(QStringLiteral("scripts.xml")));
    RecordingRequests requests;
    // The last argument receives launch errors, as launchInConsoleRunsLocally shows; no errors are
    // expected here.
    ScriptsMenu menus(store, requests, RManager::getUniqueClass(true), {});
    makeScript(store, QStringLiteral("first"), QString(), 4);
    makeScript(store, QStringLiteral("second"), QString(), 4);
    makeScript(store, QStringLiteral("third"), QStringLiteral("Tools"), 4);
    makeScript(store, QStringLiteral("fourth"), QStringLiteral("tools"), 4);
    makeScript(store, QStringLiteral("fifth"), QStringLiteral("Tools"), 4);
    makeScript(store, QStringLiteral("hosts"), QString(), 1);
    makeScript(store, QStringLiteral("nowhere"), QString(), 7);
    store.addApiScript(QStringLiteral("api"), QStringLiteral("Api"), 4, QStringLiteral("pass"), 0, QString());
    store.addApiScript(QStringLiteral("api tool"), QStringLiteral("Tools"), 4, QStringLiteral("pass"), 0, QString());
    store.addApiScript(QStringLiteral("api plain"), QString(), 4, QStringLiteral("pass"), 0, QString());

    QMenu menu;
    QSignalMapper mapper;
    menus.buildScriptsMenu(&menu, &mapper, 4);
    QCOMPARE(describe(&menu), QStringLiteral("Tools[third,fifth,api tool],tools[fourth],Api[api],first,second,api plain"));
    // Rebuilding replaces everything, sub-menus included.
    menus.buildScriptsMenu(&menu, &mapper, 4);
    // After a second build the menu has exactly the three sub-menus of the current build, so the
    // old ones are not left behind as children.
    QCOMPARE(menu.findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly).size(), 3);
    menus.buildScriptsMenu(&menu, &mapper, 1);
    QCOMPARE(describe(&menu), QStringLiteral("hosts"));
    menus.buildScriptsMenu(&menu, &mapper, 0);
    QVERIFY(menu.actions().isEmpty());

    // An entry maps to its script.
    menus.buildScriptsMenu(&menu, &mapper, 1);
    QObject *mapped = nullptr;
    connect(&mapper, &QSignalMapper::mappedObject, this, [&](QObject *object) { mapped = object; });
    menu.actions().first()->trigger();
    // Index 5 is "hosts", the sixth user script made. API scripts are not counted in
    // userScripts().
    QCOMPARE(mapped, store.userScripts().at(5));
}

// With Python not permitted, entries are built disabled, which describe shows as a leading "-",
// and launchScript sends nothing.
void ScriptsTest::menuFollowsRights()
{
    QTemporaryDir dir;
    ScriptsStore store(dir.filePath(QStringLiteral("scripts.xml")));
    RecordingRequests requests;
    requests.python = false;
    ScriptsMenu menus(store, requests, RManager::getUniqueClass(true), {});
    scriptItem *script = makeScript(store, QStringLiteral("greyed"), QString(), 4);
    QMenu menu;
    QSignalMapper mapper;
    menus.buildScriptsMenu(&menu, &mapper, 4);
    QCOMPARE(describe(&menu), QStringLiteral("-greyed"));
    menus.launchScript(script);
    QVERIFY(requests.sent.isEmpty());
}

// Launching contexts: 0 targets the dispatcher, 2 every online instance, each followed by a comma,
// 3 the filter exactly as typed, 4 the pool named by the filter, and 7 sends nothing.
void ScriptsTest::launchSendsTheTarget_data()
{
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("online");
    QTest::addColumn<QString>("target");   // empty: nothing sent

    QTest::newRow("dispatcher") << 0 << QString() << QStringList() << "_dispatcher";
    QTest::newRow("no instance online") << 2 << QString() << QStringList() << "_instances:";
    QTest::newRow("online instances") << 2 << QString() << QStringList{"alpha", "beta"} << "_instances:alpha,beta,";
    QTest::newRow("instance filter as typed") << 3 << "alpha, beta" << QStringList() << "_instances:alpha, beta";
    QTest::newRow("empty instance filter") << 3 << QString() << QStringList() << "_instances:";
    QTest::newRow("pool") << 4 << "render" << QStringList() << "_pool:render";
    // The payload's lines are separated by newlines, so the line break is removed from the filter
    // to keep the target on one line.
    QTest::newRow("line break cannot split the payload") << 4 << "a\nb" << QStringList() << "_pool:ab";
    QTest::newRow("unknown context") << 7 << QString() << QStringList() << QString();
}

// The payload is the target, a newline, the Base64 of the script's UTF-8 text and a final newline,
// for example "_pool:render\n" followed by the encoded code. The "ü" checks that the text is
// encoded as UTF-8 before Base64. allNames adds an "offline" instance, so context 2 proves that
// only online names are sent.
void ScriptsTest::launchSendsTheTarget()
{
    QFETCH(int, context);
    QFETCH(QString, filter);
    QFETCH(QStringList, online);
    QFETCH(QString, target);
    QTemporaryDir dir;
    ScriptsStore store(dir.filePath(QStringLiteral("scripts.xml")));
    RecordingRequests requests;
    requests.onlineNames = online;
    requests.allNames = online + QStringList{QStringLiteral("offline")};
    ScriptsMenu menus(store, requests, RManager::getUniqueClass(true), {});
    const QString code = QStringLiteral("print('ü')\n");
    scriptItem *script = makeScript(store, QStringLiteral("s"), QString(), 0, context, filter, code);
    menus.onScriptAction(script);
    if (target.isEmpty()) {
        QVERIFY(requests.sent.isEmpty());
        return;
    }
    QCOMPARE(requests.sent.size(), 1);
    QCOMPARE(requests.sent.first().code, MessageCode::RunPython);
    QCOMPARE(requests.sent.first().payload, target.toUtf8() + '\n' + code.toUtf8().toBase64() + '\n');
}

// A Console launch runs in the local interpreter: the variable set by the good script is visible
// to a later runPythonString. The failing script reports exactly one error, whose key is
// "_console" and whose text carries the exception message. Nothing is sent to the dispatcher.
void ScriptsTest::launchInConsoleRunsLocally()
{
    QTemporaryDir dir;
    ScriptsStore store(dir.filePath(QStringLiteral("scripts.xml")));
    RecordingRequests requests;
    QStringList errors;
    ScriptsMenu menus(store, requests, RManager::getUniqueClass(true),
                      [&](const QString &key, const QString &error) { errors << key + QLatin1Char(':') + error; });
    scriptItem *good = makeScript(store, QStringLiteral("g"), QString(), 4, scriptItem::Console, QString(),
                                  QStringLiteral("launched_from_menu = 17\n"));
    scriptItem *bad = makeScript(store, QStringLiteral("b"), QString(), 4, scriptItem::Console, QString(),
                                 QStringLiteral("raise RuntimeError('menu failure')\n"));
    menus.launchScript(good);
    QVERIFY(errors.isEmpty());
    QString error;
    QVERIFY(RManager::getUniqueClass(true)->runPythonString(
        QStringLiteral("assert launched_from_menu == 17"), QStringLiteral("<test>"), error));
    menus.launchScript(bad);
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().startsWith(QLatin1String("_console:")));
    QVERIFY(errors.first().contains(QLatin1String("menu failure")));
    QVERIFY(requests.sent.isEmpty());
}

// Through the Python console's script editor: added, changed and removed
// scripts are written to scripts.xml at once and read back.
void ScriptsTest::editedScriptsAreSavedAndReloaded()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scripts.xml"));
    RecordingRequests requests;
    requests.allNames = QStringList{QStringLiteral("alpha")};
    ScriptsStore store(path);
    // Counts scriptsChanged emissions, the signal the menus rebuild from.
    int menuRebuilds = 0;
    connect(&store, &ScriptsStore::scriptsChanged, this, [&] { ++menuRebuilds; });
    pythonConsole console(requests, RManager::getUniqueClass(true), store, {});
    auto *editor = console.findChild<QPlainTextEdit *>(QStringLiteral("scriptEditor"));
    auto *scripts = console.findChild<QComboBox *>(QStringLiteral("scriptsComboBox"));
    auto *update = console.findChild<QPushButton *>(QStringLiteral("updateScript"));

    editor->setPlainText(QStringLiteral("print('first')"));
    ModalDialogDriver driver;
    // The driver types the name into the input box addScript opens and presses OK.
    driver.typeText(QStringLiteral("Render report"), QStringLiteral("OK"));
    console.addScript();
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(scripts->currentIndex(), 1);
    QCOMPARE(scripts->currentText(), QStringLiteral("Render report"));
    // Right after adding, the text is stored, so the update button stays disabled until the editor
    // changes.
    QVERIFY(!update->isEnabled());
    QVERIFY(menuRebuilds > 0);

    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("print('second')"));
    QVERIFY(update->isEnabled());
    update->click();
    QVERIFY(!update->isEnabled());
    {
        ScriptsStore reloaded(path);
        QVERIFY(reloaded.load());
        QCOMPARE(reloaded.userScripts().size(), 1);
        QCOMPARE(reloaded.userScripts().first()->actionName(), QStringLiteral("Render report"));
        QCOMPARE(reloaded.userScripts().first()->content(), editor->toPlainText());
        // A script added from the editor gets the MenuBar location.
        QCOMPARE(reloaded.userScripts().first()->locationContext(), int(scriptItem::MenuBar));
    }

    // Changing the selection with unsaved text asks; No keeps everything.
    QTest::keyClicks(editor, QStringLiteral("#"));
    // Answering No to the unsaved-changes question keeps the selection at 1 and the trailing "#"
    // in the editor.
    driver.pressButton(QStringLiteral("No"));
    scripts->setCurrentIndex(0);
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(scripts->currentIndex(), 1);
    QVERIFY(editor->toPlainText().endsWith(QLatin1Char('#')));

    // Yes confirms the removal, which goes back to index 0, empties the editor and saves a file
    // with no scripts.
    driver.pressButton(QStringLiteral("Yes"));
    console.removeScript();
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(scripts->currentIndex(), 0);
    QVERIFY(editor->toPlainText().isEmpty());
    ScriptsStore reloaded(path);
    QVERIFY(reloaded.load());
    QVERIFY(reloaded.userScripts().isEmpty());
}

// Runs every slot of ScriptsTest with the given arguments; the result is non-zero if any test
// failed.
int runScriptsTests(int argc, char **argv)
{
    ScriptsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scripts.moc"
