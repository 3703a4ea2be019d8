// The link to the local farmhand on loopback: against a recording peer,
// the opening requests, the rows and their texts, every instance action's
// frame, reconnection, and the ports and counts that are refused; then
// against the project's scripted farmhand.
#include "WardenFixture.h"

#include "ScriptedPeer.h"
#include "TestMain.h"
#include "instanceItem.h"

#include <SimFarmhandServer.h>

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTreeWidget>
#include <QtTest>

#include <QHFTCPSocket.h>
#include <PeerFrameCodec.h>

#include <unistd.h>

namespace {
// Joins columns 0 to 2 of each top-level row with '|', so a fresh row reads
// "1|Undefined|Undefined"; child items are not included.
QStringList rowTexts(QTreeWidget *tree)
{
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        rows << item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') + item->text(2);
    }
    return rows;
}

// Warnings caught while a handler of the test's is installed, as
// "category: message".
QStringList caughtWarnings;
// Keeps only warnings, as "category: message"; no message of any type is passed on to the previous
// handler while this one is installed.
void catchWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        caughtWarnings << QString::fromLatin1(context.category) + QStringLiteral(": ") + message;
}

// Renders each recorded message as "code payload", with newlines written as a literal \n so a
// priority frame compares as "1207 2\n1\n"; an empty payload leaves a trailing space, as in "1208
// ".
QStringList frames(const QList<ScriptedPeer::Message> &messages)
{
    QStringList list;
    for (const ScriptedPeer::Message &message : messages)
        list << QString::number(message.code) + QLatin1Char(' ') + QString::fromLatin1(message.payload).replace('\n', "\\n");
    return list;
}
} // namespace

class tst_WardenLink : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openingRequestsAndRows();
    void instanceStatus_data();
    void instanceStatus();
    void everyActionsFrame();
    void actionsByStatus_data();
    void actionsByStatus();
    void menuOpensForSelection();
    void farmhandGoesAndComesBack();
    void damagedStreamStartsAFreshLink();
    void portsOutsideTheRangeAreNotTried_data();
    void portsOutsideTheRangeAreNotTried();
    void againstTheScriptedFarmhand();
    void onlyAFarmhandOfThisUserIsLinked_data();
    void onlyAFarmhandOfThisUserIsLinked();

private:
    // Opens the window on the peer's port and waits for the opening requests.
    void connectLink();
    QTreeWidget *tree() const { return m_fixture->widget<QTreeWidget>("instancesTree"); }
    void sendCount(const QByteArray &payload);

    // Rebuilt by init() and released by cleanup() for every test function and every data row.
    std::unique_ptr<WardenFixture> m_fixture;
    // A recording peer that listens on a loopback port and logs each frame the window sends.
    std::unique_ptr<ScriptedPeer> m_farmhand;
};

void tst_WardenLink::init()
{
    m_fixture = std::make_unique<WardenFixture>();
    m_fixture->services.setAvailable(false);
    m_farmhand = std::make_unique<ScriptedPeer>();
    QVERIFY(m_farmhand->listen());
}

// The fixture, and with it the window and its socket, is released before the peer.
void tst_WardenLink::cleanup()
{
    m_fixture.reset();
    m_farmhand.reset();
}

void tst_WardenLink::connectLink()
{
    // The file is written before open() so the window reads the peer's port from it, as
    // localManagementPort() does in the port tests.
    QVERIFY(m_fixture->writeFile("fh.conf", "[Network]\nmanagement_port=" + QByteArray::number(m_farmhand->port())
                                                + "\n"));
    ServiceControl &w = m_fixture->open();
    // Before the first tick there is no link, so the tree must still be disabled.
    QVERIFY(!tree()->isEnabled());
    // One tick starts the connection; the test then waits for the second opening request, 1201.
    w.timerAction();
    QVERIFY(m_farmhand->waitForCode(1201));
    QTRY_VERIFY(tree()->isEnabled());
}

