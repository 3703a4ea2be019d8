/*
 * Tests the update checker against a local HTTP server that either answers, closes the connection
 * or stays silent, and presses the button of any modal box through a dialog driver. The data table
 * pairs each server behaviour and interactive or silent mode with the box expected, if any, a
 * fragment of its text, and whether the download page went to the injected URL opener. updateCheck
 * runs one check per row and also checks the exact request line and Host header that reached the
 * server. updateCheckStepsRepeat checks the progress signals over repeated checks, a silent check
 * joined by an interactive one, the configured and built-in hosts, and a host text that is refused
 * before anything is sent.
 */
#include "tst_context.h"
#include <RovaneRelease.h>

#include "LoopbackHttpServer.h"
#include "ModalDialogDriver.h"
#include "UpdateChecker.h"

#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

// Registers the server mode enum with the meta-type system so QTest can store it in a data column;
// addColumn<LoopbackHttpServer::Mode> relies on it.
Q_DECLARE_METATYPE(LoopbackHttpServer::Mode)

void TestContext::updateCheck_data()
{
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<LoopbackHttpServer::Mode>("mode");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("button");   // the button pressed, none when no box is expected
    QTest::addColumn<QString>("boxText");  // part of the box's text
    QTest::addColumn<bool>("opened");      // the download page was opened

    const auto answer = LoopbackHttpServer::Mode::Answer;
    const auto close = LoopbackHttpServer::Mode::Close;
    const auto silent = LoopbackHttpServer::Mode::Silent;
    const QString latest = QStringLiteral("You're running the latest version of Rovane!");
    const QString newer = QStringLiteral("There's a new Rovane version (8.7.0) available on the "
                                         "Halvard Forge site. Would you like to go to the download page ?");
    // Only the start of the failure text is fixed. Rows with an HTTP error or a bad body append
    // the reason after the newline. Rows where the connection fails need only this prefix, because
    // the box text is matched with contains().
    const QString failed = QStringLiteral("Cannot connect to Halvard Forge site to check updates. "
                                          "Connection attempt returned the following error:\n");

    // When the body equals the running release, an interactive check shows an OK box and a silent
    // check shows nothing at all.
    QTest::newRow("same version, interactive") << true << answer << 200 << QByteArray(ROVANE_RELEASE)
                                               << QStringLiteral("OK") << latest << false;
    QTest::newRow("same version, silent") << false << answer << 200 << QByteArray(ROVANE_RELEASE)
                                          << QString() << QString() << false;
    QTest::newRow("new version, interactive, yes") << true << answer << 200 << QByteArray("8.7.0")
                                                   << QStringLiteral("Yes") << newer << true;
    // A silent check that finds a newer version still asks the user. Yes passes the download page
    // to the opener, and No leaves openedUrls empty.
    QTest::newRow("new version, silent, yes") << false << answer << 200 << QByteArray("8.7.0")
                                              << QStringLiteral("Yes") << newer << true;
    QTest::newRow("new version, silent, no") << false << answer << 200 << QByteArray("8.7.0")
                                             << QStringLiteral("No") << newer << false;
    // The body is compared as received: the release followed by a newline no longer equals the
    // release. It is therefore reported as new, with the newline quoted inside the parentheses.
    QTest::newRow("trailing newline, silent") << false << answer << 200 << QByteArray(ROVANE_RELEASE "\n")
                                              << QStringLiteral("No")
                                              << QStringLiteral("new Rovane version (" ROVANE_RELEASE "\n)") << false;
    // In the close and silent modes the status and body are never sent. An interactive check
    // reports a connection failure, and a silent one ends without any box.
    QTest::newRow("no answer, interactive") << true << close << 0 << QByteArray()
                                            << QStringLiteral("OK") << failed << false;
    QTest::newRow("no answer, silent") << false << close << 0 << QByteArray() << QString()
                                       << QString() << false;
    QTest::newRow("server mute, interactive") << true << silent << 0 << QByteArray()
                                              << QStringLiteral("OK") << failed << false;
    QTest::newRow("server mute, silent") << false << silent << 0 << QByteArray() << QString()
                                         << QString() << false;
    // The status decides the outcome: a 404 carrying a newer version body is reported as a failure
    // with the reason phrase "Not Found", not as an update.
    QTest::newRow("not found, interactive") << true << answer << 404 << QByteArray("8.7.0")
                                            << QStringLiteral("OK") << failed + QStringLiteral("Not Found")
                                            << false;
    // A one-field body counts as malformed. Interactively it is reported with the reason
    // "Malformed response"; silently it is dropped without a box.
    QTest::newRow("malformed, interactive") << true << answer << 200 << QByteArray("8")
                                            << QStringLiteral("OK")
                                            << failed + QStringLiteral("Malformed response") << false;
    QTest::newRow("malformed, silent") << false << answer << 200 << QByteArray("8") << QString()
                                       << QString() << false;
    // A 4096-byte body of digits, checked silently, opens no box and no page.
    QTest::newRow("oversized, silent") << false << answer << 200 << QByteArray(4096, '9')
                                       << QString() << QString() << false;
}

