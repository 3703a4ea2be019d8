/*
 * Tests the console preferences dialog against a preferences record that is loaded from and saved
 * to an INI file in a temporary folder, alongside a skins folder that holds one user skin. init
 * builds a fresh folder, skin list and record before each test, and cleanup deletes the skins.
 * context() hands the dialog pointers to these fixture members, so whatever the dialog does on OK
 * or cancel is checked directly on them. Most tests build a dialog, change widgets found by object
 * name, accept or reject it, and then check the record, the skins, the saved settings or the files
 * on disk. Modal prompts opened by a click are answered by a ModalDialogDriver whose replies are
 * queued before that click.
 */
#include "TestProfile.h"
#include "ModalDialogDriver.h"

#include <PreferencesSettings.h>
#include <SecretStore.h>
#include <SkinStore.h>
#include <core/ConsolePreferences.h>
#include <prefs/preferencesDialog.h>
#include <skin.h>
#include <WheelProbe.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The keyring as the console's store sees it, in memory.
class MemoryKeyring : public SecretStore
{
public:
    // Leaves value untouched and returns NotFound for a key never written; there is no failure
    // case besides that.
    Result read(const QString &key, QString &value) override
    {
        if (!secrets.contains(key))
            return NotFound;
        value = secrets.value(key);
        return Ok;
    }
    // Each write succeeds, and writing a key again replaces the earlier value.
    Result write(const QString &key, const QString &value) override
    {
        secrets.insert(key, value);
        return Ok;
    }
    // Public so that a test can check what was stored under a key without going through read.
    QHash<QString, QString> secrets;
};

// Returns a QVariant typed by the widget kind (bool for a check box, the int index for a combo,
// the int value for a spin box, the text for a line edit), so a data row's shown value must use
// the same type; any other widget gives an invalid QVariant that matches no valid expectation.
QVariant widgetValue(QWidget *widget)
{
    if (auto *box = qobject_cast<QCheckBox *>(widget))
        return box->isChecked();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentIndex();
    if (auto *spin = qobject_cast<QSpinBox *>(widget))
        return spin->value();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    return QVariant();
}

// Applies the value with the same type mapping as widgetValue; a widget of any other kind is left
// unchanged without a warning.
void setWidgetValue(QWidget *widget, const QVariant &value)
{
    if (auto *box = qobject_cast<QCheckBox *>(widget))
        box->setChecked(value.toBool());
    else if (auto *combo = qobject_cast<QComboBox *>(widget))
        combo->setCurrentIndex(value.toInt());
    else if (auto *spin = qobject_cast<QSpinBox *>(widget))
        spin->setValue(value.toInt());
    else if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(value.toString());
}

} // namespace

// The preferences dialog over a record read from a settings file and
// written back to one, with the skins of a folder of its own.
class tst_Prefs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controlsLoadAndSave_data();
    void controlsLoadAndSave();
    void cancelLeavesRecordAndDisk();
    void sshPasswordOnlyInKeyring();
    void jobDefaultsFromModels();
    void graphColours();
    void skinsCreateRenameEditDelete();
    void deletingTheCurrentSkin();
    void skinNamesMustBeFileNames_data();
    void skinNamesMustBeFileNames();
    void savingSkinsKeepsForeignFiles();
    void alarmFieldsLineUp_data();
    void alarmFieldsLineUp();
    void wheelScrollsPagesNotFields();

private:
    // Builds a fresh context on each call, pointing at this fixture's record, skin list and
    // current skin, so changes made by the dialog land in members the test can check.
    PreferencesContext context();
    QString settingsPath() const { return dir->filePath(QStringLiteral("console.ini")); }
    QString skinsFolder() const { return dir->filePath(QStringLiteral("skins")); }
    void loadFromSettings();

    // Recreated in init, so each test function and each data row gets an empty settings file
    // location and its own skins folder.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<consolePreferences> prefs;
    // Given to SkinStore::loadSkins as the skins' owner; the skins themselves are deleted
    // explicitly in cleanup.
    QObject skinsOwner;
    QList<skin *> skins;
    // Points into skins; the dialog can change it through the context's currentSkin pointer.
    skin *current = nullptr;
    // Counts calls to the context's applyStyleSheet callback instead of restyling the application.
    int styleSheetApplied = 0;
};

void tst_Prefs::init()
{
    dir.reset(new QTemporaryDir);
    // The skins folder gets a single file, "Mine", so loading yields the built-in skins plus one
    // user skin; later tests count six skins from this.
    QDir().mkpath(skinsFolder());
    QFile user(skinsFolder() + QStringLiteral("/Mine"));
    // A failed open aborts the test here instead of letting it run with no user skin.
    QVERIFY(user.open(QIODevice::WriteOnly));
    user.write("QWidget { color: red; }");
    user.close();
    skins = SkinStore::loadSkins(skinsFolder(), &skinsOwner);
    // The first entry is the built-in "Flat dark", which the skins combo shows at index 0.
    current = skins.first();
    styleSheetApplied = 0;
    prefs.reset(new consolePreferences);
}

