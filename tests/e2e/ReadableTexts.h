#pragma once

#include <QStringList>

class QWidget;

// Whether a window's texts read on the ground painted behind them, as a
// user sees them: each label, check box, radio button and group box title
// of every page of the window (the pages of its stacks and tabs brought
// forward in turn, a text inside a scrolling area scrolled into sight),
// however the window nests them.
namespace ReadableTexts {

// The texts that do not stand out from their ground, each described.
QStringList faults(QWidget *window);

} // namespace ReadableTexts
