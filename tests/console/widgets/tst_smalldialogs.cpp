/*
 * Exercises the small dialogs through child widgets found by object name. Tests fill the line
 * edits, press the form's Ok button through pressOk, then compare any message-box text with the
 * dialog's visibility, result and getters. Each data-driven body QFETCHes the columns its _data
 * function declares, in the same order. The wait dialog, the about popup and the background are
 * checked for their defaults, for showing and hiding, and for picture placement.
 */
#include "ModalHelper.h"
#include "WidgetTests.h"

#include <AboutDialog.h>
#include <Background.h>
#include <QSkinnedMessageBox.h>
#include <WaitDialog.h>
#include <addFolderDialog.h>
#include <changePasswordDialog.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

// Presses Ok on the dialog's form; returns the text of a message box that
// came up in answer, if any.
QString pressOk(QSkinnedDialog *dialog)
{
    QString message;
    // The watcher is armed before the click because the box may be shown from within it. The
    // handler records the box text and answers by clicking the box's last push button.
    QPointer<QTimer> watcher = onModal<QSkinnedMessageBox>([&](QSkinnedMessageBox *box) {
        message = box->text();
        box->findChildren<QPushButton *>().last()->click();
    });
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    // QPointer reads null once the timer is destroyed, so in that case this delete does nothing.
    delete watcher; // no box came up
    return message;
}

} // namespace

void SmallDialogsTest::waitDialogStartsWithDefaults()
{
    WaitDialog dialog;
    auto *bar = dialog.findChild<QProgressBar *>(QStringLiteral("waitProgress"));
    QCOMPARE(dialog.text(), QStringLiteral("Waiting content data from Dispatcher service..."));
    QCOMPARE(dialog.headerTitle(), QStringLiteral("Data streaming in progress...."));
    QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
    QVERIFY(!dialog.isResizable());
    // Freshly built, the dialog already reports 24 on a 0–100 bar with its text hidden.
    QCOMPARE(dialog.value(), 24);
    QCOMPARE(bar->maximum(), 100);
    QVERIFY(!bar->isTextVisible());

    dialog.start();
    QVERIFY(dialog.isVisible());
    dialog.setText(QStringLiteral("Retrieving jobs (3/10)..."));
    // The range is narrowed before the value is set, so 3 of 10 stays inside the bar's range.
    dialog.setRange(0, 10);
    dialog.setValue(3);
    QCOMPARE(dialog.value(), 3);
    dialog.setProgressVisible(false);
    QVERIFY(!dialog.isProgressVisible());
    dialog.stop();
    QVERIFY(!dialog.isVisible());
}

void SmallDialogsTest::addFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("priority");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("result");
    // Only an empty name is refused, so a single blank is accepted. Priority text reads back as a
    // number: 70000 comes back as 65535, and empty or non-numeric text gives 1, the value expected
    // with LowestPriority as the default. A refused dialog still reports the typed priority, 5.
    QTest::newRow("empty name refused") << "" << "5" << false << 5;
    QTest::newRow("one blank, empty priority") << " " << "" << true << 1;
    QTest::newRow("above range") << "Shots" << "70000" << true << 65535;
    QTest::newRow("not a number") << "Shots" << "x" << true << 1;
    QTest::newRow("plain") << "Shots" << "250" << true << 250;
}

void SmallDialogsTest::addFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, priority);
    QFETCH(bool, accepted);
    QFETCH(int, result);
    addFolderDialog dialog(addFolderDialog::LowestPriority);
    QCOMPARE(dialog.folderName(), QStringLiteral("Untitled"));
    QCOMPARE(dialog.headerTitle(), QStringLiteral("Add a new folder"));
    dialog.findChild<QLineEdit *>(QStringLiteral("name"))->setText(name);
    dialog.findChild<QLineEdit *>(QStringLiteral("priority"))->setText(priority);
    dialog.show();

    const QString message = pressOk(&dialog);
    // An accepted dialog shows no box and so returns an empty message.
    QCOMPARE(message, accepted ? QString() : QStringLiteral("The name of the new folder cannot be empty!"));
    QCOMPARE(dialog.isVisible(), !accepted);
    QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(dialog.folderName(), name);
    QCOMPARE(dialog.priority(), result);
}

void SmallDialogsTest::addFolderOffersDefaultPriority()
{
    addFolderDialog dialog(42);
    // The default priority passed to the constructor is prefilled as text in the priority field.
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("priority"))->text(), QStringLiteral("42"));
    QCOMPARE(dialog.priority(), 42);
}

void SmallDialogsTest::changePassword_data()
{
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("accepted");
    // Only a mismatch is refused. Two empty fields match, so that row is accepted.
    QTest::newRow("different") << "abc" << "abd" << false;
    QTest::newRow("same") << "abc" << "abc" << true;
    QTest::newRow("both empty") << "" << "" << true;
}

void SmallDialogsTest::changePassword()
{
    QFETCH(QString, newPassword);
    QFETCH(QString, confirmation);
    QFETCH(bool, accepted);
    changePasswordDialog dialog;
    dialog.findChild<QLineEdit *>(QStringLiteral("oldPassword"))->setText(QStringLiteral("old"));
    dialog.findChild<QLineEdit *>(QStringLiteral("newPassword"))->setText(newPassword);
    dialog.findChild<QLineEdit *>(QStringLiteral("newPasswordConfirm"))->setText(confirmation);
    dialog.show();

    const QString message = pressOk(&dialog);
    QCOMPARE(message, accepted ? QString()
                               : QStringLiteral("New password doesn't match with the confirmation field!"));
    QCOMPARE(dialog.isVisible(), !accepted);
    // The old password reads back unchanged whether or not the dialog was accepted.
    QCOMPARE(dialog.oldPassword(), QStringLiteral("old"));
    QCOMPARE(dialog.newPassword(), newPassword);
}

void SmallDialogsTest::aboutClosesOnClick()
{
    AboutDialog about(nullptr, Qt::Popup | Qt::FramelessWindowHint);
    auto *holder = about.findChild<QLabel *>(QStringLiteral("splashHolder"));
    QVERIFY(!holder->pixmap(Qt::ReturnByValue).isNull());
    about.show();
    QVERIFY(about.isVisible());
    // A left click on the splash label, at a point inside it, is enough to hide the popup.
    QTest::mouseClick(holder, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
    QVERIFY(!about.isVisible());
}

void SmallDialogsTest::backgroundCentresPicture_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QPoint>("position");
    // The picture is 240 x 240.
    QTest::newRow("larger area") << QSize(800, 600) << QPoint(280, 180);
    QTest::newRow("narrower than the picture") << QSize(100, 300) << QPoint(0, 30);
    QTest::newRow("odd difference") << QSize(241, 243) << QPoint(0, 1);
}

void SmallDialogsTest::backgroundCentresPicture()
{
    QFETCH(QSize, area);
    QFETCH(QPoint, position);
    Background background;
    QCOMPARE(background.minimumSize(), QSize(240, 240));
    QCOMPARE(background.picturePosition(area), position);

    // The grab checks a corner pixel for the fill colour at a size larger than the 240 minimum.
    background.resize(400, 300);
    const QImage shot = background.grab().toImage();
    QCOMPARE(shot.pixelColor(2, 2), QColor(53, 53, 53));
}
