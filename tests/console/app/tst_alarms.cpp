#include "tst_console.h"

#include "AlarmState.h"
#include "AlarmsFile.h"
#include "Console.h"
#include "jobs/jobPreset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
void writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}
} // namespace

void tst_Console::alarmsFileRoundTrip()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tst_console-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("Alarms.xml"));
    AcceptedAlarms written;
    written.cpu = {3, 1, 2};
    written.ram = {-5};
    QString error;
    QVERIFY2(AlarmsFile::write(path, written, &error), qPrintable(error));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    QVERIFY(text.contains("<!DOCTYPE Rovane>"));
    QVERIFY(text.contains("<Rovane version=\"8.0\">"));
    // Every kind is written, also an empty one, in this order.
    const int ram = text.indexOf("<ramAlarms>");
    const int cpu = text.indexOf("<cpuAlarms>");
    const int disks = text.indexOf("<disksAlarms/>");
    QVERIFY(ram > 0 && cpu > ram && disks > cpu);

    AcceptedAlarms read;
    QCOMPARE(AlarmsFile::read(path, AlarmPersistence(), read), AlarmsFile::ReadResult::Ok);
    QCOMPARE(read.cpu, written.cpu);
    QCOMPARE(read.ram, written.ram);
    QVERIFY(read.disk.isEmpty());

    // A kind that is not kept drops what the file holds for it; text that is
    // no number reads as 0; unknown elements are passed over.
    writeText(path, "<?xml version=\"1.0\"?><!DOCTYPE Rovane><Rovane version=\"8.0\">"
                    "<extra><id>9</id></extra><cpuAlarms><id>4</id><id>x</id><other/></cpuAlarms>"
                    "<disksAlarms><id>6</id></disksAlarms></Rovane>");
    AlarmPersistence keep;
    keep.disk = false;
    QCOMPARE(AlarmsFile::read(path, keep, read), AlarmsFile::ReadResult::Ok);
    QCOMPARE(read.cpu, QSet<int>({4, 0}));
    QVERIFY(read.disk.isEmpty());
    QVERIFY(read.ram.isEmpty());

    QCOMPARE(AlarmsFile::read(dir.filePath(QStringLiteral("none.xml")), keep, read),
             AlarmsFile::ReadResult::Missing);
}

void tst_Console::alarmsFileRefusesOtherVersions_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("version 7.0") << QByteArray(
        "<?xml version=\"1.0\"?><Rovane version=\"7.0\"><cpuAlarms><id>1</id></cpuAlarms></Rovane>");
    QTest::newRow("other root") << QByteArray(
        "<?xml version=\"1.0\"?><Other version=\"8.0\"><cpuAlarms><id>1</id></cpuAlarms></Other>");
    QTest::newRow("no version") << QByteArray(
        "<?xml version=\"1.0\"?><Rovane><cpuAlarms><id>1</id></cpuAlarms></Rovane>");
    QTest::newRow("broken xml") << QByteArray("<?xml version=\"1.0\"?><Rovane version=\"8.0\"><cpu");
}

void tst_Console::alarmsFileRefusesOtherVersions()
{
    QFETCH(QByteArray, text);
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tst_console-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("Alarms.xml"));
    writeText(path, text);
    AcceptedAlarms read;
    read.cpu = {42};
    QString error;
    QCOMPARE(AlarmsFile::read(path, AlarmPersistence(), read, &error),
             AlarmsFile::ReadResult::Invalid);
    QVERIFY(!error.isEmpty());
    QVERIFY(read.cpu.isEmpty());
    QVERIFY(read.ram.isEmpty());
    QVERIFY(read.disk.isEmpty());
}

