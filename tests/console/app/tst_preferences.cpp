#include "tst_console.h"

#include "Console.h"
#include "PreferencesSettings.h"
#include "SecretStore.h"
#include "TestProfile.h"

#include <core/ConsolePreferences.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

void tst_Console::preferenceDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");

    const QList<QPair<const char *, const char *>> rows = {
        {"behaviours/checkUpdates", "1"},
        {"behaviours/autocheckServices", "0"},
        {"behaviours/showFloating", "1"},
        {"behaviours/jobInteractiveSearch", "1"},
        {"behaviours/foldersProgress", "0"},
        {"behaviours/showInstancesPopups", "1"},
        {"behaviours/jobProgressViewMode", "0"},
        {"behaviours/showJobsPopups", "1"},
        {"behaviours/hostViewDoubleClickAction", "1"},
        {"behaviours/jobViewDoubleClickAction", "11"},
        {"behaviours/chunkViewDoubleClickAction", "0"},
        {"behaviours/askConfirm", "1"},
        {"behaviours/paintDetailed", "1"},
        {"codeeditor/codeAutoIndent", "1"},
        {"codeeditor/codeIndentationMode", "0"},
        {"codeeditor/codeIndentationSpaces", "4"},
        {"viewers/textViewer", ""},
        {"viewers/imageViewer", ""},
        {"management/keepManagementSocket", "0"},
        {"management/managementPort", "9785"},
        {"management/listenOnUdpBroadcast", "0"},
        {"jobsDefaults/packetSize", "4"},
        {"jobsDefaults/priority", "1"},
        {"jobsDefaults/maxNodes", "0"},
        {"jobsDefaults/defaultEngine", "1"},
        {"jobsDefaults/defaultPool", ""},
        {"jobsDefaults/startFrame", "1"},
        {"jobsDefaults/endFrame", "1"},
        {"jobsDefaults/byFrame", "1"},
        {"jobsDefaults/numberBy", "1"},
        {"jobsDefaults/stepBy", "1"},
        {"remoteControl/winExec", "xfreerdp"},
        {"remoteControl/winArgs", "/v:%IP%"},
        {"remoteControl/linuxExec", "x-terminal-emulator"},
        {"remoteControl/linuxArgs", "-e ssh -l %USER% %IP%"},
        {"remoteControl/macExec", "x-terminal-emulator"},
        {"remoteControl/macArgs", "-e ssh -l %USER% %IP%"},
        {"remoteControl/sshLogin", "root"},
        {"remoteControl/helpLink", "https://www.halvardforge.com/wiki850"},
        {"remoteControl/sshExec", "ssh"},
        {"remoteControl/sshArgs", "-o BatchMode=yes -o ConnectTimeout=20 -l %USER% %IP% %CMD%"},
        {"Statistics/maximumSamples", "64"},
        {"Skins/defaultskin", ""},
        {"Alarms/enableCpuAlarm", "0"},
        {"Alarms/cpuAlarmPlaysound", "1"},
        {"Alarms/cpuAlarmKeepPersistance", "1"},
        {"Alarms/cpuAlarmLoop", "1"},
        {"Alarms/cpuAlarmPercent", "10"},
        {"Alarms/cpuAlarmThresold", "60"},
        {"Alarms/cpuAlarmLoopDelay", "10"},
        {"Alarms/cpuAlarmSound", ""},
        {"Alarms/enableRamAlarm", "0"},
        {"Alarms/enableSwapAlarm", "0"},
        {"Alarms/ramAlarmPlaysound", "1"},
        {"Alarms/ramAlarmKeepPersistance", "1"},
        {"Alarms/ramAlarmLoop", "1"},
        {"Alarms/ramAlarmPercent", "90"},
        {"Alarms/ramSwapAlarmPercent", "50"},
        {"Alarms/ramAlarmLoopDelay", "10"},
        {"Alarms/ramAlarmSound", ""},
        {"Alarms/enableDiskAlarm", "0"},
        {"Alarms/diskAlarmPlaySound", "1"},
        {"Alarms/diskAlarmKeepPersistance", "1"},
        {"Alarms/diskAlarmLoop", "1"},
        {"Alarms/diskAlarmPercent", "90"},
        {"Alarms/diskAlarmLoopDelay", "10"},
        {"Alarms/diskAlarmSound", ""},
    };
    for (const auto &row : rows)
        QTest::newRow(row.first) << QString::fromLatin1(row.first) << QString::fromLatin1(row.second);
}

