// Windows on the screen a user has: a place or size kept from a larger
// screen, a maximised window, or a window larger than its screen still opens
// with its title bar and its buttons in reach. The screen changes its size
// between two starts as a monitor's resolution does.
#include "E2eFixture.h"
#include "ScreenSize.h"
#include "SkinChoice.h"
#include "TestProfile.h"
#include "UserInput.h"

#include <Console.h>
#include <ConsoleStartup.h>
#include <JobView.h>
#include <chunksTree.h>
#include <chunksView.h>
#include <QSkinnedDialog.h>
#include <InSight.h>
#include <ReadableTexts.h>
#include <QSkinnedMessageBox.h>
#include <SimDispatcherServer.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/rtlogView.h>
#include <nodesview/HostView.h>
#include <rclientlib/RFarmConstants.h>
#include <link/DispatcherLink.h>

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QListWidget>
#include <QMap>
#include <QPointer>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStackedWidget>
#include <QToolBar>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

constexpr int Timeout = TestWaits::ConditionMs;

QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // The console takes the input as it comes, as from a hand.
    const bool finished = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, Timeout);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("xdotool %1 failed: %2")
            .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAllStandardError()));
    return QString();
}

QString describe(const QRect &rect)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

// Where the frame leaves the screen; empty when the whole frame shows.
QString outside(const QRect &frame)
{
    const QRect screen(QPoint(0, 0), ScreenSize::current());
    if (frame.isNull())
        return QStringLiteral("the frame could not be read");
    if (screen.contains(frame))
        return QString();
    return QStringLiteral("frame %1 on a screen of %2x%3")
        .arg(describe(frame))
        .arg(screen.width())
        .arg(screen.height());
}

// The window's frame once the window manager has put it where Qt has it and
// stopped moving it.
QRect settledFrame(QWidget *window)
{
    // A window that never settles is read as it is, and its frame tells.
    (void)ScreenSize::settled(window, Timeout);
    return ScreenSize::frameOnScreen(window);
}

// A press, moves in small steps and a release of the real pointer, as a
// hand drags.
QString drag(const QPoint &from, const QPoint &to)
{
    constexpr int Steps = 30;
    QStringList arguments = {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                             QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int step = 1; step <= Steps; ++step) {
        const QPoint at = from + (to - from) * step / Steps;
        arguments << QStringLiteral("sleep") << QStringLiteral("0.005") << QStringLiteral("mousemove")
                  << QString::number(at.x()) << QString::number(at.y());
    }
    arguments << QStringLiteral("mouseup") << QStringLiteral("1");
    return xdotool(arguments);
}

SimFarmSettings smallFarm()
{
    SimFarmSettings settings;
    settings.seed = 7;
    settings.jobs = 12;
    settings.hosts = 2;
    settings.logs = 5;
    return settings;
}

} // namespace

class tst_E2eScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mainWindowOnTheScreen_data();
    void mainWindowOnTheScreen();
    void chunksWindowOnTheScreen();
    void chunksWindowComesForwardWithTheKeyboard();
    void realtimeLogComesForwardWithTheKeyboard();
    void preferencesOnTheScreen_data();
    void preferencesOnTheScreen();
    void chunksWindowReopensWhereItWasClosed_data();
    void chunksWindowReopensWhereItWasClosed();
    void shownWindowFitsAShrunkScreen_data();
    void shownWindowFitsAShrunkScreen();

private:
    // What Preferences showed: what was wrong with it, and the letters of
    // each control of each page.
    struct PreferencesLook
    {
        QStringList faults;
        QMap<QString, QString> fonts;
    };
    // Opens Preferences from the toolbar, looks at every page in turn and
    // closes it with Cancel.
    PreferencesLook lookAtPreferences(const QSize &screen);
    void lookAtPage(QListWidget *list, int row, QScrollArea *pages, bool roomy, PreferencesLook *look);

    // A console connected to a scripted farm, its queue view filled.
    void connectFarm();
    JobView *queueView() const;
    // Clicks the row of the n-th job of the queue view (folders left out)
    // and chooses Chunks detail with its key, Ctrl+C; the job's window once
    // it shows with the job's chunks listed and holds the keyboard.
    QSkinnedDialog *openChunks(job *wanted);
    // The shown job `nth` of the queue view that is not `other`.
    job *shownJob(int nth, const job *other = nullptr) const;
    // The jobs whose rows show in the queue view, folders left out; the main
    // window is left where it was when the screen shrinks, the rows are
    // reached through it.
    QList<QPair<job *, QModelIndex>> shownJobs() const;

    // The console as the program starts and shows it.
    void start();
    // Quits as a user does: the window manager's close, the question
    // answered Yes; the window state is saved as the program saves it.
    void quit();
    // Answers the next question box Yes once it stands still, from the timer.
    void answerYes(QTimer &answer, bool *asked = nullptr);
    bool screenTo(const QSize &size);

    std::unique_ptr<Console> console;
    std::unique_ptr<E2eFixture> fixture;
    // The application's font before any console ran.
    QFont programFont;
};

