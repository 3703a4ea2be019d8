// Start-up and the window's rules: one warden per user (a second start
// hands over "wakeup" and ends), the tray rules with and without a
// notification area, and the style sheets.
#include "WardenFixture.h"

#include "Servicemonitor.h"
#include "SingleInstance.h"
#include "TestMain.h"
#include "WardenStartup.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QSignalSpy>
#include <QtTest>

class tst_WardenStartup : public QObject
{
    Q_OBJECT
private slots:
    void secondStartHandsOverWakeup();
    void withoutTrayTheWindowStays();
    void trayRules();
    void formDefaults();
    void styleSheets();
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

void tst_WardenStartup::withoutTrayTheWindowStays()
{
    WardenFixture f;
    f.services.setAvailable(false);
    ServiceControl &w = f.open();
    w.setSystemTrayAvailable(false);
    w.minimize();
    QVERIFY(w.isVisible());
    QVERIFY(!w.trayIcon.isVisible());
    // Minimised by the user: "wakeup" brings it back.
    w.showMinimized();
    QTRY_VERIFY(w.isMinimized());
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
    QVERIFY(f.writeProgram("farmhand", "exec sleep 30\n"));
    ServiceControl &w = f.open();
    w.setSystemTrayAvailable(true);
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

int runWardenStartupTests(int argc, char **argv)
{
    return runTestClass<tst_WardenStartup>(argc, argv);
}

#include "tst_wardenstartup.moc"
