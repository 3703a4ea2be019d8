// The main window under a window manager on an 800x600 screen, fitted to it
// frame included, however it got that size: at the first start, after a
// change of skin, after a larger size.
// The submission panel keeps its whole form and its buttons in sight, the
// views beside it give way.
#include "E2eFixture.h"
#include "FilterBarProbe.h"
#include "InSight.h"
#include "SkinChoice.h"
#include "TestProfile.h"
#include "UserInput.h"

#include <Console.h>
#include <ConsoleMenuBar.h>
#include <layouts/FilterBar.h>
#include <layouts/Workspace.h>
#include <layouts/WorkspaceItem.h>
#include <layouts/WorkspacesFile.h>
#include <QSkinnedDockWidget.h>
#include <ScreenFit.h>
#include <ScreenSize.h>
#include <SubmissionViewBar.h>
#include <SubmissionViewHolder.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

constexpr int Timeout = TestWaits::ConditionMs;
const QSize FirstSize(800, 600);

// Stores a user workspace of the default views whose saved layout gives the
// submission panel `panelWidth` pixels, as an earlier console could save
// it, and makes it the workspace chosen.
bool saveWorkspaceWithPanel(int panelWidth)
{
    Workspace saved;
    saved.createDefaultViews(-1);
    saved.setId(1);
    saved.setName(QStringLiteral("Narrow panel"));
    QMainWindow window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(FirstSize);
    QList<QDockWidget *> panel;
    QList<QDockWidget *> views;
    for (const WorkspaceItem *item : saved.items()) {
        auto *dock = new QDockWidget(item->name, &window);
        dock->setObjectName(QStringLiteral("BuiltInViewID%1").arg(item->id));
        dock->setWidget(new QWidget(dock));
        const bool isPanel = item->type == WorkspaceItem::SubmissionPanel;
        window.addDockWidget(isPanel ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea, dock);
        (isPanel ? panel : views) << dock;
    }
    window.show();
    QCoreApplication::processEvents();
    // Without a central widget both areas share the width.
    const int viewsWidth = FirstSize.width() - panelWidth;
    window.resizeDocks(views, QList<int>() << viewsWidth << viewsWidth << viewsWidth, Qt::Horizontal);
    window.resizeDocks(panel, {panelWidth}, Qt::Horizontal);
    QCoreApplication::processEvents();
    if (panel.size() != 1 || panel.first()->width() > panelWidth + 10) {
        qWarning("the panel took %d px", panel.value(0) ? panel.first()->width() : -1);
        return false;
    }
    saved.setState(window.saveState(0));
    QDir().mkpath(Console::userDataFolder());
    return WorkspacesFile(Console::userDataFile(QStringLiteral("Workspaces.xml"))).save({&saved}, saved.id());
}

// Connects a console that opened with no window settings, as at its first
// start, to a small farm; an empty text when connected. With a saved
// workspace, the console reads it first, as it does on starting.
QString firstStart(E2eFixture &fixture, bool savedWorkspace = false, int hosts = 4, int jobs = 40)
{
    SimFarmSettings settings;
    settings.seed = 5;
    settings.jobs = jobs;
    settings.hosts = hosts;
    settings.instancesPerHost = 2;
    settings.logs = 40;
    return fixture.startAndConnect(settings, [&fixture, savedWorkspace]() {
        QSettings().remove(QStringLiteral("window"));
        fixture.console()->restoreWindowState();
        if (savedWorkspace) {
            fixture.console()->loadWorkspaces();
            fixture.console()->buildWorkspace();
        }
    });
}

// The size kept at the first start is restored while the fixture's window
// shows: fitted here as the console fits it at a start, its frame on the
// screen, so that the window has the room a user has. Whether it lies on
// the screen then.
bool fitToScreen(QWidget *window)
{
    ScreenFit::fit(window);
    return E2eFixture::waitFor(
        [window] { return window->screen()->availableGeometry().contains(window->frameGeometry()); }, Timeout);
}

// Resizes the window through the window manager, as a drag of its corner
// does, and waits until the console has the size.
bool resizeByWindowManager(QWidget *window, const QSize &size)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QString::number(window->winId()),
                                              QString::number(size.width()), QString::number(size.height())});
    if (!xdotool.waitForFinished(Timeout) || xdotool.exitCode() != 0)
        return false;
    return E2eFixture::waitFor([&] { return window->size() == size; }, Timeout);
}

SubmissionViewHolder *findPanel(Console *console)
{
    for (QSkinnedDockWidget *dock : console->findChildren<QSkinnedDockWidget *>())
        if (auto *panel = qobject_cast<SubmissionViewHolder *>(dock->contentWidget()))
            return panel;
    return nullptr;
}