void tst_E2eScreens::initTestCase()
{
    programFont = QApplication::font();
    E2eFixture::prepareProcess();
    QVERIFY2(ScreenSize::canChange(), "run under tests/support/with-window-manager.sh with ROVANE_SCREEN");
}

void tst_E2eScreens::init()
{
    E2eFixture::resetProfile();
    // Each case starts on the large screen, whatever the one before left.
    QVERIFY(screenTo(QSize(1600, 1000)));
}

void tst_E2eScreens::cleanup()
{
    fixture.reset();
    if (console) {
        console->link()->setDisconnectRequested(true);
        console.reset();
    }
}

bool tst_E2eScreens::screenTo(const QSize &size)
{
    QString error;
    if (!ScreenSize::change(size, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

void tst_E2eScreens::start()
{
    console.reset(new Console);
    console->setProcessEnder([](int) {});
    console->setTemplatesFolder(Console::userDataFolder() + QStringLiteral("/templates"));
    ConsoleStartup::loadConsole(*console, [](const QString &) {});
    console->show();
    QVERIFY(UserInput::standStill(console.get(), Timeout));
    QVERIFY(QTest::qWaitForWindowActive(console.get(), Timeout));
}

void tst_E2eScreens::answerYes(QTimer &answer, bool *asked)
{
    answer.setInterval(50);
    connect(&answer, &QTimer::timeout, this, [&answer, asked] {
        auto *box = qobject_cast<QSkinnedMessageBox *>(QApplication::activeModalWidget());
        if (!box || !UserInput::standStill(box, Timeout))
            return;
        for (QAbstractButton *button : box->findChildren<QAbstractButton *>())
            if (button->isVisible() && button->text().remove(QLatin1Char('&')) == QLatin1String("Yes")) {
                answer.stop();
                if (asked)
                    *asked = true;
                UserInput::click(button);
                return;
            }
    });
    answer.start();
}

void tst_E2eScreens::quit()
{
    bool asked = false;
    QTimer answer;
    answerYes(answer, &asked);
    // The window manager's close: Alt+F4 to the window holding the keyboard.
    QTRY_COMPARE_WITH_TIMEOUT(UserInput::keyboardWindow(), console->windowHandle(), Timeout);
    const QString error = xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(asked && !console->isVisible(), Timeout);
    console->link()->setDisconnectRequested(true);
    console.reset();
}

void tst_E2eScreens::mainWindowOnTheScreen_data()
{
    QTest::addColumn<QSize>("first");   // the screen of the start before; none for a first start
    QTest::addColumn<QString>("change"); // what the user did to the window then
    QTest::addColumn<QSize>("second");  // the screen of the start checked
    const QSize large(1600, 1000);
    const QSize small(800, 600);
    QTest::newRow("first start at 800x600") << QSize() << QString() << small;
    QTest::newRow("maximised at 1600x1000, started again") << large << QStringLiteral("maximise") << large;
    QTest::newRow("maximised at 1600x1000, started at 800x600") << large << QStringLiteral("maximise") << small;
    QTest::newRow("maximised at 800x600, started at 1600x1000") << small << QStringLiteral("maximise") << large;
    QTest::newRow("moved right at 1600x1000, started at 800x600") << large << QStringLiteral("move") << small;
}

// The whole frame of the main window shows, title bar and buttons included.
void tst_E2eScreens::mainWindowOnTheScreen()
{
    QFETCH(QSize, first);
    QFETCH(QString, change);
    QFETCH(QSize, second);
    if (first.isValid()) {
        QVERIFY(screenTo(first));
        start();
        if (QTest::currentTestFailed())
            return;
        // Changed once the window manager has placed it.
        settledFrame(console.get());
        if (change == QLatin1String("maximise")) {
            // Maximised through the window manager, as its title bar does.
            QVERIFY(UserInput::toggleMaximised(console.get()));
            QTRY_VERIFY_WITH_TIMEOUT(console->isMaximized(), Timeout);
        } else if (change == QLatin1String("move")) {
            const QString error = xdotool({QStringLiteral("windowmove"), QString::number(console->winId()),
                                           QStringLiteral("900"), QStringLiteral("450")});
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QTRY_COMPARE_WITH_TIMEOUT(settledFrame(console.get()).topLeft(), QPoint(900, 450), Timeout);
        }
        QVERIFY(UserInput::standStill(console.get(), Timeout));
        qInfo("closed at %s", qPrintable(describe(settledFrame(console.get()))));
        quit();
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(screenTo(second));
    start();
    if (QTest::currentTestFailed())
        return;
    const QRect frame = settledFrame(console.get());
    qInfo("opened at %s", qPrintable(describe(frame)));
    const QString fault = outside(frame);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // A window left maximised comes back maximised, filling this screen
    // whatever the size of the one it was left on.
    if (change == QLatin1String("maximise")) {
        QTRY_VERIFY_WITH_TIMEOUT(console->isMaximized(), Timeout);
        const QRect work = console->screen()->availableGeometry();
        QTRY_VERIFY2_WITH_TIMEOUT(settledFrame(console.get()).size() == work.size(),
                                  qPrintable(QStringLiteral("%1 on a work area of %2")
                                                 .arg(describe(settledFrame(console.get())), describe(work))),
                                  Timeout);
    }
}

void tst_E2eScreens::connectFarm()
{
    fixture.reset(new E2eFixture(E2eFixture::Mode::Program));
    QString error;
    QVERIFY2(fixture->start(smallFarm(), &error), qPrintable(error));
    fixture->console()->processArgs(
        QStringLiteral("-connect -server 127.0.0.1 -port %1 -user admin -pass secret")
            .arg(fixture->server()->port())
            .split(QLatin1Char(' ')));
    QVERIFY2(fixture->waitConnected(Timeout), "the console did not connect");
    QVERIFY(QTest::qWaitForWindowActive(fixture->console(), Timeout));
    QVERIFY(queueView());
    QTRY_VERIFY_WITH_TIMEOUT(queueView()->isVisible() && shownJobs().size() >= 2, Timeout);
}

JobView *tst_E2eScreens::queueView() const
{
    const QList<JobView *> views = fixture->console()->findChildren<JobView *>();
    return views.isEmpty() ? nullptr : views.first();
}

QList<QPair<job *, QModelIndex>> tst_E2eScreens::shownJobs() const
{
    QList<QPair<job *, QModelIndex>> jobs;
    JobView *view = queueView();
    for (int id : fixture->farm().jobIds()) {
        job *item = fixture->console()->jobsModel()->findJob(id);
        if (!item || item->isFolder())
            continue;
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(view->model());
        const QModelIndex index =
            proxy ? proxy->mapFromSource(fixture->console()->jobsModel()->indexOfJob(id)) : QModelIndex();
        const QRect row = view->visualRect(index);
        if (index.isValid() && row.isValid() && view->viewport()->rect().contains(row.center()))
            jobs.append({item, index});
    }
    // From the top of the view down.
    std::sort(jobs.begin(), jobs.end(), [view](const QPair<job *, QModelIndex> &a, const QPair<job *, QModelIndex> &b) {
        return view->visualRect(a.second).y() < view->visualRect(b.second).y();
    });
    return jobs;
}

job *tst_E2eScreens::shownJob(int nth, const job *other) const
{
    QList<job *> jobs;
    for (const auto &shown : shownJobs())
        if (shown.first != other)
            jobs << shown.first;
    return jobs.value(nth);
}

QSkinnedDialog *tst_E2eScreens::openChunks(job *wanted)
{
    JobView *view = queueView();
    if (!wanted)
        return nullptr;
    const int id = wanted->getJobId();
    // The click lands once the main window holds the keyboard again.
    if (!QTest::qWaitFor([&] { return UserInput::keyboardWindow() == view->window()->windowHandle(); }, Timeout)) {
        qWarning("the main window never got the keyboard back");
        return nullptr;
    }
    QModelIndex index;
    for (const auto &shown : shownJobs())
        if (shown.first == wanted)
            index = shown.second;
    if (!index.isValid()) {
        qWarning("the row of job %d does not show", id);
        return nullptr;
    }
    UserInput::click(view->viewport(), view->visualRect(index).center());
    if (!QTest::qWaitFor([&] { return view->selectedJobs() == QList<job *>{wanted}; }, Timeout)
        || !UserInput::keyToFocus(Qt::Key_C, Qt::ControlModifier)) {
        qWarning("job %d could not be chosen", id);
        return nullptr;
    }
    // The window shows as its chunks begin to come and is shown again when
    // the last one is in: a window closed before that would come back. The
    // user waits for the list, as for the window to stand still.
    const int chunks = fixture->farm().chunks(id).size();
    chunksView *window = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            job *item = fixture->console()->jobsModel()->findJob(id);
            window = item ? dynamic_cast<chunksView *>(item->chunksWindow()) : nullptr;
            return window && window->isVisible() && !fixture->console()->currentWaitDialog()
                   && window->tree()->isEnabled() && !window->progressBar()->isVisible()
                   && window->tree()->model()->rowCount() == chunks;
        },
        Timeout);
    if (!shown || !UserInput::standStill(window, Timeout)) {
        qWarning("the chunks window of job %d did not show", id);
        return nullptr;
    }
    return window;
}

// A chunks window placed and stored at the foot of a large screen opens on
// the smaller screen that follows, a new one from the stored place and a
// closed one from where it was; its header and buttons show.
void tst_E2eScreens::chunksWindowOnTheScreen()
{
    connectFarm();
    if (QTest::currentTestFailed())
        return;
    job *firstJob = shownJob(0);
    QPointer<QSkinnedDialog> first = openChunks(firstJob);
    QVERIFY(first);
    // Dragged by its header to the bottom right of the screen.
    auto *header = first->findChild<QWidget *>(QStringLiteral("skinnedDialogHeader"));
    QVERIFY(header);
    // Where the window manager put it, as Qt has it, before the hand takes it.
    QVERIFY(ScreenSize::settled(first, Timeout));
    const QPoint grip = header->mapToGlobal(QPoint(10, header->height() / 2));
    const QPoint foot(1600 - first->width(), 1000 - first->height());
    QString error = drag(grip, grip + foot - first->pos());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(first->frameGeometry().bottomRight(), QPoint(1599, 999), Timeout);
    // Stored as its default place: the header's button, then Yes.
    QTimer answer;
    answerYes(answer);
    // The header's buttons from the right: close, store the default place.
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *button : header->findChildren<QAbstractButton *>())
        if (button->isVisible())
            buttons << button;
    std::sort(buttons.begin(), buttons.end(),
              [](const QAbstractButton *a, const QAbstractButton *b) { return a->x() > b->x(); });
    QVERIFY(buttons.size() >= 2);
    QAbstractButton *store = buttons.at(1);
    UserInput::click(store);
    QTRY_VERIFY_WITH_TIMEOUT(!answer.isActive() && !UserInput::modalWindowUp(), Timeout);
    QVERIFY(UserInput::keyToFocus(Qt::Key_Escape));
    QTRY_VERIFY_WITH_TIMEOUT(!first->isVisible(), Timeout);

    QVERIFY(screenTo(QSize(800, 600)));
    QPointer<QSkinnedDialog> second = openChunks(shownJob(0, firstJob));
    QVERIFY(second);
    QRect frame = settledFrame(second);
    qInfo("a new window opened at %s", qPrintable(describe(frame)));
    QString fault = outside(frame);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(UserInput::keyToFocus(Qt::Key_Escape));
    QTRY_VERIFY_WITH_TIMEOUT(!second->isVisible(), Timeout);

    QCOMPARE(openChunks(firstJob), first.data());
    frame = settledFrame(first);
    qInfo("the closed window opened again at %s", qPrintable(describe(frame)));
    fault = outside(frame);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Chunks detail on a job whose window is already open, from the main
// window: the window comes forward with the keyboard, so Escape closes it.
void tst_E2eScreens::chunksWindowComesForwardWithTheKeyboard()
{
    connectFarm();
    if (QTest::currentTestFailed())
        return;
    job *item = shownJob(0);
    QPointer<QSkinnedDialog> window = openChunks(item);
    QVERIFY(window);
    // Back in the main window, as by a click into it.
    UserInput::click(queueView()->viewport(), QPoint(5, 5));
    fixture->console()->activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(UserInput::keyboardWindow(), fixture->console()->windowHandle(), Timeout);
    QVERIFY(window->isVisible());

    QCOMPARE(openChunks(item), window.data());
    QWindow *holder = UserInput::keyboardWindow();
    QVERIFY2(holder == window->windowHandle(),
             qPrintable(QStringLiteral("the keyboard is in '%1'").arg(holder ? holder->title() : QString())));
    QVERIFY(UserInput::keyToFocus(Qt::Key_Escape));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), Timeout);
}

