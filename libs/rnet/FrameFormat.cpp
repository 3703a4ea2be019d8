/*
 * Builds, reads and inflates frames in the shared wire format. The header puts the flag at byte 0,
 * the length at byte 1, the value at byte 5 and the code at byte 9, all little-endian. encode
 * writes a header and then copies the body after it. compressBody puts the plain size in front of
 * a zlib stream, and inflateBody undoes this once it has bounded the declared size.
 * readLengthAndFlag needs only the first 5 bytes, so a reader can judge a frame before the rest of
 * it arrives.
 */
#include "FrameFormat.h"

#include <QtEndian>

#include <cstring>
#include <zlib.h>

namespace FrameFormat {

bool Header::isWellFormed() const
{
    if (length < quint32(LengthBias))
        return false;
    // A compressed frame with length 4 has no room for its 4-byte plain size, so it needs a length
    // of at least 8.
    if (flag == FlagCompressed && length < quint32(LengthBias + PlainSizeSize))
        return false;
    return true;
}

Header readLengthAndFlag(const char *data)
{
    Header h;
    h.flag = quint8(data[0]);
    h.length = qFromLittleEndian<quint32>(data + 1);
    return h;
}

Header readHeader(const char *data)
{
    Header h = readLengthAndFlag(data);
    h.value = qFromLittleEndian<qint32>(data + 5);
    h.code = qFromLittleEndian<qint32>(data + 9);
    return h;
}

void writeHeader(char *out, const Header &header)
{
    out[0] = char(header.flag);
    qToLittleEndian<quint32>(header.length, out + 1);
    qToLittleEndian<qint32>(header.value, out + 5);
    qToLittleEndian<qint32>(header.code, out + 9);
}

QByteArray encode(quint8 flag, qint32 code, const QByteArray &body, qint32 value)
{
    QByteArray frame(HeaderSize + body.size(), Qt::Uninitialized);
    Header h;
    h.flag = flag;
    // A 10-byte body gives length 14, and frameSize then gives 9 + 14 = 23, which is the 13 header
    // bytes plus the 10 body bytes.
    h.length = quint32(body.size()) + LengthBias;
    h.value = value;
    h.code = code;
    writeHeader(frame.data(), h);
    if (!body.isEmpty())
        std::memcpy(frame.data() + HeaderSize, body.constData(), size_t(body.size()));
    return frame;
}

QByteArray compressBody(const QByteArray &plain)
{
    // compressBound is the worst-case size of the stream; compress2 writes the actual size back
    // into bound, and the resize below trims to it.
    uLongf bound = compressBound(uLong(plain.size()));
    QByteArray body(PlainSizeSize + int(bound), Qt::Uninitialized);
    qToLittleEndian<qint32>(plain.size(), body.data());
    const int rc = compress2(reinterpret_cast<Bytef *>(body.data() + PlainSizeSize), &bound,
                             reinterpret_cast<const Bytef *>(plain.constData()),
                             uLong(plain.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        return QByteArray();
    body.resize(PlainSizeSize + int(bound));
    return body;
}

bool inflateBody(const char *body, qint64 bodySize, qint64 maxPlainSize, int trailingZeros,
                 QByteArray *out)
{
    if (bodySize < PlainSizeSize)
        return false;
    const qint32 declared = qFromLittleEndian<qint32>(body);
    // Checked before anything is set aside: a peer names the size.
    if (declared < 0 || declared > qMin(maxPlainSize, UnlimitedBufferCeiling))
        return false;

    QByteArray plain(int(declared) + trailingZeros, Qt::Uninitialized);
    // Output is capped at the declared size, so a stream that inflates to more than that makes
    // uncompress fail rather than overrun. A shorter stream succeeds with fewer bytes produced.
    uLongf produced = uLongf(declared);
    const int rc = uncompress(reinterpret_cast<Bytef *>(plain.data()), &produced,
                              reinterpret_cast<const Bytef *>(body + PlainSizeSize),
                              uLong(bodySize - PlainSizeSize));
    if (rc != Z_OK)
        return false;
    // The resize trims to what was actually produced, and the zero bytes then go right after it.
    plain.resize(int(produced) + trailingZeros);
    if (trailingZeros > 0)
        std::memset(plain.data() + produced, 0, size_t(trailingZeros));
    *out = std::move(plain);
    return true;
}

} // namespace FrameFormat