// What the panel does not show of its form and buttons; empty when it shows
// them all.
QStringList panelCuts(SubmissionViewHolder *panel)
{
    QStringList cuts;
    const QString width = QStringLiteral("panel %1 px wide").arg(panel->width());
    auto *scroll = panel->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    if (!scroll || !scroll->widget())
        return {QStringLiteral("no form")};
    // A form scrolled sideways hides the right of its value column.
    const QScrollBar *sideways = scroll->horizontalScrollBar();
    if (sideways->isVisible() && sideways->maximum() > 0)
        cuts << QStringLiteral("form %1 px wide in a view of %2 (%3)")
                    .arg(scroll->widget()->width())
                    .arg(scroll->viewport()->width())
                    .arg(width);
    SubmissionViewBar *bar = panel->bottomBar();
    for (QPushButton *button : {bar->submitButton(), bar->editButton(), bar->presetsButton(), bar->loadButton(),
                                bar->saveButton()}) {
        if (!button->isVisible())
            cuts << QStringLiteral("%1 hidden (%2)").arg(button->text(), width);
        else if (const QWidget *outer = InSight::cutter(button))
            cuts << QStringLiteral("%1 cut by %2 (%3)").arg(InSight::describe(button), InSight::describe(outer), width);
        else if (button->width() < button->sizeHint().width())
            cuts << QStringLiteral("%1 narrower than its text's %2 (%3)")
                        .arg(InSight::describe(button))
                        .arg(button->sizeHint().width())
                        .arg(width);
    }
    return cuts;
}

// A command as the user knows it: its text, or the tip of its picture.
QString commandName(const QWidget *command)
{
    const auto *button = qobject_cast<const QAbstractButton *>(command);
    return button && !button->text().isEmpty() ? button->text() : command->toolTip();
}

// Clicks a bar's arrow and reads the entries of the menu it opens; the
// menu is closed again.
QStringList offeredBehind(QToolButton *more)
{
    QStringList offered;
    bool read = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        for (const QAction *action : menu->actions())
            if (!action->isSeparator())
                offered << action->text();
        read = true;
        menu->close();
    });
    poll.start();
    UserInput::click(more);
    E2eFixture::waitFor([&] { return read && !QApplication::activePopupWidget(); }, Timeout);
    return offered;
}

// The command buttons and counters of the views' bars that show neither
// whole nor behind their bar's arrow (the one beside its hide button while
// it shows, else the one at its scroll bar); empty when each is in sight or
// offered. The arrow offers the commands out of sight, then the counters.
QStringList unseenCommands(Console *console)
{
    QStringList unseen;
    const QList<FilterBar *> bars = console->findChildren<FilterBar *>();
    if (bars.size() != 3)
        return {QStringLiteral("%1 bars instead of 3").arg(bars.size())};
    for (FilterBar *bar : bars) {
        QStringList cut;
        QStringList folded;
        for (QWidget *command : bar->commandWidgets()) {
            if (command->isVisibleTo(bar) && InSight::cutter(command))
                cut << commandName(command);
            else if (!command->isVisibleTo(bar) && !command->isHidden())
                folded << commandName(command);
        }
        QStringList counters;
        for (QWidget *counter : bar->counterWidgets())
            if (!counter->isVisible() || InSight::cutter(counter))
                counters << counter->findChild<QLabel *>(QStringLiteral("FilterBarCount"))->text();
        const QStringList outOfSight = folded + cut + counters;
        if (outOfSight.isEmpty())
            continue;
        const QString where = QStringLiteral("%1 out of sight in a bar %2 px high")
                                  .arg(outOfSight.join(QLatin1String(", ")))
                                  .arg(bar->height());
        QToolButton *arrow = bar->foldedMoreButton()->isVisible() ? bar->foldedMoreButton() : bar->moreButton();
        if (!folded.isEmpty() && arrow != bar->foldedMoreButton())
            unseen << QStringLiteral("%1, no arrow beside the hide button").arg(where);
        else if (!arrow->isVisible())
            unseen << QStringLiteral("%1, with no arrow").arg(where);
        else if (const QWidget *outer = InSight::cutter(arrow))
            unseen << QStringLiteral("%1, its arrow cut by %2").arg(where, InSight::describe(outer));
        else if (const QStringList offered = offeredBehind(arrow); offered != outOfSight)
            unseen << QStringLiteral("%1, the arrow offering %2").arg(where, offered.join(QLatin1String(", ")));
    }
    return unseen;
}

// The menus of the menu bar that do not show in it whole (folded behind its
// extension button), with the widths of the strip; empty when all show.
QString unseenMenus(Console *console)
{
    auto *strip = qobject_cast<ConsoleMenuBar *>(console->menuWidget());
    if (!strip)
        return QStringLiteral("no menu strip");
    QMenuBar *menuBar = strip->menuBar();
    QStringList folded;
    for (QAction *action : menuBar->actions()) {
        const QRect place = menuBar->actionGeometry(action);
        if (place.isEmpty() || !menuBar->rect().contains(place))
            folded << action->text().remove(QLatin1Char('&'));
    }
    if (folded.isEmpty())
        return QString();
    return QStringLiteral("%1 folded in a menu bar %2 px wide of %3 needed, beside a workspace chooser %4 px "
                          "wide and its button %5 px, in a window %6 px wide")
        .arg(folded.join(QLatin1String(", ")))
        .arg(menuBar->width())
        .arg(menuBar->sizeHint().width())
        .arg(strip->workspaceChooser()->width())
        .arg(strip->workspaceButton()->width())
        .arg(console->width());
}

// The rows of data a list shows whole, from its top.
int wholeRows(const QTreeView *list)
{
    const int bottom = list->viewport()->height();
    int rows = 0;
    for (QModelIndex index = list->indexAt(QPoint(1, 1)); index.isValid(); index = list->indexBelow(index)) {
        const QRect place = list->visualRect(index);
        if (place.top() < 0 || place.bottom() >= bottom)
            break;
        ++rows;
    }
    return rows;
}