// Realtime log streaming > Open View (Ctrl+K) on a node whose log window
// is open while the user works in the main window: the window comes
// forward with the keyboard, so Escape closes it.
void tst_E2eScreens::realtimeLogComesForwardWithTheKeyboard()
{
    connectFarm();
    if (QTest::currentTestFailed())
        return;
    const QList<HostView *> views = fixture->console()->findChildren<HostView *>();
    QVERIFY(!views.isEmpty());
    HostView *nodes = views.first();
    QTRY_VERIFY_WITH_TIMEOUT(nodes->isVisible() && nodes->model()->rowCount() > 0, Timeout);
    // An instance that is online, so that it streams.
    QModelIndex row;
    instance *node = nullptr;
    for (int i = 0; i < nodes->model()->rowCount() && !node; ++i) {
        row = nodes->model()->index(i, 0);
        const auto *proxy = qobject_cast<const QAbstractProxyModel *>(nodes->model());
        instance *candidate = instancesBaseModel::instanceAt(proxy ? proxy->mapToSource(row) : row);
        if (candidate && candidate->getStatus() != RClientLib::NodeStatus::Offline)
            node = candidate;
    }
    QVERIFY(node);
    const auto chooseNode = [&] {
        UserInput::click(nodes->viewport(), nodes->visualRect(row).center());
        return QTest::qWaitFor([&] { return nodes->selectionModel()->isRowSelected(row.row(), row.parent()); },
                               Timeout);
    };
    QVERIFY(chooseNode());
    // Enable and Open view.
    QVERIFY(UserInput::keyToFocus(Qt::Key_G, Qt::ControlModifier));
    rtlogView *window = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((window = fixture->console()->findChild<rtlogView *>()) && window->isVisible(),
                             Timeout);
    // Back in the main window, as by a click into it: the log window stays
    // open, without the keyboard.
    QTRY_VERIFY_WITH_TIMEOUT(UserInput::keyboardWindow() == window->windowHandle(), Timeout);
    QVERIFY(chooseNode());
    fixture->console()->activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(UserInput::keyboardWindow(), fixture->console()->windowHandle(), Timeout);
    QVERIFY(window->isVisible());

    QVERIFY(UserInput::keyToFocus(Qt::Key_K, Qt::ControlModifier));
    QWindow *holder = nullptr;
    (void)QTest::qWaitFor([&] { return (holder = UserInput::keyboardWindow()) == window->windowHandle(); },
                          Timeout);
    QVERIFY2(holder == window->windowHandle(),
             qPrintable(QStringLiteral("the keyboard is in '%1'").arg(holder ? holder->title() : QString())));
    QVERIFY(UserInput::keyToFocus(Qt::Key_Escape));
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), Timeout);
}

