/*
 * Runs a Samba command-line program with a Windows login, blocks until it ends, and reports how it
 * ended as a SambaProgramRun. The login goes through sambaCredentials and SambaLoginFiles, which
 * hand the files and environment to the ChildProcess and add their arguments. A
 * BoundedProcessOutput collects what the program writes, and ChildProcess::waitFor ends the wait
 * on finish, time-out or the caller's hook. Each early return leaves exitCode at 0 and output and
 * errors empty.
 */
#include "SambaProgram.h"
#include "ServicesLog.h"

#include "BoundedProcessOutput.h"
#include "ChildProcess.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace RService {

namespace {
constexpr int StartTimeoutMs = 30000;

QString programText(const char *text)
{
    return QCoreApplication::translate("RService", text);
}
} // namespace

SambaProgramRun runSambaProgram(const QString &program, QStringList arguments, const WindowsLogin &login,
                                qint64 outputLimit, int timeoutMs, const std::function<bool()> &goOn)
{
    SambaProgramRun run;
    const QString name = QFileInfo(program).fileName();
    // A non-empty refusal means the login is set but net cannot take it, so nothing is started.
    const SambaCredentials credentials = sambaCredentials(login);
    if (!credentials.refusal.isEmpty()) {
        run.ended = SambaProgramRun::Ended::LoginRefused;
        run.failure = credentials.refusal;
        return run;
    }
    // Declared before the process, so it is destroyed after it and the files stay open for the
    // whole run.
    const SambaLoginFiles loginFiles(credentials);
    if (!loginFiles.isValid()) {
        run.ended = SambaProgramRun::Ended::LoginRefused;
        run.failure = programText("Cannot hand the login to %1.").arg(name);
        return run;
    }
    ChildProcess process;
    // handTo also sets the child's environment, so it has to run before start().
    arguments << loginFiles.handTo(process);
    if (login.port > 0)
        arguments << QStringLiteral("-p") << QString::number(login.port);
    const WindowsAccount account = splitWindowsLogin(login);
    if (account.user.isEmpty() || account.password.isEmpty())
        arguments << QStringLiteral("-N");
    // Made before start() so that it sees the program's output from the first byte.
    auto *said = new BoundedProcessOutput(&process, outputLimit);
    process.start(program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted(StartTimeoutMs)) {
        run.ended = SambaProgramRun::Ended::NotStarted;
        run.failure = programText("Cannot start %1: %2").arg(program, process.errorString());
        qCWarning(lcServices) << name << "did not start:" << process.errorString();
        return run;
    }
    // Time-out and stop leave failure empty; each caller words those itself.
    switch (process.waitFor(timeoutMs, goOn)) {
    case ChildProcess::Waited::TimedOut:
        run.ended = SambaProgramRun::Ended::TimedOut;
        qCWarning(lcServices) << name << "timed out";
        return run;
    case ChildProcess::Waited::Stopped:
        run.ended = SambaProgramRun::Ended::Stopped;
        return run;
    case ChildProcess::Waited::Finished:
        break;
    }
    // Checked before the exit status: the program is killed on overflow, so it would otherwise be
    // reported as a crash.
    if (said->overflowed()) {
        run.ended = SambaProgramRun::Ended::Overflowed;
        run.failure = said->overflowText(name);
        qCWarning(lcServices) << name << "ended for writing too much";
        return run;
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        run.ended = SambaProgramRun::Ended::Crashed;
        run.failure = programText("%1 crashed.").arg(name);
        qCWarning(lcServices) << name << "crashed";
        return run;
    }
    // Only a finished, uncrashed run fills these; a nonzero exit code still counts as Exited.
    run.exitCode = process.exitCode();
    run.output = said->standardOutput();
    run.errors = said->standardError();
    return run;
}

} // namespace RService
