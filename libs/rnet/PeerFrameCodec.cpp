/*
 * Turns messages into plain or zlib frames and takes frames one at a time from a fed byte stream.
 * next checks the 5-byte lead before it waits for a whole frame. A bad frame goes to fail, which
 * records the reason and empties the buffer, so every later call answers Error until reset.
 */
#include "PeerFrameCodec.h"

#include "FrameFormat.h"

using namespace FrameFormat;

QByteArray PeerFrameCodec::encode(int code, const QByteArray &payload, int value,
                                  Compression compression)
{
    if (compression == Compression::Zlib)
        return FrameFormat::encode(FlagCompressed, code, compressBody(payload), value);
    return FrameFormat::encode(FlagPlain, code, payload, value);
}

QByteArray PeerFrameCodec::encodeRaw(quint8 flag, int code, const QByteArray &body, int value)
{
    return FrameFormat::encode(flag, code, body, value);
}

void PeerFrameCodec::feed(const QByteArray &bytes)
{
    if (!hasError())
        m_buffer.append(bytes);
}

PeerFrameCodec::Status PeerFrameCodec::next(Frame *frame)
{
    if (hasError())
        return Status::Error;
    if (m_buffer.size() < 5)
        return Status::NeedMore;

    const Header lead = readLengthAndFlag(m_buffer.data());
    if (!lead.isWellFormed())
        return fail(QStringLiteral("frame length %1 is shorter than its header").arg(lead.length));
    // The limit is checked as soon as 5 bytes are there, so an oversized frame is refused before
    // it is buffered.
    if (lead.frameSize() > m_maxFrameSize)
        return fail(QStringLiteral("frame of %1 bytes exceeds the limit").arg(lead.frameSize()));
    if (m_buffer.size() < HeaderSize || m_buffer.size() < lead.frameSize())
        return Status::NeedMore;

    const Header h = readHeader(m_buffer.data());
    const char *body = m_buffer.data() + HeaderSize;
    Frame out;
    out.flag = h.flag;
    out.code = h.code;
    out.value = h.value;
    if (h.flag == FlagCompressed) {
        // The frame limit also caps the inflated size, and inflateBody lowers it further to its
        // fixed ceiling.
        if (!inflateBody(body, h.payloadSize(), m_maxFrameSize, 0, &out.payload))
            return fail(QStringLiteral("compressed payload of code %1 cannot be inflated")
                            .arg(h.code));
    } else {
        // Every flag other than 2, flag 0 included, has its bytes taken as they are.
        out.payload = QByteArray(body, int(h.payloadSize()));
    }
    // The frame is consumed only on success; on a failure, fail empties the whole buffer instead.
    m_buffer.consume(h.frameSize());
    // A null frame still consumes the frame, which skips it.
    if (frame)
        *frame = std::move(out);
    return Status::Frame;
}

void PeerFrameCodec::reset()
{
    m_buffer.clear();
    m_error.clear();
}

PeerFrameCodec::Status PeerFrameCodec::fail(const QString &why)
{
    m_error = why;
    m_buffer.clear();
    return Status::Error;
}