void tst_E2eScreens::chunksWindowReopensWhereItWasClosed_data()
{
    // Ten rounds in all, in rows that ctest runs as entries of their own so
    // that none nears the time limit on a busy machine: a round takes up to
    // a minute there.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    for (int first = 1; first <= 10; first += 2)
        QTest::addRow("rounds %d-%d", first, first + 1) << first << first + 1;
}

// A chunks window resized by its top left corner, closed and opened again,
// rounds after rounds: it comes back where it was closed, at its size.
void tst_E2eScreens::chunksWindowReopensWhereItWasClosed()
{
    QFETCH(int, first);
    QFETCH(int, last);
    connectFarm();
    if (QTest::currentTestFailed())
        return;
    job *item = shownJob(0);
    QStringList moved;
    for (int round = first; round <= last; ++round) {
        QPointer<QSkinnedDialog> window = openChunks(item);
        QVERIFY2(window, qPrintable(QStringLiteral("round %1").arg(round)));
        auto *corner = window->findChild<QWidget *>(QStringLiteral("skinnedDialogTopLeftBorder"));
        QVERIFY(corner);
        const QRect before = settledFrame(window);
        const QPoint grip = corner->mapToGlobal(corner->rect().center());
        const QPoint by = round % 2 ? QPoint(30, 20) : QPoint(-30, -20);
        const QString error = drag(grip, grip + by);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(settledFrame(window).size() == before.size() - QSize(by.x(), by.y()), Timeout);
        const QRect closed = settledFrame(window);
        QVERIFY(UserInput::keyToFocus(Qt::Key_Escape));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), Timeout);
        QCOMPARE(openChunks(item), window.data());
        const QRect reopened = settledFrame(window);
        if (reopened != closed)
            moved << QStringLiteral("round %1: closed %2, reopened %3").arg(round).arg(describe(closed), describe(reopened));
        QVERIFY(UserInput::keyToFocus(Qt::Key_Escape));
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), Timeout);
    }
    QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QStringLiteral("; "))));
}

