/*
 * Sets TZ for the guard's lifetime and calls tzset at both ends so the C library's local time
 * follows it. m_had tells an empty TZ from no TZ, so the destructor brings back exactly what was
 * there.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <time.h>

// The process runs in another time zone until the guard goes.
class TimeZoneGuard
{
public:
    explicit TimeZoneGuard(const QByteArray &zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneGuard()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZoneGuard(const TimeZoneGuard &) = delete;
    TimeZoneGuard &operator=(const TimeZoneGuard &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};
