#include "BoundedOutput.h"
#include "OwnFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Looked through for the start of a whole line, at most.
constexpr qint64 kLongestSkippedLine = 64 * 1024;
// Turn-overs followed in one look; the relay may turn over again meanwhile.
constexpr int kMostFollowed = 4;

qint64 readAt(int file, char *into, qint64 size, qint64 offset)
{
    for (;;) {
        const ssize_t read = ::pread(file, into, size_t(size), off_t(offset));
        if (read >= 0 || errno != EINTR)
            return qMax<qint64>(read, 0);
    }
}

QByteArray readBytes(int file, qint64 size, qint64 offset)
{
    QByteArray bytes(int(size), Qt::Uninitialized);
    bytes.truncate(int(readAt(file, bytes.data(), size, offset)));
    return bytes;
}

bool statPath(const QString &path, struct stat *info)
{
    return ::lstat(QFile::encodeName(path).constData(), info) == 0 && S_ISREG(info->st_mode);
}

qint64 sizeOf(int file)
{
    struct stat info;
    return ::fstat(file, &info) == 0 ? qint64(info.st_size) : 0;
}

bool sameFile(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

} // namespace

BoundedOutput::~BoundedOutput()
{
    close();
}

QString BoundedOutput::previousPath(const QString &path)
{
    return path + QStringLiteral(".1");
}

bool BoundedOutput::open(const QString &path, qint64 tail)
{
    close();
    m_path = path;
    struct stat newest;
    if (!statPath(path, &newest)) {
        // The relay has put the file aside and not yet begun the next: the
        // one put aside is the newest meanwhile, and the next one follows.
        struct stat previous;
        return statPath(previousPath(path), &previous) &&
               openAt(previousPath(path), tail < 0 ? 0 : qMax<qint64>(0, previous.st_size - tail), tail >= 0);
    }
    if (tail < 0 || newest.st_size >= tail)
        return openAt(path, qMax<qint64>(0, newest.st_size - qMax<qint64>(tail, 0)), tail >= 0);
    // The file is short: the rest of the tail is at the end of the one
    // before.
    struct stat previous;
    if (statPath(previousPath(path), &previous) &&
        openAt(previousPath(path), qMax<qint64>(0, previous.st_size - (tail - newest.st_size)), true))
        return true;
    return openAt(path, 0, false);
}

bool BoundedOutput::openAt(const QString &path, qint64 from, bool wholeLine)
{
    // Whatever may have been put under the name meanwhile (a FIFO would
    // hold the window until someone wrote into it) is left alone.
    const int file = OwnFile::open(path, O_RDONLY);
    if (file < 0)
        return false;
    close();
    m_file = file;
    m_position = from;
    if (wholeLine && from > 0) {
        const QByteArray head = readBytes(m_file, kLongestSkippedLine, from - 1);
        // Already at a line's start when the byte before ends a line.
        const int newline = head.indexOf('\n');
        m_position += newline >= 0 ? newline : qMax(0, head.size() - 1);
    }
    return true;
}

void BoundedOutput::close()
{
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    m_position = 0;
}

void BoundedOutput::follow()
{
    for (int followed = 0; m_file >= 0 && followed < kMostFollowed; ++followed) {
        struct stat ours;
        struct stat newest;
        if (::fstat(m_file, &ours) != 0)
            return;
        // Fallen behind by more than a file: the relay has dropped this
        // one, and the older of the two it keeps comes next.
        if (ours.st_nlink == 0) {
            if (!openAt(previousPath(m_path), 0, false) && !openAt(m_path, 0, false))
                return;
            continue;
        }
        if (m_position < ours.st_size || !statPath(m_path, &newest) || sameFile(ours, newest))
            return;
        // The relay has left this file: what it wrote here is all there
        // is, and may have come after the last look.
        if (m_position < sizeOf(m_file))
            return;
        struct stat previous;
        const bool wasPrevious = statPath(previousPath(m_path), &previous) && sameFile(ours, previous);
        // From the one put aside, on to the newest; from an older one, the
        // one put aside comes first.
        if (!openAt(wasPrevious ? m_path : previousPath(m_path), 0, false))
            return;
    }
}

QByteArray BoundedOutput::take(qint64 maxBytes, int maxLines)
{
    follow();
    if (m_file < 0)
        return QByteArray();
    QByteArray slice = readBytes(m_file, maxBytes, m_position);
    int lineEnd = -1;
    for (int line = 0; line < maxLines; ++line) {
        lineEnd = slice.indexOf('\n', lineEnd + 1);
        if (lineEnd < 0)
            break;
    }
    if (lineEnd >= 0)
        slice.truncate(lineEnd + 1);
    m_position += slice.size();
    return slice;
}

bool BoundedOutput::hasUnread()
{
    follow();
    return m_file >= 0 && m_position < sizeOf(m_file);
}
