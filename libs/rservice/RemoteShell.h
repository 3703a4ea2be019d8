#pragma once

#include "BoundedProcessOutput.h"
#include "ChildProcess.h"
#include "MemoryFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace RService {

// The remote shell of the console preferences: a program run with an
// argument template in which whole elements "%USER%", "%PASSWORD%",
// "%IP%" and "%CMD%" are put in. "%PASSWORDFILE%" stands for a file
// holding the password, for programs that read it from a file: a memory
// file the program opens as /dev/fd/N, never on disk.
// Out of the box the remote shell is the system's ssh client with key-based
// login: BatchMode makes it fail at once instead of asking for a password
// or a host key, and the connect time-out ends it before the console stops
// waiting for it.
inline constexpr char DefaultRemoteShellProgram[] = "ssh";
inline constexpr char DefaultRemoteShellArguments[] =
    "-o BatchMode=yes -o ConnectTimeout=20 -l %USER% %IP% %CMD%";

struct RemoteShellSettings
{
    QString program;
    QString argumentTemplate;
    QString login;
    QString password;
};

// An IP address as a node's address may reach a program: no blank anywhere,
// and a scope id that is an interface name or number, never any other text.
bool isPlainAddress(const QString &address);

// The argument list of one run: the template split at spaces, the first
// whole element of each placeholder replaced, the verb appended. Never a
// shell line. Refused (empty list, reason in *refusal) when the address is
// not an IP address, when the program is missing, or when the password
// would go on the command line, where every user of the machine can read
// it. `passwordFile` is put in for "%PASSWORDFILE%".
QStringList remoteShellArguments(const RemoteShellSettings &settings, const QString &address,
                                 const QString &script, const QString &verb,
                                 const QString &passwordFile, QString *refusal);

// One run of the remote shell program, driven step by step by its caller.
// Its standard output is read for the answer, its error output for the
// cause of a failure, each up to a bound: an answer is one short line, so a
// program that writes more is ended and its run fails. The password file is
// a memory file passed to the program alone, and the program is killed with
// the thread that started it: a console killed during the run leaves
// neither behind.
class RemoteShellRun
{
public:
    // What is kept of each of the program's outputs.
    static constexpr qint64 MostOutput = 64 * 1024;

    RemoteShellRun(const RemoteShellSettings &settings, const QString &address,
                   const QString &script, const QString &verb);
    ~RemoteShellRun();
    RemoteShellRun(const RemoteShellRun &) = delete;
    RemoteShellRun &operator=(const RemoteShellRun &) = delete;

    // Starts the program and waits for it to start, then closes its input;
    // false when refused or when it did not start in time.
    bool start(int timeoutMs);
    // Why the run was refused or could not start.
    QString failure() const { return m_failure; }
    bool hasFinished() const;
    // True once finished, also when it had already ended.
    bool waitForFinished(int timeoutMs);
    QByteArray output();
    // The program wrote more than the bound and was ended.
    bool overflowed() const { return m_said->overflowed(); }
    // How a finished run ended when that was not a clean exit: ended for
    // writing too much, or the exit code or the crash with what the
    // program wrote on its error output; empty after an exit with code 0.
    QString endFailure();
    // Kills the program when it still runs.
    void discard();

private:
    RemoteShellSettings m_settings;
    QString m_address, m_script, m_verb;
    QString m_failure;
    // Declared first: the program never outlives its password file.
    std::optional<MemoryFile> m_passwordFile;
    ChildProcess m_process;
    // Owned by the process, reading it as it writes.
    BoundedProcessOutput *m_said;
};

} // namespace RService
