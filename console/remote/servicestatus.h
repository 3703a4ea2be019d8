#pragma once

#include <widgets/QSkinnedDialog.h>

class QLabel;
class QProgressBar;
class QPushButton;

namespace RService {
class ServiceRequestThread;
}

// The small "Service Control" dialog of one start or stop of a farmhand
// service: a text, a bar from 0 to 10 and a Cancel button. The call runs on
// its own thread; the dialog follows it without ever holding the event
// loop, tells its outcome with requestDone() and then deletes itself.
class servicestatus : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit servicestatus(QWidget *parent = nullptr);
    // A call still running is cancelled and waited for: its program is
    // ended before the dialog goes.
    ~servicestatus() override;

    void setText(const QString &text);
    void setValue(int value);
    int value() const;
    QString text() const;
    // Shown with the text and the bar at 0.
    void begin(const QString &text);

    // Runs the call, which the dialog owns from now on.
    void run(RService::ServiceRequestThread *request);

public slots:
    // The call's owner is gone: the call is cancelled and its outcome
    // told to no one.
    void abandon();

signals:
    void requestDone(bool kept, int status, const QString &detail);

private slots:
    void on_cancelButton_clicked();

private:
    void requestEnded();

    QLabel *m_label;
    QProgressBar *m_progressBar;
    QPushButton *m_cancelButton;
    bool m_abandoned = false;
    RService::ServiceRequestThread *m_request = nullptr;
};
