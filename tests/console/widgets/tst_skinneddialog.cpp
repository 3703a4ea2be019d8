/*
 * Tests for QSkinnedDialog, where applySkin wraps a form (innerDialog) in a frameless frame that
 * has a header, header buttons and named border widgets. Each test builds a FormDialog and may set
 * its modality, title, name or size before applySkin. It then shows the dialog and drives it with
 * clicks, key presses, or mouse events sent straight to named frame parts. It checks visibility,
 * signals, titles, geometry and the rectangles kept in QSettings under geometryKey(name).
 * initTestCase empties the settings first. rememberedGeometry removes the keys it writes, and
 * storeDefaultSizeAsksFirst uses a separate name for each row.
 */
#include "ModalHelper.h"
#include "WidgetTests.h"

#include <QSkinnedDialog.h>
#include <QSkinnedMessageBox.h>
#include <WidgetsEnvironment.h>

#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A dialog with a small form, as the console's dialogs build one.
class FormDialog : public QSkinnedDialog
{
public:
    // The resizable flag goes straight to QSkinnedDialog. The layout and line edit are put on
    // innerDialog, the form the skin frames, so every test has content with a size hint and a
    // widget that can take key presses.
    explicit FormDialog(bool resizable = true)
        : QSkinnedDialog(nullptr, Qt::WindowFlags(), resizable)
    {
        auto *layout = new QVBoxLayout(innerDialog);
        layout->addWidget(new QLineEdit(innerDialog));
    }
    // Lets the test functions, which are not subclasses, reach innerDialog to set modality, titles
    // and sizes on the form itself.
    QDialog *inner() const { return innerDialog; }
};

// Tests pick these buttons by index into this list, so a change to the shared object name or to
// the order the header creates its buttons breaks the close and store-size tests.
QList<QPushButton *> headerButtons(QWidget *dialog)
{
    // close, store default size, refresh: in the order they are created
    return dialog->findChildren<QPushButton *>(QStringLiteral("skinnedDialogCloseButton"));
}