// The instances, queue and logs views' lists, in that order.
QList<QTreeView *> viewLists(Console *console)
{
    QList<QTreeView *> lists;
    for (const char *holder : {"HostViewHolder", "JobViewHolder", "LogViewHolder"})
        for (QSkinnedDockWidget *dock : console->findChildren<QSkinnedDockWidget *>())
            if (dock->contentWidget() && dock->contentWidget()->inherits(holder))
                if (auto *list = dock->contentWidget()->findChild<QTreeView *>())
                    lists << list;
    return lists;
}

// The whole rows each view shows, in order; what falls short of `least`
// is told in `shortfall`.
QList<int> rowsShown(Console *console, int least, QString *shortfall)
{
    QList<int> rows;
    QStringList shorts;
    for (QTreeView *list : viewLists(console)) {
        rows << wholeRows(list);
        if (rows.last() < least)
            shorts << QStringLiteral("%1 shows %2 rows in %3 px under a bar %4 px high")
                          .arg(QLatin1String(list->metaObject()->className()))
                          .arg(rows.last())
                          .arg(list->height())
                          .arg(list->parentWidget()->findChild<FilterBar *>()->height());
    }
    if (rows.size() != 3)
        shorts << QStringLiteral("%1 views instead of 3").arg(rows.size());
    *shortfall = shorts.join(QLatin1String("; "));
    return rows;
}

// What an opened bar shows of its filters: the boxes of filters in sight
// whole; those shown only in part, cut at the bar's edge; those scrolled
// out of sight.
struct FiltersSight
{
    int whole = 0;
    QStringList cut;
    QStringList away;
};

FiltersSight filtersInSight(FilterBar *bar)
{
    FiltersSight sight;
    const auto *scroll = bar->findChild<QScrollArea *>();
    const QRect shown = scroll->viewport()->rect();
    for (QWidget *control : scroll->widget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!control->isVisible())
            continue;
        const QRect place(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
        const QString where = QStringLiteral("%1 in a bar %2 px high").arg(InSight::describe(control)).arg(bar->height());
        if (!place.intersects(shown))
            sight.away << where;
        else if (!shown.contains(place))
            sight.cut << where;
        else if (control->metaObject() == &QWidget::staticMetaObject)
            ++sight.whole;
    }
    return sight;
}

// What keeps a bar's hide button from the user's sight; empty when it
// shows whole.
QString hideButtonUnseen(FilterBar *bar)
{
    QPushButton *hide = FilterBarProbe(bar).hideButton();
    if (!hide || !hide->isVisible())
        return QStringLiteral("no hide button shows");
    if (const QWidget *outer = InSight::cutter(hide))
        return QStringLiteral("the hide button cut by %1, the rows scrolled %2 px")
            .arg(InSight::describe(outer))
            .arg(bar->rowsScrolled());
    return QString();
}

// The choosers of a bar, as they stand.
QStringList choosersOf(FilterBar *bar)
{
    QStringList choices;
    for (const QComboBox *chooser : bar->findChildren<QComboBox *>())
        choices << chooser->currentText();
    return choices;
}

// Turns the wheel towards the user with the pointer in the middle of the
// bar's rows, a notch at a time, as far as the rows go, as a user reading
// them does: each notch moves the rows a row, whatever chooser slides under
// the pointer, and no chooser changes.
QString wheelToLastRow(FilterBar *bar)
{
    QWidget *rows = bar->findChild<QScrollArea *>()->viewport();
    const QScrollBar *scroll = bar->findChild<QScrollArea *>()->verticalScrollBar();
    const QPoint at = rows->mapToGlobal(rows->rect().center());
    const QStringList choices = choosersOf(bar);
    for (int notch = 0; notch < 20 && scroll->value() < scroll->maximum(); ++notch) {
        const int before = scroll->value();
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                       QStringLiteral("click"), QStringLiteral("5")});
        if (!xdotool.waitForFinished(Timeout) || xdotool.exitCode() != 0)
            return QStringLiteral("xdotool failed: %1").arg(QString::fromLocal8Bit(xdotool.readAllStandardError()));
        E2eFixture::waitFor([&] { return scroll->value() != before || choosersOf(bar) != choices; }, Timeout);
        if (choosersOf(bar) != choices)
            return QStringLiteral("notch %1 changed the choosers from %2 to %3, the rows at %4 of %5 px")
                .arg(notch + 1)
                .arg(choices.join(QLatin1Char('/')), choosersOf(bar).join(QLatin1Char('/')))
                .arg(scroll->value())
                .arg(scroll->maximum());
        if (scroll->value() == before)
            break;
    }
    if (scroll->value() != scroll->maximum())
        return QStringLiteral("the wheel left the rows at %1 of %2 px").arg(scroll->value()).arg(scroll->maximum());
    return QString();
}

// Maximises the window through the window manager, as its title bar does,
// or restores a maximised one, and waits until it has its new size.
bool maximise(QWidget *window)
{
    const QSize before = window->size();
    const bool wasMaximised = window->isMaximized();
    if (!UserInput::toggleMaximised(window))
        return false;
    return E2eFixture::waitFor([&] { return window->isMaximized() != wasMaximised && window->size() != before; },
                               Timeout);
}