// Sends a count, then a status for row 1; once that shows, the count has
// been handled (messages are handled in order). Needs a row 1.
void tst_WardenLink::sendCount(const QByteArray &payload)
{
    // The count is sent first; the two statuses after it act as markers that show it has been
    // handled.
    QVERIFY(m_farmhand->send(1402, payload));
    QVERIFY(m_farmhand->send(1400, "1\n2\n1"));
    QTRY_COMPARE(rowTexts(tree()).value(0), QStringLiteral("1|Paused|Idle"));
    // Row 1 is reset to status and priority 0 so that the next call's "Paused|Idle" is a visible
    // change again; without it, a second call's wait would pass before its count had been handled.
    QVERIFY(m_farmhand->send(1400, "1\n0\n0"));
    QTRY_COMPARE(rowTexts(tree()).value(0), QStringLiteral("1|Undefined|Undefined"));
}

void tst_WardenLink::openingRequestsAndRows()
{
    connectLink();
    // The opening requests arrive in order: 1208 with an empty payload, then 1201 with payload
    // "0".
    QCOMPARE(frames(m_farmhand->messages()), (QStringList{"1208 ", "1201 0"}));
    QCOMPARE(tree()->topLevelItemCount(), 0);

    // A trailing newline after the number is accepted, and rows are numbered from 1.
    QVERIFY(m_farmhand->send(1402, "3\n"));
    QTRY_COMPARE(tree()->topLevelItemCount(), 3);
    QCOMPARE(rowTexts(tree()), (QStringList{"1|Undefined|Undefined", "2|Undefined|Undefined", "3|Undefined|Undefined"}));
    QCOMPARE(tree()->headerItem()->text(0), QStringLiteral("Instance"));
    QCOMPARE(tree()->headerItem()->text(1), QStringLiteral("Status"));
    QCOMPARE(tree()->headerItem()->text(2), QStringLiteral("Priority"));

    // A later count rebuilds the rows instead of adding to them.
    QVERIFY(m_farmhand->send(1402, "2"));
    QTRY_COMPARE(tree()->topLevelItemCount(), 2);
    QCOMPARE(rowTexts(tree()).last(), QStringLiteral("2|Undefined|Undefined"));
    // A count no machine has is refused, with a warning in the warden's
    // log category; the rows stay.
    caughtWarnings.clear();
    // The previous handler is kept so it can be put back once both refusals are caught.
    const QtMessageHandler previous = qInstallMessageHandler(catchWarning);
    // 1025 is one more than the limit of 1024; sendCount relies on row 1 from the two-row count
    // above.
    sendCount("1025");
    const int rowsAfterFirst = tree()->topLevelItemCount();
    // 2147483648 is 2^31, one past the largest 32-bit int, and is refused with the same warning.
    sendCount("2147483648");
    qInstallMessageHandler(previous);
    QCOMPARE(rowsAfterFirst, 2);
    QCOMPARE(tree()->topLevelItemCount(), 2);
    const QString refused =
        QStringLiteral("rovane.warden: the local farmhand reported more than 1024 instances; ignored");
    // Each refused count logs its own line, so two refusals give two identical warnings.
    QCOMPARE(caughtWarnings, (QStringList{refused, refused}));
    // No number, or none at all: no rows.
    QVERIFY(m_farmhand->send(1402, "x"));
    QTRY_COMPARE(tree()->topLevelItemCount(), 0);
    // 1024 is the limit itself and is accepted.
    QVERIFY(m_farmhand->send(1402, "1024"));
    QTRY_COMPARE(tree()->topLevelItemCount(), 1024);
    QVERIFY(m_farmhand->send(1402, QByteArray()));
    QTRY_COMPARE(tree()->topLevelItemCount(), 0);
}

