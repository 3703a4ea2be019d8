// The service layer: the systemd manager against a fake systemctl that
// records its arguments and answers from files, the unavailable manager,
// the scripted manager's use from several threads, and the bound on what a
// program may write.
#include <rservice/BoundedProcessOutput.h>
#include <rservice/RServiceManager.h>
#include <rservice/ScriptedServiceManager.h>
#include <rservice/SystemdServiceManager.h>
#include <rservice/SystemdUnitFile.h>

#include "TestProfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

using namespace RService;

// Each test runs in a fresh temporary folder that init fills with a shell script playing
// systemctl, which finds that folder through the FAKE_SYSTEMCTL_DIR variable; manager() builds a
// SystemdServiceManager whose systemctl and unit folder point into it. A test steers the script by
// writing files before it calls the manager: show holds the property text, fail.<verb> makes that
// verb exit 1 with the file's text on standard error, and sleep.<verb> makes it hang. Afterwards
// calls() reads back one bracketed argument list per run, to check what the manager passed and in
// which order. The metatype declarations let Error and State serve as data-table columns.
Q_DECLARE_METATYPE(RService::Error)
Q_DECLARE_METATYPE(RService::State)

namespace {
// Appends each argument in brackets, one call per line, to "calls"; fails
// a verb with the text of "fail.<verb>"; hangs until it is killed for
// "sleep.<verb>"; prints
// "show" for the show verb.
const char kFakeSystemctl[] = R"(#!/bin/sh
dir="$FAKE_SYSTEMCTL_DIR"
for a in "$@"; do printf '[%s]' "$a"; done >> "$dir/calls"
echo >> "$dir/calls"
verb=""
for a in "$@"; do case "$a" in --*) ;; *) verb="$a"; break;; esac; done
if [ -f "$dir/sleep.$verb" ]; then exec sleep 600; fi
if [ -f "$dir/fail.$verb" ]; then cat "$dir/fail.$verb" >&2; exit 1; fi
if [ "$verb" = show ]; then cat "$dir/show"; fi
exit 0
)";

// Given as the settle time to every manager that manager() builds; a start whose unit never leaves
// its resting state must take at least this long.
constexpr int SettleMs = 300;

// True only when the file opened and every byte went out, so a short write counts as failure;
// WriteOnly truncates, so rewriting show replaces the earlier answer.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unopenable or absent file yields an empty array, so calls() is an empty list before the
// script has run at all.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// QtTest runs init before each slot, so every slot starts with a new folder, a new script and no
// call log.
class tst_RService : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void queryReadsTheUnitState_data();
    void queryReadsTheUnitState();
    void argumentsGoAsAList();
    void badNamesNeverReachSystemctl_data();
    void badNamesNeverReachSystemctl();
    void startWaitsUntilTheRequestIsTakenUp();
    void createWritesAnEscapedUnit();
    void createRefusals();
    void createLeavesNothingWhenEnableFails();
    void removeDeletesOnlyItsOwnUnits();
    void slowOrMissingSystemctl();
    void unavailableMachines();
    void scriptedManagerServesThreads();
    void boundedOutput_data();
    void boundedOutput();

private:
    // The User scope makes the manager put --user first on every systemctl run, as the query check
    // in argumentsGoAsAList shows.
    SystemdServiceManager manager(SystemdServiceManager::Scope scope = SystemdServiceManager::Scope::System);
    QStringList calls() const;
    // QVERIFY returns only from this helper, so a failed write marks the test failed but the
    // caller's remaining lines still run.
    void setShow(const QByteArray &text) { QVERIFY(writeFile(m_dir->filePath("show"), text)); }
    // An empty fragment still writes the key, e.g. showFor("loaded", "active") gives
    // "LoadState=loaded\nActiveState=active\nFragmentPath=\n".
    QByteArray showFor(const QString &load, const QString &active, const QString &fragment = QString()) const
    {
        return QStringLiteral("LoadState=%1\nActiveState=%2\nFragmentPath=%3\n").arg(load, active, fragment).toUtf8();
    }
    // Writes a minimal executable script so a definition's program exists and create does not stop
    // at ProgramMissing; the write result is not checked.
    QString program(const QString &name);

    // Held by pointer so init can replace it; the QTemporaryDir being replaced removes its folder
    // when destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only named by init, never created here; the unit folder given to every manager.
    QString m_units;
};

