// Presets: the configuration presets file and dialog, the submission
// presets menu of the panel's bar and the submission presets manager.
#include <TestProfile.h>
#include "SubmissionTestCase.h"

#include <submission/ConfigPresetsFile.h>
#include <submission/SubmissionView.h>
#include <submission/SubmissionViewBar.h>
#include <submission/advparams.h>
#include <submission/cmdPresets.h>
#include <submission/manageConfigPresets.h>
#include <submission/manageSubmissionPresets.h>

#include <ExtVariantManager.h>
#include <QtVariantProperty.h>
#include <jobs/job.h>
#include <jobs/jobPreset.h>
#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>
#include <templates/templatesModel.h>

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>


namespace {

// Python body given to testTemplateSource for both test engines: NOTE is a plain item, CUSTOM and
// GAMMA sit in a "Flags" group. onBuildAdditionalParameters returns "-g " plus GAMMA, then CUSTOM
// only when its activator is ticked. For example, GAMMA 1.8 with CUSTOM "--fast" ticked gives "-g
// 1.8 --fast". The "boom" check runs before the activator test, so that value raises whether
// CUSTOM is ticked or not.
const char *const kPresetTemplate = R"(
		self.addSubmissionItem(RTemplateAPI.RTemplateItemString("NOTE", "Note", "A note", "", 0, 0, 0))
		self.addSubmissionAdditionalItem("Flags", RTemplateAPI.RTemplateItemString("CUSTOM", "Custom flags", "Extra", "", 1, 0, 0))
		self.addSubmissionAdditionalItem("Flags", RTemplateAPI.RTemplateItemDouble("GAMMA", "Gamma", "Gamma", "2.2", 0, 0, 0))
	def onBuildAdditionalParameters(self, attributes):
		if attributes.getString("CUSTOM") == "boom":
			raise RuntimeError("flags failed")
		text = "-g " + attributes.getString("GAMMA")
		if attributes.getState("CUSTOM"):
			text += " " + attributes.getString("CUSTOM")
		return text
	def onBuildCommandLine(self, platform, job, chunk, prefs, instance):
		return ""
)";

// Overwrites path with content and returns the same bytes; if the file cannot be opened, nothing
// is written and no error is reported.
QByteArray writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return content;
}

// Builds a preset from a job with id -1 that carries only a template id and NOTE; the preset is
// heap-allocated and belongs to the caller, and every test frees its list with qDeleteAll.
jobPreset *presetOf(int templateId, const QString &name, const QString &note = QString())
{
    job source(-1);
    source.setTemplateID(templateId);
    source.setAttributeString(QStringLiteral("NOTE"), note, true, false);
    auto *preset = new jobPreset(&source);
    preset->setName(name);
    return preset;
}

// Collects item texts in row order so a whole list can be checked with one QCOMPARE.
QStringList texts(const QListWidget *list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result.append(list->item(i)->text());
    return result;
}

// Both engines, ids 31 and 32, share one body, so their fields match and the tests tell them apart
// only by id and by the names "Preset engine 31" and "Preset engine 32".
QList<QPair<QString, QString>> templateSources()
{
    QList<QPair<QString, QString>> sources;
    for (int id : {31, 32}) {
        const QString name = QStringLiteral("Preset engine %1").arg(id);
        sources.append({name + QStringLiteral(".py"), testTemplateSource(id, name, QStringLiteral("kTemplateMultiframe"),
                                                                         QString::fromLatin1(kPresetTemplate))});
    }
    return sources;
}

} // namespace

class SubmissionPresetsTest : public SubmissionTestCase
{
    Q_OBJECT

public:
    // The base class receives both sources; the tests then reach them through m_templates.manager
    // and m_templates.model.
    SubmissionPresetsTest() : SubmissionTestCase(templateSources()) {}

private Q_SLOTS:
    void configFileRoundTrip();
    void configFileEdges_data();
    void configFileEdges();
    void configDialog();
    void presetsMenuOfTheTemplate();
    void addPresetRefusesTakenAndEmptyNames();
    void submissionPresetsManager();
    void commandLinePresetsFile();
    void commandLinePresetsManager();

private:
    // One directory lives as long as the test object, so every slot shares it; edges.xml is
    // overwritten by each data row.
    QTemporaryDir m_dir;
};

