#include "ModalHelper.h"
#include <RovaneRelease.h>
#include "WidgetTests.h"

#include <QSkinnedInputDialog.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

namespace {

void press(QWidget *dialog, bool ok)
{
    dialog->findChild<QPushButton *>(ok ? QStringLiteral("okButton") : QStringLiteral("cancelButton"))
        ->click();
}

} // namespace

void InputDialogTest::getInteger_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("result");
    QTest::newRow("empty, range 1-10") << 1 << "" << true << 5;
    QTest::newRow("empty, range 0-10") << 0 << "" << true << 0;
    QTest::newRow("7 then Cancel") << 1 << "7" << false << 7;
    QTest::newRow("above maximum") << 1 << "12" << true << 5;
    QTest::newRow("not a number") << 1 << "abc" << true << 5;
    QTest::newRow("in range") << 1 << "10" << true << 10;
}

void InputDialogTest::getInteger()
{
    QFETCH(int, minimum);
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(int, result);
    QString shown;
    onModal<QSkinnedInputDialog>([&](QSkinnedInputDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        shown = edit->text();
        edit->setText(typed);
        press(dialog, accept);
    });
    bool ok = !accept;
    const int value = QSkinnedInputDialog::getInteger(nullptr, QStringLiteral("Rovane " ROVANE_RELEASE),
                                                      QStringLiteral("Priority:"), 5, minimum, 10,
                                                      &ok);
    QCOMPARE(shown, QStringLiteral("5"));
    QCOMPARE(value, result);
    QCOMPARE(ok, accept);
}

void InputDialogTest::getTextOkAndCancel()
{
    for (bool accept : {true, false}) {
        bool ok = !accept;
        bool dateShown = true;
        onModal<QSkinnedInputDialog>([&](QSkinnedInputDialog *dialog) {
            dateShown = !dialog->findChild<QDateTimeEdit *>()->isHidden();
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            edit->setText(QStringLiteral("secret"));
            press(dialog, accept);
        });
        const QString text = QSkinnedInputDialog::getText(nullptr, QStringLiteral("Rovane " ROVANE_RELEASE),
                                                          QStringLiteral("Password:"),
                                                          QLineEdit::Password,
                                                          QStringLiteral("old"), &ok);
        QCOMPARE(text, QStringLiteral("secret"));
        QCOMPARE(ok, accept);
        QVERIFY(!dateShown);
    }
}

void InputDialogTest::typingReplacesTheOfferedText_data()
{
    QTest::addColumn<bool>("integer");
    QTest::newRow("text") << false;
    QTest::newRow("integer") << true;
}

