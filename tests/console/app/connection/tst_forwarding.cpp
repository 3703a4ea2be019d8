// Command lines that later starts of the console hand to the running one,
// over the single-instance socket, while the console is connected and while
// its boxes are up.
#include "tst_connection.h"

#include <ConnectDialog.h>
#include <Console.h>
#include <ConsoleStartup.h>
#include <DispatcherMessageCodes.h>
#include <SingleInstance.h>

#include <QDataStream>
#include <QLocalSocket>
#include <QThread>
#include <QUuid>
#include <QtTest>

namespace Code = MessageCode;

namespace {
QString uniqueInstanceKey()
{
    return QStringLiteral("/opt/rovane/console-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Hands one line over as a later start does, but a moment after it has
// connected, so that the line arrives through the socket's read slot.
bool sendLine(const QString &key, const QString &line)
{
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::socketPathFor(key));
    if (!socket.waitForConnected(5000))
        return false;
    QThread::msleep(50);
    const QByteArray payload = line.toUtf8();
    QByteArray frame;
    QDataStream(&frame, QIODevice::WriteOnly) << quint32(payload.size());
    socket.write(frame + payload);
    if (!socket.waitForBytesWritten(5000))
        return false;
    if (socket.bytesAvailable() < 1 && !socket.waitForReadyRead(5000))
        return false;
    socket.disconnectFromServer();
    return true;
}

// Hands the lines over one after the other, each waiting for its receipt;
// the event loop runs meanwhile.
bool forwardLines(const QString &key, const QStringList &lines)
{
    bool delivered = true;
    std::unique_ptr<QThread> sender(QThread::create([&]() {
        for (const QString &line : lines)
            delivered = sendLine(key, line) && delivered;
    }));
    sender->start();
    return QTest::qWaitFor([&]() { return sender->isFinished(); }, 15000) && delivered;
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

// The box asking whether to reconnect stays up while the later start, done,
// closes its end of the local socket; the console lives on and does what
// the answer says.
void tst_Connection::forwardedConnectWhileConnected()
{
    QFETCH(int, answer);
    const QString key = uniqueInstanceKey();
    SingleInstance single(key);
    QVERIFY(single.listen());
    ConsoleStartup::forwardCommandLines(single, *console);
    startConnection(0);
    QVERIFY(waitConnected());
    peer->clearMessages();

    boxes.firstBoxMs = 300;
    boxes.answers = {answer};
    QVERIFY(forwardLines(key, {connectLine(peer->port())}));
    QTRY_COMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("You are already connected to a Dispatcher "
                                                       "service. Are you sure you want to "
                                                       "reconnect ?")});
    QTRY_COMPARE(boxes.depth, 0);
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
    }
    QVERIFY(sync());
    QCOMPARE(boxes.shown.size(), 1);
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