void tst_E2eScreens::shownWindowFitsAShrunkScreen_data()
{
    QTest::addColumn<bool>("chunks"); // the chunks window, else the main window
    QTest::addColumn<QRect>("placed"); // where the window manager put it on 1600x1000
    QTest::newRow("main window") << false << QRect(1, 20, 1598, 979);
    QTest::newRow("chunks window") << true << QRect(300, 200, 1200, 760);
}

// A window shown large on a 1600x1000 screen, not maximised, when the
// screen goes down to 800x600: its whole frame comes onto the screen, as
// when it opens there.
void tst_E2eScreens::shownWindowFitsAShrunkScreen()
{
    QFETCH(bool, chunks);
    QFETCH(QRect, placed);
    connectFarm();
    if (QTest::currentTestFailed())
        return;
    QWidget *window = fixture->console();
    if (chunks) {
        window = openChunks(shownJob(0));
        QVERIFY(window);
    }
    const QString id = QString::number(window->winId());
    QString error = xdotool({QStringLiteral("windowsize"), id, QString::number(placed.width()),
                             QString::number(placed.height()), QStringLiteral("windowmove"), id,
                             QString::number(placed.x()), QString::number(placed.y())});
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(window->size(), placed.size(), Timeout);
    QVERIFY(!window->isMaximized());
    qInfo("shown at %s", qPrintable(describe(settledFrame(window))));

    QVERIFY(screenTo(QSize(800, 600)));
    QRect frame;
    (void)QTest::qWaitFor([&] { return outside(frame = settledFrame(window)).isEmpty(); }, Timeout);
    qInfo("on 800x600 at %s", qPrintable(describe(frame)));
    const QString fault = outside(frame);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void tst_E2eScreens::preferencesOnTheScreen_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<bool>("live"); // chosen in Preferences while running, else started in
    const QStringList skins = {"Flat dark", "Silver", "Dark", "White", "Rovane 6"};
    for (const QString &skin : skins)
        for (const QSize &screen : {QSize(800, 600), QSize(1600, 1000)})
            QTest::addRow("%s, %dx%d", qPrintable(skin), screen.width(), screen.height())
                << skin << screen << false;
    for (const QString &skin : skins.mid(1))
        QTest::addRow("%s chosen while running, 800x600", qPrintable(skin)) << skin << QSize(800, 600) << true;
}

