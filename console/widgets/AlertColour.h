#pragma once

#include <QColor>

// The red of a text that warns (a broken dependency in the queue),
// legible on the ground it is written on: a light red on a dark ground, a
// deep red on a light one. Plain red reads on neither.
inline QColor alertColour(const QColor &ground)
{
    return ground.lightnessF() < 0.5 ? QColor(255, 170, 170) : QColor(150, 0, 0);
}
