#include "tst_connection.h"

#include <ConnectDialog.h>
#include <Console.h>
#include <link/DispatcherLink.h>
#include <ConsoleStartup.h>
#include <DispatcherMessageCodes.h>
#include <TestProfile.h>

#include <rtemplate/RManager.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QSettings>
#include <QtTest>

namespace {
BoxAnswers *g_boxes = nullptr;
}

void BoxAnswers::install()
{
    g_boxes = this;
    ConsoleMessages::setHandler(
        [](ConsoleMessages::Kind kind, const QString &text, QMessageBox::StandardButtons buttons) {
            BoxAnswers *boxes = g_boxes;
            boxes->shown.append(qMakePair(kind, text));
            boxes->maxDepth = qMax(boxes->maxDepth, ++boxes->depth);
            if (boxes->whileFirstBoxUp) {
                const std::function<void()> action = std::move(boxes->whileFirstBoxUp);
                boxes->whileFirstBoxUp = nullptr;
                action();
            }
            int ms = boxes->everyBoxMs;
            if (boxes->firstBoxMs > 0) {
                ms += boxes->firstBoxMs;
                boxes->firstBoxMs = 0;
            }
            if (ms > 0) {
                // An event loop of its own, as a modal box runs.
                QEventLoop loop;
                QTimer::singleShot(ms, &loop, &QEventLoop::quit);
                loop.exec();
            }
            --boxes->depth;
            if (!boxes->answers.isEmpty())
                return boxes->answers.takeFirst();
            return int(buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
        });
}

void BoxAnswers::uninstall()
{
    g_boxes = nullptr;
    ConsoleMessages::setHandler(nullptr);
}

QStringList BoxAnswers::texts() const
{
    QStringList list;
    for (const auto &box : shown)
        list.append(box.second);
    return list;
}

tst_Connection::tst_Connection() = default;
tst_Connection::~tst_Connection() = default;

void tst_Connection::initTestCase()
{
    ConsoleStartup::applySettingsIdentity();
    qputenv("ROVANE_NO_KEYRING", "1");
    qRegisterMetaType<ScriptedPeer::Message>();
}

void tst_Connection::init()
{
    QSettings().clear();
    QSettings().setValue(QStringLiteral("behaviours/checkUpdates"), QStringLiteral("0"));
    QSettings().sync();
    QDir(Console::userDataFolder()).removeRecursively();
    RTemplateEngine::RManager::getUniqueClass()->clear();
    boxes = BoxAnswers();
    boxes.install();
    peer.reset(new ScriptedPeer);
    QVERIFY(peer->listen());
    farm.reset(new FakeDispatcher(*peer));
    makeConsole();
}

void tst_Connection::cleanup()
{
    if (console) {
        console->link()->setDisconnectRequested(true);
        console.reset();
    }
    farm.reset();
    peer.reset();
    BoxAnswers::uninstall();
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void tst_Connection::makeConsole()
{
    console.reset();
    console.reset(new Console);
    console->initialize();
}

void tst_Connection::startConnection(int filter, const QString &login)
{
    ConnectDialog *dialog = console->connectDialog();
    dialog->setDispatcherAddress(QStringLiteral("127.0.0.1"));
    dialog->setDispatcherPort(peer->port());
    dialog->setLoginName(login);
    dialog->setPassword(QStringLiteral("pw"));
    dialog->setFlowFilter(filter);
    dialog->startConnection(true);
}

bool tst_Connection::waitConnected(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!console->isOnline() && timer.elapsed() < timeoutMs)
        QTest::qWait(10);
    // The console is connected once it has sent the end of the steps; the
    // peer may not have read that frame yet.
    const auto stepsDoneRead = [this]() {
        const QList<ScriptedPeer::Message> messages = peer->messages();
        return !messages.isEmpty() && messages.last().code == MessageCode::ConnectionStepsDone;
    };
    while (console->isOnline() && !stepsDoneRead() && timer.elapsed() < timeoutMs)
        QTest::qWait(5);
    return console->isOnline() && stepsDoneRead();
}

QList<int> tst_Connection::codes() const
{
    QList<int> list;
    for (const ScriptedPeer::Message &message : peer->messages())
        list.append(message.code);
    return list;
}

QByteArray tst_Connection::lastPayload(int code) const
{
    const QList<ScriptedPeer::Message> found = peer->messages(code);
    return found.isEmpty() ? QByteArray() : found.last().payload;
}

bool tst_Connection::sendAndWait(int code, const QByteArray &payload, int reply, int count)
{
    const int before = reply ? peer->countOf(reply) : 0;
    if (!peer->send(code, payload))
        return false;
    if (!reply)
        return sync();
    return peer->waitForCode(reply, before + count, 5000);
}

// Frames are handled in order, and the boxes they ask for show in that
// order, each once the one before has closed: once the box of an
// "unauthorized" notice is up, everything sent before it has been handled
// and its boxes have shown. The console writes in order too: once a
// heartbeat it sends then has arrived, everything it wrote while handling
// those frames has arrived as well. The notice's box and the heartbeat are
// then forgotten (a box asked before the notice may show after this was
// called: the count alone does not tell which box is the notice's).
bool tst_Connection::sync()
{
    const QString notice = QStringLiteral("An unauthorized operation attempt has been made!");
    const int before = boxes.shown.size();
    if (!peer->send(MessageCode::Unauthorized, QByteArray()))
        return false;
    auto noticeAt = [&]() {
        for (int i = boxes.shown.size() - 1; i >= before; --i)
            if (boxes.shown.at(i).second == notice)
                return i;
        return -1;
    };
    if (!QTest::qWaitFor([&]() { return noticeAt() >= 0; }, TestWaits::ConditionMs))
        return false;
    boxes.shown.removeAt(noticeAt());
    const int heartbeats = peer->countOf(MessageCode::Heartbeat);
    if (!console->link()->sendRequest(MessageCode::Heartbeat))
        return true; // the link is gone: nothing more is on its way
    if (!peer->waitForCode(MessageCode::Heartbeat, heartbeats + 1, 30000))
        return false;
    peer->forgetLast(MessageCode::Heartbeat);
    return true;
}

ROVANE_TEST_MAIN(tst_Connection)
