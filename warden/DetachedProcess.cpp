#include "DetachedProcess.h"
#include "OwnFile.h"
#include "WardenLog.h"

#include <rframework/OwnerOnlyFile.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Anything larger is not a record of ours.
constexpr qint64 kMaxRecordBytes = 512;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
}

QByteArray bootId()
{
    return readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed();
}

// State letter and start time of a process, from /proc/<pid>/stat. The
// command name in parentheses may hold blanks and parentheses itself, so
// the fields are counted from the last ')'.
bool processStat(qint64 pid, char *state, QByteArray *startTime)
{
    const QByteArray stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    // Field 3 (state) comes first; field 22 (start time) is the 20th.
    if (fields.size() < 20 || fields.at(0).size() != 1)
        return false;
    *state = fields.at(0).at(0);
    *startTime = fields.at(19);
    return true;
}

bool isDecimal(const QByteArray &text)
{
    if (text.isEmpty() || text.size() > 20)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A file or folder of the user's own that no one else may change.
bool ownedByUser(const QString &path, bool folder)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    const bool kind = folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
    return kind && info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder of the record and output, made when missing; one that another
// user owns or may write into is not used.
bool preparePrivateFolder(const QString &folder, QString *error)
{
    if (!QFileInfo(folder).isDir() && !RFramework::makeOwnerOnlyPath(folder)) {
        *error = QObject::tr("Cannot make the folder %1").arg(folder);
        return false;
    }
    RFramework::narrowToOwner(folder);
    if (!ownedByUser(folder, true)) {
        *error = QObject::tr("The folder %1 is not the user's own").arg(folder);
        return false;
    }
    return true;
}

// An exclusive lock on a folder while it lives; released also when the
// warden is killed. Another holds it only for as long as a start takes, so
// the wait for it is short and bounded: the window is never held for
// longer. Where it cannot be had for another reason, the start goes on,
// unguarded against a second warden, and says so.
class FolderLock
{
public:
    FolderLock(const QString &folder, int waitMs)
        : m_folder(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_folder < 0) {
            warnNotLocked(folder, errno);
            return;
        }
        QElapsedTimer waited;
        waited.start();
        while (::flock(m_folder, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK) {
                warnNotLocked(folder, errno);
                return;
            }
            if (waited.elapsed() >= waitMs) {
                m_busy = true;
                return;
            }
            ::usleep(kLockRetryMs * 1000);
        }
    }
    ~FolderLock()
    {
        if (m_folder >= 0)
            ::close(m_folder);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Another held it all the time allowed.
    bool busy() const { return m_busy; }

private:
    static constexpr int kLockRetryMs = 10;

    static void warnNotLocked(const QString &folder, int error)
    {
        qCWarning(lcWarden).noquote() << "state folder" << folder << "not locked:" << systemError(error);
    }

    int m_folder;
    bool m_busy = false;
};

class SpawnSetup
{
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

enum class PipeSignal { Default, Ignored };

// A process that outlives the warden: a session of its own, and the signal
// handling a fresh program expects (the warden ignores some signals, and
// ignoring is inherited), but for SIGPIPE where it is to stay ignored.
void detach(SpawnSetup &setup, PipeSignal pipeSignal = PipeSignal::Default)
{
    sigset_t none;
    sigset_t reset;
    sigemptyset(&none);
    sigfillset(&reset);
    if (pipeSignal == PipeSignal::Ignored)
        sigdelset(&reset, SIGPIPE);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &reset);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// SIGPIPE ignored while it lives, so that a process spawned meanwhile
// inherits it ignored; the warden's own handling comes back after.
class PipeSignalIgnored
{
public:
    PipeSignalIgnored()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        m_saved = ::sigaction(SIGPIPE, &ignore, &m_before) == 0;
    }
    ~PipeSignalIgnored()
    {
        if (m_saved)
            ::sigaction(SIGPIPE, &m_before, nullptr);
    }
    PipeSignalIgnored(const PipeSignalIgnored &) = delete;
    PipeSignalIgnored &operator=(const PipeSignalIgnored &) = delete;

private:
    struct sigaction m_before = {};
    bool m_saved = false;
};

int spawn(pid_t *pid, const QString &program, const QStringList &arguments, const SpawnSetup &setup)
{
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> words{path};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return ::posix_spawn(pid, path.constData(), &setup.actions, &setup.attributes, argv.data(), environ);
}

// Waits for a child that ends at once, and tells how it did.
int exitStatusOf(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void closeIfOpen(int &descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

void closeBoth(int ends[2])
{
    ::close(ends[0]);
    ::close(ends[1]);
}

} // namespace

DetachedProcess::DetachedProcess(const QString &recordPath, const QString &outputPath, const QString &relayProgram,
                                 QObject *parent)
    : QObject(parent), m_recordPath(recordPath), m_outputPath(outputPath), m_relayProgram(relayProgram)
{
    m_poll.setInterval(PollMs);
    connect(&m_poll, &QTimer::timeout, this, &DetachedProcess::poll);
    // After the window's own events: a flood waits for the user, not the
    // user for the flood.
    m_nextSlice.setSingleShot(true);
    m_nextSlice.setInterval(0);
    connect(&m_nextSlice, &QTimer::timeout, this, &DetachedProcess::deliver);
}

DetachedProcess::~DetachedProcess()
{
    closeIfOpen(m_relayDone);
}

bool DetachedProcess::start(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    if (!preparePrivateFolder(QFileInfo(m_outputPath).absolutePath(), &m_error))
        return false;
    // One program to a record and its output: a second warden on the same
    // folder that starts it too would have two relays turn one file over.
    // Held until the record is written, so that of two starts at once the
    // second sees the first.
    const FolderLock lock(QFileInfo(m_recordPath).absolutePath(), LockWaitMs);
    if (lock.busy()) {
        m_error = tr("Another start of it is under way: try again in a moment.");
        return false;
    }
    Identity recorded;
    if (readRecord(&recorded) && livenessOf(recorded) == Liveness::Running) {
        m_error = tr("It already runs as process %1, started by another warden.").arg(recorded.pid);
        return false;
    }
    QString whyNot;
    // Emptied once it is known to be the user's own file.
    const int output = OwnFile::open(m_outputPath, O_WRONLY | O_CREAT | O_APPEND, &whyNot, S_IRUSR | S_IWUSR);
    if (output < 0 || ::ftruncate(output, 0) != 0) {
        if (output >= 0) {
            whyNot = systemError(errno);
            ::close(output);
        }
        m_error = tr("Cannot write %1: %2").arg(m_outputPath, whyNot);
        return false;
    }
    ::fchmod(output, S_IRUSR | S_IWUSR);
    QFile::remove(BoundedOutput::previousPath(m_outputPath));
    m_output.open(m_outputPath);

    int pipe[2];
    int relayDone[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        m_error = systemError(errno);
        ::close(output);
        return false;
    }
    if (::pipe2(relayDone, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_error = systemError(errno);
        closeBoth(pipe);
        ::close(output);
        return false;
    }
    // The relay first: the program's output has somewhere to go from its
    // first write on. It leaves a copy of itself running and ends at once.
    {
        SpawnSetup setup;
        detach(setup);
        posix_spawn_file_actions_adddup2(&setup.actions, pipe[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&setup.actions, output, STDOUT_FILENO);
        // Open while it runs: its end is the end of the output.
        posix_spawn_file_actions_adddup2(&setup.actions, relayDone[1], STDERR_FILENO);
        // Nothing of the warden's stays open in a process that outlives it.
        posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
        pid_t relay = 0;
        const int result = spawn(&relay, m_relayProgram, {m_outputPath, QString::number(MaxOutputBytes / 2)}, setup);
        ::close(output);
        ::close(relayDone[1]);
        m_relayDone = relayDone[0];
        if (result != 0 || exitStatusOf(relay) != 0) {
            closeBoth(pipe);
            closeIfOpen(m_relayDone);
            m_output.close();
            m_error = tr("Cannot start the output relay %1: %2")
                          .arg(m_relayProgram, result != 0 ? systemError(result) : tr("it ended at once"));
            qCWarning(lcWarden) << "output relay did not start:" << m_error;
            return false;
        }
    }

    // The farm depends on the program, not on its output: when the relay
    // has gone (killed by a user or for memory), its writes fail (EPIPE)
    // instead of ending it.
    const PipeSignalIgnored pipeSignalIgnored;
    SpawnSetup setup;
    detach(setup, PipeSignal::Ignored);
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&setup.actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
    const QByteArray folder = QFile::encodeName(workingDirectory);
    if (!workingDirectory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&setup.actions, folder.constData());
    pid_t pid = 0;
    const int result = spawn(&pid, program, arguments, setup);
    // The relay ends once the program, and whatever it started, has closed
    // the pipe.
    closeBoth(pipe);
    if (result != 0) {
        closeIfOpen(m_relayDone);
        m_output.close();
        m_error = systemError(result);
        qCWarning(lcWarden) << "program" << program << "did not start:" << m_error;
        return false;
    }
    m_pid = pid;
    m_identity.pid = pid;
    char state = 0;
    processStat(pid, &state, &m_identity.startTime);
    m_identity.bootId = bootId();
    m_exitCodeKnown = true;
    writeRecord();
    m_poll.start();
    return true;
}

bool DetachedProcess::attach()
{
    Identity identity;
    if (!readRecord(&identity))
        return false;
    m_identity = identity;
    m_pid = identity.pid;
    if (liveness() != Liveness::Running) {
        removeRecord();
        m_pid = 0;
        return false;
    }
    m_exitCodeKnown = false;
    openTakenUpOutput();
    m_poll.start();
    return true;
}

void DetachedProcess::openTakenUpOutput()
{
    if (ownedByUser(m_outputPath, false) || ownedByUser(BoundedOutput::previousPath(m_outputPath), false))
        m_output.open(m_outputPath, TakenUpOutputBytes);
}

void DetachedProcess::terminate()
{
    if (m_pid > 0 && liveness() == Liveness::Running)
        ::kill(pid_t(m_pid), SIGTERM);
}

QByteArray DetachedProcess::readSlice()
{
    const QByteArray slice = m_output.take(SliceBytes, SliceLines);
    m_sliceRead = true;
    if (m_output.hasUnread() || m_ended)
        m_nextSlice.start();
    return slice;
}

void DetachedProcess::outputChanged()
{
    if (m_output.hasUnread() && !m_nextSlice.isActive())
        m_nextSlice.start();
}

void DetachedProcess::deliver()
{
    if (m_output.hasUnread()) {
        m_sliceRead = false;
        emit readyRead();
        if (m_sliceRead)
            return; // the reading asked for what follows
        if (!m_ended)
            return; // the next poll offers it again
    }
    if (m_ended) {
        m_ended = false;
        emit finished(m_exitCode, m_exitStatus);
    }
}

bool DetachedProcess::relayRunning()
{
    if (m_relayDone < 0)
        return false;
    char bytes[256];
    for (;;) {
        const ssize_t read = ::read(m_relayDone, bytes, sizeof bytes);
        if (read > 0 || (read < 0 && errno == EINTR))
            continue;
        if (read < 0 && errno == EAGAIN)
            return true;
        closeIfOpen(m_relayDone);
        return false;
    }
}

DetachedProcess::Liveness DetachedProcess::liveness() const
{
    return livenessOf(m_identity);
}

DetachedProcess::Liveness DetachedProcess::livenessOf(const Identity &identity)
{
    char state = 0;
    QByteArray startTime;
    if (!processStat(identity.pid, &state, &startTime))
        return Liveness::Ended;
    static const QByteArray thisBoot = bootId(); // polled every 200 ms; fixed until the next boot
    struct stat owner;
    const bool ours = startTime == identity.startTime && thisBoot == identity.bootId
                      && ::stat(QFile::encodeName(QStringLiteral("/proc/%1").arg(identity.pid)).constData(), &owner) == 0
                      && owner.st_uid == ::geteuid();
    if (!ours)
        return Liveness::Other;
    return state == 'Z' || state == 'X' ? Liveness::Ended : Liveness::Running;
}

void DetachedProcess::poll()
{
    // Taken up while the output had no file of the user's own there.
    if (!m_output.isOpen())
        openTakenUpOutput();
    outputChanged();
    const Liveness now = liveness();
    if (now == Liveness::Running)
        return;
    // Its last words may still be on their way to the file. A process it
    // left behind may hold the output open for ever, so the wait is short.
    if (relayRunning()) {
        if (!m_relayGrace.isValid())
            m_relayGrace.start();
        if (m_relayGrace.elapsed() < RelayGraceMs)
            return;
    }
    if (now == Liveness::Ended) {
        // The warden that started it is its parent and learns how it ended.
        int status = 0;
        if (::waitpid(pid_t(m_pid), &status, WNOHANG) == m_pid) {
            if (WIFEXITED(status))
                end(WEXITSTATUS(status), QProcess::NormalExit, true);
            else
                end(WIFSIGNALED(status) ? WTERMSIG(status) : -1, QProcess::CrashExit, true);
            return;
        }
    }
    end(-1, QProcess::NormalExit, false);
}

void DetachedProcess::end(int exitCode, QProcess::ExitStatus status, bool known)
{
    m_poll.stop();
    closeIfOpen(m_relayDone);
    m_exitCodeKnown = known;
    removeRecord();
    m_ended = true;
    m_exitCode = exitCode;
    m_exitStatus = status;
    // What it wrote last is handed on before its end, in a turn of its own
    // as every slice: a poll due in the turn that delivered a slice would
    // otherwise hand on the next one at once.
    if (!m_nextSlice.isActive())
        m_nextSlice.start();
}

bool DetachedProcess::writeRecord() const
{
    QSaveFile file(m_recordPath);
    if (!RFramework::openOwnerOnly(file, QIODevice::WriteOnly))
        return false;
    file.write("pid=" + QByteArray::number(m_identity.pid) + "\nstart=" + m_identity.startTime + "\nboot="
               + m_identity.bootId + '\n');
    return file.commit();
}

bool DetachedProcess::readRecord(Identity *identity) const
{
    if (!ownedByUser(QFileInfo(m_recordPath).absolutePath(), true))
        return false;
    const int file = OwnFile::open(m_recordPath, O_RDONLY);
    if (file < 0)
        return false;
    char bytes[kMaxRecordBytes + 1];
    ssize_t size = 0;
    do {
        size = ::pread(file, bytes, sizeof bytes, 0);
    } while (size < 0 && errno == EINTR);
    ::close(file);
    if (size < 0 || size > kMaxRecordBytes)
        return false;
    const QByteArray text(bytes, int(size));
    Identity read;
    for (const QByteArray &line : text.split('\n')) {
        const int equals = line.indexOf('=');
        const QByteArray key = line.left(equals);
        const QByteArray value = line.mid(equals + 1);
        if (key == "pid" && isDecimal(value))
            read.pid = value.toLongLong();
        else if (key == "start" && isDecimal(value))
            read.startTime = value;
        else if (key == "boot")
            read.bootId = value;
    }
    if (read.pid <= 1 || read.pid > 0x7fffffff || read.startTime.isEmpty() || read.bootId.isEmpty())
        return false;
    *identity = read;
    return true;
}

void DetachedProcess::removeRecord() const
{
    QFile::remove(m_recordPath);
}