void tst_Prefs::cleanup()
{
    // The skins are deleted here and not through skinsOwner, so a test that removes a skin from
    // the list must delete it itself, or it is leaked.
    qDeleteAll(skins);
    skins.clear();
}

PreferencesContext tst_Prefs::context()
{
    PreferencesContext c;
    c.preferences = prefs.get();
    c.skins = &skins;
    c.currentSkin = &current;
    c.skinsOwner = &skinsOwner;
    // Only counts the call, letting tests assert whether and how often the dialog put a skin in
    // force.
    c.applyStyleSheet = [this] { ++styleSheetApplied; };
    return c;
}

void tst_Prefs::loadFromSettings()
{
    QSettings settings(settingsPath(), QSettings::IniFormat);
    // Reads every preference from the INI file in the temporary folder into the fixture's record,
    // replacing the record's defaults with whatever keys the file holds.
    PreferencesSettings::load(*prefs, settings, dir->path());
}

void tst_Prefs::controlsLoadAndSave_data()
{
    // Each row names a widget by object name and its settings key: stored is written to the file,
    // shown is what widgetValue must read after loading, entered is typed in before OK, and saved
    // is what the key holds after saving the record.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QVariant>("shown");
    QTest::addColumn<QVariant>("entered"); // invalid: left as shown
    QTest::addColumn<QString>("saved");

    auto row = [](const char *name, const char *control, const char *key, const char *stored,
                  const QVariant &shown, const QVariant &entered, const char *saved) {
        QTest::newRow(name) << QString::fromLatin1(control) << QString::fromLatin1(key)
                            << QString::fromLatin1(stored) << shown << entered
                            << QString::fromLatin1(saved);
    };
    // General
    row("check updates", "checkUpdates", "behaviours/checkUpdates", "0", false, true, "1");
    row("check services", "checkServices", "behaviours/autocheckServices", "1", true, false, "0");
    row("indent mode", "codeIndentMode", "codeeditor/codeIndentationMode", "1", 1, 0, "0");
    // The combo cannot show mode 5, so it falls back to index 0; with nothing entered, OK writes 0
    // back, replacing the stored 5.
    row("indent mode out of range", "codeIndentMode", "codeeditor/codeIndentationMode", "5", 0,
        QVariant(), "0");
    // An emptied spaces field saves 1, whereas an emptied packet size below saves 0, so each field
    // has its own floor.
    row("spaces emptied", "codeIndentationSpaces", "codeeditor/codeIndentationSpaces", "4", "4",
        "", "1");
    row("auto indent", "codeAutoIndent", "codeeditor/codeAutoIndent", "1", true, false, "0");
    row("management port", "managementPort", "management/managementPort", "9785", "9785", "99",
        "99");
    row("keep management", "keepManagement", "management/keepManagementSocket", "0", false, true,
        "1");
    row("show floating", "showFloating", "behaviours/showFloating", "1", true, false, "0");
    row("paint detailed", "paintDetailed", "behaviours/paintDetailed", "0", false, true, "1");
    row("folders progress", "paintFoldersProgress", "behaviours/foldersProgress", "0", false, true,
        "1");
    row("ask confirm", "askConfirmation", "behaviours/askConfirm", "1", true, false, "0");
    row("instances popups", "showInstancesPopups", "behaviours/showInstancesPopups", "1", true,
        false, "0");
    row("jobs popups", "showJobsPopups", "behaviours/showJobsPopups", "1", true, false, "0");
    row("interactive search", "jobInteractiveSearch", "behaviours/jobInteractiveSearch", "1", true,
        false, "0");
    row("host double click", "hostViewDoubleClickAction", "behaviours/hostViewDoubleClickAction",
        "3", 3, 5, "5");
    row("host double click unknown", "hostViewDoubleClickAction",
        "behaviours/hostViewDoubleClickAction", "9", -1, QVariant(), "-1");
    row("job double click", "jobViewDoubleClickAction", "behaviours/jobViewDoubleClickAction",
        "11", 11, 12, "12");
    row("chunk double click", "chunkViewDoubleClickAction",
        "behaviours/chunkViewDoubleClickAction", "0", 0, 1, "1");
    row("progress style", "jobProgressViewMode", "behaviours/jobProgressViewMode", "2", 2, 1, "1");
    row("text viewer", "textEditor", "viewers/textViewer", "/usr/bin/less", "/usr/bin/less",
        "/usr/bin/more", "/usr/bin/more");
    row("image viewer", "imageEditor", "viewers/imageViewer", "", "", "/usr/bin/display",
        "/usr/bin/display");
    row("help link", "helpLink", "remoteControl/helpLink", "http://127.0.0.1/help",
        "http://127.0.0.1/help", "http://127.0.0.1/doc", "http://127.0.0.1/doc");
    // Jobs
    row("packet size emptied", "packetSize", "jobsDefaults/packetSize", "4", "4", "", "0");
    row("priority", "priority", "jobsDefaults/priority", "50", "50", "70", "70");
    row("max nodes", "maxNodes", "jobsDefaults/maxNodes", "0", "0", "12", "12");
    // Frame numbers are shown with three decimals, so 2.5 reads "2.500"; what is typed is saved as
    // the number, 7.25.
    row("start frame", "startFrame", "jobsDefaults/startFrame", "2.5", "2.500", "7.25", "7.25");
    // Text that does not parse as a number saves as 0.
    row("end frame not a number", "endFrame", "jobsDefaults/endFrame", "10", "10.000", "x", "0");
    row("by frame", "byFrame", "jobsDefaults/byFrame", "1", "1.000", "2", "2");
    row("number by", "numberBy", "jobsDefaults/numberBy", "1", "1", "3", "3");
    row("step by", "stepBy", "jobsDefaults/stepBy", "1", "1", "4", "4");
    // Remote Control
    row("win exec", "winExecutable", "remoteControl/winExec", "mstsc.exe", "mstsc.exe", "rdp.exe",
        "rdp.exe");
    row("win args", "winArguments", "remoteControl/winArgs", "/v:%IP%", "/v:%IP%", "/f /v:%IP%",
        "/f /v:%IP%");
    row("linux exec", "linuxExecutable", "remoteControl/linuxExec", "vnc", "vnc", "rdesk",
        "rdesk");
    row("linux args", "linuxArguments", "remoteControl/linuxArgs", "%IP%", "%IP%", "%HOSTNAME%",
        "%HOSTNAME%");
    row("mac exec", "macExecutable", "remoteControl/macExec", "open", "open", "screen", "screen");
    row("mac args", "macArguments", "remoteControl/macArgs", "vnc://%IP%", "vnc://%IP%", "-x",
        "-x");
    row("ssh exec", "sshExecutable", "remoteControl/sshExec", "/usr/bin/ssh", "/usr/bin/ssh",
        "/usr/local/bin/ssh", "/usr/local/bin/ssh");
    row("ssh args", "sshArguments", "remoteControl/sshArgs", "-l %USER%", "-l %USER%", "%IP%",
        "%IP%");
    row("ssh login", "sshLogin", "remoteControl/sshLogin", "root", "root", "farm", "farm");
    // Alarms
    row("cpu alarm", "enableCpuAlarm", "Alarms/enableCpuAlarm", "1", true, false, "0");
    // A stored 100 is limited to 99 on display, and OK saves the limited value.
    row("cpu percent above range", "cpuAlarmPercent", "Alarms/cpuAlarmPercent", "100", 99,
        QVariant(), "99");
    row("cpu threshold", "cpuAlarmThreshold", "Alarms/cpuAlarmThresold", "60", "60", "120", "120");
    row("cpu sound", "cpuAlarmSound", "Alarms/cpuAlarmSound", "", "", "/tmp/a.wav", "/tmp/a.wav");
    row("cpu play", "cpuAlarmPlaysound", "Alarms/cpuAlarmPlaysound", "1", true, false, "0");
    row("cpu keep", "cpuAlarmKeepPersistance", "Alarms/cpuAlarmKeepPersistance", "1", true, false,
        "0");
    row("cpu loop", "cpuAlarmLoop", "Alarms/cpuAlarmLoop", "1", true, false, "0");
    row("cpu loop delay", "cpuAlarmLoopDelay", "Alarms/cpuAlarmLoopDelay", "10", "10", "30", "30");
    row("ram alarm", "enableRamAlarm", "Alarms/enableRamAlarm", "0", false, true, "1");
    row("swap alarm", "enableSwapAlarm", "Alarms/enableSwapAlarm", "0", false, true, "1");
    row("ram percent", "ramAlarmPercent", "Alarms/ramAlarmPercent", "90", 90, 80, "80");
    row("swap percent", "ramSwapAlarmPercent", "Alarms/ramSwapAlarmPercent", "50", 50, 60, "60");
    row("ram play", "ramAlarmPlaysound", "Alarms/ramAlarmPlaysound", "1", true, false, "0");
    row("ram sound", "ramAlarmSound", "Alarms/ramAlarmSound", "a.wav", "a.wav", "b.wav", "b.wav");
    row("ram keep", "ramAlarmKeepPersistance", "Alarms/ramAlarmKeepPersistance", "0", false, true,
        "1");
    row("ram loop", "ramAlarmLoop", "Alarms/ramAlarmLoop", "0", false, true, "1");
    row("ram loop delay", "ramAlarmLoopDelay", "Alarms/ramAlarmLoopDelay", "10", "10", "", "0");
    row("disk alarm", "enableDiskAlarm", "Alarms/enableDiskAlarm", "0", false, true, "1");
    row("disk percent", "diskAlarmPercent", "Alarms/diskAlarmPercent", "90", 90, 95, "95");
    row("disk play", "diskAlarmPlaySound", "Alarms/diskAlarmPlaySound", "1", true, false, "0");
    row("disk sound", "diskAlarmSound", "Alarms/diskAlarmSound", "", "", "c.wav", "c.wav");
    row("disk keep", "diskAlarmKeepPersistance", "Alarms/diskAlarmKeepPersistance", "1", true,
        false, "0");
    row("disk loop", "diskAlarmLoop", "Alarms/diskAlarmLoop", "1", true, false, "0");
    row("disk loop delay", "diskAlarmLoopDelay", "Alarms/diskAlarmLoopDelay", "10", "10", "5", "5");
    // Graphs Colors
    row("maximum samples zero", "stats_maximum_samples", "Statistics/maximumSamples", "64", "64",
        "0", "1");
}

