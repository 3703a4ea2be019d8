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
        uint number = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            number = number * 10 + uint(c.unicode() - '0');
        }
        if (number > 255)
            return false;
        value = (value << 8) | number;
    }
    address = value;
    return true;
}

bool isValidIpv4Address(const QString &text)
{
    quint32 ignored = 0;
    return parseIpv4Address(text, ignored);
}

} // namespace RService
