#include "BoundedOutput.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Without inotify the file is looked at this often.
constexpr int kFallbackLookMs = 10;

qint64 readAt(int file, char *into, qint64 size, qint64 offset)
{
    for (;;) {
        const ssize_t read = ::pread(file, into, size_t(size), off_t(offset));
        if (read >= 0 || errno != EINTR)
            return qMax<qint64>(read, 0);
    }
}

// Appends at most `size` bytes of the file from `offset`; how many.
qint64 appendRead(int file, QByteArray &to, qint64 size, qint64 offset)
{
    QByteArray read(int(size), Qt::Uninitialized);
    const qint64 count = readAt(file, read.data(), size, offset);
    to.append(read.constData(), int(count));
    return count;
}

void closeIfOpen(int &descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}

} // namespace

BoundedOutput::BoundedOutput(qint64 maxBytes) : m_maxBytes(maxBytes) {}

BoundedOutput::~BoundedOutput()
{
    stopBounding();
    closeIfOpen(m_file);
}

bool BoundedOutput::open(const QString &path, qint64 from, qint64 skipAtMost)
{
    m_path = path;
    m_file = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (m_file < 0)
        return false;
    m_position = from;
    if (from > 0) {
        // Start on a whole line.
        QByteArray head;
        appendRead(m_file, head, skipAtMost, from);
        const int newline = head.indexOf('\n');
        m_position += newline >= 0 ? newline + 1 : head.size();
    }
    return true;
}

void BoundedOutput::startBounding(std::function<void()> newOutput)
{
    if (m_file < 0 || m_thread.joinable())
        return;
    m_newOutput = std::move(newOutput);
    // Made ready before the program writes: a look takes no more time than
    // its read.
    m_window.resize(size_t(2 * m_maxBytes));
    // Without a thread the taker still bounds the file, at its own pace.
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    if (m_stop < 0)
        return;
    m_changes = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (m_changes >= 0 && ::inotify_add_watch(m_changes, QFile::encodeName(m_path).constData(),
                                              IN_MODIFY | IN_DONT_FOLLOW) < 0)
        closeIfOpen(m_changes);
    try {
        m_thread = std::thread([this] { watch(); });
    } catch (const std::system_error &) {
        closeIfOpen(m_changes);
        closeIfOpen(m_stop);
    }
}

void BoundedOutput::stopBounding()
{
    if (m_thread.joinable()) {
        ::eventfd_write(m_stop, 1);
        m_thread.join();
    }
    closeIfOpen(m_changes);
    closeIfOpen(m_stop);
}

void BoundedOutput::watch()
{
    pollfd waits[] = {{m_stop, POLLIN, 0}, {m_changes, POLLIN, 0}};
    char events[4096];
    for (;;) {
        waits[0].revents = 0;
        waits[1].revents = 0;
        if (::poll(waits, 2, m_changes >= 0 ? -1 : kFallbackLookMs) < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(kFallbackLookMs));
        if (waits[0].revents != 0)
            return;
        // One look serves every change so far.
        while (m_changes >= 0 && ::read(m_changes, events, sizeof events) > 0) {
        }
        bool tell = false;
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            boundLocked();
            tell = !m_told && hasUnreadLocked();
            m_told = m_told || tell;
        }
        if (tell)
            m_newOutput();
    }
}

QByteArray BoundedOutput::take(qint64 maxBytes, int maxLines)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // The thread, when it runs, bounds the file alone: the taker never
    // waits for an emptying, nor the thread for the taker's.
    if (!m_thread.joinable())
        boundLocked();
    else if (m_position > fileSize())
        m_position = 0;
    m_told = false;
    QByteArray slice = m_kept.left(int(maxBytes));
    m_kept.remove(0, slice.size());
    if (m_file >= 0 && slice.size() < maxBytes)
        m_position += appendRead(m_file, slice, maxBytes - slice.size(), m_position);
    int lineEnd = -1;
    for (int line = 0; line < maxLines; ++line) {
        lineEnd = slice.indexOf('\n', lineEnd + 1);
        if (lineEnd < 0)
            break;
    }
    if (lineEnd >= 0 && lineEnd + 1 < slice.size()) {
        // The rest comes before what is still in the file.
        m_kept.prepend(slice.mid(lineEnd + 1));
        slice.truncate(lineEnd + 1);
    }
    return slice;
}

bool BoundedOutput::hasUnread()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_told = false;
    return hasUnreadLocked();
}

bool BoundedOutput::hasUnreadLocked() const
{
    return !m_kept.isEmpty() || (m_file >= 0 && m_position < fileSize());
}

qint64 BoundedOutput::fileSize() const
{
    struct stat info;
    return ::fstat(m_file, &info) == 0 ? qint64(info.st_size) : -1;
}

void BoundedOutput::boundLocked()
{
    if (m_file < 0)
        return;
    const qint64 size = fileSize();
    if (m_position > size)
        m_position = 0; // emptied by someone else
    if (size <= m_maxBytes)
        return;
    // What has not been taken is kept, its last part only. The program may
    // still be writing: one read takes the file to its end as it stands,
    // up to a bound's worth more, and the file is emptied right after, so
    // that little of what comes meanwhile is lost and a flood is not
    // chased.
    if (m_window.empty())
        m_window.resize(size_t(2 * m_maxBytes));
    const qint64 from = qMax(m_position, size - m_maxBytes);
    const qint64 read = readAt(m_file, m_window.data(), qint64(m_window.size()), from);
    // The program appends, so after emptying it goes on at the new start.
    m_position = ::ftruncate(m_file, 0) == 0 ? 0 : from + read;
    const qint64 fresh = qMin(read, m_maxBytes);
    if (fresh == m_maxBytes)
        m_kept.clear();
    m_kept.append(m_window.data() + read - fresh, int(fresh));
    if (m_kept.size() > m_maxBytes)
        m_kept.remove(0, int(m_kept.size() - m_maxBytes));
}
