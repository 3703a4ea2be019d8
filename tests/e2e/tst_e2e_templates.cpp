// The console's templates and scripting against the scripted dispatcher:
// user scripts from scripts.xml in the menus and launched in their context,
// the Python console's runs on the dispatcher and on an instance with the
// dispatcher's output shown, a template edited in the template editor
// pushed to the dispatcher, and the editor's Test on a submission panel.
#include "E2eFixture.h"
#include "ModalDialogDriver.h"
#include "TestProfile.h"
#include "UserInput.h"

#include <Console.h>
#include <ConsoleTemplates.h>
#include <JobView.h>
#include <JobViewHolder.h>
#include <ScriptsStore.h>
#include <SimConnection.h>
#include <SimDispatcherServer.h>
#include <SimTemplates.h>
#include <jobs/job.h>
#include <jobs/jobsProxyModel.h>
#include <nodes/instancesBaseModel.h>
#include <pythonConsole.h>
#include <scriptItem.h>
#include <submission/SubmissionView.h>
#include <templatesModel.h>
#include <templatesTestDialog.h>
#include <templateseditor.h>

#include <rtemplate/RManager.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QScreen>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Each test gets a reset profile and a fresh fixture connected to a small simulated farm, while
// initTestCase() sets up the template engine's Python path once and fails with its initialization
// error. link() returns the simulated server's first connection. From it the tests read what the
// console asked of the dispatcher: each Python run's target and code, and whether Python output is
// wanted. The template editor is driven by a QTimer that polls the top-level widgets while the
// triggering action's call is still running. The timer closes the editor, and only then does the
// call return and the timer get stopped. ModalDialogDriver answers message boxes by button text,
// in the order its answers were queued.
constexpr int Timeout = TestWaits::ConditionMs;

// A fixed seed keeps the farm, and so the first job id and the instance list, the same on every
// run.
SimFarmSettings smallFarm()
{
    SimFarmSettings settings;
    settings.seed = 7;
    settings.jobs = 40;
    settings.hosts = 4;
    settings.logs = 20;
    settings.pools = 1;
    settings.maxChunksPerJob = 2;
    return settings;
}

// The script is owned by `parent`. The location chooses the menu it appears in, and the launching
// context chooses where it runs. A non-empty group puts it in a submenu of that name, as the
// "Local/" entry shows.
scriptItem *makeScript(QObject *parent, const QString &name, int location, int context,
                       const QString &content, const QString &group = QString())
{
    auto *script = new scriptItem(parent);
    script->setActionName(name);
    script->setLocationContext(location);
    script->setLaunchingContext(context);
    script->setContent(content);
    script->setGroupName(group);
    return script;
}

// A trailing "/" marks a submenu, so a group "Local" and a script "Local" give different texts.
QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << (action->menu() ? action->text() + QStringLiteral("/") : action->text());
    return texts;
}

// Returns the first action with exactly this text, or null; callers use the result without
// checking.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

class tst_E2eTemplates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void userScriptsFromTheFileRunFromTheMenus();
    void pythonConsoleRunsOnTheDispatcherAndInstances();
    void escapeClosesTheScriptsEditor_data();
    void escapeClosesTheScriptsEditor();
    void dispatcherScriptFromTheMenuShowsItsOutput();
    void templateEditedInTheEditorReachesTheDispatcher();
    void editorTestShowsTheSubmissionPanel();

private:
    // Returns null while the server holds no connection.
    SimConnection *link() const;

    // Owned here; it is recreated in each init() and released in cleanup().
    std::unique_ptr<E2eFixture> fixture;
};

void tst_E2eTemplates::initTestCase()
{
    E2eFixture::prepareProcess();
    // The Python path must be ready before any test runs a console-side script or edits a
    // template.
    QVERIFY2(RTemplateEngine::RManager::initializePythonPath(true, QStringLiteral("console")),
             qPrintable(RTemplateEngine::RManager::initializationError()));
}

