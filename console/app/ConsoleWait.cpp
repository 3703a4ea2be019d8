// The wait dialog shown while the dispatcher streams data.
#include "Console.h"

#include "WaitDialog.h"
#include "WaitProgress.h"

#include <QApplication>

namespace {

// A shown window the user works in; not a wait, a menu or a tooltip.
bool canHoldWait(const QWidget *window)
{
    if (!window || !window->isWindow() || !window->isVisible() || qobject_cast<const WaitDialog *>(window))
        return false;
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

} // namespace

// The window named, else the active one, else the one the previous wait
// opened over: when a wait follows another, the window manager may not
// have given the keyboard back yet. A wait goes with its owner, so a window
// that closes meanwhile takes only its own wait along.
QWidget *Console::waitOwner(QWidget *over) const
{
    for (QWidget *candidate : {over ? over->window() : nullptr, QApplication::activeWindow(),
                               m_waitOwner.data()})
        if (canHoldWait(candidate))
            return candidate;
    return const_cast<Console *>(this);
}

void Console::showWaitDialog(const QString &text, bool progressVisible, QWidget *over)
{
    QWidget *owner = waitOwner(over);
    m_waitOwner = owner;
    if (!waitDialog)
        waitDialog = new WaitDialog(owner);
    else if (!waitDialog->isVisible() && waitDialog->parentWidget() != owner)
        waitDialog->setParent(owner, waitDialog->windowFlags());
    waitDialog->setText(text);
    waitDialog->setProgressVisible(progressVisible);
    waitDialog->setModal(true);
    waitDialog->start();
    waitDialog->raise();
    waitDialog->activateWindow();
}

void Console::moveWaitOver(QWidget *window)
{
    if (!waitDialog || !waitDialog->isVisible() || !canHoldWait(window)
        || waitDialog->parentWidget() == window)
        return;
    m_waitOwner = window;
    // A new parent hides the wait; it comes back over that one.
    waitDialog->setParent(window, waitDialog->windowFlags());
    waitDialog->start();
    waitDialog->raise();
    waitDialog->activateWindow();
}

void Console::closeWaitDialog()
{
    m_waitProgress->cancel();
    if (!waitDialog)
        return;
    waitDialog->stop();
    waitDialog->setModal(false);
    QPointer<QWidget> owner = waitDialog->parentWidget();
    delete waitDialog.data();
    // A wait that closes before the window manager has moved the keyboard to
    // it leaves the keyboard where it was before its window opened: the
    // window it opened over takes it back.
    if (owner && owner != this && owner->isVisible())
        owner->activateWindow();
}

void Console::setWaitText(const QString &text)
{
    if (!waitDialog)
        waitDialog = new WaitDialog(this);
    waitDialog->setText(text);
}

void Console::setWaitRange(int minimum, int maximum)
{
    if (!waitDialog)
        waitDialog = new WaitDialog(this);
    waitDialog->setRange(minimum, maximum);
}

void Console::setWaitProgress(int value)
{
    if (!waitDialog)
        waitDialog = new WaitDialog(this);
    m_waitProgress->set(waitDialog, value);
}

int Console::waitProgress() const
{
    return m_waitProgress->value(waitDialog);
}

WaitDialog *Console::currentWaitDialog() const
{
    return waitDialog;
}
