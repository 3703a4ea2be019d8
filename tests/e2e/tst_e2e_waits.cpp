// What a user waits for: every wait the console shows for the dispatcher
// ends, with the answer, with a refusal or with the link; the commands that
// answer nothing but a status tell the user what came of them; a link the
// desktop cannot open is named. Menus are chosen with the mouse and boxes
// answered by pressing their buttons.
#include "E2eFixture.h"
#include "TestProfile.h"
#include "UserInput.h"

#include <ConnectDialog.h>
#include <Console.h>
#include <ConsoleMenuBar.h>
#include <SimConnection.h>
#include <SimDispatcherServer.h>
#include <WaitDialog.h>

#include <rclientlib/RFarmConstants.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr int Timeout = TestWaits::ConditionMs;

SimFarmSettings smallFarm()
{
    SimFarmSettings settings;
    settings.seed = 3;
    settings.jobs = 30;
    settings.hosts = 3;
    settings.logs = 10;
    settings.pools = 2;
    return settings;
}

// The visible box whose text holds `text`, or null.
QWidget *boxWith(const QString &text)
{
    for (QWidget *window : UserInput::visibleWindows())
        for (QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisible() && label->text().contains(text))
                return window;
    return nullptr;
}

QAbstractButton *buttonOf(QWidget *window, const QString &text)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        if (button->isVisible() && button->text().remove(QLatin1Char('&')) == text)
            return button;
    return nullptr;
}

// Presses `button` on the first box that shows `text`, looked for from a
// timer that runs before the action: a box runs its own event loop, maybe
// inside the click that chose the action.
class BoxAnswer : public QObject
{
public:
    BoxAnswer(const QString &text, const QString &button) : m_text(text), m_button(button)
    {
        connect(&m_poll, &QTimer::timeout, this, &BoxAnswer::look);
        m_poll.start(20);
    }
    // What the box said; empty when none came in time.
    QString wait()
    {
        E2eFixture::waitFor([this]() { return !m_said.isEmpty(); }, Timeout);
        return m_said;
    }

private:
    void look()
    {
        QWidget *box = boxWith(m_text);
        QAbstractButton *target = box ? buttonOf(box, m_button) : nullptr;
        if (!target)
            return;
        for (QLabel *label : box->findChildren<QLabel *>())
            if (label->isVisible() && label->text().contains(m_text))
                m_said = label->text();
        m_poll.stop();
        QTimer::singleShot(0, target, [target]() { UserInput::click(target); });
    }

    QTimer m_poll;
    QString m_text;
    QString m_button;
    QString m_said;
};

// Types `path` into the first file dialog that comes up and presses Return,
// from a timer as BoxAnswer does; notes the dialog's title and whether a
// wait was still up beside it.
class FileAnswer : public QObject
{
public:
    FileAnswer(const QString &path, std::function<bool()> waitUp)
        : m_path(path), m_waitUp(std::move(waitUp))
    {
        connect(&m_poll, &QTimer::timeout, this, &FileAnswer::look);
        m_poll.start(20);
    }
    // The dialog's title; empty when none came in time.
    QString wait()
    {
        E2eFixture::waitFor([this]() { return !title.isEmpty(); }, Timeout);
        return title;
    }
    QString title;
    bool waitUpBeside = false;

private:
    void look()
    {
        for (QWidget *window : UserInput::visibleWindows()) {
            auto *dialog = qobject_cast<QFileDialog *>(window);
            auto *name =
                dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name)
                continue;
            m_poll.stop();
            title = dialog->windowTitle();
            waitUpBeside = m_waitUp();
            const QString path = m_path;
            QTimer::singleShot(0, name, [name, path]() {
                UserInput::fill(name, path);
                UserInput::key(name, Qt::Key_Return);
            });
            return;
        }
    }

    QTimer m_poll;
    QString m_path;
    std::function<bool()> m_waitUp;
};

} // namespace

class tst_E2eWaits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void exportCompletes();
    void waitEndsWithTheLink_data();
    void waitEndsWithTheLink();
    void waitEndsWithARefusal_data();
    void waitEndsWithARefusal();
    void engineStatusIsTold();
    void helpWithoutABrowserSaysSo();

