/*
 * Tests for QSkinnedDockWidget, a dock with its own header (title label plus rename, pin, hide and
 * close buttons), ten named border widgets, and a content widget that can be replaced. DockFixture
 * builds and shows a main window with one such dock on its left. Tests reach the dock's parts by
 * object name and click them. They answer the rename dialog and its warning with onModal and the
 * hide button's menu with onPopup, then check titles, signals, dock features, border visibility
 * and cursors, the dock area and positions after drags.
 */
#include "ModalHelper.h"
#include "WidgetTests.h"

#include <QSkinnedDockWidget.h>
#include <QSkinnedInputDialog.h>
#include <QSkinnedMessageBox.h>
#include <WidgetsEnvironment.h>

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

struct DockFixture
{
    // The dock gets its content and its place in the window before the window is shown, so tests
    // start from a laid-out, visible dock.
    explicit DockFixture(bool resizable = true, const QString &title = QStringLiteral("Queue"))
    {
        window.resize(800, 600);
        window.setCentralWidget(new QLabel(QStringLiteral("centre")));
        dock = new QSkinnedDockWidget(title, &window, Qt::WindowFlags(), resizable);
        dock->setContentWidget(new QLabel(QStringLiteral("jobs")));
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);
        window.show();
    }
    // Several header buttons share one object name and are told apart by index. value() gives
    // nullptr instead of asserting when there are fewer buttons than the index.
    QPushButton *button(const char *name, int index = 0) const
    {
        return dock->findChildren<QPushButton *>(QLatin1String(name)).value(index);
    }
    // Collects every descendant whose object name starts with "skinnedDock" and ends with
    // "Border". The tests expect exactly ten.
    QList<QWidget *> borders() const
    {
        QList<QWidget *> edges;
        for (QWidget *child : dock->findChildren<QWidget *>())
            if (child->objectName().startsWith(QLatin1String("skinnedDock"))
                && child->objectName().endsWith(QLatin1String("Border")))
                edges.append(child);
        return edges;
    }
    QMainWindow window;
    // A child of window, so it is deleted with the fixture's window.
    QSkinnedDockWidget *dock;
};

// Runs an action on the next popup menu.
void onPopup(std::function<void(QMenu *)> action)
{
    // Polls every 10 ms for a visible QMenu as the active popup, then stops, schedules its own
    // deletion and runs the action once. It is started before the click, because the checks that
    // follow the click expect the menu to have been handled while the click ran.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(menu);
    });
    timer->start();
}

} // namespace

// Rows give what is typed, whether OK or Cancel is pressed, the title expected after that, and
// whether an empty-name warning must appear.
void SkinnedDockTest::renameAsksAndEmitsOnce_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("warned");
    QTest::newRow("new name") << "Renders" << true << "Renders" << false;
    QTest::newRow("cancelled") << "Renders" << false << "Queue" << false;
    QTest::newRow("empty name") << "" << true << "Queue" << true;
}

// Renaming offers the current title, changes the title and header only for an accepted non-empty
// name, and emits dockRenamed exactly once and only then.
void SkinnedDockTest::renameAsksAndEmitsOnce()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QString, title);
    QFETCH(bool, warned);
    DockFixture fixture;
    QSignalSpy renamed(fixture.dock, &QSkinnedDockWidget::dockRenamed);
    QString proposed;
    QString warning;
    // The warning handler is set inside the input-dialog handler, before OK is pressed, because OK
    // with an empty name is what raises the warning box.
    onModal<QSkinnedInputDialog>([&](QSkinnedInputDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        // The text the rename dialog opens with, which must be the current title "Queue".
        proposed = edit->text();
        edit->setText(typed);
        if (warned)
            onModal<QSkinnedMessageBox>([&](QSkinnedMessageBox *box) {
                warning = box->text();
                // The warning box is dismissed through its last button.
                box->findChildren<QPushButton *>().last()->click();
            });
        dialog->findChild<QPushButton *>(accept ? QStringLiteral("okButton")
                                                : QStringLiteral("cancelButton"))
            ->click();
    });
    fixture.button("skinnedDockRenameButton")->click();

    QCOMPARE(proposed, QStringLiteral("Queue"));
    QCOMPARE(fixture.dock->windowTitle(), title);
    QCOMPARE(fixture.dock->headerTitle(), title);
    // Cancel and an empty name both keep "Queue" and must emit nothing. A real new name emits
    // once.
    QCOMPARE(renamed.count(), title == QLatin1String("Queue") ? 0 : 1);
    QCOMPARE(warning, warned ? QStringLiteral("View title cannot be empty!") : QString());
    if (!renamed.isEmpty())
        QCOMPARE(renamed.first().first().toString(), title);
}