void tst_Prefs::controlsLoadAndSave()
{
    QFETCH(QString, control);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QVariant, shown);
    QFETCH(QVariant, entered);
    QFETCH(QString, saved);

    {
        // The inner scope destroys this QSettings, writing the key to disk, before
        // loadFromSettings opens the same file.
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue(key, stored);
    }
    loadFromSettings();
    preferencesDialog dialog(context());
    auto *widget = dialog.findChild<QWidget *>(control);
    QVERIFY2(widget, qPrintable(control));
    QCOMPARE(widgetValue(widget), shown);
    // An invalid entered value leaves the widget showing what was loaded, which tests that loading
    // and saving alone round-trip the value.
    if (entered.isValid())
        setWidgetValue(widget, entered);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // Removing the file first means the key can only hold what save writes, not the value stored
    // at the start of this row.
    QFile::remove(settingsPath());
    QSettings settings(settingsPath(), QSettings::IniFormat);
    PreferencesSettings::save(*prefs, settings);
    QCOMPARE(settings.value(key).toString(), saved);
}

// Cancel keeps the record as it was but for an indentation mode the combo
// cannot show; nothing reaches the settings or the skins folder.
void tst_Prefs::cancelLeavesRecordAndDisk()
{
    prefs->codeIndentationMode = 5;
    prefs->packetSize = 8;
    // Colour 3 is captured before the dialog exists, so the check after cancel compares against
    // the record's own value.
    const QColor before = prefs->color(3);
    const QStringList skinFiles = QDir(skinsFolder()).entryList(QDir::Files, QDir::Name);
    preferencesDialog dialog(context());
    dialog.findChild<QLineEdit *>(QStringLiteral("packetSize"))->setText(QStringLiteral("16"));
    dialog.findChild<QCheckBox *>(QStringLiteral("showFloating"))->setChecked(false);
    // Replaces the colour picker with one that returns cyan without opening a window, so the click
    // runs unattended.
    dialog.pickColor = [](const QColor &, QWidget *) { return QColor(Qt::cyan); };
    dialog.colorButton(3)->click();
    QCOMPARE(dialog.editedColor(3), QColor(Qt::cyan));
    // The spy starts after the edit, so it counts only the colorsChanged signals that reject
    // itself might emit.
    QSignalSpy colours(prefs.get(), &consolePreferences::colorsChanged);
    dialog.reject();

    QCOMPARE(prefs->codeIndentationMode, 0);
    QCOMPARE(prefs->packetSize, 8);
    QVERIFY(prefs->showFloating);
    QCOMPARE(prefs->color(3), before);
    QCOMPARE(colours.count(), 0);
    QCOMPARE(styleSheetApplied, 0);
    // init never writes the settings file, so its absence shows the dialog saved nothing on
    // cancel.
    QVERIFY(!QFile::exists(settingsPath()));
    QCOMPARE(QDir(skinsFolder()).entryList(QDir::Files, QDir::Name), skinFiles);
}

