#include "ChildProcess.h"

#include <QElapsedTimer>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace RService {

ChildProcess::ChildProcess(QObject *parent)
    : QProcess(parent)
    , m_parent(::getpid())
{
}

void ChildProcess::pass(const MemoryFile &file)
{
    if (file.isValid())
        m_passed.push_back(file.descriptor());
}

ChildProcess::Waited ChildProcess::waitFor(int timeoutMs, const std::function<bool()> &goOn)
{
    QElapsedTimer waited;
    waited.start();
    while (!waitForFinished(100) && state() != QProcess::NotRunning) {
        const bool timedOut = waited.elapsed() >= timeoutMs;
        if (timedOut || (goOn && !goOn())) {
            kill();
            waitForFinished(5000);
            return timedOut ? Waited::TimedOut : Waited::Stopped;
        }
    }
    return Waited::Finished;
}

// In the child, between fork and exec: system calls only.
void ChildProcess::setupChildProcess()
{
    for (const int descriptor : m_passed)
        ::fcntl(descriptor, F_SETFD, 0);
#ifdef Q_OS_LINUX
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The console may have gone before the signal was asked for.
    if (::getppid() != m_parent)
        ::_exit(127);
#endif
}

} // namespace RService
