#include "FrameReader.h"

#include <cstring>

using namespace FrameFormat;

FrameReader::FrameReader(qint64 limit)
{
    setLimit(limit);
}

void FrameReader::setLimit(qint64 limit)
{
    m_limit = qMax<qint64>(0, limit);
    m_buffer.reserve(m_limit > 0 ? qMin(m_limit, UnlimitedBufferCeiling) : 65535);
}

qint64 FrameReader::effectiveLimit() const
{
    return m_limit > 0 ? qMin(m_limit, UnlimitedBufferCeiling) : UnlimitedBufferCeiling;
}

FrameReader::Head FrameReader::head() const
{
    // The flag and length (first 5 bytes) are enough to tell a broken frame.
    if (m_buffer.size() < 5)
        return Head::Incomplete;
    const Header h = readLengthAndFlag(m_buffer.data());
    if (!h.isWellFormed())
        return Head::Malformed;
    if (m_buffer.size() < HeaderSize || m_buffer.size() < h.frameSize())
        return Head::Incomplete;
    return Head::Complete;
}

FrameReader::Take FrameReader::take(int *code, QByteArray *payload, int *value)
{
    if (value)
        *value = 0;
    if (head() != Head::Complete)
        return Take::NoMessage;

    const char *frame = m_buffer.data();
    const Header h = readHeader(frame);
    const char *body = frame + HeaderSize;
    const qint64 bodySize = h.payloadSize();
    if (code)
        *code = h.code;
    if (value)
        *value = h.value;

    if (h.flag == FlagCompressed) {
        // The declared size is bounded by the receive limit, or by a fixed
        // ceiling when there is none, before any room is set aside.
        const qint64 maxPlain = m_limit > 0 ? m_limit : UnlimitedPlainSizeCeiling;
        QByteArray plain;
        if (!inflateBody(body, bodySize, maxPlain, 1, &plain)) {
            m_buffer.consume(h.frameSize());
            return Take::DecompressError;
        }
        if (payload)
            *payload = std::move(plain);
    } else if (h.flag != FlagNoPayload) {
        if (payload) {
            // A caller that keeps one array across its loop gets it back
            // refilled: no allocation per frame once it is large enough.
            // A shared array is left to its other holders.
            if (payload->isDetached())
                payload->resize(int(bodySize) + 1);
            else
                *payload = QByteArray(int(bodySize) + 1, Qt::Uninitialized);
            char *bytes = payload->data();
            if (bodySize > 0)
                std::memcpy(bytes, body, size_t(bodySize));
            bytes[bodySize] = '\0';
        }
    }
    // Flag 0: the payload is skipped and the caller's array left as it was.

    m_buffer.consume(h.frameSize());
    return Take::Message;
}
