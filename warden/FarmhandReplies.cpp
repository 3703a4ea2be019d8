/*
 * Turns the farmhand's link replies into numbers: the payload's text without its closing zero,
 * then an instance count or one instance's row, with each field read by its leading digits.
 */
#include "FarmhandReplies.h"

#include "FarmhandLinkCodes.h"

#include <QStringList>

#include <limits>

namespace FarmhandReplies {

qint64 leadingNumber(const QString &text)
{
    int digits = 0;
    while (digits < text.size() && text.at(digits).unicode() >= '0' && text.at(digits).unicode() <= '9')
        ++digits;
    // Eighteen digits always fit in qint64, but nineteen may not, so longer runs saturate to the
    // maximum.
    if (digits > 18)
        return std::numeric_limits<qint64>::max();
    return text.left(digits).toLongLong();
}

QString payloadText(const QByteArray &payload)
{
    return QString::fromLatin1(payload.endsWith('\0') ? payload.chopped(1) : payload);
}

int instanceCount(const QString &text)
{
    const qint64 count = leadingNumber(text.section(QLatin1Char('\n'), 0, 0));
    // A saturated count exceeds MaxInstances and so becomes -1, while a line with no leading digit
    // gives 0.
    return count > FarmhandLink::MaxInstances ? -1 : int(count);
}

bool instanceStatus(const QString &text, int instances, InstanceStatus *status)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() < 3)
        return false;
    const qint64 number = leadingNumber(lines.at(0));
    // A first line with no digits reads as 0 and is refused here too.
    if (number < 1 || number > instances)
        return false;
    // A value beyond the known ones shows "Undefined" all the same.
    auto value = [](qint64 read) { return read > std::numeric_limits<int>::max() ? 0 : int(read); };
    status->instance = int(number);
    status->status = value(leadingNumber(lines.at(1)));
    status->priority = value(leadingNumber(lines.at(2)));
    return true;
}

} // namespace FarmhandReplies
