#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace RFramework {

class RStringHelper
{
public:
    // Splits at every character of `separators` and keeps empty parts, so n
    // separators always give n + 1 parts: "a\n" gives ["a", ""] and "" gives
    // [""]. The dispatch code relies on the trailing empty part.
    static QStringList TokenizeString(const QString &text, const QString &separators);
    // The same on raw bytes, for payloads handed to Unmarshall.
    static QList<QByteArray> TokenizeString(const QByteArray &text, char separator);

    // A duration in seconds as "hh:mm:ss", with days as "Nd hh:mm:ss".
    static QString FormatTime(qint64 seconds);
};

} // namespace RFramework
