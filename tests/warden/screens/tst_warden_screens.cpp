// The warden's windows on the screens of users, as the window system shows
// them: the output windows of the console processes open beside the
// warden's window, within the screen, over none of its buttons and neither
// over the other, and the warden's window comes back where the user left
// it.
#include "WardenFixture.h"

#include "ScreenSize.h"
#include "Servicemonitor.h"
#include "TestMain.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabBar>
#include <QtTest>

namespace {
// Sends input through the window system.
void xdotool(const QStringList &arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

void click(const QWidget *widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

// What of the window is there to be pressed, on the screen: its title bar
// and its buttons.
QList<QRect> pressable(const ServiceControl &window)
{
    const QRect frame = ScreenSize::frameOnScreen(&window);
    const QPoint client = window.mapToGlobal(QPoint(0, 0));
    QList<QRect> parts{QRect(frame.left(), frame.top(), frame.width(), client.y() - frame.top())};
    for (const QAbstractButton *button : window.findChildren<QAbstractButton *>())
        if (button->isVisible() && button->window() == &window)
            parts.append(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
    for (const QTabBar *tabs : window.findChildren<QTabBar *>())
        parts.append(QRect(tabs->mapToGlobal(QPoint(0, 0)), tabs->size()));
    return parts;
}

QString describe(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}
// Clicks the tab `index` with the real pointer until it is up: clicked again
// now and then, as a user would, since a click lost on a loaded machine
// leaves the other tab up.
bool clickTabUntilUp(const QTabBar *tabs, int index)
{
    const QPoint tab = tabs->mapToGlobal(tabs->tabRect(index).center());
    TestWaits::Again again;
    return QTest::qWaitFor([&] {
        if (tabs->currentIndex() == index)
            return true;
        if (again.due()) {
            xdotool({QStringLiteral("mousemove"), QString::number(tab.x()), QString::number(tab.y()),
                     QStringLiteral("click"), QStringLiteral("1")});
        }
        return false;
    }, TestWaits::ConditionMs);
}

} // namespace

class tst_WardenScreens : public QObject
{
    Q_OBJECT
private slots:
    void outputWindowBesideTheWarden_data();
    void outputWindowBesideTheWarden();
};

void tst_WardenScreens::outputWindowBesideTheWarden_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QPoint>("leftAt"); // where the user moves the warden's window
    QTest::newRow("1600x1000") << QSize(1600, 1000) << QPoint(550, 276);
    QTest::newRow("800x600") << QSize(800, 600) << QPoint(100, 80);
}

void tst_WardenScreens::outputWindowBesideTheWarden()
{
    QFETCH(QSize, screen);
    QFETCH(QPoint, leftAt);
    if (!ScreenSize::canChange())
        QSKIP("the screen cannot change its size here (run by ctest, with ROVANE_SCREEN)");
    QString error;
    if (ScreenSize::current() != screen)
        QVERIFY2(ScreenSize::change(screen, &error), qPrintable(error));

    WardenFixture f;
    f.services.setAvailable(false);
    f.tray.available = true;
    QVERIFY(f.writeProgram("farmhand", WardenFixture::untilStopped()));
    QVERIFY(f.writeProgram("dispatcher", WardenFixture::untilStopped()));
    ServiceControl &w = f.open();
    const auto stop = qScopeGuard([&w] {
        w.stopFH();
        w.stopDispatcher();
        QTRY_VERIFY(!w.fhProcess && !w.dispatcherProcess);
    });
    w.restore();
    QVERIFY(QTest::qWaitForWindowActive(&w, TestWaits::ConditionMs));
    const QString id = QString::number(w.winId());
    xdotool({QStringLiteral("windowmove"), id, QString::number(leftAt.x()), QString::number(leftAt.y())});
    QRect left;
    QTRY_VERIFY_WITH_TIMEOUT((left = ScreenSize::frameOnScreen(&w)).isValid() && left.topLeft() != QPoint(0, 0) &&
                                 w.frameGeometry() == left,
                             30000);

    // Hidden by Escape, to the tray, and back: where it was left.
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 30000);
    w.restore(); // what a double click on the tray icon does
    QVERIFY(QTest::qWaitForWindowExposed(&w, TestWaits::ConditionMs));
    QTRY_COMPARE_WITH_TIMEOUT(ScreenSize::frameOnScreen(&w), left, 30000);

    // Which side of the dispatcher's the farmhand's output window is on.
    const auto side = [&w] {
        const QRect farmhand = ScreenSize::frameOnScreen(w.fhMonitor);
        const QRect dispatcher = ScreenSize::frameOnScreen(w.dispatcherMonitor);
        if (farmhand.right() < dispatcher.left())
            return QStringLiteral("left");
        if (farmhand.left() > dispatcher.right())
            return QStringLiteral("right");
        return farmhand.top() < dispatcher.top() ? QStringLiteral("above") : QStringLiteral("below");
    };
    QString bothShown;
    // The farmhand's alone, then the dispatcher's beside it; then both
    // hidden with the window and shown with it again; then the farmhand
    // stopped and started again while the dispatcher's stays.
    for (int shown = 0; shown < 4; ++shown) {
        if (shown == 0) {
            click(w.findChild<QPushButton *>(QStringLiteral("startFH")));
            QTRY_VERIFY_WITH_TIMEOUT(w.fhMonitor && w.fhMonitor->isVisible(), 30000);
        } else if (shown == 1) {
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
            QVERIFY(QTest::qWaitForWindowActive(&w, TestWaits::ConditionMs));
            QVERIFY(clickTabUntilUp(w.findChild<QTabBar *>(), 1));
            const QPushButton *start = w.findChild<QPushButton *>(QStringLiteral("startDispatcher"));
            QTRY_VERIFY_WITH_TIMEOUT(start->isVisible(), 30000);
            click(start);
            QTRY_VERIFY_WITH_TIMEOUT(w.dispatcherMonitor && w.dispatcherMonitor->isVisible(), 30000);
        } else if (shown == 2) {
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
            QVERIFY(QTest::qWaitForWindowActive(&w, TestWaits::ConditionMs));
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible() && !w.fhMonitor->isVisible() && !w.dispatcherMonitor->isVisible(),
                                     30000);
            w.restore();
        } else {
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
            QVERIFY(QTest::qWaitForWindowActive(&w, TestWaits::ConditionMs));
            QVERIFY(clickTabUntilUp(w.findChild<QTabBar *>(), 0));
            const QPushButton *stop = w.findChild<QPushButton *>(QStringLiteral("stopFH"));
            QTRY_VERIFY_WITH_TIMEOUT(stop->isVisible() && stop->isEnabled(), 30000);
            click(stop);
            const QPushButton *start = w.findChild<QPushButton *>(QStringLiteral("startFH"));
            QTRY_VERIFY_WITH_TIMEOUT(!w.fhProcess && start->isEnabled(), 30000);
            click(start);
            QTRY_VERIFY_WITH_TIMEOUT(w.fhProcess && w.fhMonitor->isVisible(), 30000);
        }
        QList<Servicemonitor *> monitors{w.fhMonitor};
        if (shown > 0)
            monitors.append(w.dispatcherMonitor);
        const QRect room(QPoint(0, 0), screen);
        const auto where = [&] {
            QString text = QStringLiteral("the warden at %1").arg(describe(ScreenSize::frameOnScreen(&w)));
            for (const Servicemonitor *monitor : monitors)
                text += QStringLiteral(", %1 at %2").arg(monitor->windowTitle(), describe(ScreenSize::frameOnScreen(monitor)));
            return text;
        };
        QList<QRect> placed;
        for (Servicemonitor *monitor : monitors) {
            QVERIFY(QTest::qWaitForWindowExposed(monitor, TestWaits::ConditionMs));
            // Framed by the window manager, where it stays.
            QTRY_VERIFY2_WITH_TIMEOUT(ScreenSize::frameOnScreen(monitor) == monitor->frameGeometry() &&
                                          monitor->frameGeometry() != monitor->geometry(),
                                      qPrintable(where()), 30000);
        }
        for (const Servicemonitor *monitor : monitors) {
            const QRect frame = ScreenSize::frameOnScreen(monitor);
            QVERIFY2(room.contains(frame), qPrintable(where()));
            for (const QRect &part : pressable(w))
                QVERIFY2(!frame.intersects(part), qPrintable(where() + QStringLiteral(" covers %1").arg(describe(part))));
            for (const QRect &other : placed)
                QVERIFY2(!frame.intersects(other), qPrintable(where()));
            placed.append(frame);
        }
        QCOMPARE(ScreenSize::frameOnScreen(&w), left);
        // Each output window keeps its side of the other.
        if (shown == 1)
            bothShown = side();
        else if (shown > 1)
            QVERIFY2(side() == bothShown, qPrintable(QStringLiteral("the farmhand's %1 of the dispatcher's, not %2: %3")
                                                          .arg(side(), bothShown, where())));
        if (!qEnvironmentVariableIsEmpty("ROVANE_WARDEN_SCREENSHOTS") && shown != 2)
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                qEnvironmentVariable("ROVANE_WARDEN_SCREENSHOTS") +
                QStringLiteral("/warden_output_window%1_%2x%3.png")
                    .arg(shown == 0 ? QString() : shown == 1 ? QStringLiteral("s") : QStringLiteral("s_farmhand_restarted"))
                    .arg(screen.width())
                    .arg(screen.height()));
    }
}

ROVANE_TEST_MAIN_MULTI(runTestClass<tst_WardenScreens>)

#include "tst_warden_screens.moc"
