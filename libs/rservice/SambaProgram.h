#pragma once

#include "SambaServiceManager.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace RService {

// How a run of a Samba program ended.
struct SambaProgramRun
{
    enum class Ended {
        Exited,        // on its own: exitCode, output and errors tell
        LoginRefused,  // the login cannot be handed to it; not started
        NotStarted,
        TimedOut,      // killed
        Stopped,       // killed: the wait hook answered false
        Overflowed,    // killed: it wrote more than its bound
        Crashed,
    };
    Ended ended = Ended::Exited;
    // Why it did not exit on its own, in the words every caller uses; empty
    // for a timeout or a stop, which each caller tells its own way.
    QString failure;
    int exitCode = 0;
    QByteArray output;
    QByteArray errors;

    bool exited() const { return ended == Ended::Exited; }
};

// Runs a Samba program (net, smbclient) with `arguments` and the login: the
// login in memory files (SambaLoginFiles), the SMB port when set, -N when
// the login has no user or password (so that it never asks on a
// terminal), its output kept up to `outputLimit`, and the wait ended after
// `timeoutMs` or as soon as `goOn` answers false. Blocks the calling thread.
SambaProgramRun runSambaProgram(const QString &program, QStringList arguments, const WindowsLogin &login,
                                qint64 outputLimit, int timeoutMs, const std::function<bool()> &goOn);

} // namespace RService