// The password field edits the record's password, which the console keeps
// in the keyring: the settings file never holds it.
void tst_Prefs::sshPasswordOnlyInKeyring()
{
    {
        // An older version left it in the clear: it moves to the keyring.
        QSettings settings(settingsPath(), QSettings::IniFormat);
        // A cleartext password under the same key the keyring uses, the case loadSecret must pick
        // up from the file.
        settings.setValue(QStringLiteral("remoteControl/sshPassword"), QStringLiteral("old"));
    }
    MemoryKeyring keyring;
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        PreferencesSettings::load(*prefs, settings, dir->path());
        // Runs after load, on the same settings, so the secret step sees the cleartext key and
        // fills the record's password that the dialog then shows.
        PreferencesSettings::loadSecret(*prefs, settings, keyring);
    }
    preferencesDialog dialog(context());
    auto *password = dialog.findChild<QLineEdit *>(QStringLiteral("sshPassword"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(password->text(), QStringLiteral("old"));
    password->setText(QStringLiteral("s3cret"));
    dialog.accept();

    QSettings settings(settingsPath(), QSettings::IniFormat);
    PreferencesSettings::save(*prefs, settings);
    // saveSecret runs after save, on the same settings, and must leave the password key out of
    // them while the keyring receives the new value.
    QVERIFY(PreferencesSettings::saveSecret(*prefs, settings, keyring));
    // Syncing writes the settings to disk so the raw file read below reflects what save and
    // saveSecret left.
    settings.sync();
    QVERIFY(!settings.contains(QStringLiteral("remoteControl/sshPassword")));
    QCOMPARE(keyring.secrets.value(QStringLiteral("remoteControl/sshPassword")),
             QStringLiteral("s3cret"));
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A check on the raw bytes as well as on the key, so the password cannot survive in the file
    // under any other key.
    QVERIFY(!file.readAll().contains("s3cret"));
}

// Engines come from the templates with an id above 0, sorted by name; the
// pools after "Entire Farm", which stores the empty text.
void tst_Prefs::jobDefaultsFromModels()
{
    QStandardItemModel templates(0, 2);
    // Ids 0 and -2 are not above 0 and drop out; the rest sort by name as Alpha (7), Mid (5), Zeta
    // (3), which is why index 0 later stores 7.
    const QList<QPair<int, QString>> rows = {
        {3, "Zeta"}, {0, "Hidden"}, {7, "Alpha"}, {-2, "Negative"}, {5, "Mid"}};
    for (const auto &entry : rows)
        templates.appendRow({new QStandardItem(QString::number(entry.first)),
                             new QStandardItem(entry.second)});
    QStandardItemModel pools(0, 2);
    // The first column holds a placeholder; the combo shows the names from the second column after
    // "Entire Farm", giving three items.
    for (const char *name : {"farm", "Lighting"})
        pools.appendRow({new QStandardItem(QStringLiteral("x")),
                         new QStandardItem(QString::fromLatin1(name))});

    PreferencesContext c = context();
    c.templates = &templates;
    c.pools = &pools;

    prefs->defaultEngine = 5;
    prefs->defaultPool = QStringLiteral("lighting"); // case differs: no match
    {
        preferencesDialog dialog(c);
        auto *engine = dialog.findChild<QComboBox *>(QStringLiteral("engine"));
        QStringList names;
        for (int i = 0; i < engine->count(); ++i)
            names << engine->itemText(i);
        QCOMPARE(names, (QStringList{"Alpha", "Mid", "Zeta"}));
        // defaultEngine 5 selects the template whose id is 5, shown as "Mid".
        QCOMPARE(engine->currentText(), QStringLiteral("Mid"));
        auto *pool = dialog.findChild<QComboBox *>(QStringLiteral("destinationPool"));
        QCOMPARE(pool->currentText(), QStringLiteral("Entire Farm"));
        QCOMPARE(pool->count(), 3);
        // Index 2 is "Lighting" (after "Entire Farm" and "farm") and engine index 0 is "Alpha",
        // hence the saved 7 and the exact-case pool name.
        pool->setCurrentIndex(2);
        engine->setCurrentIndex(0);
        dialog.accept();
    }
    QCOMPARE(prefs->defaultEngine, 7);
    QCOMPARE(prefs->defaultPool, QStringLiteral("Lighting"));

    prefs->defaultEngine = 99; // no such template: the model's first row
    {
        preferencesDialog dialog(c);
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("engine"))->currentText(),
                 QStringLiteral("Zeta"));
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("destinationPool"))->currentText(),
                 QStringLiteral("Lighting"));
        dialog.findChild<QComboBox *>(QStringLiteral("destinationPool"))->setCurrentIndex(0);
        dialog.accept();
    }
    // The second dialog's OK stores the id of the engine it showed, Zeta's 3, and "Entire Farm" at
    // index 0 stores the empty string.
    QCOMPARE(prefs->defaultEngine, 3);
    QCOMPARE(prefs->defaultPool, QString());

    // Without templates the engine stores 0.
    {
        // context() sets no templates, so this dialog has no engines to offer.
        preferencesDialog dialog(context());
        dialog.accept();
    }
    QCOMPARE(prefs->defaultEngine, 0);
}