void tst_RService::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString fake = m_dir->filePath("systemctl");
    QVERIFY(writeFile(fake, kFakeSystemctl));
    // The owner's execute bit is needed or the manager could not run the script at all.
    QFile::setPermissions(fake, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Child processes inherit the environment, which is how each systemctl run finds the folder
    // holding calls, show and the fail and sleep files.
    qputenv("FAKE_SYSTEMCTL_DIR", m_dir->path().toUtf8());
    m_units = m_dir->filePath("units");
    // The default answer is an uninstalled unit, so a test that sets no show sees not-found.
    setShow(showFor("not-found", "inactive"));
}

SystemdServiceManager tst_RService::manager(SystemdServiceManager::Scope scope)
{
    SystemdServiceManager::Options options;
    options.scope = scope;
    options.systemctl = m_dir->filePath("systemctl");
    options.unitFolder = m_units;
    options.timeoutMs = 20000; // a loaded machine may take seconds to start the fake
    options.settleMs = SettleMs;
    return SystemdServiceManager(options);
}

QStringList tst_RService::calls() const
{
    // Each line the script logs ends in a newline; SkipEmptyParts drops the empty piece after the
    // last one, leaving one element per run.
    return QString::fromUtf8(readFile(m_dir->filePath("calls"))).split('\n', Qt::SkipEmptyParts);
}

