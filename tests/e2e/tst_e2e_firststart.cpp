// The console as a new user first meets it: no settings, the default
// workspace, the window at its first size.
#include "E2eFixture.h"
#include "TestProfile.h"

#include <Console.h>
#include <JobView.h>

#include <QDockWidget>
#include <QSettings>
#include <QTreeView>
#include <QtTest>

#include <memory>

class tst_E2eFirstStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { E2eFixture::prepareProcess(); }
    void queueShowsWholeRows();
};

// Once connected, the queue view of the default workspace shows its first
// rows whole, not cut by its dock's edge.
void tst_E2eFirstStart::queueShowsWholeRows()
{
    E2eFixture::resetProfile();
    E2eFixture fixture(E2eFixture::Mode::Program);
    SimFarmSettings settings;
    settings.seed = 3;
    settings.jobs = 40;
    settings.hosts = 4;
    settings.logs = 20;
    // The size the console first opens at, with no settings.
    const QString error = fixture.startAndConnect(settings, [&fixture]() {
        QSettings().remove(QStringLiteral("window"));
        fixture.console()->restoreWindowState();
    });
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const QList<JobView *> views = fixture.console()->findChildren<JobView *>();
    QCOMPARE(views.size(), 1);
    JobView *view = views.first();
    QTRY_VERIFY(view->isVisible() && view->model() && view->model()->rowCount() > 0);
    QCOMPARE(fixture.console()->size(), QSize(800, 600));
    QTest::qWait(50); // the docks take their first sizes
    const QRect first = view->visualRect(view->model()->index(0, 0));
    const QRect shown = view->viewport()->rect();
    QVERIFY2(first.isValid() && shown.contains(first),
             qPrintable(QStringLiteral("first row %1,%2 %3x%4 in a viewport of %5x%6 (window %7x%8)")
                            .arg(first.x())
                            .arg(first.y())
                            .arg(first.width())
                            .arg(first.height())
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(fixture.console()->width())
                            .arg(fixture.console()->height())));
}

ROVANE_TEST_MAIN(tst_E2eFirstStart)
#include "tst_e2e_firststart.moc"
