/*
 * Drives the templates editor dialog end to end against two template managers: a global set filled
 * by addGlobal and a working set that the editor changes, with m_inUse standing for the UIDs held
 * by queued jobs. Each test gets fresh managers in init, opens the editor through open, then
 * clicks its buttons or invokes its slots by name. The modal dialogs these raise are answered
 * through ModalDialogDriver or the timer-based helpers in the anonymous namespace. Checks read
 * back the working manager, the combo box and the button states, and cleanup destroys the editor
 * before the managers it points at.
 */
#include "TemplatesTestSupport.h"

#include <ModalDialogDriver.h>
#include <QSkinnedMessageBox.h>
#include <TemplateTestPanel.h>
#include <editTemplate.h>
#include <templatesTestDialog.h>
#include <templateseditor.h>

#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

using RTemplateEngine::RManager;
using RTemplateEngine::RTemplate;

namespace {

// Windows and Linux enabled by default; the command line fails on Linux
// for the scene "fail.ma".
QString commandTemplate(int uid, const QString &name)
{
    // The body enables Windows and Linux and declares one string item "SCENE" mapped to the job
    // attribute job_file. The command line is "render <platform> <scene>", so Windows gives
    // "render 1 a.ma" and Linux "render 2 a.ma". Platform 2 with scene fail.ma raises, which
    // testDialogBuildsCommandLines uses to force a Python error on the second platform only.
    return sampleTemplate(uid, name,
                          QStringLiteral(
                              "\t\tself.platformWindows.setEnabledByDefault(1)\n"
                              "\t\tself.platformLinux.setEnabledByDefault(1)\n"
                              "\t\tself.addSubmissionItem(RTemplateAPI.RTemplateItemString(\"SCENE\", \"Scene\", "
                              "\"The scene\", \"a.ma\", 1, 0, 0))\n"
                              "\t\tself.addMapping(\"SCENE\", \"job_file\")\n"
                              "\tdef onBuildCommandLine(self, platform, job, chunk, prefs, instance):\n"
                              "\t\tscene = job.attributeGetString(\"job_file\")\n"
                              "\t\tif platform == 2 and scene == \"fail.ma\":\n"
                              "\t\t\traise RuntimeError(\"broken on linux\")\n"
                              "\t\treturn \"render %d %s\" % (platform, scene)\n"));
}

// Answers the next file name and UID dialog with these entries; a refused
// answer is acknowledged (its messages go to `refusals`) and the dialog
// cancelled.
void answerTemplateProperties(const QString &fileName, const QString &uid, QStringList *refusals = nullptr)
{
    // The timer must be armed before the call that opens the dialog, because that call blocks in
    // the dialog's own event loop. Polling every 20 ms from inside that loop finds the
    // editTemplate once it is visible. The timer has no parent and deletes itself after the first
    // match.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, fileName, uid, refusals] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<editTemplate *>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            // Stopped before anything is clicked, so the nested event loops started by the clicks
            // below cannot run this handler a second time.
            timer->stop();
            timer->deleteLater();
            dialog->findChild<QLineEdit *>(QStringLiteral("templateName"))->setText(fileName);
            dialog->findChild<QLineEdit *>(QStringLiteral("templateUID"))->setText(uid);
            ModalDialogDriver driver;
            // Armed before OK is clicked, because a refusal message box is modal and the click
            // would not return until it is answered.
            if (refusals)
                driver.pressButton(QStringLiteral("OK"));
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            if (refusals) {
                driver.waitUntilDone();
                *refusals = driver.seenDialogs();
            }
            // An accepted answer has already hidden the dialog. A refused one leaves it visible,
            // so it is rejected here to let the blocked caller return.
            if (dialog->isVisible())
                dialog->reject();
            return;
        }
    });
    timer->start();
}

// Acknowledges the next message box, keeping its text.
void acknowledgeNextMessage(QStringList *seen)
{
    // Same polling scheme as answerTemplateProperties, but for the next visible
    // QSkinnedMessageBox. It records the text and closes the box with Ok, whatever buttons the box
    // shows.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, seen] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QSkinnedMessageBox *>(widget);
            if (!box || !box->isVisible())
                continue;
            timer->stop();
            timer->deleteLater();
            *seen << box->text();
            box->done(QMessageBox::Ok);
            return;
        }
    });
    timer->start();
}

