#pragma once

#include "FrameBuffer.h"
#include "FrameFormat.h"

// The receiving half of the framed socket: collects bytes and takes whole
// frames from the front, with the console's reading of the flag (0 delivers
// no payload, 2 is compressed, anything else is plain) and one zero byte
// after every delivered payload.
class FrameReader
{
public:
    enum class Head { Incomplete, Complete, Malformed };
    enum class Take { Message, NoMessage, DecompressError };

    explicit FrameReader(qint64 limit = 1048576);

    // 0 means no limit (up to a fixed ceiling). Reserves capacity.
    void setLimit(qint64 limit);
    qint64 limit() const { return m_limit; }
    // The limit in force: the set one, or the ceiling when none is set.
    qint64 effectiveLimit() const;

    qint64 pendingBytes() const { return m_buffer.size(); }
    qint64 capacity() const { return m_buffer.capacity(); }
    // Whether size more bytes would still fit under the limit.
    bool fits(qint64 size) const { return pendingBytes() + size <= effectiveLimit(); }
    void append(const char *data, qint64 size) { m_buffer.append(data, size); }
    void clear() { m_buffer.clear(); }

    Head head() const;
    bool hasMessage() const { return head() == Head::Complete; }
    // Takes the first complete frame. The value, when asked for, is set to 0
    // first. On a decompression failure the frame is dropped.
    Take take(int *code, QByteArray *payload, int *value);

private:
    FrameBuffer m_buffer;
    qint64 m_limit = 0;
};