// A fresh store gives the defaults; saving right away writes every key.
void tst_Console::preferenceDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tst_console-XXXXXX"));
    QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    consolePreferences prefs;
    PreferencesSettings::load(prefs, settings, QStringLiteral("/opt/rovane"));
    PreferencesSettings::save(prefs, settings);
    settings.sync();

    QSettings reread(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    QVERIFY2(reread.contains(key), qPrintable(key));
    QCOMPARE(reread.value(key).toString(), stored);

    // The flags are texts, never typed booleans.
    if (key.startsWith(QLatin1String("behaviours/")) && (stored == "0" || stored == "1"))
        QCOMPARE(int(reread.value(key).userType()), int(QMetaType::QString));
}

// A console in a test's profile asks the web at no start-up, and a check
// asked for meets a loopback port.
void tst_Console::testProfileChecksNoUpdates()
{
    TestProfile profile;
    QSettings settings(profile.path(QStringLiteral("config/Halvard Forge/Rovane/8/Console.conf")),
                       QSettings::IniFormat);
    consolePreferences prefs;
    PreferencesSettings::load(prefs, settings, QStringLiteral("/opt/rovane"));
    QVERIFY(!prefs.checkUpdates);
    const QUrl host(QStringLiteral("http://") +
                    settings.value(QStringLiteral("network/webHost")).toString());
    QVERIFY2(QHostAddress(host.host()).isLoopback(), qPrintable(host.toString()));
}

// The SMB port of Windows nodes is set by hand in the settings file: read
// when valid, never written back.
void tst_Console::smbPortIsReadAsSet_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("port");
    QTest::newRow("unset") << QVariant() << 0;
    QTest::newRow("set") << QVariant(QStringLiteral("1445")) << 1445;
    QTest::newRow("highest") << QVariant(65535) << 65535;
    QTest::newRow("past 16 bits") << QVariant(QStringLiteral("66981")) << 0;
    QTest::newRow("zero") << QVariant(QStringLiteral("0")) << 0;
    QTest::newRow("negative") << QVariant(QStringLiteral("-445")) << 0;
    QTest::newRow("not a number") << QVariant(QStringLiteral("smb")) << 0;
}

void tst_Console::smbPortIsReadAsSet()
{
    QFETCH(QVariant, stored);
    QFETCH(int, port);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tst_console-XXXXXX"));
    QSettings settings(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
    if (stored.isValid())
        settings.setValue(QStringLiteral("network/smbPort"), stored);
    consolePreferences prefs;
    PreferencesSettings::load(prefs, settings, QString());
    QCOMPARE(prefs.smbPort, port);
    prefs.smbPort = 2445;
    PreferencesSettings::save(prefs, settings);
    QCOMPARE(settings.value(QStringLiteral("network/smbPort")), stored);
}

void tst_Console::preferenceColoursAndConversions()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tst_console-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Statistics/3"), QStringLiteral("not a colour"));
        settings.setValue(QStringLiteral("Statistics/4"), QColor(1, 2, 3));
        settings.setValue(QStringLiteral("behaviours/askConfirm"), QStringLiteral("FALSE"));
        settings.setValue(QStringLiteral("behaviours/paintDetailed"), QStringLiteral("yes"));
        settings.setValue(QStringLiteral("Alarms/enableCpuAlarm"), QStringLiteral("yes"));
        settings.setValue(QStringLiteral("management/managementPort"), QStringLiteral("0"));
        settings.setValue(QStringLiteral("codeeditor/codeIndentationSpaces"), QStringLiteral("x"));
        // A remote shell the user set up stays, whatever the defaults became.
        settings.setValue(QStringLiteral("remoteControl/sshExec"), QStringLiteral("/opt/tools/rsh"));
        settings.setValue(QStringLiteral("remoteControl/sshArgs"), QStringLiteral("%IP% %CMD%"));
    }
    QSettings settings(path, QSettings::IniFormat);
    consolePreferences prefs;
    QSignalSpy colours(&prefs, &consolePreferences::colorsChanged);
    PreferencesSettings::load(prefs, settings, QString());

    QCOMPARE(prefs.sshExec, QStringLiteral("/opt/tools/rsh"));
    QCOMPARE(prefs.sshArgs, QStringLiteral("%IP% %CMD%"));
    QCOMPARE(colours.count(), 1);
    QVERIFY(!prefs.color(3).isValid());
    QCOMPARE(prefs.color(4), QColor(1, 2, 3));
    QCOMPARE(prefs.color(0), consolePreferences::defaultColor(0));
    QCOMPARE(prefs.color(29), consolePreferences::defaultColor(29));
    QCOMPARE(prefs.color(30), consolePreferences::defaultColor(30));
    // Boolean conversion for behaviours, integer conversion for alarms.
    QCOMPARE(prefs.askConfirm, false);
    QCOMPARE(prefs.paintDetailed, true);
    QCOMPARE(prefs.enableCpuAlarm, false);
    // No clamping.
    QCOMPARE(prefs.managementPort, 0);
    QCOMPARE(prefs.codeIndentationSpaces, 0);

    prefs.setColor(5, Qt::white);
    prefs.setColor(5, Qt::white);
    QCOMPARE(colours.count(), 3);
}