// Replaces every occurrence of from by to in the whole text; a text without from is reinserted
// unchanged.
void replaceText(QPlainTextEdit *editor, const QString &from, const QString &to)
{
    QString text = editor->toPlainText();
    text.replace(from, to);
    // Typed as the user would, so that undo sees it.
    editor->selectAll();
    editor->insertPlainText(text);
}

} // namespace

// Each private slot is one test case, run between init and cleanup; initTestCase starts Python
// once for the whole run.
class TemplatesEditorTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(startPython()); }
    void init();
    void cleanup();
    void emptySetDoesNothing();
    void editingFlagsFollowUndo();
    void updateChangesOnlyTheWorkingSet();
    void validationRefusesAnotherUid();
    void createFromSkeletonUsesTheChosenUid();
    void propertiesChangeTheUid();
    void propertiesRefuseUidsOfQueuedJobs();
    void removeRespectsTheQueue();
    void exportSetWritesOnlyInsideTheFolder();
    void importSetNeedsQueuedTemplates();
    void testDialogBuildsCommandLines();
    void confirmFillsTheHashesMap();

private:
    void addGlobal(int uid, const QString &name, const QString &fileName = QString());
    void open();
    QPushButton *button(const QString &name) const { return m_editor->findChild<QPushButton *>(name); }
    QComboBox *combo() const { return m_editor->templatesCombo(); }
    QString workingName(int uid) const;

    // Both managers are allocated in init and destroyed in cleanup for every test, so no template
    // carries over from one test to the next.
    RManager *m_global = nullptr;
    RManager *m_working = nullptr;
    // The editor's in-use callback reads this set each time it is called, so a test sets it before
    // open or at any later point before the check.
    QSet<int> m_inUse;
    // Reset first in cleanup, because the editor holds raw pointers to both managers.
    std::unique_ptr<templateseditor> m_editor;
};

void TemplatesEditorTest::init()
{
    m_global = RManager::allocateClass();
    m_working = RManager::allocateClass();
    m_inUse.clear();
}

void TemplatesEditorTest::cleanup()
{
    m_editor.reset();
    RManager::destroyClass(m_global);
    RManager::destroyClass(m_working);
}

void TemplatesEditorTest::addGlobal(int uid, const QString &name, const QString &fileName)
{
    QString error;
    // Parses into the global set only. The file name defaults to "t<uid>.py", so UID 3 gives
    // t3.py, which later tests expect in the file name label, the exported file and a refusal
    // message. Release drops the reference that parsePython returned.
    RTemplate *templ = m_global->parsePython(commandTemplate(uid, name),
                                             fileName.isEmpty() ? QStringLiteral("t%1.py").arg(uid) : fileName,
                                             true, error, true);
    QVERIFY2(templ, qPrintable(error));
    templ->Release();
}

void TemplatesEditorTest::open()
{
    // The working set goes first and the global set second; the fourth argument is left
    // default-constructed. The callback returns a copy of m_inUse on each call.
    m_editor.reset(new templateseditor(m_working, m_global, [this] { return m_inUse; }, {}));
    // Shown modeless here, so that only its message boxes are modal.
    m_editor->setWindowModality(Qt::NonModal);
    m_editor->show();
}

QString TemplatesEditorTest::workingName(int uid) const
{
    // An empty name means the UID is missing from the working set, which several tests use to
    // assert absence. The reference from getTemplate is released after the name is copied.
    RTemplate *templ = m_working->getTemplate(uid);
    if (!templ)
        return QString();
    const QString name = templ->getName();
    templ->Release();
    return name;
}

void TemplatesEditorTest::emptySetDoesNothing()
{
    open();
    QCOMPARE(combo()->count(), 0);
    QVERIFY(!button(QStringLiteral("removeTemplate"))->isEnabled());
    ModalDialogDriver driver;
    // With nothing loaded, none of these four buttons may raise any dialog or show the test
    // dialog. The 100 ms wait gives a stray modal box time to appear before the driver's record is
    // checked.
    for (const char *name : {"validateTemplate", "updateTemplate", "testTemplate", "editTemplate"})
        button(QString::fromLatin1(name))->click();
    QTest::qWait(100);
    QVERIFY2(driver.seenDialogs().isEmpty(), qPrintable(driver.seenDialogs().join(QLatin1Char('|'))));
    QVERIFY(!m_editor->testDialog()->isVisible());
}