// The Windows value holds a newline and a NUL, so its length of 16 is given explicitly; the Linux
// name has non-ASCII letters. The read target starts with a stale Mac entry to show that read
// replaces groups rather than merging into them.
void SubmissionPresetsTest::configFileRoundTrip()
{
    const QString path = m_dir.filePath(QStringLiteral("ConfigPresets.xml"));
    ConfigPresetMaps maps;
    maps.windowsPresets.insert(QStringLiteral("Render farm"), QByteArray("win\nrecord\0bytes", 16));
    maps.linuxPresets.insert(QStringLiteral("Ünïcode"), QByteArray("linux"));
    QString error;
    QVERIFY2(ConfigPresetsFile::write(path, maps, &error), qPrintable(error));
    ConfigPresetMaps back;
    back.macPresets.insert(QStringLiteral("stale"), "x");
    QVERIFY2(ConfigPresetsFile::read(path, back, &error), qPrintable(error));
    QCOMPARE(back.windowsPresets, maps.windowsPresets);
    QCOMPARE(back.linuxPresets, maps.linuxPresets);
    // The file holds all three groups, so the empty Mac group empties it.
    QVERIFY(back.macPresets.isEmpty());
}

// Each row gives the raw file, whether read succeeds, and the Linux and Windows keys expected
// afterwards. The maps are seeded with Linux "old" and Windows "kept". No row has a Windows group,
// so "kept" always survives.
void SubmissionPresetsTest::configFileEdges_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QStringList>("linux");
    QTest::addColumn<QStringList>("windows");
    const QByteArray head = "<?xml version=\"1.0\"?><!DOCTYPE Rovane><Rovane version=\"8.0\">";
    // The Data elements hold base64; a file with only a Linux group replaces "old" and leaves
    // Windows alone.
    QTest::newRow("only linux") << head + "<LinuxPresets><Preset><Name>a</Name><Data>YQ==</Data></Preset>"
                                          "</LinuxPresets></Rovane>"
                                << true << QStringList{"a"} << QStringList{"kept"};
    // A Preset with an empty Name or empty Data is skipped, and the unknown Other element is
    // ignored. The Linux group still replaces "old", so it ends empty.
    QTest::newRow("empty name or data dropped")
        << head + "<LinuxPresets><Preset><Name></Name><Data>YQ==</Data></Preset>"
                  "<Preset><Name>b</Name><Data></Data></Preset><Other/></LinuxPresets></Rovane>"
        << true << QStringList{} << QStringList{"kept"};
    // Both entries are named c; the check in configFileEdges shows that the later one's data is
    // kept.
    QTest::newRow("same name twice") << head + "<LinuxPresets><Preset><Name>c</Name><Data>YQ==</Data></Preset>"
                                               "<Preset><Name>c</Name><Data>Yg==</Data></Preset></LinuxPresets></Rovane>"
                                     << true << QStringList{"c"} << QStringList{"kept"};
    // With version 7.0 and no DOCTYPE, read fails and sets an error, and Linux keeps "old" because
    // nothing was replaced.
    QTest::newRow("version 7.0") << QByteArray("<?xml version=\"1.0\"?><Rovane version=\"7.0\"><LinuxPresets/></Rovane>")
                                 << false << QStringList{"old"} << QStringList{"kept"};
    // Truncated XML also fails, yet Linux ends empty: a failed read does not promise that the maps
    // are untouched.
    QTest::newRow("malformed") << head + "<LinuxPresets><Preset><Name>d</Name>" << false << QStringList{}
                               << QStringList{"kept"};
}