// Runs xdotool with the arguments; what went wrong, else empty.
QString xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(Timeout) || process.exitCode() != 0)
        return QStringLiteral("xdotool failed: %1").arg(QString::fromLocal8Bit(process.readAllStandardError()));
    return QString();
}

// Drags the separator on the left of a docked panel by `by` px (negative:
// to the left) with the real pointer, in small steps as a hand does; the
// button is let go once the panel has followed the pointer, as a hand that
// watches the panel does. What went wrong, else empty.
QString dragPanelSeparator(QMainWindow *window, QWidget *dock, int by)
{
    // The separator is the gap between the panel and the views beside it.
    int viewsRight = -1;
    for (QDockWidget *other : window->findChildren<QDockWidget *>())
        if (other != dock && other->isVisible() && !other->isFloating() && other->geometry().right() < dock->x())
            viewsRight = qMax(viewsRight, other->geometry().right());
    if (viewsRight < 0)
        return QStringLiteral("no view left of the panel at %1").arg(dock->x());
    const QPoint from = window->mapToGlobal(QPoint((viewsRight + dock->x()) / 2, dock->y() + dock->height() / 2));
    constexpr int Steps = 20;
    QStringList arguments = {QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                             QStringLiteral("mousedown"), QStringLiteral("1")};
    for (int step = 1; step <= Steps; ++step)
        arguments << QStringLiteral("sleep") << QStringLiteral("0.01") << QStringLiteral("mousemove")
                  << QString::number(from.x() + by * step / Steps) << QString::number(from.y());
    const int before = dock->width();
    QString error = xdotool(arguments);
    // The window follows a moved separator at its next turn of the event
    // loop: a release before that would leave it where it was.
    const bool followed = error.isEmpty() && E2eFixture::waitFor([&] { return dock->width() != before; }, Timeout);
    const QString released = xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    if (error.isEmpty())
        error = released;
    if (error.isEmpty() && !followed)
        error = QStringLiteral("the panel kept %1 px after a drag from %2,%3 (views end at %4, the panel starts at %5)")
                    .arg(before).arg(from.x()).arg(from.y()).arg(viewsRight).arg(dock->x());
    return error;
}

// Where the main window's bars and views lie in it, one line each.
QStringList layoutOf(QMainWindow *window)
{
    QStringList places;
    QList<QWidget *> parts;
    if (QWidget *menus = window->menuWidget())
        parts << menus;
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        parts << bar;
    for (QDockWidget *dock : window->findChildren<QDockWidget *>())
        parts << dock;
    for (QWidget *part : parts) {
        if (!part->isVisible())
            continue;
        const QRect place(part->mapTo(window, QPoint(0, 0)), part->size());
        places << QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
                      .arg(QLatin1String(part->metaObject()->className()), part->windowTitle())
                      .arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
    }
    return places;
}

// With ROVANE_LAYOUT_SHOTS naming a folder, the screen as the user sees it
// goes there as NAME.png.
void shoot(const QString &name)
{
    const QString folder = qEnvironmentVariable("ROVANE_LAYOUT_SHOTS");
    if (folder.isEmpty())
        return;
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

class tst_E2eLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void panelKeepsItsForm_data() { addWays(); }
    void panelKeepsItsForm();
    void barsShowTheirCommands_data();
    void barsShowTheirCommands();
    void listsShowRows_data();
    void listsShowRows();
    void openedFiltersShowWholeRows_data();
    void openedFiltersShowWholeRows();
    void panelKeepsItsShare_data();
    void panelKeepsItsShare();
    void preferencesOkKeepsTheLayout_data();
    void preferencesOkKeepsTheLayout();

private:
    void addWays();
    // A console connected at the first start, fitted to the screen and
    // brought back to that size the way of the current row.
    std::unique_ptr<E2eFixture> atFirstSize();
};

void tst_E2eLayout::initTestCase()
{
    E2eFixture::prepareProcess();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("the layout under a window manager needs an X display (tests/support/with-window-manager.sh)");
}

void tst_E2eLayout::addWays()
{
    // The skin at the start, the skin then chosen in Preferences (none: no
    // change), and the size the user gave the window before bringing it
    // back to fit the screen (none: the window kept its first size); the
    // width the panel had in the workspace the console starts with (0: the
    // default workspace); the jobs of the farm.
    QTest::addColumn<QString>("startSkin");
    QTest::addColumn<QString>("newSkin");
    QTest::addColumn<QSize>("before");
    QTest::addColumn<int>("savedPanel");
    QTest::addColumn<int>("jobs");
    const QSize larger(1270, 1000);
    const QSize narrower(700, 600);
    QTest::newRow("first start, Flat dark") << QStringLiteral("Flat dark") << QString() << QSize() << 0 << 40;
    QTest::newRow("first start, White") << QStringLiteral("White") << QString() << QSize() << 0 << 40;
    QTest::newRow("White chosen, from larger")
        << QStringLiteral("Flat dark") << QStringLiteral("White") << larger << 0 << 40;
    QTest::newRow("Flat dark chosen, from narrower")
        << QStringLiteral("White") << QStringLiteral("Flat dark") << narrower << 0 << 40;
    QTest::newRow("Silver, from larger") << QStringLiteral("Silver") << QString() << larger << 0 << 40;
    QTest::newRow("Silver, from narrower") << QStringLiteral("Silver") << QString() << narrower << 0 << 40;
    QTest::newRow("saved with a 110 px panel, White") << QStringLiteral("White") << QString() << QSize() << 110 << 40;
}

