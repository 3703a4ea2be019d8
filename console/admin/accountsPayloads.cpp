/*
 * Builds the console's own accounts payloads: the directory settings as exactly 24 lines, and the
 * user and group names as two comma-joined lines.
 */
#include "accountsPayloads.h"

namespace AccountsPayloads {

QByteArray settings(const QStringList &settings)
{
    QByteArray payload;
    for (int i = 0; i < 24; ++i)
        payload += settings.value(i).toUtf8() + '\n';
    return payload;
}

QByteArray names(const QStringList &users, const QStringList &groups)
{
    return (users.join(QLatin1Char(',')) + QLatin1Char('\n') + groups.join(QLatin1Char(','))).toUtf8();
}

} // namespace AccountsPayloads
