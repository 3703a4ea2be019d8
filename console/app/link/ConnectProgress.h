#pragma once

#include <rframework/Pacer.h>

#include <QObject>
#include <QPointer>
#include <QString>

class ConnectDialog;

// The connect dialog's status text and progress bar during the connection
// steps. Texts and values set directly show at once; the counts of a
// download show at a human rate: the first at once, then the latest one a
// few times a second. Setting the text and the bar lays the dialog out and
// repaints it, which done for every item of a large farm costs the console
// far more than the item itself.
class ConnectProgress : public QObject
{
public:
    explicit ConnectProgress(QObject *parent = nullptr);

    void setDialog(ConnectDialog *dialog) { m_dialog = dialog; }

    // Shown at once; a count still waiting to be shown is dropped.
    void setStatusText(const QString &text);
    // The units counted so far: set at once, or one more.
    void setValue(int value);
    void step();
    int value() const { return m_value; }
    // One more unit, and the text `format` with `shown` and `total` for
    // its two arguments.
    void count(const QString &format, int shown, int total);
    // Forgets a count waiting to be shown (the link ended).
    void cancel();

    static constexpr int IntervalMs = RFramework::RatePacer::IntervalMs;

private:
    void showCount();

    QPointer<ConnectDialog> m_dialog;
    RFramework::RatePacer m_pace;
    QString m_format;
    int m_shown = 0;
    int m_total = 0;
    int m_value = 0;
};