void tst_E2eLayout::barsShowTheirCommands_data()
{
    addWays();
    // Counts of four digits take the counters past one row.
    for (const char *skin : {"Dark", "White"})
        QTest::addRow("first start, 2,000 jobs, %s", skin)
            << QString::fromLatin1(skin) << QString() << QSize() << 0 << 2000;
}

std::unique_ptr<E2eFixture> tst_E2eLayout::atFirstSize()
{
    QFETCH(QString, startSkin);
    QFETCH(QString, newSkin);
    QFETCH(QSize, before);
    QFETCH(int, savedPanel);
    QFETCH(int, jobs);
    E2eFixture::resetProfile();
    QSettings().setValue(QStringLiteral("Skins/defaultskin"), startSkin);
    if (savedPanel > 0 && !saveWorkspaceWithPanel(savedPanel)) {
        QTest::qFail("the workspace could not be saved", __FILE__, __LINE__);
        return nullptr;
    }
    auto fixture = std::make_unique<E2eFixture>(E2eFixture::Mode::Program);
    const QString error = firstStart(*fixture, savedPanel > 0, 4, jobs);
    if (!error.isEmpty()) {
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return nullptr;
    }
    Console *console = fixture->console();
    if (!fitToScreen(console)) {
        QTest::qFail("the window does not fit the screen", __FILE__, __LINE__);
        return nullptr;
    }
    const QSize fitted = console->size();
    SubmissionViewHolder *panel = findPanel(console);
    if (!UserInput::standStill(console, Timeout) || !panel
        || !E2eFixture::waitFor([panel] { return panel->isVisible() && panel->bottomBar()->isVisible(); },
                                Timeout)) {
        QTest::qFail("the views did not show", __FILE__, __LINE__);
        return nullptr;
    }
    if (!newSkin.isEmpty()) {
        const QString changed = SkinChoice::choose(console, newSkin);
        if (!changed.isEmpty()) {
            QTest::qFail(qPrintable(changed), __FILE__, __LINE__);
            return nullptr;
        }
    }
    if (before.isValid()) {
        // No narrower than the window goes in that skin.
        before.setWidth(qMax(before.width(), console->minimumSize().width()));
        if (!resizeByWindowManager(console, before) || !resizeByWindowManager(console, fitted)) {
            QTest::qFail("the window manager did not resize the window", __FILE__, __LINE__);
            return nullptr;
        }
    }
    if (savedPanel > 0 && console->currentWorkspaceId() != 1) {
        QTest::qFail("the saved workspace is not the one shown", __FILE__, __LINE__);
        return nullptr;
    }
    const QRect frame = console->frameGeometry();
    if (console->size() != fitted || !console->screen()->availableGeometry().contains(frame)) {
        QTest::qFail(qPrintable(QStringLiteral("the window is not at its first size: %1x%2, its frame at %3,%4")
                                    .arg(console->width()).arg(console->height()).arg(frame.x()).arg(frame.y())),
                     __FILE__, __LINE__);
        return nullptr;
    }
    qInfo("the window %dx%d inside, its frame %dx%d at %d,%d", console->width(), console->height(), frame.width(),
          frame.height(), frame.x(), frame.y());
    QTest::qWait(100); // the docks take their sizes
    return fixture;
}

// On an 800x600 screen, in each skin and however the window got there, the
// panel shows its form whole (its value column not scrolled away sideways)
// and each of its buttons whole with its whole text.
void tst_E2eLayout::panelKeepsItsForm()
{
    const std::unique_ptr<E2eFixture> fixture = atFirstSize();
    if (!fixture)
        return;
    const QStringList cuts = panelCuts(findPanel(fixture->console()));
    QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(QLatin1String("; "))));
}

// On an 800x600 screen, in each skin and however the window got there,
// every command button and counter of the views' bars shows whole, or its
// bar shows an arrow whose menu offers exactly the commands and counters
// out of sight; every menu shows in the menu bar.
void tst_E2eLayout::barsShowTheirCommands()
{
    const std::unique_ptr<E2eFixture> fixture = atFirstSize();
    if (!fixture)
        return;
    QStringList unseen = unseenCommands(fixture->console());
    // The window has room for every menu beside the workspace chooser.
    if (const QString menus = unseenMenus(fixture->console()); !menus.isEmpty())
        unseen << menus;
    QVERIFY2(unseen.isEmpty(), qPrintable(unseen.join(QLatin1String("; "))));
}

void tst_E2eLayout::listsShowRows_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<bool>("live"); // chosen in Preferences after a start in Flat dark
    for (const char *skin : {"Flat dark", "Silver", "Dark", "White", "Rovane 6"})
        QTest::newRow(skin) << QString::fromLatin1(skin) << false;
    for (const char *skin : {"Rovane 6", "Silver"})
        QTest::addRow("%s chosen while running", skin) << QString::fromLatin1(skin) << true;
}

