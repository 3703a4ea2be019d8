// Keys go where a user's keyboard sends them: to the window the window
// system has given the keyboard, not to a window the test picks. A window
// that opens without taking the keyboard leaves its keys to the window
// behind it, which then acts on them; so does a wait that hands the
// keyboard to another window when it closes.
#include "E2eFixture.h"
#include "TestProfile.h"
#include "UserInput.h"

#include <Console.h>
#include <ConsoleMenuBar.h>
#include <ConsoleReports.h>
#include <DispatcherMessageCodes.h>
#include <SimConnection.h>
#include <SimDispatcherServer.h>
#include <SimStatistics.h>
#include <SimFarmhandServer.h>
#include <JobView.h>
#include <QSkinnedMessageBox.h>
#include <WaitDialog.h>
#include <ConnectDialog.h>
#include <link/DispatcherLink.h>
#include <nodes/host.h>
#include <nodes/hostsBaseModel.h>
#include <nodes/instancesBaseModel.h>
#include <nodesview/HostView.h>
#include <remote/logsInspector.h>
#include <reports/StatisticsView.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

constexpr int Timeout = TestWaits::ConditionMs;

SimFarmSettings smallFarm()
{
    SimFarmSettings settings;
    settings.seed = 11;
    settings.jobs = 20;
    settings.hosts = 3;
    settings.logs = 10;
    settings.pools = 2;
    return settings;
}

QString nameOf(QWindow *window)
{
    if (!window)
        return QStringLiteral("no window");
    return QStringLiteral("'%1' (%2)").arg(window->title(), window->objectName());
}

// Counts the waits that come up, however briefly.
class WaitWatch : public QObject
{
public:
    WaitWatch() { qApp->installEventFilter(this); }
    ~WaitWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<WaitDialog *>(watched))
            ++shown;
        return false;
    }
};

// The window a user works in when a wait comes and goes.
enum class Where {
    DispatcherLogsOpened,   // its list is asked for as it opens
    HostLogsOpened,         // its link and list are waited for as it opens
    HostLogsRefreshed,      // Refresh list in a host's log browser
    StatisticsQueueResync,  // the dispatcher resyncs the queue meanwhile
};

} // namespace

Q_DECLARE_METATYPE(Where)

class tst_E2eKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void escapeClosesTheWindowAfterItsWait_data();
    void escapeClosesTheWindowAfterItsWait();
    void returnOnADeleteQuestionKeepsTheJobs();
    void keyboardComesBackAfterACancelledConnection_data();
    void keyboardComesBackAfterACancelledConnection();

private:
    Console *console() const { return fixture->console(); }
    // Opens the top menu titled `menu` with a click and clicks the action.
    void choose(const QString &menuTitle, const QString &actionKey);
    // Opens the window and has a wait come and go while the user is in it.
    void openAndWait(Where where, QPointer<QWidget> &window, const WaitWatch &watch);
    bool waitGone(const WaitWatch &watch) const
    {
        return watch.shown > 0 && !console()->currentWaitDialog();
    }

    std::unique_ptr<E2eFixture> fixture;
    std::unique_ptr<SimFarmhandServer> farmhand;
};

void tst_E2eKeyboard::initTestCase()
{
    E2eFixture::prepareProcess();
}

void tst_E2eKeyboard::init()
{
    E2eFixture::resetProfile();
    fixture.reset(new E2eFixture(E2eFixture::Mode::Program));
    QString error;
    QVERIFY2(fixture->start(smallFarm(), &error), qPrintable(error));
    console()->processArgs(
        QStringLiteral("-connect -server 127.0.0.1 -port %1 -user admin -pass secret")
            .arg(fixture->server()->port())
            .split(QLatin1Char(' ')));
    QVERIFY2(fixture->waitConnected(Timeout), "the console did not connect");
    QVERIFY(QTest::qWaitForWindowActive(console(), Timeout));
}

void tst_E2eKeyboard::cleanup()
{
    // A host's log browser left open by a failed case gives its link back
    // before the console goes.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (qobject_cast<logsInspector *>(window) && window != console()->remoteLogs())
            window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fixture.reset();
    farmhand.reset();
}

