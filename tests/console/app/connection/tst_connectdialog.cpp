// The connect dialog and the command-line connection.
#include "tst_connection.h"

#include <ConnectDialog.h>
#include <Console.h>
#include <link/ConnectProgress.h>
#include <link/DispatcherLink.h>
#include <DispatcherMessageCodes.h>
#include <QHFTCPSocket.h>

#include <rframework/RFramework.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

namespace Code = MessageCode;

namespace {
// Looks the button up by object name and returns null if no such child exists; the tests that use
// it dereference the result directly.
QPushButton *filterButton(ConnectDialog *dialog)
{
    return dialog->findChild<QPushButton *>(QStringLiteral("FilteringPushButton"));
}
} // namespace

void tst_Connection::connectDialogDefaults()
{
    ConnectDialog *dialog = console->connectDialog();
    QCOMPARE(dialog->dispatcherAddress(), QStringLiteral("127.0.0.1"));
    QCOMPARE(dialog->dispatcherPort(), 9781);
    QCOMPARE(dialog->loginName(), QStringLiteral("admin"));
    QVERIFY(dialog->password().isEmpty());
    // A filter of 7 goes with the button reading "Disabled": with every flow on, nothing is
    // filtered.
    QCOMPARE(dialog->flowFilter(), 7);
    QVERIFY(dialog->forceQueueResync());
    QVERIFY(!dialog->skipDirectoryServer());
    QCOMPARE(filterButton(dialog)->text(), QStringLiteral("Disabled"));
    QVERIFY(dialog->statusText().isEmpty());
    QCOMPARE(dialog->progressValue(), 0);
    QVERIFY(dialog->isIdle());
    QVERIFY(dialog->isHidden());
    QCOMPARE(dialog->headerTitle(), QStringLiteral("Connect to Dispatcher service..."));
}

// A large download counts thousands of items in a few turns: the dialog
// shows the first count at once and then the latest one at its pace, never
// each; a step's own text replaces a count still waiting.
void tst_Connection::connectProgressPacesCounts()
{
    ConnectDialog *dialog = console->connectDialog();
    // A maximum of 5000 keeps both counts below the bar's end, so the value can be checked
    // exactly.
    dialog->setProgressMaximum(5000);
    ConnectProgress progress;
    progress.setDialog(dialog);
    const QString format = QStringLiteral("Retrieving jobs (%1/%2)...");
    // All 1000 calls run in one turn without the event loop, so only the first count can show at
    // once and the rest wait for the pace timer.
    for (int i = 1; i <= 1000; ++i)
        progress.count(format, i, 1000);
    QCOMPARE(dialog->statusText(), QStringLiteral("Retrieving jobs (1/1000)..."));
    QCOMPARE(dialog->progressValue(), 1);
    // QTRY_COMPARE runs the event loop until the pace timer shows the latest count, 1000/1000,
    // never any count in between.
    QTRY_COMPARE(dialog->statusText(), QStringLiteral("Retrieving jobs (1000/1000)..."));
    QCOMPARE(dialog->progressValue(), 1000);

    // The second count waits for the pace whether the first one did or not.
    progress.count(format, 1, 5);
    progress.count(format, 2, 5);
    // Set while 2/5 is still waiting, the step's own text replaces it, so the pending count is
    // never shown.
    progress.setStatusText(QStringLiteral("Sorting jobs..."));
    // Started after the pace's timer, this one fires after it.
    bool paceOver = false;
    // Because this timer starts after the pace timer and waits twice its interval, by the time it
    // fires the pace has passed and any pending count would have been written.
    QTimer::singleShot(2 * ConnectProgress::IntervalMs, dialog, [&paceOver]() { paceOver = true; });
    QTRY_VERIFY(paceOver);
    QCOMPARE(dialog->statusText(), QStringLiteral("Sorting jobs..."));
    // The value goes on from the first run: 1000 plus the second count's 2 gives 1002, even though
    // that count's text never showed.
    QCOMPARE(progress.value(), 1002);
}

