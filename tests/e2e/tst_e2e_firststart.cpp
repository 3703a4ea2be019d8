// The console as a new user first meets it: no settings, the default
// workspace, the window at its first size.
#include "E2eFixture.h"
#include "TestProfile.h"

#include <Console.h>
#include <JobView.h>
#include <QSkinnedDockWidget.h>
#include <SubmissionViewBar.h>
#include <SubmissionViewHolder.h>

#include <QCheckBox>
#include <QDockWidget>
#include <QPushButton>
#include <QSettings>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <memory>

class tst_E2eFirstStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { E2eFixture::prepareProcess(); }
    void queueShowsWholeRows();
    void submissionPanelTakesAQuarter_data();
    void submissionPanelTakesAQuarter();
};

namespace {

// Connects a console that opened with no window settings, as at its first
// start, to a small farm; an empty text when connected.
QString firstStart(E2eFixture &fixture)
{
    SimFarmSettings settings;
    settings.seed = 3;
    settings.jobs = 40;
    settings.hosts = 4;
    settings.logs = 20;
    return fixture.startAndConnect(settings, [&fixture]() {
        QSettings().remove(QStringLiteral("window"));
        fixture.console()->restoreWindowState();
    });
}

} // namespace

// Once connected, the queue view of the default workspace shows its first
// rows whole, not cut by its dock's edge.
void tst_E2eFirstStart::queueShowsWholeRows()
{
    E2eFixture::resetProfile();
    E2eFixture fixture(E2eFixture::Mode::Program);
    // The size the console first opens at, with no settings.
    const QString error = firstStart(fixture);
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

void tst_E2eFirstStart::submissionPanelTakesAQuarter_data()
{
    QTest::addColumn<QString>("skinName");
    for (const char *name : {"Flat dark", "Silver", "Dark", "White", "Rovane 6"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// At the first window size the default workspace gives the views three
// quarters of the width and the submission panel one, in every skin; the
// panel's buttons all stay in sight with their whole texts, and the band
// between the two dock areas is wide enough for a pointer to find.
void tst_E2eFirstStart::submissionPanelTakesAQuarter()
{
    QFETCH(QString, skinName);
    E2eFixture::resetProfile();
    QSettings().setValue(QStringLiteral("Skins/defaultskin"), skinName);
    E2eFixture fixture(E2eFixture::Mode::Program);
    const QString error = firstStart(fixture);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Console *console = fixture.console();

    SubmissionViewHolder *holder = nullptr;
    QList<QDockWidget *> viewDocks;
    QDockWidget *panelDock = nullptr;
    for (QSkinnedDockWidget *dock : console->findChildren<QSkinnedDockWidget *>()) {
        if (auto *panel = qobject_cast<SubmissionViewHolder *>(dock->contentWidget())) {
            holder = panel;
            panelDock = dock;
        } else {
            viewDocks.append(dock);
        }
    }
    QVERIFY(holder);
    QCOMPARE(viewDocks.size(), 3);
    QTRY_VERIFY(panelDock->isVisible() && holder->bottomBar()->isVisible());
    QTest::qWait(50); // the docks take their first sizes
    QCOMPARE(console->size(), QSize(800, 600));

    // The separator between the areas takes its pixels from both sides.
    const int separator = console->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, console);
    const auto near = [separator](int actual, int wanted) { return actual <= wanted && actual >= wanted - separator; };
    const QString sizes = QStringLiteral("views %1, panel %2, separator %3")
                              .arg(viewDocks.first()->width())
                              .arg(panelDock->width())
                              .arg(separator);
    for (QDockWidget *dock : qAsConst(viewDocks))
        QVERIFY2(near(dock->width(), 600), qPrintable(sizes));
    QVERIFY2(near(panelDock->width(), 200), qPrintable(sizes));

    SubmissionViewBar *bar = holder->bottomBar();
    QVERIFY2(holder->rect().contains(bar->geometry()), qPrintable(sizes));
    for (QPushButton *button : {bar->submitButton(), bar->editButton(), bar->presetsButton(), bar->loadButton(),
                                bar->saveButton()}) {
        const QString where = QStringLiteral("%1 at %2,%3 %4x%5 needs %6 (%7)")
                                  .arg(button->text())
                                  .arg(button->x())
                                  .arg(button->y())
                                  .arg(button->width())
                                  .arg(button->height())
                                  .arg(button->sizeHint().width())
                                  .arg(sizes);
        QVERIFY2(button->isVisible() && bar->rect().contains(button->geometry()), qPrintable(where));
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(where));
    }
    QVERIFY(holder->upperBar()->followBox()->isVisible());
    QVERIFY(holder->rect().contains(holder->upperBar()->geometry()));

    // The pointer finds the bands between the docks: the window's split
    // cursor over at least five pixels across each.
    QWindow *window = console->windowHandle();
    const auto band = [console, window](QPoint from, QPoint to, Qt::CursorShape shape) {
        const QPoint step = to.x() > from.x() ? QPoint(1, 0) : QPoint(0, 1);
        int found = 0;
        for (QPoint at = from; at.x() <= to.x() && at.y() <= to.y(); at += step) {
            QTest::mouseMove(window, at);
            if (QApplication::widgetAt(console->mapToGlobal(at)) == console && console->cursor().shape() == shape)
                ++found;
        }
        return found;
    };
    std::sort(viewDocks.begin(), viewDocks.end(),
              [](const QDockWidget *a, const QDockWidget *b) { return a->y() < b->y(); });
    const int y = panelDock->geometry().center().y();
    const int across = band(QPoint(viewDocks.first()->geometry().right() - 4, y), QPoint(panelDock->x() + 4, y),
                            Qt::SplitHCursor);
    const int x = viewDocks.first()->geometry().center().x();
    const int between = band(QPoint(x, viewDocks.first()->geometry().bottom() - 4),
                             QPoint(x, viewDocks.at(1)->y() + 4), Qt::SplitVCursor);
    const QString bands = QStringLiteral("bands of %1 and %2 px (%3)").arg(across).arg(between).arg(sizes);
    QVERIFY2(across >= 5 && between >= 5, qPrintable(bands));
}

ROVANE_TEST_MAIN(tst_E2eFirstStart)
#include "tst_e2e_firststart.moc"