void tst_E2eKeyboard::choose(const QString &menuTitle, const QString &actionKey)
{
    QMenuBar *bar = console()->consoleMenuBar()->menuBar();
    QMenu *menu = nullptr;
    for (QMenu *candidate : console()->topMenus())
        if (candidate->title().remove(QLatin1Char('&')) == menuTitle)
            menu = candidate;
    QVERIFY2(menu, qPrintable(menuTitle));
    UserInput::click(bar, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    QAction *action = console()->action(actionKey);
    QVERIFY2(action && action->isEnabled(), qPrintable(actionKey));
    QVERIFY2(UserInput::standStill(menu, Timeout), "the menu did not settle");
    UserInput::click(menu, menu->actionGeometry(action).center());
    // Chosen: the menu closes and gives up the keyboard.
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible() && !QApplication::activePopupWidget(), Timeout);
}

void tst_E2eKeyboard::openAndWait(Where where, QPointer<QWidget> &window, const WaitWatch &watch)
{
    switch (where) {
    case Where::DispatcherLogsOpened: {
        choose(QStringLiteral("View"), QStringLiteral("viewShowDispatcherLogsView"));
        window = console()->remoteLogs();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window, Timeout));
        // As a user, the list is looked at once it is shown and its wait gone.
        auto *list = window->findChild<QTreeWidget *>(QStringLiteral("logsList"));
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(list->topLevelItemCount() > 0 && waitGone(watch), Timeout);
        break;
    }
    case Where::HostLogsOpened:
    case Where::HostLogsRefreshed: {
        SimFarm &farm = fixture->farm();
        const QString address = QString::fromUtf8(farm.node(farm.nodeIds().first()).getHostIP());
        host *machine = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (machine = console()->instancesModel()->hostsModel()->getHost(address)), Timeout);
        SimFarmhandOptions options;
        options.address = QHostAddress(address);
        options.port = 0;
        // A list of many pages keeps its wait up long enough to take the
        // keyboard.
        options.processLogs = 400;
        options.pageSize = 1;
        farmhand.reset(new SimFarmhandServer(options));
        QString error;
        QVERIFY2(farmhand->listen(&error), qPrintable(error));
        console()->preferences().managementPort = farmhand->port();
        // As the hosts view's Remote logs entry opens it.
        const QList<HostView *> views = console()->findChildren<HostView *>();
        QVERIFY2(!views.isEmpty(), "the workspace has a nodes view");
        QVERIFY(views.first()->links().openLogs);
        views.first()->links().openLogs(machine);
        window = machine->remoteLogs();
        QVERIFY(window);
        auto *list = window->findChild<QTreeWidget *>(QStringLiteral("logsList"));
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(window->isVisible() && list->topLevelItemCount() > 0
                                     && !console()->currentWaitDialog(),
                                 Timeout);
        if (where == Where::HostLogsOpened)
            break;
        // The user is in the browser when clicking Refresh.
        window->activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(UserInput::keyboardWindow(), window->windowHandle(), Timeout);
        const int before = watch.shown;
        auto *refresh = window->findChild<QPushButton *>(QStringLiteral("refreshLogsButton"));
        QVERIFY(refresh);
        UserInput::click(refresh);
        QTRY_VERIFY_WITH_TIMEOUT(watch.shown > before && !console()->currentWaitDialog()
                                     && list->topLevelItemCount() > 0,
                                 Timeout);
        break;
    }
    case Where::StatisticsQueueResync: {
        // The view opens once there is a sample to show.
        fixture->server()->statistics()->sendSample();
        QTRY_VERIFY_WITH_TIMEOUT(console()->action(QStringLiteral("viewShowStatisticsView"))->isEnabled(),
                                 Timeout);
        choose(QStringLiteral("View"), QStringLiteral("viewShowStatisticsView"));
        QTRY_VERIFY_WITH_TIMEOUT((window = console()->reports()->statisticsView()), Timeout);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(UserInput::keyboardWindow(), window->windowHandle(), Timeout);
        const int before = watch.shown;
        QVERIFY(!fixture->server()->connections().isEmpty());
        fixture->server()->connections().first()->send(MessageCode::ResyncQueue, QByteArray());
        QTRY_VERIFY_WITH_TIMEOUT(watch.shown > before && !console()->currentWaitDialog()
                                     && fixture->jobsMismatch().isEmpty(),
                                 Timeout);
        break;
    }
    }
}