// At the first start, 800x600 or the screen less the frame where the
// screen is no larger, each view shows at least four rows of data under its
// bar as the bar starts, in a skin started in as in one chosen while
// running; maximised, no fewer, and more when the screen is larger than the
// first size.
void tst_E2eLayout::listsShowRows()
{
    QFETCH(QString, skin);
    QFETCH(bool, live);
    E2eFixture::resetProfile();
    QSettings().setValue(QStringLiteral("Skins/defaultskin"), live ? QStringLiteral("Flat dark") : skin);
    E2eFixture fixture(E2eFixture::Mode::Program);
    const QString error = firstStart(fixture, false, 10);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Console *console = fixture.console();
    QVERIFY(fitToScreen(console));
    QVERIFY(UserInput::standStill(console, Timeout));
    if (live) {
        const QString changed = SkinChoice::choose(console, skin);
        QVERIFY2(changed.isEmpty(), qPrintable(changed));
        QVERIFY(UserInput::standStill(console, Timeout));
    }
    const QString tag = QStringLiteral("%1%2_%3x%4").arg(skin.toLower().replace(QLatin1Char(' '), QLatin1Char('_')),
                                                        live ? QStringLiteral("_chosen") : QString())
                            .arg(console->screen()->size().width()).arg(console->screen()->size().height());
    // Each view holds more rows than any of these windows shows.
    for (QTreeView *list : viewLists(console))
        QVERIFY(list->model()->rowCount() >= 12);
    const int least = 4;
    QString shortfall;
    QList<int> first;
    E2eFixture::waitFor([&] { first = rowsShown(console, least, &shortfall); return shortfall.isEmpty(); }, Timeout);
    shoot(QStringLiteral("rows_first_start_%1").arg(tag));
    qInfo("%s at %dx%d: rows %d %d %d", qPrintable(skin), console->width(), console->height(), first.value(0),
          first.value(1), first.value(2));
    QVERIFY2(shortfall.isEmpty(), qPrintable(shortfall));

    QVERIFY(maximise(console));
    const bool larger = console->height() > FirstSize.height();
    QList<int> maximised;
    E2eFixture::waitFor([&] {
        maximised = rowsShown(console, least, &shortfall);
        for (int i = 0; i < maximised.size(); ++i)
            if (maximised.at(i) < first.value(i) + (larger ? 1 : 0))
                shortfall += QStringLiteral("; view %1 shows %2 rows maximised, %3 at 800x600")
                                 .arg(i).arg(maximised.at(i)).arg(first.value(i));
        return shortfall.isEmpty();
    }, Timeout);
    shoot(QStringLiteral("rows_maximised_%1").arg(tag));
    qInfo("%s maximised at %dx%d: rows %d %d %d", qPrintable(skin), console->width(), console->height(),
          maximised.value(0), maximised.value(1), maximised.value(2));
    QVERIFY2(shortfall.isEmpty(), qPrintable(shortfall));
}

void tst_E2eLayout::openedFiltersShowWholeRows_data()
{
    QTest::addColumn<QString>("skin");
    QTest::addColumn<bool>("everyBar"); // the filters of every folded bar opened, else the queue's alone
    // The queue's filters show every row beside the views: where the skin's
    // rows are low enough for the room those views can spare.
    QTest::addColumn<bool>("everyRow");
    for (const char *skin : {"Flat dark", "Dark", "Silver", "White", "Rovane 6"}) {
        const bool flatDark = qstrcmp(skin, "Flat dark") == 0;
        QTest::addRow("%s, the queue's", skin) << QString::fromLatin1(skin) << false << flatDark;
        if (flatDark || qstrcmp(skin, "White") == 0)
            QTest::addRow("%s, every bar's", skin) << QString::fromLatin1(skin) << true << false;
    }
}

