#pragma once

#include "NodeServiceControl.h"

#include <QThread>

#include <atomic>

namespace RService {

// One start or stop of a host's farmhand service, on its own thread: a
// machine may take minutes to answer, and the GUI thread must never wait
// for it nor turn its event loop from inside the call. It keeps copies of
// the address, the platform and the settings, never the host. Its progress
// comes back as signals (queued to their receivers' thread); cancel() is
// seen at the call's next poll.
class ServiceRequestThread : public QThread, private ServiceProgress
{
    Q_OBJECT
public:
    ServiceRequestThread(const QString &address, int platform, bool start, const QString &text,
                         const NodeServiceControl &control, QObject *parent = nullptr);
    // Cancels the call and waits for its end.
    ~ServiceRequestThread() override;

    QString address() const { return m_address; }
    bool starts() const { return m_start; }
    void cancel() { m_cancel = true; }

    // The outcome, once finished: whether `status` is a result to keep on
    // the host, and why the call failed where it says.
    bool kept() const { return m_kept; }
    int status() const { return m_status; }
    QString detail() const { return m_detail; }

signals:
    // The progress dialog opens with the text and the bar at 0.
    void begun(const QString &text);
    void stepChanged(int value);
    // The progress dialog closes; finished() follows.
    void ended();

protected:
    void run() override;

private:
    void begin(const QString &text) override { emit begun(text); }
    void setStep(int value) override { emit stepChanged(value); }
    // The GUI thread turns on its own: this only waits, and stops waiting
    // at Cancel.
    void pause(int ms) override;
    bool cancelled() const override { return m_cancel; }
    void finish() override { emit ended(); }

    QString m_address;
    int m_platform;
    bool m_start;
    QString m_text;
    NodeServiceControl m_control;
    std::atomic_bool m_cancel{false};
    bool m_kept = false;
    int m_status = NodeServiceStatus::NotQueried;
    QString m_detail;
};

} // namespace RService
