// Start-up and the window's rules: one warden per user (a second start
// hands over "wakeup" and ends), the tray rules with and without a
// notification area, closing that never quits, and the style sheets.
#include "WardenFixture.h"

#include "Servicemonitor.h"
#include "SingleInstance.h"
#include "TestMain.h"
#include "WardenStartup.h"

#include <Legibility.h>
#include <QRovaneStyle.h>

#include <QAction>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QtTest>

#include <functional>

namespace {
QByteArray outputOf(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished() ? process.readAllStandardOutput() : QByteArray();
}

// Whether the application was asked to quit while `gesture` ran: quitting
// ends every running event loop with 0.
bool quitRequestedDuring(const std::function<void()> &gesture)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        gesture();
        QTimer::singleShot(100, &loop, [&] { loop.exit(1); });
    });
    return loop.exec() == 0;
}
} // namespace

class tst_WardenStartup : public QObject
{
    Q_OBJECT
private slots:
    void secondStartHandsOverWakeup();
    void plainStartWithoutTrayShowsTheWindow();
    void withoutTrayTheWindowStays();
    void trayRules();
    void monitorsBesideTheWindow();
    void takenUpMonitorsBesideTheWindowFirstShown();
    void closeAndEscape_data();
    void closeAndEscape();
    void quitFromTheWindow();
    void formDefaults();
    void styleSheets();
    void trayBalloonReads();
    void hidingShowsTheBalloon_data();
    void hidingShowsTheBalloon();
};

// The real program, started while a warden runs, hands over "wakeup" and
// ends with 0, showing nothing.
void tst_WardenStartup::secondStartHandsOverWakeup()
{
    const QString program = QFileInfo(qEnvironmentVariable("ROVANE_WARDEN_EXE")).canonicalFilePath();
    QVERIFY(QFileInfo::exists(program));
    SingleInstance running(program);
    QVERIFY(running.listen());
    QSignalSpy received(&running, &SingleInstance::messageReceived);
    QProcess second;
    second.start(program, {QStringLiteral("-scan")});
    QVERIFY(second.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 15000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(received.first().first().toString(), QStringLiteral("wakeup"));
}

// The real program, started plainly on a desktop with neither tray nor task
// bar (the test's window manager), shows its window: one started iconified
// is never seen there.
void tst_WardenStartup::plainStartWithoutTrayShowsTheWindow()
{
    const QString program = QFileInfo(qEnvironmentVariable("ROVANE_WARDEN_EXE")).canonicalFilePath();
    QVERIFY(QFileInfo::exists(program));
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    QProcess warden;
    warden.start(program, QStringList());
    QVERIFY(warden.waitForStarted());
    const auto leaveNone = qScopeGuard([&warden] {
        warden.kill();
        warden.waitForFinished();
    });
    const auto window = [&warden] {
        return outputOf(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"),
                                                    QString::number(warden.processId()), QStringLiteral("--name"),
                                                    QStringLiteral("^Rovane Warden$")})
            .split('\n')
            .value(0);
    };
    QTRY_VERIFY_WITH_TIMEOUT(!window().isEmpty(), 60000);
    const QString id = QString::fromLatin1(window());
    // The window manager tells the state it gave the window once it manages
    // it; an iconified window stays unmapped.
    const auto wmState = [&id] {
        return outputOf(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_STATE")});
    };
    QTRY_VERIFY_WITH_TIMEOUT(wmState().contains("window state:"), 60000);
    QVERIFY2(wmState().contains("window state: Normal"), wmState().constData());
    QTRY_VERIFY_WITH_TIMEOUT(
        outputOf(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).contains("Map State: IsViewable"), 60000);
    QCOMPARE(warden.state(), QProcess::Running);
}

void tst_WardenStartup::withoutTrayTheWindowStays()
{
    WardenFixture f;
    f.services.setAvailable(false);
    ServiceControl &w = f.open();
    // Closed, the window is minimised and stays a window.
    w.minimize();
    QVERIFY(w.isVisible());
    QTRY_VERIFY(w.isMinimized());
    QVERIFY(!w.trayIcon.isVisible());
    // "wakeup" brings it back.
    w.handleMessage(QStringLiteral("wakeup"));
    QTRY_VERIFY(!w.isMinimized());
    QVERIFY(w.isVisible());
    // Other messages do nothing.
    w.showMinimized();
    w.handleMessage(QStringLiteral("Wakeup"));
    QVERIFY(w.isMinimized());
}

void tst_WardenStartup::trayRules()
{
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeProgram("farmhand", WardenFixture::untilStopped()));
    f.tray.available = true;
    ServiceControl &w = f.open();
    w.startFH();
    QVERIFY(w.fhMonitor && w.fhMonitor->isVisible());
    w.dispatcherMonitor = new Servicemonitor(&w); // one whose process has ended
    w.dispatcherMonitor->show();

    w.minimize();
    QVERIFY(!w.isVisible());
    QVERIFY(!w.fhMonitor->isVisible());
    QVERIFY(!w.dispatcherMonitor->isVisible());
    QVERIFY(w.trayIcon.isVisible());

    // A single click does nothing; a double click restores, with the
    // monitor of the running process only.
    w.iconActivated(QSystemTrayIcon::Trigger);
    QVERIFY(!w.isVisible());
    w.iconActivated(QSystemTrayIcon::DoubleClick);
    QVERIFY(w.isVisible());
    QVERIFY(w.fhMonitor->isVisible());
    QVERIFY(!w.dispatcherMonitor->isVisible());
    QVERIFY(!w.trayIcon.isVisible());

    // "wakeup" with a tray leaves the window as it is.
    w.handleMessage(QStringLiteral("wakeup"));
    QVERIFY(w.isVisible());
    QVERIFY(!w.trayIcon.isVisible());

    // Closing the window goes to the tray.
    QCloseEvent close;
    QCoreApplication::sendEvent(&w, &close);
    QVERIFY(!close.isAccepted());
    QVERIFY(!w.isVisible());
    QVERIFY(w.trayIcon.isVisible());
    w.stopFH();
    QTRY_VERIFY(!w.fhProcess);
}

