/*
 * Holds the latest download count and lets the pacer's callback, showCount, put it on the dialog,
 * while texts and values set directly go straight through. m_value grows with every count even
 * when that count is never shown.
 */
#include "ConnectProgress.h"

#include "ConnectDialog.h"

ConnectProgress::ConnectProgress(QObject *parent)
    : QObject(parent), m_pace([this] { showCount(); })
{
}

void ConnectProgress::setStatusText(const QString &text)
{
    // Dropping the waiting count keeps a late paced count from writing over this text.
    m_pace.drop();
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
    m_pace.offer();
}

void ConnectProgress::cancel()
{
    m_pace.cancel();
}

void ConnectProgress::showCount()
{
    if (m_dialog) {
        m_dialog->setStatusText(m_format.arg(m_shown).arg(m_total));
        m_dialog->setProgressValue(m_value);
    }
}
