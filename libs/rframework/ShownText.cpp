#include "ShownText.h"

namespace RFramework {

namespace {

const QChar Ellipsis(0x2026);

} // namespace

QString shownText(const QString &text)
{
    if (text.size() <= MostShownChars)
        return text;
    // A surrogate pair stays whole or goes whole.
    int keep = MostShownChars - 1;
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + Ellipsis;
}

QString shownText(const QByteArray &utf8)
{
    // No character takes more than four bytes: the first MostShownChars
    // characters lie within as many times four.
    constexpr int MostBytes = 4 * MostShownChars;
    // Read up to its first NUL, as QString::fromUtf8 reads a byte array.
    const int size = int(qstrnlen(utf8.constData(), uint(utf8.size())));
    if (size <= MostBytes)
        return shownText(QString::fromUtf8(utf8.constData(), size));
    QString start = QString::fromUtf8(utf8.constData(), MostBytes);
    if (start.size() <= MostShownChars) {
        // Wide characters: what was decoded may end in a cut one.
        start.chop(1);
        if (!start.isEmpty() && start.at(start.size() - 1).isHighSurrogate())
            start.chop(1);
        return start + Ellipsis;
    }
    return shownText(start);
}

QVariant shownValue(const QVariant &value)
{
    if (value.userType() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.size() > MostShownChars)
            return shownText(text);
    }
    return value;
}

} // namespace RFramework