// The output windows of the console processes open beside the warden's
// window, apart, and come back there on every restore, where the window
// manager would put them over the window's buttons. Each keeps its side of
// the other: the dispatcher's, which came first, keeps the place it had
// when the window comes back or the farmhand starts again.
void tst_WardenStartup::monitorsBesideTheWindow()
{
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeProgram("farmhand", WardenFixture::untilStopped()));
    QVERIFY(f.writeProgram("dispatcher", WardenFixture::untilStopped()));
    f.tray.available = true;
    ServiceControl &w = f.open();
    const auto stopBoth = qScopeGuard([&w] {
        w.stopFH();
        w.stopDispatcher();
        QTRY_VERIFY(!w.fhProcess && !w.dispatcherProcess);
    });
    // Where a user keeps a tool window: room beside it.
    w.move(40, 40);
    w.restore();
    QVERIFY(QTest::qWaitForWindowExposed(&w, TestWaits::ConditionMs));
    w.startDispatcher();
    w.startFH();
    QVERIFY(w.fhMonitor && w.dispatcherMonitor);
    const auto apart = [&w] {
        const QRect window = w.frameGeometry();
        const QRect farmhand = w.fhMonitor->frameGeometry();
        const QRect dispatcher = w.dispatcherMonitor->frameGeometry();
        return !farmhand.intersects(window) && !dispatcher.intersects(window) && !farmhand.intersects(dispatcher);
    };
    const auto where = [&w] {
        QString text;
        QDebug(&text) << w.frameGeometry() << w.fhMonitor->frameGeometry() << w.dispatcherMonitor->frameGeometry();
        return text;
    };
    QRect dispatcherAt;
    for (int shown = 0; shown < 3; ++shown) {
        QVERIFY(QTest::qWaitForWindowExposed(w.fhMonitor, TestWaits::ConditionMs));
        QVERIFY(QTest::qWaitForWindowExposed(w.dispatcherMonitor, TestWaits::ConditionMs));
        QTRY_VERIFY2_WITH_TIMEOUT(apart(), qPrintable(where()), 20000);
        if (shown == 0)
            dispatcherAt = w.dispatcherMonitor->geometry();
        else
            QVERIFY2(w.dispatcherMonitor->geometry() == dispatcherAt, qPrintable(where()));
        if (shown == 0) {
            w.minimize();
            QTRY_VERIFY(!w.fhMonitor->isVisible() && !w.dispatcherMonitor->isVisible());
            w.restore();
        } else if (shown == 1) {
            w.stopFH();
            QTRY_VERIFY(!w.fhProcess);
            w.startFH();
        }
    }
}

