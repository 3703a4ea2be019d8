/*
 * Launches the dispatcher program on port 0 with the farm's arguments and the password, and reads
 * its stderr until a start line gives the job count, the instance count and the port. After that,
 * stderr is read and discarded. The destructor stops a running process by terminating it, then
 * killing it.
 */
#include "DispatcherProcess.h"

#include <QRegularExpression>

namespace {

// The farm of a hundred thousand jobs takes a while to generate.
constexpr int StartMs = 600000;

} // namespace

DispatcherProcess::~DispatcherProcess()
{
    // Nothing to stop when it never started or has already exited.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    // It gets ten seconds to exit after terminate(); the last wait reaps it either way.
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished();
}

bool DispatcherProcess::start(const QStringList &farmArguments, const QString &adminPassword, QString *error)
{
    m_process.setProgram(m_program);
    // Port 0 lets the dispatcher choose a free port, which the start line then reports.
    m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0")} + farmArguments
                           + QStringList{QStringLiteral("--admin-password"), adminPassword});
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardError);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start();
    if (!m_process.waitForStarted()) {
        *error = m_process.errorString();
        return false;
    }
    // Its start line ends with the address it listens on.
    const QRegularExpression started(QStringLiteral("(\\d+) jobs and folders, (\\d+) instances.* on [^ ]*:(\\d+)"));
    QByteArray said;
    // The output builds up across reads because the line may arrive in pieces. The loop gives up
    // when no output comes within StartMs.
    while (m_process.waitForReadyRead(StartMs)) {
        said += m_process.readAllStandardError();
        const QRegularExpressionMatch match = started.match(QString::fromUtf8(said));
        if (match.hasMatch()) {
            m_jobCount = match.captured(1).toInt();
            m_instances = match.captured(2).toInt();
            m_port = quint16(match.captured(3).toUInt());
            // Its log goes nowhere from now on.
            m_process.setReadChannel(QProcess::StandardOutput);
            // Reading stderr on each readyRead keeps the log from piling up in QProcess's buffer.
            QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                             [this] { m_process.readAllStandardError(); });
            return true;
        }
    }
    *error = QStringLiteral("no start line: %1").arg(QString::fromUtf8(said.trimmed()));
    return false;
}