void tst_E2eTemplates::init()
{
    E2eFixture::resetProfile();
    fixture.reset(new E2eFixture);
    const QString error = fixture->startAndConnect(smallFarm());
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void tst_E2eTemplates::cleanup()
{
    fixture.reset();
}

SimConnection *tst_E2eTemplates::link() const
{
    const QList<SimConnection *> links = fixture->server()->connections();
    return links.isEmpty() ? nullptr : links.first();
}

// scripts.xml as the Python console writes it is read at start-up; each
// script shows in the menu of its location and runs where it says: on the
// dispatcher (935 with its target), or inside the console with its printed
// output in the Python console.
void tst_E2eTemplates::userScriptsFromTheFileRunFromTheMenus()
{
    Console *console = fixture->console();
    // The first start has no file: nothing is read and the menu stays empty.
    QVERIFY(!console->loadScripts());
    QVERIFY(console->scriptsMenu()->isEmpty());
    {
        ScriptsStore file(Console::userDataFile(QStringLiteral("scripts.xml")));
        file.appendUserScript(makeScript(&file, QStringLiteral("Remote hello"), scriptItem::JobView,
                                         scriptItem::Dispatcher, QStringLiteral("print('hello')")));
        file.appendUserScript(makeScript(&file, QStringLiteral("Local note"), scriptItem::JobView,
                                         scriptItem::Console, QStringLiteral("print('local note')"),
                                         QStringLiteral("Local")));
        file.appendUserScript(makeScript(&file, QStringLiteral("On pool"), scriptItem::MenuBar,
                                         scriptItem::Pool, QStringLiteral("x = 1"), QString()));
        // The filter goes on the last appended script, "On pool", and shows up later as the run
        // target "_pool:render".
        file.userScripts().last()->setLaunchingContextFilter(QStringLiteral("render"));
        file.appendUserScript(makeScript(&file, QStringLiteral("Hosts only"), scriptItem::HostView,
                                         scriptItem::Dispatcher, QStringLiteral("pass")));
        QString error;
        QVERIFY2(file.save(&error), qPrintable(error));
    }
    QVERIFY(console->loadScripts());
    QCOMPARE(console->templatesArea()->scripts()->userScripts().size(), 4);
    // Of the four scripts, only the one located in the menu bar appears in the main Scripts menu.
    QCOMPARE(entryTexts(console->scriptsMenu()), QStringList{QStringLiteral("On pool")});

    // A job view built for the test, with the console's queue context, so its context menu lists
    // the job-view scripts.
    JobViewHolder holder(1, console->queueContext());
    holder.restoreState(nullptr);
    const int jobId = fixture->farm().jobIds().first();
    // The status filter is cleared so that the chosen farm job is in the view and can be selected.
    holder.view()->proxy()->setStatusFilter(JobViewHolder::UnfilteredStatus);
    holder.addJobToSelection(jobId);
    QVERIFY(holder.view()->prepareContextMenu());
    QMenu *scripts = holder.view()->scriptsMenu();
    // The host-view script is left out of the job view's menu, and the grouped script sits in its
    // submenu.
    QCOMPARE(entryTexts(scripts), (QStringList{QStringLiteral("Local/"), QStringLiteral("Remote hello")}));
    QMenu *local = entry(scripts, QStringLiteral("Local"))->menu();
    QVERIFY(entry(scripts, QStringLiteral("Remote hello"))->isEnabled());

    entry(scripts, QStringLiteral("Remote hello"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(link()->pythonRuns().size(), 1, Timeout);
    QCOMPARE(link()->pythonRuns().first().target, QStringLiteral("_dispatcher"));
    QCOMPARE(link()->pythonRuns().first().code, QStringLiteral("print('hello')"));

    // A console-side script runs locally: its output lands in the "_console" history, and the
    // dispatcher's run count stays at 1.
    entry(local, QStringLiteral("Local note"))->trigger();
    QVERIFY(console->pythonConsolePtr()->history(QStringLiteral("_console")).join(QString())
                .contains(QStringLiteral("local note")));
    QCOMPARE(link()->pythonRuns().size(), 1);

    entry(console->scriptsMenu(), QStringLiteral("On pool"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(link()->pythonRuns().size(), 2, Timeout);
    QCOMPARE(link()->pythonRuns().last().target, QStringLiteral("_pool:render"));

    // The console's store writes the same file back on close.
    QVERIFY(console->saveScripts());
    // Rereading through a second store proves that saveScripts() wrote all four scripts back.
    ScriptsStore reread(Console::userDataFile(QStringLiteral("scripts.xml")));
    QVERIFY(reread.load());
    QCOMPARE(reread.userScripts().size(), 4);
    QCOMPARE(fixture->boxes(), QStringList());
}

// The View menu's Scripts editor switches the dispatcher's output on; a
// command run on the dispatcher and one run on an instance come back as
// 1084 and 1085 under their contexts; closing switches the output off and a
// lost link hides the window.
void tst_E2eTemplates::pythonConsoleRunsOnTheDispatcherAndInstances()
{
    Console *console = fixture->console();
    pythonConsole *window = console->pythonConsolePtr();
    QVERIFY(!window->isVisible());
    console->action(QStringLiteral("viewShowPythonConsole"))->trigger();
    QVERIFY(window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(link()->wantsPythonOutput(), Timeout);

    auto *contexts = window->findChild<QComboBox *>(QStringLiteral("pythonContext"));
    auto *input = window->findChild<QLineEdit *>(QStringLiteral("lineEditor"));
    auto *output = window->findChild<QPlainTextEdit *>(QStringLiteral("consoleOutput"));
    // The context list has three fixed entries plus one per instance. The test uses index 1 as the
    // dispatcher and index 3 as an instance.
    QCOMPARE(contexts->count(), 3 + console->instancesModel()->rowCount());

    contexts->setCurrentIndex(1);
    input->setText(QStringLiteral("print(6*7)"));
    QTest::keyClick(input, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(output->toPlainText().contains(QStringLiteral("ran: print(6*7)")), Timeout);
    QCOMPARE(link()->pythonRuns().size(), 1);
    QCOMPARE(link()->pythonRuns().first().target, QStringLiteral("_dispatcher"));

    contexts->setCurrentIndex(3);
    const QString instanceName = contexts->currentText();
    // Switching to the instance context shows that context's output, so the dispatcher's reply is
    // no longer in the pane.
    QVERIFY(!output->toPlainText().contains(QStringLiteral("ran:")));
    input->setText(QStringLiteral("raise ValueError('<x>')"));
    QTest::keyClick(input, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(output->toPlainText().contains(QStringLiteral("Traceback: raise ValueError('<x>')")),
                             Timeout);
    QCOMPARE(link()->pythonRuns().last().target, QStringLiteral("_instances:") + instanceName);
    const QString errorLine = window->history(instanceName).join(QString());
    // The error line is stored as coloured HTML with the angle brackets escaped, so the raised
    // text cannot be read as markup.
    QVERIFY2(errorLine.contains(QStringLiteral("<font color='")) && errorLine.contains(QStringLiteral("&lt;x&gt;")),
             qPrintable(errorLine));

    // The driver is armed before close(), because close() asks whether to clear the history;
    // answering No keeps it.
    ModalDialogDriver keepHistory;
    keepHistory.pressButton(QStringLiteral("No"));
    window->close();
    QVERIFY(keepHistory.waitUntilDone());
    QCOMPARE(keepHistory.seenDialogs().size(), 1);
    QVERIFY(!window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!link()->wantsPythonOutput(), Timeout);
    // The "_dispatcher" history outlives the closed window because its clearing was refused.
    QVERIFY(!window->history(QStringLiteral("_dispatcher")).isEmpty());

    console->showPythonConsole();
    QVERIFY(window->isVisible());
    // Losing the link must hide a visible window.
    QVERIFY(fixture->disconnectConsole());
    QVERIFY(!window->isVisible());
}

void tst_E2eTemplates::escapeClosesTheScriptsEditor_data()
{
    QTest::addColumn<bool>("inScript");       // typed into the script editor, else the command input
    QTest::addColumn<QString>("discard");     // the answer to the unsaved script's question; none when not asked
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("command input") << false << QString() << false;
    QTest::newRow("unsaved script kept") << true << QStringLiteral("No") << true;
    QTest::newRow("unsaved script discarded") << true << QStringLiteral("Yes") << false;
}

// Escape typed into the Scripts editor closes it as its close button does:
// an unsaved script is asked about first, and No keeps the window open and
// whole with the script; then the history. Opened again, it shows the whole
// editor at the same size.
void tst_E2eTemplates::escapeClosesTheScriptsEditor()
{
    QFETCH(bool, inScript);
    QFETCH(QString, discard);
    QFETCH(bool, staysOpen);
    Console *console = fixture->console();
    pythonConsole *window = console->pythonConsolePtr();
    console->action(QStringLiteral("viewShowPythonConsole"))->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(window, TestWaits::ConditionMs));
    auto *editor = window->findChild<QPlainTextEdit *>(QStringLiteral("scriptEditor"));
    auto *input = window->findChild<QLineEdit *>(QStringLiteral("lineEditor"));
    const QSize opened = window->size();
    QVERIFY(editor->isVisible());

    // The widget that gets focus and the typed "x" decide whether the unsaved-script question is
    // asked.
    QWidget *typedInto = inScript ? static_cast<QWidget *>(editor) : static_cast<QWidget *>(input);
    UserInput::click(typedInto);
    QTRY_VERIFY(typedInto->hasFocus());
    UserInput::type(typedInto, QStringLiteral("x"));
    ModalDialogDriver answers;
    // The answers are queued in the order the questions come: the unsaved-script question first,
    // if any, then the history question.
    if (!discard.isEmpty())
        answers.pressButton(discard);
    if (!staysOpen)
        answers.pressButton(QStringLiteral("No")); // the history is kept
    UserInput::key(typedInto, Qt::Key_Escape);
    // Refusing to discard ends the close after one question, so the driver still holds the unused
    // history answer.
    if (staysOpen) {
        // This waits until the queued answers have all been used, not merely until the questions
        // were shown.
        QTRY_COMPARE(answers.pendingActions(), 0);
        QCoreApplication::processEvents();
        QVERIFY(window->isVisible());
        QVERIFY2(editor->isVisible() && input->isVisible(), "the form is still shown in its frame");
        QCOMPARE(editor->toPlainText(), QStringLiteral("x"));
        QCOMPARE(window->size(), opened);
        QCOMPARE(answers.seenDialogs().size(), 1);
        QVERIFY2(answers.seenDialogs().first().contains(QLatin1String("unsaved changes")),
                 qPrintable(answers.seenDialogs().first()));
        // Closed by its close button then, the script discarded.
        answers.pressButton(QStringLiteral("Yes")).pressButton(QStringLiteral("No"));
        UserInput::closeWindow(window);
    }
    QVERIFY(answers.waitUntilDone());
    const QStringList asked = answers.seenDialogs();
    if (!discard.isEmpty())
        QVERIFY2(asked.first().contains(QLatin1String("unsaved changes")), qPrintable(asked.first()));
    // The history question is always the last one asked, whichever path closed the window.
    QVERIFY2(asked.last().contains(QLatin1String("clear the console history")), qPrintable(asked.last()));
    QVERIFY2(answers.errors().isEmpty(), qPrintable(answers.errors().join(QLatin1Char('\n'))));
    QTRY_VERIFY(!window->isVisible());
    console->action(QStringLiteral("viewShowPythonConsole"))->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(window, TestWaits::ConditionMs));
    QVERIFY(editor->isVisible());
    // Reopened, the window keeps the size it had when first opened.
    QCOMPARE(window->size(), opened);
}

// A new script's context is "Dispatcher": run from the Scripts menu while
// the Scripts editor is closed, its output is asked for and opens the
// editor on the "Dispatcher" context; closing the editor switches the output
// off again.
void tst_E2eTemplates::dispatcherScriptFromTheMenuShowsItsOutput()
{
    Console *console = fixture->console();
    pythonConsole *window = console->pythonConsolePtr();
    {
        ScriptsStore file(Console::userDataFile(QStringLiteral("scripts.xml")));
        file.appendUserScript(makeScript(&file, QStringLiteral("Hello"), scriptItem::MenuBar,
                                         scriptItem::Dispatcher, QStringLiteral("print('hello')")));
        QString error;
        QVERIFY2(file.save(&error), qPrintable(error));
    }
    QVERIFY(console->loadScripts());
    QVERIFY(!window->isVisible());
    // No output is wanted before the run, so the later wait shows that the run itself turned the
    // output on.
    QVERIFY(!link()->wantsPythonOutput());

    entry(console->scriptsMenu(), QStringLiteral("Hello"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible(), Timeout);
    // Index 1 is the dispatcher context, matching the script's Dispatcher launching context.
    QCOMPARE(window->findChild<QComboBox *>(QStringLiteral("pythonContext"))->currentIndex(), 1);
    auto *output = window->findChild<QPlainTextEdit *>(QStringLiteral("consoleOutput"));
    QVERIFY2(output->toPlainText().contains(QStringLiteral("ran: print('hello')")), qPrintable(output->toPlainText()));

    ModalDialogDriver keepHistory;
    keepHistory.pressButton(QStringLiteral("No"));
    window->close();
    QVERIFY(keepHistory.waitUntilDone());
    QTRY_VERIFY_WITH_TIMEOUT(!link()->wantsPythonOutput(), Timeout);
}

// A template changed and confirmed in the editor goes up through 1804,
// 1603 and 1803; after 1805 the console's templates and its templates
// model hold the new name.
void tst_E2eTemplates::templateEditedInTheEditorReachesTheDispatcher()
{
    Console *console = fixture->console();
    // The template to edit is the first one the simulated dispatcher holds.
    const int uid = fixture->server()->templates()->ids().first();
    const QString newName = QStringLiteral("Edited from the console");
    bool edited = false;

    QTimer driver;
    driver.setInterval(20);
    // This runs every 20 ms while the editor is modal. `edited` limits it to one editing pass, and
    // an editor that is not visible is ignored.
    connect(&driver, &QTimer::timeout, this, [&] {
        templateseditor *editor = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *shown = qobject_cast<templateseditor *>(widget))
                editor = shown->isVisible() ? shown : nullptr;
        if (!editor || edited)
            return;
        edited = true;
        QComboBox *combo = editor->templatesCombo();
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemData(i).toInt() == uid)
                combo->setCurrentIndex(i);
        // If the template is not in the combo, the editor is closed so the trigger returns.
        // `edited` is already true, and the waits below then fail on the unchanged name.
        if (editor->currentUid() != uid) {
            editor->reject();
            return;
        }
        QPlainTextEdit *text = editor->codeEditor();
        QString content = text->toPlainText();
        // Only the argument of the self.setName("...") call is replaced; the rest of the template
        // code stays as loaded.
        content.replace(QRegularExpression(QStringLiteral("self\\.setName\\(\"[^\"]*\"\\)")),
                        QStringLiteral("self.setName(\"%1\")").arg(newName));
        text->selectAll();
        text->insertPlainText(content);
        editor->findChild<QPushButton *>(QStringLiteral("updateTemplate"))->click();
        ModalDialogDriver yes;
        // Confirming asks a question, which is answered Yes; the pass waits for it before
        // returning to the event loop.
        yes.pressButton(QStringLiteral("Yes"));
        editor->findChild<QPushButton *>(QStringLiteral("confirmChanges"))->click();
        yes.waitUntilDone();
    });
    driver.start();
    console->action(QStringLiteral("mngConfigureTemplates"))->trigger();
    driver.stop();
    QVERIFY(edited);

    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QByteArray payload;
            // The server's stored message for the template is newline-separated, and its field 3
            // is base64 text. A message with three fields or fewer counts as not updated yet.
            if (!fixture->server()->templates()->templateMessage(uid, &payload))
                return false;
            const QList<QByteArray> fields = payload.split('\n');
            return fields.size() > 3 && QString::fromUtf8(QByteArray::fromBase64(fields.at(3))).contains(newName);
        }(),
        Timeout);
    templatesModel *model = console->templatesModelPtr();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // Column 0 holds the uid and column 1 the name; only the row of the edited uid decides
            // the result.
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->index(row, 0).data().toInt() == uid)
                    return model->index(row, 1).data().toString() == newName;
            return false;
        }(),
        Timeout);
    QCOMPARE(fixture->boxes(), QStringList());
}

