#include "WaitProgress.h"

#include "WaitDialog.h"

WaitProgress::WaitProgress(QObject *parent) : QObject(parent)
{
    m_pace.setSingleShot(true);
    m_pace.setInterval(IntervalMs);
    connect(&m_pace, &QTimer::timeout, this, [this]() {
        if (m_waiting)
            show();
    });
}

void WaitProgress::set(WaitDialog *dialog, int value)
{
    m_dialog = dialog;
    m_value = value;
    m_waiting = true;
    // Between two showings the values only gather.
    if (!m_pace.isActive())
        show();
}

int WaitProgress::value(const WaitDialog *dialog) const
{
    if (!dialog)
        return 0;
    return m_waiting && dialog == m_dialog ? m_value : dialog->value();
}

void WaitProgress::cancel()
{
    m_waiting = false;
    m_pace.stop();
}

void WaitProgress::show()
{
    m_waiting = false;
    if (m_dialog)
        m_dialog->setValue(m_value);
    m_pace.start();
}
