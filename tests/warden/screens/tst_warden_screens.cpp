// The warden's windows on the screens of users, as the window system shows
// them: the output window of a console process opens beside the warden's
// window, within the screen and over none of its buttons, and the warden's
// window comes back where the user left it.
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
    QVERIFY(f.writeProgram("farmhand", "exec sleep 60\n"));
    ServiceControl &w = f.open();
    const auto stop = qScopeGuard([&w] {
        w.stopFH();
        QTRY_VERIFY(!w.fhProcess);
    });
    w.restore();
    QVERIFY(QTest::qWaitForWindowActive(&w));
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
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_COMPARE_WITH_TIMEOUT(ScreenSize::frameOnScreen(&w), left, 30000);

    for (int shown = 0; shown < 2; ++shown) {
        if (shown == 0) {
            click(w.findChild<QPushButton *>(QStringLiteral("startFH")));
            QTRY_VERIFY_WITH_TIMEOUT(w.fhMonitor && w.fhMonitor->isVisible(), 30000);
        } else {
            // Hidden with the window and shown with it again.
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
            QVERIFY(QTest::qWaitForWindowActive(&w));
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible() && !w.fhMonitor->isVisible(), 30000);
            w.restore();
        }
        QVERIFY(QTest::qWaitForWindowExposed(w.fhMonitor));
        const QRect room(QPoint(0, 0), screen);
        const auto where = [&] {
            return QStringLiteral("the output window at %1, the warden at %2")
                .arg(describe(ScreenSize::frameOnScreen(w.fhMonitor)), describe(ScreenSize::frameOnScreen(&w)));
        };
        // Framed by the window manager, where it stays.
        QTRY_VERIFY2_WITH_TIMEOUT(ScreenSize::frameOnScreen(w.fhMonitor) == w.fhMonitor->frameGeometry() &&
                                      w.fhMonitor->frameGeometry() != w.fhMonitor->geometry(),
                                  qPrintable(where()), 30000);
        const QRect monitor = ScreenSize::frameOnScreen(w.fhMonitor);
        QVERIFY2(room.contains(monitor), qPrintable(where()));
        QCOMPARE(ScreenSize::frameOnScreen(&w), left);
        for (const QRect &part : pressable(w))
            QVERIFY2(!monitor.intersects(part), qPrintable(where() + QStringLiteral(" covers %1").arg(describe(part))));
        if (!qEnvironmentVariableIsEmpty("ROVANE_WARDEN_SCREENSHOTS") && shown == 0)
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                qEnvironmentVariable("ROVANE_WARDEN_SCREENSHOTS") +
                QStringLiteral("/warden_output_window_%1x%2.png").arg(screen.width()).arg(screen.height()));
    }
}

ROVANE_TEST_MAIN_MULTI(runTestClass<tst_WardenScreens>)

#include "tst_warden_screens.moc"