void TemplatesEditorTest::editingFlagsFollowUndo()
{
    addGlobal(3, QStringLiteral("Mosaic"));
    addGlobal(12, QStringLiteral("Bristle"));
    open();
    // Entries read "<name> (<uid>)" and are sorted by text, so "Bristle (12)" comes before "Mosaic
    // (3)".
    QCOMPARE(combo()->itemText(0), QStringLiteral("Bristle (12)"));
    QCOMPARE(combo()->itemText(1), QStringLiteral("Mosaic (3)"));
    // The first template by UID is shown, wherever sorting puts it.
    QCOMPARE(m_editor->currentUid(), 3);
    QCOMPARE(combo()->currentIndex(), 1);
    QCOMPARE(m_editor->findChild<QLabel *>(QStringLiteral("templateFilename"))->text(), QStringLiteral("t3.py"));
    QVERIFY(!button(QStringLiteral("updateTemplate"))->isEnabled());
    QVERIFY(!m_editor->codeEditor()->document()->isUndoAvailable());

    // A real edit enables Update and disables New, Import and Confirm until the edit is applied or
    // undone; Export stays available.
    QTest::keyClicks(m_editor->codeEditor(), QStringLiteral("# note"));
    QVERIFY(button(QStringLiteral("updateTemplate"))->isEnabled());
    for (const char *name : {"newTemplate", "importTemplate", "confirmChanges"})
        QVERIFY(!button(QString::fromLatin1(name))->isEnabled());
    QVERIFY(button(QStringLiteral("exportTemplate"))->isEnabled());

    // Leaving the template asks; No keeps it.
    ModalDialogDriver driver;
    driver.pressButton(QStringLiteral("No"));
    // Moving to index 0 (Bristle) with an unapplied edit raises the leave prompt; No puts the
    // combo back on Mosaic and keeps UID 3 current.
    combo()->setCurrentIndex(0);
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(combo()->currentIndex(), 1);
    QCOMPARE(m_editor->currentUid(), 3);

    // Undoing every step restores the loaded text, so Update is disabled and Confirm enabled
    // again.
    while (m_editor->codeEditor()->document()->isUndoAvailable())
        m_editor->codeEditor()->undo();
    QVERIFY(!button(QStringLiteral("updateTemplate"))->isEnabled());
    QVERIFY(button(QStringLiteral("confirmChanges"))->isEnabled());

    // The text was changed once: discarding still asks.
    driver.pressButton(QStringLiteral("No"));
    // No keeps the editor open; the later reject with Yes closes it with the Rejected result.
    button(QStringLiteral("discardChanges"))->click();
    QVERIFY(driver.waitUntilDone());
    QVERIFY(m_editor->isVisible());
    driver.pressButton(QStringLiteral("Yes"));
    m_editor->reject();
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(m_editor->result(), int(QDialog::Rejected));
}

void TemplatesEditorTest::updateChangesOnlyTheWorkingSet()
{
    addGlobal(12, QStringLiteral("Bristle"));
    open();
    // Update reparses the edited text into the working set only: the working template becomes
    // "Bristle 4" while the global one keeps "Bristle". The combo label follows, Update turns off
    // and the undo history is cleared.
    replaceText(m_editor->codeEditor(), QStringLiteral("\"Bristle\""), QStringLiteral("\"Bristle 4\""));
    button(QStringLiteral("updateTemplate"))->click();
    QCOMPARE(workingName(12), QStringLiteral("Bristle 4"));
    RTemplate *global = m_global->getTemplate(12);
    QCOMPARE(global->getName(), QStringLiteral("Bristle"));
    global->Release();
    QCOMPARE(combo()->itemText(0), QStringLiteral("Bristle 4 (12)"));
    QVERIFY(!button(QStringLiteral("updateTemplate"))->isEnabled());
    QVERIFY(button(QStringLiteral("confirmChanges"))->isEnabled());
    QVERIFY(!m_editor->codeEditor()->document()->isUndoAvailable());
}

