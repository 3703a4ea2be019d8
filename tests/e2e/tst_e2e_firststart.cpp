// The console as a new user first meets it: no settings, the default
// workspace, the window at its first size.
#include "E2eFixture.h"
#include "InSight.h"
#include "TestProfile.h"

#include <Console.h>
#include <ConsoleMenuBar.h>
#include <JobView.h>
#include <layouts/FilterBar.h>
#include <QSkinnedDockWidget.h>
#include <SubmissionHeaders.h>
#include <SubmissionViewBar.h>
#include <SubmissionViewHolder.h>

#include <QCheckBox>
#include <QAbstractButton>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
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
    void everyControlInSight_data();
    void everyControlInSight();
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

using InSight::cutter;
using InSight::describe;

// The shown controls of a bar whose widgets lie in the given holder:
// buttons, fields and the captions in front of them.
QList<QWidget *> barControls(const QWidget *holder)
{
    QList<QWidget *> found;
    const QList<QWidget *> controls = holder->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        // Labels count as the captions of controls; the counters' read-outs
        // come last and may be cut when the dock is short.
        const auto *label = qobject_cast<const QLabel *>(control);
        if (!control->isVisible() || !(qobject_cast<const QAbstractButton *>(control)
                                       || qobject_cast<const QComboBox *>(control)
                                       || qobject_cast<const QLineEdit *>(control)
                                       || (label && label->buddy())))
            continue;
        if (control->parentWidget() != holder && control->parentWidget()->parentWidget() != holder)
            continue; // a part of a control, such as a combo box's list
        found << control;
    }
    return found;
}

// The controls of a bar that some widget between them and the window cuts.
QStringList clippedControls(const QWidget *holder)
{
    QStringList clipped;
    for (const QWidget *control : barControls(holder))
        if (const QWidget *outer = cutter(control))
            clipped << QStringLiteral("%1, cut by %2").arg(describe(control), describe(outer));
    return clipped;
}

// Drags the handle of a bar's vertical scroll bar through the window system,
// a pixel at a time towards a control its view cuts, until the control shows
// whole or the bar ends; the cut control's description when it stays cut.
QString scrollIntoSight(QScrollArea *scroll, QWidget *control)
{
    QWidget *window = scroll->window();
    QScrollBar *bar = scroll->verticalScrollBar();
    if (!bar->isVisible())
        return QStringLiteral("%1, cut with no scroll bar").arg(describe(control));
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.subControls = QStyle::SC_All;
    const QRect handle =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    const bool down = control->mapTo(scroll->viewport(), QPoint(0, 0)).y() > 0;
    QPoint at = bar->mapTo(window, handle.center());
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, at);
    for (int step = 0; step < bar->height() && cutter(control); ++step) {
        at.ry() += down ? 1 : -1;
        QTest::mouseMove(window->windowHandle(), at);
    }
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, at);
    if (const QWidget *outer = cutter(control))
        return QStringLiteral("%1, cut by %2 at scroll %3 of %4")
            .arg(describe(control), describe(outer))
            .arg(bar->value())
            .arg(bar->maximum());
    return QString();
}

// The dock widgets of the console: the submission panel's apart.
struct Docks
{
    SubmissionViewHolder *holder = nullptr;
    QDockWidget *panel = nullptr;
    QList<QDockWidget *> views;
};

Docks findDocks(Console *console)
{
    Docks docks;
    for (QSkinnedDockWidget *dock : console->findChildren<QSkinnedDockWidget *>()) {
        if (auto *panel = qobject_cast<SubmissionViewHolder *>(dock->contentWidget())) {
            docks.holder = panel;
            docks.panel = dock;
        } else {
            docks.views.append(dock);
        }
    }
    return docks;
}

void addSkinRows()
{
    QTest::addColumn<QString>("skinName");
    for (const char *name : {"Flat dark", "Silver", "Dark", "White", "Rovane 6"})
        QTest::newRow(name) << QString::fromLatin1(name);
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
    addSkinRows();
}

// At the first window size the default workspace gives the submission panel
// a quarter of the width, or the room its whole form needs when a quarter is
// narrower, and the views the rest, in every skin; the panel's form does not
// scroll sideways, its buttons all stay in sight with their whole texts, and the band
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

    Docks docks = findDocks(console);
    SubmissionViewHolder *holder = docks.holder;
    QList<QDockWidget *> &viewDocks = docks.views;
    QDockWidget *panelDock = docks.panel;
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
    const int panelWidth = qMax(800 / 4, panelDock->minimumSizeHint().width());
    for (QDockWidget *dock : qAsConst(viewDocks))
        QVERIFY2(near(dock->width(), 800 - panelWidth), qPrintable(sizes));
    QVERIFY2(near(panelDock->width(), panelWidth), qPrintable(sizes));
    const QScrollBar *sideways = holder->findChild<QScrollArea *>()->horizontalScrollBar();
    QVERIFY2(!sideways->isVisible() || sideways->maximum() == 0,
             qPrintable(QStringLiteral("form scrolled sideways by %1 (%2)").arg(sideways->maximum()).arg(sizes)));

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

void tst_E2eFirstStart::everyControlInSight_data()
{
    addSkinRows();
}

