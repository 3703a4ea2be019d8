#include "tst_console.h"

#include "SingleInstance.h"
#include "StartupOptions.h"

#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

void tst_Console::singleInstanceForwardsMessage()
{
    SingleInstance first(QStringLiteral("/opt/rovane/console"));
    QVERIFY(first.listen());
    QVERIFY(first.socketPath().startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    // Only the user reaches the socket: the command line may hold a password.
    const QFileInfo info(first.socketPath());
    QVERIFY(info.exists());
    QVERIFY(!(info.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther
                                    | QFileDevice::ReadGroup | QFileDevice::WriteGroup)));

    QSignalSpy received(&first, &SingleInstance::messageReceived);
    // The second instance blocks while it waits, so it runs on its own thread.
    bool delivered = false;
    std::unique_ptr<QThread> sender(QThread::create([&]() {
        SingleInstance second(QStringLiteral("/opt/rovane/console"));
        delivered = second.sendMessage(QStringLiteral("/opt/rovane/console -pass secret "), 5000);
    }));
    sender->start();
    QTRY_VERIFY(sender->isFinished());
    QVERIFY(delivered);
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received.first().first().toString(),
             QStringLiteral("/opt/rovane/console -pass secret "));

    // Another program (another key) is not reached.
    SingleInstance other(QStringLiteral("/opt/other/console"));
    QVERIFY(!other.sendMessage(QStringLiteral("x"), 500));
}

void tst_Console::singleInstanceSilentPeerTimesOut()
{
    const QString path = SingleInstance::socketPathFor(QStringLiteral("/opt/rovane/silent"));
    QLocalServer silent;
    QVERIFY(silent.listen(path));
    bool delivered = true;
    qint64 elapsed = 0;
    std::unique_ptr<QThread> sender(QThread::create([&]() {
        QElapsedTimer clock;
        clock.start();
        SingleInstance second(QStringLiteral("/opt/rovane/silent"));
        delivered = second.sendMessage(QStringLiteral("hello"), 400);
        elapsed = clock.elapsed();
    }));
    sender->start();
    QTRY_VERIFY(sender->isFinished());
    QVERIFY(!delivered);
    // Its own limit, not the wait for a start that holds the lock.
    QVERIFY2(elapsed < 15000, qPrintable(QString::number(elapsed)));

    // The socket it left is taken over by the next console that listens.
    silent.close();
    SingleInstance next(QStringLiteral("/opt/rovane/silent"));
    QVERIFY(next.listen());
}

void tst_Console::secondProcessHandsOverAndExits_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("password"); // in the environment; empty: not set
    QTest::addColumn<QString>("handedOver");
    const QStringList connect{"-connect", "-server", "127.0.0.1"};
    QTest::newRow("command line") << connect << QString() << " -connect -server 127.0.0.1 ";
    QTest::newRow("password from the environment")
        << connect << "secret" << " -connect -server 127.0.0.1 -pass secret ";
    QTest::newRow("-pass given wins") << connect + QStringList{"-pass", "given"} << "other"
                                      << " -connect -server 127.0.0.1 -pass given ";
}

// The real program hands its command line to the running console and ends
// with 0, showing nothing. A password may come in its environment instead,
// out of sight of other users' process lists.
void tst_Console::secondProcessHandsOverAndExits()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, password);
    QFETCH(QString, handedOver);
    const QString program = QFileInfo(qEnvironmentVariable("ROVANE_CONSOLE_EXE")).canonicalFilePath();
    QVERIFY(QFileInfo::exists(program));
    SingleInstance running(program);
    QVERIFY(running.listen());
    QSignalSpy received(&running, &SingleInstance::messageReceived);

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(StartupOptions::PasswordVariable));
    if (!password.isEmpty())
        environment.insert(QString::fromLatin1(StartupOptions::PasswordVariable), password);
    second.setProcessEnvironment(environment);
    second.start(program, arguments);
    QVERIFY(second.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 15000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(received.first().first().toString(), program + handedOver);
}

// Read once, the password leaves the environment that Python and every
// program the console starts would inherit.
void tst_Console::passwordLeavesTheEnvironment()
{
    qputenv(StartupOptions::PasswordVariable, "secret");
    QCOMPARE(StartupOptions::withPasswordFromEnvironment({"console", "-connect"}),
             QStringList({"console", "-connect", "-pass", "secret"}));
    QVERIFY(!qEnvironmentVariableIsSet(StartupOptions::PasswordVariable));
    QCOMPARE(StartupOptions::withPasswordFromEnvironment({"console", "-connect"}),
             QStringList({"console", "-connect"}));
}

// The running program keeps the password in its memory only: the block of
// its start, which /proc/PID/environ shows to the user's other programs as
// long as it runs, no longer holds it.
void tst_Console::passwordLeavesTheInitialEnvironment()
{
    const QString program = QFileInfo(qEnvironmentVariable("ROVANE_CONSOLE_EXE")).canonicalFilePath();
    QVERIFY(QFileInfo::exists(program));
    const QByteArray secret = "s3cret-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    QProcess console;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(StartupOptions::PasswordVariable), QString::fromLatin1(secret));
    console.setProcessEnvironment(environment);
    console.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto stop = qScopeGuard([&]() {
        console.kill();
        console.waitForFinished();
    });
    console.start(program, QStringList());
    QVERIFY(console.waitForStarted());
    QFile startBlock(QStringLiteral("/proc/%1/environ").arg(console.processId()));
    QVERIFY(startBlock.open(QIODevice::ReadOnly));
    // It listens for later starts once it has read its command line.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(SingleInstance::socketPathFor(program)), 30000);
    QVERIFY(console.state() == QProcess::Running);
    const QByteArray block = startBlock.readAll();
    // Every byte of the value is cleared, the last one too: the entry keeps
    // its name, followed by as many zero bytes as the value had.
    const QByteArray entry = QByteArray(StartupOptions::PasswordVariable) + '=';
    const int at = block.indexOf(entry);
    QVERIFY(at >= 0);
    QCOMPARE(block.mid(at + entry.size(), secret.size()), QByteArray(secret.size(), '\0'));
    QVERIFY(!block.contains(secret));
}

void tst_Console::startupOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("templatesDir");
    QTest::addColumn<bool>("noResources");
    QTest::addColumn<bool>("multiple");
    QTest::newRow("none") << QStringList({"console"}) << QString() << false << false;
    QTest::newRow("all") << QStringList({"console", "-templatesdir", "/t", "-noresources",
                                         "-allowmultipleinstances"})
                         << "/t" << true << true;
    QTest::newRow("templatesdir last") << QStringList({"console", "-templatesdir"}) << QString()
                                       << false << false;
    QTest::newRow("folder read as option") << QStringList({"console", "-templatesdir",
                                                           "-noresources"})
                                           << "-noresources" << true << false;
    QTest::newRow("case matters") << QStringList({"console", "-NoResources"}) << QString()
                                  << false << false;
}

void tst_Console::startupOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, templatesDir);
    QFETCH(bool, noResources);
    QFETCH(bool, multiple);
    const StartupOptions options = StartupOptions::parse(arguments);
    QCOMPARE(options.templatesDir, templatesDir);
    QCOMPARE(options.noResources, noResources);
    QCOMPARE(options.allowMultipleInstances, multiple);
    QCOMPARE(StartupOptions::messageText({"a", "b"}), QStringLiteral("a b "));
}