// Preferences opened from the toolbar shows its whole frame, OK and Cancel
// on the screen; where the screen holds its pages, nothing of them is
// hidden behind a scroll bar. Only the pages scroll, and only up and down:
// the page list stays beside them, and in no skin is a page cut at the
// right, each page looked at as it shows when chosen. The texts of every
// page read on their ground. Cancel, clicked, closes it. A skin chosen
// while running shows Preferences as a start in that skin does: the same
// fonts on every page.
void tst_E2eScreens::preferencesOnTheScreen()
{
    QFETCH(QString, skin);
    QFETCH(QSize, screen);
    QFETCH(bool, live);
    QVERIFY(screenTo(screen));
    QSettings().setValue(QStringLiteral("Skins/defaultskin"), live ? QStringLiteral("Flat dark") : skin);
    start();
    if (QTest::currentTestFailed())
        return;
    if (live) {
        const QString error = SkinChoice::choose(console.get(), skin);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    const PreferencesLook seen = lookAtPreferences(screen);
    QVERIFY2(seen.faults.isEmpty(), qPrintable(seen.faults.join(QStringLiteral("; "))));
    if (!live)
        return;

    // The same skin from a start, as a new program: what the switch left in
    // the application (its sheet, its font) is gone.
    QCOMPARE(QSettings().value(QStringLiteral("Skins/defaultskin")).toString(), skin);
    quit();
    qApp->setStyleSheet(QString());
    QApplication::setFont(programFont);
    start();
    if (QTest::currentTestFailed())
        return;
    const PreferencesLook started = lookAtPreferences(screen);
    QVERIFY2(started.faults.isEmpty(), qPrintable(started.faults.join(QStringLiteral("; "))));
    QStringList differences;
    for (auto text = started.fonts.cbegin(); text != started.fonts.cend(); ++text)
        if (seen.fonts.value(text.key()) != text.value())
            differences << QStringLiteral("%1 in %2, started in %3")
                               .arg(text.key(), seen.fonts.value(text.key()), text.value());
    QVERIFY2(differences.isEmpty(), qPrintable(differences.mid(0, 5).join(QStringLiteral("; "))));
}

tst_E2eScreens::PreferencesLook tst_E2eScreens::lookAtPreferences(const QSize &screen)
{
    PreferencesLook look;
    QWidget *button = nullptr;
    for (QToolBar *bar : console->findChildren<QToolBar *>())
        if (QWidget *found = bar->widgetForAction(console->action(QStringLiteral("filePreferences"))))
            button = found;
    if (!button) {
        look.faults << QStringLiteral("no Preferences button on the toolbar");
        return look;
    }

    // The dialog runs its own loop: it is looked at and answered from a timer.
    bool closed = false;
    QTimer timer;
    timer.setInterval(50);
    connect(&timer, &QTimer::timeout, this, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->inherits("preferencesDialog") || !UserInput::standStill(dialog, Timeout))
            return;
        timer.stop();
        const QRect frame = settledFrame(dialog);
        qInfo("opened at %s", qPrintable(describe(frame)));
        const QString outOfScreen = outside(frame);
        if (!outOfScreen.isEmpty())
            look.faults << outOfScreen;
        auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        for (QPushButton *pushButton : {dialog->findChild<QPushButton *>(QStringLiteral("okButton")), cancel}) {
            const QRect onScreen(pushButton->mapToGlobal(QPoint(0, 0)), pushButton->size());
            if (!pushButton->isVisible() || InSight::cutter(pushButton)
                || !QRect(QPoint(0, 0), ScreenSize::current()).contains(onScreen))
                look.faults << QStringLiteral("%1 out of reach at %2").arg(pushButton->text(), describe(onScreen));
        }
        auto *pages = dialog->findChild<QScrollArea *>(QStringLiteral("preferencesScroll"));
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("preferencesList"));
        if (!pages || !pages->widget() || !list || pages->isAncestorOf(list)) {
            look.faults << QStringLiteral("the page list scrolls with the pages");
        } else {
            for (int row = 0; row < list->count(); ++row)
                lookAtPage(list, row, pages, screen.width() >= 1280, &look);
            // Each entry of the page list shows its whole text in the list's font.
            for (int row = 0; row < list->count(); ++row) {
                const QRect cell = list->visualItemRect(list->item(row));
                const int text = list->fontMetrics().horizontalAdvance(list->item(row)->text());
                if (cell.left() < 0 || cell.right() >= list->viewport()->width() || text > cell.width())
                    look.faults << QStringLiteral("page list entry %1: text of %2 px in a cell %3 in %4 px")
                                       .arg(list->item(row)->text())
                                       .arg(text)
                                       .arg(describe(cell))
                                       .arg(list->viewport()->width());
            }
        }
        // Every page's texts read on their ground in the skin.
        look.faults << ReadableTexts::faults(dialog);
        closed = true;
        UserInput::click(cancel);
    });
    timer.start();
    UserInput::click(button);
    if (!QTest::qWaitFor([&] { return closed && !UserInput::modalWindowUp(); }, Timeout))
        look.faults << QStringLiteral("Preferences did not open, or stayed open");
    return look;
}