// At the first window size, in every skin: each view's filter bar shows all
// its controls whole, on as many rows as it needs, or scrolls those its view
// has no room for into sight; every menu of the menu bar
// is in sight or behind its extension button, and nothing holds the window
// wider than it opened; the panel's header moves sideways with its form.
void tst_E2eFirstStart::everyControlInSight()
{
    QFETCH(QString, skinName);
    E2eFixture::resetProfile();
    QSettings().setValue(QStringLiteral("Skins/defaultskin"), skinName);
    E2eFixture fixture(E2eFixture::Mode::Program);
    const QString error = firstStart(fixture);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Console *console = fixture.console();
    const Docks docks = findDocks(console);
    QVERIFY(docks.holder);
    QTRY_VERIFY(docks.panel->isVisible() && docks.holder->bottomBar()->isVisible());
    QTest::qWait(50); // the docks take their first sizes
    QCOMPARE(console->size(), QSize(800, 600));
    QVERIFY2(console->minimumSizeHint().width() <= 800,
             qPrintable(QString::number(console->minimumSizeHint().width())));

    const QList<FilterBar *> bars = console->findChildren<FilterBar *>();
    QCOMPARE(bars.size(), 3);
    QStringList clipped;
    QStringList scrolled;
    for (FilterBar *bar : bars) {
        QVERIFY(bar->isVisible());
        if (const QWidget *outer = cutter(bar))
            clipped << QStringLiteral("%1, cut by %2").arg(describe(bar), describe(outer));
        // A bar shorter than its rows scrolls them: what it cuts, its scroll
        // bar brings into sight.
        auto *scroll = bar->findChild<QScrollArea *>();
        QVERIFY(scroll && scroll->widget());
        for (QWidget *control : barControls(scroll->widget())) {
            const QWidget *outer = cutter(control);
            if (!outer)
                continue;
            if (outer != scroll->viewport()) {
                clipped << QStringLiteral("%1, cut by %2").arg(describe(control), describe(outer));
                continue;
            }
            const QString left = scrollIntoSight(scroll, control);
            if (left.isEmpty())
                scrolled << describe(control);
            else
                clipped << left;
        }
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1String("; "))));
    if (!scrolled.isEmpty())
        qInfo("brought into sight by scrolling: %s", qPrintable(scrolled.join(QLatin1String("; "))));

    // The menus that do not fit are those of the extension button's list.
    auto *strip = qobject_cast<ConsoleMenuBar *>(console->menuWidget());
    QVERIFY(strip);
    QMenuBar *menuBar = strip->menuBar();
    QStringList reachable;
    QStringList all;
    for (QAction *action : menuBar->actions()) {
        all << action->text();
        const QRect place = menuBar->actionGeometry(action);
        if (!place.isEmpty() && menuBar->rect().contains(place))
            reachable << action->text();
    }
    const QString shown = QStringLiteral("in sight %1 of %2, menu bar %3 wide of %4 needed")
                              .arg(reachable.join(QLatin1Char(',')), all.join(QLatin1Char(',')))
                              .arg(menuBar->width())
                              .arg(menuBar->sizeHint().width());
    if (reachable.size() < all.size()) {
        auto *extension = menuBar->findChild<QToolButton *>();
        QVERIFY2(extension && extension->isVisible(), qPrintable(shown));
        const QStringList clipped = clippedControls(menuBar);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1String("; "))));
        QStringList listed;
        QTimer::singleShot(300, menuBar, [&listed] {
            if (auto *list = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : list->actions())
                    listed << action->text();
                list->close();
            }
        });
        QTest::mouseClick(console->windowHandle(), Qt::LeftButton, {},
                          extension->mapTo(console, extension->rect().center()));
        QTRY_VERIFY2(!listed.isEmpty(), qPrintable(shown));
        reachable += listed;
    }
    QVERIFY2(reachable == all, qPrintable(shown));

    // Sideways scrolling of a form wider than its panel, as wide fields
    // make it, takes the header along.
    auto *scroll = docks.holder->findChild<QScrollArea *>();
    QVERIFY(scroll);
    scroll->widget()->setMinimumWidth(scroll->viewport()->width() + 200);
    QTest::qWait(50);
    QScrollBar *sideways = scroll->horizontalScrollBar();
    QVERIFY2(sideways->isVisible() && sideways->maximum() > 0, qPrintable(QString::number(sideways->maximum())));
    SubmissionHeaders *headers = docks.holder->headers();
    const auto divider = [&] { return headers->mapTo(docks.holder, QPoint(headers->dividerX(), 0)).x(); };
    const auto form = [&] { return scroll->widget()->mapTo(docks.holder, QPoint(0, 0)).x(); };
    const int dividerBefore = divider();
    const int formBefore = form();
    // Clicks on the bar's track right of its handle page the form sideways.
    const QPoint track = sideways->mapTo(console, QPoint(sideways->width() - sideways->height() - 2,
                                                         sideways->height() / 2));
    for (int click = 0; click < 10 && sideways->value() < sideways->maximum(); ++click)
        QTest::mouseClick(console->windowHandle(), Qt::LeftButton, {}, track);
    QVERIFY(sideways->value() > 0);
    QCOMPARE(formBefore - form(), sideways->value());
    QCOMPARE(dividerBefore - divider(), sideways->value());
}

ROVANE_TEST_MAIN(tst_E2eFirstStart)
#include "tst_e2e_firststart.moc"