// Pinning must leave only DockWidgetClosable, and unpinning must restore closable, movable and
// floatable together.
void SkinnedDockTest::pinLimitsFeatures()
{
    DockFixture fixture;
    const auto all = QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                     | QDockWidget::DockWidgetFloatable;
    fixture.dock->setPinned(true);
    QCOMPARE(fixture.dock->features(), QDockWidget::DockWidgetFeatures(QDockWidget::DockWidgetClosable));
    fixture.dock->setPinned(false);
    QCOMPARE(fixture.dock->features(), all);

    // The pin button toggles; the second button of that name is the pin.
    QPushButton *pinButton = fixture.button("skinnedDockCloseButton", 1);
    // Clicking the pin button sets the same state and features as setPinned(true).
    pinButton->click();
    QVERIFY(fixture.dock->isPinned());
    QCOMPARE(fixture.dock->features(), QDockWidget::DockWidgetFeatures(QDockWidget::DockWidgetClosable));
    pinButton->click();
    QVERIFY(!fixture.dock->isPinned());

    // A double click on the header of a pinned dock still floats it.
    fixture.dock->setPinned(true);
    // Even with DockWidgetFloatable removed by the pin, a double click on the header must float
    // the dock.
    auto *header = fixture.dock->findChild<QWidget *>(QStringLiteral("skinnedDockWidgetHeader"));
    QTest::mouseDClick(header, Qt::LeftButton);
    QVERIFY(fixture.dock->isFloating());
}

// The same checks for a resizable dock and a fixed one. They differ only in the cursor a floating
// border shows.
void SkinnedDockTest::floatingShowsBordersAndHidesPin_data()
{
    QTest::addColumn<bool>("resizable");
    QTest::newRow("resizable") << true;
    QTest::newRow("fixed") << false;
}

// Docked, all ten borders are hidden and show arrows. Floating shows them and hides the pin
// button. Docking again restores the docked state exactly.
void SkinnedDockTest::floatingShowsBordersAndHidesPin()
{
    QFETCH(bool, resizable);
    DockFixture fixture(resizable);
    const QList<QWidget *> borders = fixture.borders();
    QCOMPARE(borders.size(), 10);
    QPushButton *pinButton = fixture.button("skinnedDockCloseButton", 1);
    for (QWidget *border : borders) {
        QVERIFY(border->isHidden());
        QCOMPARE(border->cursor().shape(), Qt::ArrowCursor);
    }

    fixture.dock->setFloating(true);
    QVERIFY(pinButton->isHidden());
    for (QWidget *border : borders)
        QVERIFY(!border->isHidden());
    auto *top = fixture.dock->findChild<QWidget *>(QStringLiteral("skinnedDockTopBorder"));
    // Only a resizable floating dock shows a resize cursor on its top border.
    QCOMPARE(top->cursor().shape(), resizable ? Qt::SizeVerCursor : Qt::ArrowCursor);

    fixture.dock->setFloating(false);
    QVERIFY(!pinButton->isHidden());
    for (QWidget *border : borders) {
        QVERIFY(border->isHidden());
        QCOMPARE(border->cursor().shape(), Qt::ArrowCursor);
    }
}

