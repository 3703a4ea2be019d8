// The console as a user meets it: the main window loaded and shown as the
// program starts it, every click and key sent through the window system, the
// boxes answered by pressing their buttons. Each way a link starts or ends is
// followed by a click on the menu bar, which must open its menu: a window
// left blocking input (a modal one hidden but not let go) fails it.
#include "E2eFixture.h"
#include "TestProfile.h"
#include "UserInput.h"

#include <ConnectDialog.h>
#include <Console.h>
#include <ConsoleMenuBar.h>
#include <ForwardedCommands.h>
#include <HostView.h>
#include <JobView.h>
#include <LogView.h>
#include <QHFTCPSocket.h>
#include <SimConnection.h>
#include <SimDispatcherServer.h>
#include <chunksTree.h>
#include <chunksView.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>
#include <link/DispatcherLink.h>
#include <prefs/preferencesDialog.h>
#include <rclientlib/RFarmConstants.h>
#include <rnet/DispatcherMessageCodes.h>
#include <submission/SubmissionView.h>
#include <submission/SubmissionViewHolder.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr int Timeout = TestWaits::ConditionMs;

SimFarmSettings smallFarm()
{
    SimFarmSettings settings;
    settings.seed = 5;
    settings.jobs = 40;
    settings.hosts = 4;
    settings.logs = 20;
    settings.pools = 2;
    return settings;
}

QAbstractButton *buttonOf(QWidget *window, const QString &text)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        if (button->isVisible() && button->text().remove(QLatin1Char('&')) == text)
            return button;
    return nullptr;
}

// A peer that takes the connection and then says nothing, or says only
// what `bytes` holds.
class RawPeer : public QObject
{
public:
    explicit RawPeer(const QByteArray &bytes = QByteArray()) : m_bytes(bytes)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                if (!m_bytes.isEmpty())
                    socket->write(m_bytes);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_bytes;
};

// Presses `button` on the first box that shows `text`, looked for from a
// timer: a box runs its own event loop, inside which a polling loop of the
// test would never get back to its check.
class BoxAnswer : public QObject
{
public:
    BoxAnswer(const QString &text, const QString &button) : m_text(text), m_button(button)
    {
        connect(&m_poll, &QTimer::timeout, this, &BoxAnswer::look);
        m_poll.start(20);
    }
    bool answered = false;

private:
    void look()
    {
        if (answered)
            return;
        for (QWidget *window : UserInput::visibleWindows()) {
            QAbstractButton *target = buttonOf(window, m_button);
            if (!target)
                continue;
            for (QLabel *label : window->findChildren<QLabel *>()) {
                if (!label->isVisible() || !label->text().contains(m_text))
                    continue;
                answered = true;
                m_poll.stop();
                QTimer::singleShot(0, target, [target]() { UserInput::click(target); });
                return;
            }
        }
    }

    QTimer m_poll;
    QString m_text;
    QString m_button;
};

// Runs the steps of a user's session in a window from the event loop, one at
// a time, each tried again until it says it is done: a modal window runs its
// own loop, from which the test's code would not get its turn.
class Steps : public QObject
{
public:
    explicit Steps(QList<std::function<bool()>> steps) : m_steps(std::move(steps))
    {
        connect(&m_poll, &QTimer::timeout, this, [this]() {
            if (m_running || m_steps.isEmpty())
                return;
            m_running = true;
            if (m_steps.first()())
                m_steps.removeFirst();
            m_running = false;
        });
        m_poll.start(20);
    }
    bool done() const { return m_steps.isEmpty(); }
    int left() const { return m_steps.size(); }

private:
    QTimer m_poll;
    QList<std::function<bool()>> m_steps;
    bool m_running = false;
};

// Notes the first popup menu that opens, what it offers and where, and
// closes it again; looked for from a timer, as a menu may run its own loop.
class MenuCatch : public QObject
{
public:
    MenuCatch()
    {
        connect(&m_poll, &QTimer::timeout, this, [this]() {
            auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!open || !open->isVisible())
                return;
            m_poll.stop();
            menu = open;
            geometry = open->geometry();
            for (QAction *action : open->actions())
                if (!action->isSeparator())
                    entries << QStringLiteral("%1%2").arg(action->isEnabled() ? "" : "-",
                                                          action->text());
            open->close();
        });
        m_poll.start(20);
    }
    QPointer<QMenu> menu;
    QRect geometry;
    QStringList entries; // disabled ones marked with '-'

private:
    QTimer m_poll;
};

} // namespace

class tst_E2eUser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectionPaths_data();
    void connectionPaths();
    void cancelWhileConnecting();
    void escapeWhileLoggingIn_data();
    void escapeWhileLoggingIn();
    void shortcutOnANodeRow();
    void skinPreviewThenCancel();
    void clickingEachJobLoadsItIntoThePanel();
    void droppingAJobOnAFolderMovesIt();
    void contextMenuFromTheKeyboard_data();
    void contextMenuFromTheKeyboard();
    void chunkCommandsFollowTheRights_data();
    void chunkCommandsFollowTheRights();
    void closedChunksWindowComesBackWithoutTheKeyboard();

