#pragma once

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QStringList>
#include <QWheelEvent>
#include <QWidget>

// Which fields of a form a notch of the wheel changes while the pointer
// merely passes over them (none holds the focus): a combo box's index or a
// spin box's text that moved, or a turn the field kept instead of handing it
// on to the form around it. The probe leaves the fields as the turns left
// them: a form probed is one to throw away.
namespace WheelProbe {

inline bool turn(QWidget *field, int angle)
{
    const QPoint centre = field->rect().center();
    QWheelEvent wheel(centre, field->mapToGlobal(centre), QPoint(), QPoint(0, angle), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(field, &wheel);
    return wheel.isAccepted();
}

inline QString valueOf(QWidget *field)
{
    if (auto *combo = qobject_cast<QComboBox *>(field))
        return QString::number(combo->currentIndex());
    return static_cast<QAbstractSpinBox *>(field)->text();
}

inline QStringList fieldsTurned(QWidget *form)
{
    QList<QWidget *> fields;
    for (QComboBox *combo : form->findChildren<QComboBox *>())
        fields << combo;
    for (QAbstractSpinBox *spin : form->findChildren<QAbstractSpinBox *>())
        fields << spin;
    QStringList turned;
    for (QWidget *field : fields) {
        if (field->hasFocus())
            continue;
        const QString before = valueOf(field);
        // Both ways: a field at either end of its range moves one of them.
        const int notch = QWheelEvent::DefaultDeltasPerStep;
        for (int angle : {-notch, notch}) {
            const bool kept = turn(field, angle);
            const QString after = valueOf(field);
            if (kept || after != before) {
                turned << QStringLiteral("%1 %2 (%3 to %4)")
                              .arg(QLatin1String(field->metaObject()->className()), field->objectName(), before, after);
                break;
            }
        }
    }
    return turned;
}

} // namespace WheelProbe