void tst_Connection::connectDialogFilterButton()
{
    ConnectDialog *dialog = console->connectDialog();
    QPushButton *button = filterButton(dialog);
    QList<QAction *> actions = button->menu()->actions();
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Hosts"));
    QCOMPARE(actions.at(1)->text(), QStringLiteral("Jobs"));
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Logs"));

    // Toggling Jobs turns 7 into 6, so that action clears the value 1 from the filter, and the
    // button switches to "Filtered" with a red border.
    actions.at(1)->trigger();
    QCOMPARE(dialog->flowFilter(), 6);
    QCOMPARE(button->text(), QStringLiteral("Filtered"));
    QCOMPARE(button->styleSheet(), QStringLiteral("border: 1px solid red;"));
    // Changing the filter from the menu writes no settings; values are stored only when a
    // connection is started from the dialog.
    QVERIFY(!QSettings().contains(QStringLiteral("connection/flowfilter")));

    // Setting the filter in code checks the Jobs action again and puts the button back to
    // "Disabled" with no style sheet.
    dialog->setFlowFilter(7);
    QVERIFY(actions.at(1)->isChecked());
    QCOMPARE(button->text(), QStringLiteral("Disabled"));
    QVERIFY(button->styleSheet().isEmpty());
}

void tst_Connection::manualConnectStoresSettingsButNoPassword()
{
    ConnectDialog *dialog = console->connectDialog();
    dialog->setDispatcherAddress(QStringLiteral("127.0.0.1"));
    dialog->setDispatcherPort(peer->port());
    dialog->setLoginName(QStringLiteral("carol"));
    dialog->setPassword(QStringLiteral("s3cret-pass"));
    dialog->setFlowFilter(5);
    dialog->setSkipDirectoryServer(true);
    // The checkbox has no setter here, so it is found by object name; unchecking it must reach
    // both the settings and the link.
    dialog->findChild<QCheckBox *>(QStringLiteral("forceQueueResync"))->setChecked(false);
    dialog->startConnection();
    QVERIFY(waitConnected());

    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("connection/address")).toString(),
             QStringLiteral("127.0.0.1"));
    QCOMPARE(settings.value(QStringLiteral("connection/port")).toString(),
             QString::number(peer->port()));
    QCOMPARE(settings.value(QStringLiteral("connection/username")).toString(),
             QStringLiteral("carol"));
    QCOMPARE(settings.value(QStringLiteral("connection/flowfilter")).toInt(), 5);
    QCOMPARE(settings.value(QStringLiteral("connection/forceQueueResync")).toBool(), false);
    QCOMPARE(settings.value(QStringLiteral("connection/skipDirectory")).toBool(), true);
    // Flushing first lets the raw file be searched for the password text, which catches it even
    // under a key or in a form QSettings would not show.
    settings.sync();
    QFile file(settings.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("s3cret-pass"));
    // Every stored value is compared as well, covering a password kept under some other key.
    for (const QString &key : settings.allKeys())
        QVERIFY(settings.value(key).toString() != QStringLiteral("s3cret-pass"));

    QString hostName;
    RFramework::GetHostName(hostName);
    // The first frame the console sends is the login: host name, user and password, each followed
    // by a newline, then two lines of 1.
    QCOMPARE(peer->messages().first().payload,
             (hostName + QStringLiteral("\ncarol\ns3cret-pass\n1\n1\n")).toUtf8());
    // The dialog's filter of 5 and the unchecked resync box have to reach the console and the
    // link.
    QCOMPARE(console->netFilter(), 5);
    QVERIFY(!console->link()->forceQueueResync());
}

void tst_Connection::lineBreaksAreRefused_data()
{
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // Either break character in either field, given through the dialog or through the command
    // line. A password of "pw\n1\n1" would add lines shaped like the login frame's own
    // newline-separated fields.
    QTest::newRow("dialog, user") << false << QStringLiteral("bob\nevil") << QStringLiteral("pw");
    QTest::newRow("dialog, password") << false << QStringLiteral("bob") << QStringLiteral("p\rw");
    QTest::newRow("-user") << true << QStringLiteral("bob\nevil") << QStringLiteral("pw");
    QTest::newRow("-pass") << true << QStringLiteral("bob") << QStringLiteral("pw\n1\n1");
}

void tst_Connection::lineBreaksAreRefused()
{
    QFETCH(bool, commandLine);
    QFETCH(QString, user);
    QFETCH(QString, password);

    ConnectDialog *dialog = console->connectDialog();
    dialog->setDispatcherPort(peer->port());
    if (commandLine) {
        console->processArgs(QStringList{QStringLiteral("-connect"), QStringLiteral("-user"), user,
                                         QStringLiteral("-pass"), password});
    } else {
        dialog->setLoginName(user);
        dialog->setPassword(password);
        dialog->startConnection();
    }
    // Exactly one box, holding the refusal, comes before any connecting.
    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral("The user name and the password cannot contain line "
                                        "breaks.")});
    // The 100 ms wait gives a connection that was wrongly started time to reach the peer before
    // the client count is checked.
    QTest::qWait(100);
    QCOMPARE(peer->clientCount(), 0);
    QCOMPARE(console->link()->socket()->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(dialog->isIdle());
    // A refused attempt leaves the user name unsaved.
    QVERIFY(!QSettings().contains(QStringLiteral("connection/username")));
}