// On an 800x600 screen the user opens the filters a bar folded away with
// its button. The queue's show every row whole in Flat dark, the hide
// button beside them, above two rows of jobs at least: the views beside
// give room down to two rows of theirs. Where not all rows fit (in other
// skins, or opened in every bar) each bar shows whole rows, none cut, and
// keeps its hide button in sight when its rows are wheeled to the last,
// the pointer over them changing no chooser; each list keeps two rows.
void tst_E2eLayout::openedFiltersShowWholeRows()
{
    QFETCH(QString, skin);
    QFETCH(bool, everyBar);
    QFETCH(bool, everyRow);
    E2eFixture::resetProfile();
    QSettings().setValue(QStringLiteral("Skins/defaultskin"), skin);
    E2eFixture fixture(E2eFixture::Mode::Program);
    const QString error = firstStart(fixture, false, 10);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Console *console = fixture.console();
    QVERIFY(fitToScreen(console));
    QVERIFY(UserInput::standStill(console, Timeout));
    const QList<QTreeView *> lists = viewLists(console);
    QCOMPARE(lists.size(), 3);
    QList<FilterBar *> bars;
    for (QTreeView *list : lists)
        bars << list->parentWidget()->findChild<FilterBar *>();
    FilterBar *queue = bars.at(1);
    QVERIFY2(queue->foldedForRoom(), "the queue's bar did not fold its filters at 800x600");
    QList<int> rowsBefore;
    for (QTreeView *list : lists)
        rowsBefore << wholeRows(list);
    for (FilterBar *bar : bars) {
        if ((!everyBar && bar != queue) || !bar->foldedForRoom())
            continue;
        QPushButton *hide = FilterBarProbe(bar).hideButton();
        QVERIFY(hide);
        UserInput::click(hide);
        QTRY_VERIFY_WITH_TIMEOUT(bar->openedByUser() && !bar->foldedForRoom(), Timeout);
        QVERIFY(UserInput::standStill(console, Timeout));
    }

    // What falls short, bar by bar.
    const auto shortfall = [&](bool scrolled) {
        QStringList faults;
        for (int i = 0; i < bars.size(); ++i) {
            FilterBar *bar = bars.at(i);
            const QString view = QLatin1String(lists.at(i)->metaObject()->className());
            if (wholeRows(lists.at(i)) < FilterBarLayout::OpenedKeptRows)
                faults << QStringLiteral("%1: %2 rows in %3 px under a bar %4 px high")
                              .arg(view).arg(wholeRows(lists.at(i))).arg(lists.at(i)->height()).arg(bar->height());
            if (!bar->openedByUser())
                continue;
            const FiltersSight sight = filtersInSight(bar);
            if (!sight.cut.isEmpty())
                faults << QStringLiteral("%1: cut %2").arg(view, sight.cut.join(QLatin1String(", ")));
            if (bar == queue && everyRow && !sight.away.isEmpty())
                faults << QStringLiteral("%1: out of sight %2").arg(view, sight.away.join(QLatin1String(", ")));
            if (sight.whole == 0)
                faults << QStringLiteral("%1: no whole filter").arg(view);
            if (const QString hide = hideButtonUnseen(bar); !hide.isEmpty())
                faults << QStringLiteral("%1%2: %3").arg(view, scrolled ? QStringLiteral(", wheeled") : QString(), hide);
        }
        return faults;
    };
    QStringList faults;
    E2eFixture::waitFor([&] { return (faults = shortfall(false)).isEmpty(); }, Timeout);
    shoot(QStringLiteral("filters_opened_%1%2")
              .arg(skin.toLower().replace(QLatin1Char(' '), QLatin1Char('_')),
                   everyBar ? QStringLiteral("_every_bar") : QString()));
    qInfo("%s: bars %d %d %d px high, lists %d %d %d rows", qPrintable(skin), bars.at(0)->height(),
          bars.at(1)->height(), bars.at(2)->height(), wholeRows(lists.at(0)), wholeRows(lists.at(1)),
          wholeRows(lists.at(2)));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));

    for (FilterBar *bar : bars) {
        const QScrollBar *scroll = bar->findChild<QScrollArea *>()->verticalScrollBar();
        if (!bar->openedByUser() || scroll->maximum() == 0)
            continue;
        const QString wheeled = wheelToLastRow(bar);
        QVERIFY2(wheeled.isEmpty(), qPrintable(wheeled));
    }
    E2eFixture::waitFor([&] { return (faults = shortfall(true)).isEmpty(); }, Timeout);
    shoot(QStringLiteral("filters_wheeled_%1%2")
              .arg(skin.toLower().replace(QLatin1Char(' '), QLatin1Char('_')),
                   everyBar ? QStringLiteral("_every_bar") : QString()));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    if (everyBar)
        return;

    // Hidden again, the queue's filters give the views beside their rows back.
    UserInput::click(FilterBarProbe(queue).hideButton());
    QTRY_VERIFY_WITH_TIMEOUT(queue->filtersHidden(), Timeout);
    QList<int> rowsAfter;
    E2eFixture::waitFor([&] {
        rowsAfter.clear();
        for (QTreeView *list : lists)
            rowsAfter << wholeRows(list);
        return rowsAfter.at(0) >= rowsBefore.at(0) && rowsAfter.at(2) >= rowsBefore.at(2);
    }, Timeout);
    QVERIFY2(rowsAfter.at(0) >= rowsBefore.at(0) && rowsAfter.at(2) >= rowsBefore.at(2),
             qPrintable(QStringLiteral("rows %1 %2 %3 before, %4 %5 %6 after")
                            .arg(rowsBefore.at(0)).arg(rowsBefore.at(1)).arg(rowsBefore.at(2))
                            .arg(rowsAfter.at(0)).arg(rowsAfter.at(1)).arg(rowsAfter.at(2))));
}

void tst_E2eLayout::panelKeepsItsShare_data()
{
    QTest::addColumn<QString>("skin");
    // How far the user widens the panel by its separator once the window is
    // maximised (0: no drag).
    QTest::addColumn<int>("widenedBy");
    QTest::newRow("Flat dark") << QStringLiteral("Flat dark") << 0;
    QTest::newRow("White") << QStringLiteral("White") << 0;
    QTest::newRow("Flat dark, separator dragged 200 px") << QStringLiteral("Flat dark") << 200;
}