// Builds the local position from the global one so the receiver sees a consistent pair. The event
// goes through sendEvent, so it is handled before this returns, and a test can check geometry
// right after each call without waiting on the event loop.
void sendMouse(QWidget *target, QEvent::Type type, const QPoint &global)
{
    // A move carries no button of its own but LeftButton as held, which is a drag. A press carries
    // LeftButton in both. A release carries LeftButton as the button and nothing as held.
    QMouseEvent event(type, target->mapFromGlobal(global), global,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

} // namespace

void SkinnedDialogTest::initTestCase()
{
    // Empties the application's settings so that geometry stored by an earlier run cannot change
    // the size or place at which these dialogs open.
    QSettings().clear();
}

// Four rows that cross modal and modeless with the two ways of closing: the Escape key and the
// header's close button.
void SkinnedDialogTest::escapeRejectsModalAndClosesModeless_data()
{
    QTest::addColumn<bool>("modal");
    QTest::addColumn<bool>("useCloseButton");
    QTest::newRow("modal, Escape") << true << false;
    QTest::newRow("modal, close button") << true << true;
    QTest::newRow("modeless, Escape") << false << false;
    QTest::newRow("modeless, close button") << false << true;
}

// Whichever way it is closed, modal or not, the dialog must end the same way: hidden, with exactly
// one rejected and one finished signal, and result Rejected.
void SkinnedDialogTest::escapeRejectsModalAndClosesModeless()
{
    QFETCH(bool, modal);
    QFETCH(bool, useCloseButton);
    FormDialog dialog;
    // Modality is set on the form before applySkin. The isModal comparison below then shows that
    // it reached the frame.
    if (modal)
        dialog.inner()->setWindowModality(Qt::ApplicationModal);
    dialog.applySkin();
    QSignalSpy finished(&dialog, &QDialog::finished);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.isModal(), modal);

    if (useCloseButton)
        headerButtons(&dialog).at(0)->click();
    else
        QTest::keyClick(dialog.inner(), Qt::Key_Escape);

    QVERIFY(!dialog.isVisible());
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// Modality and a title set on the form before applySkin move to the frame. The form's own title
// wins over the "Untitled" set on the frame, and the frame becomes frameless with its header and
// borders.
void SkinnedDialogTest::modalityMovesToFrame()
{
    FormDialog dialog;
    dialog.inner()->setWindowModality(Qt::ApplicationModal);
    dialog.inner()->setWindowTitle(QStringLiteral("Add a new folder"));
    dialog.setWindowTitle(QStringLiteral("Untitled"));
    dialog.applySkin();
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    QVERIFY(dialog.isModal());
    // Only the frame stays modal. A modal form inside a modal frame would give two modal windows.
    QVERIFY(!dialog.inner()->isModal());
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    // The header shows the form's title, not the frame's earlier "Untitled", so applySkin reads
    // the title from innerDialog.
    QCOMPARE(dialog.headerTitle(), QStringLiteral("Add a new folder"));
    // Finding these children by name is how the tests reach the header and borders, so the names
    // are part of what is checked.
    QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("skinnedDialogHeader")));
    QVERIFY(dialog.findChild<QWidget *>(QStringLiteral("skinnedDialogBottomRightBorder")));

    // A title given before the skin, then the real one: the header and the
    // window manager's name of the window both carry the last.
    dialog.setWindowTitle(QStringLiteral("Renamed"));
    // After the skin, one setWindowTitle on the frame must update the header, the form and the
    // frame alike.
    QCOMPARE(dialog.headerTitle(), QStringLiteral("Renamed"));
    QCOMPARE(dialog.inner()->windowTitle(), QStringLiteral("Renamed"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Renamed"));
}

// Each row gives a dialog name, what is stored under its key (an invalid QVariant means nothing is
// stored) and whether the stored rectangle should become the dialog's geometry.
void SkinnedDialogTest::rememberedGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("applied");
    QTest::newRow("nothing stored") << "g1" << QVariant() << false;
    QTest::newRow("valid") << "g2" << QVariant(QRect(40, 50, 320, 240)) << true;
    // Right edge 30 is left of left edge 40, so the width is 30 - 40 + 1 = -9. This rectangle must
    // be ignored like an empty one.
    QTest::newRow("right left of left") << "g3" << QVariant(QRect(QPoint(40, 50), QPoint(30, 200)))
                                        << false;
    QTest::newRow("zero width") << "g4" << QVariant(QRect(40, 50, 0, 200)) << false;
    QTest::newRow("not a rectangle") << "g5" << QVariant(QStringLiteral("wide")) << false;
    // An empty name means setDialogName is never called, and the key read is the one for
    // "defaultSkinnedDialog".
    QTest::newRow("shared default name") << "" << QVariant(QRect(60, 70, 300, 220)) << true;
}

void SkinnedDialogTest::rememberedGeometry()
{
    QFETCH(QString, name);
    QFETCH(QVariant, stored);
    QFETCH(bool, applied);
    // The key the dialog is expected to read. An unnamed dialog is expected to use
    // "defaultSkinnedDialog".
    const QString dialogName = name.isEmpty() ? QStringLiteral("defaultSkinnedDialog") : name;
    if (stored.isValid())
        QSettings().setValue(QSkinnedDialog::geometryKey(dialogName), stored);

    // A dialog whose name has no key gives the geometry a dialog takes when nothing usable is
    // stored. Rejected rows must match it.
    FormDialog reference;
    reference.setDialogName(QStringLiteral("never stored"));
    reference.applySkin();

    // Two dialogs of the same name both read it.
    for (int i = 0; i < 2; ++i) {
        FormDialog dialog;
        if (!name.isEmpty())
            dialog.setDialogName(name);
        dialog.applySkin();
        if (applied)
            QCOMPARE(dialog.geometry(), stored.toRect());
        else
            QCOMPARE(dialog.geometry(), reference.geometry());
    }
    // Removing the key keeps later rows clean. This matters most for the default name, which every
    // unnamed dialog in these tests would read.
    QSettings().remove(QSkinnedDialog::geometryKey(dialogName));
}

// Rows: a form resized before the skin, a frame resized before the skin, and a form smaller than
// content that needs 250 pixels of height.
void SkinnedDialogTest::firstSizeShowsTheForm_data()
{
    QTest::addColumn<QSize>("formSize");
    QTest::addColumn<QSize>("frameSize");
    QTest::addColumn<int>("contentHeight");
    QTest::newRow("form built at a size") << QSize(418, 384) << QSize() << 0;
    QTest::newRow("frame given a size") << QSize() << QSize(659, 548) << 0;
    // The form asks for 100 pixels of height, but its content needs at least 250, so the content
    // must win.
    QTest::newRow("content taller than the form") << QSize(300, 100) << QSize() << 250;
}

