/*
 * Tests the Python console window with the embedded interpreter and a RecordingRequests that logs
 * what the console would send. A command typed in the line editor runs locally in the _console
 * context or goes out as a RunPython request to the dispatcher or an instance, and output comes
 * back through handleDispatcherOutput keyed by context; each context keeps its own history and the
 * pane shows the chosen one. initTestCase starts Python once, and init builds a fresh store and
 * console for every test with the instance names alpha and beta.
 */
#include "TemplatesTestSupport.h"

#include <ModalDialogDriver.h>
#include <ScriptsStore.h>
#include <pythonConsole.h>

#include <rnet/DispatcherMessageCodes.h>
#include <rtemplate/RManager.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QtTest>

#include <memory>

using RTemplateEngine::RManager;

namespace {

// The target line, then the code in base64, each ending in a newline, so even empty code gives two
// lines.
QByteArray runPayload(const QString &target, const QString &code)
{
    return target.toUtf8() + '\n' + code.toUtf8().toBase64() + '\n';
}

// Dispatcher output has the same shape, with the context key in place of the target.
QByteArray outputPayload(const QString &key, const QString &text)
{
    return key.toUtf8() + '\n' + text.toUtf8().toBase64() + '\n';
}

} // namespace

class PythonConsoleTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void localRunRoutesOutputAndErrors_data();
    void localRunRoutesOutputAndErrors();
    void commandsGoToTheirTarget_data();
    void commandsGoToTheirTarget();
    void outputStaysInItsContext();
    void separatorShowsConsole();
    void executeRunsTheEditorText();
    void clearEmptiesOnlyTheShownContext();
    void showAndCloseSwitchRemoteOutput();
    void closeWithUnsavedScriptCanBeRefused();
    void exportThatCannotBeWrittenSaysSo();

private:
    QComboBox *contexts() const { return m_console->findChild<QComboBox *>(QStringLiteral("pythonContext")); }
    QLineEdit *input() const { return m_console->findChild<QLineEdit *>(QStringLiteral("lineEditor")); }
    QPlainTextEdit *pane() const { return m_console->findChild<QPlainTextEdit *>(QStringLiteral("consoleOutput")); }
    // Return in the line editor is what submits the command.
    void type(const QString &command)
    {
        input()->setText(command);
        QTest::keyClick(input(), Qt::Key_Return);
    }

    QTemporaryDir m_dir;
    RecordingRequests m_requests;
    // The console is handed the store by reference, so cleanup drops the console before the store.
    std::unique_ptr<ScriptsStore> m_store;
    std::unique_ptr<pythonConsole> m_console;
};

void PythonConsoleTest::initTestCase()
{
    QVERIFY(startPython());
}

void PythonConsoleTest::init()
{
    // A fresh recorder, so no sends or flags carry over from the last test.
    m_requests = RecordingRequests();
    m_requests.allNames = QStringList{QStringLiteral("alpha"), QStringLiteral("beta")};
    m_store.reset(new ScriptsStore(m_dir.filePath(QStringLiteral("scripts.xml"))));
    m_console.reset(new pythonConsole(m_requests, RManager::getUniqueClass(true), *m_store, {}));
    m_console->receiveEngineOutput();
}

void PythonConsoleTest::cleanup()
{
    m_console.reset();
    m_store.reset();
}

void PythonConsoleTest::localRunRoutesOutputAndErrors_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("error");
    QTest::newRow("print") << "print('hello from python')" << "hello from python" << false;
    // Error text arrives HTML-escaped inside a coloured font tag; error says whether that tag is
    // expected.
    QTest::newRow("error") << "raise ValueError('broken <&> value')" << "broken &lt;&amp;&gt; value" << true;
    // Neither sys.exit nor input ends the run: they show up as SystemExit and EOFError errors.
    QTest::newRow("sys.exit") << "import sys\nsys.exit(3)" << "SystemExit" << true;
    QTest::newRow("input") << "x = input('? ')" << "EOFError" << true;
}

void PythonConsoleTest::localRunRoutesOutputAndErrors()
{
    QFETCH(QString, code);
    QFETCH(QString, expected);
    QFETCH(bool, error);
    type(code);
    const QStringList history = m_console->history(QStringLiteral("_console"));
    QVERIFY2(!history.isEmpty(), qPrintable(code));
    QVERIFY2(history.last().contains(expected), qPrintable(history.join(QLatin1Char('\n'))));
    QCOMPARE(history.last().contains(QLatin1String("<font color='")), error);
    // The pane shows the history as plain text, so the expected HTML is turned back into text
    // before searching.
    QVERIFY(pane()->toPlainText().contains(QTextDocumentFragment::fromHtml(expected).toPlainText()));
    QVERIFY(m_requests.sent.isEmpty());
    // The interpreter lives on after it.
    type(QStringLiteral("print(6 * 7)"));
    QVERIFY(m_console->history(QStringLiteral("_console")).last().contains(QLatin1String("42")));
}

