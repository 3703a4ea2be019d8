#include "RFieldCodec.h"

#include <QHashFunctions>

#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <type_traits>

namespace RClientLib {

namespace {

// Parses a whole line as a number; no sign '+', no blanks, no trailing text.
template <class T>
bool parseNumber(const char *data, int size, T &value)
{
    if (size <= 0)
        return false;
    T parsed{};
    const std::from_chars_result result = std::from_chars(data, data + size, parsed);
    if (result.ec != std::errc() || result.ptr != data + size)
        return false;
    value = parsed;
    return true;
}

// The same for an integer, read digit by digit when it is short enough that
// no sum of its digits can overflow: the numbers of a record are a few
// digits, and the general parser costs several times the reading.
template <class T>
bool parseInteger(const char *data, int size, T &value)
{
    static_assert(std::is_integral<T>::value, "an integer type");
    // Below 10^18 the sum stays within 64 bits.
    constexpr int ShortDigits = 18;
    const char *p = data;
    const char *end = data + size;
    const bool negative = std::is_signed<T>::value && p < end && *p == '-';
    if (negative)
        ++p;
    if (p == end || end - p > ShortDigits)
        return parseNumber(data, size, value);
    quint64 magnitude = 0;
    for (; p < end; ++p) {
        const unsigned digit = unsigned(static_cast<unsigned char>(*p)) - unsigned('0');
        if (digit > 9)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    constexpr quint64 Largest = quint64(std::numeric_limits<T>::max());
    if constexpr (std::is_signed<T>::value) {
        if (negative) {
            // The lowest value's magnitude is one past the highest.
            if (magnitude > Largest + 1)
                return false;
            value = T(-qint64(magnitude));
            return true;
        }
    }
    if (magnitude > Largest)
        return false;
    value = T(magnitude);
    return true;
}

bool unescape(const char *data, int size, QByteArray &value)
{
    const char *slash = static_cast<const char *>(std::memchr(data, '\\', size_t(size)));
    if (!slash) {
        value = size ? QByteArray(data, size) : QByteArray();
        return true;
    }
    QByteArray out;
    out.reserve(size);
    const char *end = data + size;
    const char *p = data;
    while (p < end) {
        const char c = *p++;
        if (c != '\\') {
            out.append(c);
            continue;
        }
        if (p == end)
            return false; // a lone backslash at the end of the line
        switch (*p++) {
        case '\\':
            out.append('\\');
            break;
        case 'n':
            out.append('\n');
            break;
        case 'r':
            out.append('\r');
            break;
        case '0':
            out.append('\0');
            break;
        default:
            return false;
        }
    }
    value = out;
    return true;
}

// The texts read last, one per slot by hash: a text found in its slot is
// shared, any other takes the slot over. Bounded whatever a peer sends, and
// one table a thread, so no reader waits for another.
class RecentTexts
{
public:
    QByteArray take(const char *data, int size)
    {
        if (size == 0)
            return QByteArray();
        if (size > LongestShared)
            return QByteArray(data, size);
        QByteArray &held = m_slots[qHashBits(data, size_t(size)) & (Slots - 1)];
        if (held.size() != size || std::memcmp(held.constData(), data, size_t(size)) != 0)
            held = QByteArray(data, size);
        return held;
    }

private:
    static constexpr size_t Slots = 1024;
    static constexpr int LongestShared = 256;
    std::array<QByteArray, Slots> m_slots;
};

RecentTexts &recentTexts()
{
    static thread_local RecentTexts texts;
    return texts;
}

} // namespace

void RFieldWriter::beginField()
{
    if (!m_empty)
        m_out.append('\n');
    m_empty = false;
}

void RFieldWriter::writeRaw(const char *data, int size)
{
    beginField();
    m_out.append(data, size);
}

void RFieldWriter::writeText(const QByteArray &value)
{
    beginField();
    const char *p = value.constData();
    const char *end = p + value.size();
    const char *run = p;
    for (; p < end; ++p) {
        const char c = *p;
        const char *escape = nullptr;
        switch (c) {
        case '\\':
            escape = "\\\\";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\r':
            escape = "\\r";
            break;
        case '\0':
            escape = "\\0";
            break;
        default:
            continue;
        }
        m_out.append(run, int(p - run));
        m_out.append(escape, 2);
        run = p + 1;
    }
    m_out.append(run, int(end - run));
}

void RFieldWriter::writeInt(qint64 value)
{
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    writeRaw(buffer, int(result.ptr - buffer));
}

void RFieldWriter::writeUInt(quint64 value)
{
    char buffer[24];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    writeRaw(buffer, int(result.ptr - buffer));
}

// std::to_chars without a format gives the shortest text that reads back to
// the same value, in the C locale.
void RFieldWriter::writeDouble(double value)
{
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    writeRaw(buffer, int(result.ptr - buffer));
}

void RFieldWriter::writeFloat(float value)
{
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    writeRaw(buffer, int(result.ptr - buffer));
}

QByteArray RFieldWriter::take()
{
    QByteArray out;
    out.swap(m_out);
    m_empty = true;
    return out;
}

RFieldReader::RFieldReader(const QByteArray &text)
    : m_pos(text.constData())
{
    const void *nul = std::memchr(m_pos, '\0', size_t(text.size()));
    m_end = nul ? static_cast<const char *>(nul) : m_pos + text.size();
}

RFieldReader::RFieldReader(const QList<QByteArray> &lines)
    : m_lines(&lines)
{
}


// Inlined into each reader below: a record reads some seventy lines.
Q_ALWAYS_INLINE bool RFieldReader::nextLine(const char *&data, int &size)
{
    if (Q_UNLIKELY(m_lines)) {
        if (m_index >= m_lines->size())
            return false;
        const QByteArray &line = m_lines->at(m_index++);
        data = line.constData();
        size = line.size();
        return true;
    }
    if (m_done)
        return false;
    // Most lines are a number or a flag: looked at byte by byte before
    // memchr is asked, whose call costs more than such a line.
    constexpr int ShortLine = 16;
    const char *p = m_pos;
    const char *shortEnd = m_end - p > ShortLine ? p + ShortLine : m_end;
    while (p < shortEnd && *p != '\n')
        ++p;
    if (p == shortEnd && p < m_end) {
        const void *newline = std::memchr(p, '\n', size_t(m_end - p));
        p = newline ? static_cast<const char *>(newline) : m_end;
    }
    data = m_pos;
    size = int(p - m_pos);
    if (p < m_end) {
        m_pos = p + 1;
    } else {
        m_pos = m_end;
        m_done = true;
    }
    return true;
}

bool RFieldReader::atEnd() const
{
    if (m_lines)
        return m_index >= m_lines->size();
    return m_done;
}

bool RFieldReader::readText(QByteArray &value)
{
    const char *data;
    int size;
    return nextLine(data, size) && unescape(data, size, value);
}

bool RFieldReader::readSharedText(QByteArray &value)
{
    const char *data;
    int size;
    if (!nextLine(data, size))
        return false;
    // Escaped text is rare: decoded as a text of its own.
    if (std::memchr(data, '\\', size_t(size)))
        return unescape(data, size, value);
    value = recentTexts().take(data, size);
    return true;
}

bool RFieldReader::readInt(int &value)
{
    const char *data;
    int size;
    return nextLine(data, size) && parseInteger(data, size, value);
}

bool RFieldReader::readInt64(qint64 &value)
{
    const char *data;
    int size;
    return nextLine(data, size) && parseInteger(data, size, value);
}

bool RFieldReader::readUInt64(quint64 &value)
{
    const char *data;
    int size;
    // from_chars would take "-1" for an unsigned type as an error anyway;
    // refuse it explicitly so the rule does not depend on the library.
    return nextLine(data, size) && size > 0 && data[0] != '-' && parseInteger(data, size, value);
}

bool RFieldReader::readDouble(double &value)
{
    const char *data;
    int size;
    return nextLine(data, size) && parseNumber(data, size, value);
}

bool RFieldReader::readFloat(float &value)
{
    const char *data;
    int size;
    return nextLine(data, size) && parseNumber(data, size, value);
}

bool RFieldReader::readBool(bool &value)
{
    const char *data;
    int size;
    if (!nextLine(data, size) || size != 1 || (data[0] != '0' && data[0] != '1'))
        return false;
    value = data[0] == '1';
    return true;
}

bool RFieldReader::readCount(int &value)
{
    int count = 0;
    if (!readInt(count) || count < 0)
        return false;
    value = count;
    return true;
}

} // namespace RClientLib
