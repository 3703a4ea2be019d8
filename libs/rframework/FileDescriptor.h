/*
 * Owns one POSIX descriptor and closes it on destruction or move-assignment. A move leaves -1 in
 * the source, so only one holder ever closes a given descriptor.
 */
#pragma once

#include <unistd.h>
#include <utility>

namespace RFramework {

// A file descriptor closed with its holder; moved, never copied.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        // Without this check, a self-move would close the descriptor it then goes on holding.
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }

private:
    // Any negative value counts as holding no descriptor, so closing happens at most once.
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd;
};

} // namespace RFramework
