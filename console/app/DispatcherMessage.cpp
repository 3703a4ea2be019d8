#include "DispatcherMessage.h"

DispatcherMessage DispatcherMessage::fromFrame(int code, const QByteArray &framePayload)
{
    DispatcherMessage message;
    message.code = code;
    const int end = framePayload.indexOf('\0');
    message.payload = end < 0 ? framePayload : framePayload.left(end);
    message.fields = QString::fromUtf8(message.payload).split(QLatin1Char('\n'));
    return message;
}

QStringList DispatcherMessage::nonEmptyFields() const
{
    QStringList parts;
    for (const QString &field : fields) {
        if (!field.isEmpty())
            parts.append(field);
    }
    return parts;
}

QByteArray DispatcherMessage::base64Field(int index) const
{
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        fields.value(index).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}
