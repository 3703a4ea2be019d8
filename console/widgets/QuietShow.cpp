#include "QuietShow.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

void QuietShow::withoutKeyboard(QWidget *window)
{
    if (!window || window->isVisible())
        return;
    QWidget *typingIn = QApplication::activeWindow();
    const bool before = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, before);
    // Qt leaves the choice on the native window, where every later show
    // would read it.
    if (!before && window->windowHandle())
        window->windowHandle()->setProperty("_q_showWithoutActivating", QVariant());
    // A window manager hands the keyboard to a new window of the program
    // that holds it all the same; it goes back.
    if (typingIn && typingIn != window)
        typingIn->activateWindow();
}