void tst_WardenLink::instanceStatus_data()
{
    // The payload is "row\nstatus\npriority"; the rows column gives the expected texts of rows 1
    // to 3.
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QStringList>("rows");
    const QString undefined = QStringLiteral("Undefined|Undefined");
    // Status 8 reads "Job in progress" and priority 3 reads "High"; a trailing newline is
    // accepted.
    QTest::newRow("in progress, high") << QByteArray("2\n8\n3\n")
                                       << QStringList{"1|" + undefined, "2|Job in progress|High", "3|" + undefined};
    QTest::newRow("unknown values") << QByteArray("2\n3\n9")
                                    << QStringList{"1|" + undefined, "2|" + undefined, "3|" + undefined};
    // Status 9 is 8 and 1 together, which matches no single status and reads "Undefined"; the
    // priority is still applied.
    QTest::newRow("combined bits") << QByteArray("1\n9\n1") << QStringList{"1|Undefined|Idle", "2|" + undefined, "3|" + undefined};
    // Without a priority line the whole status is dropped, so row 2 keeps its texts.
    QTest::newRow("too few lines") << QByteArray("2\n8") << QStringList{"1|" + undefined, "2|" + undefined, "3|" + undefined};
    // Rows past the count, rows too large for a number, and row 0 are all ignored, since rows
    // count from 1.
    QTest::newRow("no such row") << QByteArray("5\n1\n1") << QStringList{"1|" + undefined, "2|" + undefined, "3|" + undefined};
    QTest::newRow("huge row") << QByteArray("99999999999999999999\n1\n1")
                              << QStringList{"1|" + undefined, "2|" + undefined, "3|" + undefined};
    QTest::newRow("row zero") << QByteArray("0\n1\n1") << QStringList{"1|" + undefined, "2|" + undefined, "3|" + undefined};
    // Status 16384 reads "Job killed" and priority 4 reads "Realtime"; lines after the priority
    // are ignored.
    QTest::newRow("last row") << QByteArray("3\n16384\n4\nmore\n")
                              << QStringList{"1|" + undefined, "2|" + undefined, "3|Job killed|Realtime"};
}

void tst_WardenLink::instanceStatus()
{
    QFETCH(QByteArray, payload);
    QFETCH(QStringList, rows);
    connectLink();
    // Four rows are made so that row 4, which no data row touches, can serve as the marker.
    QVERIFY(m_farmhand->send(1402, "4"));
    QTRY_COMPARE(tree()->topLevelItemCount(), 4);
    QVERIFY(m_farmhand->send(1400, payload));
    // Then one for row 4: once it shows, the first has been handled.
    QVERIFY(m_farmhand->send(1400, "4\n4096\n2"));
    QTRY_COMPARE(rowTexts(tree()).value(3), QStringLiteral("4|Post-chunk action|Normal"));
    QCOMPARE(rowTexts(tree()).mid(0, 3), rows);
}

void tst_WardenLink::everyActionsFrame()
{
    connectLink();
    ServiceControl &w = m_fixture->window();
    QVERIFY(m_farmhand->send(1402, "3"));
    QTRY_COMPARE(tree()->topLevelItemCount(), 3);
    // Rows 3 and 1 are both selected; the expected frame order is taken from selectedItems()
    // rather than assumed.
    tree()->topLevelItem(2)->setSelected(true);
    tree()->topLevelItem(0)->setSelected(true);
    QStringList selected;
    for (QTreeWidgetItem *item : tree()->selectedItems())
        selected << item->text(0);

    // Each action's expected frame is a format string in which %1 is the instance. Codes 1202 to
    // 1206 carry only the instance; 1207 also carries the priority, 1 to 4 for idle to realtime.
    const QList<QPair<QAction *, QString>> actions{
        {w.pauseAction, "1202 %1\\n"},    {w.resumeAction, "1203 %1\\n"},   {w.killGoOnAction, "1205 %1\\n"},
        {w.killPauseAction, "1204 %1\\n"}, {w.killRedoAction, "1206 %1\\n"}, {w.idleAction, "1207 %1\\n1\\n"},
        {w.normalAction, "1207 %1\\n2\\n"}, {w.highAction, "1207 %1\\n3\\n"},  {w.realtimeAction, "1207 %1\\n4\\n"}};
    // Only the first five entries of the manage menu are checked, in this order.
    QCOMPARE(w.manageMenu->actions().mid(0, 5),
             (QList<QAction *>{w.pauseAction, w.resumeAction, w.killGoOnAction, w.killPauseAction, w.killRedoAction}));
    QCOMPARE(w.priorityMenu->actions(),
             (QList<QAction *>{w.idleAction, w.normalAction, w.highAction, w.realtimeAction}));
    QStringList expected;
    for (const auto &action : actions) {
        m_farmhand->clearMessages();
        action.first->trigger();
        // One frame per selected row, so two are expected for each action.
        QVERIFY(m_farmhand->waitForMessages(2));
        expected = QStringList{action.second.arg(selected.value(0)), action.second.arg(selected.value(1))};
        QCOMPARE(frames(m_farmhand->messages()), expected);
        QCOMPARE(m_farmhand->messages().first().value, 0);
    }
}

