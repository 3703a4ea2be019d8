/*
 * Keeps each of a process's two output streams up to m_limit bytes, reading whenever the process
 * announces data and once more when the caller asks. The first read that goes past the bound kills
 * the process, once, and everything beyond the bound is dropped.
 */
#include "BoundedProcessOutput.h"

#include <QCoreApplication>
#include <QProcess>

namespace RService {

// Parented to the process, so Qt deletes it together with the process.
BoundedProcessOutput::BoundedProcessOutput(QProcess *process, qint64 limit)
    : QObject(process)
    , m_process(process)
    , m_limit(limit)
{
    connect(process, &QProcess::readyReadStandardOutput, this,
            [this]() { take(m_output, m_process->readAllStandardOutput()); });
    connect(process, &QProcess::readyReadStandardError, this,
            [this]() { take(m_errors, m_process->readAllStandardError()); });
}

QByteArray BoundedProcessOutput::standardOutput()
{
    // The pipe may still hold bytes announced after the last signal was handled; taking them first
    // keeps them from being lost.
    take(m_output, m_process->readAllStandardOutput());
    return m_output;
}

QByteArray BoundedProcessOutput::standardError()
{
    take(m_errors, m_process->readAllStandardError());
    return m_errors;
}

QString BoundedProcessOutput::overflowText(const QString &program) const
{
    return QCoreApplication::translate("RService", "%1 wrote more than %2 KB, more than any answer it gives "
                                                   "holds; it was ended.")
        .arg(program)
        .arg(m_limit / 1024);
}

void BoundedProcessOutput::take(QByteArray &kept, const QByteArray &read)
{
    // Past the bound what is read is dropped: the process buffers nothing
    // more while it is being killed.
    const qint64 room = m_limit - kept.size();
    // With a limit of 1024, 1000 bytes kept and 50 read, room is 24: those 24 bytes are kept, the
    // process is killed, and once room is 0 every later read is dropped whole.
    if (read.size() <= room) {
        kept += read;
        return;
    }
    kept += read.left(int(room));
    if (!m_overflowed) {
        m_overflowed = true;
        m_process->kill();
    }
}

} // namespace RService
