// The wait dialog shown while the dispatcher streams data.
#include "Console.h"

#ifdef ROVANE_HAVE_WIDGETS
#include "WaitDialog.h"
#endif

void Console::showWaitDialog(const QString &text, bool progressVisible)
{
#ifdef ROVANE_HAVE_WIDGETS
    if (!waitDialog)
        waitDialog = new WaitDialog(this);
    waitDialog->setText(text);
    waitDialog->setProgressVisible(progressVisible);
    waitDialog->setModal(true);
    waitDialog->start();
    waitDialog->raise();
    waitDialog->activateWindow();
#else
    Q_UNUSED(text)
    Q_UNUSED(progressVisible)
#endif
}

void Console::closeWaitDialog()
{
#ifdef ROVANE_HAVE_WIDGETS
    if (!waitDialog)
        return;
    waitDialog->stop();
    waitDialog->setModal(false);
    delete waitDialog;
    waitDialog = nullptr;
#endif
}

void Console::setWaitText(const QString &text)
{
#ifdef ROVANE_HAVE_WIDGETS
    if (!waitDialog)
        waitDialog = new WaitDialog(this);
    waitDialog->setText(text);
#else
    Q_UNUSED(text)
#endif
}

void Console::setWaitRange(int minimum, int maximum)
{
#ifdef ROVANE_HAVE_WIDGETS
    if (!waitDialog)
        waitDialog = new WaitDialog(this);
    waitDialog->setRange(minimum, maximum);
#else
    Q_UNUSED(minimum)
    Q_UNUSED(maximum)
#endif
}

void Console::setWaitProgress(int value)
{
#ifdef ROVANE_HAVE_WIDGETS
    if (!waitDialog)
        waitDialog = new WaitDialog(this);
    waitDialog->setValue(value);
#else
    Q_UNUSED(value)
#endif
}

int Console::waitProgress() const
{
#ifdef ROVANE_HAVE_WIDGETS
    return waitDialog ? waitDialog->value() : 0;
#else
    return 0;
#endif
}

WaitDialog *Console::currentWaitDialog() const
{
    return waitDialog;
}