// A port that does not fit 16 bits would be cut down to another one and
// reach whatever listens there.
void tst_Connection::portOutOfRangeIsRefused_data()
{
    QTest::addColumn<QString>("port");
    // The rows cover zero, 70000 (above 65535), a negative value and text that is not a number.
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("past 16 bits") << QStringLiteral("70000");
    QTest::newRow("negative") << QStringLiteral("-1");
    QTest::newRow("not a number") << QStringLiteral("97x1");
}

void tst_Connection::portOutOfRangeIsRefused()
{
    QFETCH(QString, port);

    ConnectDialog *dialog = console->connectDialog();
    dialog->setLoginName(QStringLiteral("bob"));
    dialog->setPassword(QStringLiteral("pw"));
    // The text goes straight into the line edit, so these raw strings go through the dialog's own
    // parsing when it connects.
    dialog->findChild<QLineEdit *>(QStringLiteral("dispatcherPort"))->setText(port);
    dialog->startConnection();
    QCOMPARE(boxes.texts(), QStringList{ConnectDialog::portRefusal()});
    QTest::qWait(100);
    QCOMPARE(peer->clientCount(), 0);
    QCOMPARE(console->link()->socket()->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(dialog->isIdle());
    QVERIFY(!QSettings().contains(QStringLiteral("connection/port")));
}

// A port typed as the address would reach the resolver as a shorthand IPv4
// address and fail far from its cause; the user is told at once.
void tst_Connection::addressIsChecked_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    // Bare numbers and dotted numbers that are not four parts of 0 to 255 are refused, while
    // "9791a" passes because a letter makes it a host name.
    QTest::newRow("a bare port") << QStringLiteral("9791") << false;
    QTest::newRow("two numbers") << QStringLiteral("10.1") << false;
    QTest::newRow("five numbers") << QStringLiteral("10.0.0.1.5") << false;
    QTest::newRow("a number past 255") << QStringLiteral("10.0.0.256") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("a blank inside") << QStringLiteral("render farm") << false;
    QTest::newRow("address and port") << QStringLiteral("127.0.0.1:9781") << false;
    QTest::newRow("IPv4") << QStringLiteral("127.0.0.1") << true;
    QTest::newRow("IPv6") << QStringLiteral("::1") << true;
    QTest::newRow("host name") << QStringLiteral("localhost") << true;
    QTest::newRow("dotted host name") << QStringLiteral("disp-01.farm.lan") << true;
    QTest::newRow("host name of digits and letters") << QStringLiteral("9791a") << true;
}

