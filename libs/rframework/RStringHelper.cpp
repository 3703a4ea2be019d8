/*
 * Splits texts into tokens and formats second counts as clock time.
 */
#include "RStringHelper.h"

namespace RFramework {

QStringList RStringHelper::TokenizeString(const QString &text, const QString &separators)
{
    QStringList parts;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (separators.contains(text.at(i))) {
            // Takes the text since the last separator, so two separators in a row give an empty
            // part.
            parts.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.mid(start));
    return parts;
}

QList<QByteArray> RStringHelper::TokenizeString(const QByteArray &text, char separator)
{
    // QByteArray::split likewise keeps empty parts.
    return text.split(separator);
}

QString RStringHelper::FormatTime(qint64 seconds)
{
    const bool negative = seconds < 0;
    if (negative)
        seconds = -seconds;
    // For example, 90061 s is 1 day and 3661 s over, giving "1d 01:01:01"; -59 gives "-00:00:59".
    const qint64 days = seconds / 86400;
    const qint64 rest = seconds % 86400;
    // Hours never pass 23 because the days are split off first; width 2 with '0' pads each field.
    QString text = QStringLiteral("%1:%2:%3")
                       .arg(rest / 3600, 2, 10, QLatin1Char('0'))
                       .arg((rest % 3600) / 60, 2, 10, QLatin1Char('0'))
                       .arg(rest % 60, 2, 10, QLatin1Char('0'));
    if (days > 0)
        text = QStringLiteral("%1d %2").arg(days).arg(text);
    return negative ? QLatin1Char('-') + text : text;
}

} // namespace RFramework