void tst_E2eKeyboard::escapeClosesTheWindowAfterItsWait_data()
{
    QTest::addColumn<Where>("where");
    QTest::newRow("dispatcher logs, opened") << Where::DispatcherLogsOpened;
    QTest::newRow("host logs, opened") << Where::HostLogsOpened;
    QTest::newRow("host logs, list refreshed") << Where::HostLogsRefreshed;
    QTest::newRow("statistics, queue resynced") << Where::StatisticsQueueResync;
}

// A wait comes and goes while the user is in a window other than the main
// one, then Escape: that window has the keyboard back, so Escape closes it;
// the main window is left as it was and has the keyboard back, its menu
// mnemonics working.
void tst_E2eKeyboard::escapeClosesTheWindowAfterItsWait()
{
    QFETCH(Where, where);
    QWidget *main = console();
    const QRect place = main->geometry();
    const Qt::WindowStates states = main->windowState();
    QPointer<QWidget> focused = main->focusWidget();

    WaitWatch watch;
    QPointer<QWidget> window;
    openAndWait(where, window, watch);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(window && window->isVisible());

    QWindow *holder = UserInput::keyboardWindow();
    QVERIFY2(holder, "no window holds the keyboard");
    const QString failure = QStringLiteral("%1 is still open: Escape went to %2")
                                .arg(nameOf(window->windowHandle()), nameOf(holder));
    QVERIFY(UserInput::keyToFocus(Qt::Key_Escape));
    QTRY_VERIFY2(!window || !window->isVisible(), qPrintable(failure));

    QVERIFY(main->isVisible());
    QCOMPARE(main->windowState(), states);
    QCOMPARE(main->geometry(), place);
    QCOMPARE(main->focusWidget(), focused.data());
    QCOMPARE(UserInput::keyboardWindow(), main->windowHandle());
    QMenu *file = console()->topMenus().first();
    QVERIFY(UserInput::keyToFocus(Qt::Key_F, Qt::AltModifier));
    QTRY_VERIFY2(file->isVisible(), "Alt+F opened no menu");
    UserInput::key(file, Qt::Key_Escape);
    QTRY_VERIFY(!file->isVisible());
}

// Delete on a job of the queue view asks whether to delete it for good; the
// box opens with No holding the keyboard, so Return keeps the job.
void tst_E2eKeyboard::returnOnADeleteQuestionKeepsTheJobs()
{
    const QList<JobView *> views = console()->findChildren<JobView *>();
    QVERIFY(!views.isEmpty());
    JobView *view = views.first();
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible() && view->model()->rowCount() > 0, Timeout);
    const int jobsBefore = fixture->farm().jobCount();
    // The window an earlier case closed may still be going: click once the
    // main window holds the keyboard again, as a user's click would land.
    QTRY_COMPARE_WITH_TIMEOUT(UserInput::keyboardWindow(), view->window()->windowHandle(), Timeout);
    view->scrollTo(view->model()->index(0, 0));
    UserInput::click(view->viewport(), view->visualRect(view->model()->index(0, 0)).center());
    QTRY_VERIFY(!view->selectedJobs().isEmpty());

    // The box runs its own loop: it is answered from a timer.
    QString asked;
    QTimer answer;
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QSkinnedMessageBox *>(QApplication::activeModalWidget());
        if (!box || UserInput::keyboardWindow() != box->windowHandle())
            return;
        answer.stop();
        asked = box->text();
        UserInput::keyToFocus(Qt::Key_Return);
    });
    answer.start();
    QVERIFY(UserInput::keyToFocus(Qt::Key_Delete));
    QTRY_VERIFY_WITH_TIMEOUT(!asked.isEmpty() && !UserInput::modalWindowUp(), Timeout);
    QVERIFY2(asked.contains(QLatin1String("permanently")), qPrintable(asked));
    // A delete sent by the Return would reach the dispatcher before this.
    console()->resyncJobs();
    QTRY_VERIFY_WITH_TIMEOUT(!console()->link()->isTransferRunning(Transfer::Jobs)
                                 && !console()->currentWaitDialog(),
                             Timeout);
    QCOMPARE(fixture->farm().jobCount(), jobsBefore);
}