void tst_Console::preferencesSurviveRestart()
{
    {
        Console first;
        first.initialize();
        first.preferences().priority = 77;
        first.preferences().startFrame = 2.5f;
        first.preferences().askConfirm = false;
        first.preferences().sshLogin = QStringLiteral("render");
        first.preferences().sshPassword = QStringLiteral("s3cret");
        first.preferences().setColor(7, QColor(10, 20, 30));
        first.preferences().cpuAlarmSound = QStringLiteral("/tmp/none.wav");
        first.savePreferences();
    }
    const QString file = QDir(qEnvironmentVariable("XDG_CONFIG_HOME"))
                             .filePath(QStringLiteral("Halvard Forge/Rovane/8/Console.conf"));
    QVERIFY2(QFile::exists(file), qPrintable(file));

    Console second;
    second.initialize();
    QCOMPARE(second.preferences().priority, 77);
    QCOMPARE(second.preferences().startFrame, 2.5f);
    QCOMPARE(second.preferences().askConfirm, false);
    QCOMPARE(second.preferences().sshLogin, QStringLiteral("render"));
    QCOMPARE(second.preferences().sshPassword, QStringLiteral("s3cret"));
    QVERIFY(second.preferences().sshPasswordInKeyring);
    QCOMPARE(second.preferences().color(7), QColor(10, 20, 30));
    QCOMPARE(second.preferences().cpuAlarmSound, QStringLiteral("/tmp/none.wav"));
}

// Preferences the settings file does not take leave a line in the log: the
// next start would come up with the ones of before.
void tst_Console::preferencesNotWrittenAreLogged()
{
    Console console;
    console.initialize();
    const QString file = QSettings().fileName();
    // A folder where the file should be: nothing can be written there.
    QFile::remove(file);
    QVERIFY(QDir().mkpath(file));
    const auto removeFolder = qScopeGuard([&file] { QDir(file).removeRecursively(); });
    console.preferences().priority = 42;
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("preferences not written to ") + file));
    console.savePreferences();
}

namespace {
// Counts the times the skin's sheet is put to work on a widget anew.
class StyleChanges : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return false;
    }
    int count = 0;
};
} // namespace

// When its screen's dots per inch change (a desktop's text size, another
// monitor) the window gets the skin's sheet again, its sizes in points and
// the style's metrics worked out anew, as after Preferences' OK; a screen
// that changes nothing else leaves it alone.
void tst_Console::skinSheetFollowsScreenDpi()
{
    Console console;
    console.initialize();
    console.loadSkins();
    console.applyStyleSheet();
    console.show();
    QVERIFY(QTest::qWaitForWindowExposed(&console));
    StyleChanges changes;
    console.installEventFilter(&changes);
    QScreen *screen = console.windowHandle()->screen();

    emit screen->physicalDotsPerInchChanged(screen->physicalDotsPerInch() * 2);
    QCoreApplication::processEvents();
    QCOMPARE(changes.count, 0);
    emit screen->logicalDotsPerInchChanged(screen->logicalDotsPerInch() * 1.25);
    QTRY_VERIFY(changes.count > 0);
    qApp->setStyleSheet(QString());
}

namespace {
// A keyring that answers reads but takes nothing.
class RefusingSecretStore : public SecretStore
{
public:
    Result read(const QString &, QString &) override { return NotFound; }
    Result write(const QString &, const QString &) override { return Unavailable; }
};

std::unique_ptr<SecretStore> storeNamed(const QString &name)
{
    if (name == QLatin1String("keyring"))
        return SecretStore::create();
    if (name == QLatin1String("refusing keyring"))
        return std::make_unique<RefusingSecretStore>();
    return std::make_unique<UnavailableSecretStore>();
}

QByteArray fileContent(const QString &path)
{
    QFile raw(path);
    return raw.open(QIODevice::ReadOnly) ? raw.readAll() : QByteArray();
}
} // namespace