void tst_WardenLink::actionsByStatus_data()
{
    QTest::addColumn<QByteArray>("status");
    // One character per action, in the order the mask lambda reads them: 1 means enabled.
    QTest::addColumn<QString>("enabled"); // pause, resume, kill and go on, kill and pause, kill and redo
    // Idle allows only pause, paused allows only resume, and the busy statuses allow all five.
    QTest::newRow("idle") << QByteArray("1") << "10000";
    QTest::newRow("paused") << QByteArray("2") << "01000";
    for (const char *busy : {"4", "8", "16", "32", "4096", "16384"})
        QTest::newRow(busy) << QByteArray(busy) << "11111";
    // Willing to connect (8192), unknown (0) and combined bits (9) allow none of the five.
    QTest::newRow("willing to connect") << QByteArray("8192") << "00000";
    QTest::newRow("unknown") << QByteArray("0") << "00000";
    QTest::newRow("combined") << QByteArray("9") << "00000";
}

void tst_WardenLink::actionsByStatus()
{
    QFETCH(QByteArray, status);
    QFETCH(QString, enabled);
    connectLink();
    ServiceControl &w = m_fixture->window();
    QVERIFY(m_farmhand->send(1402, "2"));
    // Row 1 gets the status under test; row 2 is set to idle so its text can mark that both frames
    // have been handled.
    QVERIFY(m_farmhand->send(1400, "1\n" + status + "\n2"));
    QVERIFY(m_farmhand->send(1400, "2\n1\n2"));
    QTRY_COMPARE(rowTexts(tree()).value(1), QStringLiteral("2|Idle|Normal"));
    auto mask = [&w]() {
        QString bits;
        for (QAction *action : {w.pauseAction, w.resumeAction, w.killGoOnAction, w.killPauseAction, w.killRedoAction})
            bits += action->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return bits;
    };
    tree()->topLevelItem(0)->setSelected(true);
    // Actions are updated explicitly after the selection changes, then read.
    w.updateInstanceActions();
    QCOMPARE(mask(), enabled);
    // The priority actions stay enabled whatever the status.
    for (QAction *priority : {w.idleAction, w.normalAction, w.highAction, w.realtimeAction})
        QVERIFY(priority->isEnabled());
    // Several rows: everything.
    tree()->topLevelItem(1)->setSelected(true);
    w.updateInstanceActions();
    QCOMPARE(mask(), QStringLiteral("11111"));
}

void tst_WardenLink::menuOpensForSelection()
{
    connectLink();
    ServiceControl &w = m_fixture->window();
    // Nothing selected: no menu.
    w.showPopup(QPoint());
    QVERIFY(m_farmhand->send(1402, "1"));
    // Status 8192 allows no manage action, so pause must show as disabled inside the opened menu.
    QVERIFY(m_farmhand->send(1400, "1\n8192\n2"));
    QTRY_COMPARE(rowTexts(tree()).value(0), QStringLiteral("1|Willing to connect|Normal"));
    tree()->topLevelItem(0)->setSelected(true);
    bool shown = false;
    bool pauseEnabled = true;
    // The menu blocks showPopup(); this timer runs inside the menu's loop, reads its state, and
    // closes it so the call returns.
    QTimer::singleShot(100, &w, [&]() {
        shown = w.manageMenu->isVisible();
        pauseEnabled = w.pauseAction->isEnabled();
        w.manageMenu->close();
    });
    w.showPopup(QPoint());
    QVERIFY(shown);
    QVERIFY(!pauseEnabled);
    QVERIFY(w.highAction->isEnabled());
}

void tst_WardenLink::farmhandGoesAndComesBack()
{
    connectLink();
    ServiceControl &w = m_fixture->window();
    QVERIFY(m_farmhand->send(1402, "2"));
    QTRY_COMPARE(tree()->topLevelItemCount(), 2);
    // Dropping the link empties and disables the tree, and the window's socket returns to
    // unconnected.
    m_farmhand->disconnectClient();
    QTRY_VERIFY(!tree()->isEnabled());
    QCOMPARE(tree()->topLevelItemCount(), 0);
    QTRY_COMPARE(w.socket->state(), QAbstractSocket::UnconnectedState);

    m_farmhand->clearMessages();
    w.timerAction();
    // The second client is the new connection, and it repeats both opening requests.
    QVERIFY(m_farmhand->waitForClients(2));
    QVERIFY(m_farmhand->waitForCode(1201));
    QCOMPARE(frames(m_farmhand->messages()), (QStringList{"1208 ", "1201 0"}));
    QTRY_VERIFY(tree()->isEnabled());

    // The farmhand is gone for good: each tick tries again, quietly.
    m_farmhand->close();
    m_farmhand->disconnectClient();
    QTRY_VERIFY(!tree()->isEnabled());
    w.timerAction();
    QTRY_COMPARE(w.socket->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!tree()->isEnabled());
}

