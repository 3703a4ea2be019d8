#pragma once

#include <QByteArray>
#include <cstddef>

namespace RFramework {

// Standard base64 (RFC 4648 alphabet, with padding).
class RBase64
{
public:
    // Encodes into a new buffer that the caller frees with DeleteBuffer;
    // returns the encoded length (0 on failure, *out is then null).
    static size_t EncodeAlloc(const void *data, size_t length, char **out);
    // Decodes into a new buffer; returns false (and a null *out) on input that
    // is not base64.
    static bool DecodeAlloc(const char *text, size_t length, unsigned char **out,
                            size_t *outLength);
    static void DeleteBuffer(void *buffer);

    static QByteArray Encode(const QByteArray &data);
    // Strict: returns false on characters outside the alphabet or bad padding.
    static bool Decode(const QByteArray &text, QByteArray *data);
};

} // namespace RFramework