void tst_E2eScreens::lookAtPage(QListWidget *list, int row, QScrollArea *pages, bool roomy, PreferencesLook *look)
{
    // Chosen as a user chooses it: a click on its entry; then it lays out.
    QListWidgetItem *item = list->item(row);
    list->scrollToItem(item);
    UserInput::click(list->viewport(), list->visualItemRect(item).center());
    auto *stack = qobject_cast<QStackedWidget *>(pages->widget());
    QWidget *page = stack ? stack->widget(row) : nullptr;
    if (!page || !QTest::qWaitFor([&] { return stack->currentWidget() == page && page->isVisible(); }, Timeout)) {
        look->faults << QStringLiteral("page %1 does not show when chosen").arg(item->text());
        return;
    }
    // What showing it asked for (polish, layout) is done before it is read.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    // It opens at its top, however far the page before was scrolled.
    if (pages->verticalScrollBar()->value() != 0)
        look->faults << QStringLiteral("%1 opens scrolled %2 px down").arg(item->text()).arg(pages->verticalScrollBar()->value());

    // In every skin's font every page narrows to the smallest screen: none
    // scrolls sideways, and nothing on it reaches past the right edge.
    const int width = pages->widget()->width();
    const int needed = pages->widget()->minimumSizeHint().width();
    const int shown = pages->viewport()->width();
    if (pages->horizontalScrollBar()->maximum() > 0 || width > shown || width < needed)
        look->faults << QStringLiteral("%1: the pages, %2 px wide where they need %3, are cut in %4 px")
                            .arg(item->text())
                            .arg(width)
                            .arg(needed)
                            .arg(shown);
    for (QWidget *control : page->findChildren<QWidget *>()) {
        if (!control->isVisible() || !control->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).isEmpty())
            continue;
        const QRect inView(control->mapTo(pages->viewport(), QPoint(0, 0)), control->size());
        if (inView.right() >= shown)
            look->faults << QStringLiteral("%1: %2 reaches past the right edge at %3 of %4 px")
                                .arg(item->text(), InSight::describe(control))
                                .arg(inView.right() + 1)
                                .arg(shown);
        // A text that wraps gets the height of all its lines.
        if (control->hasHeightForWidth() && control->height() < control->heightForWidth(control->width()))
            look->faults << QStringLiteral("%1: %2 shows %3 of the %4 px of its lines")
                                .arg(item->text(), InSight::describe(control))
                                .arg(control->height())
                                .arg(control->heightForWidth(control->width()));
        // The letters a user reads there, to compare with another start.
        const QFontInfo letters(control->font());
        const QString name = control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className())
                                                              : control->objectName();
        look->fonts.insert(QStringLiteral("%1/%2/%3").arg(item->text(), name).arg(look->fonts.size()),
                           QStringLiteral("%1 %2 px").arg(letters.family()).arg(letters.pixelSize()));
    }
    if (roomy && (pages->horizontalScrollBar()->maximum() > 0 || pages->verticalScrollBar()->maximum() > 0))
        look->faults << QStringLiteral("%1: the page scrolls on a screen that holds it").arg(item->text());

    // The user reads the page to its foot with the wheel, over its scroll
    // bar, before choosing the next page: a notch at a time, each seen to
    // move the page before the next, so that no notch still on its way
    // scrolls the page chosen next on a loaded machine.
    QScrollBar *down = pages->verticalScrollBar();
    for (int notch = 0; notch < 100 && down->isVisible() && down->value() < down->maximum(); ++notch) {
        const int before = down->value();
        const QPoint at = down->mapToGlobal(down->rect().center());
        const QString error = xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                       QStringLiteral("click"), QStringLiteral("5")});
        if (!error.isEmpty()) {
            look->faults << error;
            return;
        }
        if (!QTest::qWaitFor([down, before] { return down->value() != before; }, Timeout))
            break;
    }
    if (down->value() != down->maximum())
        look->faults << QStringLiteral("%1: the wheel left the page at %2 of %3 px")
                            .arg(item->text()).arg(down->value()).arg(down->maximum());
}

ROVANE_TEST_MAIN(tst_E2eScreens)
#include "tst_e2e_screens.moc"