// Rounds of a connection to a listener that accepts and never answers,
// cancelled from the keyboard: Ctrl+Shift+C, the port, Return; Escape at
// "Authenticating...", Escape on the question whether to cancel (which ends
// the attempt). The question and the connect dialog close one right after
// the other; each time the main window has the keyboard back, so the next
// Ctrl+Shift+C opens the connect dialog again without a click. Thirty
// rounds in three rows of ten, each from a console of its own, so that ctest
// can run the rows side by side.
void tst_E2eKeyboard::keyboardComesBackAfterACancelledConnection_data()
{
    QTest::addColumn<int>("firstRound");
    QTest::newRow("rounds 1-10") << 0;
    QTest::newRow("rounds 11-20") << 10;
    QTest::newRow("rounds 21-30") << 20;
}

void tst_E2eKeyboard::keyboardComesBackAfterACancelledConnection()
{
    QFETCH(int, firstRound);
    constexpr int Rounds = 10;
    QVERIFY(fixture->disconnectConsole(Timeout));
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> accepted; // held open, never answered
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            accepted << socket;
    });
    QWidget *main = console();
    ConnectDialog *dialog = console()->connectDialog();
    QVERIFY(dialog);
    auto *port = dialog->findChild<QLineEdit *>(QStringLiteral("dispatcherPort"));
    QVERIFY(port);

    // The question runs its own loop inside the Escape's delivery: it is
    // answered from a timer, with Escape once it holds the keyboard.
    QString asked;
    QString unanswered;
    QElapsedTimer asking;
    QTimer answer;
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QSkinnedMessageBox *>(QApplication::activeModalWidget());
        if (box && UserInput::keyboardWindow() == box->windowHandle()) {
            answer.stop();
            asked = box->text();
            UserInput::keyToFocus(Qt::Key_Escape);
        } else if (asking.elapsed() > Timeout) {
            answer.stop();
            unanswered = box ? QStringLiteral("the question never got the keyboard")
                             : QStringLiteral("Escape asked no question");
            if (box)
                box->reject();
        }
    });

    QStringList lost;
    QTRY_COMPARE_WITH_TIMEOUT(UserInput::keyboardWindow(), main->windowHandle(), Timeout);
    for (int round = firstRound; round < firstRound + Rounds; ++round) {
        QVERIFY(UserInput::keyToFocus(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible() && UserInput::keyboardWindow() == dialog->windowHandle(),
                                 Timeout);
        UserInput::fill(port, QString::number(silent.serverPort()));
        QVERIFY(UserInput::keyToFocus(Qt::Key_Return));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->statusText() == QLatin1String("Authenticating...")
                                     && UserInput::keyboardWindow() == dialog->windowHandle(),
                                 Timeout);
        asked.clear();
        asking.start();
        answer.start();
        QVERIFY(UserInput::keyToFocus(Qt::Key_Escape));
        QTRY_VERIFY_WITH_TIMEOUT(!answer.isActive(), Timeout);
        QVERIFY2(unanswered.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(unanswered)));
        QVERIFY2(asked.contains(QLatin1String("cancel the current connection attempt")), qPrintable(asked));
        QTRY_VERIFY_WITH_TIMEOUT(!UserInput::modalWindowUp() && !dialog->attemptRunning()
                                     && !console()->link()->isOnline(),
                                 Timeout);
        // The window system hands the keyboard back a moment after the
        // last window closes; a busy machine makes the moment longer.
        (void)QTest::qWaitFor([&] { return UserInput::keyboardWindow() == main->windowHandle(); }, 2000);
        QWindow *holder = UserInput::keyboardWindow();
        if (holder != main->windowHandle()) {
            lost << QStringLiteral("round %1: %2").arg(round).arg(nameOf(holder));
            main->activateWindow(); // the click a user needs then
            QTRY_COMPARE_WITH_TIMEOUT(UserInput::keyboardWindow(), main->windowHandle(), Timeout);
        }
    }
    qDeleteAll(accepted);
    QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("%1 of %2 rounds left the keyboard elsewhere: %3")
                                            .arg(lost.size())
                                            .arg(Rounds)
                                            .arg(lost.join(QStringLiteral("; ")))));
}

ROVANE_TEST_MAIN(tst_E2eKeyboard)
#include "tst_e2e_keyboard.moc"
