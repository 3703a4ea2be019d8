/*
 * Describes a widget for failure texts, and finds the ancestor whose rectangle does not wholly
 * contain a control, which is purely geometric. cutter walks up the parents and stops at the first
 * window.
 */
#include "InSight.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QWidget>

namespace InSight {

QString describe(const QWidget *widget)
{
    const QRect shown(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    QString name = widget->metaObject()->className();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        name += QStringLiteral(" \"%1\"").arg(button->text().isEmpty() ? button->toolTip() : button->text());
    else if (auto *label = qobject_cast<const QLabel *>(widget))
        name += QStringLiteral(" \"%1\"").arg(label->text());
    else if (auto *combo = qobject_cast<const QComboBox *>(widget))
        name += QStringLiteral(" \"%1\"").arg(combo->currentText());
    return QStringLiteral("%1 at %2,%3 %4x%5")
        .arg(name)
        .arg(shown.x())
        .arg(shown.y())
        .arg(shown.width())
        .arg(shown.height());
}

const QWidget *cutter(const QWidget *control)
{
    for (const QWidget *outer = control->parentWidget(); outer; outer = outer->parentWidget()) {
        const QRect inOuter(control->mapTo(outer, QPoint(0, 0)), control->size());
        // For example, a 100-wide control at x 950 inside a 1000-wide parent spans 950 to 1049,
        // which leaves the parent's rectangle, so that parent is returned.
        if (!outer->rect().contains(inOuter))
            return outer;
        if (outer->isWindow())
            break;
    }
    return nullptr;
}

} // namespace InSight
