#pragma once

#include <QByteArray>
#include <QtGlobal>

// The frame shared by the dispatcher and node protocols: a 13-byte
// little-endian header (flag, length = payload size + 4, value, code)
// followed by the payload. A compressed payload starts with its plain size
// (32-bit) followed by a zlib stream.
namespace FrameFormat {

constexpr int HeaderSize = 13;
// The length field counts the payload plus the 4 bytes of the code.
constexpr int LengthBias = 4;
// The bytes of the header that precede what the length field counts.
constexpr int LengthOffset = 9;
// Extra header of a compressed payload: its plain size.
constexpr int PlainSizeSize = 4;

constexpr quint8 FlagNoPayload = 0;
constexpr quint8 FlagPlain = 1;
constexpr quint8 FlagCompressed = 2;

// Ceiling of a buffer, a frame or an inflated payload when no limit is set,
// so that a peer can never make us allocate without bound.
constexpr qint64 UnlimitedBufferCeiling = qint64(1) << 30;
constexpr qint64 UnlimitedPlainSizeCeiling = qint64(256) << 20;

struct Header
{
    quint8 flag = 0;
    quint32 length = 0;
    qint32 value = 0;
    qint32 code = 0;

    // Bytes of the frame on the wire (header and payload).
    qint64 frameSize() const { return LengthOffset + qint64(length); }
    qint64 payloadSize() const { return qint64(length) - LengthBias; }
    // A length below its own 4 bytes, or a compressed payload too short for
    // its plain size, cannot be a frame.
    bool isWellFormed() const;
};

// Reads the header at data; at least HeaderSize bytes must be there.
Header readHeader(const char *data);
// Reads only the flag and length, which need the first 5 bytes.
Header readLengthAndFlag(const char *data);
void writeHeader(char *out, const Header &header);

// A whole frame with the given flag and payload bytes as they go on the wire.
QByteArray encode(quint8 flag, qint32 code, const QByteArray &body, qint32 value);

// Compressed payload body: plain size then the zlib stream. Empty on failure.
QByteArray compressBody(const QByteArray &plain);

// Inflates a compressed payload body (plain size, then zlib stream). The
// declared plain size must lie in 0..maxPlainSize. The result is the
// inflated bytes followed by trailingZeros zero bytes. False on any damage.
bool inflateBody(const char *body, qint64 bodySize, qint64 maxPlainSize, int trailingZeros,
                 QByteArray *out);

} // namespace FrameFormat