// Keys go to whatever has the focus when the box comes up, as a user's do.
void InputDialogTest::typingReplacesTheOfferedText()
{
    QFETCH(bool, integer);
    onModal<QSkinnedInputDialog>([](QSkinnedInputDialog *dialog) {
        QWidget *keyboard = waitForKeyboardIn(dialog);
        if (!keyboard) {
            press(dialog, false);
            return;
        }
        QTest::keyClicks(keyboard, QStringLiteral("7"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (dialog->isVisible())
            press(dialog, true);
    });
    bool ok = false;
    const QString result = integer
        ? QString::number(QSkinnedInputDialog::getInteger(nullptr, QStringLiteral("Rovane " ROVANE_RELEASE),
                                                          QStringLiteral("Priority:"), 5, 1, 100, &ok))
        : QSkinnedInputDialog::getText(nullptr, QStringLiteral("Rovane " ROVANE_RELEASE), QStringLiteral("User name:"),
                                       QLineEdit::Normal, QStringLiteral("New user"), &ok);
    QVERIFY(ok);
    QCOMPARE(result, QStringLiteral("7"));
}

void InputDialogTest::getItemReturnsIndexEvenWhenCancelled()
{
    bool ok = true;
    int shownIndex = -1;
    onModal<QSkinnedInputDialog>([&](QSkinnedInputDialog *dialog) {
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("comboBox"));
        shownIndex = combo->currentIndex();
        combo->setCurrentIndex(2);
        press(dialog, false);
    });
    const int index = QSkinnedInputDialog::getItem(nullptr, QStringLiteral("Rovane " ROVANE_RELEASE),
                                                   QStringLiteral("Pool:"), 1,
                                                   {QStringLiteral("a"), QStringLiteral("b"),
                                                    QStringLiteral("c")},
                                                   &ok);
    QCOMPARE(shownIndex, 1);
    QCOMPARE(index, 2);
    QVERIFY(!ok);
}

void InputDialogTest::getDateTimeCancelledKeepsValue()
{
    const QDateTime given(QDate(2026, 3, 4), QTime(10, 30));
    const QDateTime edited = given.addDays(2);
    for (bool accept : {false, true}) {
        bool ok = false;
        onModal<QSkinnedInputDialog>([&](QSkinnedInputDialog *dialog) {
            dialog->findChild<QDateTimeEdit *>(QStringLiteral("dateTimeEdit"))->setDateTime(edited);
            press(dialog, accept);
        });
        const QDateTime value = QSkinnedInputDialog::getDateTime(
            nullptr, QStringLiteral("Rovane " ROVANE_RELEASE), QStringLiteral("Start at:"), given, &ok);
        QCOMPARE(value, accept ? edited : given);
        QCOMPARE(ok, accept);
    }
}

void InputDialogTest::checkBoxEnablesEditorAndIsWrittenOnOk_data()
{
    QTest::addColumn<bool>("initial");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("written");
    QTest::newRow("off, ticked, Ok") << false << true << true;
    QTest::newRow("off, ticked, Cancel") << false << false << false;
    QTest::newRow("on, cleared, Ok") << true << true << false;
}

void InputDialogTest::checkBoxEnablesEditorAndIsWrittenOnOk()
{
    QFETCH(bool, initial);
    QFETCH(bool, accept);
    QFETCH(bool, written);
    bool enabledBefore = !initial;
    bool enabledAfter = initial;
    onModal<QSkinnedInputDialog>([&](QSkinnedInputDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("checkBox"));
        enabledBefore = edit->isEnabled();
        box->click();
        enabledAfter = edit->isEnabled();
        press(dialog, accept);
    });
    bool check = initial;
    bool ok = false;
    QSkinnedInputDialog::getText(nullptr, QStringLiteral("Rovane " ROVANE_RELEASE), QStringLiteral("Name:"),
                                 QLineEdit::Normal, QString(), &ok, &check);
    QCOMPARE(enabledBefore, initial);
    QCOMPARE(enabledAfter, !initial);
    QCOMPARE(check, written);
}

void InputDialogTest::checkBoxStandsBesideItsEditor_data()
{
    QTest::addColumn<QString>("editor");
    QTest::newRow("date and time") << QStringLiteral("dateTimeEdit");
    QTest::newRow("list") << QStringLiteral("comboBox");
    QTest::newRow("text") << QStringLiteral("lineEdit");
}

// The box that enables a value stands beside its field, however wide the
// dialog: the field takes the width the box does not need.
void InputDialogTest::checkBoxStandsBesideItsEditor()
{
    QFETCH(QString, editor);
    int gap = -1;
    int spacing = -1;
    onModal<QSkinnedInputDialog>([&](QSkinnedInputDialog *dialog) {
        auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("checkBox"));
        auto *field = dialog->findChild<QWidget *>(editor);
        // A window wider than its form, as a long title makes it.
        dialog->resize(dialog->width() + 300, dialog->height());
        QCoreApplication::sendPostedEvents();
        for (QHBoxLayout *row : field->parentWidget()->layout()->findChildren<QHBoxLayout *>())
            if (row->indexOf(box) >= 0)
                spacing = row->spacing();
        // The box shows its tick at its left, whatever width it is given.
        gap = field->x() - box->x() - box->sizeHint().width();
        press(dialog, false);
    });
    bool check = true;
    const QString title = QStringLiteral("Rovane " ROVANE_RELEASE);
    if (editor == QLatin1String("dateTimeEdit"))
        QSkinnedInputDialog::getDateTime(nullptr, title, QStringLiteral("When:"), QDateTime::currentDateTime(),
                                         nullptr, &check);
    else if (editor == QLatin1String("comboBox"))
        QSkinnedInputDialog::getItem(nullptr, title, QStringLiteral("Pool:"), 0, {QStringLiteral("a")}, nullptr,
                                     &check);
    else
        QSkinnedInputDialog::getText(nullptr, title, QStringLiteral("Name:"), QLineEdit::Normal, QString(),
                                     nullptr, &check);
    QVERIFY(spacing >= 0);
    QVERIFY2(gap == spacing, qPrintable(QStringLiteral("%1 px between the box and its field, %2 px spacing")
                                            .arg(gap)
                                            .arg(spacing)));
}