void TestContext::updateCheck()
{
    QFETCH(bool, interactive);
    QFETCH(LoopbackHttpServer::Mode, mode);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, button);
    QFETCH(QString, boxText);
    QFETCH(bool, opened);

    LoopbackHttpServer server;
    QVERIFY(server.start());
    // The reason phrase follows the status: "Not Found" for 404 and "OK" for every other status,
    // including the unused 0 of the close and silent rows.
    server.answer(status, status == 404 ? "Not Found" : "OK", body);
    server.setMode(mode);

    QWidget window;
    UpdateChecker checker(&window);
    checker.setHost(server.hostAndPort());
    // A 300 ms timeout makes the unanswered silent-mode request fail quickly. Every other mode
    // gets 10 s, so a real answer on a slow machine is not cut off.
    checker.setTimeout(mode == LoopbackHttpServer::Mode::Silent ? 300 : 10000);
    QList<QUrl> openedUrls;
    // The opener only records URLs, so no browser starts and the test can count and compare what
    // would have been opened.
    checker.setUrlOpener([&openedUrls](const QUrl &url) { openedUrls.append(url); });
    // Both spies are attached before check() so that no emission is missed.
    QSignalSpy finished(&checker, &UpdateChecker::finished);
    QSignalSpy waitEnded(&checker, &UpdateChecker::waitEnded);

    ModalDialogDriver driver;
    if (!button.isEmpty())
        driver.pressButton(button);
    checker.check(interactive);
    // check() returns at once with the request under way; finished marks its end.
    QVERIFY(checker.isRunning());
    QVERIFY(finished.wait(TestWaits::ConditionMs));
    QVERIFY(!checker.isRunning());
    // Waits until the driver has dealt with every armed press before its dialogs and errors are
    // read.
    QVERIFY(driver.waitUntilDone());
    QCOMPARE(driver.errors(), QStringList());
    QCOMPARE(driver.seenDialogs().size(), button.isEmpty() ? 0 : 1);
    if (!button.isEmpty())
        QVERIFY2(driver.seenDialogs().first().contains(boxText), qPrintable(driver.seenDialogs().first()));
    // waitEnded fires once for each interactive check, whatever its outcome, and never for a
    // silent one.
    QCOMPARE(waitEnded.count(), interactive ? 1 : 0);

    QCOMPARE(openedUrls.size(), opened ? 1 : 0);
    if (opened)
        QCOMPARE(openedUrls.first(), QUrl(QStringLiteral("http://%1/download.html").arg(server.hostAndPort())));
    // A connection closed unanswered is tried once more by the client.
    if (mode == LoopbackHttpServer::Mode::Close)
        QVERIFY(!server.requests().isEmpty());
    else
        QCOMPARE(server.requests().size(), 1);
    // The first request is examined in every mode, including Close, where a second attempt may
    // follow it.
    const QByteArray request = server.requests().first();
    QVERIFY2(request.startsWith("GET /lastversion6.txt HTTP/1.1\r\n"), request.constData());
    // The Host header must carry exactly the host:port text passed to setHost.
    QVERIFY2(request.contains("\r\nHost: " + server.hostAndPort().toUtf8()), request.constData());
}