// A warden that takes up programs another left running shows their output
// windows with its own the first time it comes up: beside it as the window
// manager places it, not where the window was before it was shown.
void tst_WardenStartup::takenUpMonitorsBesideTheWindowFirstShown()
{
    WardenFixture f;
    f.services.setAvailable(false);
    QVERIFY(f.writeProgram("farmhand", WardenFixture::untilStopped()));
    QVERIFY(f.writeProgram("dispatcher", WardenFixture::untilStopped()));
    f.tray.available = true;
    f.open().startFH();
    f.window().startDispatcher();
    QVERIFY(f.window().fhProcess && f.window().dispatcherProcess);
    f.close();
    ServiceControl &w = f.open();
    const auto stopBoth = qScopeGuard([&w] {
        w.stopFH();
        w.stopDispatcher();
        QTRY_VERIFY(!w.fhProcess && !w.dispatcherProcess);
    });
    // Dressed as the program dresses it, after making it: with its style
    // sheet the window takes another size once shown.
    const QString sheetBefore = qApp->styleSheet();
    qApp->setStyleSheet(WardenStartup::styleSheet());
    const auto undress = qScopeGuard([&sheetBefore] { qApp->setStyleSheet(sheetBefore); });
    QCOMPARE(w.fhState, int(RunningAsProcess));
    QCOMPARE(w.dispatcherState, int(RunningAsProcess));
    // Where a user keeps a tool window: room beside it.
    w.move(40, 40);
    w.restore();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.fhMonitor && w.dispatcherMonitor);
    const auto where = [&w] {
        QString text;
        QDebug(&text) << w.frameGeometry() << w.fhMonitor->frameGeometry() << w.dispatcherMonitor->frameGeometry();
        return text;
    };
    const auto apart = [&w] {
        const QRect window = w.frameGeometry();
        const QRect farmhand = w.fhMonitor->frameGeometry();
        const QRect dispatcher = w.dispatcherMonitor->frameGeometry();
        return w.fhMonitor->isVisible() && w.dispatcherMonitor->isVisible() && !farmhand.intersects(window)
               && !dispatcher.intersects(window) && !farmhand.intersects(dispatcher);
    };
    // Once the window has the size its layout gives it.
    QTRY_VERIFY2_WITH_TIMEOUT(w.size() == w.sizeHint() && apart(), qPrintable(where()), 20000);
}

void tst_WardenStartup::closeAndEscape_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("tray");
    QTest::newRow("close button, tray") << false << true;
    QTest::newRow("close button, no tray") << false << false;
    QTest::newRow("Escape, tray") << true << true;
    QTest::newRow("Escape, no tray") << true << false;
}

// Closing the window never quits, whatever the desktop offers. With a tray
// the window goes there and its icon is the way back; without one it is
// minimised and stays a window the user gets back.
void tst_WardenStartup::closeAndEscape()
{
    QFETCH(bool, escape);
    QFETCH(bool, tray);
    WardenFixture f;
    f.services.setAvailable(false);
    f.tray.available = tray;
    ServiceControl &w = f.open();
    w.restore();
    QVERIFY(QTest::qWaitForWindowExposed(&w, TestWaits::ConditionMs));

    const bool quit = quitRequestedDuring([&w, escape] {
        if (escape)
            QTest::keyClick(w.windowHandle(), Qt::Key_Escape);
        else
            w.close(); // what the window manager asks for the close button
    });
    QVERIFY(!quit);
    if (tray) {
        QVERIFY(!w.isVisible());
        QVERIFY(w.trayIcon.isVisible());
        // Closed again while in the tray, it stays there.
        QVERIFY(!quitRequestedDuring([&w] { w.close(); }));
        QVERIFY(w.trayIcon.isVisible());
    } else {
        QVERIFY(w.isVisible());
        QTRY_VERIFY(w.isMinimized());
        QVERIFY(!w.trayIcon.isVisible());
        w.restore();
        QTRY_VERIFY(!w.isMinimized());
    }
}