void TemplatesEditorTest::validationRefusesAnotherUid()
{
    addGlobal(12, QStringLiteral("Bristle"));
    open();
    ModalDialogDriver driver;
    // Validate on unchanged text reports success in a message box that OK closes.
    driver.pressButton(QStringLiteral("OK"));
    button(QStringLiteral("validateTemplate"))->click();
    QVERIFY(driver.waitUntilDone());
    QVERIFY(driver.seenDialogs().last().contains(QLatin1String("Template content syntactically valid!")));

    // With setID(99), Update refuses a template whose UID differs from the loaded one; the working
    // set keeps UID 12 as it was and gains no UID 99.
    replaceText(m_editor->codeEditor(), QStringLiteral("setID(12)"), QStringLiteral("setID(99)"));
    driver.pressButton(QStringLiteral("OK"));
    button(QStringLiteral("updateTemplate"))->click();
    QVERIFY(driver.waitUntilDone());
    QVERIFY(driver.seenDialogs().last().contains(QLatin1String("Invalid UID assigned to existing template!")));
    QCOMPARE(workingName(12), QStringLiteral("Bristle"));
    QVERIFY(!m_working->getTemplate(99));

    // Dropping the closing parenthesis makes the text unparsable, so Validate reports a parse
    // error instead of a UID error.
    replaceText(m_editor->codeEditor(), QStringLiteral("setID(99)"), QStringLiteral("setID(99"));
    driver.pressButton(QStringLiteral("OK"));
    button(QStringLiteral("validateTemplate"))->click();
    QVERIFY(driver.waitUntilDone());
    QVERIFY(driver.seenDialogs().last().contains(QLatin1String("Error while parsing the template:")));
}

void TemplatesEditorTest::createFromSkeletonUsesTheChosenUid()
{
    addGlobal(3, QStringLiteral("Mosaic"));
    open();
    // Armed before the slot is invoked by name, since the slot blocks in the properties dialog
    // until it is answered.
    answerTemplateProperties(QStringLiteral("slices.py"), QStringLiteral("12"));
    QMetaObject::invokeMethod(m_editor.get(), "slotCreateFromSF");
    RTemplate *created = m_working->getTemplate(12);
    QVERIFY(created);
    // The created template must carry the chosen UID 12, the chosen file name and all three
    // platforms enabled, and must become the current entry with its UID shown in the label.
    QVERIFY(created->getContent().contains(QLatin1String("self.setID(12)")));
    QVERIFY(!created->getContent().contains(QLatin1String("self.setID(5)")));
    QCOMPARE(created->getFileName(), QStringLiteral("slices.py"));
    QVERIFY(created->getPlatformWindows().getEnabledByDefault());
    QVERIFY(created->getPlatformOSX().getEnabledByDefault());
    QVERIFY(created->getPlatformLinux().getEnabledByDefault());
    created->Release();
    QCOMPARE(m_editor->currentUid(), 12);
    QCOMPARE(combo()->currentText(), QStringLiteral("Image slicing template (12)"));
    QCOMPARE(m_editor->findChild<QLabel *>(QStringLiteral("templateUniqueId"))->text(), QStringLiteral("12"));

    // The proposal of a new template may not take another's file name.
    QStringList refusals;
    answerTemplateProperties(QStringLiteral("t3.py"), QStringLiteral("40"), &refusals);
    QMetaObject::invokeMethod(m_editor.get(), "slotCreateFromMF");
    // Exactly one refusal is seen; the helper then cancels the dialog, so no template 40 is
    // created.
    QCOMPARE(refusals.size(), 1);
    QVERIFY2(refusals.first().contains(QLatin1String("Filename t3.py already used")), qPrintable(refusals.first()));
    QVERIFY(!m_working->getTemplate(40));
}

void TemplatesEditorTest::propertiesChangeTheUid()
{
    addGlobal(3, QStringLiteral("Mosaic"));
    open();
    // Changing the properties of the current template moves it from UID 3 to 30 under mosaic.py
    // and rewrites setID in its text. The change is left pending, so Update is enabled and Confirm
    // disabled.
    answerTemplateProperties(QStringLiteral("mosaic.py"), QStringLiteral("30"));
    button(QStringLiteral("editTemplate"))->click();
    QVERIFY(!m_working->getTemplate(3));
    RTemplate *moved = m_working->getTemplate(30);
    QVERIFY(moved);
    QCOMPARE(moved->getFileName(), QStringLiteral("mosaic.py"));
    QVERIFY(moved->getContent().contains(QLatin1String("self.setID(30)")));
    moved->Release();
    QCOMPARE(combo()->currentText(), QStringLiteral("Mosaic (30)"));
    QVERIFY(button(QStringLiteral("updateTemplate"))->isEnabled());   // properties pending
    QVERIFY(!button(QStringLiteral("confirmChanges"))->isEnabled());
}