// A colour picked for a button reaches the record's index on OK only; a
// cancelled picker changes nothing; OK sets every colour once.
void tst_Prefs::graphColours()
{
    preferencesDialog dialog(context());
    // Index 0 and index 30 are tied to these object names, pinning the order that maps buttons to
    // colour indexes.
    QCOMPARE(dialog.colorButton(0)->objectName(), QStringLiteral("clr_connected_rc"));
    QCOMPARE(dialog.colorButton(30)->objectName(), QStringLiteral("clr_total_out_bytes"));
    for (int i = 0; i < consolePreferences::ColorCount; ++i)
        QCOMPARE(dialog.editedColor(i), prefs->color(i));

    // An invalid colour stands for a picker closed without choosing, and must leave the edited
    // colour as it was.
    dialog.pickColor = [](const QColor &, QWidget *) { return QColor(); };
    dialog.colorButton(0)->click();
    QCOMPARE(dialog.editedColor(0), prefs->color(0));

    dialog.pickColor = [](const QColor &, QWidget *) { return QColor(10, 20, 30); };
    // Clicked by object name to show that "clr_rc_in_bytes" is the button for index 21.
    dialog.findChild<QPushButton *>(QStringLiteral("clr_rc_in_bytes"))->click();
    QCOMPARE(dialog.editedColor(21), QColor(10, 20, 30));
    // The button's icon is redrawn in the new colour: the centre pixel of an 8 by 8 pixmap must be
    // the picked colour.
    QCOMPARE(dialog.colorButton(21)->icon().pixmap(8, 8).toImage().pixelColor(4, 4),
             QColor(10, 20, 30));
    // Before OK only the dialog's copy of the colour has changed, not the record.
    QVERIFY(prefs->color(21) != QColor(10, 20, 30));

    QSignalSpy colours(prefs.get(), &consolePreferences::colorsChanged);
    dialog.accept();
    QCOMPARE(colours.count(), consolePreferences::ColorCount);
    QCOMPARE(prefs->color(21), QColor(10, 20, 30));

    QFile::remove(settingsPath());
    QSettings settings(settingsPath(), QSettings::IniFormat);
    PreferencesSettings::save(*prefs, settings);
    // The saved colour goes under "Statistics/" followed by its index.
    QCOMPARE(settings.value(QStringLiteral("Statistics/21")).value<QColor>(), QColor(10, 20, 30));
}

