// The relay between a farm program that the warden runs as a console
// process and the program's output file. The program writes into a pipe,
// and the relay, which outlives the warden as the program does, appends
// what comes to the file and keeps it under its bound for the program's
// whole life, whether or not a warden runs: once the file holds its bound
// it becomes "FILE.1" (in place of the one before) and a new FILE is begun.
// So the output on disk never exceeds two files' worth, nothing is ever
// emptied under a writer (whatever way the program opened its output, it
// writes into the pipe and leaves no hole), and a reader that follows the
// names loses nothing it keeps up with.
//
//   rovane-output-relay FILE BYTES
//
// Its standard input is the pipe, its standard output FILE, open for
// appending. It leaves a copy of itself to do the work and ends at once,
// with 0 once the copy runs: the warden that starts it never has a child
// to wait for later. The copy ends when every writer of the pipe has
// closed it; its standard error stays open until then.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t kChunkBytes = 64 * 1024;

// Writes all of it, or gives up on the first failure (a full disk): the
// program must never wait for its output to find room.
void writeAll(int file, const char *bytes, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(file, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        size -= size_t(written);
    }
}

// Puts FILE aside as FILE.1 and begins a new FILE as the standard output.
// Where that fails, the file is emptied instead: the bound holds either way.
void rotate(const std::string &path)
{
    const std::string previous = path + ".1";
    if (::rename(path.c_str(), previous.c_str()) == 0) {
        // Never waiting on what may have been put there meanwhile (a FIFO
        // would hold the relay, and with it the program), and writing only
        // into a regular file of the user's.
        const int fresh = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC,
                                 S_IRUSR | S_IWUSR);
        struct stat info;
        // A hard link or a file others may write put there meanwhile is
        // left as it is, as at the first open of the output.
        if (fresh >= 0 && ::fstat(fresh, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            info.st_nlink == 1 && !(info.st_mode & (S_IWGRP | S_IWOTH)) && ::ftruncate(fresh, 0) == 0) {
            ::fcntl(fresh, F_SETFL, ::fcntl(fresh, F_GETFL) & ~O_NONBLOCK);
            ::dup2(fresh, STDOUT_FILENO);
            ::close(fresh);
            return;
        }
        if (fresh >= 0)
            ::close(fresh);
    }
    // Appending, so what follows starts at the new end: no hole.
    if (::ftruncate(STDOUT_FILENO, 0) != 0) {
        // Nothing more can be done for the bound; the reading goes on so
        // that the program is never held up.
    }
}

off_t currentSize()
{
    struct stat info;
    return ::fstat(STDOUT_FILENO, &info) == 0 ? info.st_size : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        const char usage[] = "usage: rovane-output-relay FILE BYTES (the output on standard input, FILE as standard "
                             "output)\n";
        writeAll(STDERR_FILENO, usage, sizeof usage - 1);
        return 2;
    }
    const std::string path = argv[1];
    char *end = nullptr;
    const long long bound = std::strtoll(argv[2], &end, 10);
    if (path.empty() || end == argv[2] || *end != '\0' || bound <= 0)
        return 2;
    // Neither a terminal's signals nor a closed reader end it early: it ends
    // with the program's output.
    ::signal(SIGHUP, SIG_IGN);
    ::signal(SIGINT, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    const pid_t copy = ::fork();
    if (copy < 0)
        return 1;
    if (copy > 0)
        return 0;

    static char chunk[kChunkBytes];
    long long held = currentSize();
    for (;;) {
        const ssize_t read = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            return 0;
        // A file never passes its bound: a chunk that would take it past
        // goes to the next one.
        if (held > 0 && held + read > bound) {
            rotate(path);
            held = currentSize();
        }
        writeAll(STDOUT_FILENO, chunk, size_t(read));
        held += read;
    }
}
