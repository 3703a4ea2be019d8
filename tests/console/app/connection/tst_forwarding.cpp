// Command lines that later starts of the console hand to the running one,
// over the single-instance socket, while the console is connected and while
// its boxes are up.
#include "tst_connection.h"

#include <ConnectDialog.h>
#include <Console.h>
#include <ConsoleStartup.h>
#include <DispatcherMessageCodes.h>
#include <QSkinnedMessageBox.h>
#include <SingleInstance.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QtTest>

namespace Code = MessageCode;

namespace {
QString uniqueInstanceKey()
{
    return QStringLiteral("/opt/rovane/console-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Hands the lines over one after the other as later starts do, each waiting
// for its receipt; the event loop runs meanwhile.
bool forwardLines(const QString &key, const QStringList &lines)
{
    bool delivered = true;
    std::unique_ptr<QThread> sender(QThread::create([&]() {
        for (const QString &line : lines)
            delivered = SingleInstance(key).sendMessage(line) && delivered;
    }));
    sender->start();
    return QTest::qWaitFor([&]() { return sender->isFinished(); }, TestWaits::ConditionMs) && delivered;
}

QAbstractButton *buttonNamed(QWidget *box, const char *text)
{
    const auto buttons = box->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        if (button->isVisible() && button->text() == QLatin1String(text))
            return button;
    }
    return nullptr;
}

QString connectLine(quint16 port)
{
    return QStringLiteral("rovane-console -connect -server 127.0.0.1 -port %1 -user erin -pass pw ")
        .arg(port);
}
} // namespace

void tst_Connection::forwardedConnectWhileConnected_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(QMessageBox::Yes);
    QTest::newRow("no") << int(QMessageBox::No);
    QTest::newRow("escape") << 0;
}

// A later start hands "-connect" over to the connected console. The real box
// asking whether to reconnect stays up while the later start, done, closes
// its end of the local socket and the link delivers a frame; once answered,
// the console lives on and does what the answer says. (Handled from inside
// the local socket's read slot, the box let that socket be deleted under its
// own signal, and the console died once the box closed.)
void tst_Connection::forwardedConnectWhileConnected()
{
    QFETCH(int, answer);
    const QString key = uniqueInstanceKey();
    SingleInstance single(key);
    QVERIFY(single.listen());
    ConsoleStartup::forwardCommandLines(single, *console);
    startConnection(1);
    QVERIFY(waitConnected());
    peer->clearMessages();
    BoxAnswers::uninstall(); // the real box, with its own event loop

    bool delivered = false;
    const QString line = connectLine(peer->port());
    std::unique_ptr<QThread> laterStart(
        QThread::create([&]() { delivered = SingleInstance(key).sendMessage(line); }));
    const auto joinLaterStart = qScopeGuard([&]() { laterStart->wait(); });

    QStringList seen;
    bool frameSent = false;
    bool heldThrough = false;
    QElapsedTimer up;
    QTimer person;
    person.setInterval(10);
    connect(&person, &QTimer::timeout, &person, [&]() {
        auto *box = qobject_cast<QSkinnedMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (!up.isValid()) {
            up.start();
            seen.append(box->text());
        }
        // The later start's end is closed before the frame leaves the peer.
        if (!frameSent && laterStart->isFinished())
            frameSent = peer->send(Code::JobAdded, FakeDispatcher::jobRecord(6, "six"));
        heldThrough = frameSent && console->jobsModel()->findJob(6);
        if (!heldThrough && up.elapsed() < 5000)
            return;
        person.stop();
        if (answer == 0)
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
        else if (QAbstractButton *button =
                     buttonNamed(box, answer == QMessageBox::Yes ? "Yes" : "No"))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            box->reject();
    });
    person.start();
    laterStart->start();

    QTRY_VERIFY_WITH_TIMEOUT(!person.isActive(), 10000);
    QVERIFY(laterStart->wait(5000));
    QVERIFY(delivered);
    QVERIFY(heldThrough);
    QCOMPARE(seen, QStringList{QStringLiteral("You are already connected to a Dispatcher "
                                              "service. Are you sure you want to reconnect ?")});
    QTRY_VERIFY(!QApplication::activeModalWidget()
                || !qobject_cast<QSkinnedMessageBox *>(QApplication::activeModalWidget()));
    if (answer == QMessageBox::Yes) {
        QVERIFY(peer->waitForDisconnects(1));
        QVERIFY(peer->waitForCode(Code::Login));
        QVERIFY(waitConnected());
        QVERIFY(peer->messages(Code::Login).last().payload.contains("\nerin\npw\n"));
    } else {
        QTest::qWait(200);
        QVERIFY(console->isOnline());
        QCOMPARE(peer->disconnectCount(), 0);
        QCOMPARE(console->connectDialog()->loginName(), QStringLiteral("erin"));
        QVERIFY(console->jobsModel()->findJob(6));
    }
}