void TemplatesEditorTest::propertiesRefuseUidsOfQueuedJobs()
{
    addGlobal(3, QStringLiteral("Mosaic"));
    // UID 3 is reported as held by a queued job, so moving it to 31 must be refused.
    m_inUse = {3};
    open();
    QStringList seen;
    // Both timers are armed before the click: the first answers the properties dialog, the second
    // closes the message box that follows it, and template 3 stays in place.
    answerTemplateProperties(QStringLiteral("t3.py"), QStringLiteral("31"));
    acknowledgeNextMessage(&seen);
    button(QStringLiteral("editTemplate"))->click();
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.first().contains(QLatin1String("actually allocated in your job queue")), qPrintable(seen.first()));
    RTemplate *kept = m_working->getTemplate(3);
    QVERIFY(kept);
    kept->Release();
}

void TemplatesEditorTest::removeRespectsTheQueue()
{
    addGlobal(3, QStringLiteral("Mosaic"));
    addGlobal(12, QStringLiteral("Bristle"));
    m_inUse = {12};
    open();
    combo()->setCurrentIndex(0);
    QCOMPARE(m_editor->currentUid(), 12);
    ModalDialogDriver driver;
    // Yes answers the removal question, then OK closes the refusal naming the queue, since UID 12
    // is in use; Bristle stays.
    driver.pressButton(QStringLiteral("Yes")).pressButton(QStringLiteral("OK"));
    button(QStringLiteral("removeTemplate"))->click();
    QVERIFY(driver.waitUntilDone());
    QVERIFY(driver.seenDialogs().last().contains(QLatin1String("Template is currently used inside your queue")));
    QCOMPARE(workingName(12), QStringLiteral("Bristle"));

    combo()->setCurrentIndex(1);
    QCOMPARE(m_editor->currentUid(), 3);
    // Mosaic is not in use, so one Yes removes it; the combo drops to one entry and the editor
    // moves to UID 12.
    driver.pressButton(QStringLiteral("Yes"));
    button(QStringLiteral("removeTemplate"))->click();
    QVERIFY(driver.waitUntilDone());
    QVERIFY(!m_working->getTemplate(3));
    QCOMPARE(combo()->count(), 1);
    QCOMPARE(m_editor->currentUid(), 12);
}

void TemplatesEditorTest::exportSetWritesOnlyInsideTheFolder()
{
    addGlobal(3, QStringLiteral("Mäya"));
    // The file name "../escape.py" would resolve outside the chosen folder. Export must refuse
    // that file with a "Cannot write file" message and write nothing beside out, while t3.py is
    // still written with its non-ASCII name as UTF-8.
    addGlobal(12, QStringLiteral("Escape"), QStringLiteral("../escape.py"));
    open();
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
    const QString out = dir.filePath(QStringLiteral("out"));
    // The path chooser replaces the folder prompt and returns out whatever arguments it gets.
    m_editor->setPathChooser([&](templateseditor::PathKind, const QString &, const QString &, const QString &) {
        return out;
    });
    ModalDialogDriver driver;
    driver.pressButton(QStringLiteral("OK"));
    QMetaObject::invokeMethod(m_editor.get(), "slotExportSet");
    QVERIFY(driver.waitUntilDone());
    QVERIFY(driver.seenDialogs().last().contains(QLatin1String("Cannot write file")));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("escape.py"))));
    QFile written(out + QStringLiteral("/t3.py"));
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(written.readAll().contains(QStringLiteral("Mäya").toUtf8()));
}

