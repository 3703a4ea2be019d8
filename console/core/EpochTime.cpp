#include "EpochTime.h"

#include <QLocale>

namespace EpochTime {

QDateTime toLocal(qint64 seconds)
{
    // Times travel in 64 bits; past the year 9999 no date can show them.
    constexpr qint64 LastShownSecond = 253402300799;
    if (seconds <= 0 || seconds > LastShownSecond)
        return QDateTime();
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
}

QString shortText(qint64 seconds)
{
    return shortText(toLocal(seconds));
}

QString shortText(const QDateTime &when)
{
    if (!when.isValid() || when.toSecsSinceEpoch() <= 0)
        return QString();
    return QLocale::system().toString(when.toLocalTime(), QLocale::ShortFormat);
}

} // namespace EpochTime
