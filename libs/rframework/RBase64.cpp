/*
 * Provides base64 helpers over QByteArray. Decode checks the text itself before letting Qt decode
 * it. The Alloc variants copy results into malloc buffers, which DeleteBuffer frees.
 */
#include "RBase64.h"

#include <cstdlib>
#include <cstring>

namespace RFramework {

QByteArray RBase64::Encode(const QByteArray &data)
{
    return data.toBase64();
}

bool RBase64::Decode(const QByteArray &text, QByteArray *data)
{
    // Whitespace around the text is ignored, but whitespace inside it fails the alphabet check.
    const QByteArray trimmed = text.trimmed();
    if (trimmed.size() % 4 != 0)
        return false;
    int padding = 0;
    for (int i = 0; i < trimmed.size(); ++i) {
        const char c = trimmed.at(i);
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
                           || (c >= '0' && c <= '9') || c == '+' || c == '/';
        // '=' may stand only in the last two positions: for 8 characters, indexes 6 and 7; any
        // letter after an '=' fails.
        if (c == '=') {
            if (i < trimmed.size() - 2)
                return false;
            ++padding;
        } else if (!alpha || padding > 0) {
            return false;
        }
    }
    auto result = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    *data = *result;
    return true;
}

size_t RBase64::EncodeAlloc(const void *data, size_t length, char **out)
{
    *out = nullptr;
    // Encoding grows the length by 4/3, so the limit of half of INT32_MAX keeps the result within
    // a QByteArray's int size.
    if (length > size_t(INT32_MAX / 2))
        return 0;
    const QByteArray encoded =
        Encode(QByteArray::fromRawData(static_cast<const char *>(data), int(length)));
    // The extra byte holds the terminating zero, copied from the QByteArray.
    char *buffer = static_cast<char *>(std::malloc(size_t(encoded.size()) + 1));
    if (!buffer)
        return 0;
    std::memcpy(buffer, encoded.constData(), size_t(encoded.size()) + 1);
    *out = buffer;
    return size_t(encoded.size());
}

bool RBase64::DecodeAlloc(const char *text, size_t length, unsigned char **out,
                          size_t *outLength)
{
    *out = nullptr;
    *outLength = 0;
    if (length > size_t(INT32_MAX))
        return false;
    QByteArray decoded;
    if (!Decode(QByteArray(text, int(length)), &decoded))
        return false;
    // The decoded bytes also get a zero after them, which *outLength does not count.
    auto *buffer = static_cast<unsigned char *>(std::malloc(size_t(decoded.size()) + 1));
    if (!buffer)
        return false;
    std::memcpy(buffer, decoded.constData(), size_t(decoded.size()));
    buffer[decoded.size()] = 0;
    *out = buffer;
    *outLength = size_t(decoded.size());
    return true;
}

void RBase64::DeleteBuffer(void *buffer)
{
    std::free(buffer);
}

} // namespace RFramework