// The error string must be non-empty exactly when read returns false.
void SubmissionPresetsTest::configFileEdges()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readable);
    QFETCH(QStringList, linux);
    QFETCH(QStringList, windows);
    const QString path = m_dir.filePath(QStringLiteral("edges.xml"));
    writeFile(path, content);
    ConfigPresetMaps maps;
    maps.linuxPresets.insert(QStringLiteral("old"), "o");
    maps.windowsPresets.insert(QStringLiteral("kept"), "k");
    QString error;
    QCOMPARE(ConfigPresetsFile::read(path, maps, &error), readable);
    QCOMPARE(error.isEmpty(), readable);
    QCOMPARE(maps.linuxPresets.keys(), linux);
    QCOMPARE(maps.windowsPresets.keys(), windows);
    // Only this row checks a value: of two same-named presets, the later one wins.
    if (QTest::currentDataTag() == QByteArray("same name twice"))
        QCOMPARE(maps.linuxPresets.value(QStringLiteral("c")), QByteArray("b"));
}

// The dialog edits a working copy of the console's maps. No presets show until a platform row is
// picked, and row 1 is the Linux group. Presets are listed in key order.
void SubmissionPresetsTest::configDialog()
{
    ConfigPresetMaps console;
    console.linuxPresets.insert(QStringLiteral("beta"), "b");
    console.linuxPresets.insert(QStringLiteral("Alpha"), "a");
    RecordingPrompts prompts;
    {
        manageConfigPresets dialog(console, prompts);
        QCOMPARE(dialog.presetsList()->count(), 0);
        dialog.platformsList()->setCurrentRow(1);
        QCOMPARE(texts(dialog.presetsList()), (QStringList{"Alpha", "beta"}));
        // Row 0 is "Alpha". After the rename to "gamma", the list re-sorts and the selection is
        // cleared, so row 0 must be picked again, now "beta", before duplicating.
        dialog.presetsList()->setCurrentRow(0);
        // A taken name and an empty one are refused, then the rename goes.
        prompts.answers = QStringList{"beta", "", "gamma"};
        dialog.renamePreset();
        QCOMPARE(prompts.shown, (QStringList{"Preset name already exists!", "Preset name cannot be empty!"}));
        QCOMPARE(texts(dialog.presetsList()), (QStringList{"beta", "gamma"}));
        QVERIFY(dialog.presetsList()->selectedItems().isEmpty());
        dialog.presetsList()->setCurrentRow(0);
        prompts.answers = QStringList{"beta copy"};
        // The duplicate gets the source's bytes under the new name.
        dialog.duplicatePreset();
        QCOMPARE(dialog.workingMaps().linuxPresets.value(QStringLiteral("beta copy")), QByteArray("b"));
        dialog.presetsList()->setCurrentRow(0);
        // Row 0 is still "beta", so deleting it leaves the copy and "gamma"; reject then throws
        // all of these edits away.
        dialog.deletePreset();
        QCOMPARE(texts(dialog.presetsList()), (QStringList{"beta copy", "gamma"}));
        dialog.reject();
    }
    // Cancel leaves the console's maps alone; OK hands the working maps over.
    QCOMPARE(console.linuxPresets.keys(), (QStringList{"Alpha", "beta"}));
    // A fresh dialog starts again from the untouched console maps; in the Linux group row 1 is
    // "beta", and accept copies the working maps back over the console's.
    manageConfigPresets dialog(console, prompts);
    dialog.platformsList()->setCurrentRow(1);
    dialog.presetsList()->setCurrentRow(1);
    dialog.deletePreset();
    dialog.accept();
    QCOMPARE(console.linuxPresets.keys(), QStringList{"Alpha"});
}