// Without a tray there is no tray menu: Ctrl+Q and the window's context
// menu offer its "&Quit".
void tst_WardenStartup::quitFromTheWindow()
{
    WardenFixture f;
    f.services.setAvailable(false);
    ServiceControl &w = f.open();
    QAction *quit = nullptr;
    for (QAction *action : w.actions())
        if (action->text() == QLatin1String("&Quit"))
            quit = action;
    QVERIFY(quit);
    QCOMPARE(w.contextMenuPolicy(), Qt::ActionsContextMenu);
    // The test's own application must not end.
    QObject::disconnect(quit, nullptr, qApp, nullptr);
    QSignalSpy triggered(quit, &QAction::triggered);
    w.restore();
    QVERIFY(QTest::qWaitForWindowActive(&w, TestWaits::ConditionMs));
    QTest::keyClick(w.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    QCOMPARE(triggered.count(), 1);
}

void tst_WardenStartup::formDefaults()
{
    WardenFixture f;
    f.services.setAvailable(false);
    ServiceControl &w = f.open();
    QCOMPARE(w.windowTitle(), QStringLiteral("Rovane Warden"));
    QCOMPARE(w.timer->interval(), 2500);
    auto *tabs = f.widget<QTabWidget>("tabWidget");
    QCOMPARE(tabs->tabPosition(), QTabWidget::South);
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("fh"));
    QCOMPARE(tabs->tabText(0), QStringLiteral("Farmhand"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Dispatcher"));
    for (QPushButton *button : w.findChildren<QPushButton *>()) {
        if (button->window() == &w)
            QCOMPARE(button->autoDefault(), button->objectName() == QLatin1String("scanEngines"));
    }
    QCOMPARE(f.widget<QPushButton>("scanEngines")->text(), QStringLiteral(" Rescan local applications "));
    QVERIFY(!w.trayIcon.icon().isNull());
    QCOMPARE(ServiceControl::trayBalloonText(),
             QStringLiteral("Rovane Warden applet is running in the background.\nRight-click on this icon to access "
                            "the context menu or double click to raise the application."));
}

void tst_WardenStartup::styleSheets()
{
    const QString sheet = WardenStartup::styleSheet();
    QVERIFY(sheet.contains(QStringLiteral("Lato")));
    QVERIFY(sheet.size() > 100);
}

namespace {
// The balloon the tray icon shows, once it is on the screen.
QWidget *shownBalloon()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->inherits("QBalloonTip") && window->isVisible())
            return window;
    return nullptr;
}

// A notification area on the test's display (trayer), for as long as the
// object lives; the tests that follow start without one.
class NotificationArea
{
public:
    NotificationArea()
    {
        const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
        if (trayer.isEmpty()) {
            m_missing = QStringLiteral("trayer is missing (scripts/setup.sh installs it)");
            return;
        }
        m_tray.start(trayer, {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                              QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                              QStringLiteral("--width"), QString::number(Width), QStringLiteral("--height"),
                              QString::number(Height)});
        if (!m_tray.waitForStarted())
            m_missing = QStringLiteral("trayer did not start");
        else if (!QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, TestWaits::ConditionMs))
            m_missing = QStringLiteral("trayer started, but no notification area came up");
    }
    ~NotificationArea()
    {
        if (m_tray.state() == QProcess::NotRunning)
            return;
        m_tray.kill();
        m_tray.waitForFinished();
        if (!QTest::qWaitFor([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, TestWaits::ConditionMs))
            qWarning("the notification area outlived trayer");
    }
    // Why there is none; empty when there is.
    QString missing() const { return m_missing; }
    // Where it is: the top right corner of the screen.
    static QRect place()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        return QRect(screen.right() + 1 - Width, screen.top(), Width, Height);
    }

private:
    static constexpr int Width = 64;
    static constexpr int Height = 24;
    QProcess m_tray;
    QString m_missing;
};

using Legibility::mostFrequent;

// The strongest contrast to `ground` of the pixels of an area.
double strongestContrast(const QImage &picture, const QRect &area, const QColor &ground)
{
    double strongest = 1.0;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest = qMax(strongest, Legibility::contrast(QColor(picture.pixel(x, y)), ground));
    return strongest;
}
} // namespace