QString tst_RService::program(const QString &name)
{
    const QString path = m_dir->filePath(name);
    // A bare shebang is enough: only the file's existence and execute bit matter to the callers.
    writeFile(path, "#!/bin/sh\n");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

void tst_RService::queryReadsTheUnitState_data()
{
    QTest::addColumn<QByteArray>("show");
    QTest::addColumn<QByteArray>("failure");
    QTest::addColumn<Error>("error");
    QTest::addColumn<State>("state");
    const QByteArray none;
    // Both active and reloading map to Running, and failed maps to Stopped like inactive; an
    // ActiveState the manager does not know, such as maintenance, gives Unknown.
    QTest::newRow("running") << showFor("loaded", "active") << none << Error::None << State::Running;
    QTest::newRow("reloading") << showFor("loaded", "reloading") << none << Error::None << State::Running;
    QTest::newRow("starting") << showFor("loaded", "activating") << none << Error::None << State::StartPending;
    QTest::newRow("stopping") << showFor("loaded", "deactivating") << none << Error::None << State::StopPending;
    QTest::newRow("stopped") << showFor("loaded", "inactive") << none << Error::None << State::Stopped;
    QTest::newRow("failed") << showFor("loaded", "failed") << none << Error::None << State::Stopped;
    QTest::newRow("strange") << showFor("loaded", "maintenance") << none << Error::None << State::Unknown;
    // A not-found LoadState gives NotInstalled whatever ActiveState says.
    QTest::newRow("not installed") << showFor("not-found", "inactive") << none << Error::NotInstalled
                                   << State::Unknown;
    // A lone newline carries none of the three properties, which the manager reports as Failed.
    QTest::newRow("no answer") << QByteArray("\n") << none << Error::Failed << State::Unknown;
    // With a failure the script exits before it prints show, so the error comes only from the
    // standard-error text: access denied, no bus, or anything else as Failed.
    QTest::newRow("denied") << QByteArray() << QByteArray("Failed to get properties: Access denied\n")
                            << Error::AccessDenied << State::Unknown;
    QTest::newRow("no bus") << QByteArray() << QByteArray("Failed to connect to bus: No medium found\n")
                            << Error::NotAvailable << State::Unknown;
    QTest::newRow("other") << QByteArray() << QByteArray("Something odd\n") << Error::Failed << State::Unknown;
}

void tst_RService::queryReadsTheUnitState()
{
    QFETCH(QByteArray, show);
    QFETCH(QByteArray, failure);
    QFETCH(Error, error);
    QFETCH(State, state);
    setShow(show);
    // The failure file is written only for rows that have one, since the script fails the verb
    // whenever that file exists.
    if (!failure.isEmpty())
        QVERIFY(writeFile(m_dir->filePath("fail.show"), failure));
    const Result result = manager().query(farmhandServiceName());
    QCOMPARE(result.error, error);
    QCOMPARE(result.state, state);
    // The message is the standard-error text with its trailing newline trimmed off.
    if (!failure.isEmpty())
        QCOMPARE(result.message, QString::fromUtf8(failure).trimmed());
}

void tst_RService::argumentsGoAsAList()
{
    setShow(showFor("loaded", "active"));
    QVERIFY(manager(SystemdServiceManager::Scope::User).query(dispatcherServiceName()).ok());
    QVERIFY(manager().stop(farmhandServiceName()).ok());
    // The query adds .service to the name and puts -- before it, so the name can never be read as
    // an option.
    QCOMPARE(calls().value(0), QStringLiteral("[--user][--no-pager][--no-ask-password][show]"
                                              "[--property=LoadState,ActiveState,FragmentPath][--]"
                                              "[Rovane_Dispatcher_8.service]"));
    // A stop is sent with --no-block and does not wait on the unit itself.
    QCOMPARE(calls().value(1),
             QStringLiteral("[--no-pager][--no-ask-password][--no-block][stop][--][Rovane_Farmhand_8.service]"));
}

void tst_RService::badNamesNeverReachSystemctl_data()
{
    QTest::addColumn<QString>("name");
    // Rows cover shell characters, a leading dash, path steps, the empty string and an embedded
    // newline.
    QTest::newRow("shell") << QStringLiteral("a; rm -rf /");
    QTest::newRow("option") << QStringLiteral("--help");
    QTest::newRow("path") << QStringLiteral("../etc/x");
    QTest::newRow("empty") << QString();
    QTest::newRow("newline") << QStringLiteral("a\nb");
}

void tst_RService::badNamesNeverReachSystemctl()
{
    QFETCH(QString, name);
    SystemdServiceManager systemd = manager();
    QCOMPARE(systemd.query(name).error, Error::InvalidArgument);
    QCOMPARE(systemd.start(name).error, Error::InvalidArgument);
    QCOMPARE(systemd.remove(name).error, Error::InvalidArgument);
    ServiceDefinition definition;
    definition.name = name;
    // The program exists, so create's refusal can come only from the name.
    definition.program = program("farmhand");
    QCOMPARE(systemd.create(definition).error, Error::InvalidArgument);
    // No run was logged, so every check happens before systemctl is started.
    QVERIFY(calls().isEmpty());
}

// A start returns once the unit has left the state it rested in, or after
// the settle time; a refused start returns at once.
void tst_RService::startWaitsUntilTheRequestIsTakenUp()
{
    // Activating is not the resting state of a stopped unit, so the start returns after its
    // request and a single look.
    setShow(showFor("loaded", "activating"));
    QVERIFY(manager().start(farmhandServiceName()).ok());
    QCOMPARE(calls().size(), 2); // the request, one look

    // Still resting where it was: it looks again until the settle time ends.
    // On a loaded machine one look may take the whole settle time, so the
    // time waited, not the count of looks, shows it.
    QFile::remove(m_dir->filePath("calls"));
    setShow(showFor("loaded", "inactive"));
    QElapsedTimer waited;
    waited.start();
    QVERIFY(manager().start(farmhandServiceName()).ok());
    // Elapsed time is printed when the check fails, to show how short the wait was.
    QVERIFY2(waited.elapsed() >= SettleMs, qPrintable(QString::number(waited.elapsed())));
    QVERIFY(calls().size() >= 2);

    QFile::remove(m_dir->filePath("calls"));
    // The not-found wording in the start error maps to NotInstalled.
    QVERIFY(writeFile(m_dir->filePath("fail.start"), "Failed to start Rovane_Farmhand_8.service: Unit "
                                                     "Rovane_Farmhand_8.service not found.\n"));
    QCOMPARE(manager().start(farmhandServiceName()).error, Error::NotInstalled);
    // Only the start request ran: a refused start does not look at the unit afterwards.
    QCOMPARE(calls().size(), 1);
}

void tst_RService::createWritesAnEscapedUnit()
{
    // A path that tries to add settings and arguments of its own.
    const QString folder = m_dir->filePath(QStringLiteral("Rovane \"8\" $HOME %h"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/farmhand");
    QVERIFY(writeFile(path, "#!/bin/sh\n"));
    // The program is readable and executable by its owner only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    ServiceDefinition definition;
    definition.name = farmhandServiceName();
    definition.description = QStringLiteral("Rovane Farmhand 8 (100%)");
    definition.program = path;
    definition.arguments = QStringList{QStringLiteral("-v"), QStringLiteral("a b\\c")};
    definition.account = QStringLiteral("render");
    SystemdServiceManager systemd = manager();
    QVERIFY(systemd.create(definition).ok());

    const QString unit = m_units + QStringLiteral("/Rovane_Farmhand_8.service");
    // The written unit file must carry neither group nor other write permission.
    QCOMPARE(QFileInfo(unit).permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    const QByteArray text = readFile(unit);
    // The marker heads every unit create writes; removeDeletesOnlyItsOwnUnits shows remove
    // refusing files without it.
    QVERIFY(text.startsWith(SystemdUnitFile::marker()));
    QVERIFY(text.contains("\nUser=render\n"));
    // Traced escapes: each argument is quoted, a double quote becomes \", a backslash is doubled,
    // $ becomes $$ and % becomes %%, so "a b\c" is written as "a b\\c".
    QVERIFY(text.contains("\nExecStart=\"" + m_dir->path().toUtf8()
                          + "/Rovane \\\"8\\\" $$HOME %%h/farmhand\" \"-v\" \"a b\\\\c\"\n"));
    // The percent sign in the description is doubled as well.
    QVERIFY(text.contains("\nDescription=Rovane Farmhand 8 (100%%)\n"));
    // Skipping the first recorded run, create then runs daemon-reload and enable, in that order.
    QCOMPARE(calls().mid(1), (QStringList{"[--no-pager][--no-ask-password][daemon-reload]",
                                          "[--no-pager][--no-ask-password][enable][--][Rovane_Farmhand_8.service]"}));

    // The FragmentPath points at the written file, which queryDefinition reads back; every field
    // must round-trip to its value before escaping.
    setShow(showFor("loaded", "inactive", unit));
    ServiceDefinition read;
    QVERIFY(systemd.queryDefinition(farmhandServiceName(), &read).ok());
    QCOMPARE(read.program, definition.program);
    QCOMPARE(read.arguments, definition.arguments);
    QCOMPARE(read.account, definition.account);
    QCOMPARE(read.description, definition.description);
    QCOMPARE(read.name, definition.name);

    // Installed now: a second create is refused.
    QCOMPARE(systemd.create(definition).error, Error::AlreadyInstalled);
}

void tst_RService::createRefusals()
{
    ServiceDefinition definition;
    definition.name = dispatcherServiceName();
    // A program path that does not exist is refused as ProgramMissing.
    definition.program = m_dir->filePath("dispatcher"); // not there
    QCOMPARE(manager().create(definition).error, Error::ProgramMissing);

    definition.program = program("dispatcher");
    // An account with shell characters is refused as InvalidArgument.
    definition.account = QStringLiteral("root; echo");
    QCOMPARE(manager().create(definition).error, Error::InvalidArgument);
    definition.account = QStringLiteral("someoneelse");
    // In the User scope, naming an account is refused as AccessDenied.
    QCOMPARE(manager(SystemdServiceManager::Scope::User).create(definition).error, Error::AccessDenied);
    definition.account.clear();
    // A newline in an argument would start a new line in the unit file, so it is refused.
    definition.arguments = QStringList{QStringLiteral("-x\nExecStartPre=/bin/evil")};
    QCOMPARE(manager().create(definition).error, Error::InvalidArgument);
    // None of the refused creates left a unit file behind.
    QVERIFY(!QFileInfo::exists(m_units + QStringLiteral("/Rovane_Dispatcher_8.service")));
}

void tst_RService::createLeavesNothingWhenEnableFails()
{
    QVERIFY(writeFile(m_dir->filePath("fail.enable"), "Failed to enable unit: Access denied\n"));
    ServiceDefinition definition;
    definition.name = dispatcherServiceName();
    definition.program = program("dispatcher");
    // Access denied in the enable error maps to AccessDenied.
    QCOMPARE(manager().create(definition).error, Error::AccessDenied);
    QVERIFY(!QFileInfo::exists(m_units + QStringLiteral("/Rovane_Dispatcher_8.service")));
    // The file is gone and the last run is a daemon-reload made after the failed enable.
    QCOMPARE(calls().last(), QStringLiteral("[--no-pager][--no-ask-password][daemon-reload]"));
}

void tst_RService::removeDeletesOnlyItsOwnUnits()
{
    ServiceDefinition definition;
    definition.name = farmhandServiceName();
    definition.program = program("farmhand");
    SystemdServiceManager systemd = manager();
    QVERIFY(systemd.create(definition).ok());
    const QString unit = m_units + QStringLiteral("/Rovane_Farmhand_8.service");

    // A unit of that name somewhere else (a package's) stays.
    const QString foreign = m_dir->filePath("Rovane_Farmhand_8.service");
    // A copy elsewhere carries the marker too, so only its FragmentPath lying outside the unit
    // folder keeps remove from deleting it.
    QVERIFY(writeFile(foreign, readFile(unit)));
    setShow(showFor("loaded", "inactive", foreign));
    QCOMPARE(systemd.remove(farmhandServiceName()).error, Error::Failed);
    QVERIFY(QFileInfo::exists(foreign));
    // So does one in our folder that we did not write.
    QVERIFY(writeFile(m_units + QStringLiteral("/Rovane_Dispatcher_8.service"), "[Service]\nExecStart=/bin/x\n"));
    setShow(showFor("loaded", "inactive", m_units + QStringLiteral("/Rovane_Dispatcher_8.service")));
    QCOMPARE(systemd.remove(dispatcherServiceName()).error, Error::Failed);

    QFile::remove(m_dir->filePath("calls"));
    setShow(showFor("loaded", "active", unit));
    // An active unit is removed with disable --now, which also stops it, then daemon-reload, and
    // its file is deleted.
    QVERIFY(systemd.remove(farmhandServiceName()).ok());
    QVERIFY(!QFileInfo::exists(unit));
    QCOMPARE(calls().mid(1),
             (QStringList{"[--no-pager][--no-ask-password][disable][--now][--][Rovane_Farmhand_8.service]",
                          "[--no-pager][--no-ask-password][daemon-reload]"}));

    setShow(showFor("not-found", "inactive"));
    // Once show reports not-found, remove answers NotInstalled.
    QCOMPARE(systemd.remove(farmhandServiceName()).error, Error::NotInstalled);
}

void tst_RService::slowOrMissingSystemctl()
{
    // Any sleep.show file makes the show run hang for ten minutes.
    QVERIFY(writeFile(m_dir->filePath("sleep.show"), ""));
    SystemdServiceManager::Options options = manager().options();
    // Long enough for a crowded machine to start the fake, which then
    // never answers: a shorter limit is met while the fake still starts,
    // which the manager tells as a systemctl that cannot run.
    options.timeoutMs = 10000;
    QCOMPARE(SystemdServiceManager(options).query(farmhandServiceName()).error, Error::TimedOut);

    // A systemctl path that does not exist gives NotAvailable.
    options.systemctl = m_dir->filePath("no-such-systemctl");
    QCOMPARE(SystemdServiceManager(options).query(farmhandServiceName()).error, Error::NotAvailable);
}

void tst_RService::unavailableMachines()
{
    // A manager opened for another machine's address is never available, and each operation
    // answers NotAvailable.
    const std::unique_ptr<ServiceManager> remote = openManager(QStringLiteral("10.0.0.5"));
    QVERIFY(!remote->isAvailable());
    QVERIFY(remote->unavailableReason().startsWith(servicesNotAvailableText()));
    const Result result = remote->query(farmhandServiceName());
    QCOMPARE(result.error, Error::NotAvailable);
    QCOMPARE(remote->create(ServiceDefinition()).error, Error::NotAvailable);

    // The local check needs a machine without that directory, so the rest is skipped where it
    // exists.
    if (QFileInfo(QStringLiteral("/run/systemd/system")).isDir())
        QSKIP("systemd runs on this machine");
    // Containers and build machines: systemctl may be installed, but no
    // systemd runs.
    const std::unique_ptr<ServiceManager> local = openLocalManager();
    QVERIFY(!local->isAvailable());
    QCOMPARE(local->unavailableReason(),
             servicesNotAvailableText() + QStringLiteral(": systemd does not run on this machine"));
    // The loopback address opens the same local manager and gives the same reason.
    QCOMPARE(openManager(QStringLiteral("127.0.0.1"))->unavailableReason(), local->unavailableReason());
}

// Queries from several threads at once, as the console's service queries
// run; the manager counts how many overlapped. Each query is held until all
// five run, since on a busy machine a thread may start only after another
// thread's query has finished.
void tst_RService::scriptedManagerServesThreads()
{
    ScriptedServiceManager scripted;
    ServiceDefinition definition;
    definition.name = farmhandServiceName();
    scripted.addService(definition, State::Running);
    scripted.holdQueriesUntil(5);
    std::vector<std::unique_ptr<QThread>> threads;
    // Five threads add to the count at once, so it must be atomic.
    QAtomicInt running;
    for (int i = 0; i < 5; ++i) {
        // The lambda holds references to locals; that holds up because every thread is waited for
        // before they go out of scope.
        threads.emplace_back(QThread::create([&scripted, &running]() {
            if (scripted.query(farmhandServiceName()).state == State::Running)
                running.fetchAndAddRelaxed(1);
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        QVERIFY(thread->wait(60000));
    QCOMPARE(running.loadRelaxed(), 5);
    // A maximum overlap of five shows all queries ran at the same time, which the hold guarantees.
    QCOMPARE(scripted.maxConcurrentQueries(), 5);
    QCOMPARE(scripted.calls().count(QStringLiteral("query Rovane_Farmhand_8")), 5);

    // Zero lifts the hold so single queries on this thread return at once.
    scripted.holdQueriesUntil(0);
    // failNext affects one query only: the next fails and the one after it reports Running again.
    scripted.failNext(ScriptedServiceManager::Operation::Query, farmhandServiceName(), Error::AccessDenied);
    QCOMPARE(scripted.query(farmhandServiceName()).error, Error::AccessDenied);
    QCOMPARE(scripted.query(farmhandServiceName()).state, State::Running);
    // After a start, one query reports StartPending and the next Running.
    QVERIFY(scripted.start(farmhandServiceName()).ok());
    QCOMPARE(scripted.query(farmhandServiceName()).state, State::StartPending);
    QCOMPARE(scripted.query(farmhandServiceName()).state, State::Running);
    // Once unavailable, queries answer NotAvailable.
    scripted.setAvailable(false);
    QCOMPARE(scripted.query(farmhandServiceName()).error, Error::NotAvailable);
}

void tst_RService::boundedOutput_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("eventLoop");
    QTest::addColumn<bool>("overflows");
    QTest::addColumn<int>("outputSize");
    QTest::addColumn<int>("errorsSize");
    // out is 3 bytes and errors 6, both far below the 1024-byte bound.
    QTest::newRow("within the bound") << "printf out; printf errors >&2" << false << false << 3 << 6;
    // Exactly 1024 bytes on each channel reaches the bound without passing it, so no overflow.
    QTest::newRow("the bound itself") << "head -c 1024 /dev/zero; head -c 1024 /dev/zero >&2" << false << false
                                      << 1024 << 1024;
    // yes writes without end, so one channel fills to the bound and the other stays empty.
    QTest::newRow("output floods") << "yes" << false << true << 1024 << 0;
    QTest::newRow("errors flood") << "yes >&2" << false << true << 0 << 1024;
    QTest::newRow("output floods an event loop") << "yes" << true << true << 1024 << 0;
}

// A program that keeps writing is ended at the bound, whether it is waited
// for on the calling thread or by an event loop.
void tst_RService::boundedOutput()
{
    QFETCH(QString, script);
    QFETCH(bool, eventLoop);
    QFETCH(bool, overflows);
    QFETCH(int, outputSize);
    QFETCH(int, errorsSize);
    QProcess process;
    // The bound is 1024 bytes per channel, as the row sizes show.
    auto *said = new BoundedProcessOutput(&process, 1024);
    bool ended = false;
    // The flag is set from the finished signal, which is all the event-loop branch can wait on.
    connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [&ended]() { ended = true; });
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), script}, QIODevice::ReadOnly);
    // QTRY_VERIFY_WITH_TIMEOUT spins the event loop, so the output is bounded through signals
    // rather than through waitForFinished.
    if (eventLoop)
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
    else
        QVERIFY(process.waitForFinished(30000));
    QCOMPARE(said->overflowed(), overflows);
    QCOMPARE(said->standardOutput().size(), outputSize);
    QCOMPARE(said->standardError().size(), errorsSize);
    if (overflows) {
        // The process was killed at the bound, so Qt reports a crash exit.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        // The text names the program as given and states the bound of 1024 bytes as 1 KB.
        QCOMPARE(said->overflowText(QStringLiteral("net")),
                 QStringLiteral("net wrote more than 1 KB, more than any answer it gives holds; it was ended."));
    }
}

ROVANE_TEST_MAIN(tst_RService)

#include "tst_rservice.moc"