private:
    Console *console() const { return fixture->console(); }
    ConnectDialog *dialog() const { return console()->connectDialog(); }
    QString commandLine(quint16 port, const QString &password = QStringLiteral("secret")) const;

    // Clicks "File" on the menu bar; its menu must open.
    void fileMenuOpensOnClick();
    // File > Connect through the menu bar.
    void openConnectDialogFromMenu();
    // Fills the connect dialog by typing and presses its Connect button.
    void connectFromDialog(quint16 port, const QString &password = QStringLiteral("secret"));
    // Waits for a box holding `text` and presses `button` on it; false when
    // none came.
    static bool answerBox(const QString &text, const QString &button);
    void waitConnected();
    QAbstractItemView *openChunksList();
    // A job of the user's in sight in the queue with a completed chunk, and
    // its row; null when there is none.
    job *ownChunkedJobInSight(JobView **view, QModelIndex *row) const;
    // One step of selecting `item` alone with the mouse: true once it is;
    // else its row is clicked where it stands, at most once a second.
    bool clickTowards(JobView *view, job *item, TestWaits::Again *again) const;

    std::unique_ptr<E2eFixture> fixture;
    std::unique_ptr<ForwardedCommands> forwarded;
};

void tst_E2eUser::initTestCase()
{
    E2eFixture::prepareProcess();
}

void tst_E2eUser::init()
{
    E2eFixture::resetProfile();
    fixture.reset(new E2eFixture(E2eFixture::Mode::Program));
    QString error;
    QVERIFY2(fixture->start(smallFarm(), &error), qPrintable(error));
    forwarded.reset(new ForwardedCommands(*console()));
    forwarded->setParent(nullptr);
}

void tst_E2eUser::cleanup()
{
    forwarded.reset();
    fixture.reset();
}

QString tst_E2eUser::commandLine(quint16 port, const QString &password) const
{
    return QStringLiteral("-connect -server 127.0.0.1 -port %1 -user admin -pass %2")
        .arg(port)
        .arg(password);
}

void tst_E2eUser::fileMenuOpensOnClick()
{
    QMenuBar *bar = console()->consoleMenuBar()->menuBar();
    QMenu *file = console()->topMenus().first();
    QVERIFY(!file->isVisible());
    UserInput::click(bar, bar->actionGeometry(file->menuAction()).center());
    QTRY_VERIFY2(file->isVisible(), "a click on File opened no menu");
    UserInput::key(file, Qt::Key_Escape);
    QTRY_VERIFY(!file->isVisible());
}

void tst_E2eUser::openConnectDialogFromMenu()
{
    QMenuBar *bar = console()->consoleMenuBar()->menuBar();
    QMenu *file = console()->topMenus().first();
    QAction *connect = console()->action(QStringLiteral("fileConnect"));
    // Clicked again, as a user would, when a click is lost on a loaded
    // machine: File while its menu is shut, Connect once the menu that
    // opened stands still.
    TestWaits::Again again;
    QTRY_VERIFY2([&] {
        if (dialog()->isVisible())
            return true;
        if (!again.due())
            return false;
        if (!file->isVisible())
            UserInput::click(bar, bar->actionGeometry(file->menuAction()).center());
        else if (UserInput::standStill(file, 1000))
            UserInput::click(file, file->actionGeometry(connect).center());
        return false;
    }(), "File > Connect opened no connect dialog");
}

void tst_E2eUser::connectFromDialog(quint16 port, const QString &password)
{
    QTRY_VERIFY(dialog()->isVisible());
    UserInput::fill(dialog()->findChild<QLineEdit *>(QStringLiteral("dispAddress")),
                    QStringLiteral("127.0.0.1"));
    UserInput::fill(dialog()->findChild<QLineEdit *>(QStringLiteral("dispatcherPort")),
                    QString::number(port));
    UserInput::fill(dialog()->findChild<QLineEdit *>(QStringLiteral("login")),
                    QStringLiteral("admin"));
    UserInput::fill(dialog()->findChild<QLineEdit *>(QStringLiteral("password")), password);
    UserInput::click(dialog()->findChild<QPushButton *>(QStringLiteral("connectButton")));
}

bool tst_E2eUser::answerBox(const QString &text, const QString &button)
{
    BoxAnswer answer(text, button);
    if (E2eFixture::waitFor([&answer]() { return answer.answered; }, Timeout))
        return true;
    QStringList windows;
    for (QWidget *window : UserInput::visibleWindows())
        windows << QLatin1String(window->metaObject()->className());
    qWarning("no box with '%s' and '%s'; windows up: %s", qPrintable(text), qPrintable(button),
             qPrintable(windows.join(QLatin1String(", "))));
    return false;
}

void tst_E2eUser::waitConnected()
{
    QVERIFY2(fixture->waitConnected(Timeout), "the console did not connect");
    QTRY_VERIFY(!dialog()->isVisible());
}

void tst_E2eUser::connectionPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("command line") << "command line";
    QTest::newRow("File > Connect") << "menu";
    QTest::newRow("forwarded while idle") << "forwarded idle";
    QTest::newRow("forwarded while connecting") << "forwarded connecting";
    QTest::newRow("forwarded while connected") << "forwarded connected";
    QTest::newRow("forwarded after a denied login") << "forwarded denied";
    QTest::newRow("forwarded after a refused connection") << "forwarded refused";
    QTest::newRow("forwarded after a link broken by bad data") << "forwarded bad data";
    QTest::newRow("reconnection after a loss") << "lost";
    QTest::newRow("disconnect from the menu") << "disconnect";
}