// From the first start at 800x600, the submission panel keeps its share of
// the window, or its form's width where that is wider, when the window is
// maximised and restored, and across a reconnection: a quarter, or the
// share a drag of its separator set.
void tst_E2eLayout::panelKeepsItsShare()
{
    QFETCH(QString, skin);
    QFETCH(int, widenedBy);
    E2eFixture::resetProfile();
    QSettings().setValue(QStringLiteral("Skins/defaultskin"), skin);
    E2eFixture fixture(E2eFixture::Mode::Program);
    const QString error = firstStart(fixture);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Console *console = fixture.console();
    QVERIFY(UserInput::standStill(console, Timeout));
    QCOMPARE(console->size(), FirstSize);
    SubmissionViewHolder *panel = findPanel(console);
    QVERIFY(panel);
    QWidget *dock = panel->parentWidget();
    while (dock && !qobject_cast<QDockWidget *>(dock))
        dock = dock->parentWidget();
    QVERIFY(dock);
    QTRY_VERIFY(dock->isVisible());
    // The form's width is the floor.
    const int form = qMax(dock->minimumWidth(), dock->minimumSizeHint().width());
    double share = 0.25;
    const auto keeps = [&](const QString &when, QString *told) {
        const int wanted = qMax(int(console->width() * share), form);
        const bool kept = E2eFixture::waitFor([&] { return qAbs(dock->width() - wanted) <= 8; }, Timeout);
        *told = QStringLiteral("%1: the panel %2 px of %3, %4 wanted").arg(when).arg(dock->width())
                    .arg(console->width()).arg(wanted);
        qInfo("%s", qPrintable(*told));
        return kept;
    };
    QString told;
    QVERIFY2(keeps(QStringLiteral("first start"), &told), qPrintable(told));
    QVERIFY(maximise(console));
    QVERIFY2(keeps(QStringLiteral("maximised"), &told), qPrintable(told));
    shoot(QStringLiteral("panel_maximised_%1").arg(skin.toLower().replace(QLatin1Char(' '), QLatin1Char('_'))));
    // At the first size the views and the form leave the separator no room.
    if (widenedBy > 0) {
        const int before = dock->width();
        const QString dragged = dragPanelSeparator(console, dock, -widenedBy);
        QVERIFY2(dragged.isEmpty(), qPrintable(dragged));
        QVERIFY(UserInput::standStill(console, Timeout));
        QVERIFY2(qAbs(dock->width() - before - widenedBy) <= 8,
                 qPrintable(QStringLiteral("%1 px after the drag, %2 before").arg(dock->width()).arg(before)));
        share = double(dock->width()) / console->width();
    }
    QVERIFY(fixture.reconnect());
    QVERIFY2(keeps(QStringLiteral("maximised, reconnected"), &told), qPrintable(told));
    QVERIFY(maximise(console));
    QCOMPARE(console->size(), FirstSize);
    QVERIFY2(keeps(QStringLiteral("restored"), &told), qPrintable(told));
    QVERIFY(fixture.reconnect());
    QVERIFY2(keeps(QStringLiteral("restored, reconnected"), &told), qPrintable(told));
    QVERIFY(maximise(console));
    QVERIFY2(keeps(QStringLiteral("maximised again"), &told), qPrintable(told));
}

void tst_E2eLayout::preferencesOkKeepsTheLayout_data()
{
    QTest::addColumn<QString>("skin");
    // The size the screen takes while the console runs, before Preferences
    // opens (none: the screen keeps its size).
    QTest::addColumn<QSize>("screenChange");
    QTest::addColumn<bool>("maximised");
    for (const char *skin : {"Flat dark", "Silver", "Dark", "White", "Rovane 6"})
        QTest::newRow(skin) << QString::fromLatin1(skin) << QSize() << false;
    QTest::newRow("Flat dark, screen changed while running") << QStringLiteral("Flat dark") << QSize(1000, 700)
                                                             << false;
    for (const char *skin : {"Flat dark", "White"})
        QTest::addRow("%s, maximised", skin) << QString::fromLatin1(skin) << QSize() << true;
}

// Preferences confirmed with OK and nothing changed leaves the main window
// as it was: its menu bar, toolbars and views where they were, at their
// sizes.
void tst_E2eLayout::preferencesOkKeepsTheLayout()
{
    QFETCH(QString, skin);
    QFETCH(QSize, screenChange);
    QFETCH(bool, maximised);
    if (screenChange.isValid() && !ScreenSize::canChange())
        QSKIP("the screen of this run keeps its size");
    const QSize screen = screenChange.isValid() ? ScreenSize::current() : QSize();
    E2eFixture::resetProfile();
    QSettings().setValue(QStringLiteral("Skins/defaultskin"), skin);
    E2eFixture fixture(E2eFixture::Mode::Program);
    const QString error = firstStart(fixture);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Console *console = fixture.console();
    QVERIFY(fitToScreen(console));
    QVERIFY(UserInput::standStill(console, Timeout));
    QString changed;
    const auto restoreScreen = qScopeGuard([&] {
        if (screenChange.isValid())
            ScreenSize::change(screen, &changed);
    });
    if (screenChange.isValid()) {
        const qreal dpi = console->screen()->logicalDotsPerInch();
        QVERIFY2(ScreenSize::change(screenChange, &changed), qPrintable(changed));
        QVERIFY(ScreenSize::settled(console, Timeout));
        QVERIFY(UserInput::standStill(console, Timeout));
        qInfo("the screen %dx%d, %.1f dots per inch (%.1f before)", screenChange.width(), screenChange.height(),
              console->screen()->logicalDotsPerInch(), dpi);
    }
    if (maximised) {
        QVERIFY(maximise(console));
        QVERIFY(UserInput::standStill(console, Timeout));
    }
    const QStringList before = layoutOf(console);
    const QString confirmed = SkinChoice::choose(console, skin);
    QVERIFY2(confirmed.isEmpty(), qPrintable(confirmed));
    QStringList after;
    E2eFixture::waitFor([&] { return UserInput::standStill(console, Timeout) && (after = layoutOf(console)) == before; },
                        Timeout);
    QCOMPARE(after, before);
}

ROVANE_TEST_MAIN(tst_E2eLayout)
#include "tst_e2e_layout.moc"