void PythonConsoleTest::commandsGoToTheirTarget_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("key");
    // Context entries: 0 is the local console, 1 the dispatcher, 2 a separator, 3 and 4 the
    // instances in allNames order.
    QTest::newRow("dispatcher") << 1 << "_dispatcher" << "_dispatcher";
    QTest::newRow("first instance") << 3 << "_instances:alpha" << "alpha";
    QTest::newRow("second instance") << 4 << "_instances:beta" << "beta";
}

void PythonConsoleTest::commandsGoToTheirTarget()
{
    QFETCH(int, entry);
    QFETCH(QString, target);
    QFETCH(QString, key);
    contexts()->setCurrentIndex(entry);
    m_console->findChild<QCheckBox *>(QStringLiteral("echoCommands"))->setChecked(true);
    type(QStringLiteral("print('remote')"));
    QCOMPARE(m_requests.sent.size(), 1);
    // The command goes out once, as RunPython with the target and the code, and the line editor is
    // emptied.
    QCOMPARE(m_requests.sent.first().code, MessageCode::RunPython);
    QCOMPARE(m_requests.sent.first().payload, runPayload(target, QStringLiteral("print('remote')")));
    QVERIFY(input()->text().isEmpty());
    // The echo first, then what the dispatcher sends back for that key.
    m_console->handleDispatcherOutput(MessageCode::PythonStdout, outputPayload(key, QStringLiteral("remote\n")));
    const QStringList history = m_console->history(key);
    QCOMPARE(history.size(), 2);
    // The echo may be HTML-escaped or not; either form passes.
    QVERIFY(history.at(0).contains(QLatin1String("print(&#x27;remote&#x27;)"))
            || history.at(0).contains(QLatin1String("print('remote')")));
    QVERIFY(history.at(1).contains(QLatin1String(">remote<")));
    QCOMPARE(pane()->toPlainText(), QStringLiteral("print('remote')\nremote"));
    // An empty command is still sent.
    type(QString());
    QCOMPARE(m_requests.sent.size(), 2);
    QCOMPARE(m_requests.sent.last().payload, runPayload(target, QString()));
}

void PythonConsoleTest::outputStaysInItsContext()
{
    m_console->handleDispatcherOutput(MessageCode::PythonStdout, outputPayload(QStringLiteral("_dispatcher"), QStringLiteral("one")));
    m_console->handleDispatcherOutput(MessageCode::PythonStderr, outputPayload(QStringLiteral("_dispatcher"), QStringLiteral("two <b>")));
    // A payload with only the key and no newline is dropped without any entry.
    m_console->handleDispatcherOutput(MessageCode::PythonStdout, QByteArrayLiteral("_dispatcher"));   // too short
    QVERIFY(pane()->toPlainText().isEmpty());
    QVERIFY(m_console->history(QStringLiteral("_console")).isEmpty());
    // Output for a context that is not shown only fills its history; choosing that context brings
    // it into the pane, with stderr in colour.
    contexts()->setCurrentIndex(1);
    QCOMPARE(pane()->toPlainText(), QStringLiteral("one\ntwo <b>"));
    QVERIFY(m_console->history(QStringLiteral("_dispatcher")).last().contains(QLatin1String("<font color='")));
}

void PythonConsoleTest::separatorShowsConsole()
{
    // Choosing the separator falls back to entry 0, the local console.
    contexts()->setCurrentIndex(1);
    contexts()->setCurrentIndex(2);
    QCOMPARE(contexts()->currentIndex(), 0);
    QCOMPARE(contexts()->count(), 5);
    QCOMPARE(contexts()->itemText(3), QStringLiteral("alpha"));
}

void PythonConsoleTest::executeRunsTheEditorText()
{
    auto *editor = m_console->findChild<QPlainTextEdit *>(QStringLiteral("scriptEditor"));
    editor->setPlainText(QStringLiteral("for i in range(2):\n    print('line', i)\n"));
    contexts()->setCurrentIndex(1);
    input()->setText(QStringLiteral("left over"));
    // The button sends the whole editor text to the shown context and empties the line editor, and
    // unlike typing it adds no echo.
    m_console->findChild<QPushButton *>(QStringLiteral("sourceScript"))->click();
    QCOMPARE(m_requests.sent.size(), 1);
    QCOMPARE(m_requests.sent.first().payload, runPayload(QStringLiteral("_dispatcher"), editor->toPlainText()));
    QVERIFY(input()->text().isEmpty());
    QVERIFY(m_console->history(QStringLiteral("_dispatcher")).isEmpty());   // no echo

    contexts()->setCurrentIndex(0);
    m_console->findChild<QPushButton *>(QStringLiteral("sourceScript"))->click();
    QVERIFY(pane()->toPlainText().contains(QLatin1String("line 1")));
}

void PythonConsoleTest::clearEmptiesOnlyTheShownContext()
{
    // Clear touches only the shown context: the dispatcher's entry survives.
    m_console->appendOutput(QStringLiteral("_console"), "mine");
    m_console->appendOutput(QStringLiteral("_dispatcher"), "theirs");
    m_console->findChild<QPushButton *>(QStringLiteral("clearOutput"))->click();
    QVERIFY(pane()->toPlainText().isEmpty());
    QVERIFY(m_console->history(QStringLiteral("_console")).isEmpty());
    QCOMPARE(m_console->history(QStringLiteral("_dispatcher")).size(), 1);
}