// Content replaced while docked and while floating.
void SkinnedDockTest::laterContentTakesTheFramesPlace_data()
{
    QTest::addColumn<bool>("floating");
    QTest::newRow("docked") << false;
    QTest::newRow("floating") << true;
}

// The console frames and places a dock first, then builds the view in it.
void SkinnedDockTest::laterContentTakesTheFramesPlace()
{
    // setFloating comes first, as the comment above says, so the new view meets an already framed
    // and placed dock.
    QFETCH(bool, floating);
    DockFixture fixture;
    fixture.dock->setFloating(floating);
    // A QPointer turns null when its widget is deleted, which shows whether setContentWidget
    // disposes of the content it replaces.
    const QPointer<QWidget> first = fixture.dock->contentWidget();
    // The new view is made a child of contentParent before it is handed over, as the console
    // builds its views.
    auto *view = new QLabel(QStringLiteral("nodes"), fixture.dock->contentParent());

    fixture.dock->setContentWidget(view);
    QVERIFY(first.isNull());
    QCOMPARE(fixture.dock->contentWidget(), view);
    QCOMPARE(view->parentWidget(), fixture.dock->contentParent());
    // Replacing content must not rebuild the frame: still ten borders and a single hide button.
    QCOMPARE(fixture.borders().size(), 10);
    QCOMPARE(fixture.dock->findChildren<QPushButton *>(QStringLiteral("skinnedDockHideButton")).size(), 1);
    // The view becomes visible only once the dock lays it out, so this is polled.
    QTRY_VERIFY(view->isVisible());
    // The view's rectangle in the dock's own coordinates must be non-empty and lie wholly inside
    // the dock.
    const QRect inDock(view->mapTo(fixture.dock, QPoint(0, 0)), view->size());
    QVERIFY(fixture.dock->rect().contains(inDock));
    QVERIFY(!inDock.isEmpty());
}

// dockRight is reached by name through the meta-object, so invokeMethod returns false if no such
// slot or invokable exists. The dock must end docked, visible and on the right.
void SkinnedDockTest::dockToTheRight()
{
    DockFixture fixture;
    fixture.dock->setFloating(true);
    QVERIFY(QMetaObject::invokeMethod(fixture.dock, "dockRight"));
    QVERIFY(!fixture.dock->isFloating());
    QCOMPARE(fixture.window.dockWidgetArea(fixture.dock), Qt::RightDockWidgetArea);
    QVERIFY(fixture.dock->isVisible());
}

// The hide button's menu lists "Hide view", a separator and the two dock actions. When a
// views-menu factory is set, it adds a separator and the factory's entries. Triggering the first
// entry hides the dock. The loop runs once without a factory and once with one.
void SkinnedDockTest::hideButtonMenuHidesDock()
{
    for (bool withViews : {false, true}) {
        DockFixture fixture;
        if (withViews)
            WidgetsEnvironment::setViewsMenuFactory([] {
                auto *menu = new QMenu;
                menu->addAction(QStringLiteral("Queue 1"));
                return menu;
            });
        QStringList entries;
        onPopup([&](QMenu *menu) {
            for (QAction *action : menu->actions())
                entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
            menu->actions().first()->trigger();
            menu->close();
        });
        fixture.button("skinnedDockHideButton")->click();
        // Clearing the factory keeps the next iteration and later tests from seeing its entries.
        WidgetsEnvironment::setViewsMenuFactory(nullptr);

        QStringList expected{QStringLiteral("Hide view"), QStringLiteral("-"),
                             QStringLiteral("Dock to the left"), QStringLiteral("Dock to the right")};
        if (withViews)
            expected << QStringLiteral("-") << QStringLiteral("Queue 1");
        QCOMPARE(entries, expected);
        QVERIFY(fixture.dock->isHidden());
    }
}

