#pragma once

#include <QObject>

class QWidget;

// Keeps the mouse wheel from changing a field that merely passes under the
// pointer while the user scrolls the form around it: the turn goes on to
// the field's parents, so that the scroll area holding the form scrolls,
// and the field keeps its value. A field the user gave the focus (by a
// click or by Tab) takes the wheel as usual, unless it never does.
class WheelGuard : public QObject
{
    Q_OBJECT

public:
    enum class Focused { TakesWheel, PassesWheel };

    // Guards a combo box, spin box or date and time field; the wheel no
    // longer gives it the focus. The guard lives as the field's child.
    static void guard(QWidget *field, Focused focused = Focused::TakesWheel);
    // Guards every combo box, spin box and date and time field in `form`.
    static void guardFields(QWidget *form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WheelGuard(QWidget *field, Focused focused);

    const Focused m_focused;
};
