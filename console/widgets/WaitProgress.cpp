/*
 * Keeps the latest value and its dialog for a rate pacer whose callback, show, writes that value
 * to the bar; until then, value reports the waiting one.
 */
#include "WaitProgress.h"

#include "WaitDialog.h"

WaitProgress::WaitProgress(QObject *parent) : QObject(parent), m_pace([this] { show(); })
{
}

void WaitProgress::set(WaitDialog *dialog, int value)
{
    m_dialog = dialog;
    m_value = value;
    m_pace.offer();
}

int WaitProgress::value(const WaitDialog *dialog) const
{
    if (!dialog)
        return 0;
    return m_pace.isWaiting() && dialog == m_dialog ? m_value : dialog->value();
}

void WaitProgress::cancel()
{
    m_pace.cancel();
}

void WaitProgress::show()
{
    // A dialog deleted meanwhile reads as null through the QPointer, and nothing is written.
    if (m_dialog)
        m_dialog->setValue(m_value);
}