// A dialog opens at the size its form was built with (or that its frame was
// given), never smaller than its content needs, instead of shrinking to the
// smallest size its layout allows.
void SkinnedDialogTest::firstSizeShowsTheForm()
{
    QFETCH(QSize, formSize);
    QFETCH(QSize, frameSize);
    QFETCH(int, contentHeight);
    FormDialog dialog;
    // The tall widget goes in before applySkin, so the frame's first size must already allow for
    // it.
    if (contentHeight > 0) {
        auto *tall = new QWidget(dialog.inner());
        tall->setMinimumHeight(contentHeight);
        dialog.inner()->layout()->addWidget(tall);
    }
    // An invalid QSize means the row leaves that widget alone. Only one of the two sizes is given
    // in each row.
    if (formSize.isValid())
        dialog.inner()->resize(formSize);
    if (frameSize.isValid())
        dialog.resize(frameSize);
    dialog.applySkin();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    if (formSize.isValid()) {
        // At least, not exactly: the frame may make the form larger than asked, for instance to
        // honour its content, but never smaller.
        QVERIFY2(dialog.inner()->width() >= formSize.width()
                     && dialog.inner()->height() >= formSize.height(),
                 qPrintable(QStringLiteral("form %1x%2").arg(dialog.inner()->width()).arg(dialog.inner()->height())));
    }
    // A size given to the frame itself is kept exactly.
    if (frameSize.isValid())
        QCOMPARE(dialog.size(), frameSize);
    // In every row the form is at least as tall as its layout's minimum and as its tall content,
    // so nothing is cut.
    QVERIFY(dialog.inner()->height() >= dialog.inner()->minimumSizeHint().height());
    QVERIFY(dialog.inner()->height() >= contentHeight);
}

// The answer is the text of the message-box button to press. An empty answer closes the box
// without choosing, and only Yes stores.
void SkinnedDialogTest::storeDefaultSizeAsksFirst_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("stored");
    QTest::newRow("Yes") << "Yes" << true;
    QTest::newRow("No") << "No" << false;
    QTest::newRow("closed") << "" << false;
}

void SkinnedDialogTest::storeDefaultSizeAsksFirst()
{
    QFETCH(QString, answer);
    QFETCH(bool, stored);
    // A name for each row, so a rectangle stored by the Yes row cannot make the No or closed rows
    // look stored.
    const QString name = QStringLiteral("sizeTest ") + answer;
    FormDialog dialog;
    dialog.setDialogName(name);
    // The test asks for the store-size button and checks below that it really shows before
    // clicking it.
    dialog.setDefaultSizeButtonVisible(true);
    dialog.applySkin();
    // Geometry is set after applySkin, on the frame, so this frame rectangle is what Yes must
    // store.
    dialog.setGeometry(100, 120, 330, 210);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QString asked;
    // The handler is given before the click that opens the box. It records the question, then
    // presses the button whose text equals the answer, or closes the box when the answer is empty.
    onModal<QSkinnedMessageBox>([&](QSkinnedMessageBox *box) {
        asked = box->text();
        if (answer.isEmpty()) {
            box->close();
            return;
        }
        for (QPushButton *button : box->findChildren<QPushButton *>())
            if (button->text() == answer)
                button->click();
    });
    // Index 1 is the store-default-size button, created after the close button.
    QPushButton *storeButton = headerButtons(&dialog).at(1);
    QVERIFY(storeButton->isVisible());
    storeButton->click();

    QCOMPARE(asked, QStringLiteral("Are you sure you want to set the default size and position "
                                   "for this dialog ?"));
    // The key exists only if the user answered Yes. No and closing must leave settings untouched.
    const QVariant value = QSettings().value(QSkinnedDialog::geometryKey(name));
    QCOMPARE(value.isValid(), stored);
    if (stored)
        QCOMPARE(value.toRect(), QRect(100, 120, 330, 210));
}