// A user skin is made from the selected one, renamed, edited, applied and
// deleted; OK makes the selected skin current and puts it in force.
void tst_Prefs::skinsCreateRenameEditDelete()
{
    // Created before the dialog so that its queued answers can reply to the modal prompts each
    // click below opens.
    ModalDialogDriver driver;
    preferencesDialog dialog(context());
    auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("skinsCombo"));
    auto *editor = dialog.findChild<QPlainTextEdit *>(QStringLiteral("styleSheetEdit"));
    auto *rename = dialog.findChild<QPushButton *>(QStringLiteral("renameSkin"));
    auto *remove = dialog.findChild<QPushButton *>(QStringLiteral("deleteSkin"));
    auto *apply = dialog.findChild<QPushButton *>(QStringLiteral("applySkin"));
    // Index 5 is the separator, so the user skin "Mine" is at 6, and skins added later follow it.
    QCOMPARE(combo->count(), 7); // five built in, the separator, "Mine"
    QCOMPARE(combo->itemText(5), QStringLiteral("-----------"));
    QCOMPARE(combo->currentIndex(), 0);
    // Index 0 is a built-in skin, which cannot be renamed, deleted or edited.
    QVERIFY(!rename->isEnabled() && !remove->isEnabled() && !editor->isEnabled());
    QVERIFY(!apply->isEnabled());

    // The separator leads back to the skin selected before.
    combo->setCurrentIndex(5);
    // Choosing the separator moves the selection back to the skin selected before, here index 0.
    QCOMPARE(combo->currentIndex(), 0);

    // Add new: a copy of "Flat dark" under the typed name.
    driver.typeText(QStringLiteral("Night"), QStringLiteral("Ok"));
    dialog.findChild<QPushButton *>(QStringLiteral("addNewSkin"))->click();
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(skins.size(), 7);
    QCOMPARE(skins.last()->name, QStringLiteral("Night"));
    QCOMPARE(skins.last()->styleSheet, skins.first()->styleSheet);
    QCOMPARE(combo->currentText(), QStringLiteral("Night"));
    QVERIFY(rename->isEnabled() && remove->isEnabled() && editor->isEnabled());

    // Rename, a name taken first.
    driver.typeText(QStringLiteral("Mine"), QStringLiteral("Ok"))
        .pressButton(QStringLiteral("Ok"))
        .typeText(QStringLiteral("Midnight"), QStringLiteral("Ok"));
    rename->click();
    QVERIFY(driver.waitUntilDone());
    QVERIFY2(driver.seenDialogs().join('|').contains(QLatin1String("Skin name already exists!")),
             qPrintable(driver.seenDialogs().join('|')));
    QCOMPARE(skins.last()->name, QStringLiteral("Midnight"));
    QCOMPARE(combo->currentText(), QStringLiteral("Midnight"));

    // Edit and apply.
    editor->setPlainText(QStringLiteral("QWidget { color: green; }"));
    // Apply is enabled only while the editor holds changes not yet applied; applying disables it
    // again.
    QVERIFY(apply->isEnabled());
    apply->click();
    QCOMPARE(skins.last()->styleSheet, QStringLiteral("QWidget { color: green; }"));
    QVERIFY(!apply->isEnabled());

    // Editing and leaving asks; No keeps the edits and the selection.
    editor->setPlainText(QStringLiteral("QWidget { color: blue; }"));
    // Choosing another skin with unapplied edits asks first; answering No cancels the switch and
    // keeps the editor's text.
    driver.pressButton(QStringLiteral("No"));
    combo->setCurrentIndex(6);
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(combo->currentText(), QStringLiteral("Midnight"));
    QCOMPARE(editor->toPlainText(), QStringLiteral("QWidget { color: blue; }"));

    // Delete "Mine" (answering Yes to leaving the edits): "Flat dark" is
    // selected.
    driver.pressButton(QStringLiteral("Yes"));
    combo->setCurrentIndex(6);
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(combo->currentText(), QStringLiteral("Mine"));
    driver.pressButton(QStringLiteral("Yes"));
    remove->click();
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(skins.size(), 6);
    // After deleting "Mine", "Midnight" moves up to index 6 and the selection returns to index 0.
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->currentText(), QStringLiteral("Flat dark"));

    // OK with "Midnight" selected makes it the current skin.
    combo->setCurrentIndex(6);
    QCOMPARE(combo->currentText(), QStringLiteral("Midnight"));
    dialog.accept();
    // OK makes the selected skin the current one, records its name as the default, and applies the
    // style sheet exactly once.
    QCOMPARE(current, skins.last());
    QCOMPARE(prefs->defaultskin, QStringLiteral("Midnight"));
    QCOMPARE(styleSheetApplied, 1);
    // An empty list shows no queued answer went unused or met an unexpected dialog.
    QCOMPARE(driver.errors(), QStringList());
}

