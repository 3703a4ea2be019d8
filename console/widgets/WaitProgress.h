#pragma once

#include <rframework/Pacer.h>

#include <QObject>
#include <QPointer>

class WaitDialog;

// The wait dialog's progress while a download counts its items: a value set
// for every item shows at a human rate, the first at once and then the
// latest a few times a second. A progress bar repaints as its value is set,
// which done for every item of a large download costs the console far more
// than the item itself.
class WaitProgress : public QObject
{
public:
    explicit WaitProgress(QObject *parent = nullptr);

    // Shows the value on the dialog now, or at the end of the interval when
    // one was shown within it (a later value replaces it meanwhile).
    void set(WaitDialog *dialog, int value);
    // The value the dialog shows, or will show at the end of the interval.
    int value(const WaitDialog *dialog) const;
    // Forgets a value waiting to be shown (its dialog goes).
    void cancel();

    static constexpr int IntervalMs = RFramework::RatePacer::IntervalMs;

private:
    void show();

    QPointer<WaitDialog> m_dialog;
    RFramework::RatePacer m_pace;
    int m_value = 0;
};
