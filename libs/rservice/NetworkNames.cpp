/*
 * Checks host names, IPv4 addresses and share names that arrive from the network before they are
 * used. parseIpv4Address reads an address the way the resolver does, and the other address checks
 * build on it. Each check answers false for anything outside a narrow, plain form rather than
 * trying to repair the text.
 */
#include "NetworkNames.h"

#include <QStringList>

namespace RService {

namespace {
constexpr int MaxHostNameLength = 253;
constexpr int MaxLabelLength = 63;

bool isLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
           || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool isValidLabel(const QStringRef &label)
{
    if (label.isEmpty() || label.size() > MaxLabelLength)
        return false;
    if (label.front() == QLatin1Char('-') || label.back() == QLatin1Char('-'))
        return false;
    for (const QChar c : label)
        if (!isLetterOrDigit(c) && c != QLatin1Char('-'))
            return false;
    return true;
}
} // namespace

bool isValidHostName(const QString &name)
{
    if (name.isEmpty() || name.size() > MaxHostNameLength)
        return false;
    // splitRef keeps empty parts, so "a..b" or a trailing dot ("host.") gives an empty label,
    // which is refused.
    const QVector<QStringRef> labels = name.splitRef(QLatin1Char('.'));
    for (const QStringRef &label : labels)
        if (!isValidLabel(label))
            return false;
    return true;
}

bool parseIpv4Address(const QString &text, quint32 &address)
{
    const QVector<QStringRef> parts = text.splitRef(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 value = 0;
    for (const QStringRef &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            return false;
        // As the resolver reads it: a leading zero makes the part octal.
        const uint base = part.size() > 1 && part.front() == QLatin1Char('0') ? 8 : 10;
        uint number = 0;
        for (const QChar c : part) {
            // Digits at or above '0' + base are refused, so "08" and "09" fail instead of being
            // read as decimal.
            if (c < QLatin1Char('0') || c >= QChar(ushort('0' + base)))
                return false;
            // "010" is built as 0, then 0*8+1 = 1, then 1*8+0 = 8; "377" in octal is 255 and "400"
            // is 256.
            number = number * base + uint(c.unicode() - '0');
        }
        if (number > 255)
            return false;
        value = (value << 8) | number;
    }
    address = value;
    return true;
}

QString machineIpv4Address(const QString &text)
{
    quint32 address = 0;
    // 0 and 0xffffffff are refused even though they parse.
    if (!parseIpv4Address(text, address) || address == 0 || address == 0xffffffffu)
        return QString();
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

bool isValidShareName(const QString &name)
{
    constexpr int MaxShareNameLength = 80;
    // A leading or trailing space, tab or newline makes trimmed() differ from the name, so the
    // name is refused.
    if (name.isEmpty() || name.size() > MaxShareNameLength || name.trimmed() != name)
        return false;
    for (const QChar c : name) {
        // U+FFFD stands for bytes that were no UTF-8.
        if (!c.isPrint() || c.category() == QChar::Other_Format || c.isSurrogate() || c == QChar::ReplacementCharacter
            || QStringLiteral("\\/:*?\"<>|#").contains(c))
            return false;
    }
    return true;
}

bool isValidIpv4Address(const QString &text)
{
    quint32 ignored = 0;
    return parseIpv4Address(text, ignored);
}

} // namespace RService