// The editor's Test shows the template under test in a full submission
// panel, in a window at its panel's size with its title, and builds its
// command lines from the panel's job.
void tst_E2eTemplates::editorTestShowsTheSubmissionPanel()
{
    Console *console = fixture->console();
    // Different starting values make panelUid == testedUid fail if the panel was never reached.
    int testedUid = -1;
    int panelUid = -2;
    QString output;
    QString title;
    QSize testSize;
    QSize wanted;
    QPointer<templatesTestDialog> built;
    QPointer<templateseditor> builtIn;
    QString outputRoom;

    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, this, [&] {
        // The lines built, once the window took its new size: each shows
        // whole, with no scrolling.
        if (built) {
            driver.stop();
            auto *pane = built->findChild<QTextEdit *>(QStringLiteral("output"));
            if (!UserInput::standStill(built, Timeout))
                outputRoom = QStringLiteral("the window did not settle");
            else if (pane->verticalScrollBar()->maximum() > 0)
                outputRoom = QStringLiteral("the output is %1 px high for %2 px of lines")
                                 .arg(pane->viewport()->height())
                                 .arg(pane->document()->size().height());
            builtIn->reject();
            return;
        }
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *editor = qobject_cast<templateseditor *>(widget);
            if (!editor || !editor->isVisible())
                continue;
            // The timer is stopped while the dialog is driven and restarted only when there are
            // lines to measure.
            driver.stop();
            testedUid = editor->currentUid();
            editor->findChild<QPushButton *>(QStringLiteral("testTemplate"))->click();
            templatesTestDialog *test = editor->testDialog();
            title = test->headerTitle();
            testSize = test->size();
            // What the dialog asks for, bounded by the screen's available area, since a window
            // larger than the screen cannot open whole.
            wanted = test->sizeHint().boundedTo(test->screen()->availableGeometry().size());
            // A panel counts only in a visible dialog; otherwise the editor is closed, and the
            // asserts below fail.
            auto *view = test->isVisible() ? test->findChild<SubmissionView *>() : nullptr;
            if (view) {
                panelUid = view->currentJob()->getTemplateID();
                test->findChild<QPushButton *>(QStringLiteral("buildCommandLines"))->click();
                output = test->output();
                built = test;
                builtIn = editor;
                driver.start();
                return;
            }
            editor->reject();
            return;
        }
    });
    driver.start();
    console->action(QStringLiteral("mngConfigureTemplates"))->trigger();
    driver.stop();

    QVERIFY(testedUid > 0);
    QCOMPARE(panelUid, testedUid);
    // It opens whole, at what its panel asks, and says what it is.
    QVERIFY2(testSize.width() >= wanted.width() && testSize.height() >= wanted.height(),
             qPrintable(QStringLiteral("opened at %1x%2 for a panel asking %3x%4")
                            .arg(testSize.width()).arg(testSize.height())
                            .arg(wanted.width()).arg(wanted.height())));
    QCOMPARE(title, QStringLiteral("Template test"));
    QVERIFY2(output.startsWith(QLatin1String("Platform: ")), qPrintable(output));
    QVERIFY2(outputRoom.isEmpty(), qPrintable(outputRoom));
    QCOMPARE(fixture->boxes(), QStringList());
}

ROVANE_TEST_MAIN(tst_E2eTemplates)

#include "tst_e2e_templates.moc"