// The view starts on template 31 through defaultEngine. The menu shows fixed actions, then only
// that template's presets, sorted by name and with each duplicate name once, so "other" of
// template 32 is left out.
void SubmissionPresetsTest::presetsMenuOfTheTemplate()
{
    RecordingSession session;
    RecordingPrompts prompts;
    SubmissionDefaults defaults;
    defaults.defaultEngine = 31;
    SubmissionView view(-1, -1, m_templates.manager, m_templates.model, session, prompts, defaults);
    QList<jobPreset *> presets{presetOf(31, QStringLiteral("zeta"), QStringLiteral("first zeta")),
                               presetOf(32, QStringLiteral("other")), presetOf(31, QStringLiteral("alpha")),
                               presetOf(31, QStringLiteral("zeta"), QStringLiteral("second zeta"))};
    SubmissionViewBar bar(&view, prompts);
    bar.setPresets(&presets, m_templates.model);
    bar.preparePresetsMenu();
    QStringList entries;
    for (QAction *action : bar.presetsMenu()->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(entries, (QStringList{"Defaults", "-", "Add preset", "Manage presets", "-", "alpha", "zeta"}));

    // The later of two same-named presets is the one applied.
    bar.presetsMenu()->actions().last()->trigger();
    QCOMPARE(view.templateField(QStringLiteral("NOTE"))->value().toString(), QStringLiteral("second zeta"));
    // The key "99" matches no preset; only that the call returns is checked, as setDefaults then
    // resets NOTE to its empty default.
    bar.presetAction(QStringLiteral("99"));
    bar.setDefaults();
    QCOMPARE(view.templateField(QStringLiteral("NOTE"))->value().toString(), QString());
    qDeleteAll(presets);
}

// Names are checked only against the current template's presets, so "elsewhere", used by template
// 32, is accepted for 31. A name of spaces only counts as empty.
void SubmissionPresetsTest::addPresetRefusesTakenAndEmptyNames()
{
    RecordingSession session;
    RecordingPrompts prompts;
    SubmissionDefaults defaults;
    defaults.defaultEngine = 31;
    SubmissionView view(-1, -1, m_templates.manager, m_templates.model, session, prompts, defaults);
    QList<jobPreset *> presets{presetOf(31, QStringLiteral("taken")), presetOf(32, QStringLiteral("elsewhere"))};
    SubmissionViewBar bar(&view, prompts);
    bar.setPresets(&presets, m_templates.model);
    view.templateField(QStringLiteral("NOTE"))->setValue(QStringLiteral("from the form"));

    // Each prompt proposes "New preset". The new preset is appended and takes NOTE from the form
    // and the view's template id.
    prompts.answers = QStringList{"taken", "  ", "elsewhere"};
    bar.addPreset();
    QCOMPARE(prompts.shown, (QStringList{"Preset name already exists!", "Preset name cannot be empty!"}));
    QCOMPARE(prompts.proposed, (QStringList{"New preset", "New preset", "New preset"}));
    QCOMPARE(presets.size(), 3);
    QString note;
    QVERIFY(presets.last()->job()->attributeString(QStringLiteral("NOTE"), note));
    QCOMPARE(note, QStringLiteral("from the form"));
    QCOMPARE(presets.last()->job()->getTemplateID(), 31);
    // With no answers left the prompt counts as cancelled and nothing is added.
    bar.addPreset();  // cancelled
    QCOMPARE(presets.size(), 3);
    qDeleteAll(presets);
}

// The two presets named "one" belong to different templates; the manager lists template names from
// the model and then each template's presets separately.
void SubmissionPresetsTest::submissionPresetsManager()
{
    QList<jobPreset *> presets{presetOf(31, QStringLiteral("one")), presetOf(32, QStringLiteral("one")),
                               presetOf(31, QStringLiteral("two"))};
    RecordingPrompts prompts;
    {
        manageSubmissionPresets dialog(presets, m_templates.model, prompts);
        QCOMPARE(texts(dialog.templatesList()), (QStringList{"Preset engine 31", "Preset engine 32"}));
        dialog.templatesList()->setCurrentRow(0);
        QCOMPARE(texts(dialog.presetsList()), (QStringList{"one", "two"}));
        // Duplicating "one" proposes the name plus " Copy". The copy is appended at the end of the
        // list, not sorted in, and reject then drops it from the caller's list.
        dialog.presetsList()->setCurrentRow(0);
        // The proposed copy name works once; the source's name is refused.
        prompts.answers = QStringList{"one", "one Copy"};
        dialog.duplicatePreset();
        QCOMPARE(prompts.proposed.last(), QStringLiteral("one Copy"));
        QCOMPARE(prompts.shown, QStringList{"Preset name already exists!"});
        QCOMPARE(texts(dialog.presetsList()), (QStringList{"one", "two", "one Copy"}));
        dialog.reject();
    }
    QCOMPARE(presets.size(), 3);
    // Row 1 is template 32, whose only preset is index 1 of the caller's list. Accept writes the
    // rename into that object in place, keeping its position and template.
    manageSubmissionPresets dialog(presets, m_templates.model, prompts);
    dialog.templatesList()->setCurrentRow(1);
    dialog.presetsList()->setCurrentRow(0);
    prompts.answers = QStringList{"One"};
    dialog.renamePreset();
    dialog.accept();
    QCOMPARE(presets.size(), 3);
    QCOMPARE(presets.at(1)->name(), QStringLiteral("One"));
    QCOMPARE(presets.at(1)->job()->getTemplateID(), 32);
    qDeleteAll(presets);
}

// The path is built from the folder and the template id. CUSTOM is stored active and GAMMA
// inactive, and read must reproduce the name, the command line and the item map exactly.
void SubmissionPresetsTest::commandLinePresetsFile()
{
    // Names, values and built command lines in UTF-8 read back unchanged.
    const QString path = CmdPresetsFile::path(m_dir.path(), 31);
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("cmdPreset_31.xml"));
    cmdPreset preset;
    preset.name = QStringLiteral("Qualité");
    preset.cmdline = QStringLiteral("-g 2.2 --titre «été»");
    preset.items.setString("CUSTOM", QStringLiteral("--titre «été»").toUtf8(), true);
    preset.items.setString("GAMMA", "2.2", false);
    QString error;
    QVERIFY2(CmdPresetsFile::write(path, {&preset}, &error), qPrintable(error));
    QList<cmdPreset *> back;
    // Read appends heap-allocated presets to back, and the caller deletes them. Clearing back
    // afterwards makes the later reads start from an empty list.
    QVERIFY(CmdPresetsFile::read(path, back, &error));
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first()->name, preset.name);
    QCOMPARE(back.first()->cmdline, preset.cmdline);
    QCOMPARE(back.first()->items.getMap(), preset.items.getMap());
    qDeleteAll(back);
    back.clear();

    // Another version reads nothing and says why; a state other than "1"
    // is inactive.
    writeFile(path, "<?xml version=\"1.0\"?><RovaneCmdPresets version=\"7.0\"><Preset><name>a</name></Preset>"
                    "</RovaneCmdPresets>");
    QVERIFY(!CmdPresetsFile::read(path, back, &error));
    QVERIFY(back.isEmpty());
    // The item's state is "true", not "1", so it reads as inactive. The name inside the nested
    // other element does not replace the preset's name "a".
    writeFile(path, "<?xml version=\"1.0\"?><RovaneCmdPresets version=\"8.0\"><Preset><name>a</name>"
                    "<item key=\"CUSTOM\" value=\"x\" state=\"true\"/><other><name>b</name></other></Preset>"
                    "</RovaneCmdPresets>");
    QVERIFY(CmdPresetsFile::read(path, back, &error));
    QByteArray value;
    // The state starts true, so the check shows that getString wrote false.
    bool state = true;
    QVERIFY(back.first()->items.getString("CUSTOM", value, &state));
    QCOMPARE(state, false);
    QCOMPARE(back.first()->name, QStringLiteral("a"));
    qDeleteAll(back);
}