// The close button emits the dock's destroyed signal once, with the dock as argument. The button
// itself neither hides nor deletes the dock.
void SkinnedDockTest::closeButtonOnlyEmits()
{
    DockFixture fixture;
    QSignalSpy closed(fixture.dock, &QSkinnedDockWidget::destroyed);
    fixture.button("skinnedDockCloseButton", 0)->click();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().value<QDockWidget *>(), fixture.dock);
    QVERIFY(fixture.dock->isVisible());
}

// While docked, dragging the header must neither move nor float the dock. Once floating, a header
// drag moves it by the pointer's offset.
void SkinnedDockTest::floatingHeaderDragsDock()
{
    DockFixture fixture;
    auto *header = fixture.dock->findChild<QWidget *>(QStringLiteral("skinnedDockWidgetHeader"));
    // Like the dialog tests' sendMouse, but it returns whether the header accepted the event.
    auto send = [header](QEvent::Type type, const QPoint &global) {
        QMouseEvent event(type, header->mapFromGlobal(global), global,
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(header, &event);
        return event.isAccepted();
    };
    // Docked, the header does not move the dock itself.
    const QPoint docked = fixture.dock->pos();
    // Points taken from the header itself, so the press lands on it wherever the window put the
    // dock.
    send(QEvent::MouseButtonPress, header->mapToGlobal(QPoint(5, 5)));
    send(QEvent::MouseMove, header->mapToGlobal(QPoint(6, 6)));
    send(QEvent::MouseButtonRelease, header->mapToGlobal(QPoint(6, 6)));
    QCOMPARE(fixture.dock->pos(), docked);
    QVERIFY(!fixture.dock->isFloating());

    fixture.dock->setFloating(true);
    fixture.dock->move(200, 150);
    const QPoint start = fixture.dock->pos();
    // Floating, the header must accept the press, since that is what starts its drag.
    QVERIFY(send(QEvent::MouseButtonPress, QPoint(300, 160)));
    send(QEvent::MouseMove, QPoint(340, 190));
    send(QEvent::MouseButtonRelease, QPoint(340, 190));
    // Press at (300, 160), release at (340, 190): the dock moves by (40, 30).
    QCOMPARE(fixture.dock->pos(), start + QPoint(40, 30));
}

// A view name wider than the dock ends in an ellipsis: the dock may be as
// narrow as its header's buttons, and they all stay whole.
void SkinnedDockTest::longNameGivesWayToButtons()
{
    // A title far wider than any narrow dock.
    const QString name = QStringLiteral("Submission panel of the lighting department, second floor");
    DockFixture fixture(true, name);
    auto *header = fixture.dock->findChild<QWidget *>(QStringLiteral("skinnedDockWidgetHeader"));
    auto *label = fixture.dock->findChild<QLabel *>(QStringLiteral("skinnedDockWidgetHeaderLabel"));
    QVERIFY(header && label);
    // The header's minimum width stays below the title's pixel width, so a long title cannot widen
    // the dock.
    QVERIFY(header->minimumWidth() < header->fontMetrics().horizontalAdvance(name));

    // Asking for one pixel gives the narrowest width the main window allows the dock.
    fixture.window.resizeDocks({fixture.dock}, {1}, Qt::Horizontal);
    // Resizing docks takes effect through layout, so the test waits until the header is narrower
    // than the label would like.
    QTRY_VERIFY(header->width() < label->sizeHint().width());
    const QList<QPushButton *> buttons = header->findChildren<QPushButton *>();
    QVERIFY(!buttons.isEmpty());
    for (QPushButton *button : buttons) {
        // Hidden buttons take no place, so only shown ones must fit whole inside the header.
        if (button->isVisible())
            QVERIFY2(header->rect().contains(button->geometry()), qPrintable(button->objectName()));
    }
    // Eliding changes only what is painted: the dock keeps the full title, and the tooltip shows
    // it too.
    QCOMPARE(fixture.dock->headerTitle(), name);
    QCOMPARE(label->toolTip(), name);
}
