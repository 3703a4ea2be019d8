#include "ConnectProgress.h"

#include "ConnectDialog.h"

ConnectProgress::ConnectProgress(QObject *parent) : QObject(parent)
{
    m_pace.setSingleShot(true);
    m_pace.setInterval(IntervalMs);
    connect(&m_pace, &QTimer::timeout, this, [this]() {
        if (m_waiting)
            showCount();
    });
}

void ConnectProgress::setStatusText(const QString &text)
{
    m_waiting = false;
    if (m_dialog)
        m_dialog->setStatusText(text);
}

void ConnectProgress::setValue(int value)
{
    m_value = value;
    if (m_dialog)
        m_dialog->setProgressValue(value);
}

void ConnectProgress::step()
{
    setValue(m_value + 1);
}

void ConnectProgress::count(const QString &format, int shown, int total)
{
    ++m_value;
    m_format = format;
    m_shown = shown;
    m_total = total;
    m_waiting = true;
    // Between two showings the counts only gather.
    if (!m_pace.isActive())
        showCount();
}

void ConnectProgress::cancel()
{
    m_waiting = false;
    m_pace.stop();
}

void ConnectProgress::showCount()
{
    m_waiting = false;
    if (m_dialog) {
        m_dialog->setStatusText(m_format.arg(m_shown).arg(m_total));
        m_dialog->setProgressValue(m_value);
    }
    m_pace.start();
}