// On a desktop with a notification area, the balloon the warden shows as it
// goes there reads in the warden's skin: its title and text on its ground,
// and its close button a mark on that ground, not a square of its own.
void tst_WardenStartup::trayBalloonReads()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("a tray balloon needs an X display");
    const NotificationArea area;
    if (!area.missing().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no notification area to show a balloon in: ") + area.missing()));

    const QString previousStyle = QApplication::style()->objectName();
    QApplication::setStyle(new QRovaneStyle);
    qApp->setStyleSheet(WardenStartup::styleSheet());
    const auto unskinned = qScopeGuard([&previousStyle] {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(previousStyle);
    });

    WardenFixture f;
    f.services.setAvailable(false);
    f.tray.available = true;
    ServiceControl &w = f.open();
    w.minimize();
    QWidget *balloon = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((balloon = shownBalloon()) != nullptr, 30000);

    const QImage picture = balloon->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor ground = mostFrequent(picture);
    const QList<QLabel *> labels = balloon->findChildren<QLabel *>();
    int texts = 0;
    for (const QLabel *label : labels) {
        if (label->text().isEmpty())
            continue; // the icon
        ++texts;
        const double ratio = strongestContrast(picture, label->geometry(), ground);
        QVERIFY2(ratio >= Legibility::MinimumTextContrast,
                 qPrintable(QStringLiteral("\"%1\" at %2:1 on %3").arg(label->text()).arg(ratio, 0, 'f', 2).arg(ground.name())));
    }
    QCOMPARE(texts, 2);

    const auto *close = balloon->findChild<QPushButton *>();
    QVERIFY(close);
    const QImage button = picture.copy(close->geometry());
    const QColor buttonGround = mostFrequent(button);
    QVERIFY2(Legibility::contrast(buttonGround, ground) < 1.2,
             qPrintable(QStringLiteral("a close button filled with %1 on %2").arg(buttonGround.name(), ground.name())));
    const double mark = strongestContrast(button, button.rect(), ground);
    QVERIFY2(mark >= Legibility::MinimumGraphicContrast,
             qPrintable(QStringLiteral("the close mark at %1:1").arg(mark, 0, 'f', 2)));
}

void tst_WardenStartup::hidingShowsTheBalloon_data()
{
    QTest::addColumn<QString>("keys"); // pressed in the window, through the window system
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("the window manager's close, Alt+F4") << "alt+F4";
}

// Where a window goes when the user hides it is not plain: as when the
// warden starts, the balloon at its icon says where.
void tst_WardenStartup::hidingShowsTheBalloon()
{
    QFETCH(QString, keys);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("a tray balloon needs an X display");
    const NotificationArea area;
    if (!area.missing().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no notification area to show a balloon in: ") + area.missing()));
    WardenFixture f;
    f.services.setAvailable(false);
    f.tray.available = true;
    ServiceControl &w = f.open();
    w.restore();
    QVERIFY(QTest::qWaitForWindowActive(&w, TestWaits::ConditionMs));
    // A balloon of an earlier test has gone by now.
    QTRY_VERIFY_WITH_TIMEOUT(!shownBalloon(), 30000);

    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 30000);
    QVERIFY(w.trayIcon.isVisible());
    QWidget *balloon = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((balloon = shownBalloon()) != nullptr, 30000);
    const QList<QLabel *> labels = balloon->findChildren<QLabel *>();
    QStringList texts;
    for (const QLabel *label : labels)
        if (!label->text().isEmpty())
            texts << label->text();
    QCOMPARE(texts, (QStringList{QStringLiteral("Rovane services applet"), ServiceControl::trayBalloonText()}));
    // It points at the icon, in the notification area.
    QTRY_VERIFY_WITH_TIMEOUT(area.place().contains(w.trayIcon.geometry().center()), 30000);
    const QRect icon = w.trayIcon.geometry();
    QVERIFY2(balloon->frameGeometry().marginsAdded(QMargins(24, 24, 24, 24)).contains(icon.center()),
             qPrintable(QStringLiteral("a balloon at %1,%2 %3x%4 for the icon at %5,%6")
                            .arg(balloon->x())
                            .arg(balloon->y())
                            .arg(balloon->width())
                            .arg(balloon->height())
                            .arg(icon.center().x())
                            .arg(icon.center().y())));
}

int runWardenStartupTests(int argc, char **argv)
{
    return runTestClass<tst_WardenStartup>(argc, argv);
}

#include "tst_wardenstartup.moc"