void tst_WardenLink::damagedStreamStartsAFreshLink()
{
    connectLink();
    ServiceControl &w = m_fixture->window();
    QVERIFY(m_farmhand->send(1402, "2"));
    QTRY_COMPARE(tree()->topLevelItemCount(), 2);
    // A 1402 frame whose body cannot be inflated; the window drops the link instead of reading on.
    QVERIFY(m_farmhand->sendRaw(PeerFrameCodec::encodeRaw(2, 1402, "\x00\x00\x00\x10not zlib at all")));
    QTRY_VERIFY(!tree()->isEnabled());
    QTRY_COMPARE(w.socket->state(), QAbstractSocket::UnconnectedState);
    w.timerAction();
    // The next tick opens a fresh connection, seen by the peer as its second client.
    QVERIFY(m_farmhand->waitForClients(2));
    QTRY_VERIFY(tree()->isEnabled());
}

void tst_WardenLink::portsOutsideTheRangeAreNotTried_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("port");
    // With no file, the port is 9785; with trailing text after the digits, the leading digits are
    // used.
    QTest::newRow("missing") << QByteArray() << 9785;
    QTest::newRow("leading digits") << QByteArray("[Network]\nmanagement_port=9786x\n") << 9786;
    // 70000 is above 65535, and any port that is too large, zero or not a number gives 0.
    QTest::newRow("too large") << QByteArray("[Network]\nmanagement_port=70000\n") << 0;
    QTest::newRow("huge") << QByteArray("[Network]\nmanagement_port=99999999999999\n") << 0;
    QTest::newRow("zero") << QByteArray("[Network]\nmanagement_port=0\n") << 0;
    QTest::newRow("not a number") << QByteArray("[Network]\nmanagement_port=abc\n") << 0;
}

void tst_WardenLink::portsOutsideTheRangeAreNotTried()
{
    QFETCH(QByteArray, file);
    QFETCH(int, port);
    if (!file.isEmpty())
        QVERIFY(m_fixture->writeFile("fh.conf", file));
    ServiceControl &w = m_fixture->open();
    QCOMPARE(w.localManagementPort(), port);
    // With port 0, a tick must leave the socket unconnected right after the call.
    if (port == 0) {
        w.timerAction();
        QCOMPARE(w.socket->state(), QAbstractSocket::UnconnectedState);
    }
}

// The project's scripted farmhand answers the opening requests with its
// instances and each command with the instance's new state.
void tst_WardenLink::againstTheScriptedFarmhand()
{
    SimFarmhandOptions options;
    // Port 0 lets the system choose a port; the one chosen is read back after listen().
    options.port = 0;
    options.instances = 3;
    SimFarmhandServer farmhand(options);
    QString error;
    QVERIFY2(farmhand.listen(&error), qPrintable(error));
    QVERIFY(m_fixture->writeFile("fh.conf", "[Network]\nmanagement_port=" + QByteArray::number(farmhand.port()) + "\n"));
    ServiceControl &w = m_fixture->open();
    w.timerAction();
    QTRY_COMPARE(tree()->topLevelItemCount(), 3);
    // Row 3's texts are derived from the server's own instance 3, using instanceItem's text
    // functions, so its starting state is not hard-coded.
    QTRY_COMPARE(rowTexts(tree()).value(2).section('|', 1), QStringLiteral("%1|%2").arg(
        instanceItem::statusText(farmhand.node().instance(3)->status),
        instanceItem::priorityText(farmhand.node().instance(3)->priority)));

    tree()->topLevelItem(0)->setSelected(true);
    w.pauseAction->trigger();
    // Only the status column is checked here.
    QTRY_COMPARE(rowTexts(tree()).value(0).section('|', 1, 1), QStringLiteral("Paused"));
    w.highAction->trigger();
    QTRY_COMPARE(rowTexts(tree()).value(0), QStringLiteral("1|Paused|High"));
    // Priority High is stored by the server as 3.
    QCOMPARE(farmhand.node().instance(1)->priority, 3);
    w.resumeAction->trigger();
    QTRY_COMPARE(rowTexts(tree()).value(0), QStringLiteral("1|Idle|High"));

    // The farmhand goes: the rows go; it comes back: the next tick links again.
    farmhand.dropConnections();
    QTRY_VERIFY(!tree()->isEnabled());
    QTRY_COMPARE(w.socket->state(), QAbstractSocket::UnconnectedState);
    w.timerAction();
    QTRY_COMPARE(tree()->topLevelItemCount(), 3);
    // The state set before the drop is held by the server and shows again after relinking.
    QCOMPARE(rowTexts(tree()).value(0), QStringLiteral("1|Idle|High"));
}