void TemplatesEditorTest::importSetNeedsQueuedTemplates()
{
    addGlobal(3, QStringLiteral("Mosaic"));
    m_inUse = {3};
    open();
    QTemporaryDir dir;
    auto write = [&](const QString &name, const QString &text) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    };
    // The first import offers only b.py with UID 7. The folder lacks queued template 3, so the
    // whole import is refused: Mosaic is kept and UID 7 is not added.
    write(QStringLiteral("b.py"), commandTemplate(7, QStringLiteral("Nüke")));
    m_editor->setPathChooser([&](templateseditor::PathKind, const QString &, const QString &, const QString &) {
        return dir.path();
    });
    ModalDialogDriver driver;
    driver.pressButton(QStringLiteral("OK"));
    QMetaObject::invokeMethod(m_editor.get(), "slotImportSet");
    QVERIFY(driver.waitUntilDone());
    QVERIFY(driver.seenDialogs().last().contains(QLatin1String("do not contain one or more template(s)")));
    QCOMPARE(workingName(3), QStringLiteral("Mosaic"));
    QVERIFY(workingName(7).isEmpty());

    // With A.py holding UID 3, the second import replaces Mosaic by "Mosaic 2" and adds Nüke. No
    // button is armed, as no dialog is expected.
    write(QStringLiteral("A.py"), commandTemplate(3, QStringLiteral("Mosaic 2")));
    QMetaObject::invokeMethod(m_editor.get(), "slotImportSet");
    QCOMPARE(workingName(3), QStringLiteral("Mosaic 2"));
    QCOMPARE(workingName(7), QStringLiteral("Nüke"));
    QCOMPARE(combo()->count(), 2);
    QVERIFY(driver.errors().isEmpty());
}

void TemplatesEditorTest::testDialogBuildsCommandLines()
{
    addGlobal(12, QStringLiteral("Bristle"));
    open();
    button(QStringLiteral("testTemplate"))->click();
    templatesTestDialog *test = m_editor->testDialog();
    QVERIFY(test->isVisible());
    auto *build = test->findChild<QPushButton *>(QStringLiteral("buildCommandLines"));
    build->click();
    // Only the enabled platforms appear, each as "Platform: <name>", its command line and two
    // blank lines, using the default scene a.ma. The second click must give the same text, so a
    // build replaces the output rather than appending to it.
    const QString expected = QStringLiteral("Platform: Windows\nrender 1 a.ma\n\n\nPlatform: Linux\nrender 2 a.ma\n\n\n");
    QCOMPARE(test->output(), expected);
    build->click();
    QCOMPARE(test->output(), expected);

    // A Python error on the second platform leaves the output as it was.
    auto *panel = qobject_cast<TemplateFieldsPanel *>(test->panel());
    QVERIFY(panel);
    // With fail.ma the Linux call raises; the message carries the Python error text and the
    // previous output stays.
    panel->field(QStringLiteral("SCENE"))->setText(QStringLiteral("fail.ma"));
    ModalDialogDriver driver;
    driver.pressButton(QStringLiteral("OK"));
    build->click();
    QVERIFY(driver.waitUntilDone());
    QVERIFY(driver.seenDialogs().last().contains(QLatin1String("Template error:")));
    QVERIFY(driver.seenDialogs().last().contains(QLatin1String("broken on linux")));
    QCOMPARE(test->output(), expected);

    // After an Update the open test dialog shows the new version.
    replaceText(m_editor->codeEditor(), QStringLiteral("\"render %d %s\""), QStringLiteral("\"draw %d %s\""));
    // The open test dialog is not reopened; the panel's field still takes the new scene b.ma, and
    // the output uses the updated "draw" command.
    button(QStringLiteral("updateTemplate"))->click();
    panel->field(QStringLiteral("SCENE"))->setText(QStringLiteral("b.ma"));
    build->click();
    QVERIFY(test->output().startsWith(QLatin1String("Platform: Windows\ndraw 1 b.ma\n")));
}

void TemplatesEditorTest::confirmFillsTheHashesMap()
{
    addGlobal(3, QStringLiteral("Mosaic"));
    addGlobal(12, QStringLiteral("Bristle"));
    open();
    ModalDialogDriver driver;
    // The first Confirm asks and No keeps the editor open. Yes accepts it, and the working
    // manager's hashes map then holds one entry per template, two here.
    driver.pressButton(QStringLiteral("No"));
    button(QStringLiteral("confirmChanges"))->click();
    QVERIFY(driver.waitUntilDone());
    QVERIFY(m_editor->isVisible());
    driver.pressButton(QStringLiteral("Yes"));
    button(QStringLiteral("confirmChanges"))->click();
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(m_editor->result(), int(QDialog::Accepted));
    QCOMPARE(m_working->getInternalHashesMap().size(), 2);
}

int runTemplatesEditorTests(int argc, char **argv)
{
    // Entry point that runs this suite with QTest; the return value is QTest's failure count.
    TemplatesEditorTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_templateseditor.moc"
