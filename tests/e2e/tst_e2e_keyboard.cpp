// Keys go where a user's keyboard sends them: to the window the window
// system has given the keyboard, not to a window the test picks. A window
// that opens without taking the keyboard leaves its keys to the window
// behind it, which then acts on them.
#include "E2eFixture.h"
#include "TestProfile.h"
#include "UserInput.h"

#include <Console.h>
#include <ConsoleMenuBar.h>
#include <SimDispatcherServer.h>
#include <remote/logsInspector.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

constexpr int Timeout = 20000;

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

} // namespace

class tst_E2eKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void escapeClosesTheDispatcherLogs();

private:
    Console *console() const { return fixture->console(); }
    // Opens the top menu titled `menu` with a click and clicks the action.
    void choose(const QString &menuTitle, const QString &actionKey);

    std::unique_ptr<E2eFixture> fixture;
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
    fixture.reset();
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
    // Wait for the menu to stand still before clicking into it.
    QTest::qWait(50);
    UserInput::click(menu, menu->actionGeometry(action).center());
}

// View > Dispatcher remote logs, then Escape: the logs window takes the
// keyboard, so Escape closes it; the main window is left as it was and has
// the keyboard back, its menu mnemonics working.
void tst_E2eKeyboard::escapeClosesTheDispatcherLogs()
{
    QWidget *main = console();
    const QRect place = main->geometry();
    const Qt::WindowStates states = main->windowState();
    QPointer<QWidget> focused = main->focusWidget();

    choose(QStringLiteral("View"), QStringLiteral("viewShowDispatcherLogsView"));
    logsInspector *logs = console()->remoteLogs();
    QVERIFY(logs);
    QVERIFY(QTest::qWaitForWindowExposed(logs, Timeout));
    // As a user, the list is looked at once it is shown and its wait gone.
    auto *list = logs->findChild<QTreeWidget *>(QStringLiteral("logsList"));
    QVERIFY(list);
    QTRY_VERIFY_WITH_TIMEOUT(list->topLevelItemCount() > 0 && !console()->currentWaitDialog(),
                             Timeout);

    QWindow *holder = UserInput::keyboardWindow();
    QVERIFY2(holder, "no window holds the keyboard");
    const QString held = nameOf(holder);
    QVERIFY(UserInput::keyToFocus(Qt::Key_Escape));
    QTRY_VERIFY2(!logs->isVisible(), qPrintable(QStringLiteral("the logs window is still open: "
                                                               "Escape went to %1").arg(held)));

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

ROVANE_TEST_MAIN(tst_E2eKeyboard)
#include "tst_e2e_keyboard.moc"
