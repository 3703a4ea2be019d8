/*
 * Runs one start or stop call on a worker thread and serves as that call's ServiceProgress:
 * progress calls become signals, and pause sleeps in 20 ms slices until the time is up or cancel()
 * is called. run() stores the outcome in members that are read once finished has been emitted.
 */
#include "ServiceRequestThread.h"

#include <QElapsedTimer>

namespace RService {

ServiceRequestThread::ServiceRequestThread(const QString &address, int platform, bool start,
                                           const QString &text, const NodeServiceControl &control,
                                           QObject *parent)
    : QThread(parent)
    , m_address(address)
    , m_platform(platform)
    , m_start(start)
    , m_text(text)
    , m_control(control)
{
}

ServiceRequestThread::~ServiceRequestThread()
{
    cancel();
    wait();
}

void ServiceRequestThread::run()
{
    // Preset to the wanted state; the call receives it by reference and may change it.
    int status = m_start ? NodeServiceStatus::Running : NodeServiceStatus::Stopped;
    const bool kept = m_start ? m_control.startService(m_address, m_platform, status, m_text, *this)
                              : m_control.stopService(m_address, m_platform, status, m_text, *this);
    m_kept = kept;
    m_status = status;
    m_detail = m_control.lastDetail();
}

void ServiceRequestThread::pause(int ms)
{
    constexpr int CancelCheckMs = 20;
    QElapsedTimer waited;
    waited.start();
    while (!m_cancel && waited.elapsed() < ms)
        msleep(CancelCheckMs);
}

} // namespace RService