// The skin in force deleted and the dialog cancelled: the console still
// holds a skin of its own list, never a deleted one.
void tst_Prefs::deletingTheCurrentSkin()
{
    // With the user skin in force, deleting it forces the dialog to pick a replacement for
    // current.
    current = skins.last(); // "Mine"
    ModalDialogDriver driver;
    {
        preferencesDialog dialog(context());
        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("skinsCombo"));
        QCOMPARE(combo->currentText(), QStringLiteral("Mine"));
        driver.pressButton(QStringLiteral("Yes"));
        dialog.findChild<QPushButton *>(QStringLiteral("deleteSkin"))->click();
        QVERIFY(driver.waitUntilDone());
        // Cancelling does not undo the delete: the skin is already gone from the list, and current
        // must not point to the deleted object.
        dialog.reject();
    }
    QCOMPARE(skins.size(), 5);
    QVERIFY(skins.contains(current));
    QCOMPARE(current->name, QStringLiteral("Flat dark"));
    // Although current changed, cancel never applies a style sheet.
    QCOMPARE(styleSheetApplied, 0);
}

void tst_Prefs::skinNamesMustBeFileNames_data()
{
    QTest::addColumn<QString>("name");
    // Each name either contains a path separator, is a special directory entry, or is empty, so
    // none can serve as a single file inside the skins folder.
    QTest::newRow("separator") << QStringLiteral("a/b");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("up and out") << QStringLiteral("../escape");
    QTest::newRow("empty") << QString();
}

// A name that could not be the skin's file in the skins folder is refused
// and asked again; cancelling then adds nothing.
void tst_Prefs::skinNamesMustBeFileNames()
{
    QFETCH(QString, name);
    ModalDialogDriver driver;
    preferencesDialog dialog(context());
    // The name is typed, Ok dismisses the refusal naming file names, and Cancel ends the prompt
    // that is asked again.
    driver.typeText(name, QStringLiteral("Ok"))
        .pressButton(QStringLiteral("Ok"))
        .pressButton(QStringLiteral("Cancel"));
    dialog.findChild<QPushButton *>(QStringLiteral("addNewSkin"))->click();
    QVERIFY(driver.waitUntilDone());
    QVERIFY2(driver.seenDialogs().join('|').contains(QLatin1String("usable as a file name")),
             qPrintable(driver.seenDialogs().join('|')));
    // Still six skins (the built-ins and "Mine"), so the refused name added nothing.
    QCOMPARE(skins.size(), 6);
    QCOMPARE(driver.errors(), QStringList());
}

