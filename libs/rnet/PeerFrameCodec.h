#pragma once

#include "FrameBuffer.h"

#include <QByteArray>
#include <QString>

// The frames as a peer of the console speaks them: the scripted dispatcher
// and node services of the tests and tools. Encoding writes flag 1 (plain)
// or 2 (zlib-compressed, preceded by the 4-byte plain size); the console
// reads flag 0 as "no payload", so a peer never uses it for a payload.
// Decoding takes the payload whatever the flag, because the console writes
// flag 0 on every frame, payload or not, and inflates flag 2.
class PeerFrameCodec
{
public:
    enum class Compression { Plain, Zlib };
    enum class Status { Frame, NeedMore, Error };

    struct Frame
    {
        quint8 flag = 0;
        int code = 0;
        int value = 0;
        QByteArray payload;
    };

    static constexpr qint64 DefaultMaxFrameSize = qint64(256) << 20;

    static QByteArray encode(int code, const QByteArray &payload, int value = 0,
                             Compression compression = Compression::Plain);
    // A frame with any flag and the payload bytes as given (for crafting the
    // flag-0 frames the console writes, or damaged ones).
    static QByteArray encodeRaw(quint8 flag, int code, const QByteArray &body, int value = 0);

    // Largest frame (and inflated payload) accepted while decoding.
    void setMaxFrameSize(qint64 bytes) { m_maxFrameSize = bytes; }
    qint64 maxFrameSize() const { return m_maxFrameSize; }

    void feed(const QByteArray &bytes);
    // Takes the next frame. After an error the stream cannot be trusted and
    // every later call answers Error until reset().
    Status next(Frame *frame);
    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    qint64 bufferedBytes() const { return m_buffer.size(); }
    void reset();

private:
    Status fail(const QString &why);

    FrameBuffer m_buffer;
    QString m_error;
    qint64 m_maxFrameSize = DefaultMaxFrameSize;
};