private:
    Console *console() const { return fixture->console(); }
    void connectConsole();
    // Opens the top menu titled `menu` with a click and clicks the action.
    void choose(const QString &menu, const QString &actionKey);
    bool waitDialogUp() const;
    // Clicks "File" on the menu bar; its menu must open.
    void menuTakesInput();

    std::unique_ptr<E2eFixture> fixture;
};

void tst_E2eWaits::initTestCase()
{
    E2eFixture::prepareProcess();
}

void tst_E2eWaits::init()
{
    E2eFixture::resetProfile();
    fixture.reset(new E2eFixture(E2eFixture::Mode::Program));
    QString error;
    QVERIFY2(fixture->start(smallFarm(), &error), qPrintable(error));
}

void tst_E2eWaits::cleanup()
{
    fixture.reset();
}

void tst_E2eWaits::connectConsole()
{
    console()->processArgs(
        QStringLiteral("-connect -server 127.0.0.1 -port %1 -user admin -pass secret")
            .arg(fixture->server()->port())
            .split(QLatin1Char(' ')));
    QVERIFY2(fixture->waitConnected(Timeout), "the console did not connect");
    QTRY_VERIFY(!console()->connectDialog()->isVisible());
}

void tst_E2eWaits::choose(const QString &menuTitle, const QString &actionKey)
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
    // Wait for the menu to stand still before clicking into it.
    QTest::qWait(50);
    UserInput::click(menu, menu->actionGeometry(action).center());
}

bool tst_E2eWaits::waitDialogUp() const
{
    for (WaitDialog *dialog : console()->findChildren<WaitDialog *>())
        if (dialog->isVisible())
            return true;
    return false;
}

void tst_E2eWaits::menuTakesInput()
{
    QVERIFY2(!UserInput::modalWindowUp(), "a modal window is still up");
    QMenuBar *bar = console()->consoleMenuBar()->menuBar();
    QMenu *file = console()->topMenus().first();
    // Clicked again now and then, as a user would: on a loaded machine a
    // click that comes while the window is still being given back its
    // input is lost, while a window that blocks the bar takes every one.
    TestWaits::Again again;
    const auto openFile = [&]() {
        if (file->isVisible())
            return true;
        if (again.due())
            UserInput::click(bar, bar->actionGeometry(file->menuAction()).center());
        return false;
    };
    QTRY_VERIFY2(openFile(), "the menu bar takes no input");
    UserInput::key(file, Qt::Key_Escape);
    QTRY_VERIFY(!file->isVisible());
}

// File > Export: the wait ends with the snapshot, which is saved where the
// user says; File > Import of it ends its wait with the import.
void tst_E2eWaits::exportCompletes()
{
    connectConsole();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("queue.sql"));
    // The save dialog runs its own event loop: it is answered from a timer.
    FileAnswer save(path, [this]() { return waitDialogUp(); });
    choose(QStringLiteral("File"), QStringLiteral("fileExport"));
    QVERIFY2(!save.wait().isEmpty(), "no save dialog came: the export did not end");
    QCOMPARE(save.title, QStringLiteral("Save Queue Snapshot"));
    QVERIFY(!save.waitUpBeside);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), Timeout);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray sql = file.readAll();
    QVERIFY(sql.startsWith("-- Rovane queue snapshot\n"));
    QCOMPARE(sql.count("INSERT INTO jobs"), fixture->farm().jobCount());
    menuTakesInput();

    // File > Import of that snapshot: the wait ends with the import, whose
    // jobs join the queue.
    const int jobs = fixture->farm().jobCount();
    FileAnswer open(path, [this]() { return waitDialogUp(); });
    choose(QStringLiteral("File"), QStringLiteral("fileImport"));
    QVERIFY2(!open.wait().isEmpty(), "no open dialog came");
    QTRY_COMPARE_WITH_TIMEOUT(fixture->farm().jobCount(), 2 * jobs, Timeout);
    QTRY_VERIFY2_WITH_TIMEOUT(!waitDialogUp(), "the import's wait outlived its answer", Timeout);
    menuTakesInput();
}

void tst_E2eWaits::waitEndsWithTheLink_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("code");
    QTest::newRow("File > Export") << "File"
                                   << "fileExport" << MessageCode::SqlSnapshotExportRequest;
    QTest::newRow("View > History view")
        << "View"
        << "viewShowHistoryView" << MessageCode::HistoryStatusRequest;
}

