#pragma once

#include <QDateTime>
#include <QString>

// Times that travel as seconds since 1970, where 0 means "none yet" (a chunk
// not started, a log file whose name holds no time): shown as empty, never
// as the first day of 1970.
namespace EpochTime {

// Local time of the seconds; an invalid date and time for none and for
// seconds past the year 9999.
QDateTime toLocal(qint64 seconds);

// The short local date and time of the system's locale; empty for none.
QString shortText(qint64 seconds);
QString shortText(const QDateTime &when);

} // namespace EpochTime