void tst_Console::alarmsFileWriteFailureKeepsOldFile()
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tst_console-XXXXXX"));
    AcceptedAlarms alarms;
    alarms.ram = {1};
    QString error;
    QVERIFY(!AlarmsFile::write(dir.filePath(QStringLiteral("missing/Alarms.xml")), alarms, &error));
    QVERIFY(!error.isEmpty());

    // A folder where the file should be: refused, and the folder untouched.
    const QString path = dir.filePath(QStringLiteral("Alarms.xml"));
    QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    error.clear();
    QVERIFY(!AlarmsFile::write(path, alarms, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(QDir(path + QStringLiteral("/inside")).exists());
}

void tst_Console::alarmStateTiming()
{
    const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1000000);
    QSet<int> accepted = {7};

    AlarmState state;
    state.raise(7, accepted);
    state.raise(7, accepted);
    QVERIFY(accepted.isEmpty());
    QVERIFY(state.raised);
    state.clear(7);
    QVERIFY(state.active.isEmpty());
    QVERIFY(!state.raised);

    // Clearing an absent id resets only when nothing else is active.
    state.raise(1, accepted);
    state.raise(2, accepted);
    state.clear(3);
    QVERIFY(state.raised);

    // Loop on: due at once, then every loop delay.
    QVERIFY(state.tick(t0, 10, true));
    QVERIFY(!state.tick(t0.addSecs(9), 10, true));
    QVERIFY(state.tick(t0.addSecs(10), 10, true));
    // A clock that went backwards makes the kind due at once.
    QVERIFY(state.tick(t0.addSecs(-100), 10, true));
    // A delay of 0 or less: due on every tick.
    QVERIFY(state.tick(t0.addSecs(-100), 0, true));

    // Loop off: one sound, then silence until the next raise.
    AlarmState once;
    once.raise(5, accepted);
    QVERIFY(once.tick(t0, 10, false));
    QVERIFY(!once.raised);
    QVERIFY(!once.tick(t0.addSecs(60), 10, false));
    once.raise(6, accepted);
    QVERIFY(!once.tick(t0.addSecs(5), 10, false));
    QVERIFY(once.tick(t0.addSecs(10), 10, false));
}

void tst_Console::consoleKeepsAcceptedAlarmsAcrossRuns()
{
    ScriptedUser user;
    user.install();
    {
        Console first;
        first.initialize();
        first.preferences().ramAlarmKeepPersistance = false;
        first.acceptedAlarms().cpu.insert(11);
        first.acceptedAlarms().ram.insert(12);
        first.acceptedAlarms().disk.insert(13);
        first.raiseDiskAlarm(13); // raising takes it out of the accepted set
        QVERIFY(first.saveAlarms());
    }
    Console second;
    second.initialize();
    QCOMPARE(second.acceptedAlarms().cpu, QSet<int>({11}));
    QVERIFY(second.acceptedAlarms().ram.isEmpty());
    QVERIFY(second.acceptedAlarms().disk.isEmpty());

    // A file that cannot be written is reported, not lost silently.
    const QString path = Console::userDataFile(QStringLiteral("Alarms.xml"));
    QFile::remove(path);
    QVERIFY(QDir().mkpath(path)); // a folder in the file's place
    QVERIFY(!second.saveAlarms());
    QCOMPARE(user.shown.size(), 1);
    QVERIFY(user.shown.first().second.startsWith(QLatin1String("Alarms won't be saved")));
}

// Presets.xml is written on closing; a file that cannot be written or read is
// reported.
void tst_Console::presetsSurviveRestartAndReportFailures()
{
    ScriptedUser user;
    user.install();
    {
        Console first;
        first.initialize();
        auto *preset = new jobPreset();
        preset->setName(QStringLiteral("Nightly"));
        first.submissionPresets().append(preset);
        QVERIFY(first.saveSubmissionPresets());
    }
    Console second;
    second.initialize();
    QVERIFY(second.loadSubmissionPresets());
    QCOMPARE(second.submissionPresets().size(), 1);
    QCOMPARE(second.submissionPresets().first()->name(), QStringLiteral("Nightly"));
    QVERIFY(user.shown.isEmpty());

    const QString path = Console::userDataFile(QStringLiteral("Presets.xml"));
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));
    // Reported, yet it never keeps the console from closing.
    QVERIFY(second.saveSubmissionPresets());
    QCOMPARE(user.shown.size(), 1);
    QVERIFY(user.shown.first().second.startsWith(QLatin1String("Presets won't be saved")));

    QVERIFY(QDir(path).removeRecursively());
    writeText(path, "<?xml version=\"1.0\"?><Rovane version=\"7.0\"/>");
    QVERIFY(!second.loadSubmissionPresets());
    QCOMPARE(user.shown.size(), 2);
    // The unreadable file is kept aside before a save replaces it.
    QFile backup(path + QStringLiteral(".bak"));
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), QByteArray("<?xml version=\"1.0\"?><Rovane version=\"7.0\"/>"));
}