// Another local user may listen on the management port while the farmhand
// is down. The project's farmhand program, run by this user, is linked; run
// by another one (where the test may change users), it is told nothing and
// the log says why, once.
void tst_WardenLink::onlyAFarmhandOfThisUserIsLinked_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::newRow("this user") << false;
    QTest::newRow("another user") << true;
}

void tst_WardenLink::onlyAFarmhandOfThisUserIsLinked()
{
    QFETCH(bool, otherUser);
    // The path of the farmhand program comes from ROVANE_FARMHAND_EXE.
    const QString farmhandProgram = qEnvironmentVariable("ROVANE_FARMHAND_EXE");
    QVERIFY(QFileInfo(farmhandProgram).isExecutable());
    QString program = farmhandProgram;
    const quint16 port = freeLoopbackPort();
    QStringList arguments{QStringLiteral("--port"), QString::number(port), QStringLiteral("--instances"),
                          QStringLiteral("3")};
    if (otherUser) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        // Switching users needs root and setpriv; without both, only the other-user row is
        // skipped.
        if (::geteuid() != 0 || setpriv.isEmpty())
            QSKIP("running a program as another user needs root and setpriv");
        // setpriv runs the farmhand as uid and gid 65534 with no supplementary groups.
        arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                QStringLiteral("--clear-groups"), farmhandProgram}
                    + arguments;
        program = setpriv;
    }
    QProcess farmhand;
    farmhand.start(program, arguments);
    // On every exit from the test, the farmhand is asked to stop and is killed if it has not
    // finished within 5 seconds.
    const auto stopFarmhand = qScopeGuard([&farmhand] {
        farmhand.terminate();
        if (!farmhand.waitForFinished(5000))
            farmhand.kill();
    });
    // Its first line says it listens.
    QString said;
    // Reads stderr until its first line ends or the process exits, waiting up to 10 seconds; on
    // failure, the text read so far is shown.
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     said += QString::fromLocal8Bit(farmhand.readAllStandardError());
                     return said.contains(QLatin1Char('\n')) || farmhand.state() == QProcess::NotRunning;
                 },
                 10000),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral(" with 3 instances on ")), qPrintable(said));

    QVERIFY(m_fixture->writeFile("fh.conf", "[Network]\nmanagement_port=" + QByteArray::number(port) + "\n"));
    ServiceControl &w = m_fixture->open();
    QSignalSpy connected(w.socket, &QAbstractSocket::connected);
    caughtWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(catchWarning);
    // Puts the previous message handler back on any return, including a failed check.
    const auto restoreHandler = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    w.timerAction();
    if (!otherUser) {
        QTRY_COMPARE(tree()->topLevelItemCount(), 3);
        QVERIFY(tree()->isEnabled());
        QCOMPARE(caughtWarnings, QStringList());
        return;
    }
    // The TCP connection itself succeeds, as the spy shows, but the window then closes it.
    QTRY_COMPARE(connected.count(), 1);
    QCOMPARE(w.socket->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(!tree()->isEnabled());
    const QString refused = QStringLiteral("rovane.warden: the local farmhand's port %1 is held by user 65534, "
                                           "not by the farmhand; not linked")
                                .arg(port);
    QCOMPARE(caughtWarnings, QStringList{refused});
    // The next tick tries again, and is refused without a second line.
    w.timerAction();
    QTRY_COMPARE(connected.count(), 2);
    QCOMPARE(w.socket->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(caughtWarnings, QStringList{refused});
    QCOMPARE(tree()->topLevelItemCount(), 0);
}

int runWardenLinkTests(int argc, char **argv)
{
    return runTestClass<tst_WardenLink>(argc, argv);
}

#include "tst_wardenlink.moc"
