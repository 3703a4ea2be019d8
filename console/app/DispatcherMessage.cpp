#include "DispatcherMessage.h"

#include <cstring>
#include <utility>

DispatcherMessage DispatcherMessage::fromFrame(int code, QByteArray framePayload)
{
    DispatcherMessage message;
    message.code = code;
    // memchr: a job record is a kilobyte, which QByteArray::indexOf reads
    // a byte at a time.
    const void *nul = std::memchr(framePayload.constData(), '\0', size_t(framePayload.size()));
    if (nul) // in place when the array is not shared
        framePayload.truncate(int(static_cast<const char *>(nul) - framePayload.constData()));
    message.payload = std::move(framePayload);
    return message;
}

const QStringList &DispatcherMessage::fields() const
{
    if (!m_split) {
        m_fields = QString::fromUtf8(payload).split(QLatin1Char('\n'));
        m_split = true;
    }
    return m_fields;
}

QStringList DispatcherMessage::nonEmptyFields() const
{
    QStringList parts;
    for (const QString &part : fields()) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts;
}

QByteArray DispatcherMessage::base64Field(int index) const
{
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        field(index).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}