void tst_Console::sshPasswordLeftByAnOlderConsole_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("newPassword"); // empty: the user clears it
    QTest::addColumn<bool>("moved");          // the keyring takes the old one
    QTest::addColumn<bool>("keptInFile");     // the old one after the save
    QTest::addColumn<QString>("reread");
    QTest::newRow("keyring, changed") << "keyring" << "new-pass" << true << false << "new-pass";
    QTest::newRow("no keyring, changed") << "no keyring" << "new-pass" << false << true << "old-pass";
    QTest::newRow("refusing keyring, changed") << "refusing keyring" << "new-pass" << false << true << "old-pass";
    QTest::newRow("keyring, cleared") << "keyring" << "" << true << false << "";
    QTest::newRow("no keyring, cleared") << "no keyring" << "" << false << false << "";
    QTest::newRow("refusing keyring, cleared") << "refusing keyring" << "" << false << false << "";
}

// A password an older console left in the settings file leaves the file
// once the keyring holds it. Where no keyring takes it, it stays there and
// is used from there: never lost, and no newer password joins it on disk.
// One the user clears is gone from the file, keyring or not: keeping
// nothing needs no keyring, and the old one does not come back at the next
// start.
void tst_Console::sshPasswordLeftByAnOlderConsole()
{
    QFETCH(QString, store);
    QFETCH(QString, newPassword);
    QFETCH(bool, moved);
    QFETCH(bool, keptInFile);
    QFETCH(QString, reread);
    const std::unique_ptr<SecretStore> secrets = storeNamed(store);

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tst_console-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("prefs.ini"));
    {
        QSettings legacy(path, QSettings::IniFormat);
        legacy.setValue(QStringLiteral("remoteControl/sshPassword"), QStringLiteral("old-pass"));
    }
    QSettings settings(path, QSettings::IniFormat);
    consolePreferences prefs;
    PreferencesSettings::load(prefs, settings, QString());
    PreferencesSettings::loadSecret(prefs, settings, *secrets);
    settings.sync();
    QCOMPARE(prefs.sshPassword, QStringLiteral("old-pass"));
    QCOMPARE(prefs.sshPasswordInKeyring, moved);
    QCOMPARE(prefs.sshPasswordInSettingsFile, !moved);
    QCOMPARE(fileContent(path).contains("old-pass"), !moved);
    QCOMPARE(PreferencesSettings::sshPasswordPlaceToTell(prefs, settings).isEmpty(), moved);

    prefs.sshPassword = newPassword;
    PreferencesSettings::save(prefs, settings);
    QCOMPARE(PreferencesSettings::saveSecret(prefs, settings, *secrets), moved);
    settings.sync();
    const QByteArray content = fileContent(path);
    QVERIFY(!content.contains("new-pass"));
    QCOMPARE(content.contains("old-pass"), keptInFile);
    QCOMPARE(prefs.sshPasswordInSettingsFile, keptInFile);
    QCOMPARE(PreferencesSettings::sshPasswordPlaceToTell(prefs, settings).isEmpty(), !keptInFile);
    QCOMPARE(prefs.sshPasswordStorageNote.isEmpty(), moved);

    consolePreferences next;
    QSettings again(path, QSettings::IniFormat);
    PreferencesSettings::loadSecret(next, again, *secrets);
    QCOMPARE(next.sshPassword, reread);
}

// Where no keyring answers, the console says once, after its window shows,
// where the password is kept; a keyring that answers later takes it over.
void tst_Console::sshPasswordPlaceToldOnce()
{
    const auto restore = qScopeGuard([] { useMemoryKeyring(); });
    ScriptedUser user;
    user.install();
    const QString key = QStringLiteral("remoteControl/sshPassword");
    QSettings().setValue(key, QStringLiteral("old-pass"));
    SecretStore::setFactory([]() { return std::make_unique<UnavailableSecretStore>(); });
    for (int start = 0; start < 2; ++start) {
        Console console;
        console.initialize();
        QCOMPARE(console.preferences().sshPassword, QStringLiteral("old-pass"));
        console.tellWhereSshPasswordIsKept();
        // The box comes from the event loop, at the latest on its next turn.
        QCoreApplication::processEvents();
        QCOMPARE(user.shown.size(), 1);
        console.savePreferences();
    }
    QCOMPARE(user.shown.first().first, ConsoleMessages::Kind::Information);
    QVERIFY2(user.shown.first().second.contains(QSettings().fileName()),
             qPrintable(user.shown.first().second));
    QCOMPARE(QSettings().value(key).toString(), QStringLiteral("old-pass"));
}

