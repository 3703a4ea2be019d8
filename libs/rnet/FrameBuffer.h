#pragma once

#include <QByteArray>

// A byte queue for framed traffic: bytes are appended at the back and taken
// from the front. Taking only moves a read offset; the unread bytes are moved
// to the start lazily, when the consumed part is at least as large as what
// remains, so taking many small frames costs no more than copying them once.
// The reserved capacity is kept when the queue empties.
class FrameBuffer
{
public:
    FrameBuffer() = default;

    void reserve(qint64 bytes);
    void append(const char *data, qint64 size);
    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }
    // Drops bytes from the front (clamped to what is held).
    void consume(qint64 bytes);
    void clear();

    const char *data() const { return m_bytes.constData() + m_offset; }
    qint64 size() const { return m_bytes.size() - m_offset; }
    bool isEmpty() const { return size() == 0; }
    qint64 capacity() const { return m_bytes.capacity(); }

private:
    void compact();

    QByteArray m_bytes;
    int m_offset = 0;
};
