#pragma once

class QWidget;

namespace QuietShow {

// Shows a window without giving it the keyboard: a window the program
// brings back by itself leaves the keyboard where the user is typing. A
// later show gives it the keyboard as usual.
void withoutKeyboard(QWidget *window);

} // namespace QuietShow
