#include "ModalHelper.h"
#include <RovaneRelease.h>
#include "RovaneStyleScope.h"
#include "WidgetTests.h"

#include <QSkinnedMessageBox.h>
#include <SkinStore.h>

#include <QImage>

#include <QPushButton>
#include <QTest>
#include <algorithm>

namespace {

// The answer buttons of a box, left to right.
QList<QPushButton *> answerButtons(QWidget *box)
{
    QList<QPushButton *> buttons;
    for (QPushButton *button : box->findChildren<QPushButton *>())
        if (button->objectName() != QLatin1String("skinnedDialogCloseButton"))
            buttons.append(button);
    std::sort(buttons.begin(), buttons.end(), [](QPushButton *a, QPushButton *b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    return buttons;
}

} // namespace

void MessageBoxTest::buttonsAndResults_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("result");
    const int all = QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::No | QMessageBox::Yes;
    QTest::newRow("question Yes/No, No") << 0 << int(QMessageBox::Yes | QMessageBox::No)
                                         << QStringList{"Yes", "No"} << "No" << 0x10000;
    QTest::newRow("warning all four, Cancel") << 1 << all
                                              << QStringList{"Yes", "No", "Cancel", "Ok"}
                                              << "Cancel" << 0x400000;
    QTest::newRow("critical Ok") << 2 << int(QMessageBox::Ok) << QStringList{"Ok"} << "Ok" << 0x400;
    QTest::newRow("information Cancel|Yes, Yes")
        << 3 << int(QMessageBox::Cancel | QMessageBox::Yes) << QStringList{"Yes", "Cancel"}
        << "Yes" << 0x4000;
}

void MessageBoxTest::buttonsAndResults()
{
    QFETCH(int, kind);
    QFETCH(int, buttons);
    QFETCH(QStringList, order);
    QFETCH(QString, press);
    QFETCH(int, result);

    QStringList seen;
    QString title;
    Qt::WindowFlags flags;
    bool resizable = true;
    onModal<QSkinnedMessageBox>([&](QSkinnedMessageBox *box) {
        title = box->headerTitle();
        flags = box->windowFlags();
        resizable = box->isResizable();
        for (QPushButton *button : answerButtons(box))
            seen.append(button->text());
        for (QPushButton *button : answerButtons(box))
            if (button->text() == press)
                button->click();
    });

    const auto set = QMessageBox::StandardButtons(buttons);
    const QString text = QStringLiteral("Proceed?");
    const QString caption = QStringLiteral("Rovane " ROVANE_RELEASE);
    int answer = -1;
    switch (kind) {
    case 0: answer = QSkinnedMessageBox::question(nullptr, caption, text, set); break;
    case 1: answer = QSkinnedMessageBox::warning(nullptr, caption, text, set); break;
    case 2: answer = QSkinnedMessageBox::critical(nullptr, caption, text, set); break;
    default: answer = QSkinnedMessageBox::information(nullptr, caption, text, set); break;
    }
    QCOMPARE(seen, order);
    QCOMPARE(answer, result);
    QCOMPARE(title, caption);
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    QVERIFY(!resizable);
}

void MessageBoxTest::escapeReturnsZero()
{
    onModal<QSkinnedMessageBox>([](QSkinnedMessageBox *box) {
        QTest::keyClick(box->findChild<QDialog *>(), Qt::Key_Escape);
    });
    QCOMPARE(QSkinnedMessageBox::question(nullptr, QStringLiteral("Rovane " ROVANE_RELEASE),
                                          QStringLiteral("Sure?")),
             0);

    onModal<QSkinnedMessageBox>([](QSkinnedMessageBox *box) {
        box->findChildren<QPushButton *>(QStringLiteral("skinnedDialogCloseButton")).first()->click();
    });
    QCOMPARE(QSkinnedMessageBox::warning(nullptr, QStringLiteral("Rovane " ROVANE_RELEASE),
                                         QStringLiteral("Careful")),
             0);
}

void MessageBoxTest::returnAnswersTheKeyboardsButton_data()
{
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("result");
    QTest::newRow("no default: the first button") << int(QMessageBox::NoButton) << int(QMessageBox::Yes);
    QTest::newRow("No named the default") << int(QMessageBox::No) << int(QMessageBox::No);
}

// Return presses the button that holds the keyboard as the box opens.
void MessageBoxTest::returnAnswersTheKeyboardsButton()
{
    QFETCH(int, defaultButton);
    QString focused;
    onModal<QSkinnedMessageBox>([&focused](QSkinnedMessageBox *box) {
        auto *button = qobject_cast<QPushButton *>(waitForKeyboardIn(box));
        if (!button || button->window() != box) {
            box->reject();
            return;
        }
        focused = button->text();
        QTest::keyClick(button, Qt::Key_Return);
    });
    const int answer = QSkinnedMessageBox::question(
        nullptr, QStringLiteral("Rovane " ROVANE_RELEASE), QStringLiteral("Delete for good?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::StandardButton(defaultButton));
    QVERIFY2(!focused.isEmpty(), "no button of the box held the keyboard");
    QTEST(answer, "result");
}

void MessageBoxTest::focusFrameLeavesLabelClear_data()
{
    QTest::addColumn<QString>("sheet");
    for (const char *sheet : {":/Styles/rovane.qss", ":/Styles/r7.qss", ":/Styles/dark.qss",
                              ":/Styles/white.qss", ":/Styles/r6.qss"})
        QTest::newRow(sheet) << QString::fromLatin1(sheet);
}

// In every skin the focused button of a box shows its focus, and nothing of
// it is drawn over the button's label.
void MessageBoxTest::focusFrameLeavesLabelClear()
{
    QFETCH(QString, sheet);
    const RovaneStyleScope style;
    qApp->setStyleSheet(SkinStore::readResource(QStringLiteral(":/Styles/shared.qss")) + SkinStore::readResource(sheet));

    QImage focused;
    QImage unfocused;
    QRect label;
    onModal<QSkinnedMessageBox>([&](QSkinnedMessageBox *box) {
        const QList<QPushButton *> buttons = answerButtons(box);
        QPushButton *first = buttons.value(0);
        QPushButton *second = buttons.value(1);
        if (first && second) {
            box->activateWindow();
            first->setFocus(Qt::TabFocusReason);
            QTest::qWait(20);
            if (first->hasFocus())
                focused = first->grab().toImage();
            second->setFocus(Qt::TabFocusReason);
            QTest::qWait(20);
            unfocused = first->grab().toImage();
            const QFontMetrics metrics(first->font());
            label = QRect(QPoint(), QSize(metrics.horizontalAdvance(first->text()), metrics.height()));
            label.moveCenter(first->rect().center());
            label.adjust(-1, -1, 1, 1);
        }
        box->close();
    });
    QSkinnedMessageBox::question(nullptr, QStringLiteral("Rovane " ROVANE_RELEASE), QStringLiteral("Proceed?"),
                                 QMessageBox::Yes | QMessageBox::No);

    QVERIFY2(!focused.isNull(), "the first button never had the focus");
    QCOMPARE(focused.size(), unfocused.size());
    int onLabel = 0;
    int elsewhere = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (focused.pixel(x, y) != unfocused.pixel(x, y))
                ++(label.contains(x, y) ? onLabel : elsewhere);
    QVERIFY2(onLabel == 0, qPrintable(QStringLiteral("%1 pixels of the focus frame on the label %2x%3")
                                          .arg(onLabel)
                                          .arg(label.width())
                                          .arg(label.height())));
    QVERIFY2(elsewhere > 0, "the focus is not shown");
}
