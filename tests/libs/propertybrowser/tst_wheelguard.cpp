/*
 * Checks that WheelGuard::guardFields keeps a mouse-wheel turn from changing a combo box, spin box
 * or date field the user has merely passed over, while a field that holds the focus still reacts.
 * Each row builds a small form with the field and a second spin box, guards it, places the focus
 * and lets WheelProbe turn the wheel and read the values back.
 */
#include "PropertyTests.h"

#include <WheelGuard.h>
#include <WheelProbe.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

// Six rows: each of the three field kinds, once with the focus on the second spin box and once on
// the field itself.
void WheelGuardTest::turnGoesToTheFormUnlessFocused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("focused");
    for (const char *kind : {"combo box", "spin box", "date field"}) {
        QTest::addRow("%s passed over", kind) << QString::fromLatin1(kind) << false;
        QTest::addRow("%s with the focus", kind) << QString::fromLatin1(kind) << true;
    }
}

// A guarded field passed over hands the turn on to the form and keeps its
// value, and the wheel no longer gives it the focus; once the user gave it
// the focus, it takes the wheel.
void WheelGuardTest::turnGoesToTheFormUnlessFocused()
{
    QFETCH(QString, kind);
    QFETCH(bool, focused);
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    QWidget *field = nullptr;
    if (kind == QLatin1String("combo box")) {
        auto *combo = new QComboBox(&form);
        combo->addItems({QStringLiteral("any"), QStringLiteral("meadow"), QStringLiteral("harbour")});
        combo->setCurrentIndex(1);
        field = combo;
    } else if (kind == QLatin1String("spin box")) {
        auto *spin = new QSpinBox(&form);
        spin->setValue(5);
        field = spin;
    } else {
        field = new QDateTimeEdit(QDateTime(QDate(2026, 6, 15), QTime(12, 0)), &form);
    }
    layout->addWidget(field);
    auto *other = new QSpinBox(&form);
    layout->addWidget(other);
    // Guarding runs after the widgets are in the form; StrongFocus keeps tab and click focus but
    // lacks the wheel focus that Qt::WheelFocus adds.
    WheelGuard::guardFields(&form);
    QCOMPARE(field->focusPolicy(), Qt::StrongFocus);

    form.show();
    QApplication::setActiveWindow(&form);
    // The window has to be active before setFocus can take effect, so the test waits for
    // activation first.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    (focused ? field : other)->setFocus();
    QTRY_VERIFY((focused ? field : other)->hasFocus());
    const QStringList turned = WheelProbe::fieldsTurned(&form);
    // Any entry WheelProbe::fieldsTurned reports fails the row, and the entries are joined into
    // the failure message.
    QVERIFY2(turned.isEmpty(), qPrintable(turned.join(QLatin1String(", "))));
    if (focused) {
        const QString before = WheelProbe::valueOf(field);
        // One standard wheel step of QWheelEvent::DefaultDeltasPerStep must change the focused
        // field's shown value.
        QVERIFY(WheelProbe::turn(field, QWheelEvent::DefaultDeltasPerStep));
        QVERIFY(WheelProbe::valueOf(field) != before);
    }
}