void PythonConsoleTest::showAndCloseSwitchRemoteOutput()
{
    // The first show asks for remote output with 1; a second show sends nothing more.
    m_console->showWindow();
    QVERIFY(m_console->isVisible());
    QCOMPARE(m_requests.sent.size(), 1);
    QCOMPARE(m_requests.sent.first().code, MessageCode::RemotePythonOutput);
    QCOMPARE(m_requests.sent.first().payload, QByteArrayLiteral("1\n"));
    m_console->showWindow();   // already shown: nothing more
    QCOMPARE(m_requests.sent.size(), 1);

    m_console->appendOutput(QStringLiteral("_console"), "kept");
    // The driver answers the close question with No, which keeps the history, and the close sends
    // 0 to stop remote output.
    ModalDialogDriver driver;
    driver.pressButton(QStringLiteral("No"));   // keep the history
    m_console->close();
    QVERIFY(driver.waitUntilDone());
    QVERIFY(!m_console->isVisible());
    QCOMPARE(m_requests.sent.last().payload, QByteArrayLiteral("0\n"));
    QCOMPARE(m_console->history(QStringLiteral("_console")).size(), 1);

    // A lost link hides it without a question or a message.
    m_console->showWindow();
    const int sent = m_requests.sent.size();
    // hideForDisconnect asks nothing and sends no 0 request.
    m_console->hideForDisconnect();
    QVERIFY(!m_console->isVisible());
    QCOMPARE(m_requests.sent.size(), sent);
}

void PythonConsoleTest::closeWithUnsavedScriptCanBeRefused()
{
    auto *editor = m_console->findChild<QPlainTextEdit *>(QStringLiteral("scriptEditor"));
    m_console->showWindow();
    m_requests.sent.clear();
    QTest::keyClicks(editor, QStringLiteral("x = 1"));
    ModalDialogDriver driver;
    // The typed text leaves the script unsaved; No to that one question keeps the window open and
    // sends nothing.
    driver.pressButton(QStringLiteral("No"));
    m_console->close();
    QVERIFY(driver.waitUntilDone());
    QVERIFY(m_console->isVisible());
    QVERIFY(m_requests.sent.isEmpty());
    QCOMPARE(driver.seenDialogs().size(), 1);
    QVERIFY(driver.seenDialogs().first().contains(QLatin1String("unsaved changes")));
}

// A script the disk cannot take whole is not left for saved: the user is
// told, as when the file cannot be opened.
void PythonConsoleTest::exportThatCannotBeWrittenSaysSo()
{
    // /dev/full opens but fails every write, so the failure comes from writing, not from opening.
    const QString full = QStringLiteral("/dev/full");
    if (!QFileInfo::exists(full))
        QSKIP("No device that is always full.");
    auto *editor = m_console->findChild<QPlainTextEdit *>(QStringLiteral("scriptEditor"));
    editor->setPlainText(QStringLiteral("x = 1\n"));
    m_console->showWindow();
    // The file is chosen from a timer of the test's: the question whether to
    // replace it comes up inside that choice, where the driver answers it,
    // and then the box about the failed write. The name is typed, as a user
    // does; the dialog reads its folder in the background and may not take
    // the first accept, so the chooser tries until the dialog is gone.
    ModalDialogDriver driver;
    // File dialogs are left to the timer; the driver answers Yes to replacing the file, then OK to
    // the error box, in that order.
    driver.setIgnoredClasses({QStringLiteral("QFileDialog")});
    driver.pressButton(QStringLiteral("Yes")).pressButton(QStringLiteral("OK"));
    QTimer chooser;
    chooser.setInterval(20);
    // Each tick looks for the modal file dialog, types the path into its name field and accepts,
    // again on later ticks until the dialog has closed.
    QObject::connect(&chooser, &QTimer::timeout, [&]() {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        if (name) {
            name->setText(full);
            static_cast<QDialog *>(dialog)->accept();
        }
    });
    chooser.start();
    // The click starts the export, whose dialogs run in nested loops while the timer and the
    // driver act on them.
    QTest::mouseClick(m_console->findChild<QPushButton *>(QStringLiteral("exportScript")), Qt::LeftButton);
    // On failure the message lists every dialog the driver saw.
    QVERIFY2(driver.waitUntilDone(), qPrintable(driver.seenDialogs().join(QLatin1Char('\n'))));
    // The last dialog must name the path in its Cannot write file message.
    QVERIFY2(driver.seenDialogs().last().contains(QStringLiteral("Cannot write file %1:").arg(full)),
             qPrintable(driver.seenDialogs().join(QLatin1Char('\n'))));
}

// Called from the template tests' shared main with its arguments.
int runPythonConsoleTests(int argc, char **argv)
{
    PythonConsoleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pythonconsole.moc"