void tst_Connection::addressIsChecked()
{
    QFETCH(QString, address);
    QFETCH(bool, valid);

    // Rows that should be accepted stop after the static check; only refused addresses go through
    // a connection attempt.
    QCOMPARE(ConnectDialog::isValidAddress(address), valid);
    if (valid)
        return;
    ConnectDialog *dialog = console->connectDialog();
    dialog->setDispatcherAddress(address);
    dialog->setLoginName(QStringLiteral("bob"));
    dialog->setPassword(QStringLiteral("pw"));
    dialog->startConnection();
    QCOMPARE(boxes.texts(), QStringList{ConnectDialog::addressRefusal()});
    QCOMPARE(console->link()->socket()->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(dialog->isIdle());
    QVERIFY(!QSettings().contains(QStringLiteral("connection/address")));
}

void tst_Connection::commandLineConnects()
{
    // The final "-port" has no value after it, and the connection must still reach the peer on the
    // port given earlier.
    const QStringList arguments{QStringLiteral("rovane-console"), QStringLiteral("-connect"),
                                QStringLiteral("-server"),        QStringLiteral("127.0.0.1"),
                                QStringLiteral("-port"),          QString::number(peer->port()),
                                QStringLiteral("-user"),          QStringLiteral("dave"),
                                QStringLiteral("-pass"),          QStringLiteral("pw"),
                                QStringLiteral("-filter"),        QStringLiteral("1"),
                                QStringLiteral("-skipdirectoryauth"), QStringLiteral("1"),
                                QStringLiteral("-port")};
    console->processArgs(arguments);
    QVERIFY(waitConnected());
    QString hostName;
    RFramework::GetHostName(hostName);
    QCOMPARE(peer->messages().first().payload,
             (hostName + QStringLiteral("\ndave\npw\n1\n1\n")).toUtf8());
    // "-filter 1" is passed on to the dispatcher as a data flow filter frame of "1\n".
    QCOMPARE(lastPayload(Code::DataFlowFilter), QByteArray("1\n"));
    // A connection from the command line stores nothing.
    QVERIFY(!QSettings().contains(QStringLiteral("connection/username")));

    // Connected already: answering No keeps the link and the new values.
    boxes.answers = {int(QMessageBox::No)};
    // The single-string form with a trailing blank is parsed too; since the console is already
    // online, it asks before reconnecting.
    console->processArgs(QStringLiteral("-connect -user erin "));
    QCOMPARE(boxes.texts(),
             QStringList{QStringLiteral("You are already connected to a Dispatcher service. Are "
                                        "you sure you want to reconnect ?")});
    QVERIFY(console->isOnline());
    // Answering No keeps the link up, but the dialog still takes the new user name.
    QCOMPARE(console->connectDialog()->loginName(), QStringLiteral("erin"));
    QCOMPARE(peer->disconnectCount(), 0);
}

void tst_Connection::cancelConnectionAttempt_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<int>("answer");
    // An answer of 0 is neither Yes nor No; since the test checks only for No, it ends the attempt
    // just as Yes does.
    QTest::newRow("cancelled") << "Cancel" << int(QMessageBox::Yes);
    QTest::newRow("goes on") << "Cancel" << int(QMessageBox::No);
    QTest::newRow("closed with Escape cancels") << "Cancel" << 0;
    // Escape and the window's close button end the attempt as Cancel does.
    QTest::newRow("window closed, cancelled") << "close" << int(QMessageBox::Yes);
    QTest::newRow("window closed, goes on") << "close" << int(QMessageBox::No);
    // The toolbar reads Disconnect from the first byte on, the dialog
    // hidden or not.
    QTest::newRow("Disconnect, cancelled") << "Disconnect" << int(QMessageBox::Yes);
    QTest::newRow("Disconnect, goes on") << "Disconnect" << int(QMessageBox::No);
}

void tst_Connection::cancelConnectionAttempt()
{
    QFETCH(QString, route);
    QFETCH(int, answer);
    // Login gets no reply, so the attempt stays open in the login step until the test answers it
    // by hand.
    farm->silent = {Code::Login};
    startConnection(0);
    QVERIFY(peer->waitForCode(Code::Login));
    QVERIFY(!console->connectDialog()->isIdle());

    boxes.answers = {answer};
    ConnectDialog *dialog = console->connectDialog();
    if (route == QLatin1String("close")) {
        // The dialog is shown first so that closing it goes through the window's close path.
        dialog->show();
        dialog->close();
    } else if (route == QLatin1String("Disconnect")) {
        // This route works with the dialog hidden: the connect action already reads "&Disconnect"
        // during the attempt.
        QVERIFY(!dialog->isVisible());
        QCOMPARE(console->action(QStringLiteral("fileConnect"))->text(), QStringLiteral("&Disconnect"));
        console->action(QStringLiteral("fileConnect"))->trigger();
    } else {
        dialog->cancelConnection();
    }
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral(
                                "Are you sure you want to cancel the current connection attempt ?")});
    // Any answer other than No ends the attempt: the peer sees one disconnect and the socket is
    // left unconnected.
    if (answer != QMessageBox::No) {
        QVERIFY(peer->waitForDisconnects(1));
        QVERIFY(dialog->isIdle());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(console->link()->socket()->state(), QAbstractSocket::UnconnectedState);
        // The wait gives a late lost-connection box time to appear; only the confirmation box may
        // have been shown.
        QTest::qWait(100);
        // The console's own disconnection is not reported.
        QCOMPARE(boxes.shown.size(), 1);
    } else {
        QVERIFY(!dialog->isIdle());
        // After No, the dialog stays visible only on the close route, where it had been shown and
        // the close was refused.
        QCOMPARE(dialog->isVisible(), route == QLatin1String("close"));
        // Because Login is silent, the test sends the login reply itself, and the attempt that was
        // kept goes on to connect.
        QVERIFY(peer->send(Code::LoginReply, farm->loginReply));
        QVERIFY(waitConnected());
    }
    // On every route, the first frame the peer received was the login.
    QCOMPARE(codes().first(), int(Code::Login));
}
