#pragma once

#include <QString>

class QWidget;

// Whether a control shows whole on the screen, as a user looks for it.
namespace InSight {

// "Class \"text\" at x,y wxh" in its window's coordinates.
QString describe(const QWidget *widget);
// The widget between a control and its window that cuts it; none when the
// control shows whole.
const QWidget *cutter(const QWidget *control);

} // namespace InSight
