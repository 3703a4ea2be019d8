#include "EpochTime.h"

#include <QLocale>

namespace EpochTime {

QDateTime toLocal(qint64 seconds)
{
    if (seconds <= 0)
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