// The link drops while the console waits for the answer: the wait closes,
// the loss is told, and the window takes input again.
void tst_E2eWaits::waitEndsWithTheLink()
{
    QFETCH(QString, menu);
    QFETCH(QString, action);
    QFETCH(int, code);
    connectConsole();
    bool waitedAtDrop = false;
    connect(fixture->server(), &SimDispatcherServer::requestReceived, this,
            [this, code, &waitedAtDrop](int, int received, const QByteArray &) {
                if (received != code)
                    return;
                waitedAtDrop = waitDialogUp();
                // Before the request is answered.
                for (SimConnection *link : fixture->server()->connections())
                    link->close();
            });
    BoxAnswer loss(QStringLiteral("terminated the active connection"), QStringLiteral("Ok"));
    choose(menu, action);
    QVERIFY(!loss.wait().isEmpty());
    QVERIFY(waitedAtDrop);
    QTRY_VERIFY_WITH_TIMEOUT(!console()->isOnline(), Timeout);
    QVERIFY(!waitDialogUp());
    menuTakesInput();
}

void tst_E2eWaits::waitEndsWithARefusal_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("action");
    QTest::addColumn<quint64>("taken");
    QTest::newRow("File > Export") << "File"
                                   << "fileExport" << quint64(RClientLib::Rights::ExportQueue);
    QTest::newRow("Management > Configure Dispatcher")
        << "Management"
        << "mngConfDispatcher" << quint64(RClientLib::Rights::ConfigureDispatcher);
}

// The right was taken away after the login: the dispatcher refuses, and
// the wait closes with the refusal told.
void tst_E2eWaits::waitEndsWithARefusal()
{
    QFETCH(QString, menu);
    QFETCH(QString, action);
    QFETCH(quint64, taken);
    connectConsole();
    QCOMPARE(fixture->server()->connections().size(), 1);
    SimConnection *link = fixture->server()->connections().first();
    // Every right but the administrator's and the one taken.
    link->setRights(~RClientLib::Rights::AllRights & ~taken);
    BoxAnswer refusal(QStringLiteral("unauthorized operation"), QStringLiteral("Ok"));
    if (menu == QLatin1String("Management")) {
        // The entry sits in the Configure submenu: it is triggered from
        // there as its own click would.
        console()->action(action)->trigger();
    } else {
        choose(menu, action);
    }
    QVERIFY(!refusal.wait().isEmpty());
    QTRY_VERIFY(!waitDialogUp());
    QVERIFY(console()->isOnline());
    menuTakesInput();
}

// Management > Change Engine status: the answer says what the request did,
// each time.
void tst_E2eWaits::engineStatusIsTold()
{
    connectConsole();
    QVERIFY(fixture->farm().selecting());
    BoxAnswer first(QStringLiteral("selection engine"), QStringLiteral("Ok"));
    choose(QStringLiteral("Management"), QStringLiteral("mngChangeEngineStatus"));
    const QString stopped = first.wait();
    QVERIFY2(stopped.contains(QLatin1String("has been stopped")), qPrintable(stopped));
    QVERIFY(!fixture->server()->engineRunning());
    menuTakesInput();
    BoxAnswer second(QStringLiteral("selection engine"), QStringLiteral("Ok"));
    choose(QStringLiteral("Management"), QStringLiteral("mngChangeEngineStatus"));
    const QString running = second.wait();
    QVERIFY2(running.contains(QLatin1String("has been started")), qPrintable(running));
    QVERIFY(fixture->server()->engineRunning());
    menuTakesInput();
}

// With no browser on the desktop, Help names the link it could not open.
void tst_E2eWaits::helpWithoutABrowserSaysSo()
{
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    qputenv("PATH", empty.path().toLocal8Bit());
    qunsetenv("BROWSER");
    const QString link = QStringLiteral("http://127.0.0.1:9/help/index.html");
    console()->preferences().helpLink = link;
    BoxAnswer answer(link, QStringLiteral("Ok"));
    choose(QStringLiteral("Help"), QStringLiteral("helpIndex"));
    const QString said = answer.wait();
    qputenv("PATH", path);
    if (!browser.isEmpty())
        qputenv("BROWSER", browser);
    QVERIFY2(said.contains(QLatin1String("No web browser")), qPrintable(said));
    menuTakesInput();
}

ROVANE_TEST_MAIN(tst_E2eWaits)
#include "tst_e2e_waits.moc"