void tst_E2eUser::connectionPaths()
{
    QFETCH(QString, path);
    const quint16 port = fixture->server()->port();
    // An unconnected console takes input.
    fileMenuOpensOnClick();

    if (path == QLatin1String("command line")) {
        console()->processArgs(commandLine(port).split(QLatin1Char(' ')));
        waitConnected();
    } else if (path == QLatin1String("menu")) {
        openConnectDialogFromMenu();
        connectFromDialog(port);
        waitConnected();
    } else if (path == QLatin1String("forwarded idle")) {
        forwarded->take(commandLine(port));
        waitConnected();
    } else if (path == QLatin1String("forwarded connecting")) {
        openConnectDialogFromMenu();
        connectFromDialog(port);
        forwarded->take(commandLine(port));
        QVERIFY(answerBox(QStringLiteral("Are you sure you want to reconnect"), QStringLiteral("Yes")));
        waitConnected();
    } else if (path == QLatin1String("forwarded connected")) {
        console()->processArgs(commandLine(port).split(QLatin1Char(' ')));
        waitConnected();
        fileMenuOpensOnClick();
        forwarded->take(commandLine(port));
        QVERIFY(answerBox(QStringLiteral("Are you sure you want to reconnect"), QStringLiteral("Yes")));
        QTRY_VERIFY_WITH_TIMEOUT(!console()->isOnline() || dialog()->isVisible(), Timeout);
        waitConnected();
    } else if (path == QLatin1String("forwarded denied")) {
        openConnectDialogFromMenu();
        connectFromDialog(port, QStringLiteral("wrong"));
        QVERIFY(answerBox(QString(), QStringLiteral("Ok")));
        QTRY_VERIFY_WITH_TIMEOUT(dialog()->isIdle(), Timeout);
        QVERIFY(dialog()->isVisible());
        forwarded->take(commandLine(port));
        waitConnected();
    } else if (path == QLatin1String("forwarded refused")) {
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        openConnectDialogFromMenu();
        connectFromDialog(closedPort);
        QVERIFY(answerBox(QStringLiteral("Connection error"), QStringLiteral("Ok")));
        QTRY_VERIFY_WITH_TIMEOUT(dialog()->isIdle(), Timeout);
        forwarded->take(commandLine(port));
        waitConnected();
    } else if (path == QLatin1String("forwarded bad data")) {
        // A header whose length field is below its own four bytes.
        RawPeer broken(QByteArray(13, '\0'));
        openConnectDialogFromMenu();
        connectFromDialog(broken.port());
        QVERIFY(answerBox(QString(), QStringLiteral("Ok")));
        QTRY_VERIFY_WITH_TIMEOUT(console()->link()->socket()->state()
                                     == QAbstractSocket::UnconnectedState,
                                 Timeout);
        forwarded->take(commandLine(port));
        waitConnected();
    } else if (path == QLatin1String("lost")) {
        console()->processArgs(commandLine(port).split(QLatin1Char(' ')));
        waitConnected();
        const QList<SimConnection *> links = fixture->server()->connections();
        QCOMPARE(links.size(), 1);
        fixture->server()->close();
        QString error;
        QVERIFY(answerBox(QStringLiteral("terminated the active connection"), QStringLiteral("Ok")));
        QTRY_VERIFY_WITH_TIMEOUT(!console()->isOnline(), Timeout);
        fileMenuOpensOnClick();
        QVERIFY2(fixture->server()->listen(&error), qPrintable(error));
        openConnectDialogFromMenu();
        connectFromDialog(fixture->server()->port());
        waitConnected();
    } else if (path == QLatin1String("disconnect")) {
        console()->processArgs(commandLine(port).split(QLatin1Char(' ')));
        waitConnected();
        QMenuBar *bar = console()->consoleMenuBar()->menuBar();
        QMenu *file = console()->topMenus().first();
        UserInput::click(bar, bar->actionGeometry(file->menuAction()).center());
        QTRY_VERIFY(file->isVisible());
        QAction *disconnect = console()->action(QStringLiteral("fileConnect"));
        QCOMPARE(disconnect->text(), QStringLiteral("&Disconnect"));
        // The entry under the pointer tells in the status bar what it does.
        QStatusBar *status = console()->statusBar();
        UserInput::hover(file, file->actionGeometry(disconnect).center());
        QTRY_COMPARE(status->currentMessage(),
                     QStringLiteral("Disconnects from the Dispatcher service"));
        // The click opens a question; it is answered from the event loop.
        BoxAnswer answer(QStringLiteral("Are you sure you want to disconnect"),
                         QStringLiteral("Yes"));
        UserInput::click(file, file->actionGeometry(disconnect).center());
        QTRY_VERIFY_WITH_TIMEOUT(answer.answered, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(!console()->isOnline(), Timeout);
        UserInput::click(bar, bar->actionGeometry(file->menuAction()).center());
        QTRY_VERIFY(file->isVisible());
        UserInput::hover(file, file->actionGeometry(disconnect).center());
        QTRY_COMPARE(status->currentMessage(),
                     QStringLiteral("Connects to a running instance of the Dispatcher service"));
        UserInput::key(file, Qt::Key_Escape);
        QTRY_VERIFY(!file->isVisible());
    }
    QVERIFY2(!UserInput::modalWindowUp(), "a box is still up");
    fileMenuOpensOnClick();
}

void tst_E2eUser::cancelWhileConnecting()
{
    RawPeer silent;
    openConnectDialogFromMenu();
    connectFromDialog(silent.port());
    QTRY_VERIFY(!dialog()->isIdle());
    QTRY_COMPARE(console()->link()->socket()->state(), QAbstractSocket::ConnectedState);
    BoxAnswer answer(QStringLiteral("Are you sure you want to cancel"), QStringLiteral("Yes"));
    UserInput::click(dialog()->findChild<QPushButton *>(QStringLiteral("cancelButton")));
    QTRY_VERIFY_WITH_TIMEOUT(answer.answered, Timeout);
    QTRY_VERIFY(dialog()->isIdle());
    QCOMPARE(console()->link()->socket()->state(), QAbstractSocket::UnconnectedState);
    UserInput::key(dialog(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog()->isVisible());
    fileMenuOpensOnClick();
    // The console still connects afterwards.
    openConnectDialogFromMenu();
    connectFromDialog(fixture->server()->port());
    waitConnected();
    fileMenuOpensOnClick();
}

void tst_E2eUser::escapeWhileLoggingIn_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("attempt ended") << QStringLiteral("Yes");
    QTest::newRow("attempt goes on") << QStringLiteral("No");
}

// Escape on a dialog stuck at "Authenticating..." (the dispatcher took the
// login and never answers) asks as Cancel does: Yes ends the attempt and
// the toolbar reads Connect again, No leaves the dialog up and the attempt
// running.
void tst_E2eUser::escapeWhileLoggingIn()
{
    QFETCH(QString, answer);
    RawPeer silent;
    openConnectDialogFromMenu();
    connectFromDialog(silent.port());
    QTRY_COMPARE(console()->link()->socket()->state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE(dialog()->statusText(), QStringLiteral("Authenticating..."));
    QAction *connectAction = console()->action(QStringLiteral("fileConnect"));
    QCOMPARE(connectAction->text(), QStringLiteral("&Disconnect"));

    QTRY_VERIFY_WITH_TIMEOUT(UserInput::keyboardWindow() == dialog()->windowHandle(), Timeout);
    BoxAnswer box(QStringLiteral("Are you sure you want to cancel"), answer);
    QVERIFY(UserInput::keyToFocus(Qt::Key_Escape));
    QTRY_VERIFY_WITH_TIMEOUT(box.answered, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(!UserInput::modalWindowUp(dialog()), Timeout);
    if (answer == QLatin1String("No")) {
        QVERIFY(dialog()->isVisible());
        QVERIFY(!dialog()->isIdle());
        QCOMPARE(console()->link()->socket()->state(), QAbstractSocket::ConnectedState);
        QCOMPARE(connectAction->text(), QStringLiteral("&Disconnect"));
        BoxAnswer cancel(QStringLiteral("Are you sure you want to cancel"), QStringLiteral("Yes"));
        UserInput::click(dialog()->findChild<QPushButton *>(QStringLiteral("cancelButton")));
        QTRY_VERIFY_WITH_TIMEOUT(cancel.answered, Timeout);
        QTRY_VERIFY(dialog()->isIdle());
        UserInput::key(dialog(), Qt::Key_Escape);
    }
    QTRY_COMPARE(console()->link()->socket()->state(), QAbstractSocket::UnconnectedState);
    QTRY_VERIFY(!dialog()->isVisible());
    QCOMPARE(connectAction->text(), QStringLiteral("&Connect"));
    fileMenuOpensOnClick();
    // File > Connect opens an idle dialog that connects.
    openConnectDialogFromMenu();
    QVERIFY(dialog()->isIdle());
    connectFromDialog(fixture->server()->port());
    waitConnected();
}

// Keys reach the view under the pointer once connected: Ctrl+B on a node
// row asks the dispatcher for that node's record again.
void tst_E2eUser::shortcutOnANodeRow()
{
    console()->processArgs(commandLine(fixture->server()->port()).split(QLatin1Char(' ')));
    waitConnected();
    HostView *view = nullptr;
    for (HostView *candidate : console()->findChildren<HostView *>())
        if (candidate->isVisible() && candidate->model()->rowCount() > 0)
            view = candidate;
    QVERIFY(view);
    QList<int> codes;
    connect(fixture->server(), &SimDispatcherServer::requestReceived, this,
            [&codes](int, int code, const QByteArray &) { codes << code; });
    const QRect row = view->visualRect(view->model()->index(0, 0));
    UserInput::click(view->viewport(), row.center());
    QVERIFY(view->selectionModel()->hasSelection());
    UserInput::key(view, Qt::Key_B, Qt::ControlModifier);
    QTRY_VERIFY2(codes.contains(896), "Ctrl+B on a node row sent nothing");
}

// File > Preferences, Skins: another skin chosen and previewed, then
// Cancel: the skin in force is back on the whole application.
void tst_E2eUser::skinPreviewThenCancel()
{
    const QString inForce = qApp->styleSheet();
    QVERIFY(!inForce.isEmpty());
    QPointer<preferencesDialog> dialog;
    QComboBox *combo = nullptr;
    int firstRow = -1;
    Steps steps({
        [&]() {
            dialog = qobject_cast<preferencesDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return false;
            auto *pages = dialog->findChild<QListWidget *>();
            const QList<QListWidgetItem *> skins =
                pages->findItems(QStringLiteral("Skins"), Qt::MatchExactly);
            if (skins.isEmpty())
                return false;
            UserInput::click(pages->viewport(), pages->visualItemRect(skins.first()).center());
            return true;
        },
        [&]() {
            combo = dialog->findChild<QComboBox *>(QStringLiteral("skinsCombo"));
            if (!combo->isVisible())
                return false;
            firstRow = combo->currentIndex();
            UserInput::click(combo);
            return true;
        },
        [&]() {
            if (!combo->view()->isVisible())
                return false;
            UserInput::key(combo->view(), Qt::Key_Down);
            UserInput::key(combo->view(), Qt::Key_Return);
            return true;
        },
        [&]() {
            if (combo->view()->isVisible() || combo->currentIndex() == firstRow)
                return false;
            UserInput::click(dialog->findChild<QPushButton *>(QStringLiteral("preview")));
            return true;
        },
        [&]() {
            if (qApp->styleSheet() == inForce)
                return false;
            UserInput::click(dialog->findChild<QPushButton *>(QStringLiteral("cancelButton")));
            return true;
        },
    });

    QMenuBar *bar = console()->consoleMenuBar()->menuBar();
    QMenu *file = console()->topMenus().first();
    UserInput::click(bar, bar->actionGeometry(file->menuAction()).center());
    QTRY_VERIFY2(file->isVisible(), "a click on File opened no menu");
    QAction *preferences = console()->action(QStringLiteral("filePreferences"));
    UserInput::click(file, file->actionGeometry(preferences).center());
    QVERIFY2(E2eFixture::waitFor([&]() { return steps.done() && !dialog; }, Timeout),
             qPrintable(QStringLiteral("%1 steps left").arg(steps.left())));
    QCOMPARE(qApp->styleSheet(), inForce);
}

// Every job of a farm with a template of each kind, clicked in the queue
// view that the submission panel follows ("Load selection from view" is
// ticked in the default workspace): each loads into the panel under the
// options of its own template.
void tst_E2eUser::clickingEachJobLoadsItIntoThePanel()
{
    fixture.reset();
    E2eFixture::resetProfile();
    fixture.reset(new E2eFixture(E2eFixture::Mode::Program));
    fixture->setTemplateCount(4);
    QString error;
    QVERIFY2(fixture->start(smallFarm(), &error), qPrintable(error));
    console()->processArgs(commandLine(fixture->server()->port()).split(QLatin1Char(' ')));
    waitConnected();
    // Room for whole rows in the queue view.
    console()->resize(1600, 1000);

    SubmissionViewHolder *panel = nullptr;
    for (SubmissionViewHolder *candidate : console()->findChildren<SubmissionViewHolder *>())
        if (candidate->isVisible())
            panel = candidate;
    QVERIFY(panel);
    QVERIFY(panel->upperBar()->following());
    JobView *queue = nullptr;
    for (JobView *candidate : console()->findChildren<JobView *>())
        if (candidate->isVisible() && candidate->model()->rowCount() > 0)
            queue = candidate;
    QVERIFY(queue);
    queue->expandAll();
    QList<QPersistentModelIndex> rows;
    std::function<void(const QModelIndex &)> collect = [&](const QModelIndex &parent) {
        for (int row = 0; row < queue->model()->rowCount(parent); ++row) {
            const QModelIndex index = queue->model()->index(row, 0, parent);
            const job *item = queue->proxy()->jobAt(index);
            if (item && !item->isFolder())
                rows.append(index);
            collect(index);
        }
    };
    collect(QModelIndex());
    QVERIFY(!rows.isEmpty());

    QSet<int> templates;
    for (const QPersistentModelIndex &index : qAsConst(rows)) {
        const job *item = queue->proxy()->jobAt(index);
        queue->scrollTo(index);
        UserInput::click(queue->viewport(), queue->visualRect(index).center());
        QTRY_COMPARE(panel->loadedJobId(), item->getJobId());
        QCOMPARE(panel->view()->currentJob()->getTemplateID(), item->getTemplateID());
        templates.insert(item->getTemplateID());
    }
    QCOMPARE(templates.size(), 4);
}

// A job dropped on another folder of the queue view, as the view takes a
// drop, reaches the dispatcher as a move, and the queue shows the job there.
void tst_E2eUser::droppingAJobOnAFolderMovesIt()
{
    console()->processArgs(commandLine(fixture->server()->port()).split(QLatin1Char(' ')));
    waitConnected();
    console()->resize(1600, 1000);
    JobView *queue = nullptr;
    for (JobView *candidate : console()->findChildren<JobView *>())
        if (candidate->isVisible() && candidate->model()->rowCount() > 0)
            queue = candidate;
    QVERIFY(queue);
    QModelIndex dragged, folder;
    for (int row = 0; row < queue->model()->rowCount(); ++row) {
        const QModelIndex index = queue->model()->index(row, 0);
        const job *item = queue->proxy()->jobAt(index);
        if (item && item->isFolder() && !folder.isValid())
            folder = index;
        else if (item && !item->isFolder() && !dragged.isValid())
            dragged = index;
    }
    QVERIFY(dragged.isValid() && folder.isValid());
    const int jobId = queue->proxy()->jobAt(dragged)->getJobId();
    const int folderId = queue->proxy()->jobAt(folder)->getJobId();
    queue->scrollTo(folder);

    std::unique_ptr<QMimeData> data(queue->model()->mimeData({dragged}));
    const QPoint at = queue->visualRect(folder).center();
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(queue->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(queue->viewport(), &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(queue->viewport(), &drop);

    QTRY_COMPARE_WITH_TIMEOUT(fixture->farm().job(jobId).getParentId(), folderId, Timeout);
    jobsBaseModel *model = console()->jobsModel();
    QTRY_COMPARE_WITH_TIMEOUT(model->findJob(jobId)->getParentId(), folderId, Timeout);
}

void tst_E2eUser::contextMenuFromTheKeyboard_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("keys"); // as the X server's keyboard gives them
    for (const char *view : {"queue", "nodes", "logs", "chunks"}) {
        QTest::addRow("%s, Menu key", view) << view << "Menu";
        QTest::addRow("%s, Shift+F10", view) << view << "shift+F10";
    }
}

// The list of a job's chunks window, opened as a user opens it: the job's
// row clicked in the queue view, then Ctrl+C; null when it did not come
// with all of the job's chunks.
QAbstractItemView *tst_E2eUser::openChunksList()
{
    JobView *queue = nullptr;
    for (JobView *candidate : console()->findChildren<JobView *>())
        if (candidate->isVisible())
            queue = candidate;
    if (!queue)
        return nullptr;
    for (int row = 0; row < queue->model()->rowCount(); ++row) {
        const QModelIndex index = queue->model()->index(row, 0);
        job *item = queue->proxy()->jobAt(index);
        const int chunks = item && !item->isFolder() ? fixture->farm().chunks(item->getJobId()).size() : 0;
        if (chunks < 2)
            continue;
        queue->scrollTo(index);
        if (!QTest::qWaitFor([&] { return UserInput::keyboardWindow() == console()->windowHandle(); }, Timeout))
            return nullptr;
        UserInput::click(queue->viewport(), queue->visualRect(index).center());
        if (!QTest::qWaitFor([&] { return queue->selectedJobs() == QList<job *>{item}; }, Timeout))
            return nullptr;
        UserInput::key(queue, Qt::Key_C, Qt::ControlModifier);
        chunksView *window = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            window = dynamic_cast<chunksView *>(item->chunksWindow());
            return window && window->isVisible() && window->tree()->isEnabled()
                   && !window->progressBar()->isVisible() && window->tree()->model()->rowCount() == chunks;
        }, Timeout);
        return shown ? window->tree() : nullptr;
    }
    return nullptr;
}

// A user on the keyboard reaches the menu a right click opens: the row
// moved to with the arrows is selected and the menu opens over it.
void tst_E2eUser::contextMenuFromTheKeyboard()
{
    QFETCH(QString, view);
    QFETCH(QString, keys);
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    QVERIFY2(!xdotool.isEmpty(), "xdotool is missing (scripts/setup.sh installs it)");
    console()->processArgs(commandLine(fixture->server()->port()).split(QLatin1Char(' ')));
    waitConnected();
    // The queue is put in order in slices after the download: its views are
    // settled once that is over.
    QTRY_VERIFY_WITH_TIMEOUT(!console()->jobsModel()->isBuilding(), Timeout);
    QPointer<QAbstractItemView> list;
    if (view == QLatin1String("chunks"))
        list = openChunksList();
    for (QAbstractItemView *candidate : console()->findChildren<QAbstractItemView *>()) {
        const bool kind = view == QLatin1String("queue") ? bool(qobject_cast<JobView *>(candidate))
                          : view == QLatin1String("nodes") ? bool(qobject_cast<HostView *>(candidate))
                          : view == QLatin1String("logs")  ? bool(qobject_cast<LogView *>(candidate))
                                                           : false;
        if (kind && candidate->isVisible() && candidate->model()->rowCount() > 1)
            list = candidate;
    }
    QVERIFY(list);
    // The user clicks once the window has the keyboard back from the
    // connect dialog: a click before may be lost, and the arrow key then
    // goes to the window's focus, the workspace chooser, which it switches
    // to another workspace, deleting every view.
    QTRY_VERIFY_WITH_TIMEOUT(UserInput::keyboardWindow() == list->window()->windowHandle(), Timeout);
    const QModelIndex first = list->model()->index(0, 0);
    UserInput::click(list->viewport(), list->visualRect(first).center());
    const auto focusText = [&list] {
        const QWidget *focus = QApplication::focusWidget();
        return QStringLiteral("current row %1, the keyboard in %2")
            .arg(list ? list->currentIndex().row() : -1)
            .arg(focus ? QLatin1String(focus->metaObject()->className()) : QStringLiteral("no widget"));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(list && list->hasFocus() && list->currentIndex().row() == first.row(),
                              qPrintable(focusText()), Timeout);
    UserInput::key(list, Qt::Key_Down);
    QTRY_VERIFY2(list && list->currentIndex().isValid() && list->currentIndex().row() != first.row(),
                 qPrintable(focusText()));
    const QPersistentModelIndex current = list->currentIndex();
    // The selection left on the first row, which the key moves to the current one.
    list->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect
                                              | QItemSelectionModel::Rows);

    QTRY_VERIFY_WITH_TIMEOUT(UserInput::keyboardWindow() == list->window()->windowHandle(), Timeout);
    MenuCatch byKey;
    QCOMPARE(QProcess::execute(xdotool, {QStringLiteral("key"), keys}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(byKey.menu, Timeout);
    const QModelIndexList selected = list->selectionModel()->selectedRows();
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first(), list->model()->index(current.row(), 0, current.parent()));
    const QRect row(list->viewport()->mapToGlobal(list->visualRect(current).topLeft()),
                    list->visualRect(current).size());
    QVERIFY2(byKey.geometry.top() <= row.bottom() + 1 && byKey.geometry.bottom() >= row.bottom() - 1,
             qPrintable(QStringLiteral("the menu at y %1-%2, the row at y %3-%4")
                            .arg(byKey.geometry.top())
                            .arg(byKey.geometry.bottom())
                            .arg(row.top())
                            .arg(row.bottom())));
    QTRY_VERIFY(!QApplication::activePopupWidget());

    MenuCatch byClick;
    UserInput::click(list->viewport(), list->visualRect(current).center(), Qt::RightButton);
    QTRY_VERIFY_WITH_TIMEOUT(byClick.menu, Timeout);
    QCOMPARE(byKey.menu, byClick.menu);
    QCOMPARE(byKey.entries, byClick.entries);
}

// Clicked again now and then where the row stands then: on a loaded
// machine the window may still be moving, or the view laying its rows out,
// when the first click comes.
bool tst_E2eUser::clickTowards(JobView *view, job *item, TestWaits::Again *again) const
{
    if (view->selectedJobs() == QList<job *>{item})
        return true;
    if (again->due()) {
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(view->model());
        const QModelIndex shown = proxy->mapFromSource(console()->jobsModel()->indexOfJob(item->getJobId()));
        view->scrollTo(shown);
        UserInput::click(view->viewport(), view->visualRect(shown).center());
    }
    return false;
}

job *tst_E2eUser::ownChunkedJobInSight(JobView **view, QModelIndex *row) const
{
    *view = nullptr;
    for (JobView *candidate : console()->findChildren<JobView *>())
        if (candidate->isVisible())
            *view = candidate;
    const auto *proxy = *view ? qobject_cast<const QAbstractProxyModel *>((*view)->model()) : nullptr;
    if (!proxy)
        return nullptr;
    for (int id : fixture->farm().jobIds()) {
        job *candidate = console()->jobsModel()->findJob(id);
        const QVector<RClientLib::RChunk> chunks = fixture->farm().chunks(id);
        const QModelIndex index = proxy->mapFromSource(console()->jobsModel()->indexOfJob(id));
        if (!candidate || candidate->isFolder() || candidate->getArchivied() || !candidate->isOwnJob()
            || !index.isValid() || !(*view)->viewport()->rect().contains((*view)->visualRect(index).center())
            || std::none_of(chunks.cbegin(), chunks.cend(), [](const RClientLib::RChunk &chunk) {
                   return chunk.getStatus() == RClientLib::ChunkStatus::Completed;
               }))
            continue;
        *row = index;
        return candidate;
    }
    return nullptr;
}

void tst_E2eUser::chunkCommandsFollowTheRights_data()
{
    using namespace RClientLib::Rights;
    QTest::addColumn<qulonglong>("rights");
    QTest::addColumn<bool>("changes");
    QTest::newRow("all rights") << qulonglong(AllRights) << true;
    QTest::newRow("sees the chunks, may change no job")
        << qulonglong(LoginOverTcp | ReceiveJobs | ReceiveOwnJobsUpdates | ReceiveOthersJobsUpdates
                      | ReceiveOwnChunks | ReceiveOthersChunks)
        << false;
}

// The chunks window offers requeue, and its keys act, only for a user who
// may change the job; Reset requeue counter is offered to everyone, and
// the dispatcher answers a user it refuses with its own message ("An
// unauthorized operation attempt has been made!").
void tst_E2eUser::chunkCommandsFollowTheRights()
{
    QFETCH(qulonglong, rights);
    QFETCH(bool, changes);
    for (RClientLib::RUser &user : fixture->server()->administration().users)
        if (user.getAccountName() == "admin")
            user.setAllowedRights(rights);
    QList<int> sent;
    QObject scope;
    connect(fixture->server(), &SimDispatcherServer::requestReceived, &scope,
            [&sent](int, int code, const QByteArray &) { sent << code; });
    console()->processArgs(commandLine(fixture->server()->port()).split(QLatin1Char(' ')));
    waitConnected();
    QTRY_VERIFY_WITH_TIMEOUT(!console()->jobsModel()->isBuilding(), Timeout);

    JobView *view = nullptr;
    QModelIndex row;
    job *item = ownChunkedJobInSight(&view, &row);
    QVERIFY2(item, "no job of the user's with a completed chunk in sight");
    const int jobId = item->getJobId();
    const int chunkCount = fixture->farm().chunks(jobId).size();
    QTRY_VERIFY_WITH_TIMEOUT(UserInput::keyboardWindow() == console()->windowHandle(), Timeout);
    TestWaits::Again again;
    QTRY_VERIFY(clickTowards(view, item, &again));
    QVERIFY(UserInput::keyToFocus(Qt::Key_C, Qt::ControlModifier));
    chunksView *window = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((window = dynamic_cast<chunksView *>(item->chunksWindow())) && window->isVisible()
                                 && window->tree()->isEnabled() && !window->progressBar()->isVisible()
                                 && window->tree()->model()->rowCount() == chunkCount,
                             Timeout);
    QVERIFY(UserInput::standStill(window, Timeout));

    // Every chunk chosen, then the menu of a right click.
    QTreeView *tree = window->tree();
    // A row's first column, in sight.
    const auto at = [tree](int row) {
        const QModelIndex chunkRow = tree->model()->index(row, 0);
        tree->scrollTo(chunkRow);
        return tree->visualRect(chunkRow).topLeft() + QPoint(20, tree->visualRect(chunkRow).height() / 2);
    };
    UserInput::click(tree->viewport(), at(0));
    UserInput::click(tree->viewport(), at(chunkCount - 1), Qt::LeftButton, Qt::ShiftModifier);
    QTRY_COMPARE(window->selectedChunks().size(), chunkCount);
    QTRY_VERIFY_WITH_TIMEOUT(fixture->linkAtRest(), Timeout);

    // The list's keys act alone: Ctrl+C leaves the user's clipboard as it was.
    const QString usersClipboard = QStringLiteral("the user's own text");
    QApplication::clipboard()->setText(usersClipboard);
    QTRY_VERIFY_WITH_TIMEOUT(UserInput::keyboardWindow() == window->windowHandle(), Timeout);
    QVERIFY(UserInput::keyToFocus(Qt::Key_C, Qt::ControlModifier));
    QTRY_VERIFY_WITH_TIMEOUT(fixture->linkAtRest(), Timeout);
    QCOMPARE(QApplication::clipboard()->text(), usersClipboard);
    sent.clear();
    QVERIFY(UserInput::keyToFocus(Qt::Key_R, Qt::ControlModifier));
    QTRY_VERIFY_WITH_TIMEOUT(fixture->linkAtRest(), Timeout);
    QCOMPARE(sent, changes ? QList<int>{MessageCode::RequeueChunks} : QList<int>());

    sent.clear();
    UserInput::click(tree->viewport(), at(chunkCount - 1), Qt::RightButton);
    QPointer<QMenu> menu;
    QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) && menu->isVisible(),
                             Timeout);
    QCOMPARE(window->requeueAction()->isEnabled(), changes);
    QVERIFY(window->resetAction()->isEnabled());
    // A click on a disabled entry would leave the menu up; Escape closes it.
    UserInput::click(menu, menu->actionGeometry(window->resetAction()).center());
    if (menu && menu->isVisible())
        UserInput::key(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu || !menu->isVisible());
    if (!changes)
        QVERIFY(answerBox(QStringLiteral("An unauthorized operation attempt has been made!"),
                          QStringLiteral("Ok")));
    QTRY_VERIFY_WITH_TIMEOUT(fixture->linkAtRest(), Timeout);
    QCOMPARE(sent, QList<int>{MessageCode::ResetAndRequeueChunks});
}

// A chunks window the user closes while its chunks download comes back when
// the download ends, without taking the keyboard from the window the user
// went back to.
void tst_E2eUser::closedChunksWindowComesBackWithoutTheKeyboard()
{
    QList<QByteArray> acks;
    QObject scope;
    connect(fixture->server(), &SimDispatcherServer::requestReceived, &scope,
            [&acks](int, int code, const QByteArray &payload) {
                if (code == MessageCode::ChunksAck)
                    acks << payload;
            });
    console()->processArgs(commandLine(fixture->server()->port()).split(QLatin1Char(' ')));
    waitConnected();
    QTRY_VERIFY_WITH_TIMEOUT(!console()->jobsModel()->isBuilding(), Timeout);
    JobView *view = nullptr;
    QModelIndex row;
    job *item = ownChunkedJobInSight(&view, &row);
    QVERIFY2(item, "no job of the user's with a chunk in sight");
    const int chunkCount = fixture->farm().chunks(item->getJobId()).size();
    QCOMPARE(fixture->server()->connections().size(), 1);
    SimConnection *link = fixture->server()->connections().first();
    link->holdDownloadEnds(MessageCode::ChunksAck, true);

    QTRY_VERIFY_WITH_TIMEOUT(UserInput::keyboardWindow() == console()->windowHandle(), Timeout);
    TestWaits::Again again;
    QTRY_VERIFY(clickTowards(view, item, &again));
    QVERIFY(UserInput::keyToFocus(Qt::Key_C, Qt::ControlModifier));
    chunksView *window = nullptr;
    // Every chunk came and was acknowledged; the download's end waits.
    QTRY_VERIFY_WITH_TIMEOUT((window = dynamic_cast<chunksView *>(item->chunksWindow())) && window->isVisible()
                                 && acks.size() == chunkCount + 1,
                             Timeout);
    QVERIFY(!window->tree()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(UserInput::keyboardWindow() == window->windowHandle(), Timeout);
    UserInput::key(window, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(UserInput::keyboardWindow() == console()->windowHandle(), Timeout);

    link->holdDownloadEnds(MessageCode::ChunksAck, false);
    QTRY_VERIFY_WITH_TIMEOUT(window->isVisible() && window->tree()->isEnabled()
                                 && window->tree()->model()->rowCount() == chunkCount,
                             Timeout);
    QVERIFY(UserInput::standStill(window, Timeout));
    QCOMPARE(UserInput::keyboardWindow(), console()->windowHandle());
    QVERIFY(!window->isActiveWindow());
}

ROVANE_TEST_MAIN(tst_E2eUser)
#include "tst_e2e_user.moc"
