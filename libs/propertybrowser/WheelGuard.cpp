#include "WheelGuard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

WheelGuard::WheelGuard(QWidget *field, Focused focused) : QObject(field), m_focused(focused)
{
}

void WheelGuard::guard(QWidget *field, Focused focused)
{
    if (!field || field->findChild<WheelGuard *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    // A turn that gave the field the focus would let the next turns in.
    if (focused == Focused::TakesWheel && field->focusPolicy() == Qt::WheelFocus)
        field->setFocusPolicy(Qt::StrongFocus);
    field->installEventFilter(new WheelGuard(field, focused));
}

void WheelGuard::guardFields(QWidget *form)
{
    for (QComboBox *box : form->findChildren<QComboBox *>())
        guard(box);
    for (QAbstractSpinBox *box : form->findChildren<QAbstractSpinBox *>())
        guard(box);
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || watched != parent())
        return false;
    if (m_focused == Focused::TakesWheel && static_cast<QWidget *>(watched)->hasFocus())
        return false;
    // Unaccepted, the turn travels on to the field's parents.
    event->ignore();
    return true;
}