void TestContext::updateCheckStepsRepeat()
{
    // Each interactive check shows the four steps after its opening text; a
    // silent one shows none. The host's default is the product's own.
    // Test profiles point the web host at loopback.
    QCoreApplication::setOrganizationName(QStringLiteral("Halvard Forge/Rovane/8"));
    // configuredHost reads the settings under this organization and application name. The expected
    // loopback value is the one the test profile stores there.
    QCoreApplication::setApplicationName(QStringLiteral("Console"));
    QCOMPARE(UpdateChecker::configuredHost(), QStringLiteral("127.0.0.1:9"));

    QWidget window;
    UpdateChecker checker(&window);
    // A new checker does not take configuredHost: it reports its built-in name, and downloadUrl is
    // built from that same name.
    QCOMPARE(checker.host(), QStringLiteral("www.halvardforge.com"));
    QCOMPARE(checker.downloadUrl(), QUrl(QStringLiteral("http://www.halvardforge.com/download.html")));
    LoopbackHttpServer server;
    QVERIFY(server.start());
    checker.setHost(server.hostAndPort());
    // A no-op opener, so that no check in this test can open a page.
    checker.setUrlOpener([](const QUrl &) {});
    QSignalSpy progress(&checker, &UpdateChecker::progress);
    QSignalSpy finished(&checker, &UpdateChecker::finished);
    // Index 0 is the opening text and indexes 1 to 4 are the steps. Each progress signal carries
    // the index and then the text.
    const QStringList texts = {QStringLiteral("Connecting to Halvard Forge..."),
                               QStringLiteral("Looking up host name...."),
                               QStringLiteral("Host name resolved. Connecting to host...."),
                               QStringLiteral("Requesting content..."),
                               QStringLiteral("Reading response...")};
    // Two interactive checks in a row show that the numbering restarts at 0 on a repeated check;
    // the final silent check must emit nothing.
    for (bool interactive : {true, true, false}) {
        progress.clear();
        ModalDialogDriver driver;
        if (interactive)
            driver.pressButton(QStringLiteral("OK"));
        checker.check(interactive);
        QVERIFY(finished.wait(TestWaits::ConditionMs));
        QVERIFY(driver.waitUntilDone());
        // Five signals: the opening text plus four steps.
        QCOMPARE(progress.size(), interactive ? 5 : 0);
        for (int step = 0; step < progress.size(); ++step) {
            QCOMPARE(progress[step].at(0).toInt(), step);
            QCOMPARE(progress[step].at(1).toString(), texts[step]);
        }
    }

    // Asked interactively while a silent check runs: one request, answered
    // to the user.
    {
        progress.clear();
        ModalDialogDriver driver;
        driver.pressButton(QStringLiteral("OK"));
        // A silent check is started and an interactive one is asked for while it runs. The two
        // share a single request, and its result goes to the user as one box.
        checker.check(false);
        checker.check(true);
        QVERIFY(finished.wait(TestWaits::ConditionMs));
        QVERIFY(driver.waitUntilDone());
        QCOMPARE(driver.seenDialogs().size(), 1);
        QVERIFY(driver.seenDialogs().first().contains(QStringLiteral("latest version")));
        QVERIFY(!progress.isEmpty());
        // The opening text is still emitted first, even though the request was already under way
        // when the interactive check was asked for.
        QCOMPARE(progress.first().at(0).toInt(), 0);
        // The three loop checks sent one request each, and the joined pair added only one more,
        // making four.
        QCOMPARE(server.requests().size(), 4);
    }

    // A host text carrying more than a host and port is refused unsent.
    checker.setHost(QStringLiteral("evil.example/path?x=1"));
    // A host text with a path and query gives no valid version URL.
    QVERIFY(!checker.versionUrl().isValid());
    ModalDialogDriver driver;
    driver.pressButton(QStringLiteral("OK"));
    // The spy keeps earlier emissions, so the test waits for a count above the one recorded here
    // rather than for any emission.
    const int before = finished.count();
    checker.check(true);
    QTRY_VERIFY(finished.count() > before);
    QVERIFY(driver.waitUntilDone());
    // value(0) gives an empty string when no dialog was seen, so the failure message can still be
    // printed.
    QVERIFY2(driver.seenDialogs().value(0).contains(QStringLiteral("Invalid web host name")),
             qPrintable(driver.seenDialogs().value(0)));
    QCOMPARE(server.requests().size(), 4);
}