// Each manager loads the presets file of its own template from folder; the one accepted for 31 is
// what the last manager finds. An unknown id makes the manager invalid and shows a single message.
void SubmissionPresetsTest::commandLinePresetsManager()
{
    QTemporaryDir folder;
    RecordingPrompts prompts;
    {
        advparamsManager unknown(m_templates.manager, 99, folder.path(), prompts);
        QVERIFY(!unknown.isValid());
        QCOMPARE(prompts.shown, QStringList{"Invalid template ID specified. Abnormal error!"});
    }
    prompts.shown.clear();
    {
        advparamsManager manager(m_templates.manager, 31, folder.path(), prompts);
        QVERIFY(manager.isValid());
        // With no file yet, the combo holds a placeholder entry.
        QCOMPARE(manager.presetCombo()->currentText(), QStringLiteral("No presets available"));
        // The editor is answered here: the flags are ticked and filled.
        manager.setEditorRun([](advparamsEditor &editor) {
            QtVariantProperty *custom = editor.itemProperty(QStringLiteral("CUSTOM"));
            editor.itemProperty(QStringLiteral("GAMMA"))->setValue(1.8);
            custom->setValue(QStringLiteral("--fast"));
            qobject_cast<ExtVariantManager *>(custom->propertyManager())->setActivator(custom, true);
            editor.accept();
            return true;
        });
        prompts.answers = QStringList{"Fast"};
        manager.addNew();
        QCOMPARE(manager.presets().size(), 1);
        // The command line comes from onBuildAdditionalParameters: "-g " and 1.8, then " --fast"
        // because CUSTOM is ticked.
        QCOMPARE(manager.presets().first()->cmdline, QStringLiteral("-g 1.8 --fast"));
        // A name taken is asked again; cancelling the name drops the preset.
        prompts.answers = QStringList{"Fast"};
        // The only answer, "Fast", is taken. After the refusal the answers run out, so the name
        // counts as cancelled and the second preset is dropped.
        manager.addNew();
        QCOMPARE(prompts.shown, QStringList{"Preset name already exists!"});
        QCOMPARE(manager.presets().size(), 1);
        manager.accept();
        // After accept, the command line of the preset chosen in the combo is returned.
        QCOMPARE(manager.selectedCommandLine(), QStringLiteral("-g 1.8 --fast"));
    }
    // A file of another version is reported with the reader's reason.
    const QString path = CmdPresetsFile::path(folder.path(), 32);
    // The file for template 32 sits in the same folder with a 7.0 root; the message shows its path
    // and, on a second line, the reader's own reason.
    writeFile(path, "<?xml version=\"1.0\"?><RovaneCmdPresets version=\"7.0\"/>");
    prompts.shown.clear();
    {
        advparamsManager old(m_templates.manager, 32, folder.path(), prompts);
        QCOMPARE(prompts.shown, QStringList{QStringLiteral("File %1 is corrupted or wrong version. Cannot load "
                                                           "presets!\nInvalid XML document tag.")
                                                .arg(path)});
    }
    // What OK wrote comes back; a template that raises shows its error and
    // leaves the command line empty.
    advparamsManager again(m_templates.manager, 31, folder.path(), prompts);
    QCOMPARE(again.presetCombo()->currentText(), QStringLiteral("Fast"));
    again.setEditorRun([](advparamsEditor &editor) {
        editor.itemProperty(QStringLiteral("CUSTOM"))->setValue(QStringLiteral("boom"));
        editor.accept();
        return true;
    });
    // modify reruns the editor on the current preset. The template raises on "boom", the message
    // gets the "Template error: " prefix plus the exception text, and the preset's command line is
    // set empty.
    again.modify();
    QVERIFY(prompts.shown.last().startsWith(QLatin1String("Template error: ")));
    QVERIFY(prompts.shown.last().contains(QLatin1String("flags failed")));
    QCOMPARE(again.presets().first()->cmdline, QString());
}

ROVANE_TEST_MAIN(SubmissionPresetsTest)

#include "tst_submission_presets.moc"