// A drag on the left border keeps the right edge at 400 and puts the left edge under the pointer,
// until the width reaches the frame's minimum of 200. Past that point nothing moves. Resizing
// picks up again only once the pointer comes back left of the edge where it stopped.
void SkinnedDialogTest::borderStopsAtMinimumWidth()
{
    FormDialog dialog;
    dialog.applySkin();
    // The minimum is set on the frame after applySkin, and that is the limit the border must
    // respect.
    dialog.setMinimumWidth(200);
    dialog.setGeometry(100, 100, 300, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget *left = dialog.findChild<QWidget *>(QStringLiteral("skinnedDialogLeftBorder"));
    QVERIFY(left);
    // A resizable border shows the horizontal resize cursor. A fixed dialog shows an arrow
    // instead.
    QCOMPARE(left->cursor().shape(), Qt::SizeHorCursor);

    // The press is at x 100, exactly the frame's left edge.
    const QPoint start(100, 150);
    sendMouse(left, QEvent::MouseButtonPress, start);
    sendMouse(left, QEvent::MouseMove, start + QPoint(50, 0));
    // Pointer at 150: left edge 150, width 400 - 150 = 250.
    QCOMPARE(dialog.width(), 250);
    QCOMPARE(dialog.x(), 150);
    sendMouse(left, QEvent::MouseMove, start + QPoint(100, 0)); // reaches the minimum
    // Pointer at 200: width 400 - 200 = 200, exactly the minimum.
    QCOMPARE(dialog.width(), 200);
    QCOMPARE(dialog.x(), 200);
    sendMouse(left, QEvent::MouseMove, start + QPoint(140, 0)); // beyond: nothing moves
    // Pointer at 240 would give 160, below the minimum, so the frame stays at x 200, width 200.
    QCOMPARE(dialog.width(), 200);
    QCOMPARE(dialog.x(), 200);
    sendMouse(left, QEvent::MouseMove, start + QPoint(120, 0)); // back, not yet past the limit
    QCOMPARE(dialog.width(), 200);
    QCOMPARE(dialog.x(), 200);
    sendMouse(left, QEvent::MouseMove, start + QPoint(90, 0)); // past it: resizing resumes
    // Pointer at 190 is left of the stopped edge at 200: left edge 190, width 400 - 190 = 210.
    QCOMPARE(dialog.width(), 210);
    QCOMPARE(dialog.x(), 190);
    sendMouse(left, QEvent::MouseButtonRelease, start + QPoint(90, 0));
}

// A dialog built with resizable false shows an arrow on its borders, and a drag on the right edge
// leaves the geometry unchanged.
void SkinnedDialogTest::notResizableIgnoresBorders()
{
    FormDialog dialog(false);
    dialog.applySkin();
    dialog.setGeometry(100, 100, 300, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget *right = dialog.findChild<QWidget *>(QStringLiteral("skinnedDialogRightBorder"));
    QCOMPARE(right->cursor().shape(), Qt::ArrowCursor);
    // The press is at x 400, the right edge of a 300-pixel dialog placed at x 100.
    sendMouse(right, QEvent::MouseButtonPress, QPoint(400, 150));
    sendMouse(right, QEvent::MouseMove, QPoint(450, 150));
    QCOMPARE(dialog.geometry(), QRect(100, 100, 300, 200));
}

// A drag on the header moves the dialog by the pointer's offset from the press, stops at release,
// and does nothing while the dialog is maximized.
void SkinnedDialogTest::headerDragsUnlessMaximized()
{
    FormDialog dialog;
    dialog.applySkin();
    dialog.setGeometry(100, 100, 300, 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget *header = dialog.findChild<QWidget *>(QStringLiteral("skinnedDialogHeader"));
    sendMouse(header, QEvent::MouseButtonPress, QPoint(150, 110));
    sendMouse(header, QEvent::MouseMove, QPoint(170, 140));
    sendMouse(header, QEvent::MouseMove, QPoint(180, 150));
    sendMouse(header, QEvent::MouseButtonRelease, QPoint(180, 150));
    // Press at (150, 110), last move at (180, 150): offset (30, 40), so (100, 100) becomes (130,
    // 140). The middle move must not add up twice.
    QCOMPARE(dialog.pos(), QPoint(130, 140));
    sendMouse(header, QEvent::MouseMove, QPoint(250, 250)); // released: no move
    QCOMPARE(dialog.pos(), QPoint(130, 140));

    // Maximizing goes through the window system, so the state is polled rather than read at once.
    dialog.showMaximized();
    QTRY_VERIFY(dialog.isMaximized());
    const QPoint maximized = dialog.pos();
    sendMouse(header, QEvent::MouseButtonPress, QPoint(150, 10));
    sendMouse(header, QEvent::MouseMove, QPoint(190, 60));
    // While maximized, a header drag of (40, 50) must leave the dialog where maximizing put it.
    QCOMPARE(dialog.pos(), maximized);
}

// Every row drags by (40, 30) from a 300x200 dialog at (100, 100). The header moves the whole
// dialog. The top-left corner moves that corner, giving 300 - 40 = 260 by 200 - 30 = 170 at (140,
// 130). The bottom-right corner grows the dialog to 340x230 in place.
void SkinnedDialogTest::dragFollowsThePointerThroughLateMoves_data()
{
    QTest::addColumn<QString>("grip");    // the part of the frame dragged
    QTest::addColumn<QPoint>("at");       // where it is pressed
    QTest::addColumn<QRect>("dragged");   // the dialog once dragged by (40, 30)
    QTest::newRow("header") << QStringLiteral("skinnedDialogHeader") << QPoint(150, 110)
                            << QRect(140, 130, 300, 200);
    QTest::newRow("top-left corner") << QStringLiteral("skinnedDialogTopLeftBorder") << QPoint(101, 101)
                                     << QRect(140, 130, 260, 170);
    QTest::newRow("bottom-right corner") << QStringLiteral("skinnedDialogBottomRightBorder")
                                         << QPoint(398, 298) << QRect(100, 100, 340, 230);
}

// On a busy desktop the window system confirms a step of the drag after
// the next one was asked for, and the dialog is put back where that step
// left it for a moment: the drag still ends where the pointer does.
void SkinnedDialogTest::dragFollowsThePointerThroughLateMoves()
{
    QFETCH(QString, grip);
    QFETCH(QPoint, at);
    QFETCH(QRect, dragged);
    FormDialog dialog;
    dialog.applySkin();
    const QRect start(100, 100, 300, 200);
    dialog.setGeometry(start);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget *part = dialog.findChild<QWidget *>(grip);
    QVERIFY(part);
    sendMouse(part, QEvent::MouseButtonPress, at);
    sendMouse(part, QEvent::MouseMove, at + QPoint(20, 15));
    // The first move must really have changed the geometry, or the reset below would undo nothing.
    QVERIFY(dialog.geometry() != start);
    dialog.setGeometry(start); // the late confirmation of where the press found it
    // The result must come from the geometry at the press plus the whole pointer offset. Offsets
    // added to the current geometry would end, after the reset, one step short: at start plus (20,
    // 15) for the header.
    sendMouse(part, QEvent::MouseMove, at + QPoint(40, 30));
    sendMouse(part, QEvent::MouseButtonRelease, at + QPoint(40, 30));
    QCOMPARE(dialog.geometry(), dragged);
}

// A title too long for a 200-pixel header gets its full text as the label's tooltip, and a title
// that fits clears the tooltip again.
void SkinnedDialogTest::longTitleElidedWithToolTip()
{
    FormDialog dialog;
    dialog.applySkin();
    const QString title = QStringLiteral("A title far too long for the header of such a small "
                                         "dialog, so it has to be cut at its end");
    dialog.setWindowTitle(title);
    dialog.resize(200, 120);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget *label = dialog.findChild<QWidget *>(QStringLiteral("skinnedDialogHeaderLabel"));
    // Painting now, at the small size, before the tooltip is read, instead of leaving it to a
    // later pass of the event loop.
    label->repaint();
    QCOMPARE(label->toolTip(), title);

    dialog.setWindowTitle(QStringLiteral("Short"));
    QCOMPARE(label->toolTip(), QString());
}

// The skinned-windows setting in force when the dialog is built decides its kind. Turning it back
// on before applySkin still gives a plain Tool window with its own title and no skinned header.
void SkinnedDialogTest::unskinnedUsesOwnTitle()
{
    WidgetsEnvironment::setSkinnedWindows(false);
    FormDialog dialog;
    WidgetsEnvironment::setSkinnedWindows(true);
    dialog.applySkin();
    dialog.setWindowTitle(QStringLiteral("Plain"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Plain"));
    QVERIFY(!dialog.findChild<QWidget *>(QStringLiteral("skinnedDialogHeader")));
    QCOMPARE(dialog.windowType(), Qt::Tool);
}
