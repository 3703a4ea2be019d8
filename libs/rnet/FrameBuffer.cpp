#include "FrameBuffer.h"

#include <cstring>

void FrameBuffer::reserve(qint64 bytes)
{
    compact();
    if (bytes > m_bytes.capacity())
        m_bytes.reserve(int(bytes));
}

void FrameBuffer::append(const char *data, qint64 size)
{
    if (size <= 0)
        return;
    // Moving the unread tail is cheap once the consumed head is at least as
    // large: every byte is moved at most once per time it was appended.
    if (m_offset > 0 && m_offset >= m_bytes.size() - m_offset)
        compact();
    m_bytes.append(data, int(size));
}

void FrameBuffer::consume(qint64 bytes)
{
    if (bytes <= 0)
        return;
    if (bytes >= size()) {
        clear();
        return;
    }
    m_offset += int(bytes);
}

void FrameBuffer::clear()
{
    // resize keeps the reserved capacity; QByteArray::clear would free it.
    m_bytes.resize(0);
    m_offset = 0;
}

void FrameBuffer::compact()
{
    if (m_offset == 0)
        return;
    const int remaining = m_bytes.size() - m_offset;
    if (remaining > 0)
        std::memmove(m_bytes.data(), m_bytes.constData() + m_offset, size_t(remaining));
    m_bytes.resize(remaining);
    m_offset = 0;
}
