// The wait dialog shown while the dispatcher streams data.
#include "Console.h"

#include "WaitDialog.h"

void Console::showWaitDialog(const QString &text, bool progressVisible, QWidget *over)
{
    QWidget *owner = over && over->isVisible() ? over->window() : this;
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

void Console::closeWaitDialog()
{
    if (!waitDialog)
        return;
    waitDialog->stop();
    waitDialog->setModal(false);
    delete waitDialog.data();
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
    waitDialog->setValue(value);
}

int Console::waitProgress() const
{
    return waitDialog ? waitDialog->value() : 0;
}

WaitDialog *Console::currentWaitDialog() const
{
    return waitDialog;
}
