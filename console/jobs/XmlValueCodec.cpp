/*
 * Turns numbers, booleans and byte texts into XML and back in two parallel sets. The QString set
 * works through QXmlStreamReader and QXmlStreamWriter; the byte set appends markup to a QByteArray
 * or parses element and attribute text directly. Both sets choose between plain and base64 text
 * the same way, because the byte check hands any non-ASCII text to isPlainXmlText. Each byte
 * reader first tries a strict ASCII parse with std::from_chars and passes anything that parse does
 * not fully accept to the matching QString reader.
 */
#include "XmlValueCodec.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <charconv>
#include <cmath>
#include <limits>

namespace XmlValueCodec {

namespace {

const QString kEncoding = QStringLiteral("encoding");
const QString kBase64 = QStringLiteral("base64");

// 64 bytes is more than any shortest double or float text needs; if to_chars still fails, the
// result is "0", so the value stays a number.
template <class T>
QString formatShortest(T value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

// Surrogate code points, 0xFFFE and 0xFFFF are refused, as is every control below 0x20 except tab
// and line feed.
bool isXmlChar(uint code)
{
    // \r is legal XML but a parser folds it into \n, so it is encoded too.
    return code == 0x9 || code == 0xA || (code >= 0x20 && code <= 0xD7FF)
           || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

} // namespace

QString formatDouble(double value)
{
    return formatShortest(value);
}

QString formatFloat(float value)
{
    return formatShortest(value);
}

QString formatBool(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Surrounding white space is dropped first, so " 42 " reads 42, while "4x" fails the parse and
// reads 0.
int readInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

qint64 readInt64(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

double readDouble(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

float readFloat(const QString &text)
{
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    return ok ? value : 0.0f;
}

// Any integer other than 0 is true: "2" reads true, while "true" is no integer and reads false.
bool readBool(const QString &text)
{
    return readInt(text) != 0;
}

// Bytes that are not valid UTF-8 change when decoded and encoded again, which the comparison
// catches. After that, each code point must pass isXmlChar, so "a\rb" is refused because of its
// carriage return.
bool isPlainXmlText(const QByteArray &utf8)
{
    const QString text = QString::fromUtf8(utf8);
    if (text.toUtf8() != utf8)
        return false;
    const QVector<uint> codes = text.toUcs4();
    for (uint code : codes) {
        if (!isXmlChar(code))
            return false;
    }
    return true;
}

// The stream writer escapes the plain text itself; base64 output needs no escaping, since its
// alphabet is letters, digits, +, / and =.
void writeTextElement(QXmlStreamWriter &writer, const QString &name, const QByteArray &utf8)
{
    if (isPlainXmlText(utf8)) {
        writer.writeTextElement(name, QString::fromUtf8(utf8));
        return;
    }
    writer.writeStartElement(name);
    writer.writeAttribute(kEncoding, kBase64);
    writer.writeCharacters(QString::fromLatin1(utf8.toBase64()));
    writer.writeEndElement();
}

// The attribute is read while the reader still sits on the start tag, before readElementText moves
// past the end tag; base64 text is trimmed before decoding, as readTextBytes also does.
QByteArray readTextElement(QXmlStreamReader &reader)
{
    const bool base64 = reader.attributes().value(kEncoding) == kBase64;
    const QString text = reader.readElementText();
    if (base64)
        return QByteArray::fromBase64(text.trimmed().toLatin1());
    return text.toUtf8();
}

// The flag attribute follows the value, so a text named x that needs encoding yields x="..."
// followed by xEncoding="base64".
void writeTextAttribute(QXmlStreamWriter &writer, const QString &name, const QByteArray &utf8)
{
    if (isPlainXmlText(utf8)) {
        writer.writeAttribute(name, QString::fromUtf8(utf8));
        return;
    }
    writer.writeAttribute(name, QString::fromLatin1(utf8.toBase64()));
    writer.writeAttribute(name + QStringLiteral("Encoding"), kBase64);
}

// Unlike the element reader, this decodes base64 text untrimmed; readAttributeBytes does the same.
QByteArray readTextAttribute(const QXmlStreamReader &reader, const QString &name)
{
    const QXmlStreamAttributes attributes = reader.attributes();
    const QString text = attributes.value(name).toString();
    if (attributes.value(name + QStringLiteral("Encoding")) == kBase64)
        return QByteArray::fromBase64(text.toLatin1());
    return text.toUtf8();
}

// ---- bytes -----------------------------------------------------------------

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The text without surrounding ASCII white space, or false when it holds
// anything but ASCII (the QString readers then decide).
bool asciiTrimmed(const QByteArray &text, const char *&begin, const char *&end)
{
    // begin and end cover the whole text before the scan, so they are set even when false is
    // returned.
    begin = text.constData();
    end = begin + text.size();
    for (const char *p = begin; p < end; ++p) {
        if (uchar(*p) >= 0x80)
            return false;
    }
    while (begin < end && isAsciiSpace(*begin))
        ++begin;
    while (end > begin && isAsciiSpace(end[-1]))
        --end;
    return true;
}

// Accepts one optional leading minus, then digits, and for floating point also dots, exponent
// marks and signs. An empty text or "-" alone fails, and so does "+5" for an integer, which then
// goes to the QString reader.
bool isNumberText(const char *begin, const char *end, bool floating)
{
    if (begin == end)
        return false;
    if (*begin == '-')
        ++begin;
    for (const char *p = begin; p < end; ++p) {
        const char c = *p;
        if (!(c >= '0' && c <= '9') && !(floating && (c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+')))
            return false;
    }
    return begin < end;
}

// The whole trimmed text must be consumed and in range. "1e5e3" passes the character check, but
// from_chars stops after "1e5", and "1e400" is out of range for a double; both return false, so
// the caller falls back.
template <class T>
bool fromChars(const QByteArray &text, bool floating, T &value)
{
    const char *begin;
    const char *end;
    if (!asciiTrimmed(text, begin, end) || !isNumberText(begin, end, floating))
        return false;
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

template <class T>
void appendShortest(QByteArray &out, const char *name, T value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc())
        appendPlainElement(out, name, "0", 1);
    else
        appendPlainElement(out, name, buffer, int(result.ptr - buffer));
}

} // namespace

// ASCII is checked byte by byte here. The first byte of 0x80 or more hands the whole string to
// isPlainXmlText, so both checks agree on non-ASCII text. A carriage return fails like any other
// control byte.
bool isPlainXmlBytes(const QByteArray &utf8)
{
    for (const char c : utf8) {
        const uchar u = uchar(c);
        if (u >= 0x80)
            return isPlainXmlText(utf8);
        if (u < 0x20 && u != 0x9 && u != 0xA)
            return false;
    }
    return true;
}

// Unchanged runs between special characters are appended whole: "a<b" appends "a", then "&lt;",
// then the tail "b". In an attribute, tab, line feed and carriage return become character
// references, since XML attribute normalisation would otherwise turn them into spaces.
void appendEscaped(QByteArray &out, const char *utf8, int size, bool attribute)
{
    int start = 0;
    for (int i = 0; i < size; ++i) {
        const char *replacement = nullptr;
        switch (utf8[i]) {
        case '<':
            replacement = "&lt;";
            break;
        case '>':
            replacement = "&gt;";
            break;
        case '&':
            replacement = "&amp;";
            break;
        case '"':
            replacement = "&quot;";
            break;
        case '\t':
            replacement = attribute ? "&#9;" : nullptr;
            break;
        case '\n':
            replacement = attribute ? "&#10;" : nullptr;
            break;
        case '\r':
            replacement = attribute ? "&#13;" : nullptr;
            break;
        default:
            break;
        }
        if (!replacement)
            continue;
        out.append(utf8 + start, i - start);
        out.append(replacement);
        start = i + 1;
    }
    out.append(utf8 + start, size - start);
}

// Name and text go in unescaped, so the text must already be valid character data; the name's
// length comes from qstrlen, so it must end in NUL.
void appendPlainElement(QByteArray &out, const char *name, const char *text, int size)
{
    const int nameSize = int(qstrlen(name));
    out.append('<').append(name, nameSize).append('>');
    out.append(text, size);
    out.append("</", 2).append(name, nameSize).append('>');
}

void appendTextElement(QByteArray &out, const char *name, const QByteArray &utf8)
{
    const int nameSize = int(qstrlen(name));
    out.append('<').append(name, nameSize);
    if (isPlainXmlBytes(utf8)) {
        out.append('>');
        appendEscaped(out, utf8.constData(), utf8.size(), false);
    } else {
        // The flag sits in the start tag, so a reader must look at the tag to know how to decode
        // the text.
        out.append(" encoding=\"base64\">");
        out.append(utf8.toBase64());
    }
    out.append("</", 2).append(name, nameSize).append('>');
}

// 24 bytes hold the longest qint64 text, "-9223372036854775808" at 20 characters, so to_chars
// cannot run out of room and its error code goes unchecked.
void appendIntElement(QByteArray &out, const char *name, qint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    appendPlainElement(out, name, buffer, int(result.ptr - buffer));
}

void appendDoubleElement(QByteArray &out, const char *name, double value)
{
    appendShortest(out, name, value);
}

void appendFloatElement(QByteArray &out, const char *name, float value)
{
    appendShortest(out, name, value);
}

void appendTextAttribute(QByteArray &out, const char *name, const QByteArray &utf8)
{
    // The leading space, name and opening quote come first in both forms; the base64 form closes
    // the quote and then adds the nameEncoding attribute.
    out.append(' ').append(name).append("=\"");
    if (isPlainXmlBytes(utf8)) {
        appendEscaped(out, utf8.constData(), utf8.size(), true);
        out.append('"');
        return;
    }
    out.append(utf8.toBase64());
    out.append("\" ").append(name).append("Encoding=\"base64\"");
}

// "007" reads 7 on the fast path; text the fast path does not fully accept, such as "+3" or any
// non-ASCII byte, goes to readInt.
int readIntBytes(const QByteArray &text)
{
    int value = 0;
    return fromChars(text, false, value) ? value : readInt(QString::fromUtf8(text));
}

qint64 readInt64Bytes(const QByteArray &text)
{
    qint64 value = 0;
    return fromChars(text, false, value) ? value : readInt64(QString::fromUtf8(text));
}

double readDoubleBytes(const QByteArray &text)
{
    double value = 0;
    return fromChars(text, true, value) ? value : readDouble(QString::fromUtf8(text));
}

// "1e39" parses as a double above the float maximum and reads 0. "1e-50" is nonzero but narrows to
// 0 and reads 0, while "1e-40" narrows to a nonzero subnormal and is kept.
float readFloatBytes(const QByteArray &text)
{
    // As the text reader does: read as a double, refused out of float range.
    double value = 0;
    if (!fromChars(text, true, value))
        return readFloat(QString::fromUtf8(text));
    if (std::isinf(value))
        return float(value);
    if (std::fabs(value) > double(std::numeric_limits<float>::max()))
        return 0.0f;
    const float narrowed = float(value);
    return value != 0 && narrowed == 0 ? 0.0f : narrowed;
}

// The plain form is a deep copy. For base64, ASCII text is trimmed in place and decoded through
// fromRawData without copying; text with other bytes takes the QString path that readTextElement
// takes.
QByteArray readTextBytes(const QByteArray &text, bool base64)
{
    if (!base64)
        return QByteArray(text.constData(), text.size());
    const char *begin;
    const char *end;
    if (asciiTrimmed(text, begin, end))
        return QByteArray::fromBase64(QByteArray::fromRawData(begin, int(end - begin)));
    return QByteArray::fromBase64(QString::fromUtf8(text).trimmed().toLatin1());
}

// Base64 text goes through fromUtf8 and toLatin1 untrimmed, matching readTextAttribute.
QByteArray readAttributeBytes(const QByteArray &text, bool base64)
{
    if (!base64)
        return QByteArray(text.constData(), text.size());
    return QByteArray::fromBase64(QString::fromUtf8(text).toLatin1());
}

} // namespace XmlValueCodec