// Every line of a burst opens a box (a user name with a line break): each is
// shown, one after the other, never one inside another.
void tst_Connection::forwardedLinesDoNotNestBoxes()
{
    const QString key = uniqueInstanceKey();
    SingleInstance single(key);
    QVERIFY(single.listen());
    ConsoleStartup::forwardCommandLines(single, *console);

    boxes.everyBoxMs = 40;
    QStringList lines;
    for (int i = 0; i < 12; ++i)
        lines.append(QStringLiteral("rovane-console -user a%1\nb ").arg(i));
    QVERIFY(forwardLines(key, lines));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.shown.size(), lines.size(), 10000);
    QTRY_COMPARE(boxes.depth, 0);
    QCOMPARE(boxes.maxDepth, 1);
    for (const QString &text : boxes.texts())
        QCOMPARE(text, ConnectDialog::lineBreakRefusal());
}

// A -connect handed over while the "connection lost" box is up is run once
// that box has closed, and connects.
void tst_Connection::forwardedConnectWaitsForLostLinkBox()
{
    const QString key = uniqueInstanceKey();
    SingleInstance single(key);
    QVERIFY(single.listen());
    ConsoleStartup::forwardCommandLines(single, *console);
    startConnection(0);
    QVERIFY(waitConnected());
    peer->clearMessages();

    bool delivered = false;
    const quint16 port = peer->port();
    boxes.whileFirstBoxUp = [&]() {
        delivered = forwardLines(key, {connectLine(port)});
        QTest::qWait(100);
    };
    peer->disconnectClient();
    QTRY_VERIFY(delivered);
    QCOMPARE(boxes.texts().value(0),
             QStringLiteral("The remote host terminated the active connection!"));
    QVERIFY(peer->waitForCode(Code::Login));
    QVERIFY(waitConnected());
    QVERIFY(peer->messages(Code::Login).last().payload.contains("\nerin\npw\n"));
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.maxDepth, 1);
}

void tst_Connection::connectDuringTheStepsAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(QMessageBox::Yes);
    QTest::newRow("no") << int(QMessageBox::No);
}

// A -connect while the connection steps download the farm's state asks, as
// on a link that is up. Kept, the link goes on and its later end starts no
// connection of its own; dropped, the console connects again at once.
void tst_Connection::connectDuringTheStepsAsksFirst()
{
    QFETCH(int, answer);
    farm->heldEnds = {Code::PoolsEnd};
    startConnection(0);
    QVERIFY(peer->waitForCode(Code::PoolsAck));
    QVERIFY(!console->isOnline());

    boxes.answers = {answer};
    console->processArgs(connectLine(peer->port()));
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("You are already connected to a Dispatcher "
                                                        "service. Are you sure you want to "
                                                        "reconnect ?")});
    farm->heldEnds.clear();
    if (answer == QMessageBox::Yes) {
        QVERIFY(peer->waitForDisconnects(1));
        QVERIFY(peer->waitForCode(Code::Login, 2));
        QVERIFY(waitConnected());
        QVERIFY(peer->messages(Code::Login).last().payload.contains("\nerin\npw\n"));
        QCOMPARE(boxes.shown.size(), 1);
        return;
    }
    QVERIFY(peer->send(Code::PoolsEnd, QByteArray()));
    QVERIFY(waitConnected());
    leaveAndStayAway();
}

// Leaves the dispatcher at the user's request; no connection may start by
// itself afterwards.
void tst_Connection::leaveAndStayAway()
{
    console->link()->setDisconnectRequested(true);
    console->disconnectFromDispatcher();
    QVERIFY(peer->waitForDisconnects(1));
    QTest::qWait(300);
    QCOMPARE(peer->countOf(Code::Login), 1);
    QVERIFY(!console->isOnline());
}

void tst_Connection::connectDuringAnAttemptAsksFirst_data()
{
    connectDuringTheStepsAsksFirst_data();
}

// The same while the socket is still reaching the dispatcher: dropped, the
// attempt gives way to the new one at once; kept, its link's later end
// starts nothing (it goes on with the settings the line brought).
void tst_Connection::connectDuringAnAttemptAsksFirst()
{
    QFETCH(int, answer);
    startConnection(0);
    const QAbstractSocket::SocketState state = console->link()->socket()->state();
    QVERIFY(state == QAbstractSocket::HostLookupState
            || state == QAbstractSocket::ConnectingState);

    boxes.answers = {answer};
    console->processArgs(connectLine(peer->port()));
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("You are already connected to a Dispatcher "
                                                        "service. Are you sure you want to "
                                                        "reconnect ?")});
    QVERIFY(waitConnected());
    QCOMPARE(peer->countOf(Code::Login), 1);
    if (answer == QMessageBox::Yes)
        QVERIFY(peer->messages(Code::Login).first().payload.contains("\nerin\npw\n"));

    leaveAndStayAway();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(boxes.shown.size(), 1);
}