// Saving the skins after a delete and a rename removes the files those
// skins were read from, never a file the console did not read or write.
void tst_Prefs::savingSkinsKeepsForeignFiles()
{
    // The set of file names the console read from the folder; saveUserSkins receives it by pointer
    // and keeps it current, so later saves know which files are its own.
    QSet<QString> own = SkinStore::userSkinFiles(skins);
    QCOMPARE(own, QSet<QString>{QStringLiteral("Mine")});
    // Put there by another hand after the skins were read.
    QFile foreign(skinsFolder() + QStringLiteral("/notes.txt"));
    QVERIFY(foreign.open(QIODevice::WriteOnly));
    foreign.write("keep me");
    foreign.close();

    // After this rename, saving writes "Renamed" and removes "Mine" because that file is in own,
    // while notes.txt is not in own and stays.
    skins.last()->setName(QStringLiteral("Renamed"));
    QVERIFY(SkinStore::saveUserSkins(skinsFolder(), skins, &own));
    QCOMPARE(QDir(skinsFolder()).entryList(QDir::Files, QDir::Name),
             (QStringList{"Renamed", "notes.txt"}));
    // takeLast removes the pointer before delete, so cleanup's qDeleteAll does not delete this
    // skin a second time.
    delete skins.takeLast();
    // own now holds "Renamed" from the previous save, so this save removes that file and again
    // keeps notes.txt.
    QVERIFY(SkinStore::saveUserSkins(skinsFolder(), skins, &own));
    QCOMPARE(QDir(skinsFolder()).entryList(QDir::Files, QDir::Name), QStringList{"notes.txt"});
}

// The wheel over a page scrolls it: no combo box or spin box of any page
// changes under a pointer merely passing over it (the user reading the
// page down), as Project did in the queue's filters.
void tst_Prefs::wheelScrollsPagesNotFields()
{
    preferencesDialog dialog(context());
    // Checks that the dialog has at least one combo box and one spin box, so an empty result below
    // cannot pass merely because there was nothing to turn.
    QVERIFY(dialog.findChild<QComboBox *>() && dialog.findChild<QSpinBox *>());
    const QStringList turned = WheelProbe::fieldsTurned(&dialog);
    QVERIFY2(turned.isEmpty(), qPrintable(turned.join(QLatin1String(", "))));
}

ROVANE_TEST_MAIN(tst_Prefs)
#include "tst_prefs.moc"

void tst_Prefs::alarmFieldsLineUp_data()
{
    // Empty means no style sheet is set and the style's own letter size is used.
    QTest::addColumn<QString>("letters"); // a skin's size of letters
    QTest::newRow("the style's letters") << QString();
    QTest::newRow("a skin's smaller letters, room for every caption") << QStringLiteral("9px");
    QTest::newRow("a skin's larger letters") << QStringLiteral("15px");
}

// On the Alarms page the fields beside the captions start at one x in all
// three groups (percents, sound files and loop delays), the captions
// wrapping where the page is narrower than they are, and the page does not
// scroll sideways for it.
void tst_Prefs::alarmFieldsLineUp()
{
    QFETCH(QString, letters);
    // The skin in force as the dialog is built, as the console has it.
    if (!letters.isEmpty())
        qApp->setStyleSheet(QStringLiteral("QWidget { font-size: %1; }").arg(letters));
    // The guard clears the application style sheet when the test ends, even through QFAIL, so
    // later rows and tests start unstyled.
    const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    preferencesDialog dialog(context());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Row 3 of the page list is the Alarms page, whose container is the widget named "page".
    dialog.findChild<QListWidget *>(QStringLiteral("preferencesList"))->setCurrentRow(3);
    auto *page = dialog.findChild<QWidget *>(QStringLiteral("page"));
    QTRY_VERIFY(page->isVisible());
    const QStringList fields = {
        QStringLiteral("cpuAlarmSound"),       QStringLiteral("cpuAlarmLoopDelay"),
        QStringLiteral("ramAlarmPercent"),   QStringLiteral("ramSwapAlarmPercent"), QStringLiteral("ramAlarmSound"),
        QStringLiteral("ramAlarmLoopDelay"), QStringLiteral("diskAlarmPercent"),    QStringLiteral("diskAlarmSound"),
        QStringLiteral("diskAlarmLoopDelay")};
    // Groups the field names by each field's left edge mapped into the page, so a single key means
    // every field starts at the same x.
    auto starts = [&] {
        QMap<int, QStringList> byX;
        for (const QString &name : fields)
            byX[page->findChild<QWidget *>(name)->mapTo(page, QPoint(0, 0)).x()] << name;
        return byX;
    };
    QMap<int, QStringList> byX;
    // Polls until the layout settles or the wait runs out; byX keeps the last grouping so a
    // failure can report it.
    if (!QTest::qWaitFor([&] { return (byX = starts()).size() == 1; }, TestWaits::ConditionMs)) {
        QStringList told;
        for (auto at = byX.cbegin(); at != byX.cend(); ++at)
            told << QStringLiteral("%1 at %2").arg(at.value().join(QLatin1String(", "))).arg(at.key());
        QFAIL(qPrintable(told.join(QLatin1String("; "))));
    }
    const auto *area = dialog.findChild<QScrollArea *>(QStringLiteral("preferencesScroll"));
    // The scrolled pages must be no wider than the visible viewport, so lining up the fields
    // cannot cause sideways scrolling.
    QTRY_VERIFY2(area->widget()->width() <= area->viewport()->width(),
                 qPrintable(QStringLiteral("pages %1 px wide in %2 px")
                                .arg(area->widget()->width())
                                .arg(area->viewport()->width())));
}
